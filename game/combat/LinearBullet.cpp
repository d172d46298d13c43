/*
 * Launches a bullet along one straight step that starts at the muzzle and follows the firing
 * angle. The step object belongs to the bullet and is refilled at each launch, then started last,
 * once its fields are set.
 */
#include "game/combat/LinearBullet.h"

#include <vector>

#include "game/app/GameUtils.h"
#include "game/world/MoveData.h"

namespace kavro {

LinearBullet* LinearBullet::create() {
    return engine::initAndAutorelease(new LinearBullet());
}

bool LinearBullet::init() {
    if (!Bullet::init()) return false;
    objectType = OBJECT_TYPE;
    return true;
}

void LinearBullet::initialize(KBulletInfo& spec, const engine::Vec2& position, float angle) {
    Bullet::initialize(spec, position, angle);
    // Created at the first launch only; later launches overwrite the fields.
    if (!line_) line_ = LinearMoveData::create();
    LinearMoveData* line = line_.get();
    line->speed = spec.speed;
    line->easing = MoveData::EASE_LINEAR;
    line->hasStartPos = true;
    line->startPos = position;
    line->startAngle = angle;
    line->followHeading = true;
    // Far beyond the screen: leaving it is what ends a bullet.
    line->length = 10.f * GameUtils::SCREEN_H;
    // The list is replaced only when it does not already hold exactly this step, so a relaunch
    // normally skips the copy.
    if (moveDatas.size() != 1 || moveDatas[0] != line) {
        // Copied into moveDatas, whose storage a reset keeps.
        static std::vector<MoveData*> only(1);
        only[0] = line;
        setMoveDatas(only);
    }
    startMoving();
}

void LinearBullet::reset() {
    Bullet::reset();
    objectType = OBJECT_TYPE;
}

void LinearBullet::destroy() {
    GameObject::destroy();
}

void LinearBullet::onExit() {
    GameObject::onExit();
}

}  // namespace kavro
