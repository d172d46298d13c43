/*
 * Checks what clone() on a widget gives back: a separate tree with the same properties and
 * children, but without the model's click handlers. The fixture builds one sample row, and the
 * tests clone it on its own, put a copy in a running scene, or clone a scroll view that holds it.
 * Properties are compared right after cloning, then the copy is changed to see that the model does
 * not follow. The counter raised by the model's handler lives in the fixture, so a handler carried
 * over to a copy would show up there.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

namespace {

using engine::Color3B;
using engine::Size;
using engine::Vec2;
using engine::ui::Button;
using engine::ui::Helper;
using engine::ui::ImageView;
using engine::ui::Layout;
using engine::ui::Text;
using engine::ui::Widget;

class WidgetClone : public ui_test::UiFixture {
protected:
    // A leaderboard-like row: background, texts, an avatar holding a sprite, a button.
    Layout* makeRow() {
        Layout* row = Layout::create();
        row->setName("baseItem");
        row->setTag(7);
        row->setContentSize({500.f, 100.f});
        row->setPosition(20.f, 30.f);
        row->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
        row->setBackGroundColor(Color3B(10, 20, 30));
        row->setBackGroundColorOpacity(150);
        row->setCallbackName("onRow");

        Text* rank = Text::create("1", "", 30.f);
        rank->setName("rankTf");
        // A share of the parent's size, not a fixed point: on this 500x100 row it comes to (50,
        // 50).
        rank->setPositionPercent(Vec2(0.1f, 0.5f));
        row->addChild(rank);

        ImageView* avatar = ImageView::create("test/icon.png", Widget::TextureResType::PLIST);
        avatar->setName("avatar");
        avatar->setPosition(400.f, 50.f);
        // A Sprite is not a widget, so a clone that walked only widget children would lose it. The
        // scale and the z-order of 3 are set to be found again in the copy.
        engine::Sprite* sp = engine::Sprite::createWithSpriteFrameName("test/icon.png");
        sp->setName("sp");
        sp->setScale(0.5f);
        avatar->addChild(sp, 3);
        row->addChild(avatar);

        Button* btn = Button::create("test/btn_normal.png", "test/btn_pressed.png", "", Widget::TextureResType::PLIST);
        btn->setName("btn");
        btn->setTitleText("GO");
        btn->setPosition(250.f, 50.f);
        btn->addClickEventListener([this](engine::Ref*) { ++originalClicks; });
        row->addChild(btn);
        return row;
    }
    int originalClicks = 0;
};

TEST_F(WidgetClone, CopiesPropertiesAndTheWholeSubtree) {
    Layout* row = makeRow();
    // The cast gives null if the clone is not a Layout, so the ASSERT below guards the later uses
    // of copy.
    auto* copy = dynamic_cast<Layout*>(row->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, row);
    EXPECT_EQ(copy->getName(), "baseItem");
    EXPECT_EQ(copy->getTag(), 7);
    EXPECT_EQ(copy->getContentSize(), Size(500.f, 100.f));
    EXPECT_EQ(copy->getPosition(), Vec2(20.f, 30.f));
    EXPECT_EQ(copy->getBackGroundColorType(), Layout::BackGroundColorType::SOLID);
    EXPECT_EQ(copy->getBackGroundColor(), Color3B(10, 20, 30));
    EXPECT_EQ(copy->getBackGroundColorOpacity(), 150);
    EXPECT_EQ(copy->getCallbackName(), "onRow");
    ASSERT_EQ(copy->getChildrenCount(), 3u);

    auto* rank = dynamic_cast<Text*>(copy->getChildByName("rankTf"));
    ASSERT_NE(rank, nullptr);
    EXPECT_NE(rank, row->getChildByName("rankTf"));
    EXPECT_EQ(rank->getString(), "1");
    EXPECT_FLOAT_EQ(rank->getFontSize(), 30.f);
    EXPECT_EQ(rank->getPositionType(), Widget::PositionType::PERCENT);

    auto* avatar = dynamic_cast<ImageView*>(copy->getChildByName("avatar"));
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->getContentSize(), Size(64.f, 32.f));
    auto* sp = dynamic_cast<engine::Sprite*>(avatar->getChildByName("sp"));
    ASSERT_NE(sp, nullptr) << "a plain sprite inside a widget is copied too";
    // Compared with the cache's own entry for the name: the copied sprite has to use that same
    // frame.
    EXPECT_EQ(sp->getSpriteFrame(), engine::SpriteFrameCache::getInstance().getSpriteFrameByName("test/icon.png"));
    EXPECT_FLOAT_EQ(sp->getScale(), 0.5f);
    EXPECT_EQ(sp->getLocalZOrder(), 3);

    auto* btn = dynamic_cast<Button*>(copy->getChildByName("btn"));
    ASSERT_NE(btn, nullptr);
    EXPECT_EQ(btn->getTitleText(), "GO");
    EXPECT_EQ(btn->getChildrenCount(), 1u) << "one title, not a second one made by the copy";
    EXPECT_NE(btn->getPressedRenderer(), nullptr);
    EXPECT_TRUE(btn->isTouchEnabled());

    // The copy is independent of its model.
    rank->setString("2");
    EXPECT_EQ(dynamic_cast<Text*>(row->getChildByName("rankTf"))->getString(), "1");
    // Doubling the row from 500x100 to 1000x200 moves the text to (0.1 * 1000, 0.5 * 200) = (100,
    // 100). Had only the resulting point been copied, it would still be at (50, 50).
    copy->setContentSize({1000.f, 200.f});
    EXPECT_EQ(rank->getPosition(), Vec2(100.f, 100.f)) << "percent position kept in the copy";
}

TEST_F(WidgetClone, CallbacksAreNotCopied) {
    engine::Scene* scene = runScene();
    Layout* copy = dynamic_cast<Layout*>(makeRow()->clone());
    // The model never enters the scene, so the tap can reach only the copy.
    scene->addChild(copy);
    auto* btn = dynamic_cast<Button*>(copy->getChildByName("btn"));
    // The point is given in the button's own space; the conversion adds the positions of the row
    // and the button, so the test need not repeat them.
    const Vec2 centre = btn->convertToWorldSpace(Vec2(100.f, 40.f));
    tap(centre);
    EXPECT_EQ(originalClicks, 0) << "the model's handler must not run for the copy";
    int copyClicks = 0;
    // The same tap now has to count, which proves that the zero above came from a missing handler
    // and not from a tap that missed the button.
    btn->addClickEventListener([&](engine::Ref*) { ++copyClicks; });
    tap(centre);
    EXPECT_EQ(copyClicks, 1);
}

TEST_F(WidgetClone, ScrollViewCopiesTheContentOfItsInnerContainer) {
    auto* view = engine::ui::ScrollView::create();
    view->setContentSize({600.f, 400.f});
    view->setInnerContainerSize({600.f, 1200.f});
    view->setBounceEnabled(false);
    view->setDirection(engine::ui::ScrollView::Direction::HORIZONTAL);
    // The row lands in the view's inner container, which every scroll view has of its own. The
    // clone must therefore fill its own container, not gain a second one as a child.
    view->addChild(makeRow());
    auto* copy = dynamic_cast<engine::ui::ScrollView*>(view->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getInnerContainerSize(), Size(600.f, 1200.f));
    EXPECT_EQ(copy->getInnerContainerPosition(), view->getInnerContainerPosition());
    EXPECT_FALSE(copy->isBounceEnabled());
    EXPECT_EQ(copy->getDirection(), engine::ui::ScrollView::Direction::HORIZONTAL);
    // Exactly the row: a container copied into the container, or a row added twice, would change
    // the count or the tree.
    EXPECT_EQ(copy->getInnerContainer()->getChildrenCount(), 1u);
    EXPECT_NE(Helper::seekWidgetByName(copy, "rankTf"), nullptr);
    EXPECT_NE(Helper::seekWidgetByName(copy, "rankTf"), Helper::seekWidgetByName(view, "rankTf"));
}

}  // namespace
