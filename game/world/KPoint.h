#pragma once

#include <cstddef>

#include "engine/core/Ref.h"

namespace kcom {

// A reference-counted point; hit tests hand the contact point back as one.
class KPoint : public engine::Ref {
public:
    // Autoreleased: gone at the end of the frame unless retained.
    static KPoint* create(float x, float y);

    // Every contact makes a point; the memory of points that are gone is kept for the next ones, so the
    // collision visit does not go to the heap (main thread only, like the rest of the battlefield).
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    float x = 0.f;
    float y = 0.f;

protected:
    KPoint(float x_, float y_) : x(x_), y(y_) {}
    ~KPoint() override = default;
};

}  // namespace kcom
