#pragma once

#include <vector>

#include "game/world/GameObject.h"
#include "game/world/GameScene.h"

namespace bench_support {

// The in-game scene on a headless director with n live objects and no stage: half bodies at the centres of a
// grid of cells, half bullets parked at the cells' corners, so nothing ever touches and every collision visit
// runs to its end. One body in ten is player side (it tests its rectangle against every enemy body). A body's
// side is `sideShare` of a cell's shorter side. The bodies go to `bodies` when given. Returns the running scene
// after a few settling frames.
kavro::GameScene* buildContactWorld(int n, float sideShare, std::vector<kavro::GameObject*>* bodies = nullptr);

// Takes down what buildContactWorld() set up, pooled objects included.
void tearDownContactWorld();

}  // namespace bench_support
