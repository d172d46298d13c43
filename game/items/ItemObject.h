#pragma once

#include <cstdint>

#include "engine/core/Math.h"
#include "game/world/GameObject.h"

namespace engine {
class Sprite;
}

namespace kavro {

class GameItem;

// A floating pickup: a spinning frame around the item's icon that drifts down
// the screen until the player's plane flies over it. An "auto" pickup (with the
// badge) is used the moment it is touched; any other goes to the inventory.
class ItemObject : public GameObject {
public:
    static constexpr const char* FRAME_NAME = "items/item_object_frame.png";
    static constexpr const char* AUTO_ICON_NAME = "items/auto-icon.png";
    static constexpr float FRAME_HEIGHT = 120.f;  // times GlobalVals::sr
    static constexpr float FRAME_SPIN = 180.f;    // degrees per second

    static ItemObject* create();
    bool init() override;
    void update(float dt) override;
    // Lets go of the carried item (an item handed to the inventory lives on there).
    void destroy() override;

    // kind: a KGameItemType. Shows the badge only when autoUse.
    void initItem(int32_t kind, bool autoUse);
    // Drifts straight down from p at moveSpeed.
    void startStraightMove(const engine::Vec2& p);

    GameItem* getGameItem() const { return gameItem; }
    engine::Sprite* getIconSprite() const { return iconSprite; }
    engine::Sprite* getAutoIcon() const { return autoIcon; }
    engine::Sprite* getFrameSprite() const { return frameSprite; }

    float pickTime = 0.f;
    float fadeTime = 0.f;
    float fadeDuration = 0.2f;
    bool pickedUp = false;

protected:
    ItemObject() = default;
    ~ItemObject() override;

    // Drops the carried item's reference, if any.
    void releaseItem();
    void onPickedUp();

    GameItem* gameItem = nullptr;
    engine::Sprite* iconSprite = nullptr;
    engine::Sprite* autoIcon = nullptr;
    engine::Sprite* frameSprite = nullptr;
};

}  // namespace kavro
