#pragma once

#include <cstdint>
#include <vector>

namespace kavro {

struct KBulletInfo;  // the bullet specification record of the turrets

// Work a move step hands to its object when the step begins.
struct KGameTask {
    static constexpr int32_t CREATE_BULLET = 0;

    int32_t taskType = CREATE_BULLET;

    virtual ~KGameTask() = default;
};

// Fires each specification on the component it names. Code that builds or
// destroys one includes the turret header that completes KBulletInfo.
struct KCreateBulletTask : KGameTask {
    std::vector<KBulletInfo> bulletInfos;
};

}  // namespace kavro
