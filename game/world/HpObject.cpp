/*
 * Adds a hit-point bar to a game object, shown for a while after its hit points are set and then
 * faded out. Setting hit points above zero resizes the bar, shows it and restarts two countdowns;
 * the frame update runs the first at full opacity, then turns the second into falling opacity and
 * hides the bar. While the object is active, each update also moves the bar above or below it and
 * keeps it level as the object turns. Both resets return the bar to hidden and full width.
 */
#include "game/world/HpObject.h"

#include "engine/render/Sprite.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"

namespace kavro {

namespace {

constexpr float BAR_W = 50.f;
constexpr float BAR_H = 5.f;
constexpr float BAR_GAP = 20.f;

// Scales a bar sprite to the bar's design size; frames missing from the atlases leave it unscaled.
void fitBar(engine::Sprite* s) {
    const engine::Size& size = s->getContentSize();
    if (size.width > 0.f) s->setScaleX(BAR_W * GlobalVals::sr / size.width);
    if (size.height > 0.f) s->setScaleY(BAR_H * GlobalVals::sr / size.height);
    // Anchored at the left edge, the bar shrinks from the right when setHp() changes its X scale;
    // the offset below centres it on hpBar.
    s->setAnchorPoint(engine::Vec2(0.f, 0.f));
    s->setPosition(-0.5f * BAR_W * GlobalVals::sr, -0.5f * BAR_H * GlobalVals::sr);
}

}  // namespace

HpObject* HpObject::create() {
    return engine::initAndAutorelease(new HpObject());
}

bool HpObject::init() {
    if (!GameObject::init()) return false;
    hpBar = engine::Node::create();
    addChild(hpBar);
    barBackground = engine::Sprite::create();
    barBackground->setSpriteFrame(std::string(BAR_BG_FRAME));
    barSprite = engine::Sprite::create();
    barSprite->setSpriteFrame(std::string(BAR_FRAME));
    hpBar->addChild(barBackground);
    hpBar->addChild(barSprite);
    fitBar(barBackground);
    fitBar(barSprite);
    // Lets the single opacity set on hpBar fade both sprites together.
    hpBar->setCascadeOpacityEnabled(true);
    hpBar->setVisible(false);
    return true;
}

void HpObject::onSizeInited() {
    GameObject::onSizeInited();
}

void HpObject::setHp(int v) {
    GameObject::setHp(v);
    if (hp > 0.f) {
        float w = barSprite->getContentSize().width;
        // With 25 of 100 hit points, a frame 100 wide and sr 1, the scale is 0.25 * 0.5 = 0.125,
        // which draws 12.5 of the full 50.
        if (w > 0.f && maxHp > 0.f) barSprite->setScaleX(hp / maxHp * (BAR_W * GlobalVals::sr / w));
        hpBar->setVisible(true);
        hpBar->setOpacity(255);
        barShowLeft = barShowTime;
        barFadeLeft = barFadeTime;
    } else {
        hpBar->setVisible(false);
    }
}

void HpObject::reset() {
    GameObject::reset();
    clearBar();
}

void HpObject::resetForInGamePool() {
    GameObject::resetForInGamePool();
    clearBar();
}

void HpObject::clearBar() {
    barShowLeft = 0.f;
    barFadeLeft = 0.f;
    if (!hpBar) return;  // still being made
    hpBar->setVisible(false);
    hpBar->setOpacity(255);
    const float w = barSprite->getContentSize().width;
    if (w > 0.f) barSprite->setScaleX(BAR_W * GlobalVals::sr / w);
}

void HpObject::updateHPPos() {
    engine::Vec2 at = battlefieldOrigin();
    float parentScale = getParent() ? getParent()->getScale() : 1.f;
    // Measured from the object's centre: a height of 200 with parent scale and sr at 1 gives 20 +
    // 100 = 120.
    float offset = BAR_GAP * GlobalVals::sr + 0.5f * getContentSize().height * parentScale;
    at.y += barBelow ? -offset : offset;
    hpBar->setPosition(GameUtils::convertToGameObjectSpace(at, this));
    hpBar->setRotation(GameUtils::convertRotWorldToNode(0.f, this));
}

void HpObject::update(float dt) {
    GameObject::update(dt);
    if (!active) return;
    updateHPPos();
    // The fade starts only after the show time has run out; until then barFadeLeft stays at its
    // full value and the opacity at 255.
    if (barShowLeft > 0.f) {
        barShowLeft -= dt;
    } else {
        barFadeLeft -= dt;
        if (barFadeLeft < 0.f) {
            barFadeLeft = 0.f;
            hpBar->setVisible(false);
        }
    }
    float share = barFadeTime > 0.f ? barFadeLeft / barFadeTime : 0.f;
    // Set only when it changes: most bars sit hidden at 0 for most frames, and each set walks the bar's colours.
    const auto alpha = static_cast<uint8_t>(static_cast<int>(255.f * share));
    if (hpBar->getOpacity() != alpha) hpBar->setOpacity(alpha);
}

}  // namespace kavro
