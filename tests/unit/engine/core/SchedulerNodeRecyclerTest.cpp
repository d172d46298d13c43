// The scheduler's lookup maps take their nodes from a recycler, so that nodes scheduled and unscheduled every
// few frames (bullets, effects) cost no allocation once the maps have been that full before.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/core/Scheduler.h"

namespace {

using engine::detail::NodeRecycler;
using engine::detail::RecyclingAllocator;
using engine::detail::RecyclingMap;

TEST(SchedulerNodeRecycler, ABlockGivenBackIsHandedOutAgainForTheSameSizeClass) {
    NodeRecycler pool;
    void* a = pool.take(24);
    void* b = pool.take(24);
    pool.give(a, 24);
    // Another size of the same class (17..32 bytes on a 16-byte grain) reuses it; a larger class does not.
    void* other = pool.take(NodeRecycler::kMaxPooled);
    EXPECT_NE(other, a);
    EXPECT_EQ(pool.take(NodeRecycler::kGrain + 1), a);
    pool.give(b, 24);
    pool.give(other, NodeRecycler::kMaxPooled);
    EXPECT_EQ(pool.take(NodeRecycler::kMaxPooled), other);
    pool.give(other, NodeRecycler::kMaxPooled);
    pool.give(a, NodeRecycler::kGrain + 1);
}

TEST(SchedulerNodeRecycler, AMapRefilledAfterEmptyingReusesItsNodes) {
    NodeRecycler pool;
    RecyclingMap<int> map(0, RecyclingAllocator<int>(&pool));
    map.reserve(256);  // as the scheduler does: the bucket array is not reallocated below
    std::vector<int> keys(200);
    std::set<const void*> first;
    for (int& k : keys) first.insert(&*map.emplace(&k, 1).first);
    map.clear();
    std::vector<int> others(200);
    for (int& k : others) {
        const void* node = &*map.emplace(&k, 2).first;
        EXPECT_EQ(first.count(node), 1u) << "a node was allocated anew";
    }
    EXPECT_EQ(map.size(), 200u);
}

}  // namespace
