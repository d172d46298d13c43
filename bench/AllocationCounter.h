#pragma once
// Counts heap allocations while g_counting is on, so a benchmark can report allocations per frame.
// Include it from exactly one file of a benchmark executable: it replaces the global operator new.
// The counting operator new is malloc-backed on purpose; GCC cannot see that its delete matches.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace bench_support {

inline std::atomic<uint64_t> g_allocations{0};
inline std::atomic<bool> g_counting{false};

}  // namespace bench_support

void* operator new(std::size_t n) {
    if (bench_support::g_counting.load(std::memory_order_relaxed))
        bench_support::g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
