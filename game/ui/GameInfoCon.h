#pragma once

#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"

namespace engine {
class DrawNode;
namespace ui {
class Layout;
class Text;
}  // namespace ui
}  // namespace engine

namespace kavro {

// The in-game head-up display: the boss clock (real seconds), the score counting up to the
// stage's score, and the player's hit points as text and as a slanted bar. The in-game scene
// creates it, hands it its "gameInfoCon" layout, schedules its update and feeds it.
class GameInfoCon : public engine::Node {
public:
    static constexpr float BAR_WIDTH = 160.f;
    static constexpr float BAR_HEIGHT = 20.f;
    static constexpr float BAR_SLANT = 10.f;
    static constexpr float BAR_Y = 65.f;
    // The bar is drawn at its own size and shown this much larger, to read at a glance.
    static constexpr float BAR_SCALE = 1.5f;
    // Below this share of the total the bar turns red.
    static constexpr float LOW_HP_SHARE = 0.3f;
    // Share of the remaining gap the score and the bar close per second.
    static constexpr float APPROACH_RATE = 3.f;
    static constexpr float FILL_ALPHA = 0.6f;
    // A hit lights the screen edge red for this long; below LOW_HP_SHARE the edge pulses.
    static constexpr float HIT_FLASH_TIME = 0.35f;
    static constexpr float LOW_HP_PULSE_RATE = 4.f;

    static GameInfoCon* create();

    // layout: the view's "gameInfoCon". A null layout gives a display that counts but shows nothing.
    void initView(engine::ui::Layout* layout);

    // The shown score counts up to it; it never counts down.
    void setScore(int score);
    void setTotalHp(float value);
    void setHp(float value);
    void startTimeCount();
    void stopTimeCount();

    void update(float dt) override;

    // --- what is shown, for the scene and for tests -----------------------------------
    engine::ui::Layout* getLayout() const { return layout.get(); }
    engine::Node* getTimeBg() const { return timeBg; }
    engine::ui::Text* getTimeTf() const { return timeTf; }
    engine::ui::Text* getScoreTf() const { return scoreTf; }
    engine::ui::Text* getHpTf() const { return hpTf; }
    engine::DrawNode* getHpFill() const { return hpFill; }
    engine::DrawNode* getHpFrame() const { return hpFrame; }
    float getElapsed() const { return elapsed; }
    bool isTiming() const { return timing; }
    int getShownScore() const { return shownScore; }
    int getShownHp() const { return shownHp; }
    int getShownSeconds() const { return shownSeconds; }
    float getHpAnim() const { return hpAnim; }
    engine::DrawNode* getEdgeGlow() const { return edgeGlow; }
    engine::Node* getTimeLabel() const { return timeLabel; }
    engine::DrawNode* getSlowTint() const { return slowTint; }
    engine::ui::Text* getSlowTf() const { return slowTf; }
    // How strongly the red edge shows, 0..1: the larger of a fresh hit's flash and the low-hit-point pulse.
    float getEdgeStrength() const { return edgeStrength; }

protected:
    GameInfoCon() = default;
    ~GameInfoCon() override;

    void showSeconds();
    void redrawBar();
    void setText(engine::ui::Text* tf, const char* text);
    // Dark copies under a text, so it reads over clouds and bright maps.
    void addOutline(engine::ui::Text* tf);
    void buildEdgeGlow(const engine::Size& size);
    void updateEdgeGlow(float dt);
    // While the game runs slowed: a cool tint over the battlefield and how many slow-downs are left.
    void updateSlowMotion();

    engine::Vec2 barShape[4] = {
        {0.f, 0.f}, {BAR_SLANT, BAR_HEIGHT}, {BAR_SLANT + BAR_WIDTH, BAR_HEIGHT}, {BAR_WIDTH, 0.f}};
    engine::Color4F frameColor{0.f, 0.8f, 1.f, 1.f};
    engine::Color4F fillColor{0.f, 0.8f, 1.f, 0.f};

    float totalHp = 0.f;  // while 0 the bar is left alone
    float hpAnim = 0.f;
    int shownHp = 0;
    int hp = 0;
    float elapsed = 0.f;
    int shownSeconds = 0;
    // Double: in float the approach stalls a point or more short of scores above about 131 000.
    double scoreAnim = 0.;
    int shownScore = 0;
    int targetScore = 0;
    bool timing = false;
    float hitFlash = 0.f;
    float pulsePhase = 0.f;
    float edgeStrength = 0.f;
    int shownSlowLeft = -1;

    engine::RefPtr<engine::ui::Layout> layout;
    engine::Node* timeBg = nullptr;
    engine::ui::Text* timeTf = nullptr;
    engine::ui::Text* scoreTf = nullptr;
    engine::ui::Text* hpTf = nullptr;
    engine::DrawNode* hpFill = nullptr;
    engine::DrawNode* hpFrame = nullptr;
    engine::DrawNode* edgeGlow = nullptr;
    engine::Node* timeLabel = nullptr;
    engine::DrawNode* slowTint = nullptr;
    engine::ui::Text* slowTf = nullptr;
};

}  // namespace kavro
