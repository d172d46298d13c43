#include "game/ui/GameInfoCon.h"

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
#include "game/model/KStringUtils.h"

namespace kavro {

namespace {

constexpr float TIME_POP_DURATION = 1.f;
constexpr float TIME_POP_SCALE = 20.f;

void setText(engine::ui::Text* tf, const char* text) {
    if (tf) tf->setString(text);
}

}  // namespace

GameInfoCon* GameInfoCon::create() {
    return engine::initAndAutorelease(new GameInfoCon());
}

GameInfoCon::~GameInfoCon() {
    // The clock's pop-in tween points at a text of the layout we hold.
    if (timeTf) KTween::getInstance()->removeTween(timeTf);
}

void GameInfoCon::initView(engine::ui::Layout* view) {
    layout.reset(view);
    if (!view) return;
    GameUtils::updateUISize(view);
    timeBg = engine::ui::Helper::seekWidgetByName(view, "timeBg");
    timeTf = engine::ui::Helper::seekWidgetByName<engine::ui::Text>(view, "timeTf");
    scoreTf = engine::ui::Helper::seekWidgetByName<engine::ui::Text>(view, "scoreTf");
    hpTf = engine::ui::Helper::seekWidgetByName<engine::ui::Text>(view, "hpTf");

    hpFill = engine::DrawNode::create();
    hpFill->setPosition(0.f, BAR_Y);
    view->addChild(hpFill);
    hpFrame = engine::DrawNode::create();
    hpFrame->setPosition(0.f, BAR_Y);
    view->addChild(hpFrame);
    // The outline is drawn once with the start colours; from then on the frame colour is see-through and
    // the fill half-covering.
    hpFrame->drawPolygon(barShape, 4, fillColor, 1.f, frameColor);
    frameColor.a = 0.f;
    fillColor.a = FILL_ALPHA;

    if (timeBg) timeBg->setVisible(false);
    if (timeTf) timeTf->setVisible(false);
    setText(timeTf, "0");
    setText(scoreTf, "0");
    setText(hpTf, "");
}

void GameInfoCon::setScore(int score) {
    targetScore = score;
}

void GameInfoCon::setTotalHp(float value) {
    totalHp = value;
    hp = static_cast<int>(value);
}

void GameInfoCon::setHp(float value) {
    hp = static_cast<int>(value);
}

void GameInfoCon::startTimeCount() {
    if (timeBg) timeBg->setVisible(true);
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
        scoreAnim += (target - scoreAnim) * static_cast<double>(dt * APPROACH_RATE);
        shownScore = target - scoreAnim < 0.1 ? targetScore : static_cast<int>(scoreAnim);
        char buf[16];
        kcom::KStringUtils::getNumInFormat(shownScore, buf, ' ');
        setText(scoreTf, buf);
    }

    if (totalHp != 0.f && shownHp != hp) {
        const float target = static_cast<float>(hp);
        hpAnim += (target - hpAnim) * dt * APPROACH_RATE;
        shownHp = std::fabs(target - hpAnim) < 0.1f ? hp : static_cast<int>(hpAnim);
        redrawBar();
        char buf[32];
        std::snprintf(buf, sizeof buf, "%d/%d", shownHp, static_cast<int>(totalHp + 0.1f));
        setText(hpTf, buf);
    }

    if (timing) {
        // Real seconds: slow motion scales dt down, the clock does not slow with it.
        engine::Director* director = engine::Director::getInstance();
        const float scale = director->getTimeScale();
        elapsed += scale > 0.f ? dt / scale : director->getDeltaTime();
        if (static_cast<int>(elapsed) != shownSeconds) {
            shownSeconds = static_cast<int>(elapsed);
            showSeconds();
        }
    }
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
    const float right = hpAnim * BAR_WIDTH / totalHp;
    barShape[3].x = right;
    barShape[2].x = BAR_SLANT + right;
    if (!hpFill) return;
    hpFill->clear();
    hpFill->drawPolygon(barShape, 4, fillColor, 1.f, frameColor);
}

}  // namespace kavro
