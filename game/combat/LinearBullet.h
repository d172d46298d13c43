#pragma once

#include "engine/core/Ref.h"
#include "game/combat/Bullet.h"
#include "game/world/MoveData.h"

namespace kavro {

// A bullet flying straight on at constant speed. Reused through the object
// pool, so its object type stays 4 whatever resets it.
class LinearBullet : public Bullet {
public:
    static constexpr int32_t OBJECT_TYPE = 4;

    static LinearBullet* create();
    bool init() override;

    void initialize(KBulletInfo& info, const engine::Vec2& position, float angle) override;
    void reset() override;
    void destroy() override;
    void onExit() override;

protected:
    LinearBullet() = default;

    // The one step, kept across pool resets so a reused bullet allocates nothing to fly again.
    engine::RefPtr<LinearMoveData> line_;
};

}  // namespace kavro
