// libFuzzer harness for stage scripts: any configuration the model would take (valid JSON within its nesting
// limit) gives, for every stage, mode and boss replay, a script of records or a message naming the stage.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/platform/JsonDepth.h"
#include "game/model/GameModel.h"
#include "game/stage/StageScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nlohmann::json config = nlohmann::json::parse(data, data + size, nullptr, false);
    if (config.is_discarded() || !engine::jsonNestedWithin(config, kavro::GameModel::MAX_CONFIG_DEPTH)) return 0;
    for (int stage = 0; stage < kavro::GameModel::STAGE_COUNT; ++stage) {
        for (bool boss : {false, true}) {
            for (int mode : {0, 1, 2}) {
                kavro::StageScript script;
                const bool ok = script.load(config, stage, boss, mode);
                if (ok != script.isReady()) std::abort();
                if (!ok && (script.getMessage().empty() || !script.tasks.empty())) std::abort();
            }
        }
    }
    return 0;
}
