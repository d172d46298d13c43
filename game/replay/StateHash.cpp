#include "game/replay/StateHash.h"

#include <cstring>

#include "game/app/GameUtils.h"
#include "game/combat/Bullet.h"
#include "game/combat/Character.h"
#include "game/model/GameModel.h"
#include "game/world/GameLayers.h"
#include "game/world/GameScene.h"

namespace kavro {

namespace {

// FNV-1a over the values' bytes: the same on every machine of one byte order, whatever the build.
class Hasher {
public:
    void add(uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h_ ^= (v >> (8 * i)) & 0xffu;
            h_ *= 0x100000001b3ull;
        }
    }
    void add(int32_t v) { add(static_cast<uint64_t>(static_cast<uint32_t>(v))); }
    void add(float v) {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        add(static_cast<uint64_t>(bits));
    }
    uint64_t value() const { return h_; }

private:
    uint64_t h_ = 0xcbf29ce484222325ull;
};

}  // namespace

uint64_t StateHash::of(const GameScene* scene) {
    Hasher h;
    if (scene) {
        h.add(static_cast<uint64_t>(scene->objects.size()));
        for (const GameObject* o : scene->objects) {
            h.add(o->objectType);
            // One made but not yet on its path sits where it was parked, which nothing reads: a new object at
            // the origin, a pooled one where the pool left it (builds without pools must hash the same).
            const bool placed = o->inScene || o->currentStep;
            h.add(placed ? o->getPositionX() : 0.f);
            h.add(placed ? o->getPositionY() : 0.f);
            h.add(placed ? o->getRotation() : 0.f);
            h.add(o->hp);
            h.add(o->stepIndex);
        }
        // Shots live in the bullet layer, most of them outside the live objects.
        if (scene->airLayers && scene->airLayers->bulletLayer)
            for (const engine::Node* node : scene->airLayers->bulletLayer->getChildren()) {
                const auto* b = dynamic_cast<const Bullet*>(node);
                if (!b || !b->active) continue;
                h.add(b->objectType);
                h.add(b->getPositionX());
                h.add(b->getPositionY());
                h.add(b->getRotation());
                h.add(b->hp);
                h.add(b->team);
            }
        const Character* plane = scene->character;
        h.add(plane ? plane->hp : -1.f);
        h.add(plane ? plane->slowMotionCount : -1);
    }
    h.add(GameModel::getInstance()->score.getVal());
    h.add(GameUtils::randomState());
    return h.value();
}

}  // namespace kavro
