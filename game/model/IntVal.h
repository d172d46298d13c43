#pragma once

#include <cstdint>
#include <vector>

namespace kavro {

// A signed 32-bit value kept masked in memory: the value XOR a per-instance key, plus a check copy under a
// second mask. A memory editor that patches either word breaks the pair; the next read notices it, counts it
// in tamperCount() and the value falls back to 0 (a cheated score is worth nothing, and nothing crashes).
class IntVal {
public:
    IntVal();
    IntVal(int32_t value);  // NOLINT: scores are assigned from plain ints everywhere
    IntVal(const IntVal& other);
    IntVal& operator=(const IntVal& other);
    IntVal& operator=(int32_t value);

    int32_t getVal() const;

    static std::vector<IntVal> fromVector(const std::vector<int>& values);
    static std::vector<int> toVector(const std::vector<IntVal>& values);

    // Reads that found the pair broken, since start or resetTamperCount().
    static uint32_t tamperCount();
    static void resetTamperCount();

    // The raw masked words, for tests that play the memory editor.
    uint32_t* rawValueWord() { return &masked_; }
    uint32_t* rawCheckWord() { return &check_; }

private:
    void store(int32_t value) const;

    mutable uint32_t key_;
    mutable uint32_t masked_;
    mutable uint32_t check_;
};

}  // namespace kavro
