// The desktop game played from the keyboard and a gamepad, in a real stage drawn on the offscreen GL driver:
// SDL events go in as a player's keys and sticks would, and the plane, the slow motion and the pause answer
// as they do to a finger. Also the window resized and made fullscreen with the stage on: the picture stays
// centred between black bars (screenshots/desktop_*.png for a look).
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

#include "app/GameFingerPlaces.h"
#include "engine/core/Director.h"
#include "engine/platform/Device.h"
#include "engine/platform/HostBridge.h"
#include "game/app/GameApplication.h"
#include "game/combat/Character.h"
#include "game/stage/InGame.h"
#include "game/world/GameScene.h"
#include "support/OffscreenLook.h"

using namespace kavro;

namespace {

class DesktopPlay : public testing_support::OffscreenLook {
protected:
    void SetUp() override {
        testing_support::LookOptions look;
        look.gameSpace = false;
        look.present = true;
        if (!openLook(look)) return;
        host_.setLogging(false);
        engine::Device::setHostBridge(&host_);
        app_ = std::make_unique<GameApplication>();
        // Stage 2: stage 1's teaching messages slow the game down by themselves, whatever the keys do.
        app_->setStartStage(2, 1);
        ASSERT_TRUE(app_->applicationDidFinishLaunching());
        // Until the stage has made the plane and it takes touches.
        ASSERT_TRUE(pumpUntil([] {
            GameScene* s = GameScene::running();
            return s && s->character && s->character->touchListener && s->character->active;
        })) << "no plane to steer";
        scene_ = GameScene::running();
        plane_ = scene_->character;
        backend()->setFingerPlaces(&places_);
    }

    void TearDown() override {
        if (backend()) backend()->setFingerPlaces(nullptr);
        app_.reset();
        OffscreenLook::TearDown();
        engine::Device::setHostBridge(nullptr);
    }

    // Frames as the application's loop runs them, events first; the finger moves by real time, so each
    // frame takes a little of it.
    void pump(int frames) {
        for (int i = 0; i < frames; ++i) {
            ASSERT_TRUE(backend()->pollEvents());
            const engine::Size f = backend()->frameSizePixels();
            engine::View* view = engine::Director::getInstance()->getView();
            if (f != view->getFrameSize()) view->setFrameSize(f.width, f.height);
            step(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    bool pumpUntil(const std::function<bool()>& done, int maxFrames = 1200) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            pump(1);
        }
        return done();
    }

    static void key(Uint32 type, SDL_Scancode code, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = code;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
    static void press(SDL_Scancode code, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
        key(SDL_KEYDOWN, code, sym, mod);
        key(SDL_KEYUP, code, sym, mod);
    }
    static void padButton(SDL_GameControllerButton button) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERBUTTONDOWN;
        e.cbutton.button = static_cast<Uint8>(button);
        SDL_PushEvent(&e);
        e.type = SDL_CONTROLLERBUTTONUP;
        SDL_PushEvent(&e);
    }
    static void stick(SDL_GameControllerAxis axis, Sint16 value) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = static_cast<Uint8>(axis);
        e.caxis.value = value;
        SDL_PushEvent(&e);
    }
    static void window(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        SDL_PushEvent(&e);
    }

    float planeX() const { return plane_->getPositionX(); }
    static float timeScale() { return engine::Director::getInstance()->getTimeScale(); }
    bool pausedWithPopup() const {
        return scene_->isPaused && scene_->getStageRun()->pausePopup && scene_->getStageRun()->pausePopup->isVisible();
    }

    std::unique_ptr<GameApplication> app_;
    engine::DesktopHostBridge host_;
    GameFingerPlaces places_;
    GameScene* scene_ = nullptr;
    Character* plane_ = nullptr;
};

TEST_F(DesktopPlay, KeyboardSteersLiftsIntoSlowMotionAndPauses) {
    const float x0 = planeX();
    key(SDL_KEYDOWN, SDL_SCANCODE_RIGHT, SDLK_RIGHT);
    ASSERT_TRUE(pumpUntil([&] { return planeX() > x0 + 150.f; })) << "the plane did not follow the arrow key";
    EXPECT_TRUE(plane_->fingerDown);
    EXPECT_FLOAT_EQ(timeScale(), 1.f);
    key(SDL_KEYUP, SDL_SCANCODE_RIGHT, SDLK_RIGHT);

    // Space lifts the finger: slow motion, as a lifted finger gives.
    press(SDL_SCANCODE_SPACE, SDLK_SPACE);
    pump(2);
    EXPECT_FALSE(plane_->fingerDown);
    EXPECT_FLOAT_EQ(timeScale(), 0.2f);
    EXPECT_EQ(plane_->slowMotionCount, 1);

    // WASD steers too; steering again puts the finger back and ends the slow motion.
    const float x1 = planeX();
    key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a);
    ASSERT_TRUE(pumpUntil([&] { return planeX() < x1 - 100.f; })) << "A did not steer left";
    EXPECT_FLOAT_EQ(timeScale(), 1.f);
    key(SDL_KEYUP, SDL_SCANCODE_A, SDLK_a);

    press(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    pump(30);
    EXPECT_TRUE(pausedWithPopup()) << "Esc pauses as the pause button does";
    EXPECT_EQ(plane_->slowMotionCount, 1) << "pausing is no lift";
    shoot("desktop_pause.png");
    // Keys do not steer under the popup.
    const float xPaused = planeX();
    key(SDL_KEYDOWN, SDL_SCANCODE_RIGHT, SDLK_RIGHT);
    pump(20);
    key(SDL_KEYUP, SDL_SCANCODE_RIGHT, SDLK_RIGHT);
    EXPECT_FLOAT_EQ(planeX(), xPaused);

    press(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    ASSERT_TRUE(pumpUntil([&] { return !scene_->isPaused; }, 30)) << "Esc again resumes through the popup";
    EXPECT_FALSE(scene_->getStageRun()->pausePopup->isVisible());

    // Another window takes the keyboard: the game pauses and does not come back by itself.
    window(SDL_WINDOWEVENT_FOCUS_LOST);
    pump(5);
    EXPECT_TRUE(pausedWithPopup());
    window(SDL_WINDOWEVENT_FOCUS_GAINED);
    pump(5);
    EXPECT_TRUE(scene_->isPaused);
}

TEST_F(DesktopPlay, GamepadStickSteersAButtonLiftsAndStartPauses) {
    const float x0 = planeX();
    stick(SDL_CONTROLLER_AXIS_LEFTX, -32767);
    ASSERT_TRUE(pumpUntil([&] { return planeX() < x0 - 150.f; })) << "the stick did not steer";
    stick(SDL_CONTROLLER_AXIS_LEFTX, 1000);  // inside the dead zone: at rest
    pump(3);
    const float x1 = planeX();
    pump(20);
    EXPECT_NEAR(planeX(), x1, 1.f) << "a stick at rest leaves the plane where it is";

    padButton(SDL_CONTROLLER_BUTTON_A);
    pump(2);
    EXPECT_FLOAT_EQ(timeScale(), 0.2f);
    padButton(SDL_CONTROLLER_BUTTON_A);
    pump(2);
    EXPECT_FLOAT_EQ(timeScale(), 1.f) << "A again puts the finger back";

    padButton(SDL_CONTROLLER_BUTTON_START);
    pump(5);
    EXPECT_TRUE(pausedWithPopup());
}

TEST_F(DesktopPlay, ResizedAndFullscreenWindowsKeepTheStageCentredBetweenBlackBars) {
    SDL_Window* w = SDL_GL_GetCurrentWindow();
    ASSERT_NE(w, nullptr);
    auto resize = [w](int width, int height) {
        return [w, width, height] {
            SDL_SetWindowSize(w, width, height);
            window(SDL_WINDOWEVENT_SIZE_CHANGED);
        };
    };
    struct Case {
        const char* name;
        std::function<void()> change;
        bool fullscreen;
        // The offscreen driver draws into a buffer of the size the window opened with: pixels are only
        // looked at for windows within it.
        bool look;
    };
    const Case cases[] = {
        {"desktop_letterbox_wide.png", resize(540, 400), false, true},
        {"desktop_letterbox_tall.png", resize(300, 900), false, true},
        // Fullscreen from the start is looked at in desktop_window.cpp.
        {"fullscreen", [] { press(SDL_SCANCODE_F11, SDLK_F11); }, true, false},
        {"fullscreen off", [] { press(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT); }, false, false},
    };
    for (const Case& c : cases) {
        c.change();
        pump(5);
        EXPECT_EQ(backend()->isFullscreen(), c.fullscreen) << c.name;
        int dw = 0, dh = 0;
        SDL_GL_GetDrawableSize(w, &dw, &dh);
        const engine::Rect content = backend()->contentRect();
        const engine::Size frame = backend()->frameSizePixels();
        // The picture keeps the 9:16 of the window the game opened with, as large as the window allows.
        EXPECT_NEAR(frame.width * 16.f, frame.height * 9.f, 0.01f) << c.name;
        EXPECT_EQ(content.size, frame) << c.name;
        EXPECT_TRUE(std::fabs(frame.width - dw) < 0.5f || std::fabs(frame.height - dh) < 0.5f) << c.name;
        // Centred: the bars on either side (or above and below) are as wide as each other.
        EXPECT_NEAR(content.origin.x * 2.f + content.size.width, static_cast<float>(dw), 0.01f) << c.name;
        EXPECT_NEAR(content.origin.y * 2.f + content.size.height, static_cast<float>(dh), 0.01f) << c.name;
        if (!c.look) continue;
        const testing_support::Shot shot = shoot(c.name);
        ASSERT_EQ(shot.width, dw);
        auto pixel = [&shot](int x, int yUp) {
            const uint8_t* p = &shot.pixels[(static_cast<size_t>(shot.height - 1 - yUp) * shot.width + x) * 4];
            return testing_support::Shot::brightness(p);
        };
        const int cx = static_cast<int>(content.origin.x), cy = static_cast<int>(content.origin.y);
        const int cw = static_cast<int>(content.size.width), ch = static_cast<int>(content.size.height);
        // The stage's map covers its picture edge to edge; nothing is drawn outside it.
        int litInside = 0, litOutside = 0, inside = 0, outside = 0;
        for (int y = 0; y < shot.height; y += 5)
            for (int x = 0; x < shot.width; x += 5) {
                const bool in = x >= cx + 2 && x < cx + cw - 2 && y >= cy + 2 && y < cy + ch - 2;
                const bool out = x < cx - 1 || x > cx + cw || y < cy - 1 || y > cy + ch;
                if (in) ++inside, litInside += pixel(x, y) > 30 ? 1 : 0;
                if (out) ++outside, litOutside += pixel(x, y) > 0 ? 1 : 0;
            }
        EXPECT_GT(outside, 0) << c.name;
        EXPECT_GT(litInside, inside * 9 / 10) << c.name;
        EXPECT_EQ(litOutside, 0) << c.name << ": the bars are black";
    }
}

}  // namespace
