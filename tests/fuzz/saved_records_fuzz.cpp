// libFuzzer harness for the saved records: the input, scrambled as the game stores it, is the user record or a
// game record (first byte chooses). Whatever is read back is within its ranges; what cannot be read is moved
// aside and the record starts from its defaults.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/platform/KeyValueStore.h"
#include "game/model/ByteScramble.h"
#include "game/model/GameModel.h"

namespace {

void checkList(const std::vector<kavro::IntVal>& list, int low, int high) {
    if (list.size() != static_cast<size_t>(kavro::GameModel::STAGE_COUNT)) std::abort();
    for (const kavro::IntVal& v : list)
        if (v.getVal() < low || v.getVal() > high) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int which = data[0] % 3;  // user record, easy record, hard record
    std::vector<uint8_t> blob(data + 1, data + size);
    kavro::k_encodeBuff(blob.data(), blob.size());
    engine::KeyValueStore& kv = engine::KeyValueStore::getInstance();
    kv.close();  // an empty store in memory
    kavro::GameModel& model = *kavro::GameModel::getInstance();
    model.reset();
    if (which == 0) {
        kv.setDataForKey(kavro::GameModel::KEY_USER_DATA, blob);
        model.loadUserData();
        if (model.getUserId().empty()) std::abort();
    } else {
        model.playMode = which;
        kv.setDataForKey(which == 1 ? kavro::GameModel::KEY_GAME_DATA_EASY : kavro::GameModel::KEY_GAME_DATA_HARD,
                         blob);
        model.loadGameData();
        checkList(model.stars, 0, 3);
        checkList(model.bossTimes, 0, INT32_MAX);
        checkList(model.finalScores, 0, INT32_MAX);
        if (model.bestScore.getVal() < 0) std::abort();
    }
    kv.close();
    return 0;
}
