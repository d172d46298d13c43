/*
 * Plays a list of move steps that carry a node along lines, arcs, homing flights and Bezier
 * curves. setMoveDatas() supplies the list and startMoving() arms it. Each update() then enters a
 * step through movingNext() if none is running, lets that step's run method advance pathPoint and
 * pathRotation, and copies them to the node. A step ends by clearing currentStep, so the next one
 * begins a frame later. The steps and the target are retained here and released on reset or
 * destruction.
 */
#include "game/world/PathObject.h"

#include <algorithm>
#include <cmath>

#include "engine/render/DrawNode.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/world/GameObject.h"
#include "game/world/TargetFinder.h"

namespace kavro {

namespace {

constexpr int BOUNDING_COLOUR = 0xFFFF00;

// Heading folded into [0, 360), fraction kept.
float wrap360(float a) {
    // Only the whole part goes through fmod. For -30.5 the sum is -0.5 + -30 = -30.5, and adding
    // 360 gives 329.5.
    float whole = std::trunc(a);
    float r = a - whole + static_cast<float>(std::fmod(whole, 360.f));
    if (r < 0.f) r += 360.f;
    return r;
}

float rotationTo(const engine::Vec2& from, const engine::Vec2& to) {
    engine::Vec2 n;
    GameUtils::normallize(from, to, n);
    return GameUtils::normalToRot(n);
}

// Cubic ease-out over u in [0, 1]: fast start, gentle arrival.
float easeOutCubic(float u) {
    // At u = 0.5, v is -0.5 and the result 0.875, so most of the way is done at half time.
    float v = u - 1.f;
    return v * v * v + 1.f;
}

}  // namespace

PathObject* PathObject::create() {
    return engine::initAndAutorelease(new PathObject());
}

PathObject::PathObject() = default;

PathObject::~PathObject() {
    releaseTarget();
    for (MoveData* m : moveDatas) m->release();
    moveDatas.clear();
}

namespace {

// Tells its object when it moves: the contact grid places the object again.
class BodyNode : public engine::Node {
public:
    static BodyNode* create(PathObject* owner) {
        BodyNode* n = engine::initAndAutorelease(new BodyNode());
        if (n) n->owner_ = owner;
        return n;
    }

protected:
    void onTransformChanged() override {
        // owner_ is set after init(), so a transform change before that has nobody to tell.
        if (owner_) owner_->onBodyMoved();
    }

private:
    BodyNode() = default;
    // A plain pointer, since the body is its owner's child and a counted reference back would form
    // a cycle.
    PathObject* owner_ = nullptr;
};

}  // namespace

bool PathObject::init() {
    if (!Node::init()) return false;
    bodyNode = BodyNode::create(this);
    addChild(bodyNode, 0);
    if (GlobalVals::isDebug) {
        debugNode = engine::DrawNode::create();
        bodyNode->addChild(debugNode, 1);
    }
    // A default square centred on the origin, in use until setRect() gives the real bounds.
    float side = GameUtils::SCREEN_H / 100.f;
    rect.x = -side * 0.5f;
    rect.y = -side * 0.5f;
    rect.width = side;
    rect.height = side;
    initProperties();
    return true;
}

// Shared by init() and reset(), so a reused object starts with the same values as a new one. The
// target and the step list hold references and are not touched here; reset() releases them itself.
void PathObject::initProperties() {
    active = true;
    stepIndex = 0;
    faceDirection = true;
    currentStep = nullptr;
    stepTime = 0.f;
    standTime = 0.f;
    travelled = 0.f;
    isMoving = false;
    startPoint = {};
    stepRotation = 0.f;
    turnSpan = 0.f;
    isTargeted = false;
    scaleElapsed = 0.f;
    scaleDelayElapsed = 0.f;
    scaleDelay = 0.f;
    scaleDuration = 0.f;
    // A start scale of 0 switches the grow-in off, because update() runs it for values above 0.
    startScale = 0.f;
    endScale = 0.f;
    minTargetDistance = 0.f;
    retargetEachFrame = false;
    exclusiveTarget = false;
    pathPoint = {};
    pathRotation = 0.f;
}

void PathObject::releaseTarget() {
    if (!target) return;
    PathObject* t = target;
    // Cleared before the release, so nothing that runs while the target is being destroyed finds a
    // stale pointer here.
    target = nullptr;
    if (claimsTargets()) t->isTargeted = false;
    t->release();
}

// Retains the new target before letting go of the old one. The isTargeted marks are left alone: a
// caller that claims targets sets the mark itself, as runHoming() does.
void PathObject::setTarget(GameObject* t) {
    if (t == target) return;
    if (t) t->retain();
    if (target) static_cast<PathObject*>(target)->release();
    target = t;
}

void PathObject::performTask(KGameTask* task) {
    (void)task;
}

float PathObject::getDesRot() {
    if (!target) return pathRotation;
    return rotationTo(pathPoint, target->getPosition());
}

void PathObject::drawBounding(kcom::KRect& r, int colour) {
    // debugNode exists only if isDebug was already set during init(); turning the flag on later
    // draws nothing for this object.
    if (debugNode) r.draw(debugNode, colour);
}

// The new steps are retained before the old ones are released, so a step found in both lists
// survives. currentStep is not changed, so replacing the list in mid-step calls for startMoving()
// afterwards, as in runHoming().
void PathObject::setMoveDatas(const std::vector<MoveData*>& steps) {
    if (&steps == &moveDatas) return;
    for (MoveData* m : steps) m->retain();
    for (MoveData* m : moveDatas) m->release();
    moveDatas = steps;
}

void PathObject::reset() {
    releaseTarget();
    initProperties();
    // onEnter() schedules the updates again when the object comes back into a scene.
    unscheduleUpdate();
    for (MoveData* m : moveDatas) m->release();
    moveDatas.clear();
}

void PathObject::setRect(float x, float y, float w, float h) {
    rect.x = x;
    rect.y = y;
    rect.width = w;
    rect.height = h;
    if (GlobalVals::isDebug) drawBounding(rect, BOUNDING_COLOUR);
}

void PathObject::destroy() {}

// Arms the list from its first step, which the next update() enters; an empty list leaves the
// object stopped. scaleElapsed restarts but scaleDelayElapsed does not, so a list played again
// repeats the growth without waiting out a delay that has already passed.
void PathObject::startMoving() {
    currentStep = nullptr;
    isMoving = false;
    if (moveDatas.empty()) return;
    stepTime = 0.f;
    stepIndex = 0;
    scaleElapsed = 0.f;
    isMoving = true;
}

// The list is kept, so startMoving() can play it again from the beginning.
void PathObject::stopMoving() {
    currentStep = nullptr;
    isMoving = false;
}

// stepIndex needs no change here, since movingNext() advanced it when the step began. Placing the
// node now lets a following step without its own start position continue from this point.
void PathObject::endMovingStep() {
    setPosition(pathPoint);
    currentStep = nullptr;
}

void PathObject::movingNext() {
    if (stepIndex < 0 || static_cast<size_t>(stepIndex) >= moveDatas.size()) return;
    MoveData* step = moveDatas[static_cast<size_t>(stepIndex)];
    currentStep = step;
    // The task may call stopMoving() and clear currentStep; the setup below works on the local
    // pointer and still completes.
    if (step->task) performTask(step->task.get());

    stepTime = 0.f;
    standTime = 0.f;
    travelled = 0.f;
    startPoint = step->hasStartPos ? step->startPos : getPosition();
    pathPoint = startPoint;
    float heading = step->startAngle == MoveData::CURRENT_ROTATION ? getRotation() : step->startAngle;
    pathRotation = heading;
    stepRotation = heading;

    if (step->kind == MoveData::LINE) {
        auto* line = static_cast<LinearMoveData*>(step);
        // Either the length or the end point is given, and the other is worked out here and stored
        // in the step. From (0, 0) to (30, 40) the length becomes 50 and dir (0.6, 0.8).
        if (line->followHeading) {
            engine::Vec2 n;
            GameUtils::rotToNormal(heading, n);
            line->endPos = startPoint + n * line->length;
        } else {
            line->length = pathPoint.distance(line->endPos);
        }
        GameUtils::normallize(pathPoint, line->endPos, line->dir);
        pathRotation = GameUtils::normalToRot(line->dir);
    } else if (step->kind == MoveData::TURN) {
        auto* turn = static_cast<RotMoveData*>(step);
        float a = heading;
        stepRotation = a;
        // fixDir keeps the direction and size of the turn as written, so 0 to 720 means two full
        // circles. A timed turn takes its span from startAngle itself, which must then be a real
        // heading and not CURRENT_ROTATION.
        if (turn->fixDir) {
            pathRotation = a;
            turnSpan = turn->targetAngle - turn->startAngle;
        } else {
            // Picks the shorter way round and shifts one end by 360 so that the span carries the
            // right sign. From 350 to 10 the difference is -340, the direction flips to 1, a
            // becomes -10 and the span 20.
            a = wrap360(a);
            stepRotation = a;
            float t = turn->targetAngle;
            if (t < 0.f) t += 360.f;
            int dir = t - a > 0.f ? 1 : -1;
            if (std::fabs(t - a) > 180.f) dir = -dir;
            if (dir == 1 && a > t) {
                a -= 360.f;
                stepRotation = a;
            } else if (dir == -1 && t > a) {
                t -= 360.f;
            }
            turnSpan = t - a;
            pathRotation = a;
        }
    }
    stepIndex += 1;
}

void PathObject::updateGrowIn(float dt) {
    // The test includes equality, so even a delay of 0 uses up one call before growth starts.
    // After that the scale runs linearly: from 0.5 to 1 over 0.4 s, 0.1 s gives 0.625. A duration
    // of 0 leaves the scale untouched.
    if (scaleDelayElapsed <= scaleDelay) {
        scaleDelayElapsed += dt;
        return;
    }
    if (scaleElapsed < scaleDuration) {
        scaleElapsed = std::min(scaleElapsed + dt, scaleDuration);
        float progress = scaleDuration > 0.f ? scaleElapsed / scaleDuration : 1.f;
        setScale(startScale + (endScale - startScale) * progress);
    }
}

void PathObject::update(float dt) {
    if (!isMoving) return;
    if (active && startScale > 0.f) updateGrowIn(dt);

    if (!currentStep) {
        if (static_cast<size_t>(stepIndex) < moveDatas.size()) {
            movingNext();
        } else {
            stopMoving();
            return;
        }
    }
    // A task may have stopped us; a homing fall-back drops the running step from the list.
    if (!currentStep) return;
    // Without this reference, setMoveDatas() called from runHoming() could free the step in the
    // middle of its own run.
    engine::RefPtr<MoveData> keep(currentStep);
    MoveData* step = currentStep;

    switch (step->kind) {
        case MoveData::STAND:
            runStand(dt, step);
            break;
        case MoveData::LOOP:
            // Rewinds and leaves at once; the first step is entered on the next update(), so a
            // list holding nothing but a loop step cannot spin within one frame.
            startMoving();
            return;
        case MoveData::LINE:
            runLine(dt, static_cast<LinearMoveData*>(step));
            break;
        case MoveData::TURN:
            runTurn(dt, static_cast<RotMoveData*>(step));
            break;
        case MoveData::HOMING:
            runHoming(dt, static_cast<TargetMoveData*>(step));
            break;
        case MoveData::BEZIER_QUAD:
        case MoveData::BEZIER_CUBIC:
            runBezier(dt, static_cast<LinearMoveData*>(step));
            break;
        default:
            break;  // unknown kinds stand forever
    }

    setPosition(pathPoint);
    // A step that ended in this frame has cleared currentStep, so the node keeps the heading it
    // had.
    if (currentStep && faceDirection) setRotation(pathRotation);
}

// pathPoint is not touched, so the object holds its start point. A duration of 0 ends on the first
// frame with a positive dt.
void PathObject::runStand(float dt, MoveData* step) {
    standTime += dt;
    if (standTime > step->duration) endMovingStep();
}

void PathObject::runLine(float dt, LinearMoveData* step) {
    stepTime += dt;
    float t = stepTime;
    // A speed above 0 makes the line run by distance, and a non-zero duration then only sets the
    // ramp from startSpeed to endSpeed. From 100 to 300 over 2 s, t = 0.5 gives 150.
    if (step->speed > 0.f) {
        float v = step->speed;
        if (step->duration != 0.f) {
            v = t <= step->duration ? step->startSpeed + t * (step->endSpeed - step->startSpeed) / step->duration
                                    : step->endSpeed;
        }
        travelled += v * dt;
        pathPoint = startPoint + step->dir * travelled;
        // The point is not pulled back to endPos, so the line can finish up to one frame's travel
        // beyond it.
        if (travelled > step->length) endMovingStep();
        return;
    }

    // From here the line runs by time. This test also catches a duration of 0 before the divisions
    // below.
    if (t >= step->duration) {
        pathPoint = step->endPos;
        endMovingStep();
        return;
    }
    // Here duration > 0.
    float u = t / step->duration;
    float d = 0.f;
    switch (step->easing) {
        case MoveData::EASE_LINEAR:
            d = t * step->length / step->duration;
            break;
        case MoveData::EASE_OUT_CUBIC:
            d = step->length * easeOutCubic(u);
            break;
        case MoveData::EASE_IN_CUBIC:
            d = step->length * u * u * u;
            break;
        case MoveData::EASE_IN_OUT_CUBIC:
            d = GameUtils::easeInOutCubic(t, 0.f, step->length, step->duration);
            break;
        // An unknown curve leaves d at 0: the object waits at the start and jumps to endPos when
        // the time is up.
        default:
            break;
    }
    pathPoint = startPoint + step->dir * d;
}

// Moves pathPoint along pathRotation, so callers set the new heading first. duration is the speed
// ramp here and is separate from turnDuration.
void PathObject::moveOnRot(float dt, MoveData* step) {
    float v = step->speed;
    if (step->duration != 0.f) {
        v = stepTime + dt > step->duration
                ? step->endSpeed
                : step->startSpeed + stepTime * (step->endSpeed - step->startSpeed) / step->duration;
    }
    engine::Vec2 n;
    GameUtils::rotToNormal(pathRotation, n);
    pathPoint += n * (v * dt);
}

void PathObject::runTurn(float dt, RotMoveData* step) {
    stepTime += dt;
    float t = stepTime;

    // A turnDuration above 0 sweeps turnSpan over that time, measured from stepRotation: a linear
    // 90 degrees over 2 s has turned 22.5 at 0.5 s. The last frame sets the exact final heading.
    if (step->turnDuration > 0.f) {
        if (t >= step->turnDuration) {
            pathRotation = stepRotation + turnSpan;
            moveOnRot(dt, step);
            endMovingStep();
            return;
        }
        float u = t / step->turnDuration;
        float turned = 0.f;
        switch (step->easing) {
            case MoveData::EASE_LINEAR:
                turned = t * turnSpan / step->turnDuration;
                break;
            case MoveData::EASE_OUT_CUBIC:
                turned = turnSpan * easeOutCubic(u);
                break;
            case MoveData::EASE_IN_CUBIC:
                turned = turnSpan * u * u * u;
                break;
            case MoveData::EASE_IN_OUT_CUBIC:
                turned = GameUtils::easeInOutCubic(t, 0.f, turnSpan, step->turnDuration);
                break;
            default:
                break;
        }
        pathRotation = stepRotation + turned;
        moveOnRot(dt, step);
        return;
    }

    // Without a turnDuration the heading changes at rotSpeed degrees per second: 30 at a dt of 0.1
    // allows 3 degrees.
    float s = step->rotSpeed * dt;
    float r = pathRotation;
    if (step->fixDir) {
        // Checked before turning, so the final turn may pass the target by less than s. Headings
        // are not wrapped in this branch, which lets a turn cover more than a full circle.
        bool last = std::fabs(r - step->targetAngle) < s;
        r += step->targetAngle > r ? s : -s;
        pathRotation = r;
        moveOnRot(dt, step);
        if (last) endMovingStep();
        return;
    }
    r = wrap360(r);
    float target360 = step->targetAngle;
    if (target360 < 0.f) target360 += 360.f;
    bool last = std::fabs(r - target360) < s;
    r += s * static_cast<float>(GameUtils::getRotDir(r, target360));
    pathRotation = r;
    moveOnRot(dt, step);
    if (last) endMovingStep();
}

void PathObject::runHoming(float dt, TargetMoveData* step) {
    // The reference held on the target keeps its active flag readable after it has left play. Once
    // it is inactive it is dropped, and the search below can choose another.
    if (target && !static_cast<PathObject*>(target)->active) {
        PathObject* gone = target;
        target = nullptr;
        gone->release();
    }

    stepTime += dt;
    float t = stepTime;
    // A lifetime of 0 means no time limit.
    if (step->lifetime > 0.f && t > step->lifetime) {
        endMovingStep();
        return;
    }

    // Distance this frame.
    float v = step->speed * dt;
    // easing selects the speed curve over duration; other values hold speed constant. Easing in
    // from 100 to 300 gives 100 + 0.125 * 200 = 125 at half time. A duration of 0 goes straight to
    // the final speed.
    if (step->easing == MoveData::EASE_IN_CUBIC) {
        if (t < step->duration) {
            float u = t / step->duration;
            v = (step->startSpeed + u * u * u * (step->endSpeed - step->startSpeed)) * dt;
        } else {
            v = step->endSpeed * dt;
        }
    } else if (step->easing == MoveData::EASE_OUT_CUBIC) {
        // Runs from endSpeed up to startSpeed.
        if (t < step->duration) {
            v = (step->endSpeed + easeOutCubic(t / step->duration) * (step->startSpeed - step->endSpeed)) * dt;
        } else {
            v = step->startSpeed * dt;
        }
    }

    // Turn allowed this frame.
    float w = step->turnRate * dt;
    // The turn rate can ramp in the same way over turnRampTime: from 30 to 150 degrees per second
    // it stands at 45 halfway.
    if (step->turnEasing == MoveData::EASE_IN_CUBIC) {
        if (t < step->turnRampTime) {
            float u = t / step->turnRampTime;
            w = (step->turnRateFrom + u * u * u * (step->turnRateTo - step->turnRateFrom)) * dt;
        } else {
            w = step->turnRateTo * dt;
        }
    }

    float d = 0.f;
    // A fixed point comes before any target, and a held target is kept unless retargetEachFrame
    // asks for a new search.
    if (step->fixedPoint) {
        d = rotationTo(pathPoint, *step->fixedPoint);
    } else if (target && !retargetEachFrame) {
        d = getDesRot();
    } else {
        bool claim = claimsTargets();
        // The object's own claim is lifted before the search, so it does not count against the
        // target it already held.
        releaseTarget();
        GameObject* found = nullptr;
        if (TargetFinder* finder = TargetFinder::current()) {
            found = finder->findTarget(step->targetType, this, claim, minTargetDistance, step->fromRotation,
                                       step->toRotation);
            if (!found) {
                // Every target is claimed: share them again.
                finder->clearTargetMarks();
                found = finder->findTarget(step->targetType, this, claim, minTargetDistance, step->fromRotation,
                                           step->toRotation);
            }
        }
        if (!found) {
            if (step->speed > 0.f) {
                // Nothing to chase: fly straight on out of the screen.
                LinearMoveData* line = LinearMoveData::create();
                line->speed = step->speed;
                line->easing = MoveData::EASE_LINEAR;
                line->followHeading = true;
                line->hasStartPos = true;
                line->startPos = getPosition();
                line->length = 5.f * GameUtils::SCREEN_H;
                line->startAngle = getRotation();
                // This line replaces the whole list, so steps that came after the homing one are
                // dropped. setMoveDatas() retains the autoreleased line, and startMoving() must
                // follow to rewind to it.
                setMoveDatas(std::vector<MoveData*>{line});
                endMovingStep();
                startMoving();
            } else if (step->fromRotation != TargetMoveData::NO_SECTOR) {
                pathRotation = 0.f;  // a sector aimer with nothing in reach faces its rest heading
            }
            return;
        }
        if (claim) static_cast<PathObject*>(found)->isTargeted = true;
        setTarget(found);
        d = getDesRot();
    }

    // Turns the shorter way by at most w. With a = 350, d = 10 and w = 5, the direction flips to
    // 1, a becomes -10 and the result is -5, the same heading as 355. A gap below w lands exactly
    // on d.
    float a = wrap360(pathRotation);
    if (d < 0.f) d += 360.f;
    float gap = std::fabs(d - a);
    int dir = d - a > 0.f ? 1 : -1;
    if (gap > 180.f) dir = -dir;
    if (dir == 1 && a > d) {
        a -= 360.f;
    } else if (dir == -1 && d > a) {
        d -= 360.f;
    }
    pathRotation = gap < w ? d : a + w * static_cast<float>(dir);

    engine::Vec2 n;
    GameUtils::rotToNormal(pathRotation, n);
    // The move follows the heading just reached; with a speed of 0 the step only aims.
    pathPoint += n * v;
}

void PathObject::runBezier(float dt, LinearMoveData* step) {
    stepTime += dt;
    // A duration of 0 counts as finished and ends the step in this frame.
    float u = step->duration > 0.f ? stepTime / step->duration : 1.f;
    engine::Vec2 end = step->kind == MoveData::BEZIER_QUAD ? step->dir : step->curveEnd;
    engine::Vec2 p;
    if (step->kind == MoveData::BEZIER_QUAD) {
        GameUtils::bezier3(startPoint, step->endPos, step->dir, u, p);
    } else {
        GameUtils::bezier4(startPoint, step->endPos, step->dir, step->curveEnd, u, p);
    }
    // The heading is the direction from the previous point to the new one, so it has to be taken
    // before pathPoint is overwritten.
    pathRotation = rotationTo(pathPoint, p);
    pathPoint = p;
    if (u >= 1.f) {
        // u can pass 1 in the last frame, so the exact end point is written in place of the
        // computed one.
        pathPoint = end;
        endMovingStep();
    }
}

void PathObject::onEnter() {
    // Before the children enter: a body that comes back from a pool with its turrets on it must still move
    // before they fire, as a new one does, whose turrets are added once it is in the scene.
    scheduleUpdate();
    Node::onEnter();
}

void PathObject::onExit() {
    unscheduleUpdate();
    Node::onExit();
    // Comes last because the callback may reset the object or hand it out again; nothing here
    // touches it afterwards.
    if (poolManaged && poolReturn_) poolReturn_(this);
}

}  // namespace kavro
