/*
 * Builds the title screen from its layout on first entry, wires the buttons to actions and runs
 * the entry and highlight tweens. onEnter() loads the view before the animation because both find
 * their widgets in it by name. After that, update() times the hard button's flashes while clicks
 * either toggle a setting in GameModel or replace the scene. Lookups that find nothing yield null
 * and are skipped, so a layout lacking some widgets still works with the rest.
 */
#include "game/ui/HomeScene.h"

#include <string>

#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "game/app/GameUtils.h"
#include "game/app/KTween.h"
#include "game/model/GameModel.h"
#include "game/services/AndroidHelper.h"
#include "game/ui/LoadingScene.h"
#include "game/ui/RankScene.h"
#include "game/ui/StageScene.h"

namespace kavro {

namespace {

constexpr int ICON_COUNT = 3;

// Accepts a null root, so lookups can be chained: without a view, btnCon() is null and so is every
// button sought in it.
engine::Node* find(engine::Node* root, const std::string& name) {
    return root ? engine::ui::Helper::seekWidgetByName(root, name) : nullptr;
}

// The highlight of icon i in a mode button's title.
engine::Node* highlightOf(engine::Node* button, int i) {
    // For i = 1 the path is "tf/icon1/hl".
    return button ? engine::ui::Helper::seekByPath(button, "tf/icon" + std::to_string(i) + "/hl") : nullptr;
}

// A name that is missing or does not belong to a Button gets no listener, and nothing is reported.
void onClick(engine::Node* root, const char* name, std::function<void()> action) {
    if (auto* button = dynamic_cast<engine::ui::Button*>(find(root, name)))
        button->addClickEventListener([action = std::move(action)](engine::Ref*) { action(); });
}

}  // namespace

HomeScene* HomeScene::create() {
    return engine::initAndAutorelease(new HomeScene());
}

void HomeScene::onEnter() {
    BaseGameScene::onEnter();
    // Entering again runs only the base class part; a second build would load another view and
    // replay the entry tweens.
    if (built_) return;
    built_ = true;
    initView();
    playEntryAnimation();
    scheduleUpdate();
}

void HomeScene::initView() {
    view = loadView("HomeScene.csb", this);
    // A missing layout has been reported by the loader in one line; the scene stays empty.
    if (!view) return;
    LoadingScene::stretchBackground(find(view, "bg"), view);

    engine::Node* buttons = btnCon();
    GameUtils::registerBtnsBasicTouchEvents(buttons, BUTTON_PRESS_OFFSET);
    // Kept because flashHardButton() needs it at each flash; it stays null if the layout has no
    // such button.
    hardButton = dynamic_cast<engine::ui::Button*>(find(buttons, "hardBtn"));

    onClick(buttons, "easyBtn", [this] { chooseMode(1); });
    onClick(buttons, "hardBtn", [this] { chooseMode(2); });
    onClick(buttons, "rankBtn", [this] { openLeaderboard(); });
    onClick(buttons, "rateBtn", [] { AndroidHelper::rateIt(); });
    onClick(buttons, "shareBtn", [] { AndroidHelper::share(socialPageAddress); });
    onClick(buttons, "tutorialBtn", [] { AndroidHelper::share(videoChannelAddress); });
    onClick(buttons, "soundBtn", [this] { toggleSound(); });
    onClick(buttons, "musicBtn", [this] { toggleMusic(); });
    // Shows the stored settings from the start; otherwise the faces would stay as the layout has
    // them until the first press.
    updateToggleFaces();
}

engine::Node* HomeScene::btnCon() const {
    return find(view, "btnCon");
}

void HomeScene::playEntryAnimation() {
    KTween* tween = KTween::getInstance();
    if (engine::Node* logo = find(view, "logo")) {
        const float screenH = GameModel::getInstance()->screenSize.height;
        // Slides the logo from one logo height above the screen height to its layout position,
        // read here as the end value. The last argument is the delay: the move runs from 0.5 to 1
        // second.
        tween->to(logo, 0.5f, POS_Y, screenH + logo->getContentSize().height, logo->getPositionY(), EASE_OUT_CUBIC,
                  nullptr, nullptr, 0.5f);
    }
    if (engine::Node* f35 = find(view, "f35")) {
        // Both axes share duration, easing and delay, so the node travels in a straight line.
        // Changing one call alone would bend the path.
        tween->to(f35, 0.5f, POS_X, F35_FROM_X, F35_TO_X, EASE_OUT_CUBIC, nullptr, nullptr, 0.7f);
        tween->to(f35, 0.5f, POS_Y, F35_FROM_Y, F35_TO_Y, EASE_OUT_CUBIC, nullptr, nullptr, 0.7f);
    }
    engine::Node* buttons = btnCon();
    // Starts at 1.4 seconds, after the moves above have ended at 1 and 1.2.
    if (buttons) tween->to(buttons, 1.f, OPACITY, 0.f, 1.f, EASE_OUT_CUBIC, nullptr, nullptr, 1.4f);
    engine::Node* easy = find(buttons, "easyBtn");
    for (int i = 0; i < ICON_COUNT; ++i) {
        engine::Node* hl = highlightOf(easy, i);
        if (!hl) continue;
        // Staggers the icons by 0.1 seconds. Icon 2 fades in from 0.2 to 0.5 and out from 0.4 to
        // 0.7, so the fade-out begins before the fade-in is complete.
        const float delay = 0.1f * static_cast<float>(i);
        tween->to(hl, 0.3f, OPACITY, 0.f, 1.f, EASE_OUT_CUBIC, nullptr, nullptr, delay);
        tween->to(hl, 0.3f, OPACITY, 1.f, 0.f, EASE_OUT_CUBIC, nullptr, nullptr, delay + 0.2f);
    }
}

void HomeScene::update(float dt) {
    flashTimer += dt;
    if (flashTimer > FLASH_INTERVAL) {
        // Subtracting keeps the remainder, so flashes do not drift: 3.02 leaves 0.02. After a very
        // long frame the flashes due come one per frame.
        flashTimer -= FLASH_INTERVAL;
        flashHardButton();
    }
}

// There is no fade-out here: each flash takes the highlights back to 0 and brings them up again,
// icon by icon.
void HomeScene::flashHardButton() {
    for (int i = 0; i < ICON_COUNT; ++i)
        if (engine::Node* hl = highlightOf(hardButton, i))
            KTween::getInstance()->to(hl, 0.5f, OPACITY, 0.f, 1.f, EASE_OUT_CUBIC, nullptr, nullptr,
                                      0.1f * static_cast<float>(i));
}

void HomeScene::chooseMode(int mode) {
    // The flag is shared with openLeaderboard() and is not cleared again, so a second press during
    // the fade cannot request another scene.
    if (leaving_) return;
    leaving_ = true;
    GameModel* model = GameModel::getInstance();
    // The mode is set and the game data loaded before StageScene::create() runs, so the new scene
    // is built with both in place.
    model->playMode = mode;
    model->loadGameData();
    GameUtils::replaceScene(this, engine::TransitionFade::create(FADE_DURATION, StageScene::create()));
}

void HomeScene::openLeaderboard() {
    if (leaving_) return;
    leaving_ = true;
    GameUtils::replaceScene(this, engine::TransitionFade::create(FADE_DURATION, RankScene::create()));
}

void HomeScene::toggleSound() {
    GameModel* model = GameModel::getInstance();
    model->setSoundEnable(!model->soundEnabled);
    updateToggleFaces();
}

void HomeScene::toggleMusic() {
    GameModel* model = GameModel::getInstance();
    model->setMusicEnable(!model->musicEnabled);
    updateToggleFaces();
}

// Reads the state back from the model instead of flipping the faces, so they match what the
// setters stored. Each button holds an on and an off face, and opposite conditions leave one of
// them visible.
void HomeScene::updateToggleFaces() {
    const GameModel* model = GameModel::getInstance();
    engine::Node* sound = find(btnCon(), "soundBtn");
    engine::Node* music = find(btnCon(), "musicBtn");
    if (engine::Node* on = find(sound, "soundOn")) on->setVisible(model->soundEnabled);
    if (engine::Node* off = find(sound, "soundOff")) off->setVisible(!model->soundEnabled);
    if (engine::Node* on = find(music, "musicOn")) on->setVisible(model->musicEnabled);
    if (engine::Node* off = find(music, "musicOff")) off->setVisible(!model->musicEnabled);
}

}  // namespace kavro
