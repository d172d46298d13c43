// Window events of the desktop backend (offscreen video driver): mouse and
// fingers become touches in design units, text input reaches the focused
// receiver, minimising reaches the application, quit ends polling.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/backends/desktop/DesktopBackend.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerTouch.h"
#include "engine/input/TextInput.h"
#include "engine/platform/Application.h"

using namespace engine;

namespace {

class RecordingApp : public Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { log.push_back("background"); }
    void applicationWillEnterForeground() override { log.push_back("foreground"); }
    std::vector<std::string> log;
};

class Typist : public TextInputReceiver {
public:
    void insertText(const std::string& utf8) override { text += utf8; }
    void deleteBackward() override {
        if (!text.empty()) text.pop_back();
    }
    void detachWithIME() override { submitted = true; }
    std::string text;
    bool submitted = false;
};

struct Seen {
    char phase;
    int id;
    Vec2 at;
};

class DesktopInput : public ::testing::Test {
protected:
    void SetUp() override {
        backend_ = std::make_unique<DesktopBackend>();
        BackendConfig config;
        config.windowWidth = 108;
        config.windowHeight = 192;
        std::string error;
        if (!backend_->open(config, error)) {
            backend_.reset();
            GTEST_SKIP() << "no window: " << error;
        }
        Director* d = Director::getInstance();
        d->reset();
        Size f = backend_->frameSizePixels();
        d->getView()->setFrameSize(f.width, f.height);
        // 10 design units per pixel.
        d->getView()->setDesignResolutionSize(1080.f, 1920.f, ResolutionPolicy::SHOW_ALL);
        EventDispatcher::getInstance().removeAllEventListeners();
        scene_ = Scene::create();
        d->runWithScene(scene_);
        d->mainLoop(1.f / 60.f);
        auto* l = EventListenerTouchOneByOne::create();
        l->onTouchBegan = [this](Touch* t, Event*) {
            seen_.push_back({'b', t->getId(), t->getLocation()});
            return true;
        };
        l->onTouchMoved = [this](Touch* t, Event*) { seen_.push_back({'m', t->getId(), t->getLocation()}); };
        l->onTouchEnded = [this](Touch* t, Event*) { seen_.push_back({'e', t->getId(), t->getLocation()}); };
        l->onTouchCancelled = [this](Touch* t, Event*) { seen_.push_back({'c', t->getId(), t->getLocation()}); };
        EventDispatcher::getInstance().addEventListenerWithSceneGraphPriority(l, scene_);
        pump();
        seen_.clear();
    }
    void TearDown() override {
        EventDispatcher::getInstance().removeAllEventListeners();
        Director::getInstance()->reset();
        if (backend_) backend_->close();
    }

    bool pump() { return backend_->pollEvents(); }

    static void mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.which = 0;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.which = 0;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        SDL_PushEvent(&e);
    }

    std::unique_ptr<DesktopBackend> backend_;
    Scene* scene_ = nullptr;
    std::vector<Seen> seen_;
};

TEST_F(DesktopInput, MouseDragIsOneTouchInDesignUnits) {
    ASSERT_EQ(backend_->frameSizePixels(), Size(108, 192));
    mouse(SDL_MOUSEMOTION, 5, 5);  // no button held: nothing
    mouse(SDL_MOUSEBUTTONDOWN, 10, 20);
    mouse(SDL_MOUSEMOTION, 30, 40);
    mouse(SDL_MOUSEBUTTONUP, 50, 60);
    ASSERT_TRUE(pump());
    ASSERT_EQ(seen_.size(), 3u);
    const char phases[] = {'b', 'm', 'e'};
    const Vec2 at[] = {{100, 1720}, {300, 1520}, {500, 1320}};  // window y runs down, design y up
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(seen_[i].phase, phases[i]);
        EXPECT_EQ(seen_[i].id, 0);
        EXPECT_NEAR(seen_[i].at.x, at[i].x, 1e-3);
        EXPECT_NEAR(seen_[i].at.y, at[i].y, 1e-3);
    }
}

TEST_F(DesktopInput, FingersAreTouchesOfTheirOwnAndSynthesisedMouseIsIgnored) {
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 7;
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.25f;
    SDL_PushEvent(&e);
    SDL_Event fake{};
    fake.type = SDL_MOUSEBUTTONDOWN;
    fake.button.which = SDL_TOUCH_MOUSEID;
    fake.button.button = SDL_BUTTON_LEFT;
    SDL_PushEvent(&fake);
    e.type = SDL_FINGERUP;
    SDL_PushEvent(&e);
    ASSERT_TRUE(pump());
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_EQ(seen_[0].phase, 'b');
    EXPECT_NE(seen_[0].id, 0) << "fingers never collide with the mouse";
    EXPECT_EQ(seen_[1].id, seen_[0].id);
    EXPECT_NEAR(seen_[0].at.x, 540.f, 1e-3);
    EXPECT_NEAR(seen_[0].at.y, 1440.f, 1e-3);
}

TEST_F(DesktopInput, MinimiseAndRestoreReachTheApplicationAndCancelTouches) {
    RecordingApp app;
    mouse(SDL_MOUSEBUTTONDOWN, 10, 20);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_MINIMIZED;
    SDL_PushEvent(&e);
    SDL_PushEvent(&e);  // twice: still one notice
    e.window.event = SDL_WINDOWEVENT_RESTORED;
    SDL_PushEvent(&e);
    ASSERT_TRUE(pump());
    EXPECT_EQ(app.log, (std::vector<std::string>{"background", "foreground"}));
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_EQ(seen_[1].phase, 'c') << "a touch in flight is cancelled on the way to the background";
}

TEST_F(DesktopInput, TextInputFollowsTheFocusedReceiver) {
    Typist typist;
    TextInput::attach(&typist);
    ASSERT_TRUE(pump());
    EXPECT_TRUE(SDL_IsTextInputActive());
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", "abc");
    SDL_PushEvent(&e);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_BACKSPACE;
    SDL_PushEvent(&key);
    key.key.keysym.sym = SDLK_RETURN;
    SDL_PushEvent(&key);
    ASSERT_TRUE(pump());
    EXPECT_EQ(typist.text, "ab");
    EXPECT_TRUE(typist.submitted);
    TextInput::detach(&typist);
    ASSERT_TRUE(pump());
    EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(DesktopInput, ResizeUpdatesTheFrameSize) {
    SDL_Window* w = SDL_GL_GetCurrentWindow();
    ASSERT_NE(w, nullptr);
    SDL_SetWindowSize(w, 216, 384);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    e.window.data1 = 216;
    e.window.data2 = 384;
    SDL_PushEvent(&e);
    ASSERT_TRUE(pump());
    EXPECT_EQ(backend_->frameSizePixels(), Size(216, 384));
}

TEST_F(DesktopInput, QuitEndsPollingAndLongFramesAreClamped) {
    backend_->waitNextFrame(1.0 / 60.0);  // starts the clock
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FLOAT_EQ(backend_->waitNextFrame(1.0 / 60.0), 0.1f) << "a stall is handed over as at most 0.1 s";
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    EXPECT_FALSE(pump());
}

}  // namespace
