#pragma once

#include <cstdint>

namespace assetgen {

// SplitMix64: tiny, fast, and the same sequence on every platform and library
// (std:: distributions are implementation-defined, so we never use them here).
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}

    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    int below(int n) { return static_cast<int>(uniform() * n); }
    bool chance(double p) { return uniform() < p; }

private:
    uint64_t state_;
};

// Stable seed from a name, so adding an asset never shifts the random stream of another.
inline uint64_t seedOf(const char* text, uint64_t salt = 0) {
    uint64_t h = 1469598103934665603ull ^ salt;
    for (const char* p = text; *p; ++p) {
        h ^= static_cast<unsigned char>(*p);
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace assetgen
