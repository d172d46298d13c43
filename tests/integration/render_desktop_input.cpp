// Window events of the desktop backend (offscreen video driver): mouse and
// fingers become touches in design units (letterboxed windows included), keys
// and pads reach the virtual finger, text input reaches the focused receiver,
// minimising reaches the application, quit ends polling.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/backends/desktop/DesktopBackend.h"
#include "engine/backends/desktop/FingerPlaces.h"
#include "engine/backends/desktop/VirtualFinger.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerTouch.h"
#include "engine/input/TextInput.h"
#include "engine/platform/Application.h"

using namespace engine;

namespace {

// Pushes hand-made SDL events through a real DesktopBackend and checks what the game side
// receives. The fixture opens a small window, fits the Director's view to it and hangs a touch
// listener on a running scene that notes each touch in `seen_`. SDL only queues a pushed event, so
// a test sees its effect after `pump()` has polled the backend. The small classes here stand at
// the other ends: an application that logs its background notices, a text receiver, and a source
// of finger positions that notes pauses.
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
    // The tests type ASCII only, so dropping one byte drops one character; on empty text it does
    // nothing, since `pop_back` there would be undefined.
    void deleteBackward() override {
        if (!text.empty()) text.pop_back();
    }
    void detachWithIME() override { submitted = true; }
    std::string text;
    bool submitted = false;
};

// One touch callback as it arrived: `phase` is 'b' began, 'm' moved, 'e' ended or 'c' cancelled,
// and `at` is in design units with y up.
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
        // 108 by 192 is exactly a tenth of the 1080 by 1920 design area, so SHOW_ALL leaves no
        // bars and the positions expected below come out as round numbers.
        config.windowWidth = 108;
        config.windowHeight = 192;
        std::string error;
        if (!backend_->open(config, error)) {
            // GoogleTest still calls TearDown after a skip, and the emptied pointer is how
            // TearDown knows there is no backend to close.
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
        // Claims every touch by returning true; the tests count on the later phases of the same
        // touch coming to this listener as well.
        l->onTouchBegan = [this](Touch* t, Event*) {
            seen_.push_back({'b', t->getId(), t->getLocation()});
            return true;
        };
        l->onTouchMoved = [this](Touch* t, Event*) { seen_.push_back({'m', t->getId(), t->getLocation()}); };
        l->onTouchEnded = [this](Touch* t, Event*) { seen_.push_back({'e', t->getId(), t->getLocation()}); };
        l->onTouchCancelled = [this](Touch* t, Event*) { seen_.push_back({'c', t->getId(), t->getLocation()}); };
        EventDispatcher::getInstance().addEventListenerWithSceneGraphPriority(l, scene_);
        // Opening a window queues events of its own. They are polled away here and the record is
        // emptied, so each test counts only what it pushed itself.
        pump();
        seen_.clear();
    }
    // The listener's lambdas hold `this`, while the dispatcher and the Director are singletons
    // that outlive the fixture, so both are cleared before the fixture goes.
    void TearDown() override {
        EventDispatcher::getInstance().removeAllEventListeners();
        Director::getInstance()->reset();
        if (backend_) backend_->close();
    }

    // Handles everything queued so far; false means that a quit was among it.
    bool pump() { return backend_->pollEvents(); }

    // Positions are window pixels with y running down. SDL_Event is a union, so the type decides
    // whether `motion` or `button` is filled in. The motion's button state stays zero: a drag is
    // recognised by the button press that came before it.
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
    // For the press at pixel (10, 20), x is 10 * 10 = 100 and y is 1920 - 20 * 10 = 1720.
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
    // SDL puts this id on mouse events it makes up from touches. Counting them would turn one
    // finger into two touches, and `seen_` would hold more than the two entries expected.
    fake.button.which = SDL_TOUCH_MOUSEID;
    fake.button.button = SDL_BUTTON_LEFT;
    SDL_PushEvent(&fake);
    // The event is reused, so finger id 7 stays in it and the lift belongs to the same touch.
    e.type = SDL_FINGERUP;
    SDL_PushEvent(&e);
    ASSERT_TRUE(pump());
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_EQ(seen_[0].phase, 'b');
    EXPECT_NE(seen_[0].id, 0) << "fingers never collide with the mouse";
    EXPECT_EQ(seen_[1].id, seen_[0].id);
    EXPECT_NEAR(seen_[0].at.x, 540.f, 1e-3);
    // Finger positions are fractions with y down: 0.25 from the top leaves 0.75 * 1920 = 1440 from
    // the bottom.
    EXPECT_NEAR(seen_[0].at.y, 1440.f, 1e-3);
}

TEST_F(DesktopInput, MinimiseAndRestoreReachTheApplicationAndCancelTouches) {
    // Never handed to the backend: constructing an Application is enough for the notices to reach
    // it.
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
    // SDL's text input is switched during polling, not by `attach` itself, hence a poll before
    // each check of its state.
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
    // "abc" less one backspace; Return adds no character but arrives as `detachWithIME`.
    EXPECT_EQ(typist.text, "ab");
    EXPECT_TRUE(typist.submitted);
    TextInput::detach(&typist);
    ASSERT_TRUE(pump());
    EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(DesktopInput, ResizeUpdatesTheFrameSize) {
    SDL_Window* w = SDL_GL_GetCurrentWindow();
    ASSERT_NE(w, nullptr);
    // Twice the size in the same 9:16 shape, so the frame still fills the whole window.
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

TEST_F(DesktopInput, ALetterboxedWindowMapsTheMouseIntoThePictureAndItsBarsOutside) {
    SDL_Window* w = SDL_GL_GetCurrentWindow();
    ASSERT_NE(w, nullptr);
    // At height 192 the picture stays 192 * 9 / 16 = 108 wide, which leaves (208 - 108) / 2 = 50
    // on each side.
    SDL_SetWindowSize(w, 208, 192);  // 50 pixels of bar each side
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    SDL_PushEvent(&e);
    ASSERT_TRUE(pump());
    ASSERT_EQ(backend_->frameSizePixels(), Size(108, 192)) << "the picture keeps its shape";
    EXPECT_EQ(backend_->contentRect().origin, Vec2(50, 0));
    Director::getInstance()->getView()->setFrameSize(108, 192);  // as the application's loop does

    mouse(SDL_MOUSEBUTTONDOWN, 104, 96);  // the window's centre
    mouse(SDL_MOUSEMOTION, 10, 96);       // into the left bar
    mouse(SDL_MOUSEBUTTONUP, 158, 0);     // the picture's top right corner
    ASSERT_TRUE(pump());
    ASSERT_EQ(seen_.size(), 3u);
    // The bar comes off before scaling: (104 - 50) * 10 = 540. The move to x = 10 gives (10 - 50)
    // * 10 = -400, which is passed on as it is and not clamped to the edge.
    EXPECT_NEAR(seen_[0].at.x, 540.f, 1e-3);
    EXPECT_NEAR(seen_[0].at.y, 960.f, 1e-3);
    EXPECT_LT(seen_[1].at.x, 0.f) << "a bar is outside the design area";
    EXPECT_NEAR(seen_[2].at.x, 1080.f, 1e-3);
    EXPECT_NEAR(seen_[2].at.y, 1920.f, 1e-3);

    // Fingers are fractions of the whole window, bars included.
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.fingerId = 3;
    f.tfinger.x = 0.5f;
    f.tfinger.y = 0.5f;
    SDL_PushEvent(&f);
    ASSERT_TRUE(pump());
    ASSERT_EQ(seen_.size(), 4u);
    // 0.5 * 208 = 104 window pixels, less the bar of 50, is 54 in the picture and 540 in design
    // units.
    EXPECT_NEAR(seen_[3].at.x, 540.f, 1e-3);
    EXPECT_NEAR(seen_[3].at.y, 960.f, 1e-3);
}

// Offers a rest point alone, which gives a steering key somewhere to put the finger down; the
// other two answer false and leave their argument untouched. `pauses` keeps the `focusLost` flag
// of each pause in order.
struct NotedPlaces : FingerPlaces {
    bool restPoint(Vec2& at) override {
        at = Vec2(540.f, 200.f);
        return true;
    }
    bool slotPoint(int, Vec2&) override { return false; }
    bool usePoint(Vec2&) override { return false; }
    void pause(bool focusLost) override { pauses.push_back(focusLost); }
    std::vector<bool> pauses;
};

TEST_F(DesktopInput, KeysReachTheFingerUnlessATextFieldHasThemAndPauseKeysAndFocusLossPause) {
    NotedPlaces places;
    backend_->setFingerPlaces(&places);
    // Sets scancode and keycode separately: the pause keys below are sent with an unknown
    // scancode, so they have to be recognised by keycode alone.
    auto key = [](Uint32 type, SDL_Scancode code, SDL_Keycode sym) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = code;
        e.key.keysym.sym = sym;
        SDL_PushEvent(&e);
    };
    key(SDL_KEYDOWN, SDL_SCANCODE_D, SDLK_d);
    ASSERT_TRUE(pump());
    ASSERT_FALSE(seen_.empty());
    EXPECT_EQ(seen_[0].phase, 'b');
    EXPECT_EQ(seen_[0].id, VirtualFinger::TOUCH_ID);
    EXPECT_TRUE(backend_->virtualFinger().isDown());

    // Esc, P, Android's Back key and the pad's Start and Back all pause, and the finger comes off without a lift.
    for (SDL_Keycode sym : {SDLK_ESCAPE, SDLK_p, SDLK_AC_BACK}) key(SDL_KEYDOWN, SDL_SCANCODE_UNKNOWN, sym);
    for (Uint8 button : {SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_BACK}) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERBUTTONDOWN;
        e.cbutton.button = button;
        SDL_PushEvent(&e);
    }
    ASSERT_TRUE(pump());
    // Three keys and two pad buttons make five pauses, none of them flagged as a loss of focus.
    EXPECT_EQ(places.pauses, (std::vector<bool>(5, false)));
    std::string phases;
    for (const Seen& x : seen_) phases += x.phase;
    EXPECT_NE(phases.find('c'), std::string::npos) << phases;
    EXPECT_EQ(phases.find('e'), std::string::npos) << "a lift would start the slow motion: " << phases;

    // Losing the focus loses the key-up as well: the held D must not steer on.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
    ASSERT_TRUE(pump());
    EXPECT_EQ(places.pauses.back(), true);
    // No key-up for D was ever pushed, so only the backend's own clearing can bring this to zero.
    EXPECT_EQ(backend_->virtualFinger().keys(), 0);

    // Typing a name: the letters are text, not steering.
    Typist typist;
    // `places` is still set, so a letter that puts no finger down is held back by the text field
    // and not by a lack of positions.
    TextInput::attach(&typist);
    ASSERT_TRUE(pump());
    seen_.clear();
    key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a);
    ASSERT_TRUE(pump());
    EXPECT_TRUE(seen_.empty());
    EXPECT_EQ(backend_->virtualFinger().keys(), 0);
    TextInput::detach(&typist);
    // `places` lives on this function's stack while the backend lives on into TearDown, so the
    // pointer is taken back first.
    backend_->setFingerPlaces(nullptr);
}

TEST_F(DesktopInput, QuitEndsPollingAndLongFramesAreClamped) {
    backend_->waitNextFrame(1.0 / 60.0);  // starts the clock
    // 150 ms is longer than both the 1/60 s frame and the 0.1 s limit, so the result can only be
    // the limit itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FLOAT_EQ(backend_->waitNextFrame(1.0 / 60.0), 0.1f) << "a stall is handed over as at most 0.1 s";
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    EXPECT_FALSE(pump());
}

}  // namespace
