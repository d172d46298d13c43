#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "game/map/KMapInfo.h"
#include "game/map/TileObject.h"

namespace kavro {

class GameLayers;

// The scrolling ground: moves the map layer set down and keeps in its tile layer only the tiles that
// overlap the screen or the next one. There is one tile object per image; a tile that has left the
// bottom of the screen waits in the pool until its image is needed again. The in-game scene holds the
// manager (it is not in the scene graph) and advances it every frame once it is ready.
class MapManager : public engine::Node {
public:
    static MapManager* create();

    // Sets the map up in `layers` (not owned; tiles go to its tile layer). A map that cannot scroll
    // (no images or absurdly many, no tile height, no duration) is rejected with one message naming it and
    // nothing changes. Starting the map it already shows does nothing; starting another one replaces
    // it and begins again at its first tile. Throws std::invalid_argument for null layers.
    bool initMapInfo(const KMapInfo& info, GameLayers* layers);
    // Scrolls and recycles; does nothing until the map is set up.
    void update(float dt) override;

    // Places the tiles of screen index `frame` if that screen was not requested yet.
    void initFrame(int frame);
    // Places the rows that overlap screen index `frame`; a row whose image is still on screen is skipped.
    void createTile(int frame);
    // The idle tile of that image, or null when it is in use.
    TileObject* getTileFromPool(const std::string& name);
    void releaseTileToPool(TileObject* tile);

    // Takes every tile out of the scene and lets go of all of them; the map stops.
    void clearTiles();
    // Drops the map's tile images from the texture cache; call after clearTiles.
    void unloadTileTextures() const;
    static void unloadTileTextures(const std::string& tileName, int tileTotalFrame);

    // tileHeight of every stage map: the images are drawn this tall.
    static constexpr float STAGE_TILE_HEIGHT = 2048.f;
    // Tile images are opaque ground, stored as JPEG: tileName + k + TILE_SUFFIX.
    static constexpr const char* TILE_SUFFIX = ".jpg";
    static std::string tileFile(const std::string& tileName, int k) {
        return tileName + std::to_string(k) + TILE_SUFFIX;
    }
    // The map a stage script's CREATE_MAP describes: images tileFile(tileName, k), k < tileTotalFrame,
    // scrolling for `minutes`.
    static KMapInfo stageMapInfo(const std::string& tileName, int tileTotalFrame, float minutes);

    KMapInfo mapInfo;
    // Pixels per second: SCREEN_H x (tileCount - 1) / duration.
    float scrollSpeed = 0.f;
    GameLayers* layers = nullptr;
    // In the order they were added.
    std::vector<TileObject*> activeTiles;
    // Image name -> idle tiles.
    std::map<std::string, std::vector<TileObject*>> tilePool;
    bool isReady = false;
    // Highest screen index whose tiles were requested.
    int lastFrame = -1;
    // Vertical position of the layer set; goes down over time.
    float scrollY = 0.f;

protected:
    MapManager() = default;

    // Every tile made for the map; they live as long as the map does.
    std::vector<engine::RefPtr<TileObject>> ownedTiles;
    // name + k for k = 0 .. tileCount - 1, so row lookups build no strings.
    std::vector<std::string> imageNames;
};

}  // namespace kavro
