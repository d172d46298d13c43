#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "game/world/ContactGrid.h"
#include "game/world/GameWorld.h"
#include "game/world/KEffectType.h"
#include "game/world/KPoint.h"
#include "game/world/KRect.h"
#include "game/world/KShape.h"
#include "game/world/PathObject.h"

namespace engine {
class ShaderProgram;
class Sprite;
}  // namespace engine

namespace kavro {

class AngleObject;

// Everything that takes part in the fight: hit points and the red flash,
// hit shapes and contacts, teams and contact damage, components, explosion
// and removal, and the on-screen check. Its update decides every collision.
class GameObject : public PathObject {
public:
    // Teams.
    static constexpr int32_t TEAM_NEUTRAL = 0;
    static constexpr int32_t TEAM_PLAYER = 1;
    static constexpr int32_t TEAM_ENEMY = 2;
    static constexpr int32_t TEAM_ALL = 3;
    // Collision kinds.
    static constexpr int32_t COLLIDE_NONE = 0;
    static constexpr int32_t COLLIDE_PROJECTILE = 1;  // hits, is never hit
    static constexpr int32_t COLLIDE_BODY = 2;        // hits and is hit

    static GameObject* create();
    bool init() override;

    // --- PathObject ---
    // Fire tasks: each specification goes to the component it names (of taskOwner when set).
    void performTask(KGameTask* task) override;
    float getDesRot() override;
    void reset() override;
    void setRect(float x, float y, float w, float h) override;
    void destroy() override;
    void startMoving() override;
    void stopMoving() override;
    void update(float dt) override;
    void onBodyMoved() override;

    // A plain node that holds bodies moved (a helicopter slot): every game object in it moved with it.
    static void notePlaceOf(engine::Node* holder);

    // --- own, in slot order ---
    virtual void onEnteredScene() {}
    virtual void onSizeInited();
    virtual void startDestroyAnim() {}
    virtual void updateDestroyAnim(float dt);
    virtual void setTotalHp(float v);
    virtual void addComponent(GameObject* c);
    virtual GameObject* getComponent(char index);
    virtual void setHp(int v);
    virtual void resetForInGamePool();
    virtual void initTexture(const std::string& prefix, char type, float height, kcom::KRect& hitFraction,
                             const std::string& suffix);
    virtual void shaking() {}
    virtual void playExplodeAnim();
    virtual void playExplodeAnimNotDestroy();
    virtual void playBulletImpactAnim(KEffectType kind, float scale, const engine::Vec2& point, float rotation);
    virtual void impactObj(GameObject* other, const engine::Vec2& point, float rotation) {
        (void)other;
        (void)point;
        (void)rotation;
    }
    virtual void playLocalEffect(KEffectType kind, const engine::Vec2& point, float rotation, float scale);
    virtual void playGlobalEffect(KEffectType kind, const engine::Vec2& point, float rotation, float scale);
    virtual kcom::KPoint* checkHit(GameObject* other);
    virtual kcom::KPoint* checkRectHit(GameObject* other, kcom::KRect& otherRect);
    virtual void checkInScene();

    void setHitShapes(const std::vector<std::shared_ptr<kcom::KShape>>& shapes);
    // Random small explosions while the destroy animation plays.
    void updateRandomExplodeAnim(float dt);
    // Any part of screenRect on the screen (components never are).
    bool isOnScreen() const;
    // On its path or seen on screen. Until then it sits where it was made or parked (the origin when new, off
    // screen when it comes from a pool), so nothing may hit it there.
    bool isPlaced() const { return inScene || currentStep; }

    engine::Sprite* getSprite() const { return sprite; }
    engine::Node* getEffectNode() const { return effectNode; }

    int32_t objectType = 0;
    int32_t inGameType = 0;
    bool isHighlighted = false;
    bool isComponent = false;
    float hp = 1.f;
    int8_t explodeCount = 0;
    float maxHp = 1.f;
    char textureType = 0;
    std::vector<GameObject*> components;
    float flashTimer = 0.f;
    std::vector<std::shared_ptr<kcom::KShape>> hitShapes;
    engine::ShaderProgram* normalProgram = nullptr;
    AngleObject* taskOwner = nullptr;
    float moveSpeed = 0.f;
    int32_t dropItem = 0;
    bool dropItemFlag = false;
    bool randomExplode = false;
    float shakeAmount = 0.f;
    int8_t maxExplodeCount = 3;
    bool hasDestroyAnim = false;
    bool isRemoved = false;
    float destroyTime = 0.f;
    float destroyDuration = 0.3f;
    float explodeScale = 50.f;
    float flashDuration = 0.1f;
    // The drawn box, in this node's units (the content size), not the body's.
    kcom::KRect screenRect;
    bool inScene = false;
    float autoRemove = 1.f;
    float collisionTimer = 0.f;
    float collisionInterval = 0.1f;
    bool continuousDamage = false;
    float explodeTimer = 0.f;
    bool checkInSceneOn = false;
    bool notifyStartMoving = false;
    // Spawned by a stage as an enemy and not yet counted as shot down or flown off (the stage statistics).
    bool countsAsEnemy = false;
    int32_t team = TEAM_NEUTRAL;
    KEffectType explodeEffect = NO_EFFECT;
    KGameLayerType layer = AIR_LAYERS;
    int32_t contactDamage = 0;
    int32_t pointCollider = 1;
    int32_t collisionKind = COLLIDE_NONE;
    std::string texturePrefix;
    std::string textureSuffix;

    // The body's battlefield transform and its inverse, as GameUtils computes them; kept until a node on the
    // way to the battlefield moves, so the collision visit does not rebuild them for every pair.
    const engine::AffineTransform& bodyToBattlefield() const;
    const engine::AffineTransform& battlefieldToBody() const;

    // The objects this object's collision visit would test against, in the order it tests them: the world's
    // whole list (the plain scan), or only those the world's contact grid finds near it.
    void contactCandidates(bool useGrid, std::vector<GameObject*>& out);
    // Whether the visit would count a contact with `o` now: the team and kind rules, then the hit test.
    bool wouldTouch(GameObject* o);
    // The battlefield box this object's checkHit can find contacts in (the grid asks it for candidates): its
    // contact extent. A class with a checkHit of its own gives the box that one reaches.
    virtual ContactGrid::Box contactReach() const;

protected:
    GameObject() = default;
    ~GameObject() override;

    void initProperties();
    // The collision visit; false when a one-shot contact ended this frame's update.
    bool visitContacts(float dt);
    // The team and kind rules of the visit: whether `o` may be hit by this object at all.
    bool mayContact(const GameObject* o) const;
    // The contact grid may have to place it (and its turrets) again.
    void noteMoved();
    void onTransformChanged() override;
    engine::Vec2 battlefieldOrigin() const;

    engine::Sprite* sprite = nullptr;
    engine::Node* effectNode = nullptr;

private:
    friend class ContactGrid;
    // Where the contact grid keeps it: valid while grid and generation match the grid's own.
    struct GridEntry {
        const void* grid = nullptr;
        uint32_t generation = 0;
        uint32_t seq = 0;                      // order of addition to the world's list
        int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // the cells it sits in; none while x1 < x0
        const engine::Node* parent = nullptr;  // its parent when it was placed
        bool dirty = false;
        bool unwatched = false;
    };
    GridEntry gridEntry_;
    std::string frameName_;
    struct BodySpace {
        static constexpr int MAX_DEPTH = 6;
        const engine::Node* chain[MAX_DEPTH] = {};
        engine::AffineTransform local[MAX_DEPTH];
        int depth = 0;  // 0: nothing kept
        const engine::Node* stop = nullptr;
        const void* scene = nullptr;
        engine::AffineTransform toBattlefield;
        engine::AffineTransform fromBattlefield;
        // Checked whole when these were the counts of moves and of scene graph changes; only a way whose every
        // node reports its moves (game objects, their body nodes, helicopter slots) is trusted on them.
        uint64_t moves = 0;
        uint64_t graph = 0;
        bool reported = false;
        // The on-screen test's transforms (this node to the battlefield and back), made from the above.
        bool screenKept = false;
        engine::AffineTransform nodeToField;
        engine::AffineTransform fieldToNode;
    };
    bool bodySpaceCurrent() const;
    void refreshBodySpace() const;
    mutable BodySpace bodySpace_;
};

}  // namespace kavro
