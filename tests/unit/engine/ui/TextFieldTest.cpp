/*
 * Drives text fields as a player and a keyboard would: taps pass through the event dispatcher and
 * decide which field has the focus, then the static TextInput calls insert, delete or submit text
 * for that field. The tests read back the stored string, the displayed text and the focus. Lengths
 * and deletions count UTF-8 characters, and a field loses the focus on submit, on a tap on another
 * widget and on leaving the scene.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/core/Scene.h"
#include "engine/input/TextInput.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextField.h"

namespace {

using engine::TextInput;
using engine::Vec2;
using engine::ui::TextField;
using FieldEvent = TextField::EventType;

class TextFieldTyping : public ui_test::UiFixture {
protected:
    // A 400x60 field centred at (540, 600).
    TextField* makeField(engine::Node* parent, float y = 600.f) {
        // With the default y the field covers x 340..740 and y 570..630. One placed at y = 800
        // starts at 770, so a tap hits a single field.
        TextField* f = TextField::create("your name", "", 30.f);
        f->setContentSize({400.f, 60.f});
        f->setPosition(540.f, y);
        f->addEventListener([this](engine::Ref*, FieldEvent e) { events.push_back(e); });
        parent->addChild(f);
        return f;
    }
    std::vector<FieldEvent> events;
};

TEST_F(TextFieldTyping, ATapTakesTheKeyboardAndTypedTextArrives) {
    TextField* f = makeField(runScene());
    EXPECT_EQ(f->getDisplayedText(), "your name") << "placeholder while empty";
    TextInput::insertText("ignored");  // nobody has the focus yet
    EXPECT_EQ(f->getString(), "");

    tap({540.f, 600.f});
    EXPECT_TRUE(f->isAttachedWithIME());
    EXPECT_EQ(TextInput::current(), f);
    TextInput::insertText("Ace");
    TextInput::insertText("!");
    TextInput::deleteBackward();
    EXPECT_EQ(f->getString(), "Ace");
    EXPECT_EQ(f->getDisplayedText(), "Ace");
    TextInput::submit();
    EXPECT_FALSE(f->isAttachedWithIME());
    // Events are counted per call, not per letter: "Ace" gives one INSERT_TEXT and "!" the second.
    // The text sent before the tap left no event.
    EXPECT_EQ(events,
              (std::vector<FieldEvent>{FieldEvent::ATTACH_WITH_IME, FieldEvent::INSERT_TEXT, FieldEvent::INSERT_TEXT,
                                       FieldEvent::DELETE_BACKWARD, FieldEvent::DETACH_WITH_IME}));
}

TEST_F(TextFieldTyping, MaxLengthCountsCharactersNotBytes) {
    TextField* f = makeField(runScene());
    f->setMaxLength(4);
    f->attachWithIME();
    TextInput::insertText("h\xC3\xA9llo");  // "héllo": 5 characters, 6 bytes
    // An insert that is too long is cut at the limit, not refused: four characters stay, which are
    // five bytes.
    EXPECT_EQ(f->getString(), "h\xC3\xA9ll");
    TextInput::insertText("x");
    EXPECT_EQ(f->getString(), "h\xC3\xA9ll") << "full";
    TextInput::deleteBackward();
    TextInput::deleteBackward();
    TextInput::deleteBackward();
    EXPECT_EQ(f->getString(), "h") << "a two-byte character goes in one step";
    f->setString("abcdefgh");
    EXPECT_EQ(f->getString(), "abcd");
}

// Whatever the input method hands over, the field's text stays well-formed UTF-8 and each broken piece is one
// character, typed and deleted as one.
TEST_F(TextFieldTyping, BrokenInputBecomesOneReplacementCharacterPerPiece) {
    TextField* f = makeField(runScene());
    f->setMaxLength(5);
    f->attachWithIME();
    TextInput::insertText("a\x80\xE2\x82z\xC0\xAFq");  // a, stray byte, cut-short euro sign, z, overlong '/'
    // Six pieces come in and the limit of five drops the q. EF BF BD is U+FFFD; the two-byte
    // cut-short sign and the two-byte overlong slash each became one of them.
    EXPECT_EQ(f->getString(), "a\xEF\xBF\xBD\xEF\xBF\xBDz\xEF\xBF\xBD");
    TextInput::deleteBackward();
    TextInput::deleteBackward();
    EXPECT_EQ(f->getString(), "a\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST_F(TextFieldTyping, PasswordFieldShowsOneMaskPerCharacter) {
    TextField* f = makeField(runScene());
    f->setPasswordEnabled(true);
    // The literal is split because a hex escape takes in all hex digits that follow: \xA9 and the
    // c of "cret" would be read as one escape.
    f->setString(
        "s\xC3\xA9"
        "cret");
    EXPECT_EQ(f->getString(),
              "s\xC3\xA9"
              "cret");
    EXPECT_EQ(f->getDisplayedText(), "******");  // six characters, seven bytes
    f->setString("");
    EXPECT_EQ(f->getDisplayedText(), "your name");
}

TEST_F(TextFieldTyping, FocusMovesAwayOnEnterAnotherFieldOrAnotherWidget) {
    engine::Scene* scene = runScene();
    TextField* first = makeField(scene, 600.f);
    TextField* second = makeField(scene, 800.f);
    auto* button = engine::ui::Button::create("test/btn_normal.png", "", "", engine::ui::Widget::TextureResType::PLIST);
    button->setPosition(540.f, 1200.f);
    scene->addChild(button);

    tap({540.f, 600.f});
    tap({540.f, 800.f});
    EXPECT_FALSE(first->isAttachedWithIME());
    EXPECT_TRUE(second->isAttachedWithIME());
    TextInput::insertText("two");
    EXPECT_EQ(first->getString(), "");
    EXPECT_EQ(second->getString(), "two");

    tap({540.f, 1200.f});
    EXPECT_FALSE(second->isAttachedWithIME());
    EXPECT_EQ(TextInput::current(), nullptr);

    tap({540.f, 600.f});
    // The text is cut at the line break: what follows is dropped and the field detaches as it does
    // on submit.
    TextInput::insertText("one\nlost");
    EXPECT_EQ(first->getString(), "one") << "Enter ends the entry";
    EXPECT_FALSE(first->isAttachedWithIME());
}

TEST_F(TextFieldTyping, AFieldThatLeavesTheSceneGivesTheKeyboardBack) {
    engine::Scene* scene = runScene();
    TextField* f = makeField(scene);
    tap({540.f, 600.f});
    ASSERT_EQ(TextInput::current(), f);
    // The parent's reference kept the field alive, so f must not be used after the next frame; the
    // check asks TextInput instead.
    f->removeFromParent();
    frames(1);  // the field is gone
    EXPECT_EQ(TextInput::current(), nullptr);
    TextInput::insertText("nobody listens");
}

}  // namespace
