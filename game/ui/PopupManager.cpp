/*
 * Runs a set of ready-made popups that share one layer. initPopups finds them by name in a layout,
 * hides them, records the texts that must fit a box and wires the buttons. A show call stores its
 * actions, fits its texts and makes its popup the layer's one visible child; a click hides popup
 * and layer, then runs the stored action. Until initPopups has been given a layout, show calls
 * store their actions but nothing appears.
 */
#include "game/ui/PopupManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "engine/core/Log.h"
#include "engine/render/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"

namespace kavro {

namespace {

// Paired by index with the slots array in initPopups, so both need the same order and length.
constexpr const char* POPUP_NAMES[] = {"okPopup", "yesNoPopup", "namePopup", "ratingPopup", "loadingPopup"};
// A caption keeps this share of its button free as margin.
constexpr float CAPTION_WIDTH_SHARE = 0.85f;
constexpr float FONT_STEP = 2.f;

void setShown(engine::Node* n, bool on) {
    if (n) n->setVisible(on);
}

// The size the text's lines take at its current font size; a text area wraps, so only its height can overflow.
engine::Size measured(engine::ui::Text* tf) {
    // Height is line height times line count: three lines of height 20 need 60. A text with a
    // fixed area width reports width 0, so the width test in setFitted passes for it.
    const engine::Label* label = tf->getRenderer();
    const float height = static_cast<float>(label->getLineHeight()) * static_cast<float>(label->getLines().size());
    const float width = tf->getTextAreaSize().width > 0.f ? 0.f : label->getContentSize().width;
    return engine::Size(width, height);
}

}  // namespace

PopupManager* PopupManager::create() {
    return engine::initAndAutorelease(new PopupManager());
}

PopupManager::~PopupManager() {
    // The layout belongs to the scene's view and may outlive us.
    for (auto& b : buttons) b->addClickEventListener(nullptr);
}

void PopupManager::initPopups(engine::ui::Layout* layout) {
    // The listeners capture this manager by raw pointer, so the old buttons are unwired before
    // their references are dropped. That lets initPopups run again with another layout.
    for (auto& b : buttons) b->addClickEventListener(nullptr);
    buttons.clear();
    popupLayer.reset(layout);
    okPopup = yesNoPopup = namePopup = ratingPopup = loadingPopup = nullptr;
    loadingIcon = nullptr;
    okMessage = yesNoMessage = yesNoCaption = nameCaption = FittedText();
    if (!layout) return;

    layout->setVisible(false);
    for (engine::Node* child : layout->getChildren()) child->setVisible(false);
    // Addresses of the members, so that the loop can fill them; a name that is not found leaves
    // its slot null, which the code below accepts.
    engine::Node** slots[] = {&okPopup, &yesNoPopup, &namePopup, &ratingPopup, &loadingPopup};
    for (size_t i = 0; i < std::size(POPUP_NAMES); ++i) {
        *slots[i] = layout->getChildByName(POPUP_NAMES[i]);
        // A layout without one of them: its show call does nothing rather than raise a layer nobody can close.
        if (!*slots[i])
            engine::Log::warning("popup layer \"%s\" has no \"%s\"", layout->getName().c_str(), POPUP_NAMES[i]);
    }

    // Base size and box are taken now, from the text as the layout made it, because setFitted
    // later changes both the string and the font size.
    auto message = [](engine::Node* popup) {
        FittedText f;
        f.text = popup ? popup->getChildByName<engine::ui::Text*>("tf") : nullptr;
        if (f.text) {
            f.baseSize = f.text->getFontSize();
            f.box = f.text->getTextAreaSize().width > 0.f ? f.text->getTextAreaSize() : f.text->getContentSize();
        }
        return f;
    };
    // The caption may use 85 % of the button's width and its full height: a button 200 wide gives
    // a box 170 wide.
    auto caption = [](engine::Node* popup) {
        FittedText f;
        auto* btn = popup ? popup->getChildByName<engine::ui::Button*>("yesBtn") : nullptr;
        if (btn) {
            btn->setTitleText(btn->getTitleText());  // makes the title when the layout gave none
            f.text = btn->getTitleRenderer();
            f.baseSize = btn->getTitleFontSize();
            const engine::Size& s = btn->getContentSize();
            f.box = engine::Size(s.width * CAPTION_WIDTH_SHARE, s.height);
        }
        return f;
    };
    okMessage = message(okPopup);
    yesNoMessage = message(yesNoPopup);
    yesNoCaption = caption(yesNoPopup);
    nameCaption = caption(namePopup);

    // The ok popup has a confirm button only, so showOkPopup can leave cancelAction alone.
    wireButton(okPopup, "okBtn", true);
    for (engine::Node* popup : {yesNoPopup, namePopup, ratingPopup}) {
        wireButton(popup, "yesBtn", true);
        wireButton(popup, "noBtn", false);
    }

    if (loadingPopup) loadingIcon = engine::ui::Helper::seekByPath(loadingPopup, "textCon/loadingIcon");
    scheduleUpdate();
}

void PopupManager::wireButton(engine::Node* popup, const char* name, bool confirm) {
    auto* btn = popup ? popup->getChildByName<engine::ui::Button*>(name) : nullptr;
    if (!btn) return;
    btn->addClickEventListener([this, popup, confirm](engine::Ref*) { onButton(popup, confirm); });
    // Remembered so that the destructor or the next initPopups can unwire it.
    buttons.emplace_back(btn);
}

void PopupManager::onButton(engine::Node* popup, bool confirm) {
    // Hidden before the action runs, so that a popup the action opens stays up; the other way
    // round, this call would hide the layer over it.
    hidePopup(popup);
    // Copied first: the action may show another popup and replace the slot it runs from.
    Action action = confirm ? confirmAction : cancelAction;
    if (action) action();
}

engine::Node* PopupManager::getPopup(const std::string& name) const {
    return popupLayer ? popupLayer->getChildByName(name) : nullptr;
}

// A null popup returns before anything is touched, so what is on screen stays as it was.
void PopupManager::showOnly(engine::Node* popup) {
    if (!popupLayer || !popup) return;
    for (engine::Node* child : popupLayer->getChildren()) child->setVisible(child == popup);
    popupLayer->setVisible(true);
}

void PopupManager::hidePopup(engine::Node* popup) {
    setShown(popup, false);
    setShown(popupLayer.get(), false);
}

// Each call starts again from the layout's font size, so a short text after a long one is not left
// small. The size then drops by FONT_STEP until the text fits or MIN_FONT_SIZE is reached. From 21
// it tries 19, 17 and 16, and stops at 16 even if the text still overflows. A base size of 16 or
// less is never reduced.
void PopupManager::setFitted(const FittedText& tf, const std::string& text) {
    if (!tf.text) return;
    tf.text->setString(text);
    float size = tf.baseSize;
    tf.text->setFontSize(size);
    for (;;) {
        const engine::Size need = measured(tf.text);
        if ((need.width <= tf.box.width && need.height <= tf.box.height) || size <= MIN_FONT_SIZE) break;
        size = std::max(MIN_FONT_SIZE, size - FONT_STEP);
        tf.text->setFontSize(size);
    }
}

void PopupManager::showOkPopup(const std::string& message, Action onOk) {
    confirmAction = std::move(onOk);
    setFitted(okMessage, message);
    showOnly(okPopup);
}

void PopupManager::showYesNoPopup(const std::string& message, Action onYes, Action onNo,
                                  const std::string& yesCaption) {
    confirmAction = std::move(onYes);
    cancelAction = std::move(onNo);
    setFitted(yesNoMessage, message);
    setFitted(yesNoCaption, yesCaption);
    showOnly(yesNoPopup);
}

void PopupManager::showNamePopup(Action onYes, Action onNo, const std::string& yesCaption) {
    confirmAction = std::move(onYes);
    cancelAction = std::move(onNo);
    setFitted(nameCaption, yesCaption);
    showOnly(namePopup);
}

void PopupManager::showRatingPopup(Action onYes, Action onNo) {
    confirmAction = std::move(onYes);
    cancelAction = std::move(onNo);
    showOnly(ratingPopup);
}

// Both action slots keep what an earlier show call stored.
void PopupManager::showLoadingPopup() {
    showOnly(loadingPopup);
}

void PopupManager::hideLoadingPopup() {
    if (!popupLayer) return;
    // Has to come before the loop, which would otherwise find the loading popup itself visible and
    // leave the layer up.
    setShown(loadingPopup, false);
    // A popup shown over the wait (an error message, say) keeps the layer up.
    for (engine::Node* child : popupLayer->getChildren())
        if (child->isVisible()) return;
    popupLayer->setVisible(false);
}

// At 350 degrees, a frame of 0.05 s adds 18 and the icon ends at 8 rather than 368.
void PopupManager::update(float dt) {
    if (!loadingIcon) return;
    // Kept within a turn so a long wait does not wear the float down.
    loadingIcon->setRotation(std::fmod(loadingIcon->getRotation() + dt * LOADING_SPIN, 360.f));
}

}  // namespace kavro
