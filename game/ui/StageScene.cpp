/*
 * Builds the stage list from the progress in GameModel and leads from it into a stage or back
 * home. The first onEnter runs initView, which loads the layout, places and fills the entries,
 * connects their buttons and then shows at most one popup. A tap goes through onPlay or
 * onBossPlay, which check progress, to startStage, which checks the script, writes the choice into
 * the model and hands over to LoadingScene. Once leaving_ is set, further taps that would change
 * the scene are ignored.
 */
#include "game/ui/StageScene.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "game/app/GameUtils.h"
#include "game/app/KTimerManager.h"
#include "game/model/GameModel.h"
#include "game/model/KStringUtils.h"
#include "game/services/AndroidHelper.h"
#include "game/services/SoundManager.h"
#include "game/stage/StageScript.h"
#include "game/ui/HomeScene.h"
#include "game/ui/LoadingScene.h"
#include "game/ui/PopupManager.h"

namespace kavro {

namespace {

constexpr int STAR_SLOTS = 3;

// Both lookups pass null through, so they can be nested without a check at each level; a missing
// node just yields null at the end.
engine::Node* find(engine::Node* root, const std::string& name) {
    return root ? engine::ui::Helper::seekWidgetByName(root, name) : nullptr;
}

engine::Node* child(engine::Node* parent, const std::string& name) {
    return parent ? parent->getChildByName(name) : nullptr;
}

// A stage the saved list does not reach counts as having no stars.
int starsOf(int stage) {
    const std::vector<IntVal>& stars = GameModel::getInstance()->stars;
    return stage >= 0 && static_cast<size_t>(stage) < stars.size() ? stars[static_cast<size_t>(stage)].getVal() : 0;
}

}  // namespace

StageScene* StageScene::create() {
    return engine::initAndAutorelease(new StageScene());
}

void StageScene::onEnter() {
    BaseGameScene::onEnter();
    // The scene can be entered more than once; a second build would add another layout and popup
    // manager. The flag is set before building, so a failed load is not retried either.
    if (built_) return;
    built_ = true;
    initView();
    scheduleUpdate();
}

engine::Node* StageScene::getEntry(int index) const {
    return scrollView_ ? scrollView_->getChildByName("stage" + std::to_string(index)) : nullptr;
}

void StageScene::initView() {
    stageView = loadView("StageScene.csb", this);
    // A missing layout has been reported by the loader in one line; the scene stays empty.
    if (!stageView) return;
    LoadingScene::stretchBackground(find(stageView, "bg"), stageView);

    engine::Node* panel = find(stageView, "panel");
    if (auto* back = dynamic_cast<engine::ui::Button*>(child(panel, "backBtn"))) {
        back->addClickEventListener([this](engine::Ref*) {
            // The old scene can still get taps during the fade; without the flag a second tap
            // would start another replacement.
            if (leaving_) return;
            leaving_ = true;
            GameUtils::replaceScene(this, engine::TransitionFade::create(FADE_DURATION, HomeScene::create()));
        });
    }
    scrollView_ = dynamic_cast<engine::ui::ScrollView*>(child(panel, "scrollView"));
    showMode(child(panel, "modeBadge"));

    // Stacking comes first because it sets the inner height that scrollToStage clamps against. The
    // popup manager has to exist before the messages and prompts below: showMessage drops its text
    // without one, and the prompts use it unchecked.
    stackEntries();
    updateLocks();
    updateStars();
    scrollToStage(GameModel::getInstance()->currentStage);
    updateBtns();
    initPopupManager();
    // storeDamageNotice marks its text as told when called, so it is asked only if no other notice
    // waits; otherwise the damage report keeps for a later visit.
    if (notice_.empty()) notice_ = storeDamageNotice();
    if (!notice_.empty()) {
        showMessage(notice_);
        return;
    }
    askForRating();
    // When the rating popup is up, its callbacks ask for the name instead.
    if (!ratingShown_) askForName();
}

// Mode 1 shows as easy and 2 as hard; with another value the badge is hidden and left unfilled.
void StageScene::showMode(engine::Node* badge) {
    if (!badge) return;
    const int mode = GameModel::getInstance()->playMode;
    badge->setVisible(mode == 1 || mode == 2);
    if (!badge->isVisible()) return;
    if (auto* image = dynamic_cast<engine::ui::ImageView*>(badge))
        image->loadTexture(mode == 1 ? EASY_BADGE : HARD_BADGE, engine::ui::Widget::TextureResType::PLIST);
    if (auto* name = dynamic_cast<engine::ui::Text*>(child(badge, "tf")))
        name->setString(mode == 1 ? GameText::MODE_EASY : GameText::MODE_HARD);
}

void StageScene::stackEntries() {
    if (!scrollView_) return;
    // y is the running position of the next entry and ends as the total height. With twelve
    // entries 100 high the positions are 10, 120, 230 and so on, and the inner height is 10 + 12 *
    // 110 = 1330. A missing entry takes no room.
    float y = ENTRY_GAP;
    for (int i = 0; i < STAGE_COUNT; ++i) {
        engine::Node* entry = getEntry(i);
        if (!entry) continue;
        entry->setPositionY(y);
        if (auto* number = dynamic_cast<engine::ui::Text*>(find(child(entry, "stage"), "tf")))
            number->setString(std::to_string(i + 1));
        y += entry->getContentSize().height + ENTRY_GAP;
    }
    scrollView_->setInnerContainerSize(engine::Size(scrollView_->getInnerContainerSize().width, y));
}

void StageScene::updateLocks() {
    // Which stages can be started is the play button's decision; no entry shows a lock.
    for (int i = 0; i < STAGE_COUNT; ++i)
        if (engine::Node* lock = child(getEntry(i), "lockIcon")) lock->setVisible(false);
}

void StageScene::updateStars() {
    for (int i = 0; i < STAGE_COUNT; ++i) {
        engine::Node* starCon = child(getEntry(i), "starCon");
        const int stars = starsOf(i);
        // With 2 stars, the inner "star" of star0 and star1 shows and that of star2 is hidden; the
        // slot nodes themselves are not touched.
        for (int j = 0; j < STAR_SLOTS; ++j)
            if (engine::Node* star = child(child(starCon, "star" + std::to_string(j)), "star"))
                star->setVisible(j < stars);
    }
}

void StageScene::scrollToStage(int index) {
    for (int i = 0; i < STAGE_COUNT; ++i)
        if (engine::Node* mark = find(child(getEntry(i), "stage"), "markIcon")) mark->setVisible(false);
    engine::Node* entry = getEntry(index);
    // An index without an entry leaves both pointers null, so nothing is marked and update spins
    // nothing.
    markedStage = entry;
    markIcon_ = find(child(entry, "stage"), "markIcon");
    if (markIcon_) markIcon_->setVisible(true);
    if (!entry || !scrollView_) return;

    const float viewH = scrollView_->getContentSize().height;
    const float innerH = scrollView_->getInnerContainerSize().height;
    // Centres the entry in the view, taking all entries as equally high. With a view of 800 and
    // entries of 100, index 5 gives 400 - 5.5 * 110 = -205. Index 0 gives 345, which is clamped to
    // 0; index 11 gives -865, clamped to 800 - 1330 = -530.
    float y = viewH * 0.5f - (static_cast<float>(index) + 0.5f) * (entry->getContentSize().height + ENTRY_GAP);
    y = std::min(y, 0.f);
    // Applied last, so it wins when the content is shorter than the view: 800 and 600 give y 200.
    y = std::max(y, viewH - innerH);
    scrollView_->setInnerContainerPosition(engine::Vec2(scrollView_->getInnerContainerPosition().x, y));
}

void StageScene::updateBtns() {
    const GameModel* model = GameModel::getInstance();
    for (int i = 0; i < STAGE_COUNT; ++i) {
        engine::Node* entry = getEntry(i);
        if (!entry) continue;
        auto* play = dynamic_cast<engine::ui::Button*>(child(entry, "playBtn"));
        auto* boss = dynamic_cast<engine::ui::Button*>(child(entry, "bossPlayBtn"));
        entry->setCascadeOpacityEnabled(true);
        // Dimming only changes the look and follows starredStageCount; the buttons still take
        // taps, and the click handlers decide by scoredStageCount.
        const bool dimmed = model->starredStageCount < i;
        entry->setOpacity(dimmed ? DIMMED_ENTRY : 255);
        if (play) {
            play->setCascadeOpacityEnabled(true);
            play->setOpacity(dimmed ? DIMMED_BUTTON : 255);
            play->addClickEventListener([this, i](engine::Ref*) { onPlay(i); });
        }
        if (boss) {
            boss->setCascadeOpacityEnabled(true);
            boss->setOpacity(i >= model->scoredStageCount ? DIMMED_BUTTON : 255);
            boss->addClickEventListener([this, i](engine::Ref*) { onBossPlay(i); });
        }
    }
}

// With scoredStageCount 3, indexes 0 to 3 can be played. The index of the refused stage is also
// the displayed number of the one before it: index 5, shown as 6, asks for stage 5.
void StageScene::onPlay(int stage) {
    if (GameModel::getInstance()->scoredStageCount >= stage) {
        startStage(stage, false);
        return;
    }
    const std::string text =
        kcom::KStringUtils::replace(GameText::NEED_PASS_PREVIOUS_STAGE, "{0}", std::to_string(stage));
    showMessage(kcom::KStringUtils::replace(text, "{1}", std::to_string(stage + 1)));
}

// Stricter than onPlay by one: with scoredStageCount 3, boss fights 0 to 2 are open, since the
// stage itself must have been scored.
void StageScene::onBossPlay(int stage) {
    if (stage < GameModel::getInstance()->scoredStageCount)
        startStage(stage, true);
    else
        showMessage(GameText::NEED_PASS_NORMAL_STAGE);
}

void StageScene::startStage(int stage, bool bossReplay) {
    if (leaving_) return;
    GameModel* model = GameModel::getInstance();
    // Without its script the stage would play empty: say so here instead.
    std::string why;
    // Checked before leaving_ is set, so after a refusal the list still works and another stage
    // can be tried.
    if (!stageCanStart(stage, bossReplay, why)) {
        showMessage(why);
        return;
    }
    leaving_ = true;
    // The choice is written to the model before the switch, since enterStage is given only the
    // scene.
    model->isBossReplay = bossReplay;
    model->currentStage = stage;
    SoundManager::getInstance()->stopBackgroundMusic();
    LoadingScene::enterStage(this);
}

// Loads the script into a local object purely to see whether it reads, then discards it. On
// success `why` is left untouched.
bool StageScene::stageCanStart(int stage, bool bossReplay, std::string& why) {
    const GameModel* model = GameModel::getInstance();
    StageScript script;
    if (script.load(model->config, stage, bossReplay, model->playMode)) return true;
    why = std::string(GameText::STAGE_DATA_MISSING) + "\n" + script.getMessage();
    return false;
}

std::string StageScene::storeDamageNotice() {
    // Static, so it outlives the scene: coming back to the list does not repeat the notice for the
    // same file, but a new run of the game starts with it empty.
    static std::string toldFor;
    const std::string copy = engine::KeyValueStore::getInstance().damagedCopy();
    if (copy.empty() || copy == toldFor) return "";
    toldFor = copy;
    // Only the file name is shown: "a/b/save.bad" becomes "save.bad", and a path without a slash
    // is used whole.
    const size_t slash = copy.find_last_of('/');
    return std::string(GameText::SAVED_DATA_DAMAGED) + "\n" +
           (slash == std::string::npos ? copy : copy.substr(slash + 1));
}

void StageScene::showMessage(const std::string& text) {
    if (popupManager) popupManager->showOkPopup(text, nullptr);
}

void StageScene::initPopupManager() {
    popupManager = PopupManager::create();
    addChild(popupManager);
    popupManager->initPopups(dynamic_cast<engine::ui::Layout*>(find(stageView, "popups")));
}

void StageScene::askForRating() {
    GameModel* model = GameModel::getInstance();
    const int starred = model->starredStageCount;
    bool ask = false;
    // At most one prompt per visit, and the first one not yet asked goes first: with 9 starred
    // stages and no flag set, this visit uses askRating1 and the next one askRating2.
    if (starred >= RATING_AT_1 && !model->askRating1)
        ask = model->askRating1 = true;
    else if (starred >= RATING_AT_2 && !model->askRating2)
        ask = model->askRating2 = true;
    else if (starred == RATING_AT_3 && !model->askRating3)
        ask = model->askRating3 = true;
    if (!ask) return;
    // Saved before the popup opens, so closing the game while it shows does not bring the same
    // prompt back.
    model->_saveUserData();
    // One popup shows at a time: a name still to ask for waits until the rating popup is closed.
    const bool nameDue = model->displayName.empty();
    auto then = [this, nameDue] {
        if (nameDue) askForName();
    };
    // Both callbacks end in `then`, so the name is asked for whether or not the player chose to
    // rate.
    popupManager->showRatingPopup(
        [then] {
            AndroidHelper::rateIt();
            then();
        },
        then);
    ratingShown_ = true;
}

void StageScene::askForName() {
    if (!GameModel::getInstance()->displayName.empty()) return;
    popupManager->showNamePopup(
        [this] {
            auto* field = dynamic_cast<engine::ui::TextField*>(find(popupManager->getPopup("namePopup"), "nameTf"));
            // An empty field stores nothing, so the prompt can come again when the list is next
            // built.
            if (!field || field->getString().empty()) return;
            GameModel::getInstance()->displayName = field->getString();
            // The name goes to the model for this run and straight to the store under its own key
            // for later ones.
            engine::KeyValueStore::getInstance().setStringForKey(GameModel::KEY_DISPLAY_NAME, field->getString());
        },
        nullptr, GameText::NAME_POPUP_OK);
}

void StageScene::update(float dt) {
    // The shared timers advance with this scene's frames, even when the layout failed to load.
    kcom::KTimerManager::getInstance()->update(dt);
    // Scaled by dt, so the speed does not depend on the frame rate: half a second turns the mark
    // by 30 degrees.
    if (markIcon_) markIcon_->setRotation(markIcon_->getRotation() + dt * MARK_SPIN);
}

}  // namespace kavro
