#pragma once

#include "engine/core/Ref.h"

namespace kcom {

// A reference-counted point; hit tests hand the contact point back as one.
class KPoint : public engine::Ref {
public:
    // Autoreleased: gone at the end of the frame unless retained.
    static KPoint* create(float x, float y);

    float x = 0.f;
    float y = 0.f;

protected:
    KPoint(float x_, float y_) : x(x_), y(y_) {}
    ~KPoint() override = default;
};

}  // namespace kcom
