/*
 * Checks a Node's transforms, bounding box, drawing order, opacity and lookup against values
 * worked out by hand. A local point is taken relative to the anchor, scaled, turned clockwise in
 * degrees with y up, and moved to the position; world conversions repeat this through the
 * ancestors. For drawing order, Recorder nodes log their names instead of drawing, so one visit of
 * the parent leaves the order in a vector the test owns. No test here runs a frame, so the
 * autoreleased nodes can be held by plain pointers throughout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/render/NullRenderer.h"
#include "support/EngineFixture.h"

namespace {

using engine::Vec2;

using NodeTransform = testing_support::EngineFixture;

// The tolerance absorbs float rounding from the rotations. A failure is reported at these lines
// and not at the caller's, so table tests name their case with SCOPED_TRACE.
void expectNear(const Vec2& got, const Vec2& want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
}

TEST_F(NodeTransform, LocalToParentFollowsPositionRotationScaleAndAnchor) {
    struct Case {
        const char* what;
        Vec2 position;
        float rotation;
        float sx, sy;
        Vec2 anchor;
        engine::Size size;
        Vec2 local, parent;
    };
    // The last case step by step: the anchor sits at (20, 10), so local (20, 20) is (0, 10) from
    // it, (0, 20) after scaling, (20, 0) after the clockwise turn and (120, 100) once moved.
    const Case cases[] = {
        {"translation", {10, 20}, 0, 1, 1, {0, 0}, {0, 0}, {1, 2}, {11, 22}},
        {"clockwise 90 turns up into right", {0, 0}, 90, 1, 1, {0, 0}, {0, 0}, {0, 1}, {1, 0}},
        {"clockwise 90 turns right into down", {0, 0}, 90, 1, 1, {0, 0}, {0, 0}, {1, 0}, {0, -1}},
        {"180 flips both axes", {5, 5}, 180, 1, 1, {0, 0}, {0, 0}, {1, 2}, {4, 3}},
        {"negative rotation is counter-clockwise", {0, 0}, -90, 1, 1, {0, 0}, {0, 0}, {0, 1}, {-1, 0}},
        {"scale per axis", {0, 0}, 0, 2, 3, {0, 0}, {0, 0}, {1, 1}, {2, 3}},
        {"anchor centres the content on the position",
         {100, 100},
         0,
         1,
         1,
         {0.5f, 0.5f},
         {40, 20},
         {20, 10},
         {100, 100}},
        {"anchor, scale and rotation together", {100, 100}, 90, 2, 2, {0.5f, 0.5f}, {40, 20}, {20, 20}, {120, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Node* n = engine::Node::create();
        n->setContentSize(c.size);
        n->setAnchorPoint(c.anchor);
        n->setPosition(c.position);
        n->setRotation(c.rotation);
        n->setScale(c.sx, c.sy);
        expectNear(n->getNodeToParentTransform().apply(c.local), c.parent);
        // The same pair backwards checks the inverse, which exists only while neither scale is 0.
        expectNear(n->getParentToNodeTransform().apply(c.parent), c.local);
    }
}

TEST_F(NodeTransform, WorldConversionsComposeAncestorsAndRoundTrip) {
    engine::Node* root = engine::Node::create();
    engine::Node* mid = engine::Node::create();
    engine::Node* leaf = engine::Node::create();
    root->addChild(mid);
    mid->addChild(leaf);
    root->setPosition(100, 200);
    mid->setRotation(90);
    mid->setPosition(10, 0);
    leaf->setScale(2.f);
    leaf->setPosition(0, 5);

    // leaf (1, 0) -> scaled (2, 0) -> +(0,5) = (2, 5) in mid -> rotated cw 90: (5, -2) -> +(10,0) -> +(100,200)
    expectNear(leaf->convertToWorldSpace({1, 0}), {115, 198});
    expectNear(leaf->convertToNodeSpace({115, 198}), {1, 0});

    // Changing an ancestor is seen at once.
    root->setPosition(0, 0);
    // The earlier result less the root's (100, 200): a world transform remembered by the leaf or
    // its parent must not survive a move further up.
    expectNear(leaf->convertToWorldSpace({1, 0}), {15, -2});

    leaf->setContentSize({10, 10});
    leaf->setAnchorPoint({0.5f, 0.5f});
    // The AR conversions measure from the anchor, here (5, 5) in a 10 by 10 node, so their origin
    // is that local point.
    expectNear(leaf->convertToWorldSpaceAR({0, 0}), leaf->convertToWorldSpace({5, 5}));
    expectNear(leaf->convertToNodeSpaceAR(leaf->convertToWorldSpace({5, 5})), {0, 0});
}

TEST_F(NodeTransform, BoundingBoxCoversTheRotatedContent) {
    engine::Node* n = engine::Node::create();
    n->setContentSize({40, 20});
    n->setAnchorPoint({0.5f, 0.5f});
    n->setPosition(100, 100);
    n->setRotation(90);
    // A quarter turn about the centre swaps the sides: 40 by 20 becomes 20 by 40 around (100,
    // 100), from (90, 80) to (110, 120).
    engine::Rect box = n->getBoundingBox();
    EXPECT_NEAR(box.origin.x, 90, 1e-3);
    EXPECT_NEAR(box.origin.y, 80, 1e-3);
    EXPECT_NEAR(box.size.width, 20, 1e-3);
    EXPECT_NEAR(box.size.height, 40, 1e-3);
}

// Records the order in which nodes draw.
class Recorder : public engine::Node {
public:
    static Recorder* create(std::vector<std::string>* log, const std::string& name) {
        auto* r = new Recorder(log);
        r->setName(name);
        r->autorelease();
        return r;
    }
    // Neither the renderer nor the transform is used; the order of calls is all that is recorded.
    void draw(engine::Renderer*, const engine::AffineTransform&) override { log_->push_back(getName()); }

private:
    explicit Recorder(std::vector<std::string>* log) : log_(log) {}
    std::vector<std::string>* log_;
};

TEST_F(NodeTransform, DrawOrderFollowsZThenArrivalWithNegativeZBelowTheParent) {
    std::vector<std::string> log;
    Recorder* parent = Recorder::create(&log, "parent");
    parent->addChild(Recorder::create(&log, "a"), 1);
    parent->addChild(Recorder::create(&log, "b"), 0);
    parent->addChild(Recorder::create(&log, "c"), 1);
    parent->addChild(Recorder::create(&log, "under"), -1);
    parent->addChild(Recorder::create(&log, "d"), 0);
    Recorder* hidden = Recorder::create(&log, "hidden");
    hidden->setVisible(false);
    // With the highest z it would be logged last if invisible nodes were drawn.
    parent->addChild(hidden, 5);

    engine::NullRenderer r;
    parent->visit(&r, engine::AffineTransform::identity());
    EXPECT_EQ(log, (std::vector<std::string>{"under", "parent", "b", "d", "a", "c"}));

    // Re-ordering one child keeps the others stable.
    log.clear();
    parent->getChildByName("b")->setLocalZOrder(2);
    parent->visit(&r, engine::AffineTransform::identity());
    // Only "b" moves, past both nodes at z 1; "d", "a" and "c" keep their order.
    EXPECT_EQ(log, (std::vector<std::string>{"under", "parent", "d", "a", "c", "b"}));
}

TEST_F(NodeTransform, OpacityCascadesToChildrenAndLaterArrivals) {
    engine::Node* parent = engine::Node::create();
    engine::Node* child = engine::Node::create();
    parent->addChild(child);
    parent->setOpacity(128);
    child->setOpacity(128);
    // 128 * 128 / 255 is about 64.25, shown as 64. The late child has its own full opacity and so
    // shows just the parent's 128.
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    engine::Node* late = engine::Node::create();
    parent->addChild(late);
    EXPECT_EQ(late->getDisplayedOpacity(), 128);
    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    EXPECT_EQ(parent->getDisplayedOpacity(), 128);
}

TEST_F(NodeTransform, LookupByNameAndTag) {
    engine::Node* root = engine::Node::create();
    engine::Node* a = engine::Node::create();
    engine::Node* deep = engine::Node::create();
    root->addChild(a, 0, "a");
    // The third argument picks the overload: a string sets the name, a number the tag, so this
    // child gets its name separately.
    a->addChild(deep, 0, 7);
    deep->setName("deep");
    EXPECT_EQ(root->getChildByName("a"), a);
    EXPECT_EQ(root->getChildByName("deep"), nullptr);  // only direct children
    EXPECT_EQ(root->findByName("deep"), deep);
    EXPECT_EQ(a->getChildByTag(7), deep);
    EXPECT_EQ(root->getChildByName<engine::Node*>("a"), a);
}

}  // namespace
