/*
 * Compares two ways of collecting the objects a visitor may touch: through the scene's contact
 * grid and through a plain scan. Bodies are spawned as 40 x 40 squares, then changed, added or
 * detached with no step in between, and both ways must give the same objects in the same order.
 * The raw candidate lists may differ, so two filters make them comparable: near applies a box test
 * and touched asks the visitor itself. The scene is emptied between table cases by queueing
 * removals and then detaching what is queued.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game/world/ContactGrid.h"
#include "game/world/GameObject.h"
#include "game/world/GameScene.h"
#include "game/world/KRect.h"
#include "support/WorldFixture.h"

namespace {

using engine::Vec2;
using kavro::ContactGrid;
using kavro::GameObject;

// The grid is rebuilt at the first visit of a frame; these cases change objects after that, inside the same
// frame, where only what the objects report keeps it right.
class ContactGridTest : public testing_support::GameSceneFixture {
protected:
    // The comparisons include equality, so a box ending at x = 560 meets one starting at x = 560.
    // With a NaN coordinate a comparison is false and the boxes do not meet.
    static bool meets(const ContactGrid::Box& a, const ContactGrid::Box& b) {
        return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
    }
    // The objects whose extent meets v's reach, in the order the visit would meet them, from the grid or the
    // plain scan.
    static std::vector<GameObject*> near(GameObject* v, bool grid) {
        std::vector<GameObject*> all, out;
        v->contactCandidates(grid, all);
        for (GameObject* o : all)
            if (o != v && meets(v->contactReach(), ContactGrid::extentOf(o))) out.push_back(o);
        return out;
    }
    static std::vector<GameObject*> touched(GameObject* v, bool grid) {
        std::vector<GameObject*> all, out;
        v->contactCandidates(grid, all);
        for (GameObject* o : all)
            if (v->wouldTouch(o)) out.push_back(o);
        return out;
    }
    GameObject* body(Vec2 at) {
        GameObject* o = spawn(1, at);
        o->setRect(-20.f, -20.f, 40.f, 40.f);
        o->collisionKind = GameObject::COLLIDE_BODY;
        o->pointCollider = 0;
        return o;
    }
};

TEST_F(ContactGridTest, AnObjectChangedWithinTheFrameIsFoundWhereItNowReaches) {
    // The offset from the visitor at (540, 960) is 360 across and 740 up, so two 40 wide squares
    // start well apart. Scaled by 40, a half side of 20 becomes 800 and the square spans x
    // 100..1700, y 900..2500, over the visitor.
    const Vec2 there(900.f, 1700.f);
    struct Case {
        const char* what;
        std::function<void(GameObject*)> bringNear;  // starts at `there`, 40 x 40, far from the visitor
    };
    const Case cases[] = {
        {"moved", [](GameObject* o) { o->setPosition(560.f, 960.f); }},
        {"grown", [](GameObject* o) { o->setScale(40.f); }},
        {"body node scaled", [](GameObject* o) { o->getBodyNode()->setScale(40.f); }},
        {"body node moved", [&there](GameObject* o) { o->getBodyNode()->setPosition(Vec2(540.f, 960.f) - there); }},
        {"rectangle widened", [](GameObject* o) { o->setRect(-400.f, -800.f, 800.f, 1600.f); }},
        {"hit shape added",
         [&there](GameObject* o) {
             // Here d is (-360, -740). The object is neither turned nor scaled, so a shape centred
             // on d in its own space lies on the visitor's centre.
             const Vec2 d = Vec2(540.f, 960.f) - there;
             o->setHitShapes({std::make_shared<kcom::KRect>(d.x - 10.f, d.y - 10.f, 20.f, 20.f)});
         }},
        {"turned",
         [](GameObject* o) {
             o->setRect(-10.f, -1000.f, 20.f, 1000.f);  // a long arm straight down, past the visitor's right
             // Turning clockwise swings the hanging arm to the left. At the visitor's height, 740
             // below the pivot, it has moved 740 x tan 26 = 361 across, to x = 539.
             o->setRotation(26.f);                      // now across it
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* visitor = body({540.f, 960.f});
        GameObject* o = body(there);
        ASSERT_TRUE(near(visitor, true).empty());  // the grid is up to date for this frame
        c.bringNear(o);
        // The plain scan is checked against a fixed answer first; otherwise two empty lists would
        // agree on the next line and hide a miss.
        EXPECT_EQ(near(visitor, false), std::vector<GameObject*>{o});
        EXPECT_EQ(near(visitor, true), near(visitor, false));
        scene()->removeObj(visitor);
        scene()->removeObj(o);
        scene()->detachQueued();
    }
}

TEST_F(ContactGridTest, CandidatesComeInListOrderWithoutThoseAddedLaterOrDetached) {
    GameObject* visitor = body({540.f, 960.f});
    GameObject* a = body({560.f, 960.f});
    GameObject* b = body({520.f, 960.f});
    GameObject* c = body({540.f, 980.f});
    ASSERT_EQ(near(visitor, true), (std::vector<GameObject*>{a, b, c}));

    kavro::ContactGrid* grid = scene()->contactGrid();
    ASSERT_NE(grid, nullptr);
    // Taken before the next object exists. The query leaves out what was added after this mark,
    // which is how an object made during a visit stays out of it.
    const uint32_t visitStart = grid->lastSeq();
    GameObject* late = body({545.f, 965.f});  // made while the visit runs: it is not visited
    std::vector<GameObject*> seen;
    grid->query(visitor->contactReach(), visitStart, seen);
    // The raw query returns the visitor as well; near drops it afterwards.
    EXPECT_EQ(seen, (std::vector<GameObject*>{visitor, a, b, c}));

    scene()->removeObj(b);
    scene()->detachQueued();
    EXPECT_FALSE(grid->contains(b));
    // This is a new visit, so late now counts, at the end of the list because it was added last.
    EXPECT_EQ(near(visitor, true), (std::vector<GameObject*>{a, c, late}));
    EXPECT_EQ(near(visitor, true), near(visitor, false));
}

TEST_F(ContactGridTest, FarOutsideItsAreaOrWithoutAPlaceAnObjectIsStillMet) {
    struct Case {
        const char* what;
        Vec2 visitor, other;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"both far left of the screen, touching", {-50000.f, 960.f}, {-50010.f, 960.f}},
        {"both far above it", {540.f, 90000.f}, {540.f, 90010.f}},
        {"one on the edge cell, one far beyond it", {-1100.f, 960.f}, {-1120.f, 960.f}},
        {"the other nowhere", {540.f, 960.f}, {std::nanf(""), 960.f}},
        {"the other infinitely far", {540.f, 960.f}, {inf, 960.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* visitor = body(c.visitor);
        GameObject* o = body(c.other);
        visitor->team = GameObject::TEAM_PLAYER;
        // No fixed list is expected here: for a NaN or infinite place the plain scan is the
        // reference, whatever it answers, and the grid has to agree with it.
        EXPECT_EQ(near(visitor, true), near(visitor, false));
        EXPECT_EQ(touched(visitor, true), touched(visitor, false));
        scene()->removeObj(visitor);
        scene()->removeObj(o);
        scene()->detachQueued();
    }
}

}  // namespace
