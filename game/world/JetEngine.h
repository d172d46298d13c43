#pragma once

#include "engine/core/Node.h"
#include "engine/core/Ref.h"

namespace kavro {

class BaseEffect;

// The flame under a plane and the smoke puffs it leaves behind. The owner
// calls update() from its own per-frame update.
class JetEngine : public engine::Node {
public:
    static JetEngine* create();
    bool init() override;

    // Lights a flame of the given height, pointing down from the engine.
    void initEffect(float size);
    void update(float dt) override;

    BaseEffect* getFlame() const { return flame.get(); }

    float smokeSize = 50.f;
    float maxSmokeSize = 50.f;
    engine::RefPtr<BaseEffect> flame;
    float smokeTimer = 0.f;
    float smokeInterval = 0.0625f;

protected:
    JetEngine() = default;
};

}  // namespace kavro
