/*
 * Checks the manager that shows message, question, name, rating and waiting popups on the popup
 * layer of a scene. The fixture loads a real scene layout, hands its layer to a new manager and
 * plays finger taps through the event dispatcher, so a button's whole path from touch to action is
 * covered. Two things are watched throughout: whether the layer is up, and which popups on it are
 * visible. The manager keeps one confirm and one cancel action for all popups, so many tests are
 * about when those are replaced, cleared or run. A layer has to be built and given to the manager
 * before a popup can show.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "game/ui/PopupManager.h"
#include "support/EngineFixture.h"

using kavro::PopupManager;

namespace {

// The names the manager looks up in a layer; each of the three scene layouts is expected to have
// all of them.
constexpr const char* POPUPS[] = {"okPopup", "yesNoPopup", "namePopup", "ratingPopup", "loadingPopup"};

// A running scene holding one scene layout with its popup layer handed to a manager, as the
// stage-select, leaderboard and in-game scenes set it up.
class PopupManagerTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        engine::SpriteFrameCache& cache = engine::SpriteFrameCache::getInstance();
        for (const char* sheet : {"common.plist", "ui.plist", "game_items.plist"}) {
            // The sprite frame cache is shared and outlives a test, so a sheet is loaded only if
            // an earlier test has not done so already.
            if (!cache.isPlistLoaded(sheet)) {
                ASSERT_TRUE(cache.addSpriteFramesWithFile(sheet)) << sheet;
            }
        }
        scene_ = runScene();
        // One frame lets the scene start running before a test adds anything to it.
        frames(1);
    }

    // Loads a scene layout into the scene and gives its "popups" to a new manager.
    void build(const char* layoutName = "StageScene.csb") {
        engine::Node* tree = engine::ui::LayoutLoader::load(layoutName);
        ASSERT_NE(tree, nullptr) << layoutName;
        scene_->addChild(tree);
        // Positions and sizes are settled here, before tap works out where a button lies.
        engine::ui::Helper::doLayout(tree);
        layer_ = engine::ui::Helper::seekWidgetByName<engine::ui::Layout>(tree, "popups");
        ASSERT_NE(layer_, nullptr) << layoutName;
        pm_ = PopupManager::create();
        // The scene holds the manager from here on; pm_ is only a plain pointer to it.
        scene_->addChild(pm_);
        pm_->initPopups(layer_);
    }

    engine::Node* popup(const char* name) const { return layer_->getChildByName(name); }
    // The popup is used without a null check, so it has to exist in the layer; the button itself
    // comes back null if it is missing.
    engine::ui::Button* button(const char* popupName, const char* name) const {
        return popup(popupName)->getChildByName<engine::ui::Button*>(name);
    }
    engine::ui::Text* message(const char* popupName) const {
        return popup(popupName)->getChildByName<engine::ui::Text*>("tf");
    }
    // Looks at each popup's own flag and not at the layer's, so a popup left visible under a
    // hidden layer is still listed. That is why the tests check the layer separately.
    std::vector<std::string> shownPopups() const {
        std::vector<std::string> out;
        for (engine::Node* child : layer_->getChildren())
            if (child->isVisible()) out.push_back(child->getName());
        return out;
    }

    // A finger tap at the centre of a node, as the player makes it (after a frame, so it is drawn).
    void tap(engine::Node* n) {
        frames(1);
        const engine::Size& s = n->getContentSize();
        // Half the size in the node's own coordinates is its centre, for example (150, 60) for a
        // button of 300 by 120; the conversion then allows for the position of every parent.
        const engine::Vec2 at = n->convertToWorldSpace(engine::Vec2(0.5f * s.width, 0.5f * s.height));
        // The touch goes to the dispatcher and not to the button, so a button that cannot be
        // reached on screen does not react here either. Press and release share one point, which
        // makes it a click and not a drag.
        engine::EventDispatcher::getInstance().touchBegan(0, at);
        engine::EventDispatcher::getInstance().touchEnded(0, at);
    }

    // These three own nothing: the nodes belong to the running scene, and the pointers are stale
    // once their nodes are removed from it.
    engine::Scene* scene_ = nullptr;
    engine::ui::Layout* layer_ = nullptr;
    PopupManager* pm_ = nullptr;
};

TEST_F(PopupManagerTest, EveryScenePopupLayerStartsHiddenWithItsPopupsFound) {
    for (const char* layout : {"StageScene.csb", "RankScene.csb", "GameScene.csb"}) {
        SCOPED_TRACE(layout);
        build(layout);
        EXPECT_EQ(pm_->getPopupLayer(), layer_);
        EXPECT_FALSE(layer_->isVisible());
        EXPECT_TRUE(shownPopups().empty());
        for (const char* name : POPUPS) EXPECT_NE(pm_->getPopup(name), nullptr) << name;
        // The icon is used straight away in the next checks, so a layout without one ends the test
        // here.
        ASSERT_NE(pm_->getLoadingIcon(), nullptr);
        EXPECT_EQ(pm_->getLoadingIcon()->getName(), "loadingIcon");
        EXPECT_EQ(pm_->getLoadingIcon()->getParent()->getName(), "textCon");

        // The OK popup works the same in each scene.
        int oks = 0;
        pm_->showOkPopup("hello", [&] { ++oks; });
        tap(button("okPopup", "okBtn"));
        EXPECT_EQ(oks, 1);
        EXPECT_FALSE(layer_->isVisible());
        // Clears the scene for the next layout. layer_ and pm_ are stale from here until build
        // sets them again.
        scene_->removeAllChildren();
    }
}

TEST_F(PopupManagerTest, OkPopupShowsTheMessageAndItsButtonHidesItThenRunsTheAction) {
    build();
    for (bool withAction : {true, false}) {
        SCOPED_TRACE(withAction ? "with an action" : "without an action");
        int oks = 0;
        // Starts as true, so the check on the order fails unless the action itself has seen the
        // layer hidden.
        bool layerUpDuringAction = true;
        // Left empty in the second round: the button must then close the popup without calling
        // anything.
        PopupManager::Action onOk;
        if (withAction)
            onOk = [&] {
                ++oks;
                layerUpDuringAction = layer_->isVisible();
            };
        pm_->showOkPopup("You need to pass normal stage first.", onOk);
        EXPECT_TRUE(layer_->isVisible());
        EXPECT_EQ(shownPopups(), std::vector<std::string>{"okPopup"});
        EXPECT_EQ(message("okPopup")->getString(), "You need to pass normal stage first.");

        tap(button("okPopup", "okBtn"));
        EXPECT_EQ(oks, withAction ? 1 : 0);
        // Without an action there is no order to check, so the first half of the condition lets
        // that round pass.
        EXPECT_TRUE(!withAction || !layerUpDuringAction) << "the popup is hidden before the action runs";
        EXPECT_FALSE(layer_->isVisible());
        EXPECT_TRUE(shownPopups().empty());
    }
}

TEST_F(PopupManagerTest, EachButtonRunsItsOwnSlot) {
    build();
    // Says which button is tapped, which actions are handed over and how often each has to run.
    // Rows with a missing action make sure that its button only closes the popup and does not fall
    // back to the other action.
    struct Case {
        const char* popup;
        const char* button;
        bool giveYes, giveNo;
        int yesRuns, noRuns;
    };
    // clang-format off
    const Case cases[] = {
        {"yesNoPopup",  "yesBtn", true,  true,  1, 0},
        {"yesNoPopup",  "noBtn",  true,  true,  0, 1},
        {"yesNoPopup",  "noBtn",  true,  false, 0, 0},
        {"namePopup",   "yesBtn", true,  true,  1, 0},
        {"namePopup",   "noBtn",  true,  true,  0, 1},
        {"namePopup",   "yesBtn", false, true,  0, 0},
        {"ratingPopup", "yesBtn", true,  true,  1, 0},
        {"ratingPopup", "noBtn",  true,  true,  0, 1},
        // A rate action only: "later" just closes.
        {"ratingPopup", "noBtn",  true,  false, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.popup) + " " + c.button + (c.giveYes ? " yes" : "") + (c.giveNo ? " no" : ""));
        // Both counters start at 0 in each round while the manager stays the same, so an action
        // left over from the row before would show up as a wrong count or a call into the wrong
        // round.
        int yes = 0, no = 0;
        PopupManager::Action onYes = c.giveYes ? PopupManager::Action([&] { ++yes; }) : nullptr;
        PopupManager::Action onNo = c.giveNo ? PopupManager::Action([&] { ++no; }) : nullptr;
        const std::string which = c.popup;
        // The three calls differ in their parameters: the name popup takes no message, the rating
        // popup neither message nor caption.
        if (which == "yesNoPopup")
            pm_->showYesNoPopup("Leave the stage?", onYes, onNo, "YES");
        else if (which == "namePopup")
            pm_->showNamePopup(onYes, onNo, "Ok");
        else
            pm_->showRatingPopup(onYes, onNo);
        // Every popup of this kind must come up alone, whatever the previous row showed.
        EXPECT_EQ(shownPopups(), std::vector<std::string>{c.popup});
        ASSERT_TRUE(layer_->isVisible());

        tap(button(c.popup, c.button));
        EXPECT_EQ(yes, c.yesRuns);
        EXPECT_EQ(no, c.noRuns);
        EXPECT_FALSE(layer_->isVisible());
        EXPECT_TRUE(shownPopups().empty());
    }
}

TEST_F(PopupManagerTest, AnActionStaysUntilTheNextShowReplacesIt) {
    build();
    int first = 0, second = 0;
    pm_->showYesNoPopup(
        "Quit?", [&] { ++first; }, [&] { ++second; }, "YES");
    // Runs the confirm action only. The cancel action is never called in this test, so second has
    // to stay 0 to the end.
    tap(button("yesNoPopup", "yesBtn"));
    EXPECT_EQ(first, 1);
    // The cancel slot still holds its action after the popup closed ...
    EXPECT_TRUE(pm_->hasCancelAction());
    // ... an OK popup replaces only the confirm slot, without an action it clears it ...
    pm_->showOkPopup("Saved");
    EXPECT_FALSE(pm_->hasConfirmAction());
    EXPECT_TRUE(pm_->hasCancelAction());
    tap(button("okPopup", "okBtn"));
    EXPECT_EQ(first, 1) << "a show call without an action ran the previous one";
    // ... and a later show that gives none clears it.
    pm_->showRatingPopup([&] { ++first; });
    EXPECT_FALSE(pm_->hasCancelAction());
    // The first question's cancel action would raise second here if the rating popup had not
    // cleared the slot.
    tap(button("ratingPopup", "noBtn"));
    EXPECT_EQ(second, 0);
    EXPECT_EQ(first, 1);
}

TEST_F(PopupManagerTest, AnActionMayShowTheNextPopup) {
    build();
    int done = 0;
    // As the stage list does: confirming one popup opens another, which must stay up.
    pm_->showNamePopup([&] { pm_->showOkPopup("Welcome", [&] { ++done; }); }, nullptr, "Ok");
    tap(button("namePopup", "yesBtn"));
    EXPECT_TRUE(layer_->isVisible());
    EXPECT_EQ(shownPopups(), std::vector<std::string>{"okPopup"});
    EXPECT_EQ(message("okPopup")->getString(), "Welcome");
    // The second tap must reach the inner action, which shows that the replaced slot was kept and
    // not cleared when the first action returned.
    tap(button("okPopup", "okBtn"));
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(layer_->isVisible());
}

TEST_F(PopupManagerTest, TheNamePopupLeavesItsEntryToTheCaller) {
    build();
    auto* field = dynamic_cast<engine::ui::TextField*>(engine::ui::Helper::seekByPath(layer_, "namePopup/nameTf"));
    ASSERT_NE(field, nullptr);
    // The starting text tells an action that never ran from one that read an empty field.
    std::string read = "not run";
    pm_->showNamePopup([&] { read = field->getString(); }, nullptr, "Ok");
    // Typed after the popup is up, as a player would. The manager must neither clear nor change
    // the field between the tap and the action, which reads it directly.
    field->setString("Ace");
    tap(button("namePopup", "yesBtn"));
    EXPECT_EQ(read, "Ace");
}

TEST_F(PopupManagerTest, CaptionsAndMessagesFitTheirBoxes) {
    build();
    // The caller's caption replaces the layout's.
    pm_->showYesNoPopup("Leave?", nullptr, nullptr, "SURE");
    EXPECT_EQ(button("yesNoPopup", "yesBtn")->getTitleText(), "SURE");
    // The cancel caption is not a parameter of the call, so the layout's own text stays.
    EXPECT_EQ(button("yesNoPopup", "noBtn")->getTitleText(), "NO");
    // A short caption keeps the layout's size of 44; that is the reference for the shrinking
    // below.
    EXPECT_FLOAT_EQ(button("yesNoPopup", "yesBtn")->getTitleFontSize(), 44.f);
    pm_->showNamePopup(nullptr, nullptr, "Ok");
    EXPECT_EQ(button("namePopup", "yesBtn")->getTitleText(), "Ok");

    // A long caption shrinks to its button; a long message to its box.
    const std::string longMessage =
        "The score server could not be reached. Your result is kept on this device and will be sent the next "
        "time you finish a stage with a working connection to the internet.";
    pm_->showYesNoPopup(longMessage, nullptr, nullptr, "CONTINUE ANYWAY");
    engine::ui::Button* yes = button("yesNoPopup", "yesBtn");
    engine::ui::Text* caption = yes->getTitleRenderer();
    EXPECT_LT(caption->getFontSize(), 44.f);
    // A smaller font alone proves little; the caption also has to end up no wider than its button.
    EXPECT_LE(caption->getContentSize().width, yes->getContentSize().width);
    engine::ui::Text* tf = message("yesNoPopup");
    EXPECT_LT(tf->getFontSize(), 44.f);
    const engine::Label* label = tf->getRenderer();
    // The height taken is the number of wrapped lines times the line height, and it must stay
    // within the 260 of the message box. At a line height of 52, for example, five lines would
    // just fit.
    EXPECT_LE(label->getLineHeight() * static_cast<int>(label->getLines().size()), 260);

    // The next short text is shown at the layout's size again.
    pm_->showYesNoPopup("Leave?", nullptr, nullptr, "YES");
    // The same text nodes are used again for each show, so the fitting has to start from the
    // layout's size every time. Starting from the last size, one long message would leave all
    // later ones small.
    EXPECT_FLOAT_EQ(tf->getFontSize(), 44.f);
    EXPECT_FLOAT_EQ(caption->getFontSize(), 44.f);
}

TEST_F(PopupManagerTest, OnePopupAtATime) {
    build();
    pm_->showYesNoPopup("Quit?", nullptr, nullptr, "YES");
    // Shown without closing the question first. The new popup takes its place, and closing it does
    // not bring the question back.
    pm_->showOkPopup("Saved");
    EXPECT_EQ(shownPopups(), std::vector<std::string>{"okPopup"});
    tap(button("okPopup", "okBtn"));
    EXPECT_TRUE(shownPopups().empty());
    EXPECT_FALSE(layer_->isVisible());
}

TEST_F(PopupManagerTest, LoadingPopupComesAndGoesWithTheLayer) {
    build();
    pm_->showLoadingPopup();
    EXPECT_TRUE(layer_->isVisible());
    EXPECT_EQ(shownPopups(), std::vector<std::string>{"loadingPopup"});
    // No other popup is up, so ending the wait also takes the layer down.
    pm_->hideLoadingPopup();
    EXPECT_FALSE(layer_->isVisible());
    EXPECT_TRUE(shownPopups().empty());

    // A message shown over the wait outlives the wait's end.
    pm_->showLoadingPopup();
    pm_->showOkPopup("No connection");
    // This time the wait's popup has already given way to the message. Ending the wait must leave
    // the layer up, or the message would vanish before the player has confirmed it.
    pm_->hideLoadingPopup();
    EXPECT_TRUE(layer_->isVisible());
    EXPECT_EQ(shownPopups(), std::vector<std::string>{"okPopup"});
}

TEST_F(PopupManagerTest, TheLoadingIconTurnsOnceASecond) {
    build();
    engine::Node* icon = pm_->getLoadingIcon();
    ASSERT_NE(icon, nullptr);
    // Rotations are compared with this start value, since the icon may have turned already while
    // build ran.
    const float start = icon->getRotation();
    struct Step {
        int frames;
        float rotation;  // after those frames, from the start
    };
    // The frames add up from row to row at 60 per second: 15 give a quarter turn, 30 a half, 90
    // one and a half turns, which reads as 180 again, and 105 read as 270.
    const Step steps[] = {{15, 90.f}, {15, 180.f}, {60, 180.f}, {15, 270.f}};
    for (const Step& s : steps) {
        frames(s.frames, 1.f / 60.f);
        // The rotation wraps within one turn, so the plain difference can be negative: from 300 to
        // 30 it is -270, and adding 360 gives the 90 really turned. The remainder also brings a
        // sum above 360 back into one turn.
        EXPECT_NEAR(std::fmod(icon->getRotation() - start + 360.f, 360.f), s.rotation, 0.05f) << s.frames;
    }
    // It turns whether or not the popup is up, and stays within one turn.
    EXPECT_GE(icon->getRotation(), 0.f);
    EXPECT_LT(icon->getRotation(), 360.f);
}

TEST_F(PopupManagerTest, ButtonsOutliveTheManagerQuietly) {
    build();
    scene_->removeChild(pm_);
    // Removing the manager drops the scene's hold on it; clearing the pool also drops the one left
    // from create, so the manager is really gone before the tap.
    engine::AutoreleasePool::getInstance().clear();
    pm_ = nullptr;
    // The layer stays in the scene; its buttons no longer call into the manager.
    layer_->setVisible(true);
    // Raised by hand, as there is no manager left to show it.
    popup("okPopup")->setVisible(true);
    tap(button("okPopup", "okBtn"));
    // With a live manager the same tap would have hidden the popup. Still being visible means that
    // the tap reached no handler.
    EXPECT_TRUE(popup("okPopup")->isVisible());
}

TEST_F(PopupManagerTest, APopupTheLayoutLacksIsNeverShown) {
    // A layer with the message popup only: asking for another must not raise a layer nobody can close.
    const char* json = R"({"version": 1, "root": {"type": "Layout", "name": "popups", "size": [1080, 1920],
        "touchEnabled": true, "children": [
        {"type": "Layout", "name": "okPopup", "size": [820, 560], "anchor": [0.5, 0.5], "position": [540, 960],
         "children": [
            {"type": "Text", "name": "tf", "text": "", "fontSize": 44, "size": [700, 260], "position": [410, 330]},
            {"type": "Button", "name": "okBtn", "position": [410, 100], "size": [300, 120], "titleText": "OK"}]}]}})";
    engine::Node* tree = engine::ui::LayoutLoader::loadFromString(json, "popups.json");
    ASSERT_NE(tree, nullptr);
    scene_->addChild(tree);
    // The root of this layout is the popup layer itself, so there is nothing to search for by
    // name.
    layer_ = dynamic_cast<engine::ui::Layout*>(tree);
    pm_ = PopupManager::create();
    scene_->addChild(pm_);
    pm_->initPopups(layer_);
    // The icon belongs to the waiting popup, which this layer lacks, so the manager has to get by
    // without one.
    EXPECT_EQ(pm_->getLoadingIcon(), nullptr);

    // Neither of these two popups exists here, and each call must leave the layer as it was.
    pm_->showRatingPopup([] {});
    pm_->showLoadingPopup();
    EXPECT_FALSE(layer_->isVisible());
    // The failed calls must not have left the manager in a state that blocks the popup it does
    // have.
    pm_->showOkPopup("still works");
    EXPECT_TRUE(layer_->isVisible());
    tap(button("okPopup", "okBtn"));
    EXPECT_FALSE(layer_->isVisible());
}

TEST_F(PopupManagerTest, WithoutALayerShowCallsDoNothing) {
    pm_ = PopupManager::create();
    scene_->addChild(pm_);
    // A null layer is accepted and leaves the manager empty. The calls below pass simply by
    // returning without touching a popup.
    pm_->initPopups(nullptr);
    pm_->showOkPopup("x", [] {});
    pm_->showYesNoPopup("x", nullptr, nullptr, "YES");
    pm_->showNamePopup(nullptr, nullptr, "Ok");
    pm_->showRatingPopup(nullptr);
    pm_->showLoadingPopup();
    pm_->hideLoadingPopup();
    // Gives the manager's per-frame work a chance to run, which must cope with having no icon to
    // turn.
    frames(2);
    EXPECT_EQ(pm_->getPopupLayer(), nullptr);
    EXPECT_EQ(pm_->getLoadingIcon(), nullptr);
}

}  // namespace
