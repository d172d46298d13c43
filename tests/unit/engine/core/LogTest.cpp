#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"

namespace {

using engine::Log;
using Level = Log::Level;

// Each case leaves the level and the prefix as the rest of the suite expects them.
class LogTest : public ::testing::Test {
protected:
    void TearDown() override {
        Log::setLevel(Level::Warning);
        Log::setPrefix("brontel");
    }

    static std::string sayAll() {
        testing::internal::CaptureStderr();
        Log::error("e %d", 1);
        Log::warning("w %s", "two");
        Log::info("i");
        Log::debug("d");
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(LogTest, LevelSetsWhichLinesShow) {
    const struct {
        Level level;
        const char* shown;
    } cases[] = {
        {Level::Error, "brontel: e 1\n"},
        {Level::Warning, "brontel: e 1\nbrontel: w two\n"},
        {Level::Info, "brontel: e 1\nbrontel: w two\nbrontel: i\n"},
        {Level::Debug, "brontel: e 1\nbrontel: w two\nbrontel: i\nbrontel: d\n"},
    };
    for (const auto& c : cases) {
        Log::setLevel(c.level);
        EXPECT_EQ(sayAll(), c.shown) << static_cast<int>(c.level);
        EXPECT_EQ(Log::shows(Level::Info), c.level >= Level::Info);
    }
}

TEST_F(LogTest, OneLinePerMessageUnderTheProgramsName) {
    Log::setPrefix("assetgen");
    testing::internal::CaptureStderr();
    Log::warning("ends with its own newline\n");
    Log::error("two\nlines");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "assetgen: ends with its own newline\nassetgen: two\nlines\n");
}

// SDL_Quit puts SDL's own filter back to its default, which hides debug lines, and SDL_LOGGING can raise it;
// ours still decides.
TEST_F(LogTest, DebugLinesSurviveSdlsReset) {
    Log::setLevel(Level::Debug);
    SDL_LogResetPriorities();
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_CRITICAL);
    testing::internal::CaptureStderr();
    Log::debug("after quit");
    Log::info("and info");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "brontel: after quit\nbrontel: and info\n");
}

}  // namespace
