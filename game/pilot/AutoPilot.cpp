#include "game/pilot/AutoPilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/ui/Button.h"
#include "game/app/GameConfig.h"
#include "game/app/GameUtils.h"
#include "game/combat/Bullet.h"
#include "game/combat/Character.h"
#include "game/combat/DamageExplosion.h"
#include "game/combat/GameComponent.h"
#include "game/items/GameItem.h"
#include "game/items/Inventory.h"
#include "game/items/ItemObject.h"
#include "game/stage/InGame.h"
#include "game/stage/KGameItemType.h"
#include "game/world/GameLayers.h"
#include "game/world/GameScene.h"
#include "game/world/KRect.h"

namespace kavro {

namespace {

// The finger rests near the bottom edge: the plane flies at a fixed height whatever the finger's height, and
// down there it never lands on the item slots, which open around the plane.
constexpr float FINGER_HEIGHT = 0.04f;  // of the screen height
// Seconds of game time a threat is followed ahead. The plane crosses a third of the screen in a tenth of a second,
// so a body needs little warning; streams of bullets need more, or the plane steps into the next one.
constexpr float BULLET_HORIZON = 0.6f;
constexpr float BODY_HORIZON = 0.35f;
constexpr float MARGIN = 14.f;  // design units of room kept around the plane's hit box
constexpr int CANDIDATES = 41;
constexpr float DANGER_COST = 40.f;
constexpr float MOVE_COST = 0.0008f;
constexpr float CENTRE_COST = 0.0003f;
constexpr float COMMIT_MARGIN = 0.6f;
constexpr float FOCUS_BONUS = 2.5f;
constexpr float MAX_SPEED_SEEN = 8000.f;     // units per second; nothing in the game flies faster
constexpr float INVENTORY_OPEN_WAIT = 0.4f;  // real seconds: the slots fade in over 0.3 s
constexpr float INVENTORY_GIVE_UP = 1.5f;
constexpr float ITEM_COOLDOWN = 3.f;
constexpr float FIGHT_HP = 60.f;  // enemy hit points on screen worth a weapon item
constexpr int32_t LOW_SHOTS = 60;

float realSeconds(float dt) {
    const float scale = engine::Director::getInstance()->getTimeScale();
    return scale > 0.f ? dt / scale : dt;
}

}  // namespace

AutoPilot::AutoPilot(Skill skill) : skill_(skill) {
    // BRONTEL_PILOT_TRACE=1 logs each decision (debug lines: --verbose shows them), 2 also what the pilot counted
    // as threats.
    if (const char* t = std::getenv("BRONTEL_PILOT_TRACE")) trace_ = std::atoi(t);
    threats_.reserve(512);
    targets_.reserve(256);
    seen_.reserve(512);
    seenNext_.reserve(512);
}

void AutoPilot::resetForScene(GameScene* scene) {
    scene_ = scene;
    phase_ = Phase::STEER;
    fingerDown_ = false;
    tappedSlot_ = nullptr;
    phaseClock_ = 0.f;
    itemCooldown_ = 0.f;
    lifts_ = 0;
    itemsUsed_ = 0;
    focus_ = nullptr;
    targetX_ = scene && scene->character ? scene->character->getPositionX() : 0.5f * GameUtils::SCREEN_W;
    seen_.clear();
}

engine::Vec2 AutoPilot::sceneToWorld(const engine::Vec2& p) const {
    engine::Node* space = GameUtils::gameScene ? static_cast<engine::Node*>(GameUtils::gameScene) : scene_;
    return space ? space->convertToWorldSpace(p) : p;
}

engine::Vec2 AutoPilot::velocityOf(const GameObject* obj, const engine::Vec2& pos, float dt) {
    engine::Vec2 vel;
    bool known = false;
    if (dt > 0.f)
        for (const Seen& s : seen_)
            if (s.obj == obj) {
                vel = (pos - s.pos) * (1.f / dt);
                // A pooled object back in play elsewhere is not a fast one.
                known = vel.length() < MAX_SPEED_SEEN;
                break;
            }
    if (!known) {
        vel = engine::Vec2();
        if (auto* b = dynamic_cast<const Bullet*>(obj)) {
            GameUtils::rotToNormal(b->getRotation(), vel);
            vel = vel * b->info.speed;
        }
    }
    if (seenNext_.size() < seenNext_.capacity()) seenNext_.push_back(Seen{obj, pos});
    return vel;
}

void AutoPilot::press(const engine::Vec2& world) {
    engine::EventDispatcher::getInstance().touchBegan(TOUCH_ID, world);
    fingerDown_ = true;
    fingerAt_ = world;
}

void AutoPilot::drag(const engine::Vec2& world) {
    if (world == fingerAt_) return;
    engine::EventDispatcher::getInstance().touchMoved(TOUCH_ID, world);
    fingerAt_ = world;
}

void AutoPilot::lift(const engine::Vec2& world) {
    engine::EventDispatcher::getInstance().touchEnded(TOUCH_ID, world);
    fingerDown_ = false;
}

// --- seeing ----------------------------------------------------------------------------

namespace {

void growBox(const engine::AffineTransform& toField, const kcom::KRect& r, engine::Vec2& lo, engine::Vec2& hi) {
    const engine::Rect b = engine::transformedBounds(toField * engine::AffineTransform::translation(r.x, r.y),
                                                     engine::Size(r.width, r.height));
    lo.x = std::min(lo.x, b.getMinX());
    lo.y = std::min(lo.y, b.getMinY());
    hi.x = std::max(hi.x, b.getMaxX());
    hi.y = std::max(hi.y, b.getMaxY());
}

}  // namespace

// The object's position in battlefield space.
engine::Vec2 AutoPilot::toField(const GameObject* o) {
    return o->bodyToBattlefield().apply(engine::Vec2());
}

// The box around what the object collides with (its hit shapes, else its hit rectangle), in battlefield space.
void AutoPilot::hitBox(const GameObject* o, engine::Vec2& centre, engine::Vec2& half) {
    const engine::AffineTransform& toField = o->bodyToBattlefield();
    engine::Vec2 lo(1e30f, 1e30f), hi(-1e30f, -1e30f);
    bool any = false;
    for (const auto& shape : o->hitShapes)
        if (shape && shape->type == kcom::KShape::TYPE_RECT) {
            growBox(toField, static_cast<const kcom::KRect&>(*shape), lo, hi);
            any = true;
        }
    if (!any) growBox(toField, o->rect, lo, hi);
    centre = (lo + hi) * 0.5f;
    half = (hi - lo) * 0.5f;
}

void AutoPilot::look(GameScene* scene, Character* plane, float dt) {
    threats_.clear();
    targets_.clear();
    seenNext_.clear();
    liveEnemies_ = 0;
    enemyHpOnScreen_ = 0.f;
    InGame* run = scene->getStageRun();
    bossFight_ = run && run->isBossFight;

    hitBox(plane, planePos_, planeHalf_);
    gunDps_ = 0.f;
    if (auto* nose = dynamic_cast<GameComponent*>(plane->getComponent(0)))
        gunDps_ = nose->currentInfo.damage / std::max(nose->currentInfo.fireInterval, 0.01f);
    minX_ = plane->minX;
    maxX_ = plane->maxX;
    const float scale = engine::Director::getInstance()->getTimeScale();
    planeSpeed_ = 2.f * GameUtils::SCREEN_H / (scale > 0.f ? scale : 1.f);
    bulletSpeed_ = GameConfig::bulletMoveSpeed > 0.f ? GameConfig::bulletMoveSpeed : 1.4f * GameUtils::SCREEN_H;

    const float reachY = planeHalf_.y + MARGIN;
    auto addThreat = [&](const engine::Vec2& pos, const engine::Vec2& vel, const engine::Vec2& half, float weight,
                         float horizon) {
        // Only what can come level with the plane within the horizon matters.
        const float gap = std::fabs(pos.y - planePos_.y) - half.y - reachY;
        if (gap > std::fabs(vel.y) * horizon) return;
        if (threats_.size() < threats_.capacity()) threats_.push_back(Threat{pos, vel, half, weight, horizon});
    };

    for (GameObject* o : scene->objects) {
        if (o == plane || !o->active || o->isComponent) continue;
        if (auto* pickup = dynamic_cast<ItemObject*>(o)) {
            if (pickup->pickedUp) continue;
            engine::Vec2 pos, half;
            hitBox(o, pos, half);
            const engine::Vec2 vel = velocityOf(o, pos, dt);
            if (targets_.size() < targets_.capacity()) targets_.push_back(Target{pos, vel, half.x, 6.f, true, o});
            continue;
        }
        if (auto* blast = dynamic_cast<DamageExplosion*>(o)) {
            // A bomber's blast burns whatever centre is inside its radius, friend or foe, and grows to its
            // full size: keep the plane's centre out of that.
            const float r = std::max(0.f, blast->maxRadius);
            const engine::Vec2 half(std::max(0.f, r - planeHalf_.x), std::max(0.f, r - planeHalf_.y));
            addThreat(toField(o), engine::Vec2(), half, static_cast<float>(o->contactDamage), BODY_HORIZON);
            continue;
        }
        if (o->team != GameObject::TEAM_ENEMY) continue;
        if (dynamic_cast<Bullet*>(o)) continue;  // projectiles are taken from the bullet layer below
        engine::Vec2 pos, half;
        hitBox(o, pos, half);
        const engine::Vec2 vel = velocityOf(o, pos, dt);
        if (o->contactDamage > 0) addThreat(pos, vel, half, static_cast<float>(o->contactDamage), BODY_HORIZON);
        if (!o->inScene) continue;
        ++liveEnemies_;
        enemyHpOnScreen_ += o->hp;
        if (pos.y <= planePos_.y + planeHalf_.y) continue;  // the guns only fire ahead
        const float urgency = std::clamp(1.f - (pos.y - planePos_.y) / (0.8f * GameUtils::SCREEN_H), 0.f, 1.f);
        const float wounded = o->maxHp > 0.f ? 1.f - std::clamp(o->hp / o->maxHp, 0.f, 1.f) : 0.f;
        const float leaving = vel.y < 0.f ? 1.f : 0.f;
        float value = 1.f + 2.f * urgency * leaving + 2.f * wounded + (bossFight_ ? 1.f : 0.f);
        if (o == focus_) value *= FOCUS_BONUS;
        // Worth less when it will be gone before the nose gun can bring it down.
        if (vel.y < -1.f && gunDps_ > 0.f) {
            const float timeLeft = (pos.y - planePos_.y) / -vel.y;
            const float timeToKill = o->hp / gunDps_;
            value *= std::clamp(timeLeft / std::max(timeToKill, 0.01f), 0.25f, 1.f);
        }
        if (targets_.size() < targets_.capacity()) targets_.push_back(Target{pos, vel, half.x, value, false, o});
    }

    if (GameLayers* layers = scene->airLayers)
        if (engine::Node* bullets = layers->bulletLayer)
            for (engine::Node* n : bullets->getChildren()) {
                auto* b = dynamic_cast<Bullet*>(n);
                if (!b || !b->active || b->team != GameObject::TEAM_ENEMY) continue;
                engine::Vec2 pos, half;
                // Most projectiles hit with their centre point; the others with their hit rectangle.
                if (b->pointCollider == 1)
                    pos = b->getPosition();
                else
                    hitBox(b, pos, half);
                const engine::Vec2 vel = velocityOf(b, pos, dt);
                addThreat(pos, vel, half, std::max(1.f, b->info.damage), BULLET_HORIZON);
            }
    seen_.swap(seenNext_);
}

// --- deciding --------------------------------------------------------------------------

float AutoPilot::dangerAt(float x0, float x) const {
    const float dir = x > x0 ? 1.f : -1.f;
    const float dist = std::fabs(x - x0);
    auto planeX = [&](float t) { return x0 + dir * std::min(dist, planeSpeed_ * t); };
    float danger = 0.f;
    for (const Threat& t : threats_) {
        const float reachX = planeHalf_.x + t.half.x + MARGIN;
        const float reachY = planeHalf_.y + t.half.y + MARGIN;
        // The stretch of time in which the threat is level with the plane, clipped to the horizon.
        const float dy = t.pos.y - planePos_.y;
        float from = 0.f, to = t.horizon;
        if (std::fabs(t.vel.y) > 1.f) {
            float a = (dy - reachY) / -t.vel.y, b = (dy + reachY) / -t.vel.y;
            if (a > b) std::swap(a, b);
            from = std::max(from, a);
            to = std::min(to, b);
        } else if (std::fabs(dy) >= reachY) {
            continue;
        }
        if (from > to) continue;
        // Both move along straight lines, the plane's bending once where it arrives: on each straight piece the
        // sideways gap changes linearly, so it is closest at an end, or zero where it changes sign.
        const float arrive = planeSpeed_ > 0.f ? dist / planeSpeed_ : 0.f;
        auto gap = [&](float s) { return t.pos.x + t.vel.x * s - planeX(s); };
        auto touches = [&](float s0, float s1) {
            const float g0 = gap(s0), g1 = gap(s1);
            return (g0 < 0.f) != (g1 < 0.f) || std::min(std::fabs(g0), std::fabs(g1)) < reachX;
        };
        const float bend = std::clamp(arrive, from, to);
        if (touches(from, bend) || touches(bend, to)) {
            // What is close in time counts most: there is less room to answer it later.
            danger += t.weight * (1.5f - from);
        }
    }
    return danger;
}

const GameObject* AutoPilot::targetAt(float x) const {
    const GameObject* best = nullptr;
    float bestValue = 0.f;
    for (const Target& t : targets_) {
        if (t.pickup) continue;
        const float ahead = std::min((t.pos.y - planePos_.y) / bulletSpeed_, 1.f);
        if (std::fabs(x - (t.pos.x + t.vel.x * ahead)) < t.halfWidth * 0.8f + 8.f && t.value > bestValue) {
            bestValue = t.value;
            best = t.obj;
        }
    }
    return best;
}

float AutoPilot::valueAt(float x) const {
    float value = 0.f;
    for (const Target& t : targets_) {
        float ahead;
        if (t.pickup) {
            // A pickup drifts down onto the plane's row.
            if (t.vel.y >= -1.f || t.pos.y < planePos_.y - planeHalf_.y) continue;
            ahead = (t.pos.y - planePos_.y) / -t.vel.y;
            if (ahead > 2.5f) continue;
        } else {
            ahead = std::min((t.pos.y - planePos_.y) / bulletSpeed_, 1.f);
        }
        const float tx = t.pos.x + t.vel.x * ahead;
        const float reach = t.halfWidth * 0.8f + (t.pickup ? planeHalf_.x : 8.f);
        const float off = std::fabs(x - tx);
        if (off < reach) value += t.value * (1.f - 0.5f * off / reach);
    }
    return value;
}

float AutoPilot::costAt(float x0, float x) const {
    const float centre = 0.5f * GameUtils::SCREEN_W;
    return DANGER_COST * dangerAt(x0, x) - valueAt(x) + MOVE_COST * std::fabs(x - x0) +
           CENTRE_COST * std::fabs(x - centre);
}

float AutoPilot::chooseX() const {
    const float x0 = planePos_.x;
    float bestX = x0, bestCost = 1e30f;
    auto consider = [&](float x) {
        x = std::clamp(x, minX_, maxX_);
        const float cost = costAt(x0, x);
        if (cost < bestCost) {
            bestCost = cost;
            bestX = x;
        }
    };
    consider(x0);
    for (int i = 0; i < CANDIDATES; ++i)
        consider(minX_ + (maxX_ - minX_) * static_cast<float>(i) / static_cast<float>(CANDIDATES - 1));
    for (const Target& t : targets_) {
        const float ahead = t.pickup ? 0.f : std::min((t.pos.y - planePos_.y) / bulletSpeed_, 1.f);
        consider(t.pos.x + t.vel.x * ahead);
    }
    // Keep to the plan unless another place is clearly better: a pilot that changes its mind every frame
    // hovers between two answers and takes what both avoid.
    const float kept = std::clamp(targetX_, minX_, maxX_);
    if (costAt(x0, kept) <= bestCost + COMMIT_MARGIN) return kept;
    return bestX;
}

// Whether a weapon item would be worth firing now: not weaker than what its guns fire, unless that runs out.
bool AutoPilot::weaponHelps(const Character* plane, const GameItem* item) {
    auto* weapon = dynamic_cast<const BulletItem*>(item);
    if (!weapon || !weapon->getBulletData()) return false;
    for (const KBulletInfo& spec : weapon->getBulletData()->bullets) {
        auto* gun = dynamic_cast<const GameComponent*>(
            const_cast<Character*>(plane)->getComponent(static_cast<char>(spec.componentIndex)));
        if (!gun) continue;
        const bool runningOut = gun->shotsLeft >= 0 && gun->shotsLeft < LOW_SHOTS;
        if (gun->currentInfo.damage <= spec.damage || runningOut) return true;
    }
    return false;
}

InventorySlot* AutoPilot::slotToUse(GameScene* scene, const Character* plane) const {
    if (!scene->inventory || itemCooldown_ > 0.f || plane->slowMotionCount >= plane->maxSlowMotionCount) return nullptr;
    const bool fighting = enemyHpOnScreen_ >= (bossFight_ ? 1.f : FIGHT_HP);
    for (InventorySlot* slot : scene->inventory->getSlots()) {
        GameItem* item = slot->getItem();
        if (!item || !item->getData()) continue;
        const int32_t type = item->getData()->type;
        if (const int total = SkillItem::hpItemTotal(type)) {
            if (plane->hp < 0.5f * static_cast<float>(total) && plane->hp < 0.5f * plane->maxHp) return slot;
            continue;
        }
        if (type == KGameItemTypes::MILITARY_CALL_1 || type == KGameItemTypes::MILITARY_CALL_2) {
            if (liveEnemies_ >= 5 || enemyHpOnScreen_ >= 3.f * FIGHT_HP || (bossFight_ && liveEnemies_ >= 1))
                return slot;
            continue;
        }
        if (fighting && weaponHelps(plane, item)) return slot;
    }
    return nullptr;
}

// --- acting ----------------------------------------------------------------------------

void AutoPilot::step(float dt) {
    GameScene* scene = GameScene::running();
    if (scene != scene_) resetForScene(scene);
    if (!scene || scene->isPaused) return;
    Character* plane = scene->character;
    InGame* run = scene->getStageRun();
    if (!plane || !plane->active || !plane->controlEnabled || !plane->touchListener) return;
    if (run && run->isStageOver) return;

    // A finger the system took away (the game sent to the background, its page hidden) is up: like a player,
    // the pilot puts it down again instead of dragging a touch nobody follows any more.
    if (fingerDown_ && !engine::EventDispatcher::getInstance().findTouch(TOUCH_ID)) fingerDown_ = false;
    const float real = realSeconds(dt);
    const float fingerY = FINGER_HEIGHT * GameUtils::SCREEN_H;
    if (skill_ == Skill::PASSIVE) {
        if (!fingerDown_) press(sceneToWorld(engine::Vec2(0.5f * GameUtils::SCREEN_W, fingerY)));
        return;
    }

    look(scene, plane, dt);
    itemCooldown_ = std::max(0.f, itemCooldown_ - real);
    phaseClock_ += real;

    switch (phase_) {
        case Phase::STEER: {
            const float x = chooseX();
            targetX_ = x;
            focus_ = targetAt(x);
            if (trace_ > 0)
                engine::Log::debug("pilot t=%.2f x0=%.0f -> %.0f threats=%zu targets=%zu d0=%.1f dx=%.1f hp=%.0f",
                                   scene->getStageRun() ? scene->getStageRun()->stageTime : 0.f, planePos_.x, x,
                                   threats_.size(), targets_.size(), dangerAt(planePos_.x, planePos_.x),
                                   dangerAt(planePos_.x, x), plane->hp);
            if (trace_ > 1)
                for (const Threat& t : threats_)
                    engine::Log::debug("   threat p=(%.0f,%.0f) v=(%.0f,%.0f) half=(%.0f,%.0f) w=%.0f", t.pos.x,
                                       t.pos.y, t.vel.x, t.vel.y, t.half.x, t.half.y, t.weight);
            const engine::Vec2 finger = sceneToWorld(engine::Vec2(x, fingerY));
            if (!fingerDown_) {
                press(finger);
                return;
            }
            drag(finger);
            InventorySlot* want = slotToUse(scene, plane);
            if (want && dangerAt(planePos_.x, planePos_.x) == 0.f) {
                lift(fingerAt_);
                ++lifts_;
                if (trace_ > 0) engine::Log::debug("pilot: lifts the finger for an item");
                tappedSlot_ = want;
                phase_ = Phase::LIFTED;
                phaseClock_ = 0.f;
            }
            return;
        }
        case Phase::LIFTED: {
            Inventory* inv = scene->inventory;
            engine::Node* group = inv ? inv->getContainer() : nullptr;
            const bool open = group && group->isVisible() && inv->fadeState == 0 && phaseClock_ >= INVENTORY_OPEN_WAIT;
            if (!open && phaseClock_ < INVENTORY_GIVE_UP) return;
            InventorySlot* slot = open && tappedSlot_ && tappedSlot_->getItem() ? tappedSlot_ : nullptr;
            engine::ui::Button* button = slot ? slot->getButton() : nullptr;
            if (!button) {
                press(sceneToWorld(engine::Vec2(targetX_, fingerY)));
                phase_ = Phase::STEER;
                return;
            }
            const engine::Size& bs = button->getContentSize();
            press(button->convertToWorldSpace(engine::Vec2(0.5f * bs.width, 0.5f * bs.height)));
            if (plane->fingerDown) {
                // The plane took the touch instead of the slot: fly on.
                phase_ = Phase::STEER;
                return;
            }
            phase_ = Phase::TAPPED;
            return;
        }
        case Phase::TAPPED: {
            lift(fingerAt_);
            Inventory* inv = scene->inventory;
            engine::Node* bubble = inv ? inv->getItemCon() : nullptr;
            if (inv && bubble && inv->getActiveSlot() == tappedSlot_ && tappedSlot_ && tappedSlot_->getItem()) {
                // Touching the bubble uses the chosen item, ends the slow motion and steers again from there.
                press(sceneToWorld(inv->bubblePosition()));
                ++itemsUsed_;
                if (trace_ > 0) engine::Log::debug("pilot: item used");
            } else {
                press(sceneToWorld(engine::Vec2(targetX_, fingerY)));
            }
            itemCooldown_ = ITEM_COOLDOWN;
            tappedSlot_ = nullptr;
            phase_ = Phase::STEER;
            return;
        }
    }
}

}  // namespace kavro
