#pragma once

#include <cstdint>

#include "engine/core/Math.h"

namespace engine {
class Node;
class Scene;
class ShaderProgram;
namespace ui {
class Layout;
}
}  // namespace engine

namespace kavro {

class BaseGameScene;

namespace GameUtils {

// Design-space size, fixed by start-up.
extern float SCREEN_W;
extern float SCREEN_H;
inline constexpr float FPS = 60.f;
// Per-frame decay of body tilt.
inline constexpr float ANGLE_BACK_RATIO = 0.9f;
// Seconds per frame of frame-sequence animations.
inline constexpr float ANIM_FRAME_DELAY = 0.04f;

// The running in-game scene, or null. Battlefield space is the space three levels below it.
extern BaseGameScene* gameScene;

// Built by init(), each holding one reference until clear().
extern engine::ShaderProgram* defaultProgram;
extern engine::ShaderProgram* highlightProgram;
extern engine::ShaderProgram* darkProgram;
extern engine::ShaderProgram* depthProgram1;
extern engine::ShaderProgram* depthProgram2;

// Fragment sources of the four programs of our own (GLSL ES 1.00).
extern const char* const HIGHLIGHT_FRAGMENT_SHADER;
extern const char* const DARK_FRAGMENT_SHADER;
extern const char* const DEPTH1_FRAGMENT_SHADER;
extern const char* const DEPTH2_FRAGMENT_SHADER;

void init();
void clear();

// --- geometry --------------------------------------------------------------

// From `node`'s own space to battlefield space, and back. `node` must sit inside the in-game scene, at least
// one level below a layer node.
engine::Vec2 convertGameObjectToWorldSpace(const engine::Vec2& p, const engine::Node* node);
engine::Vec2 convertToGameObjectSpace(const engine::Vec2& p, const engine::Node* node);
// The transform behind both conversions above (node space to battlefield space); invert it for the way back.
// Converting many points of one node through it gives exactly the results of the per-point calls.
engine::AffineTransform battlefieldTransform(const engine::Node* node);
// A rotation given in `node`'s parent to the screen: adds every ancestor's rotation.
float convertRotNodeToWorld(float rot, const engine::Node* node);
// A rotation on screen to one relative to `node` (ancestors and the node's own rotation taken off).
float convertRotWorldToNode(float rot, const engine::Node* node);

// Unit direction from a to b; (0, 0) when they coincide.
void normallize(const engine::Vec2& a, const engine::Vec2& b, engine::Vec2& out);
// Unit direction to a rotation in [-90, 270): 0 up, clockwise.
float normalToRot(const engine::Vec2& n);
void rotToNormal(float rot, engine::Vec2& out);
// -1, 0 or +1: the short way from one rotation to another; +1 turns clockwise.
int getRotDir(float from, float to);

void bezier3(const engine::Vec2& p0, const engine::Vec2& p1, const engine::Vec2& p2, float t, engine::Vec2& out);
void bezier4(const engine::Vec2& p0, const engine::Vec2& p1, const engine::Vec2& p2, const engine::Vec2& p3, float t,
             engine::Vec2& out);
// Eased value from start to end; t beyond duration is not clamped.
float easeInOutCubic(float t, float start, float end, float duration);
float easeOutBouce(float t, float start, float end, float duration);

// 0, 0.001, ..., 0.999 from the 48-bit generator (srand48).
float random();
// The generator's whole 48-bit state, read without drawing a number, and set; a replay starts its stage from it.
uint64_t randomState();
void setRandomState(uint64_t state);
// How many numbers lead the generator from state `from` to state `to`; -1 when `limit` draws do not.
int randomDrawsBetween(uint64_t from, uint64_t to, int limit);

void hexToColor(int colour, engine::Color4F& out);

// --- scenes and UI ---------------------------------------------------------

// Runs the leaving scene's preOnExit, then replaces the running scene (next may be a transition).
void replaceScene(BaseGameScene* current, engine::Scene* next);
// Restarts the stage: a fresh loading scene loads the in-game assets, then a new in-game scene replaces it.
void loadInGame(BaseGameScene* current);

// Every button in the tree shifts its "tf" title by offset while pressed and clicks on release.
void registerBtnsBasicTouchEvents(engine::Node* node, const engine::Vec2& offset);
// Scales node to cover target and, unless keepPosition, centres it on target.
void expandSize(engine::Node* node, const engine::Node* target, bool keepPosition);
// Clears the layout's background and scales it up on wide screens with a small frame.
void updateUISize(engine::ui::Layout* layout);

}  // namespace GameUtils
}  // namespace kavro
