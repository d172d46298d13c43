/*
 * Turns a body's heading changes into a bank and picks the sprite frame that shows it. An active
 * update runs the base class, then advances the invisible companion, if there is one, and copies
 * its path point or heading. Only then is the turn measured, so a copied heading banks the body in
 * the same frame. The turn moves targetRoll, roll eases toward it, the attached turrets are told,
 * and updateTexture draws the result. initTexture supplies the parts of the frame names, and the
 * update draws nothing while the prefix is empty.
 */
#include "game/world/AngleObject.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/render/DrawNode.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/app/GameUtils.h"

namespace kavro {

namespace {

// Into [0, 360).
float wrap360(float a) {
    // fmod keeps the sign of its first argument, so -30 stays -30 and needs the added 360 to
    // become 330.
    float r = std::fmod(a, 360.f);
    return r < 0.f ? r + 360.f : r;
}

void appendInt(std::string& out, int n) {
    char digits[12];
    int len = 0;
    unsigned v = n < 0 ? static_cast<unsigned>(-n) : static_cast<unsigned>(n);
    // Digits come out lowest first, so they are buffered and pushed in reverse. The test at the
    // end of the loop lets 0 still write one digit.
    do {
        digits[len++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (n < 0) out.push_back('-');
    while (len > 0) out.push_back(digits[--len]);
}

}  // namespace

AngleObject* AngleObject::create() {
    return engine::initAndAutorelease(new AngleObject());
}

bool AngleObject::init() {
    if (!HpObject::init()) return false;
    initAngleProperties();
    return true;
}

AngleObject::~AngleObject() {
    if (comboLeader) {
        // Another holder may keep the companion alive past this release, so its pointer back to
        // the dying body is cleared first.
        comboLeader->taskOwner = nullptr;
        comboLeader->release();
        comboLeader = nullptr;
    }
}

void AngleObject::initAngleProperties() {
    roll = 0.f;
    targetRoll = 0.f;
    followComboPos = false;
    followComboRot = false;
    lastRotation = NO_ROTATION;
    separateLeftFrames = false;
    maxRoll = 29.f;
    rollRate = 29.f;
}

// --- engine --------------------------------------------------------------------------

void AngleObject::pause() {
    HpObject::pause();
    if (comboLeader) comboLeader->pause();
}

void AngleObject::resume() {
    HpObject::resume();
    if (comboLeader) comboLeader->resume();
}

void AngleObject::update(float dt) {
    HpObject::update(dt);
    if (!active) return;
    if (comboLeader) {
        // The companion is never in the scene: we advance it.
        comboLeader->update(dt);
        if (followComboPos) {
            pathPoint = comboLeader->pathPoint;
            setPosition(pathPoint);
        }
        if (followComboRot) setRotation(comboLeader->pathRotation);
    }
    updateAngle(dt);
    if (!texturePrefix.empty()) updateTexture();
}

// --- bases ---------------------------------------------------------------------------

void AngleObject::reset() {
    HpObject::reset();
    // With the sentinel back, the next updateAngle only records the heading, so a reused body does
    // not bank from where it last pointed.
    lastRotation = NO_ROTATION;
    if (!comboLeader) return;
    comboLeader->reset();
    comboLeader->taskOwner = this;  // the companion's reset forgets whose turrets it fires
}

void AngleObject::destroy() {
    HpObject::destroy();
    // A dead body no longer advances its companion; keep the companion from acting later.
    if (comboLeader) comboLeader->stopMoving();
}

void AngleObject::startMoving() {
    HpObject::startMoving();
    if (!comboLeader) return;
    // The companion gets position and heading before it starts, so it sets out from where this
    // body stands.
    comboLeader->setPosition(getPosition());
    comboLeader->setRotation(getRotation());
    comboLeader->startMoving();
}

void AngleObject::stopMoving() {
    HpObject::stopMoving();
    if (comboLeader) comboLeader->stopMoving();
}

void AngleObject::startDestroyAnim() {
    // Only the side is picked here; updateDestroyAnim eases roll toward it call by call.
    targetRoll = GameUtils::random() > 0.5f ? maxRoll : -maxRoll;
}

void AngleObject::updateDestroyAnim(float dt) {
    HpObject::updateDestroyAnim(dt);
    easeRoll(dt);
    updateTexture();
}

void AngleObject::addComponent(GameObject* c) {
    HpObject::addComponent(c);
    // The cast goes sideways from GameObject to RollFollower, so parts that do not follow the roll
    // are skipped. The limit is handed over just this once: a later change of maxRoll does not
    // reach turrets already attached.
    if (auto* f = dynamic_cast<RollFollower*>(c)) f->setMaxAngle(maxRoll);
}

void AngleObject::resetForInGamePool() {
    HpObject::resetForInGamePool();
    roll = 0.f;
    targetRoll = 0.f;
}

void AngleObject::initTexture(const std::string& prefix, char type, float height, kcom::KRect& hitFraction,
                              const std::string& suffix) {
    if (debugNode) debugNode->clear();
    textureType = type;
    texturePrefix = prefix;
    textureSuffix = suffix;
    // Slots are keyed by number alone, so frames of the previous prefix would otherwise be drawn
    // for the new one.
    rollFrames_.clear();
    shownFrame.assign(prefix);
    shownFrame.push_back('0');
    shownFrame += suffix;
    // Frame 0 goes up first because the scale, content size and hit rectangle below are all
    // measured from it.
    sprite->setSpriteFrame(shownFrame);
    engine::Size frame = sprite->getContentSize();
    double w = frame.width, h = frame.height;
    if (height > 0.f && h > 0.0) {
        bodyNode->setScale(static_cast<float>(height / h));
        setContentSize(engine::Size(static_cast<float>(height * w / h), height));
    } else {
        setContentSize(frame);
    }
    // The hit rectangle is the part of the frame the fraction selects, from its lower-left corner.
    double fx = hitFraction.x, fy = hitFraction.y, fw = hitFraction.width, fh = hitFraction.height;
    // Relative to the frame's centre and in unscaled frame units: a 100 by 80 frame with fraction
    // (0.25, 0.25, 0.5, 0.5) gives x -25, y -20, width 50 and height 40.
    setRect(static_cast<float>(-(0.5 - fx) * w), static_cast<float>(-(0.5 - fy) * h), static_cast<float>(fw * w),
            static_cast<float>(fh * h));
    updateTexture();
    onSizeInited();
}

// --- banking -------------------------------------------------------------------------

int AngleObject::frameNumberFor(float r, bool separateLeft, bool* mirrored) {
    // A roll of -12 gives frame 12 mirrored, or frame 41 unmirrored with separate left frames. The
    // offset leaves room for 29 degrees a side: a right bank of 30 would share its number with a
    // left bank of 1.
    long n = std::lround(r);
    int number = static_cast<int>(std::labs(n));
    if (separateLeft) {
        if (n < 0) number += LEFT_FRAME_OFFSET;
        if (mirrored) *mirrored = false;
    } else if (mirrored) {
        *mirrored = r < 0.f;
    }
    return number;
}

void AngleObject::updateTexture() {
    bool mirrored = false;
    int number = frameNumberFor(roll, separateLeftFrames, &mirrored);
    const size_t at = static_cast<size_t>(number);
    if (at >= rollFrames_.size()) rollFrames_.resize(std::max(at + 1, 2 * rollFrames_.size()));
    RollFrame& slot = rollFrames_[at];
    if (!slot.looked) {
        shownFrame.assign(texturePrefix);
        appendInt(shownFrame, number);
        shownFrame += textureSuffix;
        slot.frame = engine::SpriteFrameCache::getInstance().getSpriteFrameByName(shownFrame);
        // Set even when the lookup found nothing, so a missing frame is not searched for again on
        // every update.
        slot.looked = true;
    }
    // A frame the atlas lacks leaves the one shown, as a lookup by name that fails does.
    if (slot.frame && sprite->getSpriteFrame() != slot.frame.get()) sprite->setSpriteFrame(slot.frame.get());
    // The sign is dropped before it is chosen anew; otherwise a mirrored sprite would flip back on
    // the next call.
    float sx = std::fabs(sprite->getScaleX());
    sprite->setScaleX(mirrored ? -sx : sx);
}

void AngleObject::easeRoll(float dt) {
    float s = rollRate * dt;
    // Snapping within one step keeps roll from swinging around the target. At rate 29 and dt 0.1
    // the step is 2.9, so a roll from 0 to 10 goes 2.9, 5.8, 8.7, 10.
    if (std::fabs(roll - targetRoll) < s) {
        roll = targetRoll;
    } else {
        roll += roll < targetRoll ? s : -s;
    }
}

void AngleObject::shareRoll() {
    for (GameObject* c : components)
        if (auto* f = dynamic_cast<RollFollower*>(c)) f->setAng(roll);
}

void AngleObject::updateAngle(float dt) {
    float r = getRotation();
    if (lastRotation == NO_ROTATION) {
        lastRotation = r;
        return;
    }
    float now = wrap360(r), before = wrap360(lastRotation);
    float diff = now - before;
    float amount = std::fabs(diff);
    int dir = diff > 0.f ? 1 : (diff < 0.f ? -1 : 0);
    // Takes the shorter way round across 0. From 350 to 10 the difference is -340, which becomes a
    // turn of 20 in the positive direction, so targetRoll rises by 20.
    if (amount > 180.f) {
        amount = 360.f - amount;
        dir = -dir;
    }
    if (dir == 1) {
        targetRoll = std::fmin(targetRoll + amount, maxRoll);
    } else if (dir == -1) {
        targetRoll = std::fmax(targetRoll - amount, -maxRoll);
    } else {
        targetRoll *= GameUtils::ANGLE_BACK_RATIO;
    }
    easeRoll(dt);
    shareRoll();
    lastRotation = getRotation();
}

// --- combo ---------------------------------------------------------------------------

void AngleObject::setComboMoveDatas(const std::vector<MoveData*>& steps, bool followRotation, bool followPosition) {
    if (!comboLeader) {
        comboLeader = GameObject::create();
        // This reference is the one the destructor releases. Later calls keep the same companion
        // and replace only its steps and the follow flags.
        comboLeader->retain();
        comboLeader->taskOwner = this;
    }
    followComboRot = followRotation;
    followComboPos = followPosition;
    comboLeader->setMoveDatas(steps);
}

}  // namespace kavro
