/*
 * Drives a real map manager and cloud spawner against a real game scene and checks what they leave
 * in its layers. The map tests start the manager with a tile description, advance it frame by
 * frame and then compare its public state (shown tiles, idle pool, scroll position) with the
 * children of the scene's tile layer. Tile rows are worked out from positions, so placement and
 * image choice are checked independently of each other. The cloud tests either call the spawner
 * directly or step the whole scene, depending on whether the timing or the movement is examined.
 * Managers share one layer set, so tests that use several in turn clear the tiles in between.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "game/app/GameUtils.h"
#include "game/map/CloudSpawner.h"
#include "game/map/MapManager.h"
#include "game/map/TileObject.h"
#include "game/world/GameLayers.h"
#include "game/world/GameObject.h"
#include "game/world/GameScene.h"
#include "support/WorldFixture.h"

namespace {

using kavro::KMapInfo;
using kavro::MapManager;
using kavro::TileObject;

constexpr float H = 1920.f;  // the fixture's screen height
constexpr float W = 1080.f;
constexpr float TILE = 2048.f;

// The generated tile sets: map_1 and map_2 have ten images of 768 x 1024, island_1 five.
std::string tileSet(const std::string& set) {
    return "map/" + set + "/tiles/frame_";
}

// The duration is given in seconds here, while MapManager::stageMapInfo takes minutes. Nothing is
// validated, so tests can also build descriptions that initMapInfo has to refuse.
KMapInfo mapInfo(int count, float seconds, const std::string& set = "map_1", float tileHeight = TILE) {
    KMapInfo info;
    info.tileInfo.name = tileSet(set);
    info.tileInfo.tileHeight = tileHeight;
    info.tileCount = count;
    info.duration = seconds;
    return info;
}

// A real in-game scene whose map layer set a map manager of the test scrolls; the test advances the
// manager itself, as the scene does every frame.
class MapManagerTest : public testing_support::GameSceneFixture {
protected:
    // The base class runs first because the layer set comes from the scene it sets up.
    void SetUp() override {
        GameSceneFixture::SetUp();
        map_ = MapManager::create();
        layers_ = scene()->getLayers(kavro::MAP_LAYERS);
    }
    // The manager is released before the base class tears down, while the layers it places tiles
    // in still exist.
    void TearDown() override {
        map_.reset();
        GameSceneFixture::TearDown();
    }

    // A failed ASSERT leaves only this helper, not the test that called it.
    void start(const KMapInfo& info) { ASSERT_TRUE(map_->initMapInfo(info, layers_)); }
    void scroll(int frames, float dt = 1.f / 60.f) {
        for (int i = 0; i < frames; ++i) map_->update(dt);
    }
    // Scrolls until `done` holds after an update; false if it did not within maxFrames.
    template <typename F>
    bool scrollUntil(F done, int maxFrames, float dt = 1.f / 60.f) {
        // The condition is tested after each update and never before the first one, so a condition
        // that already holds still costs one frame.
        for (int i = 0; i < maxFrames; ++i) {
            map_->update(dt);
            if (done()) return true;
        }
        return false;
    }

    // Inverts the placement rule y = row * h + h / 2. With h = 2048 a tile at 3072 gives (3072 -
    // 1024) / 2048 = row 1. Rounding instead of truncating keeps a small float error from moving a
    // tile to the row below.
    int rowOf(const TileObject* t) const {
        const float h = map_->mapInfo.tileInfo.tileHeight;
        return static_cast<int>(std::lround((t->getPositionY() - 0.5f * h) / h));
    }
    // Returns null when the row is not shown, which the tests use both to wait for a row and to
    // prove that one has gone.
    TileObject* tileInRow(int row) const {
        for (TileObject* t : map_->activeTiles)
            if (rowOf(t) == row) return t;
        return nullptr;
    }
    // Rows count on without end while images repeat, so with ten images row 10 shows image 0 again
    // and row 13 image 3.
    std::string imageOfRow(int row) const {
        return map_->mapInfo.tileInfo.name + std::to_string(row % map_->mapInfo.tileCount);
    }

    // What the tile layer holds after an update, against the layer set's drawn position: only listed
    // tiles, each image once, every row with its image, nothing beyond the next screen, nothing more
    // than half a tile below the bottom.
    void expectOnlyNearTiles() const {
        // The two position limits below measure different points of a tile. The upper one takes
        // its bottom edge, which must lie under 2 x 1920 = 3840. The lower one takes its centre,
        // which may sink to one tile height below the screen's bottom; for a 2048 tile the top
        // edge is then at -1024.
        const float h = map_->mapInfo.tileInfo.tileHeight;
        const float y0 = layers_->getPositionY();
        // An equal count, together with the parent check on each listed tile, rules out a stray
        // child that the manager no longer tracks. The ASSERT stops the rest of this helper, since
        // later failures would only repeat the mismatch.
        ASSERT_EQ(layers_->tileLayer->getChildrenCount(), map_->activeTiles.size());
        std::set<std::string> images;
        for (TileObject* t : map_->activeTiles) {
            const int row = rowOf(t);
            SCOPED_TRACE("row " + std::to_string(row));
            EXPECT_EQ(t->getParent(), layers_->tileLayer);
            // insert reports false in its second member when the name is already in the set, so a
            // repeated image fails here.
            EXPECT_TRUE(images.insert(t->imageName).second) << t->imageName << " shown twice";
            EXPECT_FLOAT_EQ(t->getPositionY(), row * h + 0.5f * h);
            EXPECT_FLOAT_EQ(t->getPositionX(), 0.f);
            EXPECT_EQ(t->imageName, imageOfRow(row));
            EXPECT_EQ(t->getTextureName(), t->imageName);
            EXPECT_LT(y0 + row * h, 2.f * H) << "placed beyond the next screen";
            EXPECT_GE(y0 + t->getPositionY(), -h) << "kept after leaving the screen";
        }
        // Every tile is either shown or idle, never both.
        size_t idle = 0;
        // The pool is keyed by image name. Idle tiles must have no parent, and their image must
        // not be among the shown ones collected above.
        for (const auto& entry : map_->tilePool) {
            for (TileObject* t : entry.second) {
                EXPECT_EQ(t->imageName, entry.first);
                EXPECT_EQ(t->getParent(), nullptr);
                EXPECT_EQ(images.count(t->imageName), 0u) << t->imageName << " idle and shown";
            }
            idle += entry.second.size();
        }
        // Idle and shown tiles together make exactly one object per image, so none is lost or
        // created extra while rows are recycled.
        EXPECT_EQ(idle + map_->activeTiles.size(), static_cast<size_t>(map_->mapInfo.tileCount));
    }

    // Whether the screen, in map heights, is covered by tiles without a gap; `gapAt` gets where one starts.
    bool screenCovered(float* gapAt = nullptr) const {
        const float h = map_->mapInfo.tileInfo.tileHeight;
        // The layer set moves down as the map scrolls, so its negated y is the map height at the
        // screen's bottom edge. At y = -1000 the screen spans 1000 to 2920.
        const float bottom = -layers_->getPositionY(), top = bottom + H;
        std::vector<int> rows;
        for (TileObject* t : map_->activeTiles) rows.push_back(rowOf(t));
        // The single pass below only works on ascending rows, because a row can extend the covered
        // stretch only if it starts at or below its current end.
        std::sort(rows.begin(), rows.end());
        // Covered grows upwards from the screen's bottom. For a screen from 1000 to 2920 and
        // 2048-high rows 0 and 1, it goes from 1000 to 2048 and then 4096, which passes the top.
        // With rows 0 and 2 it stays at 2048, because row 2 starts at 4096, and 2048 is reported
        // as the gap.
        float covered = bottom;
        for (int r : rows)
            if (r * h <= covered && (r + 1) * h > covered) covered = (r + 1) * h;
        if (gapAt) *gapAt = covered;
        return covered >= top;
    }
    void expectScreenCovered() const {
        float gap = 0.f;
        EXPECT_TRUE(screenCovered(&gap)) << "gap at map height " << gap << ", screen from " << -layers_->getPositionY();
    }

    // Holds the manager across frames; several tests replace it to start a case with fresh state.
    engine::RefPtr<MapManager> map_;
    // Borrowed from the scene and fetched again in SetUp for each test, so it must not be used
    // after the base TearDown.
    kavro::GameLayers* layers_ = nullptr;
};

// The speed is screen height x (images - 1) / seconds. The height used is the screen's 1920, not
// the tile's 2048, and the minus one is what makes a single image stand still.
TEST_F(MapManagerTest, SpeedComesFromTheDuration) {
    struct Case {
        int tiles;
        float minutes, speed;
    };
    const Case cases[] = {
        {3, 2.f, 32.f},     // 1920 x 2 / 120
        {10, 3.f, 96.f},    // 1920 x 9 / 180
        {1, 5.f, 0.f},      // one image: the map stands still
        {2, 0.25f, 128.f},  // 1920 x 1 / 15
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tiles);
        map_ = MapManager::create();
        const KMapInfo info = MapManager::stageMapInfo(tileSet("map_1"), c.tiles, c.minutes);
        EXPECT_FLOAT_EQ(info.tileInfo.tileHeight, TILE);
        EXPECT_FLOAT_EQ(info.duration, c.minutes * 60.f);
        start(info);
        EXPECT_FLOAT_EQ(map_->scrollSpeed, c.speed);
        EXPECT_TRUE(map_->isReady);
        // The layer set is centred on the screen and drawn where the last update left the map.
        EXPECT_FLOAT_EQ(layers_->getPositionX(), 0.5f * W);
        // An update draws the current position first and advances it afterwards, so the drawn
        // layer trails scrollY by one step. After 121 steps of half a second at speed 32, scrollY
        // is -32 x 60.5 = -1936 while the layer is at -32 x 60 = -1920.
        scroll(121, 0.5f);
        EXPECT_NEAR(layers_->getPositionY(), -c.speed * 60.f, 1e-3f * c.speed * 60.f);
        EXPECT_NEAR(map_->scrollY, -c.speed * 60.5f, 1e-3f * c.speed * 60.5f);
        // The next case gets a new manager but the same layers, so this one has to take its tiles
        // out first.
        map_->clearTiles();
    }
}

// An update before initMapInfo must be harmless: it neither moves the layer set nor adds a tile.
TEST_F(MapManagerTest, DoesNothingUntilStarted) {
    scroll(10);
    EXPECT_FALSE(map_->isReady);
    EXPECT_EQ(layers_->tileLayer->getChildrenCount(), 0u);
    EXPECT_EQ(layers_->getPosition(), engine::Vec2(0.f, 0.f));
    EXPECT_FLOAT_EQ(map_->scrollY, 0.f);
}

TEST_F(MapManagerTest, FirstFramesPlaceTheBottomRowThenTheNext) {
    start(mapInfo(3, 120.f));
    // One tile object per image, all idle before the first frame.
    EXPECT_EQ(map_->tilePool.size(), 3u);
    EXPECT_TRUE(map_->activeTiles.empty());
    for (const auto& entry : map_->tilePool) {
        ASSERT_EQ(entry.second.size(), 1u);
        EXPECT_FLOAT_EQ(entry.second[0]->getScaleY(), 2.f);  // 1024-pixel image drawn 2048 tall
    }

    // The first update still draws scroll position 0, so only screen 0 is requested, and its
    // single row 0 covers all 1920 of it. The centre of that row is at 2048 / 2 = 1024.
    scroll(1);
    ASSERT_EQ(map_->activeTiles.size(), 1u);
    EXPECT_EQ(map_->lastFrame, 0);
    EXPECT_EQ(map_->activeTiles[0]->imageName, imageOfRow(0));
    EXPECT_FLOAT_EQ(map_->activeTiles[0]->getPositionY(), 1024.f);
    EXPECT_EQ(map_->activeTiles[0]->tileInfo, map_->mapInfo.tileInfo);

    // As soon as the map moves, screen 1 is requested: rows 0 and 1, of which only row 1 is new.
    scroll(1);
    EXPECT_EQ(map_->lastFrame, 1);
    ASSERT_EQ(map_->activeTiles.size(), 2u);
    EXPECT_EQ(map_->activeTiles[1]->imageName, imageOfRow(1));
    EXPECT_FLOAT_EQ(map_->activeTiles[1]->getPositionY(), 3072.f);
    expectOnlyNearTiles();
}

TEST_F(MapManagerTest, RowsRepeatTheImagesThroughThePool) {
    struct Case {
        int tiles;
        float seconds;
    };
    // Two images: row 2 waits for row 0 to be recycled. Ten: the last image runs into the first.
    const Case cases[] = {{2, 4.f}, {10, 20.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tiles);
        map_ = MapManager::create();
        start(mapInfo(c.tiles, c.seconds));
        scroll(1);
        TileObject* first = tileInRow(0);
        ASSERT_NE(first, nullptr);
        const int wrapRow = c.tiles;
        // The wait ends in the very frame in which the wrapped row appears, so the checks below
        // see the tile freshly placed. The frame limit only keeps a broken manager from looping
        // forever.
        ASSERT_TRUE(scrollUntil([&] { return tileInRow(wrapRow) != nullptr; }, 100000));
        // The same object shows image 0 again, after it had left the scene.
        EXPECT_EQ(tileInRow(wrapRow), first);
        EXPECT_EQ(tileInRow(0), nullptr);
        EXPECT_EQ(first->imageName, imageOfRow(0));
        EXPECT_FLOAT_EQ(first->getPositionY(), wrapRow * TILE + 0.5f * TILE);
        expectOnlyNearTiles();
        if (c.tiles > 2) {
            // The last image lies right under the first one.
            TileObject* last = tileInRow(wrapRow - 1);
            ASSERT_NE(last, nullptr);
            EXPECT_EQ(last->imageName, imageOfRow(c.tiles - 1));
        }
        map_->clearTiles();
    }
}

TEST_F(MapManagerTest, SceneHoldsOnlyTilesOfThisAndTheNextScreen) {
    struct Case {
        const char* set;
        int tiles;
        float tileHeight, seconds;
        bool seamless;  // enough images that a row's image is always free in time
    };
    const Case cases[] = {
        {"map_1", 10, TILE, 10.f, true},     {"island_1", 5, TILE, 6.f, true}, {"map_2", 4, TILE, 5.f, true},
        {"map_1", 6, 1024.f, 4.f, true},     {"map_2", 3, TILE, 4.f, true},    {"map_1", 2, TILE, 3.f, false},
        {"island_1", 3, 1024.f, 3.f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.set) + " x" + std::to_string(c.tiles) + " h" + std::to_string(c.tileHeight));
        map_ = MapManager::create();
        start(mapInfo(c.tiles, c.seconds, c.set, c.tileHeight));
        // Two full turns of the column, checked after every frame.
        const float turn = c.tiles * c.tileHeight;
        // The scroll speed is per second, so dividing by 60 gives the way per frame. Ten 2048-high
        // images in 10 seconds scroll at 1920 x 9 / 10 = 1728, or 28.8 a frame, and two turns of
        // 20480 take 1423 frames. The cases need at least two images, since one gives speed 0 and
        // no finite frame count.
        const int frames = static_cast<int>(std::ceil(2.f * turn / (map_->scrollSpeed / 60.f)));
        int gaps = 0;
        for (int f = 0; f < frames && !HasFatalFailure(); ++f) {
            map_->update(1.f / 60.f);
            expectOnlyNearTiles();
            if (c.seamless) expectScreenCovered();
            // Stops at the first bad frame and names it, instead of reporting the same fault again
            // for each frame that follows.
            if (testing::Test::HasFailure()) {
                ADD_FAILURE() << "frame " << f << " at scroll " << layers_->getPositionY();
                break;
            }
            // Counted in all cases, but judged only for those with too few images, where a gap is
            // expected and not an error.
            if (!screenCovered()) ++gaps;
        }
        // Rows that lie one image count apart share a single tile object, so with a short column
        // the later row can be due while the earlier one still occupies it. The test demands that
        // this shows up as a gap, which keeps the seamless flag of the cases honest.
        if (!c.seamless) {
            EXPECT_GT(gaps, 0) << "expected a skipped row with so few images";
        }
        map_->clearTiles();
        if (testing::Test::HasFailure()) break;
    }
}

TEST_F(MapManagerTest, LongFrameJumpsStillKeepTheSceneSmall) {
    // A hitch of a whole screen per frame: intermediate screens are not requested, old tiles still go.
    start(mapInfo(10, 10.f));
    for (int f = 0; f < 40; ++f) {
        // Turns 1.3 screen heights into the time they take: 1920 / 1728 x 1.3 is about 1.44
        // seconds, so each update moves the map by 2496. Whole screen numbers are therefore
        // skipped now and then. Coverage is not checked, only that the tiles present are the right
        // ones.
        map_->update(H / map_->scrollSpeed * 1.3f);
        expectOnlyNearTiles();
        if (HasFailure()) break;
    }
}

TEST_F(MapManagerTest, MapsThatCannotScrollAreRejected) {
    struct Case {
        const char* what;
        int tiles;
        float tileHeight, seconds;
    };
    const Case cases[] = {
        {"no images", 0, TILE, 60.f},
        {"negative count", -3, TILE, 60.f},
        {"absurd count", 50000000, TILE, 60.f},
        {"no duration", 3, TILE, 0.f},
        {"negative duration", 3, TILE, -5.f},
        {"duration not a number", 3, TILE, std::numeric_limits<float>::quiet_NaN()},
        {"no tile height", 3, 0.f, 60.f},
        {"infinite tile height", 3, std::numeric_limits<float>::infinity(), 60.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        map_ = MapManager::create();
        // Stderr is captured around this one call, so the text below is what the refusal itself
        // wrote.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(map_->initMapInfo(mapInfo(c.tiles, c.seconds, "map_1", c.tileHeight), layers_));
        const std::string err = testing::internal::GetCapturedStderr();
        // The message must name the tile set and be exactly one line long, so that a refused map
        // can be recognised in a log.
        EXPECT_NE(err.find(tileSet("map_1")), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_FALSE(map_->isReady);
        // Updates after a refusal must behave as if no map had been given, with no tiles placed
        // and no movement.
        scroll(5);
        EXPECT_EQ(layers_->tileLayer->getChildrenCount(), 0u);
        EXPECT_FLOAT_EQ(map_->scrollY, 0.f);
    }
    // A null layer set is treated as a caller's mistake and throws, unlike bad map data, which is
    // reported and answered with false.
    EXPECT_THROW(map_->initMapInfo(mapInfo(3, 60.f), nullptr), std::invalid_argument);
}

// Absent pictures are reported but do not stop the map. The speed is 1920 x 2 / 6 = 640, so the
// 600 frames, or ten seconds, carry it about 6400 down, well past the one screen asked for below.
TEST_F(MapManagerTest, MissingTileImagesScrollWithoutPictures) {
    testing::internal::CaptureStderr();
    start(mapInfo(3, 6.f, "no_such_set"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no_such_set"), std::string::npos) << err;
    for (int f = 0; f < 600; ++f) map_->update(1.f / 60.f);
    EXPECT_TRUE(map_->isReady);
    EXPECT_LT(map_->scrollY, -H);
    EXPECT_LE(map_->activeTiles.size(), 3u);
}

TEST_F(MapManagerTest, ClearingLetsGoOfEveryTileAndUnloadingDropsTheImages) {
    const KMapInfo info = mapInfo(5, 8.f, "island_1");
    start(info);
    step(1);  // lets the autorelease pool go, so the counts below are the owners' alone
    scroll(200);
    ASSERT_GE(map_->activeTiles.size(), 2u);
    // The test takes its own reference to one shown and one idle tile, so both can still be
    // inspected after the manager has dropped them.
    engine::RefPtr<TileObject> shown(map_->activeTiles[0]);
    // An empty pool entry means that its image is on screen. The second shown tile is taken then,
    // never the first, because two references to the same object would make the count below 2
    // instead of 1.
    engine::RefPtr<TileObject> idle(map_->tilePool.begin()->second.empty() ? map_->activeTiles[1]
                                                                           : map_->tilePool.begin()->second[0]);
    // Textures are looked up by tile file name, which shows that the pictures are loaded before
    // anything is cleared.
    engine::TextureCache& cache = engine::TextureCache::getInstance();
    for (int k = 0; k < 5; ++k)
        EXPECT_NE(cache.getTextureForKey(MapManager::tileFile(tileSet("island_1"), k)), nullptr);

    map_->clearTiles();
    EXPECT_TRUE(map_->activeTiles.empty());
    EXPECT_TRUE(map_->tilePool.empty());
    EXPECT_EQ(layers_->tileLayer->getChildrenCount(), 0u);
    EXPECT_FALSE(map_->isReady);
    // Only the test still holds them.
    for (TileObject* t : {shown.get(), idle.get()}) {
        EXPECT_EQ(t->getParent(), nullptr);
        EXPECT_EQ(t->getReferenceCount(), 1u);
    }
    // A cleared map stays still and empty.
    const float y = map_->scrollY;
    // clearTiles also resets isReady, so updates no longer advance the position or place tiles.
    scroll(30);
    EXPECT_FLOAT_EQ(map_->scrollY, y);
    EXPECT_EQ(layers_->tileLayer->getChildrenCount(), 0u);

    // Called after clearTiles and without arguments, so the manager must still know which set it
    // last used.
    map_->unloadTileTextures();
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(cache.getTextureForKey(MapManager::tileFile(tileSet("island_1"), k)), nullptr);
    // Another set is left alone by the static form.
    start(mapInfo(2, 8.f, "map_2"));
    map_->clearTiles();
    MapManager::unloadTileTextures(tileSet("island_1"), 5);
    // This also shows that clearTiles alone leaves the textures cached; only an unload call for
    // the same set removes them.
    EXPECT_NE(cache.getTextureForKey(MapManager::tileFile(tileSet("map_2"), 0)), nullptr);
    MapManager::unloadTileTextures(tileSet("map_2"), 2);
    EXPECT_EQ(cache.getTextureForKey(MapManager::tileFile(tileSet("map_2"), 0)), nullptr);
}

TEST_F(MapManagerTest, StartingTheSameMapAgainKeepsScrolling) {
    const KMapInfo info = mapInfo(10, 30.f);
    start(info);
    scroll(400);
    const float y = map_->scrollY;
    // A copy of the pointers in their order, so the comparison fails if the second start rebuilds
    // or rearranges the tiles.
    const std::vector<TileObject*> shown = map_->activeTiles;
    start(info);
    EXPECT_FLOAT_EQ(map_->scrollY, y);
    EXPECT_EQ(map_->activeTiles, shown);
    scroll(1);
    expectOnlyNearTiles();
    expectScreenCovered();
}

TEST_F(MapManagerTest, StartingAnotherMapReplacesTheOldOne) {
    start(mapInfo(10, 30.f, "map_1"));
    step(1);  // lets the autorelease pool go, so the count below is the owners' alone
    // At 1920 x 9 / 30 = 576 a second this scrolls 14400 far, several rows into the old map, so a
    // position carried over to the new one would be noticed.
    scroll(1500);
    engine::RefPtr<TileObject> old(map_->activeTiles[0]);

    start(mapInfo(5, 60.f, "island_1"));
    // The old tiles are gone from the scene and freed by the manager; the new map starts at its first row.
    EXPECT_EQ(old->getParent(), nullptr);
    EXPECT_EQ(old->getReferenceCount(), 1u);
    EXPECT_FLOAT_EQ(map_->scrollY, 0.f);
    // -1 means that no screen has been requested yet, which makes the first update ask for screen
    // 0.
    EXPECT_EQ(map_->lastFrame, -1);
    EXPECT_EQ(map_->tilePool.size(), 5u);
    EXPECT_FLOAT_EQ(map_->scrollSpeed, H * 4.f / 60.f);
    // Two updates are needed: the first places row 0, and the second, once the map has moved, row
    // 1.
    scroll(2);
    EXPECT_EQ(tileInRow(0)->imageName, tileSet("island_1") + "0");
    EXPECT_EQ(tileInRow(1)->imageName, tileSet("island_1") + "1");
    expectOnlyNearTiles();
    expectScreenCovered();
}

// --- clouds ----------------------------------------------------------------------------------

class CloudSpawnerTest : public testing_support::GameSceneFixture {
protected:
    void SetUp() override {
        GameSceneFixture::SetUp();
        std::string error;
        engine::SpriteFrameCache& frames = engine::SpriteFrameCache::getInstance();
        // The frame cache is one shared instance that may still hold the sheet from an earlier
        // test, so it is loaded only when absent.
        if (!frames.isPlistLoaded("effect_5.plist")) {
            ASSERT_TRUE(frames.addSpriteFramesWithFile("effect_5.plist", &error)) << error;
        }
        // A fixed seed makes numbers drawn from the drand48 family repeat from run to run.
        srand48(7);
    }

    std::vector<kavro::GameObject*> clouds() const {
        std::vector<kavro::GameObject*> out;
        // rfind with start position 0 can match only at the front, so this is a prefix test on the
        // object's name.
        for (kavro::GameObject* o : live())
            if (o->getName().rfind("cloud_", 0) == 0) out.push_back(o);
        return out;
    }

    kavro::CloudSpawner spawner_;
};

TEST_F(CloudSpawnerTest, GroupsComeFromTheTopAlongTheEdges) {
    kavro::GameLayers* air = scene()->getLayers(kavro::AIR_LAYERS);
    std::set<size_t> groupSizes;
    std::set<std::string> images;
    std::set<engine::Node*> layers;
    // Enough groups are made for each group size, picture and layer to turn up, because the sets
    // compared after the loop must be complete and hold nothing else.
    for (int g = 0; g < 40; ++g) {
        const size_t before = clouds().size();
        spawner_.createClouds(scene());
        const size_t made = clouds().size() - before;
        groupSizes.insert(made);
        EXPECT_GE(spawner_.cloudInterval, 20.f);
        EXPECT_LT(spawner_.cloudInterval, 40.f);
        // Relies on new objects being listed after the existing ones: the clouds from index before
        // onwards are taken to be the new group.
        for (size_t i = before; i < clouds().size(); ++i) {
            kavro::GameObject* c = clouds()[i];
            SCOPED_TRACE(c->getName());
            layers.insert(c->getParent());
            EXPECT_TRUE(c->getParent() == air->lowCloudLayer || c->getParent() == air->highCloudLayer);
            EXPECT_EQ(c->objectType, kavro::OBJ_GAME_OBJECT);
            EXPECT_EQ(c->team, 0);
            images.insert(c->texturePrefix);
            // The picture decides the scale range: cloud_0 gets 1.4 up to 1.9, the others 1.2 up
            // to 1.7, upper ends excluded.
            const float low = c->texturePrefix == "effects/cloud/cloud_0" ? 1.4f : 1.2f;
            EXPECT_GE(c->getScale(), low);
            EXPECT_LT(c->getScale(), low + 0.5f);
            EXPECT_GT(c->getSprite()->getContentSize().width, 0.f) << "cloud picture missing";
            const engine::Vec2 p = c->getPosition();
            // Clouds keep to the outer fifths of the 1080 width, x below 216 or from 864 on. They
            // start between 2880 and 4416, above the visible 1920.
            EXPECT_TRUE((p.x >= 0.f && p.x < 0.2f * W) || (p.x >= 0.8f * W && p.x < W)) << p.x;
            EXPECT_GE(p.y, 1.5f * H);
            EXPECT_LT(p.y, 2.3f * H);
        }
    }
    EXPECT_EQ(groupSizes, (std::set<size_t>{1, 2, 3}));
    EXPECT_EQ(images,
              (std::set<std::string>{"effects/cloud/cloud_0", "effects/cloud/cloud_1", "effects/cloud/cloud_2"}));
    EXPECT_EQ(layers.size(), 2u);
    EXPECT_THROW(spawner_.createClouds(nullptr), std::invalid_argument);
}

TEST_F(CloudSpawnerTest, FirstGroupAtOnceThenOneEachInterval) {
    const float dt = 1.f / 60.f;
    auto made = [this] { return scene()->objectCounter; };
    spawner_.update(dt, scene());
    EXPECT_GT(made(), 0) << "no clouds in the first frame";
    for (int group = 0; group < 3; ++group) {
        SCOPED_TRACE(group);
        const int before = made();
        // The frame in which the time since the last group passes the interval.
        float timer = spawner_.cloudTimer;
        int due = 0;
        while (timer <= spawner_.cloudInterval) {
            timer += dt;
            ++due;
        }
        // Runs all but the last of the due frames, so the spawner stands one update short of the
        // next group. Only the spawner is updated, so the scene's objects do not move meanwhile.
        for (int f = 1; f < due; ++f) spawner_.update(dt, scene());
        EXPECT_EQ(made(), before) << "clouds before their time";
        spawner_.update(dt, scene());
        EXPECT_GT(made(), before) << "no clouds at their time";
        // The timer starts over with the group, leaving at most about one frame on it.
        EXPECT_LT(spawner_.cloudTimer, dt + 1e-4f);
    }
}

TEST_F(CloudSpawnerTest, CloudsFallAcrossTheScreenAndLeave) {
    spawner_.createClouds(scene());
    const std::vector<kavro::GameObject*> group = clouds();
    ASSERT_FALSE(group.empty());
    // Holds a reference to each cloud, because the final checks read them after the scene has let
    // them go.
    std::vector<engine::RefPtr<kavro::GameObject>> keep(group.begin(), group.end());
    std::vector<float> startY;
    for (kavro::GameObject* c : group) startY.push_back(c->getPositionY());

    step(60);
    // Sixty frames must lower a cloud by a tenth of the screen, 192, within a tolerance of 4.
    for (size_t i = 0; i < group.size(); ++i) EXPECT_NEAR(startY[i] - group[i]->getPositionY(), 0.1f * H, 4.f);

    std::set<kavro::GameObject*> seen;
    // At 192 per sixty frames the 2400 frames cover 7680, more than the highest start of 4416 plus
    // the way out below, so the limit ends the loop only if clouds get stuck.
    for (int f = 0; f < 40 * 60 && !clouds().empty(); ++f) {
        step(1);
        for (kavro::GameObject* c : clouds())
            if (c->inScene && c->isVisible()) seen.insert(c);
    }
    EXPECT_EQ(seen.size(), group.size()) << "every cloud crosses the screen";
    EXPECT_TRUE(clouds().empty()) << "clouds still listed after leaving";
    for (kavro::GameObject* c : group) {
        EXPECT_EQ(c->getParent(), nullptr);
        EXPECT_LT(c->getPositionY(), 0.f);
    }
}

}  // namespace
