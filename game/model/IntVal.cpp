/*
 * Keeps an integer as two masked words that must agree. Every write goes through store(), which
 * draws a fresh key and rebuilds both words. Reads go through getVal(), which unmasks, recomputes
 * the check and, on a mismatch, adds to a counter shared by all instances.
 */
#include "game/model/IntVal.h"

#include <atomic>
#include <chrono>

namespace kavro {
namespace {

std::atomic<uint32_t> tampered{0};

// Keys come from their own sequence, never from the game's random generator (replays stay deterministic).
uint32_t nextKey() {
    static std::atomic<uint64_t> state{
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
    // fetch_add returns the old state, so the step is added again; concurrent callers each mix a
    // different state.
    uint64_t z = state.fetch_add(0x9E3779B97F4A7C15ull) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The low bit is forced on because a zero key would leave the masked word equal to the plain
    // value.
    return static_cast<uint32_t>(z) | 1u;
}

uint32_t checkOf(uint32_t plain, uint32_t key) {
    uint32_t spun = (key << 13) | (key >> 19);
    return ~plain ^ spun ^ 0x6D2B79F5u;
}

}  // namespace

IntVal::IntVal() {
    store(0);
}

IntVal::IntVal(int32_t value) {
    store(value);
}

IntVal::IntVal(const IntVal& other) {
    // Copying through getVal() gives the copy its own key, and a broken source is counted and
    // copied as 0.
    store(other.getVal());
}

IntVal& IntVal::operator=(const IntVal& other) {
    if (this != &other) store(other.getVal());
    return *this;
}

IntVal& IntVal::operator=(int32_t value) {
    store(value);
    return *this;
}

void IntVal::store(int32_t value) const {
    key_ = nextKey();
    uint32_t plain = static_cast<uint32_t>(value);
    masked_ = plain ^ key_;
    check_ = checkOf(plain, key_);
}

int32_t IntVal::getVal() const {
    uint32_t plain = masked_ ^ key_;
    if (check_ != checkOf(plain, key_)) {
        tampered.fetch_add(1);
        // Rebuilding the pair means one break is counted once; it also makes this const read a
        // write.
        store(0);
        return 0;
    }
    return static_cast<int32_t>(plain);
}

std::vector<IntVal> IntVal::fromVector(const std::vector<int>& values) {
    std::vector<IntVal> out;
    out.reserve(values.size());
    for (int v : values) out.emplace_back(v);
    return out;
}

std::vector<int> IntVal::toVector(const std::vector<IntVal>& values) {
    std::vector<int> out;
    out.reserve(values.size());
    for (const IntVal& v : values) out.push_back(v.getVal());
    return out;
}

uint32_t IntVal::tamperCount() {
    return tampered.load();
}

void IntVal::resetTamperCount() {
    tampered.store(0);
}

}  // namespace kavro
