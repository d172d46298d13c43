#include "game/world/BaseEffect.h"

#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/app/GameUtils.h"

namespace kavro {

int32_t BaseEffect::effectCount[BaseEffect::KIND_COUNT] = {};

BaseEffect* BaseEffect::create() {
    return engine::initAndAutorelease(new BaseEffect());
}

bool BaseEffect::init() {
    if (!PathObject::init()) return false;
    effectSprite = engine::Sprite::create();
    addChild(effectSprite);
    initProperties();
    return true;
}

BaseEffect::~BaseEffect() {
    uncount();
}

void BaseEffect::initProperties() {
    frameCount = 0;
    currentFrame = 0;
    fadeTime = 0.f;
    frameTimer = 0.f;
    effectKind = NO_EFFECT;
    fadeDuration = 0.3f;
    frameDelay = GameUtils::ANIM_FRAME_DELAY;
    removeWhenDone = true;
    fadeOut = true;
    loop = false;
    framePrefix.clear();
    frameSuffix.clear();
}

void BaseEffect::uncount() {
    if (effectKind > NO_EFFECT && effectKind < KIND_COUNT) --effectCount[effectKind];
    effectKind = NO_EFFECT;
}

void BaseEffect::reset() {
    PathObject::reset();
    uncount();
    initProperties();
    effectSprite->setOpacity(255);
    effectSprite->setBlendFunc(engine::kBlendAlpha);
}

void BaseEffect::destroy() {
    if (!getParent()) return;
    // A pooled effect leaves the count when the pool resets it; any other one ends here.
    if (!poolManaged) uncount();
    // Removal may drop the last reference while we are still inside our own update.
    retain();
    removeFromParentAndCleanup(true);
    autorelease();
}

void BaseEffect::showFrame(int32_t k) {
    if (k < 0) return;
    engine::SpriteFrameCache& cache = engine::SpriteFrameCache::getInstance();
    if (framesGeneration_ != cache.generation()) {
        framesGeneration_ = cache.generation();
        for (ShownFrame& f : frames_) f = ShownFrame{};
    }
    const auto i = static_cast<size_t>(k);
    if (i >= frames_.size()) frames_.resize(i + 1);
    ShownFrame& shown = frames_[i];
    if (!shown.looked) {
        frameName_.assign(framePrefix);
        frameName_ += std::to_string(k);
        frameName_ += frameSuffix;
        shown.frame = cache.getSpriteFrameByName(frameName_);
        shown.looked = true;
    }
    // A number past the last frame shows nothing new, as a name the cache does not know.
    if (shown.frame) effectSprite->setSpriteFrame(shown.frame.get());
}

void BaseEffect::initTexture(std::string_view prefix, char frames, float size, std::string_view suffix) {
    frameCount = frames;
    // Another animation than the one kept (a reset clears the names, not the frames): its frames are looked up
    // again as they are shown.
    if (prefix != framesPrefix_ || suffix != framesSuffix_) {
        framesPrefix_.assign(prefix);
        framesSuffix_.assign(suffix);
        for (ShownFrame& f : frames_) f = ShownFrame{};
    }
    framePrefix.assign(prefix);  // into the kept strings: a reused effect builds no new one
    frameSuffix.assign(suffix);
    showFrame(0);
    const engine::Size& frame = effectSprite->getContentSize();
    float w = frame.width, h = frame.height;
    if (size == 0.f) size = h;
    if (h > 0.f) {
        effectSprite->setScale(size / h);
        setContentSize(engine::Size(size * w / h, size));
    } else {
        setContentSize(engine::Size(0.f, size));
    }
}

void BaseEffect::update(float dt) {
    PathObject::update(dt);
    if (currentFrame < frameCount && frameTimer > frameDelay) {
        frameTimer -= frameDelay;
        showFrame(currentFrame);
        ++currentFrame;
        if (loop && currentFrame == frameCount) currentFrame = 0;
    }
    frameTimer += dt;
    if (!fadeOut || currentFrame < frameCount) return;
    fadeTime += dt;
    if (fadeTime < fadeDuration) {
        effectSprite->setOpacity(static_cast<uint8_t>(static_cast<int>(255.f - 255.f * fadeTime / fadeDuration)));
    } else if (removeWhenDone) {
        destroy();
    }
}

}  // namespace kavro
