#include "game/world/KPoint.h"

namespace kcom {

KPoint* KPoint::create(float x, float y) {
    auto* p = new KPoint(x, y);
    p->autorelease();
    return p;
}

}  // namespace kcom
