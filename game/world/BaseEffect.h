#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/render/SpriteFrame.h"
#include "game/world/KEffectType.h"
#include "game/world/PathObject.h"

namespace engine {
class Sprite;
}

namespace kavro {

// A frame-sequence animation (explosion, impact, flame, smoke puff). It may
// also follow move steps. Finished effects remove themselves from their
// parent, which hands pooled ones back to the object pool.
class BaseEffect : public PathObject {
public:
    static constexpr int32_t OBJECT_TYPE = 14;  // the pool's effect kind
    static constexpr int KIND_COUNT = 10;
    // Live effects per kind; the game scene zeroes them when it is built.
    static int32_t effectCount[KIND_COUNT];

    static BaseEffect* create();
    bool init() override;

    void reset() override;
    void destroy() override;
    void update(float dt) override;

    // Shows frame 0 and sizes the effect: size is its height (0 keeps the frame's own).
    void initTexture(std::string_view prefix, char frames, float size, std::string_view suffix);

    engine::Sprite* getEffectSprite() const { return effectSprite; }

    int32_t objectType = OBJECT_TYPE;
    int32_t frameCount = 0;
    int32_t currentFrame = 0;
    float fadeTime = 0.f;
    float frameTimer = 0.f;
    KEffectType effectKind = NO_EFFECT;
    float fadeDuration = 0.3f;
    float frameDelay = 0.04f;
    bool removeWhenDone = true;
    bool fadeOut = true;
    bool loop = false;
    std::string framePrefix;
    std::string frameSuffix;

protected:
    BaseEffect() = default;
    ~BaseEffect() override;

    void initProperties();
    void showFrame(int32_t k);
    // Takes this effect off its kind's live count, once.
    void uncount();

    engine::Sprite* effectSprite = nullptr;
    std::string frameName_;  // reused for every frame looked up

    // The frames shown so far, by number, each looked up by name once: an effect handed out again for the same
    // animation (the pool's) looks up none. Dropped when another animation is set or the frame cache changes.
    struct ShownFrame {
        bool looked = false;
        engine::RefPtr<engine::SpriteFrame> frame;
    };
    std::vector<ShownFrame> frames_;
    std::string framesPrefix_, framesSuffix_;  // the animation they belong to
    uint64_t framesGeneration_ = 0;
};

}  // namespace kavro
