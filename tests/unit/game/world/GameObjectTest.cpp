/*
 * Runs GameObject through its life in a test world: sizing from art, hit points, contacts,
 * entering and leaving the screen, destruction, reuse, and finally a minute of mixed fighting.
 * Objects come mostly from fighter, which registers them in the layer and in the world's list, and
 * step advances them frame by frame. What an object asks of its surroundings, such as score,
 * effects, drops and removals, is recorded by world() and read back from there. That record and
 * the object list outlive a table case, so loops clear what the next case would otherwise see.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/backends/headless/HeadlessAudio.h"
#include "engine/core/Ref.h"
#include "engine/platform/AudioEngine.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"
#include "game/app/GameUtils.h"
#include "game/services/SoundManager.h"
#include "game/world/GameObject.h"
#include "game/world/KRect.h"
#include "game/world/MoveData.h"
#include "game/world/PathUtils.h"
#include "support/TestAssets.h"
#include "support/WorldFixture.h"

namespace {

using engine::Vec2;
using kavro::GameObject;
using kcom::KRect;

// Records the objects it impacts.
class Probe : public GameObject {
public:
    // Hides the base create, so that fighter<Probe> gets a Probe from T::create(). The object is
    // autoreleased: the caller owns no reference and must add it somewhere or hold it in a RefPtr.
    static Probe* create() {
        auto* p = new Probe();
        p->init();
        p->autorelease();
        return p;
    }
    // Replaces the base reaction without calling it. Damage still lands when a Probe hits, so the
    // hit points are taken outside this method.
    void impactObj(GameObject* other, const Vec2& point, float rotation) override {
        impacts.push_back(other);
        impactPoint = point;
        (void)rotation;
    }
    void onEnteredScene() override { ++entered; }

    std::vector<GameObject*> impacts;
    Vec2 impactPoint;
    int entered = 0;
};

class GameObjectTest : public testing_support::WorldFixture {
protected:
    // A fighting object in the layer and the world's list, on screen for the contact visit.
    template <typename T = GameObject>
    T* fighter(int32_t team, int32_t collisionKind, Vec2 pos, float hp = 100.f) {
        // New objects are not on screen yet, and the contact visit passes over one that is neither
        // on screen nor on a path. Setting inScene by hand lets a test collide objects from the
        // first frame; tests about entering the screen set it back to false.
        T* o = T::create();
        addObject(o);
        o->team = team;
        o->collisionKind = collisionKind;
        o->setPosition(pos);
        o->setTotalHp(hp);
        o->inScene = true;
        return o;
    }
    // Makes it a rectangle collider with a centred square hit rectangle.
    static void square(GameObject* o, float side) {
        o->pointCollider = 0;
        o->setRect(-side * 0.5f, -side * 0.5f, side, side);
    }
};

// --- size ---------------------------------------------------------------------------

TEST_F(GameObjectTest, TextureSetsSizeHitRectangleAndScreenRectangle) {
    engine::Texture* tex = engine::Texture::create(40, 80, std::vector<uint8_t>(40 * 80 * 4, 255));
    // The cache is shared by the whole process, so the frame is taken out again at the end of the
    // test. The key is the prefix plus the extension that initTexture is given.
    engine::SpriteFrameCache::getInstance().addSpriteFrame(
        engine::SpriteFrame::create(tex, engine::Rect(0.f, 0.f, 40.f, 80.f)), "test/plane.png");
    // A height of 160 on 80 tall art scales the body by 2 and the content becomes 80 x 160. A
    // height of 0 keeps the art at its own size.
    struct Case {
        float height;
        float bodyScale;
        engine::Size content;
    };
    const Case cases[] = {{160.f, 2.f, {80.f, 160.f}}, {0.f, 1.f, {40.f, 80.f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        GameObject* o = fighter(2, 2, {500.f, 500.f});
        KRect fraction(0.7f, 0.9f, 0.5f, 0.25f);  // x and y are not used
        o->initTexture("test/plane", 1, c.height, fraction, ".png");
        EXPECT_EQ(o->textureType, 1);
        EXPECT_EQ(o->texturePrefix, "test/plane");
        EXPECT_FLOAT_EQ(o->getBodyNode()->getScale(), c.bodyScale);
        EXPECT_EQ(o->getContentSize(), c.content);
        // The hit rectangle is a fraction of the frame, centred in body space.
        EXPECT_FLOAT_EQ(o->rect.x, -10.f);
        // 0.5 x 40 and 0.25 x 80 both give 20, hence -10 for the lower left corner. The numbers
        // are the same for both heights because the rectangle is kept unscaled; the body's scale
        // is applied on top of it.
        EXPECT_FLOAT_EQ(o->rect.y, -10.f);
        EXPECT_FLOAT_EQ(o->rect.width, 20.f);
        EXPECT_FLOAT_EQ(o->rect.height, 20.f);
        EXPECT_EQ(o->pointCollider, 0);
        EXPECT_FLOAT_EQ(o->explodeScale, c.content.height);
        // Unlike the hit rectangle, the screen rectangle is in scaled units: -40 for the content
        // width of 80.
        EXPECT_FLOAT_EQ(o->screenRect.x, -c.content.width * 0.5f);
        EXPECT_FLOAT_EQ(o->screenRect.height, c.content.height);
    }
    engine::SpriteFrameCache::getInstance().removeSpriteFrameByName("test/plane.png");
}

// --- hit points -----------------------------------------------------------------------

TEST_F(GameObjectTest, SetHpClampsToTheTotalAndFlashesOnLoss) {
    struct Case {
        int value;
        float stored;
        bool flash, dies;
    };
    const Case cases[] = {
        {150, 100.f, false, false},  // above maxHp (100.1): its integer part
        {100, 100.f, false, false}, {40, 40.f, true, false}, {0, 0.f, true, true}, {-5, 0.f, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        GameObject* o = fighter(0, 0, {500.f, 500.f});
        // setTotalHp(100) stores 100.1 as the maximum, which is why setting 150 below ends at 100
        // and not at 100.1.
        EXPECT_FLOAT_EQ(o->maxHp, 100.1f);
        o->setHp(c.value);
        EXPECT_FLOAT_EQ(o->hp, c.stored);
        EXPECT_EQ(o->flashTimer > 0.f, c.flash);
        EXPECT_EQ(o->active, !c.dies);
    }
}

TEST_F(GameObjectTest, AGainDoesNotFlash) {
    GameObject* o = fighter(0, 0, {500.f, 500.f});
    o->setHp(40);
    // The loss just before started a flash; clearing it leaves the gain as the one thing that
    // could start another.
    o->flashTimer = 0.f;
    o->setHp(60);
    EXPECT_FLOAT_EQ(o->hp, 60.f);
    EXPECT_EQ(o->flashTimer, 0.f);
}

TEST_F(GameObjectTest, FlashTurnsOnAtTheNextUpdateAndOffAfterItsDuration) {
    ASSERT_NE(kavro::GameUtils::highlightProgram, nullptr);
    GameObject* o = fighter(0, 0, {500.f, 500.f});
    o->flashDuration = 0.125f;
    o->setHp(50);
    // Losing hit points only starts the timer. The sprite's program is swapped in the object's
    // update, so nothing shows before the next step.
    EXPECT_FALSE(o->isHighlighted);
    // 1/32 s goes exactly four times into the flash of 1/8 s, and both are exact in binary, so
    // rounding cannot move the switch to another frame. Frames 1 to 4 are lit, 5 and 6 are not.
    const float dt = 0.03125f;
    for (int frame = 1; frame <= 6; ++frame) {
        step(1, dt);
        bool on = frame <= 4;
        EXPECT_EQ(o->isHighlighted, on) << "frame " << frame;
        EXPECT_EQ(o->getSprite()->getProgram() == kavro::GameUtils::highlightProgram, on) << "frame " << frame;
    }
}

TEST_F(GameObjectTest, DeathExplodesScoresAndAsksForTheEndOfTheStage) {
    // The score is the total hit points, 30, and is given for the enemy team alone. endChecks
    // depends on the boss fight and not on the team: the neutral object asks for the end of the
    // stage too.
    struct Case {
        int32_t team;
        kavro::KEffectType effect;
        bool bossFight;
        int score;
        size_t effects;
        int endChecks;
    };
    const Case cases[] = {
        {GameObject::TEAM_ENEMY, kavro::NORMAL_EXPLODE, false, 30, 1, 0},
        {GameObject::TEAM_PLAYER, kavro::NORMAL_EXPLODE, false, 0, 1, 0},
        {GameObject::TEAM_NEUTRAL, kavro::NO_EFFECT, true, 0, 0, 1},
        {GameObject::TEAM_ENEMY, kavro::BIG_EXPLODE, true, 30, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.team << " " << c.effect);
        // The world is shared by all cases; without this reset the counts below would add up from
        // case to case.
        world().score = 0;
        world().endChecks = 0;
        world().effects.clear();
        world().removeQueue.clear();
        world().bossFight = c.bossFight;
        GameObject* o = fighter(c.team, 0, {300.f, 400.f}, 30.f);
        o->explodeEffect = c.effect;
        o->explodeScale = 77.f;
        o->setHp(0);
        EXPECT_EQ(world().score, c.score);
        EXPECT_EQ(world().endChecks, c.endChecks);
        ASSERT_EQ(world().effects.size(), c.effects);
        if (c.effects) {
            EXPECT_EQ(world().effects[0].kind, c.effect);
            EXPECT_EQ(world().effects[0].position, Vec2(300.f, 400.f));
            EXPECT_FLOAT_EQ(world().effects[0].size, 77.f);
            EXPECT_EQ(world().effects[0].parent, nullptr);
        }
        EXPECT_FALSE(o->active);
        // No destroy animation: queued for removal at once.
        ASSERT_EQ(world().removeQueue.size(), 1u);
        EXPECT_EQ(world().removeQueue[0], o);
    }
}

TEST_F(GameObjectTest, DroppedItemStartsInsideTheScreenMargins) {
    struct Case {
        float x;
        float startX;
    };
    // The start is held between 108 and 972, a tenth of the 1080 wide screen from either side: 20
    // is raised to 108, 1000 lowered to 972 and 500 kept. The height is left alone.
    const Case cases[] = {{20.f, 108.f}, {1000.f, 972.f}, {500.f, 500.f}};
    for (const Case& c : cases) {
        world().drops.clear();
        GameObject* o = fighter(2, 0, {c.x, 900.f}, 10.f);
        o->dropItem = 4;
        o->dropItemFlag = true;
        o->setHp(0);
        ASSERT_EQ(world().drops.size(), 1u);
        EXPECT_EQ(world().drops[0].item, 4);
        EXPECT_TRUE(world().drops[0].flag);
        EXPECT_NEAR(world().drops[0].position.x, c.startX, 1e-3f);
        EXPECT_FLOAT_EQ(world().drops[0].position.y, 900.f);
    }
    world().drops.clear();
    // dropItem was not set here, so a death without an item must leave no drop at all.
    fighter(2, 0, {500.f, 900.f}, 10.f)->setHp(0);
    EXPECT_TRUE(world().drops.empty());
}

TEST_F(GameObjectTest, DeathSoundFollowsTheExplosionKind) {
    engine::HeadlessAudio audio;
    auto& files = engine::FileUtils::getInstance();
    std::vector<std::string> savedPaths = files.getSearchPaths();
    // The generated sounds: where the test environment says, else in this build.
    files.setSearchPaths(testing_support::testAssetDirs());
    engine::AudioEngine::setBackend(&audio);
    kavro::SoundManager::getInstance()->reset();
    struct Case {
        kavro::KEffectType effect;
        const char* sound;
    };
    const Case cases[] = {{kavro::NORMAL_EXPLODE, "sounds/explosion.mp3"},
                          {kavro::BIG_EXPLODE, "sounds/explosion_2.mp3"},
                          {kavro::NO_EFFECT, "sounds/explosion_2.mp3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        audio.clearPlayLog();
        GameObject* o = fighter(2, 0, {500.f, 500.f});
        o->explodeEffect = c.effect;
        o->setHp(0);
        std::vector<std::string> log = audio.playLog();
        ASSERT_EQ(log.size(), 1u);
        const std::string want = c.sound;
        // The log holds the path the file was found under, which depends on the search directory,
        // so just its end is compared.
        EXPECT_EQ(log[0].substr(log[0].size() - want.size()), want);
    }
    engine::AudioEngine::reset();
    kavro::SoundManager::getInstance()->reset();
    files.setSearchPaths(savedPaths);
}

// --- contact tests --------------------------------------------------------------------

TEST_F(GameObjectTest, PointColliderHitsARectangleIncludingItsEdges) {
    // With a side of 20 the square reaches 10 up from its centre, so a point 13 above it misses.
    // Turned by 45 degrees, its corner reaches 14.1 and the point is inside. With a side of 100
    // the edge is at 150: 150 hits and 150.5 does not.
    struct Case {
        Vec2 point;
        float side, otherRotation;
        bool otherIsPoint;
        bool hit;
    };
    // The other object stands at (100, 100).
    const Case cases[] = {
        {{100.f, 100.f}, 100.f, 0.f, false, true},
        {{150.f, 150.f}, 100.f, 0.f, false, true},  // the corner counts
        {{150.5f, 100.f}, 100.f, 0.f, false, false},
        {{100.f, 100.f}, 100.f, 0.f, true, false},  // two points never touch
        {{100.f, 113.f}, 20.f, 0.f, false, false},  // above the square...
        {{100.f, 113.f}, 20.f, 45.f, false, true},  // ...inside once it stands on a corner
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y << " rot " << c.otherRotation);
        GameObject* p = fighter(1, 1, c.point);
        GameObject* other = fighter(2, 2, {100.f, 100.f});
        square(other, c.side);
        other->setRotation(c.otherRotation);
        // Has to follow square(), which makes the object a rectangle collider.
        if (c.otherIsPoint) other->pointCollider = 1;
        kcom::KPoint* hit = p->checkHit(other);
        ASSERT_EQ(hit != nullptr, c.hit);
        if (hit) {
            // For a point collider the contact is the point itself and not a place on the other's
            // edge.
            EXPECT_FLOAT_EQ(hit->x, c.point.x);
            EXPECT_FLOAT_EQ(hit->y, c.point.y);
        }
        p->removeFromParent();
        other->removeFromParent();
    }
}

TEST_F(GameObjectTest, RectangleProbesFindContainedAndContainingRectangles) {
    // The first case shows the order of the probes: both the corner (120, 120) and the origin
    // (140, 140) lie inside the other's 50..150 square, and the corner is the one reported. In the
    // last case none of the big rectangle's own points is inside the small one, so the other's
    // corners are tried the opposite way and (95, 95) is the contact.
    struct Case {
        const char* what;
        Vec2 pos;
        KRect rect;
        float otherSide;  // the other: a square at (100, 100)
        bool hit;
        Vec2 contact;
    };
    const Case cases[] = {
        {"overlapping corner", {140.f, 140.f}, {-20.f, -20.f, 40.f, 40.f}, 100.f, true, {120.f, 120.f}},
        {"apart", {300.f, 300.f}, {-20.f, -20.f, 40.f, 40.f}, 100.f, false, {}},
        // The rectangle lies off its origin and away from the other; only the origin is inside.
        {"origin probe", {100.f, 100.f}, {200.f, 0.f, 10.f, 10.f}, 100.f, true, {100.f, 100.f}},
        // A huge rectangle around the small one: found by the other's corners.
        {"containing", {0.f, 0.f}, {-500.f, -500.f, 1000.f, 1000.f}, 10.f, true, {95.f, 95.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* a = fighter(1, 2, c.pos);
        a->pointCollider = 0;
        a->rect = c.rect;
        GameObject* b = fighter(2, 2, {100.f, 100.f});
        square(b, c.otherSide);
        kcom::KPoint* hit = a->checkHit(b);
        ASSERT_EQ(hit != nullptr, c.hit);
        if (hit) {
            EXPECT_NEAR(hit->x, c.contact.x, 1e-3f);
            EXPECT_NEAR(hit->y, c.contact.y, 1e-3f);
        }
        // Passing the other's own rectangle explicitly has to give the same verdict as checkHit.
        EXPECT_EQ(a->checkRectHit(b, b->rect) != nullptr, c.hit);
        a->removeFromParent();
        b->removeFromParent();
    }
}

TEST_F(GameObjectTest, HitShapesReplaceTheRectangleOnEitherSide) {
    auto shape = [](float x, float y, float w, float h) { return std::make_shared<KRect>(x, y, w, h); };
    // The other's shapes: a point inside its rectangle but outside every shape misses.
    GameObject* target = fighter(2, 2, {500.f, 500.f});
    square(target, 100.f);
    // On the battlefield these lie at x 600..620, y 490..510 and at x 490..510, y 600..620. The
    // point (500, 500) is in the plain rectangle but in neither shape; (500, 610) is in the second
    // shape and outside the rectangle, which ends at 550.
    target->setHitShapes({shape(100.f, -10.f, 20.f, 20.f), shape(-10.f, 100.f, 20.f, 20.f)});
    GameObject* inRect = fighter(1, 1, {500.f, 500.f});
    GameObject* inShape = fighter(1, 1, {500.f, 610.f});
    EXPECT_EQ(inRect->checkHit(target), nullptr);
    EXPECT_NE(inShape->checkHit(target), nullptr);

    // This object's shapes, the other without: the other is probed against them.
    GameObject* winged = fighter(1, 2, {100.f, 100.f});
    square(winged, 2.f);
    // The wing spans x -100..300 and y 95..105, far beyond the 2 wide rectangle. The other's left
    // corner at x = 245 falls on it, and that is the contact reported.
    winged->setHitShapes({shape(-200.f, -5.f, 400.f, 10.f)});
    GameObject* nearWing = fighter(2, 2, {250.f, 100.f});
    square(nearWing, 10.f);
    kcom::KPoint* hit = winged->checkHit(nearWing);
    ASSERT_NE(hit, nullptr);
    EXPECT_NEAR(hit->x, 245.f, 1e-3f);
}

// --- the collision visit --------------------------------------------------------------

TEST_F(GameObjectTest, ProjectileDamagesOnceExplodesAndStopsTheVisit) {
    // Both targets stand in the same place, so the order of the list decides which one is hit: the
    // one added first.
    GameObject* first = fighter(2, 2, {100.f, 100.f});
    GameObject* second = fighter(2, 2, {100.f, 100.f});
    square(first, 100.f);
    square(second, 100.f);
    Probe* shot = fighter<Probe>(1, 1, {100.f, 100.f}, 1.f);
    shot->contactDamage = 10;
    shot->explodeEffect = kavro::SMALL_EXPLODE;
    step(1);
    EXPECT_FLOAT_EQ(first->hp, 90.f);
    EXPECT_FLOAT_EQ(second->hp, 100.f);
    ASSERT_EQ(shot->impacts.size(), 1u);
    EXPECT_EQ(shot->impacts[0], first);
    EXPECT_EQ(shot->impactPoint, Vec2(100.f, 100.f));
    EXPECT_FALSE(shot->active);
    // Further frames must not repeat the hit: the shot is inactive by now, and the target stays at
    // 90.
    step(3);
    EXPECT_FLOAT_EQ(first->hp, 90.f);
}

TEST_F(GameObjectTest, VisitSkipsWhatItMustNotHit) {
    struct Case {
        const char* what;
        int32_t team, collisionKind;
        bool active;
    };
    // The shot is on team 1 and is a projectile (kind 1). Apart from the one property its row
    // names, each target could be hit: it covers the shot and is on screen.
    const Case cases[] = {
        {"inactive", 2, 2, false},
        {"projectile", 2, 1, true},
        {"neutral", 0, 2, true},
        {"same team", 1, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* o = fighter(c.team, c.collisionKind, {100.f, 100.f});
        square(o, 100.f);
        o->active = c.active;
        GameObject* shot = fighter(1, 1, {100.f, 100.f}, 1.f);
        shot->contactDamage = 10;
        step(1);
        EXPECT_FLOAT_EQ(o->hp, 100.f);
        EXPECT_TRUE(shot->active);
        o->removeFromParent();
        shot->removeFromParent();
        // Leaving the parent does not take the objects off the world's list; if they stayed there,
        // the next case's visit would still meet them.
        world().objects.clear();
    }
}

TEST_F(GameObjectTest, OffScreenObjectsDoNotCollide) {
    GameObject* o = fighter(2, 2, {100.f, 100.f});
    square(o, 100.f);
    GameObject* shot = fighter(1, 1, {100.f, 100.f}, 1.f);
    shot->contactDamage = 10;
    // Here the visiting side is the one off screen and has no path either, while the target would
    // be open to a hit.
    shot->inScene = false;
    step(1);
    EXPECT_FLOAT_EQ(o->hp, 100.f);
}

// A new object sits at the origin until its path begins, a reused one where the pool parked it: neither place is
// on the battlefield, so a shot passing over it must not hit it there.
TEST_F(GameObjectTest, AnObjectIsHitOnlyOnceItIsOnItsPathOrOnScreen) {
    struct Case {
        const char* what;
        bool onPath;
        bool inScene;
        bool hit;
    };
    const Case cases[] = {
        {"made, not yet on its path", false, false, false},
        {"on its path, not yet seen on screen", true, false, true},
        {"seen on screen, no path", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* o = fighter(2, 2, {100.f, 100.f});
        square(o, 100.f);
        o->inScene = c.inScene;
        if (c.onPath) {
            auto* line = kavro::LinearMoveData::create();
            line->hasStartPos = true;
            line->startPos = {100.f, 100.f};
            line->endPos = {100.f, 200.f};
            // So slow that the target moves 1/60 of a unit in the one frame stepped: it counts as
            // on its path but still lies under the shot.
            line->speed = 1.f;
            o->setMoveDatas({line});
            o->startMoving();
        }
        // Made after the target, so the target's own update (which begins its path) comes first.
        GameObject* shot = fighter(1, 1, {100.f, 100.f}, 1.f);
        shot->contactDamage = 10;
        // A shot that hits is removed by the flush below, which could free it; this reference
        // keeps it valid for the calls made on it afterwards.
        engine::RefPtr<GameObject> keep(shot);
        step(1);
        EXPECT_FLOAT_EQ(o->hp, c.hit ? 90.f : 100.f);
        EXPECT_EQ(shot->active, !c.hit);
        // A shot that hit asked to be removed: let that happen before the next case's objects are made.
        world().flush();
        o->removeFromParent();
        shot->removeFromParent();
        world().objects.clear();
    }
}

TEST_F(GameObjectTest, BodyContactIsDecidedByThePlayerSideBody) {
    GameObject* enemy = fighter(2, 2, {100.f, 100.f});
    enemy->contactDamage = 7;
    GameObject* player = fighter(1, 2, {110.f, 100.f}, 50.f);
    player->contactDamage = 5;
    square(enemy, 100.f);
    square(player, 100.f);
    step(1);
    // The enemy loses the player's contact damage, 100 - 5 = 95. The player does not lose the
    // enemy's 7 but everything it has, 50 to 0. Both bodies overlap each other, yet the exchange
    // takes place once.
    EXPECT_FLOAT_EQ(enemy->hp, 95.f);
    EXPECT_FLOAT_EQ(player->hp, 0.f);
    EXPECT_FALSE(player->active);
}

TEST_F(GameObjectTest, ContinuousDamageLandsWhenTheIntervalHasPassed) {
    GameObject* zone = fighter(2, 1, {100.f, 100.f}, 1000.f);
    square(zone, 100.f);
    zone->continuousDamage = true;
    zone->contactDamage = 100;  // per second
    GameObject* plane = fighter(1, 2, {100.f, 100.f});
    square(plane, 50.f);
    // 1/16 s frames with a 0.1 s interval: damage in frames 2, 4, 5, 7, each 100 x 1/16 = 6.25, truncated.
    const float expected[] = {100.f, 93.f, 93.f, 86.f, 79.f, 79.f, 72.f};
    int frame = 0;
    for (float hp : expected) {
        step(1, 0.0625f);
        EXPECT_FLOAT_EQ(plane->hp, hp) << "frame " << ++frame;
    }
    EXPECT_FLOAT_EQ(zone->hp, 972.f);  // it loses the same, truncated, each time
    // One effect for each of the four strikes, none for the frames between.
    ASSERT_EQ(world().effects.size(), 4u);
    EXPECT_EQ(world().effects[0].kind, kavro::SMALL_EXPLODE);
    EXPECT_FLOAT_EQ(world().effects[0].size, 128.f);

    plane->isComponent = true;  // turrets take no continuous damage
    step(8, 0.0625f);
    EXPECT_FLOAT_EQ(plane->hp, 72.f);
}

// --- on screen ------------------------------------------------------------------------

TEST_F(GameObjectTest, LeavingTheScreenAfterEnteringDestroysSilently) {
    // The screen is 1920 high. With a half height of 50 the lower edge is at 2050 here and so
    // outside; at 1960 it is at 1910, just inside; at -60 the upper edge is at -10 and the object
    // is gone again.
    Probe* o = fighter<Probe>(2, 0, {540.f, 2100.f});
    o->inScene = false;
    o->checkInSceneOn = true;
    o->screenRect = KRect(-50.f, -50.f, 100.f, 100.f);
    // An explosion is set so that the empty effect list below means something: leaving the screen
    // destroys without showing it.
    o->explodeEffect = kavro::NORMAL_EXPLODE;
    step(1);
    EXPECT_FALSE(o->inScene);
    EXPECT_FALSE(o->isVisible());
    o->setPositionY(1960.f);  // only the lower edge pokes in
    step(1);
    EXPECT_TRUE(o->inScene);
    EXPECT_TRUE(o->isVisible());
    EXPECT_EQ(o->entered, 1);
    o->setPositionY(-60.f);
    step(1);
    EXPECT_FALSE(o->active);
    EXPECT_FALSE(o->isVisible());
    EXPECT_TRUE(world().effects.empty());
    EXPECT_EQ(world().removeQueue.size(), 1u);
}

TEST_F(GameObjectTest, ScreenTestTable) {
    struct Case {
        const char* what;
        Vec2 pos;
        engine::Size size;
        float autoRemove;
        bool component;
        bool inScene, active;
    };
    // The first band spans y 1870..1970 and x -1960..3040. Its own corners are all off the screen,
    // so a test of those corners alone would miss it; the screen's corners at y = 1920 lie inside
    // it. The second band starts at 1950 and touches nothing. An object that has not entered yet
    // is not removed for being outside.
    const Case cases[] = {
        {"never entered stays", {-200.f, 500.f}, {100.f, 100.f}, 1.f, false, false, true},
        {"covers the whole screen", {540.f, 960.f}, {5000.f, 5000.f}, 1.f, false, true, true},
        // Every corner off the screen; the screen's top corners lie inside the band.
        {"band across the top edge", {540.f, 1920.f}, {5000.f, 100.f}, 1.f, false, true, true},
        {"band above the screen", {540.f, 2000.f}, {5000.f, 100.f}, 1.f, false, false, true},
        {"without auto removal: just follows", {-200.f, 500.f}, {100.f, 100.f}, 0.f, false, false, true},
        {"components never count", {540.f, 960.f}, {100.f, 100.f}, 0.f, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* o = fighter(2, 0, c.pos);
        o->inScene = false;
        o->checkInSceneOn = true;
        o->autoRemove = c.autoRemove;
        o->isComponent = c.component;
        o->screenRect = KRect(-c.size.width * 0.5f, -c.size.height * 0.5f, c.size.width, c.size.height);
        // Two frames, so that an object is also tested once after its first screen test has set
        // inScene.
        step(2);
        EXPECT_EQ(o->inScene, c.inScene);
        EXPECT_EQ(o->active, c.active);
        o->removeFromParent();
        world().objects.clear();
    }
}

// The art is fitted to the object's size by scaling the body; what counts is the drawn box, also in a depth
// slot scaled about the screen centre, where a path in slot units covers less of the screen.
TEST_F(GameObjectTest, ScaledArtIsOnScreenExactlyWhileItsDrawnBoxIs) {
    engine::Texture* tex = engine::Texture::create(40, 80, std::vector<uint8_t>(40 * 80 * 4, 255));
    engine::SpriteFrameCache::getInstance().addSpriteFrame(
        engine::SpriteFrame::create(tex, engine::Rect(0.f, 0.f, 40.f, 80.f)), "test/plane.png");
    struct Case {
        const char* what;
        float height;     // drawn height of the 80 tall art: body scale height / 80
        float slotScale;  // 1: the battlefield itself
        float gap;        // screen pixels from the drawn box's upper edge down to the screen's lower edge
        bool on;
    };
    const Case cases[] = {
        {"art drawn larger, just below the screen", 160.f, 1.f, 1.f, false},
        {"art drawn larger, its edge still in", 160.f, 1.f, -1.f, true},
        {"art drawn smaller, its edge still in", 40.f, 1.f, -1.f, true},
        {"in a depth slot, just below the screen", 160.f, 0.72f, 1.f, false},
        {"in a depth slot, its edge still in", 160.f, 0.72f, -1.f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Node* slot = engine::Node::create();
        slot->setScale(c.slotScale);
        // The offset that keeps the screen centre in place: for 0.72 it is (151.2, 268.8), and
        // 151.2 + 540 x 0.72 = 540.
        slot->setPosition(1080.f * (1.f - c.slotScale) * 0.5f, 1920.f * (1.f - c.slotScale) * 0.5f);
        layer()->addChild(slot);
        GameObject* o = GameObject::create();
        slot->addChild(o);
        // The object belongs under the slot and not in the layer, so it is put on the world's list
        // by hand.
        world().objects.push_back(o);
        KRect fraction(0.f, 0.f, 1.f, 1.f);
        o->initTexture("test/plane", 1, c.height, fraction, ".png");
        o->team = GameObject::TEAM_ENEMY;
        o->checkInSceneOn = true;
        o->inScene = true;
        // Turns the wanted screen height of the upper edge, -gap, back into slot units around the
        // centre 960. With a gap of 1 and a scale of 0.72 that is 960 - 961 / 0.72 = -374.7; the
        // next line goes half the drawn height further down to the object's centre.
        const float edgeInSlot = 960.f + (-c.gap - 960.f) / c.slotScale;
        o->setPosition(540.f, edgeInSlot - 0.5f * c.height);
        EXPECT_EQ(o->isOnScreen(), c.on);
        step(1);
        EXPECT_EQ(o->active, c.on);  // off the screen after entering: gone
        world().objects.clear();
        world().removeQueue.clear();
        slot->removeFromParent();
    }
    engine::SpriteFrameCache::getInstance().removeSpriteFrameByName("test/plane.png");
}

// --- destroy and reuse ----------------------------------------------------------------

TEST_F(GameObjectTest, DestroyAnimationShrinksFadesThenAsksForRemovalOnce) {
    GameObject* o = fighter(2, 0, {500.f, 500.f});
    // With an animation destroy() makes the object inactive at once but puts off the removal
    // request until destroyDuration has run out.
    o->hasDestroyAnim = true;
    o->destroyDuration = 0.5f;
    o->destroy();
    EXPECT_FALSE(o->active);
    EXPECT_EQ(o->getLocalZOrder(), -2);
    EXPECT_TRUE(o->getBodyNode()->isCascadeOpacityEnabled());
    EXPECT_TRUE(world().removeQueue.empty());
    // 1/16 s frames: fading starts at 0.3 s, 255 / 0.2 per second, never below 80.
    const int opacity[] = {255, 255, 255, 255, 175, 95, 80, 80};
    for (int frame = 1; frame <= 8; ++frame) {
        step(1, 0.0625f);
        EXPECT_EQ(o->getOpacity(), opacity[frame - 1]) << "frame " << frame;
        EXPECT_EQ(world().removeQueue.empty(), frame < 8) << "frame " << frame;
    }
    // Shrinking runs from the first frame on at 0.3 per second, so the scale is 0.85 after half a
    // second.
    EXPECT_NEAR(o->getScale(), 1.f - 8 * 0.3f * 0.0625f, 1e-4f);
    EXPECT_TRUE(o->isRemoved);
    world().removeQueue.clear();
    // Time goes on past the duration, and isRemoved keeps the request from being queued a second
    // time.
    step(4, 0.0625f);
    EXPECT_TRUE(world().removeQueue.empty());
}

TEST_F(GameObjectTest, RandomExplosionsEveryHalfSecondUpToTheirCap) {
    GameObject* o = fighter(2, 0, {500.f, 500.f});
    o->setRect(-20.f, -20.f, 40.f, 40.f);
    o->hasDestroyAnim = true;
    // Long enough to outlast the 2.75 s stepped here, so the cap ends the explosions and not the
    // animation.
    o->destroyDuration = 10.f;
    o->randomExplode = true;
    o->maxExplodeCount = 2;
    o->destroy();
    step(2, 0.25f);  // 0.5 s: not yet past
    EXPECT_TRUE(world().effects.empty());
    step(1, 0.25f);
    ASSERT_EQ(world().effects.size(), 1u);
    // Two more seconds would have room for further explosions at one per half second; the cap of
    // two leaves room for just one more.
    step(8, 0.25f);
    ASSERT_EQ(world().effects.size(), 2u);
    for (const auto& e : world().effects) {
        EXPECT_EQ(e.kind, kavro::NORMAL_EXPLODE);
        EXPECT_FLOAT_EQ(e.size, 100.f);
        EXPECT_EQ(e.parent, layer());
        // The place is random, so only its range is checked: the hit rectangle of 20 to either
        // side around (500, 500).
        EXPECT_GE(e.position.x, 480.f);
        EXPECT_LE(e.position.x, 520.f);
        EXPECT_GE(e.position.y, 480.f);
        EXPECT_LE(e.position.y, 520.f);
    }
}

TEST_F(GameObjectTest, ComponentsRideTheBodyAndGoDownWithIt) {
    GameObject* carrier = fighter(2, 2, {500.f, 500.f});
    carrier->screenRect = KRect(-50.f, -100.f, 100.f, 200.f);
    carrier->getBodyNode()->setScale(0.5f);
    GameObject* gun = GameObject::create();
    carrier->addComponent(gun);
    EXPECT_EQ(gun->getParent(), carrier->getBodyNode());
    // The component rides inside the scaled body, so half the carrier's height is divided by the
    // body's scale: 200 / (2 x 0.5) - 10 = 190, drawn 95 above the carrier's centre.
    EXPECT_FLOAT_EQ(gun->getPositionY(), 200.f / (2.f * 0.5f) - 10.f);
    EXPECT_EQ(carrier->getComponent(0), gun);
    EXPECT_EQ(carrier->getComponent(1), nullptr);
    EXPECT_EQ(carrier->getComponent(-1), nullptr);

    gun->hp = 5.f;
    // The reset reaches the components too, as the gun's hit points show; destroy() below is
    // passed on in the same way.
    carrier->resetForInGamePool();
    EXPECT_FLOAT_EQ(gun->hp, 1.f);
    carrier->destroy();
    EXPECT_FALSE(gun->active);
}

TEST_F(GameObjectTest, ResetForReuseParksTheObjectWithItsDefaults) {
    GameObject* o = fighter(2, 2, {300.f, 400.f}, 40.f);
    o->isRemoved = true;
    o->dropItem = 3;
    o->contactDamage = 9;
    o->continuousDamage = true;
    o->checkInSceneOn = true;
    o->flashTimer = 0.05f;
    o->destroyTime = 0.2f;
    o->layer = kavro::MAP_LAYERS;
    o->autoRemove = 0.f;
    o->setScale(0.7f);
    o->setOpacity(90);
    // Destroying first makes the object inactive, so the reset has to bring it back to life as
    // well as clear its fields.
    o->destroy();
    o->resetForInGamePool();
    EXPECT_TRUE(o->active);
    EXPECT_FALSE(o->isRemoved);
    EXPECT_EQ(o->dropItem, 0);
    EXPECT_EQ(o->contactDamage, 0);
    EXPECT_FALSE(o->continuousDamage);
    EXPECT_FALSE(o->checkInSceneOn);
    EXPECT_FALSE(o->inScene);
    EXPECT_EQ(o->flashTimer, 0.f);
    EXPECT_EQ(o->destroyTime, 0.f);
    EXPECT_EQ(o->layer, kavro::AIR_LAYERS);
    EXPECT_EQ(o->autoRemove, 1.f);
    EXPECT_FLOAT_EQ(o->hp, 1.f);
    EXPECT_FLOAT_EQ(o->maxHp, 1.f);
    // The reset keeps x and parks the object below the screen at y = -1000.
    EXPECT_EQ(o->getPosition(), Vec2(300.f, -1000.f));
    EXPECT_EQ(o->getScale(), 1.f);
    EXPECT_EQ(o->getOpacity(), 255);
    EXPECT_EQ(o->team, 2);  // the kind's set-up stays
}

TEST_F(GameObjectTest, AimIsMeasuredOnTheBattlefieldAndGivenInTheParentsFrame) {
    engine::Node* turret = engine::Node::create();
    turret->setPosition(200.f, 200.f);
    turret->setRotation(90.f);
    layer()->addChild(turret);
    GameObject* seeker = GameObject::create();
    turret->addChild(seeker);
    GameObject* t = fighter(2, 2, {200.f, 500.f});
    seeker->setTarget(t);
    // Straight up on screen is 0; the parent is turned 90 degrees clockwise.
    EXPECT_NEAR(seeker->getDesRot(), -90.f, 1e-3f);
    seeker->setTarget(nullptr);
}

TEST_F(GameObjectTest, HomingMissileHuntsTheStrongestEnemyAndHitsIt) {
    // From (540, 100) this one is slightly the nearer, 1151 against 1157 units, so the choice
    // below follows hit points and not distance.
    GameObject* weak = fighter(GameObject::TEAM_ENEMY, GameObject::COLLIDE_BODY, {200.f, 1200.f}, 10.f);
    GameObject* strong = fighter(GameObject::TEAM_ENEMY, GameObject::COLLIDE_BODY, {900.f, 1200.f}, 100.f);
    square(weak, 100.f);
    square(strong, 100.f);
    GameObject* missile = fighter(GameObject::TEAM_PLAYER, GameObject::COLLIDE_PROJECTILE, {540.f, 100.f}, 1.f);
    missile->contactDamage = 50;
    missile->exclusiveTarget = true;
    kavro::TargetMoveData* homing = kavro::TargetMoveData::create();
    homing->speed = 900.f;
    homing->turnRate = 180.f;
    missile->setMoveDatas({homing});
    missile->startMoving();
    // The missile goes inactive when it hits. The limit of 300 frames keeps a miss from running
    // on, and the assertion after it requires that the hit came in time.
    int frames = stepUntil([&] { return !missile->active; }, 300);
    ASSERT_GT(frames, 0);
    EXPECT_EQ(missile->target, strong);
    EXPECT_TRUE(strong->isTargeted);
    EXPECT_FLOAT_EQ(strong->hp, 50.f);
    EXPECT_FLOAT_EQ(weak->hp, 10.f);
}

// --- everything together --------------------------------------------------------------

TEST_F(GameObjectTest, FormationUnderFireForAMinuteLeavesNothingBehind) {
    using kavro::PathUtils;
    // Holds a reference to each object, so that enemies and bullets can still be examined after
    // the world has let go of them.
    std::vector<engine::RefPtr<GameObject>> made;
    std::vector<GameObject*> enemies;
    auto enemy = [&](int i) {
        GameObject* e = fighter(GameObject::TEAM_ENEMY, GameObject::COLLIDE_BODY, {-500.f, -500.f}, 30.f);
        square(e, 120.f);
        e->screenRect = KRect(-60.f, -60.f, 120.f, 120.f);
        // Undoes what fighter set: enemies start out of sight, have to enter through the screen
        // test, and are destroyed when they leave again.
        e->inScene = false;
        e->checkInSceneOn = true;
        e->hasDestroyAnim = true;
        e->explodeEffect = kavro::NORMAL_EXPLODE;
        // The side alternates with i and the path changes with i % 3, so six enemies in a row
        // cover each path from both sides.
        float side = i % 2 ? 1.f : -1.f;
        switch (i % 3) {
            case 0:
                PathUtils::sideDown(e, {540.f - side * 700.f, 1700.f}, {540.f - side * 150.f, 1100.f}, 180.f, 400.f,
                                    60.f, false, true);
                break;
            case 1:
                PathUtils::straight2(e, {300.f + 480.f * (side > 0.f), 2100.f}, 180.f, 2600.f, 350.f);
                break;
            default:
                PathUtils::topCurve(e, {540.f + side * 300.f, 2050.f}, {540.f + side * 300.f, 1300.f}, 90.f * side,
                                    180.f, 200.f, 400.f, 90.f);
                break;
        }
        made.emplace_back(e);
        enemies.push_back(e);
    };
    auto bullet = [&](int n) {
        GameObject* b = fighter(GameObject::TEAM_PLAYER, GameObject::COLLIDE_PROJECTILE, {0.f, 0.f}, 1.f);
        b->contactDamage = 10;
        b->inScene = false;
        b->checkInSceneOn = true;
        b->screenRect = KRect(-5.f, -5.f, 10.f, 10.f);
        // The guns cover the left half only: enemies on the right get away.
        PathUtils::straight2(b, {100.f + static_cast<float>(n * 37 % 400), 60.f}, 0.f, 2200.f, 1500.f);
        made.emplace_back(b);
    };

    const int frames = 60 * 60;
    int flashes = 0;
    for (int f = 0; f < frames; ++f) {
        // Thirteen enemies, two seconds apart, the last at frame 1440, and below them 500 bullets
        // until frame 2994. The rest of the 3600 frames lets the stragglers leave or finish their
        // destroy animation.
        if (f % 120 == 0 && f < 1500) enemy(f / 120);
        if (f % 6 == 0 && f < 3000) bullet(f / 6);
        step(1);
        // Counts frames in which a living enemy is lit. A bullet takes 10 of the 30 hit points, so
        // an enemy survives two hits and can flash before the third kills it.
        for (GameObject* e : enemies) flashes += e->active && e->isHighlighted;
    }
    step(1);

    int killed = 0, escaped = 0;
    for (GameObject* e : enemies) {
        EXPECT_FALSE(e->active);
        // Hit points tell the two ends apart: leaving the screen makes an enemy inactive without
        // taking its hit points.
        killed += e->hp <= 0.f;
        escaped += e->hp > 0.f;
    }
    EXPECT_GT(killed, 0);
    EXPECT_GT(escaped, 0);
    EXPECT_GT(flashes, 0);
    // Each kill is worth the enemy's 30 total hit points; those that got away add nothing.
    EXPECT_EQ(world().score, 30 * killed);
    EXPECT_TRUE(world().objects.empty());
    // Each object was detached once and only our reference is left.
    EXPECT_EQ(world().detached.size(), made.size());
    for (auto& o : made) {
        EXPECT_EQ(o->getParent(), nullptr);
        // The one reference left is the one in made. A higher count would mean that something
        // still holds the object.
        EXPECT_EQ(o->getReferenceCount(), 1u);
        EXPECT_EQ(std::count(world().detached.begin(), world().detached.end(), o.get()), 1);
    }
}

}  // namespace
