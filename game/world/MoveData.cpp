/*
 * Creates the move step records. Each one is autoreleased, so whoever keeps a step must retain it,
 * as PathObject::setMoveDatas() does.
 */
#include "game/world/MoveData.h"

namespace kavro {

// The kind starts as LINE, which PathObject casts to LinearMoveData, so set another kind on this
// plain record before playing it.
MoveData* MoveData::create() {
    auto* m = new MoveData();
    m->autorelease();
    return m;
}

LinearMoveData* LinearMoveData::create() {
    auto* m = new LinearMoveData();
    m->autorelease();
    return m;
}

RotMoveData* RotMoveData::create() {
    auto* m = new RotMoveData();
    m->autorelease();
    return m;
}

TargetMoveData* TargetMoveData::create() {
    auto* m = new TargetMoveData();
    m->autorelease();
    return m;
}

}  // namespace kavro
