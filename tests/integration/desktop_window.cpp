// The brontel executable's window as a player gets it: sized from the display's usable area on a small X
// screen (Xvfb), and fullscreen from the start with the portrait picture centred between black bars (on the
// offscreen driver: Xvfb has no window manager to grant fullscreen). The frames are kept under
// <build>/screenshots/desktop_window_*.png for a look.
#include <gtest/gtest.h>

#include <string>

#include "app_run.h"
#include "engine/render/Image.h"

namespace {

using app_it::quote;

// Runs the executable with `args` under `prefix` (a wrapper such as xvfb-run, or nothing) and `env`.
int runGame(const std::string& prefix, const std::string& env, const std::string& args, const std::string& dir) {
    const std::string cmd = "cd " + quote(dir) + " && timeout -k 5 120 env " + env + " " + prefix + " " +
                            quote(BRONTEL_EXE) + " " + args + " >" + quote(dir + "/out.txt") + " 2>" +
                            quote(dir + "/err.txt");
    const int status = std::system(cmd.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string shotPath(const std::string& name) {
    const std::string dir = std::string(BRONTEL_TEST_BINARY_DIR) + "/screenshots";
    std::system(("mkdir -p " + quote(dir)).c_str());
    return dir + "/" + name;
}

struct Picture {
    engine::Image image;
    int brightness(int x, int y) const {
        const uint8_t* p = &image.pixels()[(static_cast<size_t>(y) * image.width() + x) * 4];
        return p[0] + p[1] + p[2];
    }
    // Share of sampled pixels in columns [x0, x1) brighter than `above`.
    double lit(int x0, int x1, int above) const {
        int n = 0, on = 0;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = x0; x < x1; x += 4, ++n) on += brightness(x, y) > above ? 1 : 0;
        return n ? static_cast<double>(on) / n : 0.0;
    }
};

Picture load(const std::string& path) {
    Picture p;
    std::string error;
    EXPECT_TRUE(p.image.loadFile(path, error)) << error;
    return p;
}

TEST(DesktopWindow, FitsTheUsableAreaOfALaptopSizedScreenKeepingItsShape) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    const std::string dir = app_it::scratchDir("desktop_window_fit");
    const std::string shot = shotPath("desktop_window_768.png");
    // 768 pixels high: the 960 of the default window would not fit, title bar and all.
    const int rc =
        runGame("xvfb-run -a -s " + quote("-screen 0 1366x768x24"), "SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy",
                "--frames=90 --data-dir " + quote(dir + "/data") + " --screenshot " + quote(shot), dir);
    ASSERT_EQ(rc, 0) << app_it::slurp(dir + "/err.txt");
    const Picture p = load(shot);
    EXPECT_LE(p.image.height(), 768 - 48) << "room for the title bar";
    EXPECT_GE(p.image.height(), 700) << "as large as the screen allows";
    EXPECT_EQ(p.image.width() * 16, p.image.height() * 9) << p.image.width() << "x" << p.image.height();
    EXPECT_GT(p.lit(0, p.image.width(), 30), 0.9) << "the home screen fills the window";
}

TEST(DesktopWindow, FullscreenFromTheStartCentresThePortraitPictureBetweenBlackBars) {
    const std::string dir = app_it::scratchDir("desktop_window_fullscreen");
    const std::string shot = shotPath("desktop_window_fullscreen.png");
    const int rc = runGame(
        "", "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy",
        "--fullscreen --stage 1 --frames 200 --data-dir " + quote(dir + "/data") + " --screenshot " + quote(shot), dir);
    ASSERT_EQ(rc, 0) << app_it::slurp(dir + "/err.txt");
    const Picture p = load(shot);
    const int w = p.image.width(), h = p.image.height();
    ASSERT_GT(w, h) << "the offscreen display is landscape";
    const int pictureW = h * 9 / 16, left = (w - pictureW) / 2;
    EXPECT_EQ(p.lit(0, left - 1, 0), 0.0) << "left bar";
    EXPECT_EQ(p.lit(left + pictureW + 2, w, 0), 0.0) << "right bar";
    EXPECT_GT(p.lit(left + 2, left + pictureW - 2, 30), 0.9) << "the stage fills the picture";
}

}  // namespace
