#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Ref.h"

namespace engine::ui {
class Button;
class Layout;
class Text;
}  // namespace engine::ui

namespace kavro {

// The scene's prepared popups (message, yes/no, name entry, rating, loading) from its
// "popups" layout. One is shown at a time, over a layer that takes every touch; its
// buttons hide it and run the action the last show call handed in.
class PopupManager : public engine::Node {
public:
    using Action = std::function<void()>;

    static PopupManager* create();

    // layout: the scene's "popups". Hides it and every popup in it, wires the buttons and
    // starts the loading icon's spin. A null layout leaves the manager without popups.
    void initPopups(engine::ui::Layout* layout);

    // An empty action clears that slot; the slot keeps its action until the next show call.
    void showOkPopup(const std::string& message, Action onOk = nullptr);
    void showYesNoPopup(const std::string& message, Action onYes, Action onNo, const std::string& yesCaption);
    // The caller's onYes reads "namePopup"/"nameTf" itself.
    void showNamePopup(Action onYes, Action onNo, const std::string& yesCaption);
    void showRatingPopup(Action onYes, Action onNo = nullptr);
    void showLoadingPopup();
    // Leaves the layer up when another popup has been shown over the loading one since.
    void hideLoadingPopup();

    void update(float dt) override;

    // Degrees per second of the loading icon.
    static constexpr float LOADING_SPIN = 360.f;
    // Captions and messages shrink to their box, down to this size.
    static constexpr float MIN_FONT_SIZE = 16.f;

    engine::ui::Layout* getPopupLayer() const { return popupLayer.get(); }
    // A popup of the layer by name ("okPopup", ...), or null.
    engine::Node* getPopup(const std::string& name) const;
    engine::Node* getLoadingIcon() const { return loadingIcon; }
    bool hasConfirmAction() const { return static_cast<bool>(confirmAction); }
    bool hasCancelAction() const { return static_cast<bool>(cancelAction); }

protected:
    PopupManager() = default;
    ~PopupManager() override;

    engine::RefPtr<engine::ui::Layout> popupLayer;
    engine::Node* loadingIcon = nullptr;  // inside popupLayer
    Action confirmAction;
    Action cancelAction;

private:
    // A text, the font size the layout gave it (each show starts from it again) and the box it must fit.
    struct FittedText {
        engine::ui::Text* text = nullptr;
        float baseSize = 0.f;
        engine::Size box;
    };

    // Hides the other popups, shows this one and the layer.
    void showOnly(engine::Node* popup);
    void hidePopup(engine::Node* popup);
    void onButton(engine::Node* popup, bool confirm);
    void wireButton(engine::Node* popup, const char* name, bool confirm);
    static void setFitted(const FittedText& tf, const std::string& text);

    engine::Node* okPopup = nullptr;
    engine::Node* yesNoPopup = nullptr;
    engine::Node* namePopup = nullptr;
    engine::Node* ratingPopup = nullptr;
    engine::Node* loadingPopup = nullptr;
    FittedText okMessage, yesNoMessage, yesNoCaption, nameCaption;
    std::vector<engine::RefPtr<engine::ui::Button>> buttons;  // wired to us; unwired when we go
};

}  // namespace kavro
