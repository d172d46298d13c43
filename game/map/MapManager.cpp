/*
 * Scrolls a repeating column of ground tiles by lowering the layer set while the tiles keep fixed
 * positions inside it. initMapInfo checks the map and makes one tile per image; each update then
 * moves the layers, requests the next screen's rows and returns tiles that have left to the pool.
 * ownedTiles holds the references that keep tiles alive, while activeTiles and tilePool hold plain
 * pointers to them, so a tile is either in the scene or idle in the pool.
 */
#include "game/map/MapManager.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/render/TextureCache.h"
#include "game/app/GameUtils.h"
#include "game/world/GameLayers.h"

namespace kavro {

namespace {

// Far above any tile set; keeps a corrupt count from making millions of sprites.
constexpr int MAX_TILE_COUNT = 1000;

// Why a map cannot scroll, or null when it can.
const char* mapProblem(const KMapInfo& info) {
    if (info.tileCount < 1) return "needs at least one tile image";
    if (info.tileCount > MAX_TILE_COUNT) return "has more tile images than a map can hold";
    // Written as a negated comparison so that NaN is rejected too; isfinite then stops infinity.
    if (!(info.tileInfo.tileHeight > 0.f) || !std::isfinite(info.tileInfo.tileHeight))
        return "needs a positive tile height";
    if (!(info.duration > 0.f) || !std::isfinite(info.duration)) return "needs a positive duration";
    return nullptr;
}

}  // namespace

MapManager* MapManager::create() {
    return engine::initAndAutorelease(new MapManager());
}

KMapInfo MapManager::stageMapInfo(const std::string& tileName, int tileTotalFrame, float minutes) {
    KMapInfo info;
    info.tileInfo.name = tileName;
    info.tileInfo.tileHeight = STAGE_TILE_HEIGHT;
    info.tileCount = tileTotalFrame;
    info.duration = minutes * 60.f;
    return info;
}

bool MapManager::initMapInfo(const KMapInfo& info, GameLayers* mapLayers) {
    if (!mapLayers) throw std::invalid_argument("MapManager::initMapInfo: no layer set");
    if (const char* problem = mapProblem(info)) {
        engine::Log::warning("map \"%s\" (%d tiles, height %g, %g s) %s; not shown", info.tileInfo.name.c_str(),
                             info.tileCount, static_cast<double>(info.tileInfo.tileHeight),
                             static_cast<double>(info.duration), problem);
        return false;
    }
    // The same map again (a second start in one script): it goes on scrolling.
    if (isReady && info == mapInfo && mapLayers == layers) return true;
    // The old tiles must leave their layer before layers and imageNames are replaced below.
    if (isReady || !ownedTiles.empty()) clearTiles();

    layers = mapLayers;
    isReady = true;
    // Tiles are centred on x = 0 of the layer set, so they are centred on the screen.
    layers->setPositionX(0.5f * GameUtils::SCREEN_W);
    mapInfo = info;
    // With 5 tiles and 240 seconds this is 4 / 240 of a screen height per second; a single tile
    // gives 0 and the map stands still.
    scrollSpeed = GameUtils::SCREEN_H * static_cast<float>(info.tileCount - 1) / info.duration;
    scrollY = 0.f;
    // Below screen 0, so the first update requests that screen.
    lastFrame = -1;

    const size_t count = static_cast<size_t>(info.tileCount);
    imageNames.clear();
    imageNames.reserve(count);
    ownedTiles.reserve(count);
    activeTiles.reserve(count);
    for (size_t k = 0; k < count; ++k) {
        imageNames.push_back(info.tileInfo.name + std::to_string(k));
        TileObject* tile = TileObject::create();
        // A missing image has been reported by the texture cache; its rows then show nothing.
        tile->initTexture(imageNames.back(), info.tileInfo.tileHeight, TILE_SUFFIX, FILE_TEXTURE);
        tile->imageName = imageNames.back();
        // create returns an autoreleased tile; this reference keeps it alive while it is idle and
        // has no parent.
        ownedTiles.emplace_back(tile);
        std::vector<TileObject*>& idle = tilePool[tile->imageName];
        idle.reserve(1);
        idle.push_back(tile);
    }
    return true;
}

void MapManager::update(float dt) {
    if (!isReady) return;
    layers->setPositionY(scrollY);
    // Rounding up requests a screen as soon as its lower edge comes into view: at scrollY 0 this
    // is screen 0, and just below 0 it is screen 1.
    initFrame(static_cast<int>(std::ceil(-scrollY / GameUtils::SCREEN_H)));

    for (size_t i = 0; i < activeTiles.size();) {
        TileObject* tile = activeTiles[i];
        // Off the bottom with at least half a tile to spare.
        if (scrollY + tile->getPositionY() < -(tile->getContentSize().height * tile->getScaleY())) {
            // The index stays put after an erase, because the next tile has moved into this place.
            activeTiles.erase(activeTiles.begin() + static_cast<std::ptrdiff_t>(i));
            tile->removeFromParentAndCleanup(true);
            releaseTileToPool(tile);
        } else {
            ++i;
        }
    }
    // Done last, so the first update shows the map at its starting position.
    scrollY -= dt * scrollSpeed;
}

void MapManager::initFrame(int frame) {
    if (frame <= lastFrame) return;
    lastFrame = frame;
    createTile(frame);
}

void MapManager::createTile(int frame) {
    if (!isReady) return;
    const float h = GameUtils::SCREEN_H;
    const float tileHeight = mapInfo.tileInfo.tileHeight;
    const float bottom = static_cast<float>(frame) * h;
    // If a screen is half a tile tall, screen 3 spans 1.5 to 2 tiles and asks for rows 1 and 2.
    // Neighbouring screens can ask for the same row; the second request finds its tile in use and
    // is skipped.
    const int first = static_cast<int>(std::floor(bottom / tileHeight));
    const int last = static_cast<int>(std::floor((bottom + h) / tileHeight));
    for (int row = first; row <= last; ++row) {
        // The second remainder keeps the index in range for negative rows: with 3 images row 5
        // gives 2, and row -1 also gives 2.
        const int image = ((row % mapInfo.tileCount) + mapInfo.tileCount) % mapInfo.tileCount;
        TileObject* tile = getTileFromPool(imageNames[static_cast<size_t>(image)]);
        if (!tile) continue;  // that image is still on screen in another row
        tile->tileInfo = mapInfo.tileInfo;
        layers->tileLayer->addChild(tile);
        tile->setPosition(0.f, tileHeight * static_cast<float>(row) + 0.5f * tileHeight);
        activeTiles.push_back(tile);
    }
}

TileObject* MapManager::getTileFromPool(const std::string& name) {
    auto it = tilePool.find(name);
    if (it == tilePool.end() || it->second.empty()) return nullptr;
    TileObject* tile = it->second.back();
    it->second.pop_back();
    return tile;
}

void MapManager::releaseTileToPool(TileObject* tile) {
    tilePool[tile->imageName].push_back(tile);
}

void MapManager::clearTiles() {
    // Tiles are detached while ownedTiles still keeps them alive; the raw pointers go before the
    // references do.
    for (TileObject* tile : activeTiles) tile->removeFromParentAndCleanup(true);
    activeTiles.clear();
    tilePool.clear();
    ownedTiles.clear();
    imageNames.clear();
    isReady = false;
}

void MapManager::unloadTileTextures() const {
    // Still works after clearTiles, which leaves mapInfo as it was.
    unloadTileTextures(mapInfo.tileInfo.name, mapInfo.tileCount);
}

void MapManager::unloadTileTextures(const std::string& tileName, int tileTotalFrame) {
    engine::TextureCache& cache = engine::TextureCache::getInstance();
    for (int k = 0; k < tileTotalFrame; ++k) cache.removeTextureForKey(tileFile(tileName, k));
}

}  // namespace kavro
