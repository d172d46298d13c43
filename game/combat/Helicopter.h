#pragma once

#include <string>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/SpriteFrame.h"
#include "game/world/FixRotObject.h"

namespace kavro {

class GameComponent;
class K3DSprite;

// A turning body with a spinning rotor drawn in perspective on top of the
// fuselage; it falls spinning when destroyed.
class Helicopter : public FixRotObject {
public:
    // Real seconds per rotor image, and how many images the rotor cycles through.
    static constexpr float WING_FRAME_TIME = 0.025f;
    static constexpr int WING_FRAME_COUNT = 5;
    static constexpr int WING_GRID = 8;
    static constexpr float WING_SCALE = 1.4f;
    // Degrees per second the wreck spins while it falls.
    static constexpr float FALL_SPIN_RATE = 120.f;
    static constexpr float HELI_DESTROY_DURATION = 2.5f;
    static constexpr const char* WING_FIRST_IMAGE = "wing/wing_0.png";

    static Helicopter* create();
    bool init() override;

    void startDestroyAnim() override;
    void updateDestroyAnim(float dt) override;
    void initTexture(const std::string& prefix, char type, float height, kcom::KRect& hitFraction,
                     const std::string& suffix) override;
    void updateAngle(float dt) override;

    // Places, tilts and turns the rotor; its images advance by real time, so slow motion does not slow it.
    void updateWing(float dt);

    K3DSprite* getWing() const { return wing; }

    // Whether a gunship at `from` turned to `rotation` may fire at a plane at `to`: within 10 degrees
    // (no wrap-around near north) and nearer than `range`.
    static bool canAimAt(float rotation, const engine::Vec2& from, const engine::Vec2& to, float range);

    int wingFrame = 0;
    float wingTimer = 0.f;
    engine::Vec2 wingRestPos{0.f, 54.f};
    engine::Vec2 wingTiltPos{27.f, 54.f};

protected:
    Helicopter() = default;

    // The gunships' single gun: under the body, tested as a point, holding fire until aimed.
    GameComponent* createGunshipGun();
    // Opens or closes `gun` by the aiming rule against the scene's plane.
    void aimGun(GameComponent* gun, float range);

    // Shows rotor image `index`, keeping the frame made for it so the spin does not allocate.
    void showWingImage(int index);

    K3DSprite* wing = nullptr;
    engine::RefPtr<engine::SpriteFrame> wingFrames[WING_FRAME_COUNT];
    std::string wingImage;
};

}  // namespace kavro
