// The store's commit count: a browser page copies the save file out to lasting storage when it moves, so it
// must move for every write that reached the file, and only for those.
#include <gtest/gtest.h>

#include "TempDir.h"
#include "engine/platform/KeyValueStore.h"

namespace {

class KeyValueStoreCommits : public ::testing::Test {
protected:
    void TearDown() override { store.close(); }
    engine::KeyValueStore& store = engine::KeyValueStore::getInstance();
    testing_support::TempDir dir;
};

TEST_F(KeyValueStoreCommits, EveryWriteToTheFileCountsAndWritesInMemoryDoNot) {
    store.close();
    const uint64_t before = store.commits();
    store.setIntegerForKey("in memory", 1);
    EXPECT_EQ(store.commits(), before);

    ASSERT_TRUE(store.open(dir.path()));
    store.setIntegerForKey("a", 1);
    store.setStringForKey("b", "two");
    store.setDataForKey("c", {3});
    store.setBoolForKey("d", true);
    store.deleteValueForKey("a");
    EXPECT_EQ(store.commits(), before + 5);
    // A read changes nothing that would need copying out.
    EXPECT_EQ(store.getStringForKey("b"), "two");
    EXPECT_EQ(store.commits(), before + 5);
}

}  // namespace
