#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/backends/desktop/DesktopBackend.h"
#include "engine/core/Math.h"

namespace engine {
class Node;
}

namespace testing_support {

// The design screen every look is drawn on, and the window it is drawn into: half the design size,
// so one design unit is half a pixel.
inline constexpr float kLookDesignW = 1080.f, kLookDesignH = 1920.f;
inline constexpr int kLookWindowW = 540, kLookWindowH = 960;
inline constexpr float kLookFrameDt = 1.f / 60.f;

// A frame read back from the GL frame buffer: RGBA, top row first.
struct Shot {
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;

    // Colour channels at a design point (y up), clamped to the frame. An empty shot (the read failed and
    // said so) reads black everywhere rather than out of bounds.
    const uint8_t* at(engine::Vec2 design) const;
    engine::Color4B colorAt(engine::Vec2 design) const;

    // Points of the design rectangle [from, to) sampled every `step` units whose colour passes `pred`.
    template <typename Pred>
    int count(engine::Vec2 from, engine::Vec2 to, float step, Pred pred) const {
        int n = 0;
        for (float y = from.y; y < to.y; y += step)
            for (float x = from.x; x < to.x; x += step) n += pred(at({x, y})) ? 1 : 0;
        return n;
    }

    static int brightness(const uint8_t* p) { return p[0] + p[1] + p[2]; }
    // Sum of channel differences between two pixels.
    static int diff(const uint8_t* a, const uint8_t* b);
    // Sum of channel differences between a pixel and a colour.
    static float distance(const uint8_t* p, const engine::Color4F& c);
    // Every channel within `tolerance` of the colour's 8-bit value.
    static bool near(const uint8_t* p, const engine::Color4F& c, int tolerance);
};

// What a look needs before its scene is built.
struct LookOptions {
    engine::Color4F clearColor{0.f, 0.f, 0.f, 1.f};
    // Frame lists registered for the test and removed after it.
    std::vector<std::string> atlases;
    // The game's screen (1080 x 1920), debug drawing off, its shader programs and speeds; off when the
    // application under test sets them up itself.
    bool gameSpace = true;
    // Tweens advance with every frame on the unscaled clock, as the game's loop drives them.
    bool tweens = false;
    // Buffers are swapped after every frame, as the application's loop does.
    bool present = false;
};

// Draws real scenes with the desktop backend on the offscreen GL driver (a Mesa context, no display) and
// owns every singleton such a scene touches: director, input, frame lists, timers, tweens, pools, the
// model and the store are clean before the test and after it.
class OffscreenLook : public ::testing::Test {
protected:
    // Opens the window and prepares the director and the game for a 1080 x 1920 design screen. False when
    // the test cannot go on: skipped (no GL context) or failed (an atlas did not load).
    bool openLook(const LookOptions& options);
    void TearDown() override;

    // A game scene running with a layer three levels below it (scene -> stage -> layer set -> layer), as
    // the battlefield sits in a stage; the scene is the in-game scene until teardown.
    engine::Node* buildBattlefield();

    // Runs frames of the engine's loop.
    void step(int frames, float dt = kLookFrameDt);
    // The frame drawn last.
    Shot read();
    // The frame drawn last, also written to <build>/screenshots/<fileName> and recorded with the test.
    Shot shoot(const std::string& fileName);
    // Writes a frame read earlier there.
    void save(const Shot& shot, const std::string& fileName);
    static std::string screenshotPath(const std::string& fileName);

    engine::DesktopBackend* backend() { return backend_.get(); }

private:
    std::unique_ptr<engine::DesktopBackend> backend_;
    LookOptions options_;
    int tweenHook_ = -1;
};

}  // namespace testing_support
