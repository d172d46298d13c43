#include <gtest/gtest.h>

#include "engine/render/DrawNode.h"
#include "engine/render/NullRenderer.h"
#include "game/stage/InGame.h"
#include "game/world/GameScene.h"
#include "support/WorldFixture.h"

namespace {

using kavro::GameScene;

// Remembers where it was last drawn.
class Probe : public engine::Node {
public:
    static Probe* create() { return engine::initAndAutorelease(new Probe()); }
    void draw(engine::Renderer*, const engine::AffineTransform& t) override { drawnAt = {t.tx, t.ty}; }
    engine::Vec2 drawnAt{-1.f, -1.f};
};

// The plane's hit moves what is drawn of the battlefield for a moment and flashes it; the world itself, and so
// everything simulated, stays where it was.
class HitFeedbackTest : public testing_support::GameSceneFixture {
protected:
    void SetUp() override {
        GameSceneFixture::SetUp();
        probe = Probe::create();
        probe->setPosition(300.f, 400.f);
        airLayer()->addChild(probe);
        scene()->setTotalHp(100.f);
        scene()->setHp(100);
    }
    // One frame drawn: where the probe was drawn, and where the world has it.
    std::pair<engine::Vec2, engine::Vec2> draw() {
        scene()->visit(&renderer, engine::AffineTransform::identity());
        return {probe->drawnAt, probe->convertToWorldSpace(engine::Vec2(0.f, 0.f))};
    }

    Probe* probe = nullptr;
    engine::NullRenderer renderer;
};

TEST_F(HitFeedbackTest, AHitShakesTheDrawingOnlyAndFlashesBriefly) {
    const auto [still, world] = draw();
    EXPECT_FLOAT_EQ(still.x, world.x);
    EXPECT_FLOAT_EQ(still.y, world.y);
    ASSERT_NE(scene()->getHitFlash(), nullptr);
    EXPECT_FALSE(scene()->getHitFlash()->isVisible());

    scene()->setHp(90);
    step(2);
    EXPECT_TRUE(scene()->getHitFlash()->isVisible());
    float moved = 0.f;
    for (int i = 0; i < 6; ++i) {
        const engine::Vec2 before = scene()->getStageRun()->getPosition();
        const auto [drawn, at] = draw();
        moved = std::max(moved, std::fabs(drawn.x - at.x) + std::fabs(drawn.y - at.y));
        EXPECT_FLOAT_EQ(at.x, world.x) << "the world moved";
        EXPECT_FLOAT_EQ(at.y, world.y) << "the world moved";
        EXPECT_EQ(scene()->getStageRun()->getPosition(), before);
        step(1);
    }
    EXPECT_GT(moved, 4.f);
    EXPECT_FALSE(scene()->getHitFlash()->isVisible()) << "the flash is over in a tenth of a second";

    step(static_cast<int>(GameScene::HIT_SHAKE_TIME * 60.f));
    EXPECT_FLOAT_EQ(scene()->hitShakeLeft, 0.f);
    const auto [after, again] = draw();
    EXPECT_FLOAT_EQ(after.x, again.x);
    EXPECT_FLOAT_EQ(after.y, again.y);
}

// Healing is not a hit; slow motion does not stretch the shake, which runs in real time.
TEST_F(HitFeedbackTest, OnlyLostHitPointsShakeAndTheShakeKeepsRealTime) {
    scene()->setHp(120);
    EXPECT_FLOAT_EQ(scene()->hitShakeLeft, 0.f);
    setTimeScale(0.2f);
    scene()->setHp(110);
    EXPECT_FLOAT_EQ(scene()->hitShakeLeft, GameScene::HIT_SHAKE_TIME);
    step(static_cast<int>(GameScene::HIT_SHAKE_TIME * 60.f) + 2);
    EXPECT_FLOAT_EQ(scene()->hitShakeLeft, 0.f);
    setTimeScale(1.f);
}

}  // namespace
