/*
 * Runs the game's demo as a separate process and checks colours in the screenshots it leaves. Each
 * capture starts the demo afresh and ends at a chosen frame, so three runs show the first scene,
 * the middle of the fade and the second scene. Sample points are given in design coordinates and
 * converted to image pixels. Without a GL context the test is skipped.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app_run.h"
#include "engine/render/Image.h"
#include "game/app/DemoScene.h"

using kavro::DemoScene;

namespace {

// The demo on the offscreen GL driver, stepped at a fixed 1/60 s, screenshot of the last frame. The window is
// the default 540x960, so one design unit is half a pixel.
class AppDemoScreenshot : public ::testing::Test {
protected:
    // A non-empty skip means the demo could not get a window or GL context; ok is set only when
    // the screenshot was decoded.
    struct Shot {
        bool ok = false;
        std::string skip;
        engine::Image image;
    };

    static Shot capture(int frames) {
        Shot shot;
        const std::string dir = app_it::scratchDir("demo_" + std::to_string(frames));
        const std::string png = dir + "/shot.png";
        const app_it::RunResult r = app_it::runBrontel(
            {"--demo", "--frames", std::to_string(frames), "--dt", "0.0166666667", "--screenshot", png, "--data-dir",
             dir + "/data"},
            dir, {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "MESA_SHADER_CACHE_DISABLE=true"});
        // Exit code 1 alone could be a real failure, so the error text must also mention the
        // display, window or context.
        if (r.exitCode == 1 &&
            (r.err.find("display") != std::string::npos || r.err.find("window") != std::string::npos ||
             r.err.find("context") != std::string::npos)) {
            shot.skip = "no GL context: " + r.err;
            return shot;
        }
        // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function that
        // yields a value.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::string error;
        shot.ok = shot.image.loadFile(png, error);
        EXPECT_TRUE(shot.ok) << error;
        if (shot.ok) {
            EXPECT_EQ(shot.image.width(), 540);
            EXPECT_EQ(shot.image.height(), 960);
        }
        return shot;
    }

    // Design y grows upwards while image rows run down from the top, so y is flipped before
    // halving. Design point (100, 1900) becomes column 50, row 10, and its four bytes start at (10
    // * 540 + 50) * 4 = 21800.
    static engine::Color4B pixel(const engine::Image& img, const engine::Vec2& design) {
        const int x = static_cast<int>(design.x * 0.5f);
        const int y = static_cast<int>((1920.f - design.y) * 0.5f);
        const size_t i = static_cast<size_t>((y * img.width() + x) * 4);
        const auto& p = img.pixels();
        return engine::Color4B(p[i], p[i + 1], p[i + 2], p[i + 3]);
    }

    static int brightness(const engine::Color4B& c) { return c.r + c.g + c.b; }

    // Allows each colour channel to be off by 3 for rounding; alpha is not compared.
    static void expectNear(const engine::Color4B& got, const engine::Color4B& want, const char* what) {
        const int tol = 3;
        EXPECT_NEAR(got.r, want.r, tol) << what;
        EXPECT_NEAR(got.g, want.g, tol) << what;
        EXPECT_NEAR(got.b, want.b, tol) << what;
    }
};

TEST_F(AppDemoScreenshot, SpritesHighlightAndFadeShowOnScreen) {
    // Seconds become frame counts at 60 per second, matching the fixed step passed to the demo.
    const int switchFrame = static_cast<int>(DemoScene::SWITCH_AFTER * 60.f);
    const int fadeFrames = static_cast<int>(DemoScene::FADE_DURATION * 60.f);

    // Half the waiting time, well before the scene switch begins.
    const Shot before = capture(switchFrame / 2);
    if (!before.skip.empty()) GTEST_SKIP() << before.skip;
    ASSERT_TRUE(before.ok);
    expectNear(pixel(before.image, DemoScene::RED_POS), DemoScene::RED_TEXEL, "red sprite");
    expectNear(pixel(before.image, DemoScene::GREEN_POS), DemoScene::GREEN_TEXEL, "green sprite");
    expectNear(pixel(before.image, DemoScene::PROBE_POS), DemoScene::PROBE_TEXEL, "plain probe");
    expectNear(pixel(before.image, DemoScene::HIGHLIGHT_POS), DemoScene::HIGHLIGHT_TEXEL, "highlighted probe");
    // Outside the sprite: the clear colour.
    const engine::Vec2 beside(DemoScene::RED_POS.x + DemoScene::SPRITE_SIZE, DemoScene::RED_POS.y);
    expectNear(pixel(before.image, beside), engine::Color4B(0, 0, 0, 255), "background");

    const Shot middle = capture(switchFrame + fadeFrames / 2);
    ASSERT_TRUE(middle.ok);
    // Twenty frames past the end of the fade, so rounding in the frame counts cannot leave it
    // unfinished.
    const Shot after = capture(switchFrame + fadeFrames + 20);
    ASSERT_TRUE(after.ok);
    // The second scene swapped the two colours.
    expectNear(pixel(after.image, DemoScene::RED_POS), DemoScene::GREEN_TEXEL, "second scene");

    const int b = brightness(pixel(before.image, DemoScene::RED_POS));
    const int m = brightness(pixel(middle.image, DemoScene::RED_POS));
    const int a = brightness(pixel(after.image, DemoScene::RED_POS));
    // The middle must be below a quarter of the brightness on either side: against 300, a sum of
    // 74 passes (296) and 75 fails (300).
    EXPECT_LT(m * 4, b) << "the middle of the fade should be much darker than before it";
    EXPECT_LT(m * 4, a) << "the middle of the fade should be much darker than after it";
}

}  // namespace
