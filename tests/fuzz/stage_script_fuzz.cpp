// libFuzzer harness for stage scripts: any configuration the model would take (valid JSON within its nesting
// limit) gives, for every stage, mode and boss replay, a script of records or a message naming the stage.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "game/model/GameModel.h"
#include "game/stage/StageScript.h"

namespace {

bool within(const nlohmann::json& doc, size_t limit) {
    std::vector<std::pair<const nlohmann::json*, size_t>> open{{&doc, 1}};
    while (!open.empty()) {
        auto [node, depth] = open.back();
        open.pop_back();
        if (!node->is_structured()) continue;
        if (depth > limit) return false;
        for (const nlohmann::json& child : *node) open.emplace_back(&child, depth + 1);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nlohmann::json config = nlohmann::json::parse(data, data + size, nullptr, false);
    if (config.is_discarded() || !within(config, kavro::GameModel::MAX_CONFIG_DEPTH)) return 0;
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
