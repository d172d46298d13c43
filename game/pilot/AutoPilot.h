#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace kavro {

class Character;
class GameItem;
class GameObject;
class GameScene;
class InventorySlot;

// Plays a stage the way a finger does: it looks at the battlefield and answers with touches only (down, move,
// up through the event dispatcher), so everything it achieves a player could achieve too. The full pilot steers
// under targets, dodges bullets and bodies, picks up items, and lifts the finger to slow time and use stored
// items; the passive one puts its finger down where the plane starts and keeps it still. It draws no random
// numbers, so a run with a given seed plays the same every time.
class AutoPilot {
public:
    enum class Skill { FULL, PASSIVE };

    // The touch id of the pilot's finger (the mouse is 0, real fingers count from 1).
    static constexpr int TOUCH_ID = 7;

    explicit AutoPilot(Skill skill);

    // Once per frame, after the world has stepped; dt is the frame time the scheduler handed out (scaled).
    void step(float dt);

    Skill getSkill() const { return skill_; }
    bool isFingerDown() const { return fingerDown_; }
    int getLifts() const { return lifts_; }
    int getItemsUsed() const { return itemsUsed_; }
    // Where the finger asked the plane to go, in the scene's space.
    float getTargetX() const { return targetX_; }

private:
    enum class Phase { STEER, LIFTED, TAPPED };

    struct Threat {
        engine::Vec2 pos;
        engine::Vec2 vel;
        engine::Vec2 half;  // half extents of its hit box
        float weight = 1.f;
        float horizon = 0.f;  // seconds ahead worth following it
    };
    struct Target {
        engine::Vec2 pos;
        engine::Vec2 vel;
        float halfWidth = 0.f;
        float value = 0.f;
        bool pickup = false;
        const GameObject* obj = nullptr;  // compared, never followed
    };
    struct Seen {
        const GameObject* obj = nullptr;
        engine::Vec2 pos;
    };

    void resetForScene(GameScene* scene);
    void look(GameScene* scene, Character* plane, float dt);
    float chooseX() const;
    float costAt(float x0, float x) const;
    float dangerAt(float x0, float x) const;
    float valueAt(float x) const;
    // The most valuable enemy the guns meet at x, or null.
    const GameObject* targetAt(float x) const;
    // The slot worth using now, or null.
    InventorySlot* slotToUse(GameScene* scene, const Character* plane) const;
    static bool weaponHelps(const Character* plane, const GameItem* item);
    engine::Vec2 sceneToWorld(const engine::Vec2& p) const;
    static void hitBox(const GameObject* o, engine::Vec2& centre, engine::Vec2& half);
    static engine::Vec2 toField(const GameObject* o);
    engine::Vec2 velocityOf(const GameObject* obj, const engine::Vec2& pos, float dt);

    void press(const engine::Vec2& world);
    void drag(const engine::Vec2& world);
    void lift(const engine::Vec2& world);

    Skill skill_;
    Phase phase_ = Phase::STEER;
    GameScene* scene_ = nullptr;
    bool fingerDown_ = false;
    engine::Vec2 fingerAt_;
    float targetX_ = 0.f;
    // The enemy the guns were last brought to bear on: finishing it beats spreading the fire (compared only).
    const GameObject* focus_ = nullptr;
    float phaseClock_ = 0.f;    // real seconds in the current phase
    float itemCooldown_ = 0.f;  // real seconds before the next item may be used
    InventorySlot* tappedSlot_ = nullptr;
    int lifts_ = 0;
    int itemsUsed_ = 0;
    int trace_ = 0;
    int liveEnemies_ = 0;
    float enemyHpOnScreen_ = 0.f;
    bool bossFight_ = false;

    // The plane as the pilot sees it this frame.
    engine::Vec2 planePos_;
    engine::Vec2 planeHalf_;
    float minX_ = 0.f;
    float maxX_ = 0.f;
    float planeSpeed_ = 0.f;  // sideways, units per second of game time
    float bulletSpeed_ = 0.f;
    float gunDps_ = 0.f;  // what the nose gun does to whatever it hits, per second

    // Reused every frame: nothing here allocates once the first busy frames have sized them.
    std::vector<Threat> threats_;
    std::vector<Target> targets_;
    std::vector<Seen> seen_;
    std::vector<Seen> seenNext_;
};

}  // namespace kavro
