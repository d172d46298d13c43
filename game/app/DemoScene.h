#pragma once

#include <string>

#include "engine/core/Math.h"
#include "game/app/BaseGameScene.h"

namespace engine {
class Node;
namespace ui {
class Button;
}
}  // namespace engine

namespace kavro {

// An engine showcase (`brontel --demo`) that needs no generated art: its atlas is painted in memory.
// Everything a screenshot test looks for is fixed here. Positions are design units (1080 x 1920, origin
// lower left); on the default 540 x 960 window one design unit is half a pixel.
//
//   first scene, from the start until SWITCH_AFTER seconds:
//     RED_POS     sprite "demo/red"   colour RED_TEXEL,   SPRITE_SIZE square
//     GREEN_POS   sprite "demo/green" colour GREEN_TEXEL
//     PROBE_POS   sprite "demo/probe" colour PROBE_TEXEL, standard program
//     HIGHLIGHT_POS  the same frame with GameUtils::highlightProgram: shows HIGHLIGHT_TEXEL
//     a white sprite "demo/white" tweened along y = TWEEN_Y between TWEEN_FROM_X and TWEEN_TO_X
//     a Button at BUTTON_POS (title "press", pressed-label shift BUTTON_LABEL_SHIFT), a Label at LABEL_POS
//   then a black TransitionFade of FADE_DURATION seconds (darkest at its middle) to
//   the second scene: GREEN_TEXEL at RED_POS and RED_TEXEL at GREEN_POS (the two swapped), nothing else lit
//   except its Label.
class DemoScene : public BaseGameScene {
public:
    static constexpr const char* DEFAULT_DEMO = "showcase";
    // The game-world demo; the application builds it (it lives in game/world).
    static constexpr const char* WORLD_DEMO = "world";
    static constexpr const char* COMBAT_DEMO = "combat";
    static bool isKnownDemo(const std::string& name) {
        return name == DEFAULT_DEMO || name == WORLD_DEMO || name == COMBAT_DEMO;
    }

    static constexpr const char* ATLAS_KEY = "demo/atlas";
    static constexpr int ATLAS_SIZE = 128;  // pixels, square

    static constexpr float SPRITE_SIZE = 160.f;  // a 16-pixel frame scaled by 10
    static constexpr engine::Vec2 RED_POS{270.f, 1500.f};
    static constexpr engine::Vec2 GREEN_POS{810.f, 1500.f};
    static constexpr engine::Vec2 PROBE_POS{270.f, 1100.f};
    static constexpr engine::Vec2 HIGHLIGHT_POS{810.f, 1100.f};
    static constexpr float TWEEN_Y = 700.f;
    static constexpr float TWEEN_FROM_X = 200.f;
    static constexpr float TWEEN_TO_X = 880.f;
    static constexpr float TWEEN_DURATION = 1.f;
    static constexpr engine::Vec2 BUTTON_POS{540.f, 380.f};
    static constexpr engine::Vec2 BUTTON_LABEL_SHIFT{3.f, -2.f};
    static constexpr engine::Vec2 LABEL_POS{540.f, 1800.f};

    static constexpr engine::Color4B RED_TEXEL{220, 40, 40, 255};
    static constexpr engine::Color4B GREEN_TEXEL{40, 200, 60, 255};
    static constexpr engine::Color4B PROBE_TEXEL{51, 102, 204, 255};
    // PROBE_TEXEL through the highlight program: red x 1.3 lifted to 0.5, green kept, blue x 0.9.
    static constexpr engine::Color4B HIGHLIGHT_TEXEL{128, 102, 184, 255};
    static constexpr engine::Color4B WHITE_TEXEL{255, 255, 255, 255};

    static constexpr float SWITCH_AFTER = 1.f;
    static constexpr float FADE_DURATION = 1.f;

    // Null for an unknown name.
    static DemoScene* create(const std::string& name = DEFAULT_DEMO);
    // Paints the atlas and registers its frames (again only when missing).
    static bool registerAtlas();

    bool init() override;
    void onEnter() override;
    // Drops the scene's own tween: the tween engine keeps plain pointers, and a scene replaced
    // without preOnExit (directly by the engine) would leave it pointing at a freed node.
    void onExit() override;
    void update(float dt) override;

    engine::Node* getTweenedNode() const { return tweened_; }
    engine::ui::Button* getButton() const { return button_; }
    bool hasSwitched() const { return switched_; }

protected:
    DemoScene() = default;

private:
    void startTween(bool forward);

    engine::Node* tweened_ = nullptr;
    engine::ui::Button* button_ = nullptr;
    float elapsed_ = 0.f;
    bool switched_ = false;
};

// The scene the showcase fades into.
class DemoSecondScene : public BaseGameScene {
public:
    static DemoSecondScene* create();
    bool init() override;

protected:
    DemoSecondScene() = default;
};

}  // namespace kavro
