#include "game/world/KPoint.h"

#include <new>
#include <vector>

namespace kcom {

namespace {

#ifndef BRONTEL_OBJECT_POOLS
#define BRONTEL_OBJECT_POOLS 1
#endif
// Built without object pools (the sanitizer build) every point is a fresh allocation, so a point used after
// it is gone is caught.
constexpr bool REUSE = BRONTEL_OBJECT_POOLS != 0;

// Blocks of points that are gone, ready for the next ones. Never freed: the set is as large as the most
// contacts alive in one frame.
std::vector<void*>& spareBlocks() {
    static std::vector<void*>* blocks = [] {
        auto* v = new std::vector<void*>();
        v->reserve(256);
        return v;
    }();
    return *blocks;
}

}  // namespace

void* KPoint::operator new(std::size_t size) {
    std::vector<void*>& spare = spareBlocks();
    if (REUSE && size == sizeof(KPoint) && !spare.empty()) {
        void* p = spare.back();
        spare.pop_back();
        return p;
    }
    return ::operator new(size);
}

void KPoint::operator delete(void* p, std::size_t size) noexcept {
    if (!p) return;
    std::vector<void*>& spare = spareBlocks();
    if (REUSE && size == sizeof(KPoint) && spare.size() < spare.capacity()) {
        spare.push_back(p);
        return;
    }
    ::operator delete(p);
}

KPoint* KPoint::create(float x, float y) {
    auto* p = new KPoint(x, y);
    p->autorelease();
    return p;
}

}  // namespace kcom
