/*
 * Shows a leaderboard with two score lists, the player's own rank and score, a back button and
 * popups, along with a small switcher that shows one tab's content at a time. On entry the scene
 * registers with GameModel, builds its view the first time and requests the scores behind a
 * loading popup with a timeout. showHighScore, showNoReply and the timer each take the popup down
 * and end that timeout. On exit the scene unregisters and cancels the timer, since both refer to
 * it by raw pointer.
 */
#include "game/ui/RankScene.h"

#include <cstdio>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Text.h"
#include "game/app/GameUtils.h"
#include "game/app/KTimerManager.h"
#include "game/ui/HomeScene.h"
#include "game/ui/PopupManager.h"
#include "game/ui/ScoreView.h"

namespace kavro {

// ---- TabManager ----

TabManager* TabManager::create() {
    return engine::initAndAutorelease(new TabManager());
}

TabManager::~TabManager() = default;

// Buttons and contents are paired by position, so a null entry is kept as a placeholder and
// skipped. Tab 0 is activated before this returns, so onChange already runs once with 0.
void TabManager::initTab(const std::vector<engine::ui::Widget*>& buttons, const std::vector<engine::Node*>& contents,
                         ChangeCallback onChange) {
    buttons_.assign(buttons.begin(), buttons.end());
    contents_.assign(contents.begin(), contents.end());
    onChange_ = std::move(onChange);
    for (size_t i = 0; i < buttons_.size(); ++i) {
        engine::ui::Widget* button = buttons_[i].get();
        if (!button) continue;
        // The index is stored in the button's tag and read back at the click, so retagging a
        // button elsewhere would change the tab it opens.
        button->setTag(static_cast<int>(i));
        button->addClickEventListener([this, button](engine::Ref*) { activeTab(button->getTag()); });
    }
    activeTab(0);
}

// Everything is switched off first and one tab is then switched on. An index outside the lists
// leaves all contents hidden and all buttons dimmed, yet onChange_ still receives it.
void TabManager::activeTab(int index) {
    for (const auto& content : contents_)
        if (content) content->setVisible(false);
    for (const auto& button : buttons_) {
        if (!button) continue;
        button->setOpacity(INACTIVE_OPACITY);
        button->setLocalZOrder(0);
    }
    if (index >= 0 && static_cast<size_t>(index) < contents_.size() && contents_[static_cast<size_t>(index)])
        contents_[static_cast<size_t>(index)]->setVisible(true);
    if (index >= 0 && static_cast<size_t>(index) < buttons_.size() && buttons_[static_cast<size_t>(index)]) {
        buttons_[static_cast<size_t>(index)]->setOpacity(255);
        // Above the 0 given to the others, so the active button is drawn over them where they
        // overlap.
        buttons_[static_cast<size_t>(index)]->setLocalZOrder(1);
    }
    if (onChange_) onChange_(index);
}

// ---- RankScene ----

RankScene* RankScene::create() {
    return engine::initAndAutorelease(new RankScene());
}

RankScene::~RankScene() {
    GameModel* model = GameModel::getInstance();
    // Cleared only while it still points here, so another view registered since then keeps its
    // place.
    if (model->getHighScoreView() == this) model->setHighScoreView(nullptr);
}

bool RankScene::init() {
    return BaseGameScene::init();
}

void RankScene::onEnter() {
    BaseGameScene::onEnter();
    GameModel* model = GameModel::getInstance();
    // Registered before initView, which ends by requesting the scores: the reply goes to the
    // model, not to this scene.
    model->setHighScoreView(this);
    model->setAuthenticateListener([this] { loadHighScore(); });
    // Entering again keeps the built view and its rows, and sends no new request by itself.
    if (!viewBuilt_) initView();
    scheduleUpdate();
}

void RankScene::onExit() {
    GameModel* model = GameModel::getInstance();
    if (model->getHighScoreView() == this) model->setHighScoreView(nullptr);
    model->setAuthenticateListener(nullptr);
    // The timer's action points at this scene; a scene replaced without preOnExit must not leave it behind.
    cancelTimeout();
    BaseGameScene::onExit();
}

void RankScene::update(float dt) {
    kcom::KTimerManager::getInstance()->update(dt);
}

void RankScene::initView() {
    // Set before anything can fail, so a layout that does not load is not tried again at each
    // entry.
    viewBuilt_ = true;
    engine::Node* root = engine::ui::LayoutLoader::load(LAYOUT);  // says what is wrong with a bad file
    auto* view = root ? engine::ui::Helper::seekWidgetByName<engine::ui::Layout>(root, "view") : nullptr;
    if (!view) {
        if (root) engine::Log::warning("%s has no layout \"view\"; the leaderboard stays empty", LAYOUT);
        return;
    }
    view_ = view;
    view->setTouchEnabled(false);
    // Only the "view" layout moves into the scene; the root it was loaded under is not added.
    view->removeFromParent();
    addChild(view);

    using engine::ui::Helper;
    rankTf_ = dynamic_cast<engine::ui::Text*>(Helper::seekByPath(view, "panel/userInfo/rankTf"));
    scoreTf_ = dynamic_cast<engine::ui::Text*>(Helper::seekByPath(view, "panel/userInfo/scoreTf"));
    // The layout's own text is blanked; the rank then stays empty until a rank above 0 arrives.
    if (rankTf_) rankTf_->setString("");
    if (scoreTf_) scoreTf_->setString("");

    engine::Size screen = GameModel::getInstance()->screenSize;
    if (screen.width <= 0.f || screen.height <= 0.f)
        screen = engine::Director::getInstance()->getView()->getVisibleSize();
    // The order counts: the size is set before doLayout arranges the children by it, and the
    // background is stretched only once the view has its final size.
    view->setContentSize(screen);
    Helper::doLayout(view);
    if (engine::Node* bg = Helper::seekWidgetByName(view, "bg")) {
        // expandSize places a node by its lower left corner, so the anchor is moved there first.
        bg->setAnchorPoint(engine::Vec2(0.f, 0.f));
        GameUtils::expandSize(bg, view, false);
    }

    backBtn_ = dynamic_cast<engine::ui::Button*>(Helper::seekByPath(view, "panel/btnCon/backBtn"));
    if (backBtn_) {
        backBtn_->addClickEventListener([this](engine::Ref*) {
            GameUtils::replaceScene(this, engine::TransitionFade::create(BACK_FADE, HomeScene::create()));
        });
    }

    auto* weeklyArea = dynamic_cast<engine::ui::Layout*>(Helper::seekByPath(view, "panel/uiScoreView"));
    auto* allTimeArea = dynamic_cast<engine::ui::Layout*>(Helper::seekByPath(view, "panel/uiAllTimeScoreView"));
    weeklyView_ = ScoreView::create();
    weeklyView_->initView(weeklyArea);
    addChild(weeklyView_);
    allTimeView_ = ScoreView::create();
    allTimeView_->initView(allTimeArea);
    addChild(allTimeView_);

    popups_ = PopupManager::create();
    popups_->initPopups(dynamic_cast<engine::ui::Layout*>(Helper::seekWidgetByName(view, "popups")));
    addChild(popups_);

    auto* weeklyBtn = dynamic_cast<engine::ui::Widget*>(Helper::seekByPath(view, "panel/btnCon/weeklyBtn"));
    auto* allTimeBtn = dynamic_cast<engine::ui::Widget*>(Helper::seekByPath(view, "panel/btnCon/allTimeBtn"));
    tabs_ = TabManager::create();
    addChild(tabs_);
    // Weekly is tab 0 and all-time tab 1. initTab activates tab 0 on its own, so the call after it
    // is what selects the starting tab.
    tabs_->initTab({weeklyBtn, allTimeBtn}, {weeklyArea, allTimeArea},
                   [this](int index) { tabIndex = index == 0 ? 0 : 1; });
    tabs_->activeTab(ALL_TIME);
    if (weeklyBtn) weeklyBtn->setVisible(false);
    if (allTimeBtn) allTimeBtn->setVisible(false);

    // Comes last because it uses the popups and both lists created above.
    loadHighScore();
}

// An id of 0 counts as valid and -1 means no timer, so calling this with nothing pending does
// nothing.
void RankScene::cancelTimeout() {
    if (timeoutId >= 0) kcom::KTimerManager::getInstance()->clearTimeout(static_cast<uint32_t>(timeoutId));
    timeoutId = -1;
}

void RankScene::loadHighScore() {
    if (popups_) popups_->showLoadingPopup();
    for (ScoreView* list : {weeklyView_, allTimeView_})
        if (list) list->showMessage("");
    // A repeated request, such as one from the authenticate listener, restarts the wait; the
    // earlier timer would otherwise announce a missing reply too soon.
    cancelTimeout();
    timeoutId = static_cast<int>(kcom::KTimerManager::getInstance()->setTimeout(
        LOADING_TIMEOUT,
        [this] {
            // The id is free again once the timer has fired; forget it so a later cancel hits nothing else.
            timeoutId = -1;
            if (popups_) popups_->hideLoadingPopup();
            onNoReply();
        },
        nullptr));
    // The callback captures nothing of this scene, so a reply that arrives after the scene has
    // gone still reaches only the model.
    GameModel::getInstance()->loadAndroidHighScore(
        [](const std::string& text) { GameModel::getInstance()->onHighScoreReply(text); });
}

void RankScene::showNoReply() {
    if (popups_) popups_->hideLoadingPopup();
    // The timer may still be pending here, and left running it would call onNoReply a second time.
    cancelTimeout();
    onNoReply();
}

void RankScene::onNoReply() {
    // Rows of an earlier reply stay: they are still the last known list.
    ScoreView* shown = getScoreView(tabIndex == 0 ? WEEKLY : ALL_TIME);
    if (shown && shown->getRows().empty()) shown->showMessage(SCORES_NOT_LOADED);
    // Rank 0 leaves the rank text as it is, while the score falls back to the best one the model
    // knows.
    showUserRank(0, GameModel::getInstance()->leaderboardBestScore());
}

ScoreView* RankScene::getScoreView(int timeType) const {
    if (timeType == ALL_TIME) return allTimeView_;
    if (timeType == WEEKLY) return weeklyView_;
    return nullptr;
}

// The popup and the timer end even when timeType matches neither list; the rows are then dropped.
void RankScene::showHighScore(int timeType, const std::vector<ScoreItemData>& rows) {
    if (popups_) popups_->hideLoadingPopup();
    cancelTimeout();
    if (ScoreView* target = getScoreView(timeType)) target->initScoreItems(rows);
}

// A rank of 0 or less means unknown: after (7, 900), a call with (0, 1200) still shows rank 7 but
// changes the score to 1200.
void RankScene::showUserRank(int rank, int score) {
    if (rank > 0 && rankTf_) rankTf_->setString(std::to_string(rank));
    if (scoreTf_) scoreTf_->setString(ScoreView::formatScore(score));
}

}  // namespace kavro
