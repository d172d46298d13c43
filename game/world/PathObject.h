#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "game/world/KGameTask.h"
#include "game/world/KRect.h"
#include "game/world/MoveData.h"

namespace engine {
class DrawNode;
}

namespace kavro {

class GameObject;

// The scene node every game object and effect derives from: plays a list of
// move steps one frame at a time and carries the homing target, the hit
// rectangle, the body node and a short grow-in animation.
class PathObject : public engine::Node {
public:
    static PathObject* create();
    bool init() override;

    // Called when the node leaves the scene while poolManaged; the object pool installs it.
    using PoolReturn = void (*)(PathObject*);
    static void setPoolReturn(PoolReturn fn) { poolReturn_ = fn; }

    virtual void performTask(KGameTask* task);
    virtual float getDesRot();
    virtual void drawBounding(kcom::KRect& r, int colour);
    virtual void setMoveDatas(const std::vector<MoveData*>& steps);
    virtual void reset();
    virtual void setRect(float x, float y, float w, float h);
    virtual void destroy();
    virtual void startMoving();
    virtual void stopMoving();
    virtual void endMovingStep();
    virtual void movingNext();

    void update(float dt) override;
    void onEnter() override;
    void onExit() override;

    engine::Node* getBodyNode() const { return bodyNode; }
    // The body node's position, rotation, scale or size changed.
    virtual void onBodyMoved() {}
    engine::DrawNode* getDebugNode() const { return debugNode; }
    // Replaces the homing target, holding one reference on the new one.
    void setTarget(GameObject* t);

    bool active = true;
    int32_t stepIndex = 0;
    bool faceDirection = true;
    MoveData* currentStep = nullptr;
    float stepTime = 0.f;
    float standTime = 0.f;
    float travelled = 0.f;
    bool isMoving = false;
    engine::Vec2 startPoint;
    float stepRotation = 0.f;
    float turnSpan = 0.f;
    bool isTargeted = false;
    bool poolManaged = false;
    bool inGamePooled = false;
    bool isInPool = false;
    // The pool kind get() made it as (4 bullet, 14 effect); kept across resets.
    int32_t poolKind = 0;
    std::vector<MoveData*> moveDatas;
    float scaleElapsed = 0.f;
    float scaleDelayElapsed = 0.f;
    float scaleDelay = 0.f;
    float scaleDuration = 0.f;
    float startScale = 0.f;
    float endScale = 0.f;
    float minTargetDistance = 0.f;
    bool retargetEachFrame = false;
    bool exclusiveTarget = false;
    kcom::KRect rect;
    engine::Vec2 pathPoint;
    float pathRotation = 0.f;
    GameObject* target = nullptr;

protected:
    PathObject();
    ~PathObject() override;

    void initProperties();
    // Drops the target; its exclusive mark goes with it when this object claims targets.
    void releaseTarget();
    bool claimsTargets() const { return exclusiveTarget && !retargetEachFrame; }

    void updateGrowIn(float dt);
    void runStand(float dt, MoveData* step);
    void runLine(float dt, LinearMoveData* step);
    void runTurn(float dt, RotMoveData* step);
    void runHoming(float dt, TargetMoveData* step);
    void runBezier(float dt, LinearMoveData* step);
    void moveOnRot(float dt, MoveData* step);

    engine::Node* bodyNode = nullptr;
    engine::DrawNode* debugNode = nullptr;

private:
    static inline PoolReturn poolReturn_ = nullptr;
};

}  // namespace kavro
