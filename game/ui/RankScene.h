#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "game/app/BaseGameScene.h"
#include "game/model/GameModel.h"

namespace engine {
class Node;
namespace ui {
class Button;
class Layout;
class Text;
class Widget;
}  // namespace ui
}  // namespace engine

namespace kavro {

class PopupManager;
class ScoreView;

// Tab buttons over content nodes: the active tab's content shows and its button is drawn in front, opaque.
class TabManager : public engine::Node {
public:
    using ChangeCallback = std::function<void(int)>;
    static constexpr uint8_t INACTIVE_OPACITY = 150;

    static TabManager* create();

    // Button i gets tag i and opens tab i when clicked; then tab 0 is opened.
    void initTab(const std::vector<engine::ui::Widget*>& buttons, const std::vector<engine::Node*>& contents,
                 ChangeCallback onChange);
    void activeTab(int index);

    const std::vector<engine::RefPtr<engine::ui::Widget>>& getButtons() const { return buttons_; }

protected:
    TabManager() = default;
    ~TabManager() override;

private:
    std::vector<engine::RefPtr<engine::ui::Widget>> buttons_;
    std::vector<engine::RefPtr<engine::Node>> contents_;
    ChangeCallback onChange_;
};

// The online leaderboard: the player's place and best score at the top, the rows from the score server below.
class RankScene : public BaseGameScene, public HighScoreView {
public:
    enum TimeType { WEEKLY = 0, ALL_TIME = 1 };
    static constexpr const char* LAYOUT = "RankScene.csb";
    // Seconds the loading popup waits for the server.
    static constexpr float LOADING_TIMEOUT = 5.f;
    static constexpr float BACK_FADE = 0.3f;
    // In the list's place when the server has not answered by the end of the wait.
    static constexpr const char* SCORES_NOT_LOADED = "Scores could not be loaded.";

    static RankScene* create();
    bool init() override;
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    void initView();
    // Shows the loading popup and asks the server for the leaderboard.
    void loadHighScore();
    void showHighScore(int timeType, const std::vector<ScoreItemData>& rows) override;
    void showUserRank(int rank, int score) override;
    void showNoReply() override;

    engine::ui::Layout* getView() const { return view_.get(); }
    ScoreView* getScoreView(int timeType) const;
    PopupManager* getPopupManager() const { return popups_; }
    TabManager* getTabManager() const { return tabs_; }
    engine::ui::Text* getRankText() const { return rankTf_; }
    engine::ui::Text* getScoreText() const { return scoreTf_; }
    engine::ui::Button* getBackButton() const { return backBtn_; }
    int getTimeoutId() const { return timeoutId; }
    int getTabIndex() const { return tabIndex; }

protected:
    RankScene() = default;
    ~RankScene() override;

private:
    void cancelTimeout();
    // The wait ran out without a reply: say so where the rows would be and show the player's own best.
    void onNoReply();

    engine::RefPtr<engine::ui::Layout> view_;
    ScoreView* weeklyView_ = nullptr;  // children of the scene
    ScoreView* allTimeView_ = nullptr;
    PopupManager* popups_ = nullptr;
    TabManager* tabs_ = nullptr;
    engine::ui::Text* rankTf_ = nullptr;  // inside view_
    engine::ui::Text* scoreTf_ = nullptr;
    engine::ui::Button* backBtn_ = nullptr;
    int timeoutId = -1;
    int tabIndex = 0;
    bool viewBuilt_ = false;
};

}  // namespace kavro
