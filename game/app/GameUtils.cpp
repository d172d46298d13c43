/*
 * Holds helpers and global state shared by the game's scenes: screen size, shader programs,
 * coordinate and rotation conversion, curves, the random generator and scene changes. init builds
 * the programs and clear releases them; start-up stores the screen size separately. The space
 * conversions climb a node's parents and stop at a level found by its distance from gameScene. The
 * random functions all work on the C library's single 48-bit generator, so a draw anywhere moves
 * the sequence for everyone.
 */
#include "game/app/GameUtils.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/render/ShaderProgram.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "game/app/BaseGameScene.h"
#include "game/services/SoundManager.h"

namespace kavro {
namespace GameUtils {

float SCREEN_W = 0.f;
float SCREEN_H = 0.f;
// Only its address is compared here, and no reference is taken.
BaseGameScene* gameScene = nullptr;

// Each non-null program pointer holds one reference, taken by keep and given back by clear.
engine::ShaderProgram* defaultProgram = nullptr;
engine::ShaderProgram* highlightProgram = nullptr;
engine::ShaderProgram* darkProgram = nullptr;
engine::ShaderProgram* depthProgram1 = nullptr;
engine::ShaderProgram* depthProgram2 = nullptr;

const char* const HIGHLIGHT_FRAGMENT_SHADER = R"(#version 100
precision mediump float;
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    vec4 texel = v_color * texture2D(u_texture, v_texCoord);
    float r = texel.r * 1.3;
    if (r > 0.0 && r < 0.5) {
        r = 0.5;
    }
    gl_FragColor = vec4(r, texel.g * 1.0, texel.b * 0.9, texel.a);
}
)";

// Inside a circle of radius 0.2 around the centre the lookup moves 0.2 towards the centre and past
// it, so a pixel at distance 0.05 shows the texel 0.15 away on the opposite side. Distances are in
// texture widths: y is multiplied by kavro_texR for measuring and divided again before sampling.
// The d > 0.0 test keeps the exact centre from dividing by zero.
const char* const DARK_FRAGMENT_SHADER = R"(#version 100
precision mediump float;
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform vec2 kavro_explode_pos;
uniform float kavro_texR;
void main() {
    vec2 p = vec2(v_texCoord.x, v_texCoord.y * kavro_texR);
    vec2 c = vec2(0.5, 0.5 * kavro_texR);
    float d = length(p - c);
    if (d > 0.0 && d < 0.2) {
        vec2 n = (p - c) / d;
        vec2 m = 0.2 * n;
        m.y = m.y / kavro_texR;
        gl_FragColor = v_color * texture2D(u_texture, v_texCoord - m);
    } else {
        gl_FragColor = v_color * texture2D(u_texture, v_texCoord);
    }
}
)";

// Mixes in a tenth of mid grey, which narrows the contrast: 0 becomes 0.05 and 1 becomes 0.95.
const char* const DEPTH1_FRAGMENT_SHADER = R"(#version 100
precision mediump float;
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    vec4 texel = v_color * texture2D(u_texture, v_texCoord);
    gl_FragColor = vec4(texel.rgb * 0.9 + 0.5 * 0.1, texel.a);
}
)";

// Moves colours a fifth of the way to mid grey, 1 to 0.9 and 0.1 to 0.18, but a texel with any
// channel at 0 passes unchanged.
const char* const DEPTH2_FRAGMENT_SHADER = R"(#version 100
precision mediump float;
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    vec4 texel = v_color * texture2D(u_texture, v_texCoord);
    if (texel.r > 0.0 && texel.g > 0.0 && texel.b > 0.0) {
        gl_FragColor = vec4(texel.rgb + (vec3(0.5) - texel.rgb) * 0.2, texel.a);
    } else {
        gl_FragColor = texel;
    }
}
)";

namespace {

// Null passes through, so a program that could not be built leaves a null pointer instead of
// stopping init.
engine::ShaderProgram* keep(engine::ShaderProgram* program) {
    if (program) program->retain();
    return program;
}

// Takes the pointer by reference to null the global itself, so a second clear releases nothing
// twice.
void drop(engine::ShaderProgram*& program) {
    if (program) program->release();
    program = nullptr;
}

engine::ShaderProgram* fromFragment(const char* fragment, const char* name) {
    return keep(engine::ShaderProgram::createWithSource(engine::ShaderProgram::standardVertexSource(), fragment, name));
}

// The ancestor of a node whose great-grandparent is the in-game scene.
bool isBattlefieldNode(const engine::Node* a) {
    const engine::Node* p = a->getParent();
    if (p) p = p->getParent();
    if (p) p = p->getParent();
    return p == static_cast<const engine::Node*>(gameScene);
}

// Multiplies the node's own transform by those of its ancestors below the battlefield node. That
// node's transform is left out, so the result is in its space.
engine::AffineTransform toBattlefield(const engine::Node* node) {
    engine::AffineTransform m = node->getNodeToParentTransform();
    const engine::Node* a = node->getParent();
    while (a && !isBattlefieldNode(a)) {
        // The parent goes on the left so that the child's transform is applied to a point first.
        m = a->getNodeToParentTransform() * m;
        a = a->getParent();
    }
    return m;
}

// Corrects by one turn at most, which is enough when the running sum and the added angle both lie
// within -360 to 360: 350 + 30 gives 20.
float wrapRot(float r) {
    if (r > 360.f) r -= 360.f;
    if (r < -360.f) r += 360.f;
    return r;
}

}  // namespace

void init() {
    // Gives back the programs of an earlier init, which would otherwise keep their references when
    // the pointers are overwritten.
    clear();
    defaultProgram = keep(engine::ShaderProgram::getDefault());
    highlightProgram = fromFragment(HIGHLIGHT_FRAGMENT_SHADER, "highlight");
    darkProgram = fromFragment(DARK_FRAGMENT_SHADER, "dark");
    // The texture ratio divides; 1 keeps an unconfigured program finite.
    if (darkProgram) darkProgram->setUniformFloat("kavro_texR", 1.f);
    depthProgram1 = fromFragment(DEPTH1_FRAGMENT_SHADER, "depth1");
    depthProgram2 = fromFragment(DEPTH2_FRAGMENT_SHADER, "depth2");
}

void clear() {
    drop(defaultProgram);
    drop(highlightProgram);
    drop(darkProgram);
    drop(depthProgram1);
    drop(depthProgram2);
}

engine::AffineTransform battlefieldTransform(const engine::Node* node) {
    if (!node) return engine::AffineTransform::identity();
    return toBattlefield(node);
}

// p is in the node's own space, since the node's transform is part of the chain;
// convertToGameObjectSpace applies the inverse.
engine::Vec2 convertGameObjectToWorldSpace(const engine::Vec2& p, const engine::Node* node) {
    if (!node) return p;
    return toBattlefield(node).apply(p);
}

engine::Vec2 convertToGameObjectSpace(const engine::Vec2& p, const engine::Node* node) {
    if (!node) return p;
    return toBattlefield(node).inverse().apply(p);
}

float convertRotNodeToWorld(float rot, const engine::Node* node) {
    if (!node) return rot;
    // Starts at the parent because rot stands for the node's own angle, and goes on to the root,
    // past the level where toBattlefield stops. With rot 300 and a parent at 100 the result is 40.
    for (const engine::Node* a = node->getParent(); a; a = a->getParent()) rot = wrapRot(rot + a->getRotation());
    return rot;
}

float convertRotWorldToNode(float rot, const engine::Node* node) {
    if (!node) return rot;
    float sum = 0.f;
    for (const engine::Node* a = node->getParent(); a; a = a->getParent()) sum = wrapRot(sum + a->getRotation());
    // Takes off the node's own rotation as well, so the result is measured from the node's present
    // facing: 90 with ancestors at 30 and the node at 20 gives 40. This difference is not wrapped.
    return rot - sum - node->getRotation();
}

void normallize(const engine::Vec2& a, const engine::Vec2& b, engine::Vec2& out) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    // Coinciding points have no direction; the zero vector avoids a division by zero.
    if (len == 0.f) {
        out = engine::Vec2(0.f, 0.f);
        return;
    }
    out = engine::Vec2(dx / len, dy / len);
}

// Rotation 0 points up and grows clockwise: (0, 1) gives 0, (1, 0) gives 90, (-1, 0) gives -90.
// asin sees only y, so the two tests on x mirror the angle for the left half, and results run from
// -90 to 270. n must have unit length, as asin has no value beyond 1.
float normalToRot(const engine::Vec2& n) {
    float b = std::asin(n.y) * 180.f;
    b = static_cast<float>(b / 3.14159265359);
    if (n.x < 0.f && b >= 0.f) b = 180.f - b;
    if (n.x < 0.f && b <= 0.f) b = -180.f - b;
    return 90.f - b;
}

void rotToNormal(float rot, engine::Vec2& out) {
    // The reverse of normalToRot: 0 gives (0, 1), 90 gives (1, 0) and 180 gives (0, -1), up to
    // rounding.
    const double a = (rot - 90.f) * 3.14159265359 / -180.0;
    out = engine::Vec2(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
}

// Gives the sign of the shorter turn, 1 for growing rotation. From 350 to 10 the difference is
// -340, over half a turn, so -1 flips to 1. At exactly 180 the plain difference decides. One added
// turn suffices for angles from -360 up to but not including 360.
int getRotDir(float from, float to) {
    if (from < 0.f) from += 360.f;
    if (to < 0.f) to += 360.f;
    if (from == to) return 0;
    const float diff = to - from;
    int dir = diff > 0.f ? 1 : -1;
    if (std::fabs(diff) > 180.f) dir = -dir;
    return dir;
}

void bezier3(const engine::Vec2& p0, const engine::Vec2& p1, const engine::Vec2& p2, float t, engine::Vec2& out) {
    const float u = 1.f - t;
    // The weights add up to 1: t = 0 gives p0, t = 1 gives p2, and t = 0.5 weighs them 0.25, 0.5,
    // 0.25.
    const float a = u * u, b = 2.f * u * t, c = t * t;
    out = engine::Vec2(a * p0.x + b * p1.x + c * p2.x, a * p0.y + b * p1.y + c * p2.y);
}

void bezier4(const engine::Vec2& p0, const engine::Vec2& p1, const engine::Vec2& p2, const engine::Vec2& p3, float t,
             engine::Vec2& out) {
    const float u = 1.f - t;
    const float a = u * u * u, b = 3.f * u * u * t, c = 3.f * u * t * t, d = t * t * t;
    out = engine::Vec2(a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y);
}

float easeInOutCubic(float t, float start, float end, float duration) {
    // q runs from 0 to 2 and the two halves meet at factor 0.5 when q is 1. A quarter of the way
    // from 0 to 100 gives q = 0.5 and 6.25. t is not clamped, and duration must not be 0.
    const float q = t / duration * 2.f;
    float factor;
    if (q < 1.f) {
        const double qd = q;
        factor = static_cast<float>(0.5 * qd * qd * qd);
    } else {
        const float v = q - 2.f;
        factor = 0.5f * (v * v * v + 2.f);
    }
    return start + (end - start) * factor;
}

float easeOutBouce(float t, float start, float end, float duration) {
    const double p = t / duration;
    double f;
    // Four parabolas of equal steepness: the first rises to 1, the others dip to 0.75, 0.9375 and
    // 0.984375 and come back. At p = 0.5 the factor is 0.765625.
    if (p < 1.0 / 2.75) {
        f = 7.5625 * p * p;
    } else if (p < 2.0 / 2.75) {
        const double s = static_cast<float>(p - 1.5 / 2.75);
        f = 7.5625 * s * s + 0.75;
    } else if (p < 2.5 / 2.75) {
        const double s = static_cast<float>(p - 2.25 / 2.75);
        f = 7.5625 * s * s + 0.9375;
    } else {
        const double s = static_cast<float>(p - 2.625 / 2.75);
        f = 7.5625 * s * s + 0.984375;
    }
    return start + (end - start) * static_cast<float>(f);
}

float random() {
    // Thousandths from 0 to 0.999, never 1; each call uses up one draw.
    return static_cast<float>(lrand48() % 1000) / 1000.f;
}

// seed48 installs a state and hands back the one it replaced; the multiplier and addend it resets are the
// defaults that srand48 leaves too.
uint64_t randomState() {
    unsigned short probe[3] = {0, 0, 0};
    const unsigned short* old = seed48(probe);
    // seed48 returns a pointer to its own static buffer, so the words are copied before the next
    // call overwrites them.
    unsigned short back[3] = {old[0], old[1], old[2]};
    seed48(back);
    return static_cast<uint64_t>(back[0]) | static_cast<uint64_t>(back[1]) << 16 | static_cast<uint64_t>(back[2]) << 32;
}

int randomDrawsBetween(uint64_t from, uint64_t to, int limit) {
    // The count replays draws on the shared generator, so its state is saved here and put back
    // before returning.
    const uint64_t kept = randomState();
    setRandomState(from);
    int draws = 0;
    while (randomState() != to && draws < limit) {
        (void)lrand48();
        ++draws;
    }
    // Checked again because the last permitted draw may be the one that arrives. Equal states give
    // 0, and running out of draws gives -1.
    const bool reached = randomState() == to;
    setRandomState(kept);
    return reached ? draws : -1;
}

void setRandomState(uint64_t state) {
    unsigned short words[3] = {static_cast<unsigned short>(state & 0xffffu),
                               static_cast<unsigned short>((state >> 16) & 0xffffu),
                               static_cast<unsigned short>((state >> 32) & 0xffffu)};
    seed48(words);
}

void hexToColor(int colour, engine::Color4F& out) {
    // Red is not masked, so colour must stay within 0xFFFFFF or red exceeds 1. 0xFF8000 gives 1,
    // about 0.502 and 0.
    out.r = static_cast<float>(colour >> 16) / 255.f;
    out.g = static_cast<float>((colour >> 8) & 0xFF) / 255.f;
    out.b = static_cast<float>(colour & 0xFF) / 255.f;
    out.a = 1.f;
}

void replaceScene(BaseGameScene* current, engine::Scene* next) {
    // Must precede the swap. It clears the global timers and tweens, including any that next
    // started while it was being created.
    if (current) current->preOnExit();
    engine::Director::getInstance()->replaceScene(next);
}

void expandSize(engine::Node* node, const engine::Node* target, bool keepPosition) {
    if (!node || !target) return;
    const engine::Size n = node->getContentSize();
    const engine::Size t = target->getContentSize();
    if (n.width <= 0.f || n.height <= 0.f || t.height <= 0.f) return;
    // Takes the larger of the two ratios, so the node covers the target and may stick out. A 100 x
    // 100 node on a 200 x 400 target gets scale 4 and, when centred, position (-100, 0).
    const float scale = n.width / n.height < t.width / t.height ? t.width / n.width : t.height / n.height;
    node->setScale(scale);
    if (!keepPosition) node->setPosition((t.width - n.width * scale) * 0.5f, (t.height - n.height * scale) * 0.5f);
}

void registerBtnsBasicTouchEvents(engine::Node* node, const engine::Vec2& offset) {
    if (!node) return;
    // The walk ends at a button and does not look at its children.
    if (auto* button = dynamic_cast<engine::ui::Button*>(node)) {
        button->addTouchEventListener([button, offset](engine::Ref*, engine::ui::Widget::TouchEventType type) {
            // Looked up at each event, so a title added later is found; without one there is no
            // click sound either.
            engine::Node* title = button->getChildByName("tf");
            if (!title) return;
            switch (type) {
                case engine::ui::Widget::TouchEventType::BEGAN:
                    title->setPosition(title->getPosition() + offset);
                    break;
                case engine::ui::Widget::TouchEventType::ENDED:
                // A cancelled press must undo the shift too, or the title would drift further with
                // every such press.
                case engine::ui::Widget::TouchEventType::CANCELED:
                    SoundManager::getInstance()->playSound(CLICK, false);
                    title->setPosition(title->getPosition() - offset);
                    break;
                case engine::ui::Widget::TouchEventType::MOVED:
                    break;
            }
        });
        return;
    }
    for (engine::Node* child : node->getChildren()) registerBtnsBasicTouchEvents(child, offset);
}

void updateUISize(engine::ui::Layout* layout) {
    if (!layout) return;
    layout->setBackGroundColorOpacity(0);
    const float frameHeight = engine::Director::getInstance()->getView()->getFrameSize().height;
    // Only screens wider than 9:16 are scaled, so 1080 x 1920, exactly 0.5625, is not. On a wider
    // one a frame height of 683 gives scale 2. The zero checks guard both divisions.
    if (SCREEN_H > 0.f && SCREEN_W / SCREEN_H > 0.5625f && frameHeight > 0.f && frameHeight < 1366.f)
        layout->setScale(1366.f / frameHeight);
}

}  // namespace GameUtils
}  // namespace kavro
