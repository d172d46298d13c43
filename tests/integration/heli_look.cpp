// Helicopters drawn for real (SDL_VIDEODRIVER=offscreen gives a GL context through
// Mesa): the rotor sits on the fuselage, turns with the bank and is drawn on top.
// The frame is written to <build>/screenshots/heli_look.png for a look by eye.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Sprite.h"
#include "game/combat/HeliBoss.h"
#include "game/combat/Helicopter.h"
#include "game/map/K3DSprite.h"
#include "support/OffscreenLook.h"

using engine::Vec2;

namespace {

const engine::Color4F kBackground(0.f, 1.f, 0.f, 1.f);

class HeliLook : public testing_support::OffscreenLook {
protected:
    void SetUp() override {
        if (!openLook({kBackground, {"aircrafts_7.plist", "aircrafts_8.plist"}})) return;
        layer_ = buildBattlefield();
    }

    template <typename T>
    T* place(T* h, const char* prefix, float height, Vec2 at, float roll) {
        kcom::KRect hit(0.3f, 0.1f, 0.4f, 0.8f);
        h->separateLeftFrames = true;
        h->initTexture(prefix, 29, height, hit, ".png");
        h->setPosition(at);
        h->setRotation(180.f);
        h->roll = roll;
        layer_->addChild(h);
        return h;
    }

    // Whether the pixel at a design point shows the clear colour.
    bool background(Vec2 p) const { return testing_support::Shot::near(shot_.at(p), kBackground, 7); }

    // Where a point of a node's own space lands in design space.
    static Vec2 onScreen(const engine::Node* n, Vec2 local) { return n->convertToWorldSpace(local); }

    engine::Node* layer_ = nullptr;
    testing_support::Shot shot_;
};

TEST_F(HeliLook, RotorsSitOnTheirBodiesAndAreDrawn) {
    auto* heli = place(kavro::Helicopter::create(), "aircrafts/heli_1/frame_", 480.f, {300.f, 1350.f}, 0.f);
    auto* boss = place(kavro::HeliBoss::create(), "aircrafts/heli_2/frame_", 630.f, {700.f, 650.f}, 20.f);
    step(3);
    shot_ = shoot("heli_look.png");

    for (kavro::Helicopter* h : {static_cast<kavro::Helicopter*>(heli), static_cast<kavro::Helicopter*>(boss)}) {
        SCOPED_TRACE(h == heli ? "helicopter" : "boss");
        kavro::K3DSprite* wing = h->getWing();
        ASSERT_TRUE(wing->hasMesh());
        const engine::Size body = h->getContentSize();
        const Vec2 hub = onScreen(wing, {wing->getContentSize().width * 0.5f, wing->getContentSize().height * 0.5f});
        const Vec2 centre = h->getPosition();
        // The hub is on the fuselage, well inside the body's outline.
        EXPECT_LT(std::abs(hub.x - centre.x), 0.25f * body.width);
        EXPECT_LT(std::abs(hub.y - centre.y), 0.25f * body.height);
        // Something is drawn at the hub, and the rotor disc reaches past the fuselage on both sides.
        EXPECT_FALSE(background(hub));
        const float reach = 0.3f * wing->getContentSize().width * 1.4f * h->getBodyNode()->getScaleX();
        int coveredSides = 0;
        for (float side : {-1.f, 1.f}) coveredSides += background(hub + Vec2(side * reach, 0.f)) ? 0 : 1;
        EXPECT_EQ(coveredSides, 2);
    }
}

}  // namespace
