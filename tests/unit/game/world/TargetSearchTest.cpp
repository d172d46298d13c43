/*
 * Checks which object TargetSearch::find picks from a list for a given seeker. The fixture's at()
 * creates a candidate and appends it to objects, while seekerAt() creates the seeker outside that
 * list, so it is never a candidate itself. The find() helper passes the list on with defaults that
 * switch off the exclusive search, the minimum distance, the sector and the character. Order in
 * the list matters, because ties go to the earlier object, and tests that loop over cases clear
 * the list first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/app/GameUtils.h"
#include "game/world/GameObject.h"
#include "game/world/TargetSearch.h"
#include "support/WorldFixture.h"

namespace {

using engine::Vec2;
using kavro::GameObject;
using kavro::TargetSearch;

// Stands for a missing sector bound; the sector search applies only when both bounds are given.
constexpr float NO_SECTOR = kavro::TargetMoveData::NO_SECTOR;

class TargetSearchTest : public testing_support::WorldFixture {
protected:
    // The defaults make an object that a player's seeker may target: enemy team, on screen and
    // with hit points. Tests then change single fields to rule it out.
    GameObject* at(Vec2 pos, int32_t team = GameObject::TEAM_ENEMY, float total = 10.f) {
        GameObject* o = add(GameObject::create());
        o->setPosition(pos);
        o->team = team;
        o->inScene = true;
        o->setTotalHp(total);
        objects.push_back(o);
        return o;
    }
    GameObject* seekerAt(Vec2 pos, int32_t team = GameObject::TEAM_PLAYER) {
        GameObject* s = add(GameObject::create());
        s->setPosition(pos);
        s->team = team;
        return s;
    }
    GameObject* find(GameObject* seeker, kavro::KTargetType type, bool exclusive = false, float minDistance = 0.f,
                     float from = NO_SECTOR, float to = NO_SECTOR, GameObject* character = nullptr) {
        return TargetSearch::find(objects, character, type, seeker, exclusive, minDistance, from, to);
    }

    std::vector<GameObject*> objects;
};

// The plane is far away and off screen, with another player object only 10 units from the seeker,
// yet the plane is returned. Without a character the answer is null, so an enemy seeker does not
// fall back to the list.
TEST_F(TargetSearchTest, EnemySeekersAlwaysGetThePlayersPlane) {
    GameObject* plane = at({5000.f, 5000.f}, GameObject::TEAM_PLAYER);
    plane->inScene = false;
    GameObject* enemy = seekerAt({500.f, 500.f}, GameObject::TEAM_ENEMY);
    at({510.f, 500.f}, GameObject::TEAM_PLAYER);
    EXPECT_EQ(find(enemy, kavro::TARGET_NEAREST, false, 0.f, NO_SECTOR, NO_SECTOR, plane), plane);
    EXPECT_EQ(find(enemy, kavro::TARGET_NEAREST), nullptr);
}

TEST_F(TargetSearchTest, NearestRespectsTheMinimumDistanceAndTheRange) {
    struct Case {
        std::vector<float> distances;  // straight up from the seeker, in list order
        float minDistance;
        int expected;  // index, -1 for none
    };
    // The seeker stands at y = 0, so each y is also the distance. The range limit is two screen
    // heights, 2 * 1920 = 3840: 3839 is found and 3900 is not.
    const Case cases[] = {
        {{200.f, 500.f}, 300.f, 1},   {{500.f, 200.f}, 0.f, 1},
        {{200.f, 3900.f}, 300.f, -1},                            // the far one is past two screen heights
        {{3839.f}, 0.f, 0},           {{400.f, 400.f}, 0.f, 0},  // a tie keeps the first
        {{300.f}, 300.f, 0},                                     // exactly the minimum still counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distances.size() << " targets, min " << c.minDistance);
        objects.clear();
        GameObject* seeker = seekerAt({500.f, 0.f});
        for (float d : c.distances) at({500.f, d});
        GameObject* found = find(seeker, kavro::TARGET_NEAREST, false, c.minDistance);
        EXPECT_EQ(found, c.expected < 0 ? nullptr : objects[static_cast<size_t>(c.expected)]);
    }
}

TEST_F(TargetSearchTest, OnlyOpponentsOnScreenAliveAndUnclaimedAreEligible) {
    struct Case {
        const char* what;
        int32_t team;
        bool inScene, active, claimed, exclusive;
        bool eligible;
    };
    // Team 3 holds both the 1 of the player's side and the 2 of the enemy's, and it still counts
    // as an opponent of a player's seeker. Team 0 is nobody's opponent.
    const Case cases[] = {
        {"enemy", 2, true, true, false, false, true},
        {"neutral", 0, true, true, false, false, false},
        {"own team", 1, true, true, false, false, false},
        {"off screen", 2, false, true, false, false, false},
        {"dead", 2, true, false, false, false, false},
        {"claimed, exclusive search", 2, true, true, true, true, false},
        {"claimed, shared search", 2, true, true, true, false, true},
        {"both sides", 3, true, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        objects.clear();
        GameObject* seeker = seekerAt({0.f, 0.f});
        GameObject* o = at({0.f, 100.f}, c.team);
        o->inScene = c.inScene;
        o->active = c.active;
        o->isTargeted = c.claimed;
        for (auto type : {kavro::TARGET_NEAREST, kavro::TARGET_STRONGEST_ACTIVE}) {
            // Comparing with o first gives a bool, so one line covers both outcomes for either
            // search type.
            EXPECT_EQ(find(seeker, type, c.exclusive) == o, c.eligible) << "type " << type;
        }
    }
}

// Each stronger candidate is ruled out by a different rule: 900 is off screen, 500 is not active,
// and the first 300 is claimed. The exclusive search therefore passes over the claimed one and
// reaches its twin.
TEST_F(TargetSearchTest, StrongestByTotalHitPoints) {
    GameObject* seeker = seekerAt({0.f, 0.f});
    GameObject* weak = at({0.f, 100.f}, 2, 10.f);
    GameObject* strongDead = at({0.f, 200.f}, 2, 500.f);
    strongDead->active = false;
    GameObject* strongClaimed = at({0.f, 300.f}, 2, 300.f);
    strongClaimed->isTargeted = true;
    GameObject* twin = at({0.f, 400.f}, 2, 300.f);
    GameObject* offScreen = at({0.f, 5000.f}, 2, 900.f);
    offScreen->inScene = false;

    EXPECT_EQ(find(seeker, kavro::TARGET_STRONGEST_ACTIVE), strongClaimed);  // first of the two 300s
    EXPECT_EQ(find(seeker, kavro::TARGET_STRONGEST_ACTIVE, true), twin);
    // Kind 2 looks past life and claims, never off the screen.
    EXPECT_EQ(find(seeker, kavro::TARGET_STRONGEST_ANY, true), strongDead);
    // A type value outside the known kinds finds nothing, even though eligible targets are in the
    // list.
    EXPECT_EQ(find(seeker, static_cast<kavro::KTargetType>(7)), nullptr);
    (void)weak;
}

TEST_F(TargetSearchTest, NoHitPointsNoStrongestTarget) {
    GameObject* seeker = seekerAt({0.f, 0.f});
    GameObject* o = at({0.f, 100.f});
    // A total of zero is not enough to be the strongest, even for the only candidate. The nearest
    // search does not look at hit points and still returns it.
    o->maxHp = 0.f;
    EXPECT_EQ(find(seeker, kavro::TARGET_STRONGEST_ACTIVE), nullptr);
    EXPECT_EQ(find(seeker, kavro::TARGET_STRONGEST_ANY), nullptr);
    EXPECT_EQ(find(seeker, kavro::TARGET_NEAREST), o);
}

TEST_F(TargetSearchTest, SectorTakesTheNearestStrictlyInside) {
    struct Case {
        float heading;  // direction from the seeker to the target
        bool inside;
    };
    // Sector (-70, 30) around straight up.
    const Case cases[] = {{0.f, true}, {45.f, false}, {-60.f, true}, {-80.f, false}, {29.f, true}, {180.f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        objects.clear();
        GameObject* seeker = seekerAt({500.f, 500.f});
        Vec2 n;
        kavro::GameUtils::rotToNormal(c.heading, n);
        GameObject* o = at(Vec2(500.f, 500.f) + n * 400.f, 2, 10.f);
        // The sector search is by distance whatever the type asks for.
        EXPECT_EQ(find(seeker, kavro::TARGET_STRONGEST_ACTIVE, false, 0.f, -70.f, 30.f) == o, c.inside);
    }
}

// nearAhead is about 200 away, at roughly 3 degrees, and ahead is 800 away at 0. A minimum
// distance of 300 drops the first and leaves the second. With one bound missing, the strongest
// search picks nearRight for its 500 hit points, although it lies outside the sector.
TEST_F(TargetSearchTest, SectorPrefersTheNearerAndNeedsBothBounds) {
    GameObject* seeker = seekerAt({500.f, 500.f});
    GameObject* ahead = at({500.f, 1300.f}, 2, 10.f);
    GameObject* nearRight = at({800.f, 600.f}, 2, 500.f);  // at about 72 degrees: outside
    GameObject* nearAhead = at({510.f, 700.f}, 2, 1.f);
    EXPECT_EQ(find(seeker, kavro::TARGET_NEAREST, false, 0.f, -70.f, 30.f), nearAhead);
    EXPECT_EQ(find(seeker, kavro::TARGET_NEAREST, false, 300.f, -70.f, 30.f), ahead);
    // One bound alone is no sector: the type decides.
    EXPECT_EQ(find(seeker, kavro::TARGET_STRONGEST_ACTIVE, false, 0.f, -70.f, NO_SECTOR), nearRight);
}

TEST_F(TargetSearchTest, DistancesAreMeasuredOnTheBattlefield) {
    // A turret inside a scaled, turned carrier: its origin on the battlefield decides.
    engine::Node* carrier = engine::Node::create();
    carrier->setPosition(400.f, 400.f);
    carrier->setScale(0.5f);
    carrier->setRotation(90.f);
    layer()->addChild(carrier);
    GameObject* turret = GameObject::create();
    turret->team = GameObject::TEAM_PLAYER;
    // The local offset of 200 is halved by the carrier's scale and turned by 90 degrees from up to
    // right. That puts right 100 away and left 200 away. Measured from the raw local position (0,
    // 200), left would be the nearer one and the first check would fail.
    turret->setPosition(0.f, 200.f);  // 100 to the right on the battlefield: (500, 400)
    carrier->addChild(turret);
    GameObject* left = at({300.f, 400.f}, 2);
    GameObject* right = at({600.f, 400.f}, 2);
    EXPECT_EQ(find(turret, kavro::TARGET_NEAREST), right);
    EXPECT_EQ(find(turret, kavro::TARGET_NEAREST, false, 150.f), left);
}

}  // namespace
