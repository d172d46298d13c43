/*
 * Drives a helicopter body with a perspective rotor and gives gunships one gun that opens and
 * closes by aim. The rotor is placed from the body's roll each time the angle is updated, and
 * again during the fall, so it follows the body in flight and as a wreck. The gun is started with
 * no shots, and aimGun later switches it through shotsLeft alone. The team must be set before the
 * gun is created.
 */
#include "game/combat/Helicopter.h"

#include <cmath>

#include "engine/core/Director.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "game/app/GameConfig.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/combat/Character.h"
#include "game/combat/GameComponent.h"
#include "game/map/K3DSprite.h"
#include "game/world/GameScene.h"

namespace kavro {

namespace {

// Integer part modulo 360 plus the fraction, then into [0, 360).
float wrap360(float a) {
    // Splitting off the fraction keeps it out of the modulo: 725.5 gives 5 + 0.5 = 5.5, and -30.5
    // gives -30.5, which the last line lifts to 329.5.
    float whole = std::trunc(a);
    float r = std::fmod(whole, 360.f) + (a - whole);
    return r < 0.f ? r + 360.f : r;
}

}  // namespace

Helicopter* Helicopter::create() {
    return engine::initAndAutorelease(new Helicopter());
}

bool Helicopter::init() {
    if (!FixRotObject::init()) return false;
    maxRoll = 29.f;
    levelOut = true;
    destroyDuration = HELI_DESTROY_DURATION;

    wing = K3DSprite::create(WING_GRID, WING_GRID);
    if (!wing) return false;
    bodyNode->addChild(wing);
    // Gives the rotor a picture before the first update. wingFrame stays 0, so the first timed
    // step shows image 0 again and only then moves on.
    showWingImage(0);
    wing->setCascadeOpacityEnabled(true);
    // Copied once, so code that changes maxRoll later has to set this as well to keep the two
    // limits equal.
    wing->maxAngle = maxRoll;
    return true;
}

void Helicopter::initTexture(const std::string& prefix, char type, float height, kcom::KRect& hitFraction,
                             const std::string& suffix) {
    FixRotObject::initTexture(prefix, type, height, hitFraction, suffix);
    wing->setScale(WING_SCALE);
}

// The rotor is placed first, from the roll as it stands before the base class's step.
void Helicopter::updateAngle(float dt) {
    updateWing(dt);
    FixRotObject::updateAngle(dt);
}

void Helicopter::startDestroyAnim() {
    stopMoving();
    FixRotObject::startDestroyAnim();
}

void Helicopter::updateDestroyAnim(float dt) {
    // At 120 degrees per second, the 2.5 s of HELI_DESTROY_DURATION add 300 degrees of spin.
    setRotation(getRotation() + FALL_SPIN_RATE * dt);
    updateWing(dt);
    FixRotObject::updateDestroyAnim(dt);
}

void Helicopter::updateWing(float dt) {
    // The rotor hub slides toward the banked side as the body rolls.
    float r = roll;
    engine::Vec2 at = wingRestPos;
    // Guards the division for a body that cannot bank. With a limit of 29 and a roll of 14.5, the
    // hub goes half of the 27 units sideways, to x = 13.5.
    if (maxRoll != 0.f) {
        at.x += r * (wingTiltPos.x - wingRestPos.x) / maxRoll;
        at.y += r * (wingTiltPos.y - wingRestPos.y) / maxRoll;
    }
    // A mirrored body has a negative x scale; the absolute value leaves the side of the slide to
    // the sign of the roll.
    at.x *= std::fabs(sprite->getScaleX());
    at.y *= sprite->getScaleY();
    wing->setPosition(at);
    wing->setAng(r);

    // At most one image is stepped per call, and the surplus time is carried over rather than
    // dropped.
    if (wingTimer > WING_FRAME_TIME) {
        wingTimer -= WING_FRAME_TIME;
        showWingImage(wingFrame);
        wingFrame = (wingFrame + 1) % WING_FRAME_COUNT;
    }
    // Dividing by the time scale undoes slow motion: 0.01 s at scale 0.5 counts as 0.02 s. A scale
    // of zero would divide by zero, so dt is then taken as it is.
    float scale = engine::Director::getInstance()->getTimeScale();
    wingTimer += scale > 0.f ? dt / scale : dt;
}

void Helicopter::showWingImage(int index) {
    // The index must stay below WING_FRAME_COUNT, and the name has room for one digit only. A slot
    // left empty by a failed load is tried again the next time its turn comes.
    engine::RefPtr<engine::SpriteFrame>& frame = wingFrames[index];
    if (!frame) {
        wingImage.assign("wing/wing_");
        wingImage.push_back(static_cast<char>('0' + index));
        wingImage.append(".png");
        // A missing image keeps the one shown; the texture cache has already said which file.
        engine::Texture* t = engine::TextureCache::getInstance().addImage(wingImage);
        if (!t) return;
        engine::Size s = t->getContentSize();
        frame = engine::SpriteFrame::create(t, engine::Rect(engine::Vec2(), s), false, engine::Vec2(), s);
    }
    if (wing->getSpriteFrame() != frame.get()) wing->setSpriteFrame(frame.get());
}

bool Helicopter::canAimAt(float rotation, const engine::Vec2& from, const engine::Vec2& to, float range) {
    engine::Vec2 n;
    GameUtils::normallize(from, to, n);
    // Both angles go through wrap360 so they can be compared: a rotation of -90 and a heading of
    // 265 become 270 and 265, 5 degrees apart. Exactly 10 degrees, or exactly the range, does not
    // count as aimed.
    float heading = wrap360(GameUtils::normalToRot(n));
    float facing = wrap360(rotation);
    float dx = to.x - from.x, dy = to.y - from.y;
    float distance = std::sqrt(dx * dx + dy * dy);
    return std::fabs(facing - heading) < 10.f && distance < range;
}

GameComponent* Helicopter::createGunshipGun() {
    // Checked before the gun is attached, so a throw leaves no half-built turret behind. The
    // thrown value is a plain string, which a handler for std::exception does not catch.
    if (team == TEAM_NEUTRAL) throw "MUST set team before init component";
    GameComponent* gun = GameComponent::attachNew(this);
    gun->setLocalZOrder(-1);
    gun->pointCollider = 1;

    KBulletInfo info;
    info.impactEffect = SMALL_EXPLODE;
    info.impactEffectSize = 128.f * GlobalVals::sr;
    info.bulletKind = KBulletInfo::LINEAR_BULLET;
    info.speed = GameConfig::bulletMoveSpeed;
    info.damage = GameConfig::enemyDamage_1;
    info.firstDelay = 0.f;
    info.fireInterval = 0.05f;
    info.burstSize = 10;
    info.burstPause = 0.3f;
    info.size = GameConfig::BULLET_SIZE_NORMAL * GlobalVals::sr;
    info.shotCount = 0;  // held until the aiming rule opens it
    info.texture = "bullets/bullet_2";
    gun->startFireBullet(info);
    return gun;
}

void Helicopter::aimGun(GameComponent* gun, float range) {
    if (!gun || !active) return;
    auto* scene = GameScene::running();
    GameObject* plane = scene ? scene->character : nullptr;
    if (!plane || !plane->active) return;
    // -1 means unlimited shots and 0 none. The burst settings given at creation are left alone.
    gun->shotsLeft = canAimAt(getRotation(), getPosition(), plane->getPosition(), range) ? -1 : 0;
}

}  // namespace kavro
