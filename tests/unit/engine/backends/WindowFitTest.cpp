// The desktop window's size on a given display and where the picture sits in a window of any shape.
#include <gtest/gtest.h>

#include "engine/backends/desktop/WindowFit.h"

using engine::Rect;
using engine::Size;
namespace WindowFit = engine::WindowFit;

namespace {

TEST(WindowFit, WindowShrinksToTheUsableAreaInWholeStepsOfItsShape) {
    struct Case {
        const char* display;
        Size requested;
        Rect usable;
        Size expected;
    };
    const Case cases[] = {
        // A 768-pixel laptop with a 32-pixel panel: 960 would hide the bottom of the game.
        {"1366x768 laptop", {540, 960}, {0, 32, 1366, 736}, {387, 688}},
        {"1080p", {540, 960}, {0, 0, 1920, 1040}, {540, 960}},
        {"portrait 1080x1920", {540, 960}, {0, 0, 1080, 1880}, {540, 960}},
        // Too narrow rather than too short.
        {"narrow", {540, 960}, {0, 0, 300, 2000}, {279, 496}},
        // No whole-number step fits: scaled and rounded down.
        {"odd shape", {541, 960}, {0, 0, 1366, 736}, {387, 688}},
        {"no display answer", {540, 960}, {0, 0, 0, 0}, {540, 960}},
    };
    for (const Case& c : cases) {
        const Size got = WindowFit::windowSize(c.requested, c.usable);
        EXPECT_EQ(got, c.expected) << c.display << ": " << got.width << "x" << got.height;
        // The shape is kept exactly wherever a step fits, so the game lays out as on a 540x960 window.
        if (c.requested.width == 540.f) {
            EXPECT_FLOAT_EQ(got.width * 16.f, got.height * 9.f) << c.display;
        }
    }
}

TEST(WindowFit, LetterboxCentresThePictureWithBarsOnOnePairOfSides) {
    struct Case {
        const char* window;
        Size drawable;
        Rect expected;
    };
    const float aspect = 9.f / 16.f;
    const Case cases[] = {
        {"same shape", {540, 960}, {0, 0, 540, 960}},
        {"wider: bars left and right", {1620, 960}, {540, 0, 540, 960}},
        {"taller: bars above and below", {540, 1160}, {0, 100, 540, 960}},
        {"fullscreen 1920x1080", {1920, 1080}, {656.25f, 0, 607.5f, 1080}},
    };
    for (const Case& c : cases) {
        const Rect got = WindowFit::letterbox(c.drawable, aspect);
        EXPECT_FLOAT_EQ(got.origin.x, c.expected.origin.x) << c.window;
        EXPECT_FLOAT_EQ(got.origin.y, c.expected.origin.y) << c.window;
        EXPECT_FLOAT_EQ(got.size.width, c.expected.size.width) << c.window;
        EXPECT_FLOAT_EQ(got.size.height, c.expected.size.height) << c.window;
    }
    // A minimised window has no drawable: nothing to divide by.
    const Rect empty = WindowFit::letterbox(Size(0, 0), aspect);
    EXPECT_EQ(empty.size, Size(0, 0));
}

}  // namespace
