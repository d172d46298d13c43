#pragma once

#include <cstdint>
#include <string>

#include "game/app/BaseGameScene.h"

namespace engine {
class Node;
namespace ui {
class ScrollView;
}
}  // namespace engine

namespace kavro {

class PopupManager;

// Fixed texts of the menus.
struct GameText {
    static constexpr const char* NEED_PASS_NORMAL_STAGE = "You need to pass normal stage first.";
    static constexpr const char* NEED_PASS_PREVIOUS_STAGE = "You need to complete stage {0} first.";
    // Shown instead of starting a stage when the packaged stage scripts could not be read.
    static constexpr const char* STAGE_DATA_MISSING = "The stage data could not be read. Please reinstall the game.";
    // Shown once when the saved data was found damaged at start-up; the file name of the kept copy follows.
    static constexpr const char* SAVED_DATA_DAMAGED =
        "Your saved data was damaged. What could still be read was kept, and the damaged file was saved as";
    static constexpr const char* NAME_POPUP_OK = "Ok";
    // The stage list's header names its mode as the home screen's buttons do.
    static constexpr const char* MODE_EASY = "EASY";
    static constexpr const char* MODE_HARD = "HARD";
};

// The stage list: twelve entries with their stars; starts a stage or replays only its boss fight, asks for a
// rating at milestones and for a display name once.
class StageScene : public BaseGameScene {
public:
    static constexpr int STAGE_COUNT = 12;
    static constexpr float ENTRY_GAP = 10.f;
    static constexpr float FADE_DURATION = 0.3f;
    // Degrees per second of the mark on the current stage.
    static constexpr float MARK_SPIN = 60.f;
    static constexpr uint8_t DIMMED_BUTTON = 150;
    static constexpr uint8_t DIMMED_ENTRY = 100;
    // Starred stages at which the three rating prompts come.
    static constexpr int RATING_AT_1 = 3;
    static constexpr int RATING_AT_2 = 9;
    static constexpr int RATING_AT_3 = 12;
    // The header's mode badge wears the colour of the home screen's button for the mode.
    static constexpr const char* EASY_BADGE = "ui/common/btn_green.png";
    static constexpr const char* HARD_BADGE = "ui/common/btn_red.png";

    static StageScene* create();

    // Built when the scene becomes active.
    void onEnter() override;
    void update(float dt) override;

    void initView();
    void updateLocks();
    void updateStars();
    void scrollToStage(int index);
    void updateBtns();

    engine::Node* getStageView() const { return stageView; }
    engine::ui::ScrollView* getScrollView() const { return scrollView_; }
    // Entry i of the list ("stage" followed by i), or null.
    engine::Node* getEntry(int index) const;
    engine::Node* getMarkedStage() const { return markedStage; }
    PopupManager* getPopupManager() const { return popupManager; }
    bool isLeaving() const { return leaving_; }

    // Whether the stage's script reads for the model's play mode; if not, `why` gets what the list tells the
    // player: STAGE_DATA_MISSING and the reader's line.
    static bool stageCanStart(int stage, bool bossReplay, std::string& why);
    // Shown once the list is built, in place of the rating and name prompts: why a stage did not start.
    void setNotice(const std::string& text) { notice_ = text; }
    // The player's word on a damaged store, once per damaged file; "" when there is nothing (more) to say.
    static std::string storeDamageNotice();

protected:
    StageScene() = default;

    engine::Node* stageView = nullptr;     // a child of the scene
    engine::Node* markedStage = nullptr;   // an entry inside stageView
    PopupManager* popupManager = nullptr;  // a child of the scene

private:
    void showMode(engine::Node* badge);
    void stackEntries();
    void initPopupManager();
    void askForRating();
    void askForName();
    void onPlay(int stage);
    void onBossPlay(int stage);
    void startStage(int stage, bool bossReplay);
    void showMessage(const std::string& text);

    engine::ui::ScrollView* scrollView_ = nullptr;
    engine::Node* markIcon_ = nullptr;  // of markedStage
    bool built_ = false;
    bool leaving_ = false;
    bool ratingShown_ = false;
    std::string notice_;
};

}  // namespace kavro
