/*
 * Steers a body whose facing is largely separate from its travel direction. Each updateAngle
 * compares the current position with lastPos, turns the travel direction into a bank (targetRoll),
 * and leaves the heading alone unless the two differ by more than 90 degrees. startMoving has to
 * run first: it sets started, without which updateAngle returns at once, and may seed lastPos.
 * Homing steps hand the turning to AngleObject instead.
 */
#include "game/world/FixRotObject.h"

#include <cmath>

#include "game/app/GameUtils.h"

namespace kavro {

namespace {

// Into [0, 360).
float wrap360(float a) {
    // fmod keeps the sign of its input, so -30 stays -30 and is lifted to 330, while 370 gives 10.
    float r = std::fmod(a, 360.f);
    return r < 0.f ? r + 360.f : r;
}

}  // namespace

FixRotObject* FixRotObject::create() {
    return engine::initAndAutorelease(new FixRotObject());
}

bool FixRotObject::init() {
    if (!AngleObject::init()) return false;
    // The follower never turns this body itself.
    faceDirection = false;
    return true;
}

void FixRotObject::update(float dt) {
    AngleObject::update(dt);
}

void FixRotObject::onEnter() {
    AngleObject::onEnter();
}

void FixRotObject::onExit() {
    AngleObject::onExit();
}

void FixRotObject::reset() {
    AngleObject::reset();
    faceDirection = false;
    roll = 0.f;
    targetRoll = 0.f;
}

void FixRotObject::destroy() {
    AngleObject::destroy();
}

void FixRotObject::startMoving() {
    if (!started) {
        started = true;
        // A combo follower reads its first step from the leader. Seeding lastPos keeps the first
        // updateAngle from measuring travel from an old place.
        const std::vector<MoveData*>& steps = comboLeader ? comboLeader->moveDatas : moveDatas;
        if (!steps.empty() && steps.front()->hasStartPos) lastPos = steps.front()->startPos;
    }
    AngleObject::startMoving();
}

void FixRotObject::stopMoving() {
    AngleObject::stopMoving();
}

void FixRotObject::movingNext() {
    PathObject::movingNext();
}

void FixRotObject::resetForInGamePool() {
    AngleObject::resetForInGamePool();
    faceDirection = false;
    started = false;
}

void FixRotObject::initTexture(const std::string& prefix, char type, float height, kcom::KRect& hitFraction,
                               const std::string& suffix) {
    AngleObject::initTexture(prefix, type, height, hitFraction, suffix);
}

void FixRotObject::updateToFixedRot(float dt) {
    if (fixedRot == NO_ROTATION) return;
    float r = getRotation();
    float s = turnSpeed * dt;
    // Within one step of the goal it snaps. At 20 degrees a second and a dt of 0.05 the step is 1
    // degree, which would overshoot from 0.4 away.
    if (std::fabs(r - fixedRot) < s) {
        setRotation(fixedRot);
        return;
    }
    int dir = GameUtils::getRotDir(r, fixedRot);
    if (dir != 0) setRotation(r + s * static_cast<float>(dir));
}

void FixRotObject::updateAngle(float dt) {
    if (!started) return;
    if (currentStep && currentStep->kind == MoveData::HOMING) {
        // Homing: the follower turns the body toward its target and the bank follows the turn.
        faceDirection = true;
        AngleObject::updateAngle(dt);
        return;
    }
    lastRotation = NO_ROTATION;
    faceDirection = false;
    engine::Vec2 at = getPosition();

    if (at.x == lastPos.x && at.y == lastPos.y) {
        targetRoll *= GameUtils::ANGLE_BACK_RATIO;
        easeRoll(dt);
        updateToFixedRot(dt);
        return;
    }

    bool decide = true;
    bool buildUp = false;
    if (currentStep) {
        // With a duration of 2 and a fraction of 0.3 the bank may build until stepTime reaches
        // 1.4; after that levelOut, if set, makes it decay.
        buildUp = stepTime < currentStep->duration * (1.f - levelOutFraction);
    } else if (!comboLeader) {
        decide = false;
    }

    if (decide) {
        if (!buildUp && levelOut) {
            targetRoll *= 0.9f;
            updateToFixedRot(dt);
        } else {
            float r = wrap360(getRotation());
            engine::Vec2 n;
            GameUtils::normallize(lastPos, at, n);
            float d = wrap360(GameUtils::normalToRot(n));
            float diff = d - r;
            float amount = std::fabs(diff);
            int side = diff > 0.f ? 1 : (diff < 0.f ? -1 : 0);
            // Takes the short way round: heading 350 and travel 10 give a diff of -340, which
            // becomes 20 degrees to the positive side.
            if (amount > 180.f) {
                amount = 360.f - amount;
                side = -side;
            }
            if (amount < 0.1f) side = 0;
            if (side == 1) {
                targetRoll = std::fmin(targetRoll + 1.f, maxRoll);
                if (amount > 90.f) setRotation(getRotation() + turnSpeed * dt);
            } else if (side == -1) {
                targetRoll = std::fmax(targetRoll - 1.f, -maxRoll);
                if (amount > 90.f) setRotation(getRotation() - turnSpeed * dt);
            } else {
                targetRoll *= 0.8f;
                updateToFixedRot(dt);
            }
        }
    }

    easeRoll(dt);
    lastPos = at;
    shareRoll();
}

}  // namespace kavro
