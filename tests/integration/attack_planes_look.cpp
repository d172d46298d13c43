// The five attack planes drawn for real (SDL_VIDEODRIVER=offscreen gives a GL context
// through Mesa), nose down as they fly in, each with its own frame set and size.
// The frame is written to <build>/screenshots/attack_planes_look.png for a look by eye.
#include <gtest/gtest.h>

#include "game/combat/ArrowPlane.h"
#include "game/combat/Boomer.h"
#include "game/combat/JetPlane.h"
#include "game/combat/RangePlane.h"
#include "game/combat/SimpleRangePlane.h"
#include "support/OffscreenLook.h"

using engine::Vec2;

namespace {

const engine::Color4F kBackground(0.f, 0.f, 1.f, 1.f);

class AttackPlanesLook : public testing_support::OffscreenLook {
protected:
    void SetUp() override {
        if (!openLook({kBackground, {"aircrafts_2.plist", "aircrafts_5.plist", "aircrafts_9.plist"}})) return;
        layer_ = buildBattlefield();
    }

    // Placed as the stage catalogue sizes them, heading down the screen, banked by `roll`.
    kavro::AngleObject* place(kavro::AngleObject* p, const char* prefix, float height, Vec2 at, float roll) {
        kcom::KRect hit(0.2f, 0.2f, 0.6f, 0.4f);
        p->initTexture(prefix, 29, height, hit, ".png");
        p->setPosition(at);
        p->setRotation(180.f);
        p->roll = roll;
        p->updateTexture();
        layer_->addChild(p);
        return p;
    }

    // Whether the pixel at a design point shows the clear colour.
    bool background(Vec2 p) const { return testing_support::Shot::near(shot_.at(p), kBackground, 7); }

    engine::Node* layer_ = nullptr;
    testing_support::Shot shot_;
};

TEST_F(AttackPlanesLook, FivePlanesAreDrawnWithTheirOwnFrames) {
    auto* jet = kavro::JetPlane::create();
    jet->separateLeftFrames = true;
    auto* boomer = kavro::Boomer::create();
    auto* range = kavro::RangePlane::create();
    auto* big = kavro::SimpleRangePlane::create();
    big->maxRoll = 0.f;
    auto* arrow = kavro::ArrowPlane::create();
    arrow->maxRoll = 0.f;
    struct Row {
        const char* name;
        kavro::AngleObject* plane;
        const char* prefix;
        float height;
        Vec2 at;
        float roll;
    };
    const Row rows[] = {
        {"jet banking left", jet, "aircrafts/Mig29/frame_", 250.f, {270.f, 1550.f}, -15.f},
        {"bomber", boomer, "aircrafts/B2/frame_", 220.f, {740.f, 1550.f}, 10.f},
        {"range plane", range, "aircrafts/F16/frame_", 250.f, {270.f, 950.f}, 0.f},
        {"simple range plane", big, "aircrafts/A130/frame_", 350.f, {810.f, 950.f}, 0.f},
        {"arrow plane", arrow, "aircrafts/su37/frame_", 300.f, {540.f, 400.f}, 0.f},
    };
    for (const Row& r : rows) place(r.plane, r.prefix, r.height, r.at, r.roll);
    step(3);
    shot_ = shoot("attack_planes_look.png");

    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.plane->getContentSize().height, r.height);
        EXPECT_FALSE(background(r.at)) << "the fuselage is drawn";
        // Nothing is drawn far beside it.
        EXPECT_TRUE(background(r.at + Vec2(0.f, 0.5f * r.height + 60.f)));
    }
    EXPECT_TRUE(background({540.f, 1250.f})) << "between the rows";
}

}  // namespace
