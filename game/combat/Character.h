#pragma once

#include "engine/core/Math.h"
#include "game/world/FixRotObject.h"

namespace engine {
class EventListenerTouchOneByOne;
class Event;
class Touch;
}  // namespace engine

namespace kavro {

class Inventory;
class JetEngine;

// The player's fighter: follows the finger at a fixed height, banks, lets its
// turrets fire on their own, drops the game into slow motion when the finger
// lifts, and flies out after a won stage.
class Character : public FixRotObject {
public:
    static Character* create();
    bool init() override;

    void update(float dt) override;
    void destroy() override;
    void stopMoving() override;
    void setTotalHp(float total) override;
    void setHp(int v) override;
    void initTexture(const std::string& prefix, char type, float height, kcom::KRect& hitFraction,
                     const std::string& suffix) override;
    void updateAngle(float dt) override;

    virtual bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    virtual void onTouchMoved(engine::Touch* touch, engine::Event* event);
    virtual void onTouchEnded(engine::Touch* touch, engine::Event* event);
    virtual void onTouchCancelled(engine::Touch* touch, engine::Event* event);

    // The stage-clear fly-out: to the centre, hover, climb out with the flame.
    void playEndingStageAnim();
    // The stage run's inventory; the plane does not own it.
    void setInventory(Inventory* inv) { inventory = inv; }

    // Fly-out phases.
    static constexpr int ENDING_NONE = 0;
    static constexpr int ENDING_TO_CENTRE = 1;
    static constexpr int ENDING_HOVER = 2;
    static constexpr int ENDING_FLY_OFF = 3;

    int endingPhase = ENDING_NONE;
    float flameTime = 0.f;
    float minY = 0.f;
    float maxY = 0.f;
    float minX = 0.f;
    float maxX = 0.f;
    bool controlEnabled = true;
    engine::EventListenerTouchOneByOne* touchListener = nullptr;
    int maxSlowMotionCount = 10;
    int slowMotionCount = 0;
    bool fingerDown = false;
    bool stageCleared = false;
    JetEngine* jetEngine = nullptr;
    Inventory* inventory = nullptr;
    engine::Vec2 targetPos;

protected:
    Character() = default;
    ~Character() override;

    // The target the finger asks for: 1.2 plane heights above the touch, inside the bounds.
    void setTargetFromTouch(const engine::Vec2& scenePoint);
    // The touch in the in-game scene's node space.
    engine::Vec2 touchToScene(const engine::Touch* touch) const;
    // The pause button of the scene's UI, or null when there is no UI.
    engine::Node* findPauseButton() const;
    void steer(float dt);
    void removeTouchListener();
    // A single time-mode line step from where the plane is.
    void setLineStep(int easing, const engine::Vec2& endPos, float duration);

    engine::Vec2 previousPos;  // where the last update left the plane
    bool lossReported = false;
};

}  // namespace kavro
