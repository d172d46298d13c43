/*
 * Gives a path-following body its hit points, contacts, components, effects and death. Each update
 * of a live object moves it, handles the hit flash, visits contacts while it is in the scene, and
 * then checks whether it has left the screen. Damage flows through setHp, which at zero explodes
 * the object and calls destroy; that removes it at once or leaves it to update to shrink, fade and
 * then remove. Contact tests run in battlefield space with transforms kept per object, and these
 * depend on every move being reported through noteMoved, which also tells the contact grid.
 */
#include "game/world/GameObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Director.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Sprite.h"
#include "game/app/BaseGameScene.h"
#include "game/app/GameUtils.h"
#include "game/app/GlobalVals.h"
#include "game/combat/GameComponent.h"
#include "game/services/SoundManager.h"
#include "game/world/ContactGrid.h"

namespace kavro {

namespace {

constexpr int HIT_SHAPE_COLOUR = 0xFF0000;

// Reused by every collision visit: visits never nest, and the copy keeps the
// walk safe from objects added while it runs.
std::vector<GameObject*>& visitScratch() {
    static std::vector<GameObject*> scratch;
    return scratch;
}

// KRect::containsPoint (edges included), inlined for the collision visit.
inline bool inside(const kcom::KRect& r, const engine::Vec2& p) {
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

// The battlefield boundary as GameUtils' conversions find it: a layer node, three levels below the scene.
bool isLayerNode(const engine::Node* a) {
    const engine::Node* p = a->getParent();
    if (p) p = p->getParent();
    if (p) p = p->getParent();
    return p == static_cast<const engine::Node*>(GameUtils::gameScene);
}

// Every change of place of a game object or its body node counts here (noteMoved): while neither it nor the
// scene graph's generation moves, no body's way to the battlefield can have changed.
uint64_t& moveCount() {
    static uint64_t count = 0;
    return count;
}

// Compares bit for bit, so a difference in form alone, such as 0 against -0, counts as a change.
// That costs a recompute and nothing else.
bool sameTransform(const engine::AffineTransform& a, const engine::AffineTransform& b) {
    return std::memcmp(&a, &b, sizeof(engine::AffineTransform)) == 0;
}

// Nodes whose every change of place is counted by moveCount(): game objects, the body nodes of game objects and
// helicopter slots.
bool reportsMoves(const engine::Node* n) {
    if (dynamic_cast<const GameObject*>(n)) return true;
    if (const auto* owner = dynamic_cast<const GameObject*>(n->getParent()); owner && owner->getBodyNode() == n)
        return true;
    return GameLayers::isHeliSlot(n);
}

// Lower-left, upper-left, upper-right, lower-right, then the origin.
void rectProbes(const kcom::KRect& r, engine::Vec2 (&out)[5]) {
    out[0] = {r.x, r.y};
    out[1] = {r.x, r.y + r.height};
    out[2] = {r.x + r.width, r.y + r.height};
    out[3] = {r.x + r.width, r.y};
    out[4] = {0.f, 0.f};
}

}  // namespace

GameObject* GameObject::create() {
    return engine::initAndAutorelease(new GameObject());
}

bool GameObject::init() {
    if (!PathObject::init()) return false;
    initProperties();
    normalProgram = GameUtils::defaultProgram;
    sprite = engine::Sprite::create();
    bodyNode->addChild(sprite, 0);
    if (debugNode) debugNode->setLocalZOrder(1);
    // Hangs on the object and not on the body node, so effects placed here don't take on the scale
    // initTexture gives the body.
    effectNode = engine::Node::create();
    addChild(effectNode);
    return true;
}

GameObject::~GameObject() {
    // Balances the retain in addComponent, which is held in addition to the scene graph's own hold
    // on the child.
    for (GameObject* c : components) c->release();
    components.clear();
}

void GameObject::initProperties() {
    objectType = 0;
    inGameType = 0;
    isHighlighted = false;
    isComponent = false;
    hp = 1.f;
    explodeCount = 0;
    maxHp = 1.f;
    textureType = 0;
    flashTimer = 0.f;
    taskOwner = nullptr;
    moveSpeed = GameUtils::SCREEN_H * 0.2f;
    dropItem = 0;
    dropItemFlag = false;
    randomExplode = false;
    shakeAmount = 0.f;
    maxExplodeCount = 3;
    hasDestroyAnim = false;
    isRemoved = false;
    destroyTime = 0.f;
    destroyDuration = 0.3f;
    explodeScale = 50.f;
    flashDuration = 0.1f;
    screenRect = kcom::KRect(0.f, 0.f, 0.f, 0.f);
    inScene = false;
    autoRemove = 1.f;
    collisionTimer = 0.f;
    collisionInterval = 0.1f;
    continuousDamage = false;
    explodeTimer = 0.f;
    checkInSceneOn = false;
    notifyStartMoving = false;
    team = TEAM_NEUTRAL;
    explodeEffect = NO_EFFECT;
    layer = AIR_LAYERS;
    // As a point with no collision kind the object takes no part in contacts: checkHit refuses a
    // target whose pointCollider is 1. onSizeInited sets it to 0 once there is a size to test.
    contactDamage = 0;
    pointCollider = 1;
    collisionKind = COLLIDE_NONE;
    texturePrefix.clear();
    textureSuffix.clear();
}

engine::Vec2 GameObject::battlefieldOrigin() const {
    return GameUtils::convertGameObjectToWorldSpace(engine::Vec2(), this);
}

// --- path follower hooks -------------------------------------------------------------

void GameObject::performTask(KGameTask* task) {
    if (!active || !task || task->taskType != KGameTask::CREATE_BULLET) return;
    auto* fire = dynamic_cast<KCreateBulletTask*>(task);
    if (!fire) return;
    // An object with a taskOwner fires that owner's guns, so componentIndex counts in the owner's
    // component list. An index out of range, or a component that is no gun, is skipped.
    GameObject* holder = taskOwner ? static_cast<GameObject*>(taskOwner) : this;
    for (const KBulletInfo& spec : fire->bulletInfos)
        if (auto* gun = dynamic_cast<GameComponent*>(holder->getComponent(static_cast<char>(spec.componentIndex))))
            gun->startFireBullet(spec);
}

// The direction to the target is worked out between battlefield positions and then converted to
// the parent's space, because a node's rotation is relative to its parent. Without a target the
// path decides.
float GameObject::getDesRot() {
    if (!target) return pathRotation;
    engine::Vec2 from = battlefieldOrigin();
    engine::Vec2 to = GameUtils::convertGameObjectToWorldSpace(engine::Vec2(), target);
    engine::Vec2 n;
    GameUtils::normallize(from, to, n);
    return GameUtils::convertRotWorldToNode(GameUtils::normalToRot(n), getParent());
}

void GameObject::reset() {
    PathObject::reset();
    initProperties();
    noteMoved();
}

void GameObject::setRect(float x, float y, float w, float h) {
    PathObject::setRect(x, y, w, h);
    // The rectangle is not part of the node's transform, so a change of reach has to be reported
    // here.
    noteMoved();
}

// --- place ---------------------------------------------------------------------------

void GameObject::noteMoved() {
    // One counter serves all objects: a move of one ends the quick check in bodySpaceCurrent for
    // every other, and each then compares its own chain once and takes the new count.
    ++moveCount();
    // Cheap for an object no grid holds: the grid checks its own mark first.
    if (gridEntry_.grid)
        if (GameWorld* world = GameWorld::current())
            if (ContactGrid* grid = world->contactGrid()) grid->moved(this);
}

void GameObject::notePlaceOf(engine::Node* holder) {
    ++moveCount();
    // When a slot moves, the local transforms of the bodies in it stay the same, so the grid would
    // not hear of it from them. Only direct children are told.
    for (engine::Node* child : holder->getChildren())
        if (auto* o = dynamic_cast<GameObject*>(child)) o->noteMoved();
}

void GameObject::onBodyMoved() {
    noteMoved();
}

// Every change of place tells the contact grid and the kept transforms.
void GameObject::onTransformChanged() {
    noteMoved();
}

void GameObject::startMoving() {
    PathObject::startMoving();
    GameWorld* world = GameWorld::current();
    if (world && notifyStartMoving) world->onStartMoving(this);
}

void GameObject::stopMoving() {
    PathObject::stopMoving();
}

// --- size, hit points, components ----------------------------------------------------

void GameObject::initTexture(const std::string& prefix, char type, float height, kcom::KRect& hitFraction,
                             const std::string& suffix) {
    if (debugNode) debugNode->clear();
    textureType = type;
    texturePrefix = prefix;
    textureSuffix = suffix;
    frameName_.assign(prefix).append(suffix);  // kept, so a reused bullet does not build a new string
    sprite->setSpriteFrame(frameName_);
    engine::Size frame = sprite->getContentSize();
    float w = frame.width, h = frame.height;
    if (height > 0.f && h > 0.f) {
        // Only the body node is scaled. A 200 by 100 frame at height 50 gives a body scale of 0.5
        // and a content size of 100 by 50, while rect below stays in unscaled frame units.
        bodyNode->setScale(height / h);
        setContentSize(engine::Size(height * w / h, height));
    } else {
        setContentSize(engine::Size(w, h));
    }
    // The hit rectangle is centred on the body's origin: fractions of 0.5 on a 200 by 100 frame
    // give (-50, -25) with size 100 by 50.
    float rw = w * hitFraction.width, rh = h * hitFraction.height;
    setRect(-rw * 0.5f, -rh * 0.5f, rw, rh);
    onSizeInited();
}

void GameObject::onSizeInited() {
    const engine::Size& s = getContentSize();
    // From here on the object is tested as a rectangle and no longer as a point.
    pointCollider = 0;
    explodeScale = s.height;
    screenRect = kcom::KRect(-s.width * 0.5f, -s.height * 0.5f, s.width, s.height);
}

void GameObject::setTotalHp(float v) {
    hp = v;
    // The extra 0.1 lets truncation give back a whole v: for 30, maxHp is 30.1, setHp(50) is
    // capped at 30, and the score added on death is 30.
    maxHp = v + 0.1f;
}

void GameObject::setHp(int v) {
    float n = static_cast<float>(v);
    if (n > maxHp) n = std::trunc(maxHp);
    float stored = std::max(n, 0.f);
    // Compared before hp is overwritten, so a loss starts the flash and a heal does not.
    if (stored < hp) flashTimer = flashDuration;
    hp = stored;
    // What follows is the death path. It ends with the object inactive, which makes mayContact
    // reject it for the rest of the frame's visits.
    if (n > 0.f) return;

    SoundManager::getInstance()->playSound(explodeEffect == NORMAL_EXPLODE ? EXPLOSION : EXPLOSION_2, false);
    GameWorld* world = GameWorld::current();
    if (dropItem != 0 && world) {
        engine::Vec2 at = getPosition();
        // Keeps the item within reach of the screen's sides: on a width of 400, a body that dies
        // at x = -20 drops it at 40.
        at.x = std::clamp(at.x, 0.1f * GameUtils::SCREEN_W, 0.9f * GameUtils::SCREEN_W);
        world->dropItem(this, dropItem, dropItemFlag, at);
    }
    playExplodeAnim();
    if (!world) return;
    if (team == TEAM_ENEMY) world->addScore(static_cast<int>(maxHp));
    // Comes after playExplodeAnim, so the end-of-game check finds this object already inactive.
    if (world->isBossFight()) world->checkEndGame();
}

void GameObject::addComponent(GameObject* c) {
    if (!c) return;
    // The list holds its own reference until the destructor, so a component stays valid even if it
    // leaves the scene graph.
    c->retain();
    components.push_back(c);
    auto* gun = dynamic_cast<GameComponent*>(c);
    if (gun) gun->setComponentParent(this);
    bodyNode->addChild(c);
    // Now on this body: wherever the grid had it, it is elsewhere.
    c->noteMoved();
    // Ten scaled units below the body's top edge. The division is needed because the child lives
    // in body units: height 100, body scale 0.5 and sr 1 give 100 - 10 = 90. screenRect must be
    // set by then, so initTexture has to come before addComponent.
    float y = screenRect.height / (2.f * bodyNode->getScaleY()) - 10.f * GlobalVals::sr;
    c->setPosition(0.f, y);
    if (gun) {
        gun->restPos = c->getPosition();
        gun->tiltPos = gun->restPos;
    }
}

GameObject* GameObject::getComponent(char index) {
    if (index < 0 || static_cast<size_t>(index) >= components.size()) return nullptr;
    return components[static_cast<size_t>(index)];
}

void GameObject::setHitShapes(const std::vector<std::shared_ptr<kcom::KShape>>& shapes) {
    // Passing the object's own list back in changes no shape; it just reports the object again and
    // redraws the debug outlines.
    if (&shapes != &hitShapes) hitShapes = shapes;
    noteMoved();
    if (GlobalVals::isDebug && debugNode)
        for (auto& s : hitShapes) s->draw(debugNode, HIT_SHAPE_COLOUR);
}

void GameObject::resetForInGamePool() {
    // Calls the base reset and not this class's, so initProperties does not run: team, textures,
    // collisionKind, explodeEffect and the sizes carry over to the next use. A user that needs
    // other values has to set them.
    PathObject::reset();
    for (GameObject* c : components) c->resetForInGamePool();
    isRemoved = false;
    dropItem = 0;
    dropItemFlag = false;
    isHighlighted = false;
    contactDamage = 0;
    continuousDamage = false;
    isComponent = false;
    inScene = false;
    checkInSceneOn = false;
    notifyStartMoving = false;
    explodeCount = 0;
    explodeTimer = 0.f;
    collisionTimer = 0.f;
    flashTimer = 0.f;
    destroyTime = 0.f;
    active = true;
    autoRemove = 1.f;
    layer = AIR_LAYERS;
    maxHp = 1.f;
    hp = 1.f;
    // Parks the object below the screen, whose lower edge is at 0, until its next user places it.
    setPositionY(-1000.f);
    setScale(1.f);
    setOpacity(255);
    // isHighlighted was cleared above, so update would not take the highlight program off an
    // object pooled in mid-flash.
    sprite->setProgram(normalProgram);
}

// --- effects and death ---------------------------------------------------------------

void GameObject::playExplodeAnim() {
    GameWorld* world = GameWorld::current();
    // The effect has to come first: destroy may take the object out of the world, and the
    // battlefield origin is found through its place in the scene graph.
    if (explodeEffect != NO_EFFECT && world)
        world->createEffect(explodeEffect, this, battlefieldOrigin(), 0.f, explodeScale, 0, nullptr);
    active = false;
    destroy();
}

void GameObject::playExplodeAnimNotDestroy() {
    GameWorld* world = GameWorld::current();
    if (explodeEffect != NO_EFFECT && world)
        world->createEffect(explodeEffect, this, battlefieldOrigin(), 0.f, getContentSize().height, 0, nullptr);
}

void GameObject::playBulletImpactAnim(KEffectType kind, float scale, const engine::Vec2& point, float rotation) {
    GameWorld* world = GameWorld::current();
    if (!world) return;
    // The effect hangs under this object, so it moves along with it. It is made with the
    // battlefield point and no rotation, and then both are set again, converted to this object's
    // space.
    if (PathObject* e = world->createEffect(kind, this, point, 0.f, scale, 0, effectNode)) {
        e->setPosition(GameUtils::convertToGameObjectSpace(point, this));
        e->setRotation(GameUtils::convertRotWorldToNode(rotation, this));
    }
}

void GameObject::playLocalEffect(KEffectType kind, const engine::Vec2& point, float rotation, float scale) {
    GameWorld* world = GameWorld::current();
    if (!world) return;
    if (PathObject* e = world->createEffect(kind, this, point, 0.f, scale, 0, this)) {
        e->setPosition(GameUtils::convertToGameObjectSpace(point, this));
        e->setRotation(GameUtils::convertRotWorldToNode(rotation, this));
    }
}

void GameObject::playGlobalEffect(KEffectType kind, const engine::Vec2& point, float rotation, float scale) {
    (void)rotation;
    if (GameWorld* world = GameWorld::current()) world->createEffect(kind, this, point, 0.f, scale, 0, nullptr);
}

void GameObject::destroy() {
    PathObject::destroy();
    active = false;
    // Components go down with their owner, and ones already inactive are passed over so that they
    // are not destroyed twice.
    for (GameObject* c : components)
        if (c->active) c->destroy();
    // Without an animation the object leaves the world now. Otherwise it stays in the scene graph,
    // inactive, and update removes it once destroyDuration has run out.
    if (!hasDestroyAnim) {
        if (GameWorld* world = GameWorld::current()) world->removeObj(this);
        return;
    }
    // The fade in update sets opacity on this node; cascading through the body node carries it to
    // the sprite.
    setCascadeOpacityEnabled(true);
    bodyNode->setCascadeOpacityEnabled(true);
    // Once inactive, update no longer reaches the code that ends a flash, so the highlight is
    // taken off here.
    sprite->setProgram(normalProgram);
    setLocalZOrder(-2);
    startDestroyAnim();
}

void GameObject::updateDestroyAnim(float dt) {
    if (randomExplode) updateRandomExplodeAnim(dt);
}

void GameObject::updateRandomExplodeAnim(float dt) {
    explodeTimer += dt;
    // The first explosion needs more than half a second, so a destroyDuration of 0.5 or less shows
    // none of them.
    if (explodeTimer <= 0.5f || explodeCount >= maxExplodeCount) return;
    ++explodeCount;
    // Subtracting keeps the remainder: 0.52 leaves 0.02, and the explosions hold their half-second
    // pace.
    explodeTimer -= 0.5f;
    GameWorld* world = GameWorld::current();
    if (!world) return;
    engine::Vec2 local(rect.x + GameUtils::random() * rect.width, rect.y + GameUtils::random() * rect.height);
    engine::Vec2 at = GameUtils::convertGameObjectToWorldSpace(local, this);
    if (PathObject* e = world->createEffect(NORMAL_EXPLODE, this, at, 0.f, GlobalVals::sr * 100.f, 0,
                                            world->getExplosionLayer(this)))
        e->setLocalZOrder(-1);
}

// --- per frame -----------------------------------------------------------------------

void GameObject::update(float dt) {
    // With a destroy animation the object shrinks towards 0.6 of full scale and, in the last 40
    // percent of destroyDuration, fades to no less than 80. For 0.3 seconds the fade starts at
    // 0.18 and takes about 35 off per frame at 60 frames a second.
    if (!active) {
        if (!hasDestroyAnim) return;
        destroyTime += dt;
        if (getScale() > 0.6f) setScale(getScale() - 0.3f * dt);
        if (destroyTime >= 0.6f * destroyDuration) {
            int faded = static_cast<int>(static_cast<float>(getOpacity()) - dt * 255.f / (0.4f * destroyDuration));
            setOpacity(static_cast<uint8_t>(std::max(80, faded)));
        }
        updateDestroyAnim(dt);
        // isRemoved limits this to one removal, and the return keeps the object from being touched
        // after it.
        if (destroyTime >= destroyDuration && !isRemoved) {
            isRemoved = true;
            if (GameWorld* world = GameWorld::current()) world->removeObj(this);
            return;
        }
        PathObject::update(dt);
        return;
    }

    collisionTimer += dt;
    PathObject::update(dt);
    // The path step may have taken the object out of the scene graph, and then there is nothing
    // left to flash or collide.
    if (!getParent()) return;

    // Tested before the timer is counted down, so even a flash shorter than one frame is shown for
    // a frame.
    if (flashTimer <= 0.f && isHighlighted) {
        sprite->setProgram(normalProgram);
        isHighlighted = false;
    }
    // A flash starts only from the full timer that setHp sets. A further hit while highlighted
    // refills the timer and so prolongs the flash without switching programs again.
    if (flashTimer > 0.f && flashTimer >= flashDuration && !isHighlighted) {
        sprite->setProgram(GameUtils::highlightProgram);
        isHighlighted = true;
    }
    if (flashTimer > 0.f) flashTimer -= dt;

    // False means that this object has exploded during the visit, so the rest of the frame must
    // not run for it.
    if (inScene && collisionKind != COLLIDE_NONE && !visitContacts(dt)) return;

    // Done after the visit, so that everything touched in this frame sees the interval as elapsed.
    // A timer of 0.11 with an interval of 0.1 goes on from 0.01.
    if (collisionTimer > collisionInterval) collisionTimer -= collisionInterval;
    checkInScene();
}

// Asked from the side that decides the contact, and not symmetric: a projectile may contact an
// enemy body, but that body never contacts the projectile. This way a pair is not handled twice.
bool GameObject::mayContact(const GameObject* o) const {
    // Kind and team first: they sit together and reject most objects without touching the rest of them.
    if (o == this || o->collisionKind == COLLIDE_PROJECTILE || o->team == TEAM_NEUTRAL || o->team == team) return false;
    // An enemy body never decides its contact with a player-side body: the latter's update does.
    if (collisionKind == COLLIDE_BODY && o->collisionKind == COLLIDE_BODY && o->team == TEAM_PLAYER) return false;
    return o->active && o->isPlaced();
}

ContactGrid::Box GameObject::contactReach() const {
    return ContactGrid::extentOf(this);
}

bool GameObject::wouldTouch(GameObject* o) {
    return mayContact(o) && checkHit(o) != nullptr;
}

void GameObject::contactCandidates(bool useGrid, std::vector<GameObject*>& out) {
    out.clear();
    GameWorld* world = GameWorld::current();
    if (!world) return;
    // A copy either way: objects added while the visit runs are not visited.
    const std::vector<GameObject*>& all = world->getObjects();
    ContactGrid* grid = useGrid ? world->contactGrid() : nullptr;
    if (!grid) {
        out.assign(all.begin(), all.end());
        return;
    }
    // The sync has to come before the query, which would otherwise answer from places the objects
    // have since left. The full list used without a grid is just a wider choice, since
    // visitContacts filters either one.
    grid->sync(all, engine::Director::getInstance()->getTotalFrames(), GameUtils::SCREEN_W, GameUtils::SCREEN_H);
    grid->query(contactReach(), grid->lastSeq(), out);
}

bool GameObject::visitContacts(float dt) {
    GameWorld* world = GameWorld::current();
    if (!world) return true;
    std::vector<GameObject*>& others = visitScratch();
    contactCandidates(true, others);
    for (GameObject* o : others) {
        // Asked for each object as its turn comes, since an earlier hit in this same visit may
        // have made it inactive.
        if (!mayContact(o)) continue;

        kcom::KPoint* contact = checkHit(o);
        if (!contact) continue;
        engine::Vec2 p(contact->x, contact->y);
        // Place and rotation are read before any damage is dealt, because the calls below may
        // destroy either object.
        engine::Vec2 w = battlefieldOrigin();
        float r = GameUtils::convertRotNodeToWorld(getRotation(), this);

        if (continuousDamage) {
            if (o->isComponent || !(collisionTimer > collisionInterval)) continue;
            float loss = static_cast<float>(contactDamage) * dt;
            // Truncation makes small losses cost a whole point: contactDamage 30 at a dt of 1/60
            // is a loss of 0.5, and 20 hit points become 19. This object pays the same loss for
            // each body it touches.
            o->setHp(static_cast<int>(std::trunc(o->hp) - loss));
            setHp(static_cast<int>(hp - loss));
            o->playGlobalEffect(SMALL_EXPLODE, p, r, GlobalVals::sr * 128.f);
            continue;
        }
        o->setHp(static_cast<int>(std::trunc(o->hp)) - contactDamage);
        impactObj(o, w, r);
        // A body dies through setHp, with its drop and score, while other kinds just explode.
        // Either way the first contact ends the visit.
        if (collisionKind == COLLIDE_BODY) {
            setHp(0);
        } else {
            playExplodeAnim();
        }
        others.clear();
        return false;
    }
    others.clear();
    return true;
}

// --- contact tests -------------------------------------------------------------------

kcom::KPoint* GameObject::checkHit(GameObject* other) {
    if (other->pointCollider == 1) return nullptr;
    // The target's own shapes come first and are tested against this object's plain rect. If only
    // this object has shapes, the roles are swapped below, so each shape is still tested against
    // the other's rect. The contact point is in battlefield space in both cases.
    if (!other->hitShapes.empty()) {
        for (auto& s : other->hitShapes) {
            if (s->type != kcom::KShape::TYPE_RECT) continue;
            if (kcom::KPoint* p = checkRectHit(other, static_cast<kcom::KRect&>(*s))) return p;
        }
        return nullptr;
    }
    if (hitShapes.empty()) return checkRectHit(other, other->rect);
    for (auto& s : hitShapes) {
        if (s->type != kcom::KShape::TYPE_RECT) continue;
        if (kcom::KPoint* p = other->checkRectHit(this, static_cast<kcom::KRect&>(*s))) return p;
    }
    return nullptr;
}

kcom::KPoint* GameObject::checkRectHit(GameObject* other, kcom::KRect& otherRect) {
    if (pointCollider == 1) {
        if (other->pointCollider != 0) return nullptr;
        // A point's position is used unconverted as its battlefield place, so such an object has
        // to sit directly in a battlefield layer.
        engine::Vec2 at = getPosition();
        engine::Vec2 q = other->battlefieldToBody().apply(at);
        return inside(otherRect, q) ? kcom::KPoint::create(at.x, at.y) : nullptr;
    }
    if (pointCollider != 0 || other->pointCollider == 1) return nullptr;

    // Both bodies' transforms serve all ten probes (the same values the per-point conversions give).
    const engine::AffineTransform& mine = bodyToBattlefield();
    // These refer to the kept transforms themselves, so neither body may move before the probes
    // are done.
    const engine::AffineTransform& theirs = other->bodyToBattlefield();
    const engine::AffineTransform& toTheirs = other->battlefieldToBody();
    engine::Vec2 probes[5];
    rectProbes(rect, probes);
    for (const engine::Vec2& local : probes) {
        engine::Vec2 w = mine.apply(local);
        if (inside(otherRect, toTheirs.apply(w))) return kcom::KPoint::create(w.x, w.y);
    }
    // The second direction is needed for a small body inside a large one: with 100 by 100 here and
    // 10 by 10 centred at (30, 30), no probe of the large one hits, but the small one's corners
    // do.
    const engine::AffineTransform& toMine = battlefieldToBody();
    rectProbes(otherRect, probes);
    for (const engine::Vec2& local : probes) {
        engine::Vec2 w = theirs.apply(local);
        if (inside(rect, toMine.apply(w))) return kcom::KPoint::create(w.x, w.y);
    }
    return nullptr;
}

// --- body space ----------------------------------------------------------------------

// Kept while the same nodes lead to the same layer with the same local transforms. The nodes on the way
// need no layer test of their own: each sits deeper than the layer, so none can be three below the scene
// while the layer is; and a way up to the root is kept whole, so nothing on it can change unseen. Until a
// game object or body node moves or the scene graph changes, the last check stands: a frame's contact tests
// then compute each body's transforms once.
bool GameObject::bodySpaceCurrent() const {
    BodySpace& c = bodySpace_;
    if (c.depth == 0 || c.scene != static_cast<const void*>(GameUtils::gameScene)) return false;
    const uint64_t graph = engine::Node::graphGeneration();
    // The quick way out holds only if each node on the way reports its moves; otherwise an
    // unreported change would leave both counters as they were.
    if (c.reported && c.moves == moveCount() && c.graph == graph) return true;
    const engine::Node* n = bodyNode;
    for (int i = 0; i < c.depth; ++i) {
        if (c.chain[i] != n || !sameTransform(c.local[i], n->getNodeToParentTransform())) return false;
        n = n->getParent();
    }
    // The walk has to end at the same node as before, and that node must still be a layer. A null
    // stop stands for a way that ran up to the root.
    if (n != c.stop || (n && !isLayerNode(n))) return false;
    // The chain was found unchanged, so the counters are renewed and the next call can take the
    // quick way out again.
    c.moves = moveCount();
    c.graph = graph;
    return true;
}

void GameObject::refreshBodySpace() const {
    BodySpace& c = bodySpace_;
    // Depth 0 marks the entry as not kept. It stays so if the way proves too deep, and the
    // transforms are then valid for the current call but computed anew on the next.
    c.depth = 0;
    c.toBattlefield = GameUtils::battlefieldTransform(bodyNode);
    c.fromBattlefield = c.toBattlefield.inverse();
    c.reported = true;
    // The two screen transforms derive from the ones just replaced.
    c.screenKept = false;
    const engine::Node* n = bodyNode;
    for (int i = 0; i < BodySpace::MAX_DEPTH; ++i) {
        c.chain[i] = n;
        c.local[i] = n->getNodeToParentTransform();
        const engine::Node* a = n->getParent();
        // The body node and this object report their moves; the rest of the way is looked at.
        if (i >= 2 && !reportsMoves(n)) c.reported = false;
        if (!a || isLayerNode(a)) {
            if (!a) c.reported = false;  // a way up to the root passes nodes nobody watches
            c.depth = i + 1;
            c.stop = a;
            c.scene = GameUtils::gameScene;
            c.moves = moveCount();
            c.graph = engine::Node::graphGeneration();
            return;
        }
        n = a;
    }
    // Deeper than we keep: recomputed on every call.
    c.reported = false;
}

const engine::AffineTransform& GameObject::bodyToBattlefield() const {
    if (!bodySpaceCurrent()) refreshBodySpace();
    return bodySpace_.toBattlefield;
}

const engine::AffineTransform& GameObject::battlefieldToBody() const {
    if (!bodySpaceCurrent()) refreshBodySpace();
    return bodySpace_.fromBattlefield;
}

// --- on screen -----------------------------------------------------------------------

bool GameObject::isOnScreen() const {
    if (isComponent) return false;
    const float sw = GameUtils::SCREEN_W, sh = GameUtils::SCREEN_H;
    const kcom::KRect& r = screenRect;
    const engine::Vec2 corners[4] = {
        {r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    // The rectangle is in this node's units: through the body's transform it would grow by the body's scale.
    // Both ways are kept with the body's transforms (the body node's own is part of them).
    bodyToBattlefield();
    BodySpace& space = bodySpace_;
    if (!space.screenKept) {
        const engine::AffineTransform& bodyLocal = bodyNode->getNodeToParentTransform();
        // Undoing the body node's own step leaves the way from this node to the battlefield: with
        // a body scale of 0.5, a screenRect corner at 50 is not shrunk to 25.
        space.nodeToField = space.toBattlefield * bodyLocal.inverse();
        space.fieldToNode = bodyLocal * space.fromBattlefield;
        space.screenKept = space.depth != 0;
    }
    const engine::AffineTransform& toField = space.nodeToField;
    for (const engine::Vec2& c : corners) {
        engine::Vec2 w = toField.apply(c);
        if (w.x >= 0.f && w.x <= sw && w.y >= 0.f && w.y <= sh) return true;
    }
    // An object larger than the screen can have all its corners outside and still cover it, so the
    // screen's corners are tried in its rectangle as well.
    const engine::Vec2 screen[4] = {{0.f, 0.f}, {sw, 0.f}, {sw, sh}, {0.f, sh}};
    const engine::AffineTransform& toNode = space.fieldToNode;
    for (const engine::Vec2& c : screen)
        if (inside(screenRect, toNode.apply(c))) return true;
    return false;
}

void GameObject::checkInScene() {
    if (!checkInSceneOn) return;
    bool on = isOnScreen();
    // With autoRemove at 0, inScene just follows the screen test. Otherwise leaving destroys the
    // object, but only after it has once been on screen, so one that starts outside survives until
    // it arrives.
    if (autoRemove == 0.f) {
        inScene = on;
    } else if (!inScene && on) {
        inScene = true;
        onEnteredScene();
    } else if (inScene && !on) {
        inScene = false;
        destroy();
    }
    setVisible(inScene);
}

}  // namespace kavro
