#pragma once

#include "game/combat/AttackRunPlane.h"

namespace kavro {

// A bomber on the jet's run pattern with its own speeds: each run starts with
// straight missiles from its two guns, and its wreck leaves a damaging blast.
class Boomer : public AttackRunPlane {
public:
    static Boomer* create();
    bool init() override;

    void onSizeInited() override;
    void playExplodeAnim() override;

    // Two guns under the wings; throws when the team is not set yet.
    void initComponents();

protected:
    Boomer();

    std::shared_ptr<KGameTask> runStartTask() override;
};

}  // namespace kavro
