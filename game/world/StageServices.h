#pragma once

#include <string>

namespace kavro {

// What objects in play ask of the stage run and of the head-up display. The
// in-game scene always hands out one: the stage run installs itself when it
// exists; until then, and in tests that do not watch these calls, a quiet
// default stands in and does nothing.
class StageServices {
public:
    virtual ~StageServices() = default;

    // --- stage run ---
    // Shows the message node `key` for `duration` seconds; `text` replaces its text when not empty.
    virtual void showInGameMessage(const std::string& key, float duration, bool slowMotion, const std::string& text) {
        (void)key;
        (void)duration;
        (void)slowMotion;
        (void)text;
    }
    // A projectile hit something other than the player's plane: one hit sound next frame.
    virtual void setEnemyHit() {}
    virtual void showLosePopup() {}
    virtual void showWinPopup() {}

    // --- head-up display ---
    virtual void setHp(int hp) { (void)hp; }
    virtual void setTotalHp(float total) { (void)total; }
    virtual void setScore(int score) { (void)score; }
    // The boss clock.
    virtual void startTimeCount() {}
    virtual void stopTimeCount() {}
};

}  // namespace kavro
