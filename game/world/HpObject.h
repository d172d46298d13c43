#pragma once

#include "game/world/GameObject.h"

namespace engine {
class Sprite;
}

namespace kavro {

// A game object with a small hit-point bar that shows for a moment after each hit.
class HpObject : public GameObject {
public:
    static constexpr const char* BAR_FRAME = "ui/common/hp_bar.png";
    static constexpr const char* BAR_BG_FRAME = "ui/common/hp_bg.png";

    static HpObject* create();
    bool init() override;

    void update(float dt) override;
    void onSizeInited() override;
    void setHp(int v) override;
    // A pooled object comes back with its bar hidden and full, whatever it showed when it left.
    void reset() override;
    void resetForInGamePool() override;

    // Keeps the bar beside the object and level on screen whatever the object's rotation.
    virtual void updateHPPos();

    engine::Node* getHpBar() const { return hpBar; }
    engine::Sprite* getBarSprite() const { return barSprite; }
    engine::Sprite* getBarBackground() const { return barBackground; }

    float barShowTime = 1.f;
    float barFadeTime = 0.3f;
    float barFadeLeft = 0.f;
    float barShowLeft = 0.f;
    bool barBelow = false;

protected:
    HpObject() = default;

    void clearBar();

    engine::Node* hpBar = nullptr;
    engine::Sprite* barSprite = nullptr;
    engine::Sprite* barBackground = nullptr;
};

}  // namespace kavro
