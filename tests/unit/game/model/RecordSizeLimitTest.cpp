#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unit/game/model/ModelFixture.h"

namespace {

using kavro::GameModel;

// Records live in a buffer of BUFFER_SIZE bytes with room for the terminating NUL: one byte short of it is the
// largest that is kept and read back; the size of the buffer itself is refused on both sides.
class RecordSizeLimitTest : public testing_support::ModelFixture {};

TEST_F(RecordSizeLimitTest, TheLargestUserRecordIsSavedAndOneByteMoreIsNot) {
    model().userStartTime = 1;
    model().userRandom = 2;
    model().ip.clear();
    const size_t base = model().userRecordJson().size();
    struct Case {
        size_t size;
        bool kept;
    };
    const Case cases[] = {{GameModel::BUFFER_SIZE - 1, true}, {GameModel::BUFFER_SIZE, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        store().deleteValueForKey(GameModel::KEY_USER_DATA);
        model().ip = std::string(c.size - base, 'a');
        ASSERT_EQ(model().userRecordJson().size(), c.size);
        testing::internal::CaptureStderr();
        model()._saveUserData();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(store().hasKey(GameModel::KEY_USER_DATA), c.kept) << said;
        EXPECT_EQ(said.empty(), c.kept) << said;
    }
}

TEST_F(RecordSizeLimitTest, TheLargestStoredGameRecordIsReadAndOneByteMoreIsSetAside) {
    const std::string record =
        R"({"bestScore":77,"bossTimes":[0,0,0,0,0,0,0,0,0,0,0,0],"finalScores":[0,0,0,0,0,0,0,0,0,0,0,0],)"
        R"("normalScores":[0,0,0,0,0,0,0,0,0,0,0,0],"stars":[0,0,0,0,0,0,0,0,0,0,0,0]})";
    struct Case {
        size_t size;
        int best;  // 0: set aside
    };
    const Case cases[] = {{GameModel::BUFFER_SIZE - 1, 77}, {GameModel::BUFFER_SIZE, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        model().reset();
        store().close();
        // Blanks after the object keep it valid JSON at any length.
        storeRecord(GameModel::KEY_GAME_DATA_EASY, record + std::string(c.size - record.size(), ' '));
        ASSERT_EQ(store().getDataForKey(GameModel::KEY_GAME_DATA_EASY).size(), c.size);
        model().playMode = 1;
        testing::internal::CaptureStderr();
        model().loadGameData();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(model().bestScore.getVal(), c.best);
        EXPECT_EQ(model().lastBackupKey().empty(), c.best != 0);
    }
}

}  // namespace
