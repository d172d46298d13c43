#pragma once

#include "engine/core/Math.h"
#include "game/app/BaseGameScene.h"

namespace engine {
class Node;
namespace ui {
class Button;
}
}  // namespace engine

namespace kavro {

// The title screen: picks the easy or the hard mode, opens the leaderboard, the store's rating page, the
// social page and the video channel, and toggles sound and music.
class HomeScene : public BaseGameScene {
public:
    // What the share and video buttons hand to the device.
    static constexpr const char* socialPageAddress = "https://brontel.example/community";
    static constexpr const char* videoChannelAddress = "https://brontel.example/videos";

    static constexpr float FADE_DURATION = 0.3f;
    // Seconds between two flashes of the hard button's icons.
    static constexpr float FLASH_INTERVAL = 3.f;
    static constexpr engine::Vec2 BUTTON_PRESS_OFFSET{3.f, -2.f};
    static constexpr float F35_FROM_X = -810.f;
    static constexpr float F35_TO_X = 488.f;
    static constexpr float F35_FROM_Y = 737.f;
    static constexpr float F35_TO_Y = 1020.f;

    static HomeScene* create();

    // Built when the scene becomes active.
    void onEnter() override;
    void update(float dt) override;

    void initView();

    engine::Node* getView() const { return view; }
    engine::ui::Button* getHardButton() const { return hardButton; }
    float getFlashTimer() const { return flashTimer; }
    // True once a button has asked for another scene; later presses are ignored.
    bool isLeaving() const { return leaving_; }

protected:
    HomeScene() = default;

    engine::ui::Button* hardButton = nullptr;  // inside view
    float flashTimer = 0.f;
    engine::Node* view = nullptr;

private:
    void playEntryAnimation();
    void flashHardButton();
    void chooseMode(int mode);
    void openLeaderboard();
    void toggleSound();
    void toggleMusic();
    void updateToggleFaces();
    engine::Node* btnCon() const;

    bool built_ = false;
    bool leaving_ = false;
};

}  // namespace kavro
