#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/LaunchOptions.h"

using kavro::LaunchOptions;
using kavro::parseLaunchOptions;

namespace {

TEST(LaunchOptions, ReadsEveryOption) {
    LaunchOptions o;
    std::string error;
    ASSERT_TRUE(parseLaunchOptions({"--headless",
                                    "--frames",
                                    "600",
                                    "--dt",
                                    "0.02",
                                    "--seed",
                                    "42",
                                    "--data-dir",
                                    "/tmp/d",
                                    "--assets",
                                    "/a",
                                    "--assets",
                                    "/b",
                                    "--screenshot",
                                    "x.png",
                                    "--demo",
                                    "--stage",
                                    "3",
                                    "--mode",
                                    "hard",
                                    "--server",
                                    "http://127.0.0.1:9",
                                    "--touch-script",
                                    "t.txt"},
                                   o, error))
        << error;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 600u);
    EXPECT_FLOAT_EQ(o.dt, 0.02f);
    EXPECT_TRUE(o.hasSeed);
    EXPECT_EQ(o.seed, 42);
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_EQ(o.assets, (std::vector<std::string>{"/a", "/b"}));
    EXPECT_EQ(o.screenshot, "x.png");
    EXPECT_TRUE(o.demo);
    EXPECT_EQ(o.demoName, "showcase");
    EXPECT_EQ(o.stage, 3);
    EXPECT_EQ(o.mode, "hard");
    EXPECT_EQ(o.server, "http://127.0.0.1:9");
    EXPECT_EQ(o.touchScript, "t.txt");
    EXPECT_FALSE(o.help);
}

TEST(LaunchOptions, DefaultsAndOptionalDemoName) {
    LaunchOptions o;
    std::string error;
    ASSERT_TRUE(parseLaunchOptions({}, o, error));
    EXPECT_FALSE(o.headless);
    EXPECT_EQ(o.frames, 0u);
    EXPECT_EQ(o.dt, 0.f);
    EXPECT_FALSE(o.hasSeed);
    EXPECT_FALSE(o.demo);
    ASSERT_TRUE(parseLaunchOptions({"--demo", "showcase", "--frames", "2"}, o, error));
    EXPECT_TRUE(o.demo);
    EXPECT_EQ(o.frames, 2u);
    ASSERT_TRUE(parseLaunchOptions({"--help"}, o, error));
    EXPECT_TRUE(o.help);
}

TEST(LaunchOptions, AutoplayTakesAnOptionalSkillAndATimeline) {
    struct Case {
        std::vector<std::string> args;
        std::string skill;
        std::string timeline;
    };
    const Case cases[] = {
        {{"--autoplay"}, "full", ""},
        {{"--autoplay", "passive", "--stage", "2"}, "passive", ""},
        {{"--headless", "--autoplay", "full", "--stage", "12", "--mode", "hard", "--timeline", "t.csv"},
         "full",
         "t.csv"},
        {{"--autoplay", "--headless", "--stage", "1"}, "full", ""},
        {{}, "", ""},
    };
    for (const Case& c : cases) {
        LaunchOptions o;
        std::string error;
        ASSERT_TRUE(parseLaunchOptions(c.args, o, error)) << error;
        EXPECT_EQ(o.autoplay, c.skill);
        EXPECT_EQ(o.timeline, c.timeline);
    }
}

TEST(LaunchOptions, RejectsBadInputWithOneLine) {
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--frames"},
        {"--frames", "0"},
        {"--frames", "-5"},
        {"--frames", "12x"},
        {"--dt", "0"},
        {"--dt", "2"},
        {"--dt", "nan"},
        {"--seed", "-1"},
        {"--seed", "abc"},
        {"--stage", "13"},
        {"--stage", "0"},
        {"--stage", "2", "--mode", "medium"},
        {"--mode", "easy"},
        {"--demo", "nonesuch"},
        {"--data-dir", ""},
        {"--touch-script", "t.txt"},
        {"headless"},
        {"--autoplay", "expert"},
        {"--headless", "--autoplay"},
        {"--headless", "--autoplay", "--stage", "1", "--touch-script", "t.txt"},
        {"--timeline", "t.csv"},
        {"--autoplay", "--timeline", ""},
    };
    for (const auto& args : cases) {
        LaunchOptions o;
        std::string error;
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        EXPECT_FALSE(parseLaunchOptions(args, o, error)) << joined;
        EXPECT_FALSE(error.empty()) << joined;
        EXPECT_EQ(error.find('\n'), std::string::npos) << joined;
    }
}

}  // namespace
