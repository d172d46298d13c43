#pragma once

#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/render/SpriteFrame.h"
#include "game/world/HpObject.h"

namespace kavro {

// What a turning body tells the turrets it carries: its bank limit when they
// are attached and its shown bank whenever that changes.
class RollFollower {
public:
    virtual ~RollFollower() = default;
    virtual void setMaxAngle(float maxRoll) = 0;
    virtual void setAng(float roll) = 0;
};

// A body drawn from a frame set with one frame per degree of bank: heading
// changes become a bank that the shown roll eases toward. An invisible
// companion may play the move steps and fire tasks for it (a combo).
class AngleObject : public HpObject {
public:
    static constexpr float NO_ROTATION = 1000.f;
    // Frames 1..29 bank right; with separate left frames 30..58 bank left.
    static constexpr int LEFT_FRAME_OFFSET = 29;

    static AngleObject* create();
    bool init() override;

    // --- engine ---
    void pause() override;
    void resume() override;
    void update(float dt) override;

    // --- bases ---
    void reset() override;
    void destroy() override;
    void startMoving() override;
    void stopMoving() override;
    void startDestroyAnim() override;
    void updateDestroyAnim(float dt) override;
    void addComponent(GameObject* c) override;
    void resetForInGamePool() override;
    void initTexture(const std::string& prefix, char type, float height, kcom::KRect& hitFraction,
                     const std::string& suffix) override;

    // --- own, in slot order ---
    virtual void updateTexture();
    virtual void updateAngle(float dt);

    // The companion plays these steps; this body copies its path point and/or heading.
    void setComboMoveDatas(const std::vector<MoveData*>& steps, bool followRotation, bool followPosition);
    GameObject* getComboLeader() const { return comboLeader; }

    // The frame number for a bank, and whether it is drawn mirrored.
    static int frameNumberFor(float roll, bool separateLeftFrames, bool* mirrored = nullptr);

    float roll = 0.f;
    float targetRoll = 0.f;
    bool followComboPos = false;
    bool followComboRot = false;
    float lastRotation = NO_ROTATION;
    bool separateLeftFrames = false;
    float maxRoll = 29.f;
    float rollRate = 29.f;

protected:
    AngleObject() = default;
    ~AngleObject() override;

    void initAngleProperties();
    // Moves roll toward targetRoll at rollRate.
    void easeRoll(float dt);
    // Hands the shown roll to every turret that follows it.
    void shareRoll();

    GameObject* comboLeader = nullptr;
    std::string shownFrame;  // reused so the frame name is not rebuilt into a new buffer every frame
    // The roll frames by number, looked up by name once each: banking changes them every frame.
    struct RollFrame {
        bool looked = false;
        engine::RefPtr<engine::SpriteFrame> frame;  // null: the atlas has no such frame
    };
    std::vector<RollFrame> rollFrames_;
};

}  // namespace kavro
