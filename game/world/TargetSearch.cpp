/*
 * Picks a target for a seeker from a list of live objects. An enemy seeker gets the character at
 * once. For the others, a sector or the nearest type leads to a distance search, and the two
 * strongest types compare maxHp. Nothing is marked here: the search reads isTargeted but does not
 * set it.
 */
#include "game/world/TargetSearch.h"

#include "game/app/GameUtils.h"
#include "game/world/GameObject.h"

namespace kavro {

namespace {

engine::Vec2 origin(const engine::Node* n) {
    return GameUtils::convertGameObjectToWorldSpace(engine::Vec2(), n);
}

// A seeker that is not a GameObject counts as neutral, so both player and enemy objects are
// opponents to it.
bool isOpponent(const GameObject* o, int32_t seekerTeam) {
    return o->team != GameObject::TEAM_NEUTRAL && o->team != seekerTeam && o->inScene;
}

}  // namespace

GameObject* TargetSearch::find(const std::vector<GameObject*>& objects, GameObject* character, KTargetType type,
                               PathObject* seeker, bool exclusive, float minDistance, float fromRotation,
                               float toRotation) {
    auto* seekerObject = dynamic_cast<GameObject*>(seeker);
    int32_t seekerTeam = seekerObject ? seekerObject->team : GameObject::TEAM_NEUTRAL;
    if (seekerTeam == GameObject::TEAM_ENEMY) return character;

    auto eligible = [&](const GameObject* o) {
        return isOpponent(o, seekerTeam) && o->active && !(exclusive && o->isTargeted);
    };
    const engine::Vec2 from = origin(seeker);
    const float range = MAX_RANGE_SCREENS * GameUtils::SCREEN_H;
    const bool sector = fromRotation != TargetMoveData::NO_SECTOR && toRotation != TargetMoveData::NO_SECTOR;

    if (sector || type == TARGET_NEAREST) {
        GameObject* best = nullptr;
        float bestDistance = 0.f;
        for (GameObject* o : objects) {
            if (!eligible(o)) continue;
            engine::Vec2 to = origin(o);
            float d = from.distance(to);
            // An object exactly at minDistance qualifies, one exactly at the range limit does not.
            if (d < minDistance || d >= range) continue;
            if (sector) {
                engine::Vec2 n;
                GameUtils::normallize(from, to, n);
                float rot = GameUtils::normalToRot(n);
                if (GameUtils::getRotDir(rot, fromRotation) != -1 || GameUtils::getRotDir(rot, toRotation) != 1)
                    continue;
            }
            // The strict comparison keeps the earlier object on a tie.
            if (!best || d < bestDistance) {
                best = o;
                bestDistance = d;
            }
        }
        return best;
    }

    // The strongest types ignore minDistance and range. TARGET_STRONGEST_ANY also skips the active
    // and exclusive checks, but the object must still be an opponent in the scene.
    if (type != TARGET_STRONGEST_ACTIVE && type != TARGET_STRONGEST_ANY) return nullptr;
    GameObject* best = nullptr;
    for (GameObject* o : objects) {
        bool ok = type == TARGET_STRONGEST_ACTIVE ? eligible(o) : isOpponent(o, seekerTeam);
        if (!ok || o->maxHp <= 0.f) continue;
        if (!best || o->maxHp > best->maxHp) best = o;
    }
    return best;
}

}  // namespace kavro
