/*
 * Eases the shown score and hit points toward stored targets and rewrites their widgets as the
 * shown numbers move. The setters record values; update() does the visible work each frame: score,
 * then hit points and bar, then the red edge and the slow-motion notice, and last the clock while
 * it is timing. initView() has to run before anything can be seen, since it looks up the texts and
 * builds the drawn nodes inside the layout. Those widgets are plain pointers that rely on the
 * counted reference held on the layout.
 */
#include "game/ui/GameInfoCon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/Director.h"
#include "engine/render/DrawNode.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "game/app/GameUtils.h"
#include "game/app/KTween.h"
#include "game/combat/Character.h"
#include "game/model/KStringUtils.h"
#include "game/world/GameScene.h"

namespace kavro {

namespace {

constexpr float TIME_POP_DURATION = 1.f;
constexpr float TIME_POP_SCALE = 20.f;
constexpr float OUTLINE_OFFSET = 3.f;
// Eight bands of 14 units make an edge 112 units deep.
constexpr int EDGE_BANDS = 8;
constexpr float EDGE_BAND_WIDTH = 14.f;
constexpr float EDGE_ALPHA = 0.55f;
// Below this the edge is hidden rather than drawn see-through.
constexpr float EDGE_MIN_STRENGTH = 0.01f;
// Floor of the low-hit-point pulse: between beats the edge dims but stays visible.
constexpr float PULSE_LOW = 0.35f;

}  // namespace

GameInfoCon* GameInfoCon::create() {
    return engine::initAndAutorelease(new GameInfoCon());
}

// The body runs before the layout member gives up its reference, so timeTf still points at a live
// text when its tween is removed.
GameInfoCon::~GameInfoCon() {
    // The clock's pop-in tween points at a text of the layout we hold.
    if (timeTf) KTween::getInstance()->removeTween(timeTf);
}

// The outline copies are separate child texts, so they must change together with the text or old
// digits would show behind the new ones. A null text is skipped, which lets callers run without a
// layout.
void GameInfoCon::setText(engine::ui::Text* tf, const char* text) {
    if (!tf) return;
    tf->setString(text);
    for (engine::Node* child : tf->getChildren())
        if (auto* copy = dynamic_cast<engine::ui::Text*>(child)) copy->setString(text);
}

void GameInfoCon::addOutline(engine::ui::Text* tf) {
    if (!tf) return;
    // A second display on the same layout keeps the copies the first one made.
    for (engine::Node* child : tf->getChildren())
        if (dynamic_cast<engine::ui::Text*>(child)) return;
    // Makes the copies fade with the text; otherwise the clock's fade-in would show them at full
    // strength from its start.
    tf->setCascadeOpacityEnabled(true);
    const engine::Vec2 offsets[] = {{OUTLINE_OFFSET, -OUTLINE_OFFSET},
                                    {-OUTLINE_OFFSET, -OUTLINE_OFFSET},
                                    {OUTLINE_OFFSET, OUTLINE_OFFSET},
                                    {-OUTLINE_OFFSET, OUTLINE_OFFSET}};
    // Child positions count from the text's lower left corner, so (3, -3) shifts a copy three
    // units right and down. Order -1 draws it behind the text.
    for (const engine::Vec2& o : offsets) {
        engine::ui::Text* copy = engine::ui::Text::create(tf->getString(), tf->getFontName(), tf->getFontSize());
        copy->setTextColor(engine::Color4B(0, 0, 0, 200));
        copy->setAnchorPoint(engine::Vec2(0.f, 0.f));
        copy->setPosition(o);
        tf->addChild(copy, -1);
    }
}

void GameInfoCon::buildEdgeGlow(const engine::Size& size) {
    // Nested rings that grow see-through toward the middle: a soft red edge from solid rectangles.
    for (int i = 0; i < EDGE_BANDS; ++i) {
        const float in = i * EDGE_BAND_WIDTH, out = in + EDGE_BAND_WIDTH;
        // Squaring the share makes the fade steep at first: band 0 gets alpha 0.55, band 4 has
        // share 0.5 and gets 0.1375, band 7 about 0.009.
        const float share = 1.f - static_cast<float>(i) / EDGE_BANDS;
        const engine::Color4F c(0.9f, 0.f, 0.f, EDGE_ALPHA * share * share);
        edgeGlow->drawSolidRect(engine::Vec2(in, in), engine::Vec2(size.width - in, out), c);
        edgeGlow->drawSolidRect(engine::Vec2(in, size.height - out), engine::Vec2(size.width - in, size.height - in),
                                c);
        // The side strips run only between the bottom and top ones. If they overlapped in the
        // corners, two see-through reds would add up to darker squares.
        edgeGlow->drawSolidRect(engine::Vec2(in, out), engine::Vec2(out, size.height - out), c);
        edgeGlow->drawSolidRect(engine::Vec2(size.width - out, out), engine::Vec2(size.width - in, size.height - out),
                                c);
    }
}

void GameInfoCon::initView(engine::ui::Layout* view) {
    layout.reset(view);
    if (!view) return;
    GameUtils::updateUISize(view);
    timeBg = engine::ui::Helper::seekWidgetByName(view, "timeBg");
    timeTf = engine::ui::Helper::seekWidgetByName<engine::ui::Text>(view, "timeTf");
    scoreTf = engine::ui::Helper::seekWidgetByName<engine::ui::Text>(view, "scoreTf");
    hpTf = engine::ui::Helper::seekWidgetByName<engine::ui::Text>(view, "hpTf");
    timeLabel = engine::ui::Helper::seekWidgetByName(view, "timeLabelTf");
    addOutline(timeTf);
    addOutline(scoreTf);
    addOutline(hpTf);
    addOutline(dynamic_cast<engine::ui::Text*>(timeLabel));
    slowTf = engine::ui::Helper::seekWidgetByName<engine::ui::Text>(view, "slowTf");
    addOutline(slowTf);
    if (slowTf) slowTf->setVisible(false);

    slowTint = engine::DrawNode::create();
    slowTint->drawSolidRect(engine::Vec2(0.f, 0.f),
                            engine::Vec2(view->getContentSize().width, view->getContentSize().height),
                            engine::Color4F(0.2f, 0.45f, 0.85f, 0.18f));
    slowTint->setVisible(false);
    // One step below the edge glow at -10, so the blue tint does not cover a red edge.
    view->addChild(slowTint, -11);

    // Under everything else of the display.
    edgeGlow = engine::DrawNode::create();
    edgeGlow->setVisible(false);
    buildEdgeGlow(view->getContentSize());
    view->addChild(edgeGlow, -10);

    hpFill = engine::DrawNode::create();
    hpFill->setPosition(0.f, BAR_Y);
    hpFill->setScale(BAR_SCALE);
    view->addChild(hpFill);
    hpFrame = engine::DrawNode::create();
    hpFrame->setPosition(0.f, BAR_Y);
    hpFrame->setScale(BAR_SCALE);
    view->addChild(hpFrame);
    // The outline is drawn once with the start colours; from then on the frame colour is see-through and
    // the fill half-covering.
    hpFrame->drawPolygon(barShape, 4, fillColor, 1.f, frameColor);
    frameColor.a = 0.f;
    fillColor.a = FILL_ALPHA;

    if (timeBg) timeBg->setVisible(false);
    if (timeTf) timeTf->setVisible(false);
    if (timeLabel) timeLabel->setVisible(false);
    setText(timeTf, "0");
    // update() writes the score only once it rises above the shown 0, so the starting text has to
    // be set here.
    setText(scoreTf, "0");
    setText(hpTf, "");
}

void GameInfoCon::setScore(int score) {
    targetScore = score;
}

// Also fills the current hit points, without a hit flash. shownHp is left alone, so on a fresh
// display the bar grows from empty.
void GameInfoCon::setTotalHp(float value) {
    totalHp = value;
    hp = static_cast<int>(value);
}

void GameInfoCon::setHp(float value) {
    const int next = static_cast<int>(value);
    // Compares whole points: 50.9 to 50.2 starts no flash, 50.2 to 49.8 does. A hit during a flash
    // restarts it at full length.
    if (next < hp) hitFlash = HIT_FLASH_TIME;
    hp = next;
}

// elapsed is not reset, so a clock started again after a stop goes on from where it stood.
void GameInfoCon::startTimeCount() {
    if (timeBg) timeBg->setVisible(true);
    if (timeLabel) timeLabel->setVisible(true);
    if (timeTf) {
        timeTf->setVisible(true);
        KTween::getInstance()->to(timeTf, TIME_POP_DURATION, SCALE, TIME_POP_SCALE, 1.f, EASE_OUT_CUBIC);
        KTween::getInstance()->to(timeTf, TIME_POP_DURATION, OPACITY, 0.f, 1.f, EASE_OUT_CUBIC);
    }
    timing = true;
}

void GameInfoCon::stopTimeCount() {
    timing = false;
    shownSeconds = static_cast<int>(elapsed);
    showSeconds();
}

void GameInfoCon::showSeconds() {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", shownSeconds);
    setText(timeTf, buf);
}

void GameInfoCon::update(float dt) {
    if (shownScore < targetScore) {
        const double target = targetScore;
        // At 60 frames a second each step closes 5% of the gap: toward 1000 the first two give 50
        // and 97.5, shown as 50 and 97.
        scoreAnim += (target - scoreAnim) * static_cast<double>(dt * APPROACH_RATE);
        // Without the snap, truncation would hold the display one short: 999.95 would show as 999.
        shownScore = target - scoreAnim < 0.1 ? targetScore : static_cast<int>(scoreAnim);
        char buf[16];
        kcom::KStringUtils::getNumInFormat(shownScore, buf, ' ');
        setText(scoreTf, buf);
    }

    // redrawBar() divides by totalHp, so a zero total must not get past here. Hit points move both
    // ways, hence the absolute gap below.
    if (totalHp != 0.f && shownHp != hp) {
        const float target = static_cast<float>(hp);
        hpAnim += (target - hpAnim) * dt * APPROACH_RATE;
        shownHp = std::fabs(target - hpAnim) < 0.1f ? hp : static_cast<int>(hpAnim);
        redrawBar();
        char buf[32];
        // The added 0.1 keeps a total just under a whole number from printing one less: 99.95
        // gives 100.
        std::snprintf(buf, sizeof buf, "%d/%d", shownHp, static_cast<int>(totalHp + 0.1f));
        setText(hpTf, buf);
    }

    updateEdgeGlow(dt);
    updateSlowMotion();

    if (timing) {
        // Real seconds: slow motion scales dt down, the clock does not slow with it.
        engine::Director* director = engine::Director::getInstance();
        const float scale = director->getTimeScale();
        // At scale 0.5 a dt of 0.008 counts as 0.016 seconds. A scale of 0 cannot be divided by,
        // so the director's own delta is used.
        elapsed += scale > 0.f ? dt / scale : director->getDeltaTime();
        if (static_cast<int>(elapsed) != shownSeconds) {
            shownSeconds = static_cast<int>(elapsed);
            showSeconds();
        }
    }
}

void GameInfoCon::updateEdgeGlow(float dt) {
    float flash = 0.f;
    if (hitFlash > 0.f) {
        hitFlash = std::max(0.f, hitFlash - dt);
        // Fades in a straight line: with 0.175 of the 0.35 seconds left the flash is at 0.5.
        flash = hitFlash / HIT_FLASH_TIME;
    }
    float pulse = 0.f;
    // Tests the real hit points, not the eased ones, so the pulse can begin before the bar turns
    // red. It stops at 0 hit points.
    if (totalHp > 0.f && hp > 0 && static_cast<float>(hp) / totalHp < LOW_HP_SHARE) {
        // Wrapping at a full turn keeps the phase small and exact; at rate 4 a beat lasts about
        // 1.57 seconds.
        pulsePhase = std::fmod(pulsePhase + dt * LOW_HP_PULSE_RATE, 2.f * 3.14159265f);
        // Maps the sine's -1..1 onto 0.35..1; a fresh pulse starts near the middle, at about
        // 0.675.
        pulse = PULSE_LOW + (1.f - PULSE_LOW) * 0.5f * (1.f + std::sin(pulsePhase));
    } else {
        pulsePhase = 0.f;
    }
    edgeStrength = std::max(flash, pulse);
    if (!edgeGlow) return;
    edgeGlow->setVisible(edgeStrength > EDGE_MIN_STRENGTH);
    edgeGlow->setOpacity(static_cast<uint8_t>(255.f * std::min(1.f, edgeStrength)));
}

void GameInfoCon::updateSlowMotion() {
    const float scale = engine::Director::getInstance()->getTimeScale();
    // A scale of 0 does not count as slow motion, so neither tint nor text shows then.
    const bool slow = scale > 0.f && scale < 1.f;
    if (slowTint) slowTint->setVisible(slow);
    if (!slowTf) return;
    slowTf->setVisible(slow);
    if (!slow) return;
    // Stays -1 when the current world is not a GameScene or has no character; the text then names
    // no count.
    int left = -1;
    if (auto* scene = dynamic_cast<GameScene*>(GameWorld::current()))
        if (const Character* plane = scene->character)
            left = std::max(0, plane->maxSlowMotionCount - plane->slowMotionCount);
    if (left == shownSlowLeft) return;
    shownSlowLeft = left;
    char buf[48];
    if (left < 0)
        std::snprintf(buf, sizeof buf, "SLOW MOTION");
    else
        std::snprintf(buf, sizeof buf, "SLOW MOTION - %d left", left);
    setText(slowTf, buf);
}

void GameInfoCon::redrawBar() {
    if (hpAnim / totalHp < LOW_HP_SHARE) {
        fillColor.r = 0.8f;
        fillColor.g = 0.f;
        fillColor.b = 0.f;
    } else {
        fillColor.r = 0.f;
        fillColor.g = 0.8f;
        fillColor.b = 1.f;
    }
    fillColor.a = FILL_ALPHA;
    // With a total of 200 and hpAnim at 50, right is 40: points 3 and 2 move to x 40 and 50, which
    // keeps the slant. The share of 0.25 is under 0.3, so this bar is red.
    const float right = hpAnim * BAR_WIDTH / totalHp;
    barShape[3].x = right;
    barShape[2].x = BAR_SLANT + right;
    if (!hpFill) return;
    hpFill->clear();
    hpFill->drawPolygon(barShape, 4, fillColor, 1.f, frameColor);
}

}  // namespace kavro
