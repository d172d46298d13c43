/*
 * Steps helicopters frame by frame at 60 Hz and checks rotor animation and tilt, the wreck's fall,
 * turret setup, path following and the rule that lets a gun fire. The first fixture needs no
 * stage: a test builds a helicopter, gives it a path, starts it, steps some frames and reads its
 * public fields. The aiming fixture runs in a game scene and registers a plane as
 * scene()->character, the target the guns are judged against. Order matters in both: the team
 * comes before initComponents, and the path before startMoving. A gun's shotsLeft shows its state,
 * 0 while holding and -1 while firing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "engine/core/Director.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/app/GameUtils.h"
#include "game/combat/AngleHeli.h"
#include "game/combat/Character.h"
#include "game/combat/GameComponent.h"
#include "game/combat/HeliBoss.h"
#include "game/combat/HeliMob.h"
#include "game/combat/Helicopter.h"
#include "game/map/K3DSprite.h"
#include "game/world/GameLayers.h"
#include "game/world/GameScene.h"
#include "game/world/MoveData.h"
#include "support/WorldFixture.h"

namespace {

using engine::Vec2;
using kavro::AngleHeli;
using kavro::GameComponent;
using kavro::GameObject;
using kavro::HeliBoss;
using kavro::Helicopter;
using kavro::HeliMob;
using kavro::LinearMoveData;

constexpr float DT = 1.f / 60.f;

// Sets hasStartPos together with startPos, so the line carries its own start point, and fixes the
// travel time by duration instead of a speed.
LinearMoveData* timedLine(Vec2 from, Vec2 to, float duration) {
    auto* line = LinearMoveData::create();
    line->hasStartPos = true;
    line->startPos = from;
    line->endPos = to;
    line->duration = duration;
    return line;
}

// --- rotor and fall (no stage needed) ------------------------------------------------------

class HelicopterTest : public testing_support::WorldFixture {
protected:
    Helicopter* heli(Vec2 pos = {540.f, 960.f}) {
        Helicopter* h = Helicopter::create();
        addObject(h);
        h->setPosition(pos);
        return h;
    }

    // Rotor image changes over `frames` frames of real time `dt` at a time scale.
    int rotorImageChanges(Helicopter* h, float timeScale, int frames) {
        // The scale stays in force for the whole loop and goes back to 1 at the end, so later
        // steps in the same test run at normal speed.
        setTimeScale(timeScale);
        int changes = 0;
        int last = h->wingFrame;
        for (int i = 0; i < frames; ++i) {
            step(1, DT);
            // Compares with the previous frame, not the first one, so a full cycle back to the
            // starting image still counts. A frame adds at most one change, however far the rotor
            // advanced in it.
            if (h->wingFrame != last) ++changes;
            last = h->wingFrame;
        }
        setTimeScale(1.f);
        return changes;
    }
};

TEST_F(HelicopterTest, StartsAsATurningBodyWithARotorOnTop) {
    Helicopter* h = heli();
    EXPECT_FLOAT_EQ(h->maxRoll, 29.f);
    EXPECT_TRUE(h->levelOut);
    EXPECT_FALSE(h->faceDirection);
    EXPECT_FLOAT_EQ(h->destroyDuration, 2.5f);

    kavro::K3DSprite* wing = h->getWing();
    ASSERT_NE(wing, nullptr);
    EXPECT_EQ(wing->getParent(), h->getBodyNode());
    EXPECT_FLOAT_EQ(wing->maxAngle, 29.f);
    EXPECT_TRUE(wing->isCascadeOpacityEnabled());
    ASSERT_NE(wing->getTexture(), nullptr) << "wing/wing_0.png did not load";

    // Drawn after the fuselage: same z-order, added later.
    const auto& children = h->getBodyNode()->getChildren();
    // Index of a node in the child list. A node that is not there would give children.size(), but
    // the parent check above already proves that the wing is in this list.
    auto pos = [&](const engine::Node* n) { return std::find(children.begin(), children.end(), n) - children.begin(); };
    EXPECT_LE(h->getSprite()->getLocalZOrder(), wing->getLocalZOrder());
    EXPECT_LT(pos(h->getSprite()), pos(wing));
}

TEST_F(HelicopterTest, BodyTextureScalesTheRotorByOnePointFour) {
    std::string error;
    // The body frames come from this atlas, so it has to be loaded before initTexture. The test
    // removes it again at the end to leave the shared cache as it was for other tests.
    ASSERT_TRUE(engine::SpriteFrameCache::getInstance().addSpriteFramesWithFile("aircrafts_7.plist", &error)) << error;
    Helicopter* h = heli();
    kcom::KRect hit(0.3f, 0.1f, 0.4f, 0.8f);
    h->initTexture("aircrafts/heli_1/frame_", 29, 480.f, hit, ".png");
    EXPECT_FLOAT_EQ(h->getWing()->getScaleX(), 1.4f);
    EXPECT_FLOAT_EQ(h->getWing()->getScaleY(), 1.4f);
    EXPECT_FLOAT_EQ(h->getContentSize().height, 480.f);
    engine::SpriteFrameCache::getInstance().removeSpriteFramesFromFile("aircrafts_7.plist");
}

// The expected x is 27 * roll / 29, so full bank moves the rotor 27 points, half bank (14.5) moves
// it 13.5, and -10 gives -270/29, about -9.31. The y offset stays at 54, and the rotor's angle
// equals the roll.
TEST_F(HelicopterTest, RotorSlidesAndTiltsWithTheBank) {
    struct Case {
        float roll;
        bool mirrored;  // left banks of a mirrored frame set flip the body sprite
        Vec2 at;
        float angle;
    };
    // clang-format off
    const Case cases[] = {
        {0.f,   false, {0.f, 54.f},   0.f},
        {29.f,  false, {27.f, 54.f},  29.f},
        {14.5f, false, {13.5f, 54.f}, 14.5f},
        {-29.f, true,  {-27.f, 54.f}, -29.f},
        {-10.f, true,  {-270.f / 29.f, 54.f}, -10.f},
    };
    // clang-format on
    Helicopter* h = heli();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roll);
        h->roll = c.roll;
        // A mirrored body has a negative x scale, yet the expected offset keeps the sign of the
        // roll. If the scale's sign were applied as well, a left bank would push the rotor to the
        // right.
        h->getSprite()->setScaleX(c.mirrored ? -1.f : 1.f);
        h->updateWing(0.f);
        EXPECT_NEAR(h->getWing()->getPositionX(), c.at.x, 1e-4f);
        EXPECT_NEAR(h->getWing()->getPositionY(), c.at.y, 1e-4f);
        EXPECT_FLOAT_EQ(h->getWing()->angle, c.angle);
    }

    // The body sprite's own scale carries over to the rotor place.
    h->roll = 29.f;
    // Size counts but the mirror sign does not: at scale -2 by 2 a full right bank gives 27 * 2 =
    // 54 and 54 * 2 = 108, both positive.
    h->getSprite()->setScaleX(-2.f);
    h->getSprite()->setScaleY(2.f);
    h->updateWing(0.f);
    EXPECT_NEAR(h->getWing()->getPositionX(), 54.f, 1e-4f);
    EXPECT_NEAR(h->getWing()->getPositionY(), 108.f, 1e-4f);
}

// Each run gets a fresh helicopter and covers 60 frames of real time. If the rotor followed scaled
// time, the 0.2 run would show roughly 8 changes instead of nearly the same number as the normal
// one.
TEST_F(HelicopterTest, RotorSpinsAtTheSameRealSpeedInSlowMotion) {
    int normal = rotorImageChanges(heli(), 1.f, 60);
    int slow = rotorImageChanges(heli(), 0.2f, 60);
    // One image per 0.025 s of real time, at most one per frame; the scaled frame time may round either way.
    EXPECT_GE(normal, 36);
    // One second divided by 0.025 s gives 40 changes at the very most. The lower bound of 36
    // leaves room for changes lost to frame rounding.
    EXPECT_LE(normal, 40);
    EXPECT_NEAR(slow, normal, 1);
}

// Records the image after each change until six are collected. The first five must differ from one
// another and the sixth must equal the first, which proves a cycle of exactly five. The 60-frame
// limit ends the loop if the rotor never turns.
TEST_F(HelicopterTest, RotorCyclesThroughFiveImages) {
    Helicopter* h = heli();
    std::vector<const engine::SpriteFrame*> shown;
    int last = h->wingFrame;
    for (int i = 0; i < 60 && shown.size() < 6; ++i) {
        step(1);
        if (h->wingFrame != last) shown.push_back(h->getWing()->getSpriteFrame());
        last = h->wingFrame;
    }
    ASSERT_EQ(shown.size(), 6u);
    for (int i = 0; i < 5; ++i)
        for (int j = i + 1; j < 5; ++j) EXPECT_NE(shown[i], shown[j]) << i << " and " << j;
    EXPECT_EQ(shown[5], shown[0]);
}

TEST_F(HelicopterTest, WreckStopsAndSpinsWhileTheRotorTurns) {
    Helicopter* h = heli({540.f, 960.f});
    h->hasDestroyAnim = true;
    h->setRotation(180.f);
    h->setMoveDatas({timedLine({540.f, 960.f}, {540.f, 400.f}, 4.f)});
    h->startMoving();
    // Moves the helicopter partway down a four-second path first. It therefore still has distance
    // to cover when destroyed, and a wreck that kept flying would show up in the position checks.
    step(10);
    const Vec2 at = h->getPosition();

    h->destroy();
    EXPECT_FALSE(h->isMoving);
    const int imageChanges = rotorImageChanges(h, 1.f, 30);
    // The wreck turns 120 degrees per second: 30 frames are half a second, so 180 becomes 240. The
    // rotor can change at most 20 times in that span, and the check further down accepts 18 or
    // more.
    EXPECT_NEAR(h->getRotation(), 180.f + 120.f * 30 * DT, 0.01f);
    EXPECT_FLOAT_EQ(h->getPositionX(), at.x);
    EXPECT_FLOAT_EQ(h->getPositionY(), at.y);
    EXPECT_GE(imageChanges, 18);

    // Gone once the 2.5 s fall is over, not before.
    auto gone = [&] { return !world().removeQueue.empty() || !world().detached.empty(); };
    // The 30 frames already spent counting rotor images belong to the fall. Together that makes
    // 148 frames, or 2.47 s, just short of the 150 that 2.5 s takes; the next four frames reach
    // 152 and pass the end.
    step(148 - 30);
    EXPECT_FALSE(gone());
    step(4);
    EXPECT_TRUE(gone());
}

// --- team guard ---------------------------------------------------------------------------------

TEST_F(HelicopterTest, TurretsNeedATeamFirst) {
    // Each row hides the concrete type behind two callables, because initComponents is called
    // through the derived class while the loop handles plain GameObject pointers.
    struct Case {
        const char* name;
        std::function<GameObject*()> make;
        std::function<void(GameObject*)> initComponents;
    };
    const Case cases[] = {
        {"HeliMob", [] { return HeliMob::create(); },
         [](GameObject* o) { static_cast<HeliMob*>(o)->initComponents(); }},
        {"AngleHeli", [] { return AngleHeli::create(); },
         [](GameObject* o) { static_cast<AngleHeli*>(o)->initComponents(); }},
        {"HeliBoss", [] { return HeliBoss::create(); },
         [](GameObject* o) { static_cast<HeliBoss*>(o)->initComponents(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* o = add(c.make());
        try {
            c.initComponents(o);
            ADD_FAILURE() << "no exception without a team";
        } catch (const char* message) {
            EXPECT_STREQ(message, "MUST set team before init component");
        }
        EXPECT_TRUE(o->components.empty());

        // Retries on the same object: the refused call must have added no components, and setting
        // the team is enough to make the next call succeed.
        o->team = GameObject::TEAM_ENEMY;
        c.initComponents(o);
        EXPECT_FALSE(o->components.empty());
        for (GameObject* turret : o->components) EXPECT_EQ(turret->team, GameObject::TEAM_ENEMY);
    }
}

TEST_F(HelicopterTest, GunshipGunSitsUnderTheBodyAndHoldsFire) {
    HeliMob* h = add(HeliMob::create());
    h->team = GameObject::TEAM_ENEMY;
    h->initComponents();
    ASSERT_EQ(h->components.size(), 1u);
    GameComponent* gun = h->gun;
    // Ties the gun field to the component list, so both refer to one object and not to two
    // separate turrets.
    ASSERT_EQ(static_cast<GameObject*>(gun), h->components[0]);
    EXPECT_EQ(gun->getLocalZOrder(), -1);
    EXPECT_EQ(gun->pointCollider, 1);
    EXPECT_EQ(gun->shotsLeft, 0);

    const kavro::KBulletInfo& b = gun->currentInfo;
    EXPECT_EQ(b.bulletKind, kavro::KBulletInfo::LINEAR_BULLET);
    EXPECT_EQ(b.impactEffect, kavro::SMALL_EXPLODE);
    EXPECT_FLOAT_EQ(b.impactEffectSize, 128.f);
    EXPECT_FLOAT_EQ(b.damage, 2.f);
    EXPECT_FLOAT_EQ(b.fireInterval, 0.05f);
    EXPECT_EQ(b.burstSize, 10);
    EXPECT_FLOAT_EQ(b.burstPause, 0.3f);
    EXPECT_FLOAT_EQ(b.size, 100.f);
    EXPECT_EQ(b.texture, "bullets/bullet_2");
}

// --- bodies and their paths ----------------------------------------------------------------------

TEST_F(HelicopterTest, GunshipSlidesOnItsCompanionAndKeepsFacingDown) {
    HeliMob* h = add(HeliMob::create());
    EXPECT_FALSE(h->levelOut);
    EXPECT_FLOAT_EQ(h->fireRange, 0.9f * 1920.f);
    h->setPosition(300.f, 1500.f);
    h->setRotation(180.f);
    h->fixedRot = 180.f;
    h->setMoveDatas({timedLine({300.f, 1500.f}, {800.f, 1500.f}, 2.f)});
    // The path is handed to the combo leader: the gunship's own list stays empty and the leader
    // holds the single line. The gunship then moves with its leader while its rotation stays at
    // 180.
    EXPECT_TRUE(h->moveDatas.empty());
    ASSERT_NE(h->getComboLeader(), nullptr);
    EXPECT_EQ(h->getComboLeader()->moveDatas.size(), 1u);

    h->startMoving();
    step(30);
    EXPECT_GT(h->getPositionX(), 300.f);
    EXPECT_FLOAT_EQ(h->getPositionY(), 1500.f);
    EXPECT_FLOAT_EQ(h->getRotation(), 180.f);
    // Facing down and sliding to screen right, the body banks to its own left.
    EXPECT_LT(h->roll, 0.f);
}

TEST_F(HelicopterTest, AngleHeliTurnsWithItsPathAndTiltsTheRotorTheSameFrame) {
    AngleHeli* a = add(AngleHeli::create());
    EXPECT_TRUE(a->levelOut);
    EXPECT_TRUE(a->faceDirection);
    a->setPosition(540.f, 1500.f);
    a->setRotation(180.f);
    auto* turn = kavro::RotMoveData::create();
    turn->speed = 300.f;
    turn->rotSpeed = 90.f;
    turn->targetAngle = 270.f;
    a->setMoveDatas({turn});
    a->startMoving();
    // One frame runs before the comparison starts, so the loop covers frames 2 to 21 of the turn.
    step(1);
    for (int i = 0; i < 20; ++i) {
        step(1);
        // The rotor follows this frame's bank, not the last one.
        ASSERT_FLOAT_EQ(a->getWing()->angle, a->roll) << "frame " << i;
    }
    // A loose bound: after 0.35 s the body only has to be more than five degrees on its way from
    // 180 towards 270.
    EXPECT_GT(a->getRotation(), 185.f);
    EXPECT_GT(a->roll, 0.f);

    // A plain helicopter moves its rotor first, so the rotor shows last frame's bank.
    Helicopter* h = heli({300.f, 1500.f});
    h->setMoveDatas({timedLine({300.f, 1500.f}, {900.f, 1500.f}, 3.f)});
    h->startMoving();
    step(5);
    float before = h->roll;
    step(1);
    // The roll has to change in this frame; otherwise the next check could not tell last frame's
    // bank from the current one.
    EXPECT_NE(h->roll, before);
    EXPECT_FLOAT_EQ(h->getWing()->angle, before);

    // Reuse keeps the body following its path.
    a->reset();
    EXPECT_TRUE(a->faceDirection);
    a->resetForInGamePool();
    EXPECT_TRUE(a->faceDirection);
}

// --- aiming (needs the stage and the player's plane) ---------------------------------------------

class GunshipAimTest : public testing_support::GameSceneFixture {
protected:
    // The base fixture must build the scene first, since the plane goes into its air layer.
    void SetUp() override {
        GameSceneFixture::SetUp();
        plane = kavro::Character::create();
        plane->controlEnabled = false;  // stays where the test puts it
        airLayer()->addChild(plane);
        scene()->character = plane;
    }
    void TearDown() override {
        // Clears the registration before the base fixture takes the scene apart, so the scene does
        // not go down with the plane still set as its character.
        scene()->character = nullptr;
        GameSceneFixture::TearDown();
    }

    template <typename T>
    T* gunship(Vec2 at, float rotation) {
        // The team is set before initComponents, which throws without one. T has to be the
        // concrete type, because create and initComponents are called on it directly.
        T* g = T::create();
        g->team = GameObject::TEAM_ENEMY;
        g->initComponents();
        g->setPosition(at);
        g->setRotation(rotation);
        scene()->getLayers(kavro::AIR_LAYERS)->airLayer->addChild(g);
        return g;
    }
    // Turns a heading into a direction and moves the plane that far along it. From (540, 1500),
    // heading 180 and distance 500 put it straight below at (540, 1000).
    void placePlane(Vec2 from, float heading, float distance) {
        Vec2 n;
        kavro::GameUtils::rotToNormal(heading, n);
        plane->setPosition(from + n * distance);
    }
    size_t bulletsInFlight() const { return scene()->airLayers->bulletLayer->getChildrenCount(); }

    kavro::Character* plane = nullptr;
};

TEST_F(GunshipAimTest, FiresOnlyWhenFacingThePlaneWithinRange) {
    // The rows bracket the limits: 5 degrees off still fires and 11 does not, while 0.89 of a
    // screen height is in range and 0.95 is not, matching a fireRange of 0.9 * 1920 = 1728. A
    // rotation of 540 wraps to 180 and behaves like it, but 355 against 2 counts as 353 apart.
    struct Case {
        float rotation;
        float heading;   // from the gunship to the plane
        float distance;  // in screen heights
        bool fires;
    };
    // clang-format off
    const Case cases[] = {
        {180.f,  185.f, 0.8f,  true},
        {180.f,  175.f, 0.8f,  true},
        {180.f,  191.f, 0.8f,  false},
        {180.f,  169.f, 0.8f,  false},
        {180.f,  185.f, 0.95f, false},
        {180.f,  180.f, 0.89f, true},
        {-180.f, 185.f, 0.8f,  true},   // rotations compare after wrapping into [0, 360)
        {540.f,  185.f, 0.8f,  true},
        {355.f,  2.f,   0.5f,  false},  // 353 apart: no wrap-around near north
        {2.f,    355.f, 0.5f,  false},
        {3.f,    -5.f,  0.5f,  false},
    };
    // clang-format on
    const Vec2 at(540.f, 1000.f);
    for (int type = 0; type < 2; ++type) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (type == 0 ? "HeliMob " : "AngleHeli ") << c.rotation << " vs "
                                            << c.heading << " at " << c.distance);
            GameObject* g = type == 0 ? static_cast<GameObject*>(gunship<HeliMob>(at, c.rotation))
                                      : static_cast<GameObject*>(gunship<AngleHeli>(at, c.rotation));
            // The gun is declared on each concrete class, so it has to be fetched through the
            // matching cast.
            GameComponent* gun = type == 0 ? static_cast<HeliMob*>(g)->gun : static_cast<AngleHeli*>(g)->gun;
            placePlane(at, c.heading, c.distance * 1920.f);
            step(1);
            EXPECT_EQ(gun->shotsLeft, c.fires ? -1 : 0);
            // Takes this row's gunship out of the scene so that the next row is judged with a
            // single one present.
            g->removeFromParent();
        }
    }
}

TEST_F(GunshipAimTest, HeldGunNeverFiresAndAnAimedOneShoots) {
    const Vec2 at(540.f, 1500.f);
    HeliMob* g = gunship<HeliMob>(at, 180.f);
    // 60 degrees off the nose, though well within range, so the angle alone keeps the gun silent
    // for a full second.
    placePlane(at, 120.f, 500.f);
    step(60);
    EXPECT_EQ(bulletsInFlight(), 0u);

    placePlane(at, 182.f, 500.f);
    step(20);
    EXPECT_EQ(g->gun->shotsLeft, -1);
    EXPECT_GT(bulletsInFlight(), 0u);
}

TEST_F(GunshipAimTest, RuleRestsWhileThePlaneIsDown) {
    const Vec2 at(540.f, 1500.f);
    HeliMob* g = gunship<HeliMob>(at, 180.f);
    placePlane(at, 180.f, 500.f);
    step(1);
    // The gun must already be firing here; a gun at 0 would look the same whether the rule ran or
    // rested.
    ASSERT_EQ(g->gun->shotsLeft, -1);

    // The plane going down leaves the gun as it was; so does a plane out of play.
    plane->active = false;
    // Heading 90 is far off the nose, so the rule would set the gun to 0 if it still ran. A value
    // of -1 afterwards therefore shows that it was skipped.
    placePlane(at, 90.f, 500.f);
    step(1);
    EXPECT_EQ(g->gun->shotsLeft, -1);
    scene()->character = nullptr;
    step(1);
    EXPECT_EQ(g->gun->shotsLeft, -1);

    scene()->character = plane;
    plane->active = true;
    // The plane has not moved since, so the drop to 0 comes from the rule running again.
    step(1);
    EXPECT_EQ(g->gun->shotsLeft, 0);
}

}  // namespace
