/*
 * Checks the geometry helpers of the game against hand-worked numbers: rectangle hit tests, colour
 * splitting, angles and directions, easing, Bezier curves, random values and conversion between
 * node spaces. Most tests run a table of inputs and expected results through free functions that
 * return a value or fill an output argument. Angles are in degrees, with 0 along +y and growing
 * clockwise, and the rotation tests share that convention. Tests that create engine nodes or
 * points derive from the engine fixture, and the space conversion tests also depend on a global
 * scene pointer that is set before each test and cleared after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>

#include "engine/core/Node.h"
#include "game/app/BaseGameScene.h"
#include "game/app/GameUtils.h"
#include "game/world/KPoint.h"
#include "game/world/KRect.h"
#include "support/EngineFixture.h"

namespace GU = kavro::GameUtils;
using engine::Vec2;
using kcom::KRect;

namespace {

class KRectPoints : public testing_support::EngineFixture {};

TEST_F(KRectPoints, ContainsPointWithEdgesIncluded) {
    struct Case {
        float x, y, inset;
        bool inside;
    };
    // An inset of -1 selects the overloads without an inset. Otherwise the inset is a fraction of
    // the size cut from each side: 0.25 of 100 by 50 removes 25 and 12.5, leaving x from 35 to 85
    // and y from 32.5 to 57.5, edges included.
    const Case cases[] = {
        {10.f, 20.f, -1.f, true},    {110.f, 70.f, -1.f, true},   {110.5f, 70.f, -1.f, false},
        {9.99f, 40.f, -1.f, false},  {50.f, 70.01f, -1.f, false}, {35.f, 32.5f, 0.25f, true},
        {85.f, 57.5f, 0.25f, true},  {34.f, 40.f, 0.25f, false},  {60.f, 32.f, 0.25f, false},
        {85.1f, 40.f, 0.25f, false}, {10.f, 20.f, 0.f, true},     {110.f, 70.f, 0.f, true},
    };
    KRect r(10.f, 20.f, 100.f, 50.f);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ") inset " << c.inset);
        if (c.inset < 0.f) {
            EXPECT_EQ(r.containsPoint(c.x, c.y), c.inside);
            EXPECT_EQ(r.containsPoint(Vec2(c.x, c.y)), c.inside);
            engine::RefPtr<kcom::KPoint> p(kcom::KPoint::create(c.x, c.y));
            EXPECT_EQ(r.containsPoint(*p), c.inside);
        } else {
            EXPECT_EQ(r.containsPoint(c.x, c.y, c.inset), c.inside);
            EXPECT_EQ(r.containsPoint(Vec2(c.x, c.y), c.inset), c.inside);
        }
    }
}

TEST(KRect, ShapesWorkThroughTheBaseClass) {
    // Held through the base pointer so that the calls must reach the rectangle's own overrides.
    std::shared_ptr<kcom::KShape> shape = std::make_shared<KRect>(0.f, 0.f, 10.f, 10.f);
    EXPECT_EQ(shape->type, kcom::KShape::TYPE_RECT);
    EXPECT_TRUE(shape->containsPoint(5.f, 5.f));
    EXPECT_FALSE(shape->containsPoint(Vec2(11.f, 5.f)));
    // The copy moves the rectangle to 100..101 on both axes, so the point that was inside before
    // must now miss.
    shape->copyFrom(KRect(100.f, 100.f, 1.f, 1.f));
    EXPECT_FALSE(shape->containsPoint(5.f, 5.f));
    EXPECT_TRUE(shape->containsPoint(100.5f, 100.5f));
}

TEST(KRect, CopyFromTakesGeometryButKeepsType) {
    KRect a(1.f, 2.f, 3.f, 4.f);
    KRect b;
    // A value unlike the one the constructor sets, so that a copy which also took the type would
    // show.
    b.type = 7;
    b.copyFrom(a);
    EXPECT_EQ(b.type, 7);
    EXPECT_EQ(b.x, 1.f);
    EXPECT_EQ(b.y, 2.f);
    EXPECT_EQ(b.width, 3.f);
    EXPECT_EQ(b.height, 4.f);
}

// Zero area is not enough to be empty: one non-zero field, even a negative one, makes the
// rectangle count as set.
TEST(KRect, EmptyOnlyWhenAllFourAreZero) {
    EXPECT_TRUE(KRect().isEmpty());
    EXPECT_FALSE(KRect(0.f, 0.f, 0.f, 1.f).isEmpty());
    EXPECT_FALSE(KRect(1.f, 0.f, 0.f, 0.f).isEmpty());
    EXPECT_FALSE(KRect(0.f, -0.5f, 0.f, 0.f).isEmpty());
}

TEST(HexToColor, SplitsChannelsAndIsOpaque) {
    const std::pair<int, engine::Color4F> cases[] = {
        {0xFF8000, {1.f, 128.f / 255.f, 0.f, 1.f}},
        {0x00FF00, {0.f, 1.f, 0.f, 1.f}},
        {0x0000FF, {0.f, 0.f, 1.f, 1.f}},
        {0x000000, {0.f, 0.f, 0.f, 1.f}},
    };
    for (const auto& c : cases) {
        // Both colours start at 0.3 in every channel, so a channel left unwritten, alpha included,
        // fails the comparison.
        engine::Color4F a{0.3f, 0.3f, 0.3f, 0.3f}, b{0.3f, 0.3f, 0.3f, 0.3f};
        kcom::KShape::hexToColor(c.first, a);
        GU::hexToColor(c.first, b);
        EXPECT_EQ(a, c.second) << std::hex << c.first;
        EXPECT_EQ(b, c.second) << std::hex << c.first;
    }
}

TEST(GameUtilsGeometry, NormallizeGivesUnitDirectionOrZero) {
    // Starts non-zero to prove that two equal points write a zero vector instead of leaving the
    // output alone or dividing by zero.
    Vec2 out(9.f, 9.f);
    GU::normallize(Vec2(5.f, 5.f), Vec2(5.f, 5.f), out);
    EXPECT_EQ(out, Vec2(0.f, 0.f));
    // The direction runs from the first point to the second: (3, 4) has length 5, giving (0.6,
    // 0.8).
    GU::normallize(Vec2(1.f, 1.f), Vec2(4.f, 5.f), out);
    EXPECT_FLOAT_EQ(out.x, 0.6f);
    EXPECT_FLOAT_EQ(out.y, 0.8f);
}

TEST(GameUtilsGeometry, NormalToRotCoversTheFourQuadrants) {
    const float h = std::sqrt(0.5f);
    // Results lie in [-90, 270), so the lower left diagonal is 225 and not -135, while straight
    // left is -90 and not 270.
    const std::pair<Vec2, float> cases[] = {
        {{0.f, 1.f}, 0.f}, {{1.f, 0.f}, 90.f}, {{0.f, -1.f}, 180.f}, {{-1.f, 0.f}, -90.f},
        {{-h, -h}, 225.f}, {{-h, h}, -45.f},   {{h, h}, 45.f},       {{h, -h}, 135.f},
    };
    for (const auto& c : cases) {
        const float r = GU::normalToRot(c.first);
        EXPECT_NEAR(r, c.second, 1e-3f) << "(" << c.first.x << ", " << c.first.y << ")";
        EXPECT_GE(r, -90.f);
        EXPECT_LT(r, 270.f);
    }
}

TEST(GameUtilsGeometry, RotToNormalIsTheInverseOfNormalToRot) {
    const std::pair<float, Vec2> cases[] = {
        {0.f, {0.f, 1.f}}, {90.f, {1.f, 0.f}}, {180.f, {0.f, -1.f}}, {-90.f, {-1.f, 0.f}}, {270.f, {-1.f, 0.f}},
    };
    for (const auto& c : cases) {
        Vec2 n;
        GU::rotToNormal(c.first, n);
        EXPECT_NEAR(n.x, c.second.x, 1e-6f) << c.first;
        EXPECT_NEAR(n.y, c.second.y, 1e-6f) << c.first;
    }
    // The steps run from -89 to 268 and stay clear of the seam, where -90 and 270 share one
    // direction and rounding could shift the result by a full turn.
    for (float rot = -89.f; rot < 270.f; rot += 7.f) {
        Vec2 n;
        GU::rotToNormal(rot, n);
        EXPECT_NEAR(GU::normalToRot(n), rot, 2e-3f);
    }
}

TEST(GameUtilsGeometry, GetRotDirTakesTheShortWay) {
    struct Case {
        float from, to;
        int dir;
    };
    // The sign is that of the difference wrapped to half a turn: 350 to 10 is +20, so 1. Exactly
    // 180 counts as positive, 181 becomes -179, and a full turn gives 0.
    const Case cases[] = {
        {350.f, 10.f, 1}, {10.f, 350.f, -1}, {-90.f, 270.f, 0}, {0.f, 90.f, 1},     {90.f, 0.f, -1},
        {0.f, 180.f, 1},  {0.f, 181.f, -1},  {-10.f, 10.f, 1},  {170.f, -170.f, 1}, {45.f, 45.f, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(GU::getRotDir(c.from, c.to), c.dir) << c.from << " -> " << c.to;
}

class NodeRotations : public testing_support::EngineFixture {};

TEST_F(NodeRotations, AddUpTheAncestorsWithWrap) {
    engine::RefPtr<engine::Node> root(engine::Node::create());
    engine::Node* parent = engine::Node::create();
    engine::Node* node = engine::Node::create();
    root->addChild(parent);
    parent->addChild(node);
    root->setRotation(90.f);
    parent->setRotation(100.f);
    node->setRotation(15.f);

    // Only the ancestors' rotations are added; the node's own 15 is left out.
    EXPECT_FLOAT_EQ(GU::convertRotNodeToWorld(200.f, node), 30.f);   // 300, then 390 -> 30
    EXPECT_FLOAT_EQ(GU::convertRotNodeToWorld(-500.f, node), 50.f);  // -400 -> -40, then 50
    // This direction also subtracts the node's own rotation, giving 45, so the two functions are
    // not exact inverses.
    EXPECT_FLOAT_EQ(GU::convertRotWorldToNode(250.f, node), 250.f - 190.f - 15.f);

    parent->setRotation(-300.f);
    root->setRotation(-200.f);
    // -300, then -500 -> -140; no final wrap on the difference.
    EXPECT_FLOAT_EQ(GU::convertRotWorldToNode(0.f, node), 140.f - 15.f);
}

TEST(GameUtilsGeometry, EaseInOutCubicKnownPoints) {
    // The last pair shows that time is not clamped: 1.5 runs past the end to 150.
    const std::pair<float, float> cases[] = {{0.f, 0.f},      {0.25f, 6.25f}, {0.5f, 50.f},
                                             {0.75f, 93.75f}, {1.f, 100.f},   {1.5f, 150.f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(GU::easeInOutCubic(c.first, 0.f, 100.f, 1.f), c.second) << c.first;
    // The third argument is the end value, not the change: halfway from 20 to 10 is 15.
    EXPECT_FLOAT_EQ(GU::easeInOutCubic(1.f, 20.f, 10.f, 2.f), 15.f);
}

TEST(GameUtilsGeometry, BezierCurvesStartAndEndOnTheirEndPoints) {
    const Vec2 p0(1.f, 2.f), p1(40.f, -7.f), p2(-3.f, 90.f), p3(12.f, 12.f);
    Vec2 out;
    GU::bezier3(p0, p1, p2, 0.f, out);
    EXPECT_EQ(out, p0);
    GU::bezier3(p0, p1, p2, 1.f, out);
    EXPECT_EQ(out, p2);
    // At one half the weights are 1/4, 1/2, 1/4, so y is half of 100.
    GU::bezier3(Vec2(0.f, 0.f), Vec2(50.f, 100.f), Vec2(100.f, 0.f), 0.5f, out);
    EXPECT_FLOAT_EQ(out.x, 50.f);
    EXPECT_FLOAT_EQ(out.y, 50.f);

    GU::bezier4(p0, p1, p2, p3, 0.f, out);
    EXPECT_EQ(out, p0);
    GU::bezier4(p0, p1, p2, p3, 1.f, out);
    EXPECT_EQ(out, p3);
    // The weights are 1/8, 3/8, 3/8, 1/8, so y is 37.5 + 37.5 = 75.
    GU::bezier4(Vec2(0.f, 0.f), Vec2(0.f, 100.f), Vec2(100.f, 100.f), Vec2(100.f, 0.f), 0.5f, out);
    EXPECT_FLOAT_EQ(out.x, 50.f);
    EXPECT_FLOAT_EQ(out.y, 75.f);
}

TEST(GameUtilsGeometry, RandomFollowsTheSeededGeneratorInThousandths) {
    srand48(1234);
    std::vector<long> raw;
    for (int i = 0; i < 200; ++i) raw.push_back(lrand48());
    // Seeding again replays the recorded sequence, so each call must take exactly one draw from
    // the shared generator.
    srand48(1234);
    std::set<float> distinct;
    for (int i = 0; i < 200; ++i) {
        const float r = GU::random();
        EXPECT_EQ(r, static_cast<float>(raw[static_cast<size_t>(i)] % 1000) / 1000.f);
        EXPECT_GE(r, 0.f);
        EXPECT_LE(r, 0.999f);
        EXPECT_NEAR(r * 1000.f, std::round(r * 1000.f), 1e-3f);
        distinct.insert(r);
    }
    // Repeats are expected with 200 draws over 1000 possible values, so only a loose lower bound
    // is asked for.
    EXPECT_GT(distinct.size(), 100u);
}

// scene -> two layer parents -> layer (battlefield space) -> object -> part.
class SpaceConversion : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        scene = kavro::BaseGameScene::create();
        engine::Node* a = engine::Node::create();
        engine::Node* b = engine::Node::create();
        layer = engine::Node::create();
        object = engine::Node::create();
        part = engine::Node::create();
        scene->addChild(a);
        a->addChild(b);
        b->addChild(layer);
        layer->addChild(object);
        object->addChild(part);
        // Transforms above the layer must not count.
        a->setPosition(1000.f, 1000.f);
        b->setRotation(45.f);
        // The layer's own scale is left out too: the object stays at (100, 200) in battlefield
        // space, not (300, 600).
        layer->setScale(3.f);
        object->setPosition(100.f, 200.f);
        object->setRotation(90.f);
        part->setPosition(10.f, 0.f);
        part->setScale(2.f);
        GU::gameScene = scene.get();
    }
    void TearDown() override {
        // Cleared before the scene is released, since the global is a raw pointer and would
        // otherwise dangle.
        GU::gameScene = nullptr;
        scene.reset();
        EngineFixture::TearDown();
    }

    engine::RefPtr<kavro::BaseGameScene> scene;
    // Raw pointers into the scene's tree, usable only while the scene is held.
    engine::Node* layer = nullptr;
    engine::Node* object = nullptr;
    engine::Node* part = nullptr;
};

TEST_F(SpaceConversion, ObjectSpaceToBattlefieldAndBack) {
    struct Case {
        Vec2 local;
        bool onPart;
        Vec2 battlefield;
    };
    // Last row: (5, 0) on the part is scaled to 10 and offset to (20, 0) in the object, turned to
    // (0, -20), then moved to (100, 180).
    const Case cases[] = {
        // Turned 90 clockwise: +x in the object points down the battlefield.
        {{10.f, 0.f}, false, {100.f, 190.f}},
        {{0.f, 10.f}, false, {110.f, 200.f}},
        {{0.f, 0.f}, true, {100.f, 190.f}},
        {{5.f, 0.f}, true, {100.f, 180.f}},
    };
    for (const Case& c : cases) {
        const engine::Node* from = c.onPart ? part : object;
        const Vec2 w = GU::convertGameObjectToWorldSpace(c.local, from);
        EXPECT_NEAR(w.x, c.battlefield.x, 1e-3f);
        EXPECT_NEAR(w.y, c.battlefield.y, 1e-3f);
        const Vec2 back = GU::convertToGameObjectSpace(w, from);
        EXPECT_NEAR(back.x, c.local.x, 1e-3f);
        EXPECT_NEAR(back.y, c.local.y, 1e-3f);
    }
}

TEST_F(SpaceConversion, ANodeDirectlyOnTheLayerUsesItsOwnTransformOnly) {
    const Vec2 w = GU::convertGameObjectToWorldSpace(Vec2(0.f, 0.f), object);
    EXPECT_NEAR(w.x, 100.f, 1e-4f);
    EXPECT_NEAR(w.y, 200.f, 1e-4f);
}

}  // namespace
