// The desktop backend drawing into a real GL context (SDL_VIDEODRIVER=offscreen
// gives one through Mesa without a display).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/backends/desktop/DesktopBackend.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/Image.h"
#include "engine/render/Label.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture.h"

using namespace engine;

namespace {

// Draws small scenes through the desktop backend into a GL context and judges them by the pixels
// read back. The fixture opens a 100x200 backend, connects its renderer to the shared Director and
// runs an empty scene over a green clear colour. A fixture test that checks pixels adds nodes to
// that scene and calls frame(), which runs the main loop once and copies the result into pixels_.
// Colours are then sampled with at(), so a sample always shows the latest frame() and not later
// changes to the nodes. The final test stands outside the fixture and opens its own backends under
// drivers that give no display.
struct Rgb {
    int r, g, b;
};

// A texture whose top half is red and bottom half blue (rows top first).
Texture* halfAndHalf(int size) {
    std::vector<uint8_t> px(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * size + x) * 4];
            // Integer division puts the smaller half on top for odd sizes: size 16 gives red rows
            // 0..7 and blue rows 8..15, size 5 gives two red rows and three blue.
            bool top = y < size / 2;
            p[0] = top ? 255 : 0;
            p[1] = 0;
            p[2] = top ? 0 : 255;
            p[3] = 255;
        }
    return Texture::create(size, size, std::move(px));
}

class RenderOffscreen : public ::testing::Test {
protected:
    // Window and design area both take this size, which makes one design unit one pixel. The
    // coordinates expected in the tests depend on it.
    static constexpr int kW = 100, kH = 200;

    void SetUp() override {
        backend_ = std::make_unique<DesktopBackend>();
        BackendConfig config;
        config.windowWidth = kW;
        config.windowHeight = kH;
        config.resizable = false;
        std::string error;
        // A failed open drops the backend, because TearDown still runs after a skip and closes
        // whatever backend_ holds. GTEST_SKIP returns from SetUp here, so the Director is left
        // untouched and the test body does not run.
        if (!backend_->open(config, error)) {
            backend_.reset();
            GTEST_SKIP() << "no GL context: " << error;
        }
        Director* d = Director::getInstance();
        d->reset();
        // The size comes from the backend in real pixels, not from kW and kH, since a window's
        // pixel size can differ from the size asked for.
        Size frame = backend_->frameSizePixels();
        d->getView()->setFrameSize(frame.width, frame.height);
        d->getView()->setDesignResolutionSize(static_cast<float>(kW), static_cast<float>(kH),
                                              ResolutionPolicy::SHOW_ALL);
        d->setRenderer(backend_->renderer());
        // Green occurs in neither half of the test texture, so a green sample means that nothing
        // was drawn there.
        d->setClearColor(Color4F(0.f, 1.f, 0.f, 1.f));
        scene_ = Scene::create();
        d->runWithScene(scene_);
    }

    // The Director is a singleton that outlives the test, so it must let go of the scene and the
    // renderer before the backend that owns the renderer is closed. The clear colour goes back to
    // black for whatever runs next.
    void TearDown() override {
        Director* d = Director::getInstance();
        d->reset();
        d->setRenderer(nullptr);
        d->setClearColor(Color4F(0.f, 0.f, 0.f, 1.f));
        if (backend_) backend_->close();
    }

    // One frame, then the pixels of the back buffer.
    void frame() {
        Director::getInstance()->mainLoop(1.f / 60.f);
        // A failed ASSERT leaves only this helper, not the calling test. The test is marked as
        // failed but carries on with its samples.
        ASSERT_TRUE(backend_->renderer()->readPixels(pixels_, width_, height_));
    }

    // Colour at a design point (1 unit = 1 pixel here, y up).
    Rgb at(int x, int y) const {
        // Rows are stored top first while y counts upwards, so the row is flipped: in a 200-high
        // frame, at(30, 55) reads row 144, byte offset (144 * 100 + 30) * 4 = 57720. The point
        // must lie inside the frame and frame() must have run, as no range is checked.
        int row = height_ - 1 - y;
        const uint8_t* p = &pixels_[(static_cast<size_t>(row) * width_ + x) * 4];
        return {p[0], p[1], p[2]};
    }

    static void expectColor(const Rgb& c, int r, int g, int b, const std::string& where) {
        // Three levels of tolerance per channel absorb rounding in the GL pipeline. EXPECT rather
        // than ASSERT lets all three channels be reported together.
        EXPECT_NEAR(c.r, r, 3) << where;
        EXPECT_NEAR(c.g, g, 3) << where;
        EXPECT_NEAR(c.b, b, 3) << where;
    }

    Sprite* addSprite(Texture* t, float x, float y) {
        Sprite* s = Sprite::createWithTexture(t);
        s->setPosition(x, y);
        scene_->addChild(s);
        return s;
    }

    // Null when no context could be opened; TearDown checks for that.
    std::unique_ptr<DesktopBackend> backend_;
    Scene* scene_ = nullptr;
    // RGBA bytes, four to a pixel, replaced by each frame(); width_ and height_ describe the same
    // readback.
    std::vector<uint8_t> pixels_;
    int width_ = 0, height_ = 0;
};

TEST_F(RenderOffscreen, ContextIsOpenGLES2WhereTheDriverOffersIt) {
    // Mesa's offscreen driver does; elsewhere the compatibility fallback is legitimate.
    RecordProperty("context", backend_->isGLES() ? "OpenGL ES" : "desktop compatibility");
    if (!backend_->isGLES()) GTEST_SKIP() << "desktop compatibility context in use";
    SUCCEED();
}

TEST_F(RenderOffscreen, SpriteLandsAtItsPositionUprightWithItsColours) {
    addSprite(halfAndHalf(16), 30.f, 50.f);  // covers x 22..38, y 42..58
    frame();
    // The size is asserted first because the points below mean what they say only on a 100x200
    // frame.
    ASSERT_EQ(width_, kW);
    ASSERT_EQ(height_, kH);
    expectColor(at(30, 55), 255, 0, 0, "upper half");
    expectColor(at(30, 45), 0, 0, 255, "lower half");
    expectColor(at(23, 57), 255, 0, 0, "top-left corner inside");
    expectColor(at(20, 50), 0, 255, 0, "left of the sprite");
    expectColor(at(30, 60), 0, 255, 0, "above the sprite");
    expectColor(at(40, 45), 0, 255, 0, "right of the sprite");
}

TEST_F(RenderOffscreen, RotatedAtlasFrameIsDrawnUpright) {
    // An upright 8x16 image, red on top and blue below, stored turned clockwise:
    // 16 wide and 8 high, its top now on the right.
    std::vector<uint8_t> px(16 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * 16 + x) * 4];
            // Green is never written: the vector starts zeroed, so p[1] stays 0.
            p[0] = x >= 8 ? 255 : 0;
            p[2] = x >= 8 ? 0 : 255;
            p[3] = 255;
        }
    Texture* t = Texture::create(16, 8, std::move(px));
    // The rectangle gives the upright size, 8x16, although the pixels occupy 16x8 in the texture;
    // the last argument marks the frame as stored turned.
    Sprite* s = Sprite::createWithSpriteFrame(SpriteFrame::create(t, Rect(0, 0, 8, 16), true));
    s->setPosition(50.f, 100.f);  // covers x 46..54, y 92..108
    scene_->addChild(s);
    frame();
    expectColor(at(50, 105), 255, 0, 0, "upright top");
    expectColor(at(50, 95), 0, 0, 255, "upright bottom");
    // x 44 lies outside the upright 46..54 but would fall inside 42..58 if the frame were drawn 16
    // wide.
    expectColor(at(44, 100), 0, 255, 0, "8 wide, not 16");
}

TEST_F(RenderOffscreen, TransformColourAndOpacityReachThePixels) {
    Sprite* s = addSprite(halfAndHalf(16), 50.f, 100.f);
    // Doubling 16 units gives 32, so the sprite covers y 84..116 around its centre at 100. Row 84
    // is therefore the last red one and row 83 is already background.
    s->setScale(2.f);
    s->setRotation(180.f);  // upside down: red below
    Sprite* tinted = addSprite(halfAndHalf(16), 50.f, 160.f);
    // The vertex colour multiplies the texel, so black turns both halves black whatever the
    // texture holds.
    tinted->setColor(Color3B(0, 0, 0));
    Sprite* faded = addSprite(halfAndHalf(16), 50.f, 30.f);
    faded->setOpacity(128);
    frame();
    expectColor(at(50, 88), 255, 0, 0, "rotated: red half now at the bottom");
    expectColor(at(50, 112), 0, 0, 255, "rotated: blue half on top");
    expectColor(at(50, 84), 255, 0, 0, "scaled sprite reaches 16 units below its centre");
    expectColor(at(50, 83), 0, 255, 0, "and no further");
    expectColor(at(50, 165), 0, 0, 0, "black vertex colour");
    // Half-transparent red over the green clear colour.
    Rgb c = at(50, 35);
    // Opacity 128 gives red 255 * 128 / 255 = 128 and leaves green 255 * 127 / 255 = 127.
    EXPECT_NEAR(c.r, 128, 6);
    EXPECT_NEAR(c.g, 127, 6);
}

// An opaque picture is drawn without blending, but only while every sprite of its batch is at full
// alpha: a faded sprite of the same picture in the same draw call still lets the clear colour through.
TEST_F(RenderOffscreen, AnOpaquePictureBlendsWhereItsSpriteIsFaded) {
    Image white;
    white.assign(16, 16, std::vector<uint8_t>(16 * 16 * 4, 255));
    const std::string path = std::string(BRONTEL_TEST_BINARY_DIR) + "/render_offscreen_opaque.png";
    std::string error;
    ASSERT_TRUE(white.savePng(path, error)) << error;
    Image loaded;
    ASSERT_TRUE(loaded.loadFile(path, error)) << error;
    std::remove(path.c_str());
    Texture* picture = Texture::create(std::move(loaded));
    ASSERT_TRUE(picture->isOpaque());
    // The faded sprite is added between two at full alpha, so a single draw call has to serve both
    // kinds.
    addSprite(picture, 25.f, 100.f);
    Sprite* faded = addSprite(picture, 75.f, 100.f);
    faded->setOpacity(128);
    Sprite* later = addSprite(picture, 50.f, 150.f);
    later->setColor(Color3B(0, 0, 255));
    frame();
    EXPECT_EQ(backend_->renderer()->lastFrameStats().drawCalls, 1u);
    expectColor(at(25, 100), 255, 255, 255, "full alpha");
    Rgb c = at(75, 100);  // half white over the green clear colour
    EXPECT_NEAR(c.r, 128, 6);
    EXPECT_NEAR(c.g, 255, 6);
    EXPECT_NEAR(c.b, 128, 6);
    expectColor(at(50, 150), 0, 0, 255, "after the faded one, tinted");

    // Next frame, all at full alpha: the picture covers the clear colour exactly as blending would.
    faded->setOpacity(255);
    frame();
    expectColor(at(75, 100), 255, 255, 255, "no longer faded");
    expectColor(at(50, 150), 0, 0, 255, "the vertex colour still applies");
    expectColor(at(50, 20), 0, 255, 0, "the clear colour around them");
}

TEST_F(RenderOffscreen, ShowAllLeavesBlackBordersAroundTheDesignArea) {
    // A square design area on a 100x200 frame: 50-pixel bands above and below.
    Director::getInstance()->getView()->setDesignResolutionSize(50.f, 50.f, ResolutionPolicy::SHOW_ALL);
    // The scale is min(100 / 50, 200 / 50) = 2, which puts design point (25, 25) at frame pixel
    // (50, 100) and makes the sprite 32 pixels high, rows 84..116. The samples below are frame
    // pixels, not design units.
    addSprite(halfAndHalf(16), 25.f, 25.f);  // centre of the design area
    frame();
    // 1 design unit = 2 pixels; the design area spans rows 50..149 of the frame.
    expectColor(at(50, 20), 0, 0, 0, "bottom border");
    expectColor(at(50, 180), 0, 0, 0, "top border");
    expectColor(at(5, 60), 0, 255, 0, "inside the design area");
    expectColor(at(50, 110), 255, 0, 0, "sprite upper half at the frame centre");
    expectColor(at(50, 90), 0, 0, 255, "sprite lower half");
}

TEST_F(RenderOffscreen, CustomFragmentShaderChangesThePixels) {
    const char* swap = R"(#version 100
precision mediump float;
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform float u_gain;
void main() {
    vec4 t = v_color * texture2D(u_texture, v_texCoord);
    gl_FragColor = vec4(t.b, t.g, t.r * u_gain, t.a);
}
)";
    ShaderProgram* p = ShaderProgram::createWithSource(ShaderProgram::standardVertexSource(), swap, "swap");
    // A red texel becomes (0, 0, 0.5), about 128 in blue. A blue texel becomes full red whatever
    // the gain, because the gain scales only the texel's red.
    p->setUniformFloat("u_gain", 0.5f);
    Sprite* s = addSprite(halfAndHalf(16), 30.f, 50.f);
    s->setProgram(p);
    // Drawn in the same frame with no program set, to show that the custom one does not carry over
    // to its neighbour.
    Sprite* plain = addSprite(halfAndHalf(16), 70.f, 50.f);
    frame();
    expectColor(at(30, 55), 0, 0, 128, "red turned into half blue");
    expectColor(at(30, 45), 255, 0, 0, "blue turned into red");
    expectColor(at(70, 55), 255, 0, 0, "the default program is untouched");
    // A changed uniform is uploaded before the next frame.
    p->setUniformFloat("u_gain", 1.f);
    frame();
    expectColor(at(30, 55), 0, 0, 255, "uniform change applied");
    (void)plain;
}

TEST_F(RenderOffscreen, BrokenShaderFallsBackToTheDefaultProgram) {
    ShaderProgram* broken = ShaderProgram::createWithSource(ShaderProgram::standardVertexSource(),
                                                            "#version 100\nvoid main() { nope }", "broken");
    // This reference keeps the program readable through the checks below, independently of the
    // sprite; the release at the end balances it.
    broken->retain();
    Sprite* s = addSprite(halfAndHalf(16), 30.f, 50.f);
    s->setProgram(broken);
    frame();
    EXPECT_TRUE(broken->gpuFailed);
    EXPECT_NE(broken->lastError.find("fragment"), std::string::npos) << broken->lastError;
    expectColor(at(30, 55), 255, 0, 0, "drawn as by the default program");
    frame();  // and it keeps drawing without compiling again
    expectColor(at(30, 45), 0, 0, 255, "second frame");
    broken->release();
}

TEST_F(RenderOffscreen, ChangedTexturePixelsAreUploadedAgain) {
    Texture* t = halfAndHalf(16);
    addSprite(t, 30.f, 50.f);
    // The original pixels have to be drawn once first, otherwise the later change would only test
    // a first upload.
    frame();
    expectColor(at(30, 55), 255, 0, 0, "before");
    std::vector<uint8_t> white(16 * 16 * 4, 255);
    t->updatePixels(white);
    frame();
    expectColor(at(30, 55), 255, 255, 255, "after updatePixels");
}

TEST_F(RenderOffscreen, SpritesOfOneTextureShareOneDrawCall) {
    Texture* atlas = halfAndHalf(16);
    // The centres run from (0, 0) to (99, 199), since i / 10 is an integer division. Two triangles
    // for each of the 2000 sprites make the 4000 expected below.
    for (int i = 0; i < 2000; ++i) addSprite(atlas, static_cast<float>(i % 100), static_cast<float>(i / 10));
    frame();
    EXPECT_EQ(backend_->renderer()->lastFrameStats().drawCalls, 1u);
    EXPECT_EQ(backend_->renderer()->lastFrameStats().triangles, 4000u);
}

TEST_F(RenderOffscreen, ScissorClipsToItsDesignRectangle) {
    struct Clip : Node {
        void visit(Renderer* r, const AffineTransform& t) override {
            // The scissor must surround Node::visit to cover the children drawn inside it, and the
            // pop keeps it from reaching nodes visited afterwards.
            r->pushScissor(Rect(0.f, 0.f, 30.f, 200.f));
            Node::visit(r, t);
            r->popScissor();
        }
    };
    auto* clip = new Clip();
    clip->init();
    clip->autorelease();
    scene_->addChild(clip);
    Sprite* s = Sprite::createWithTexture(halfAndHalf(16));
    // The sprite covers x 22..38, so the clip edge at 30 cuts it in the middle: 25 stays and 35
    // goes.
    s->setPosition(30.f, 50.f);
    clip->addChild(s);
    frame();
    expectColor(at(25, 55), 255, 0, 0, "inside the clip");
    expectColor(at(35, 55), 0, 255, 0, "clipped away");
}

TEST_F(RenderOffscreen, LabelTextReachesThePixels) {
    Label* l = Label::create("WWWW", "", 40.f);
    l->setPosition(50.f, 100.f);
    l->setTextColor(Color4B(255, 0, 255, 255));
    scene_->addChild(l);
    frame();
    int magenta = 0;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            Rgb c = at(x, y);
            // Counting clearly magenta pixels avoids depending on exact glyph shapes. Edge pixels
            // half blended with green, near (128, 127, 128), are not counted.
            if (c.r > 200 && c.b > 200 && c.g < 60) ++magenta;
        }
    EXPECT_GT(magenta, 50);
}

TEST_F(RenderOffscreen, ScreenshotIsAPngOfTheLastFrame) {
    addSprite(halfAndHalf(16), 30.f, 50.f);
    frame();
    // The frame is presented before the capture, so the screenshot must still show it after the
    // buffer swap.
    backend_->present();
    std::string path = std::string(BRONTEL_TEST_BINARY_DIR) + "/render_offscreen_shot.png";
    // Clears any file left by an earlier run, which could otherwise be loaded as if it were the
    // new screenshot.
    std::remove(path.c_str());
    std::string error;
    ASSERT_TRUE(backend_->saveScreenshot(path, error)) << error;
    Image image;
    ASSERT_TRUE(image.loadFile(path, error)) << error;
    ASSERT_EQ(image.width(), kW);
    ASSERT_EQ(image.height(), kH);
    auto px = [&](int x, int y) {
        const uint8_t* p = &image.pixels()[(static_cast<size_t>(kH - 1 - y) * kW + x) * 4];
        return Rgb{p[0], p[1], p[2]};
    };
    expectColor(px(30, 55), 255, 0, 0, "screenshot: sprite");
    expectColor(px(10, 10), 0, 255, 0, "screenshot: background");
    EXPECT_EQ(image.pixels()[3], 255);
    std::remove(path.c_str());
}

TEST(RenderOffscreenNoDisplay, OpenFailsWithTheAdviceLine) {
    // A driver that cannot start, and one that starts without windows or GL.
    const char* previous = std::getenv("SDL_VIDEODRIVER");
    // Copied into a string because the setenv calls below may invalidate the pointer returned by
    // getenv.
    std::string restore = previous ? previous : "";
    for (const char* driver : {"no-such-driver", "dummy"}) {
        SCOPED_TRACE(driver);
        DesktopBackend backend;
        // Set before open, so that the driver name is in place when SDL starts its video system;
        // the final 1 overwrites an existing value.
        setenv("SDL_VIDEODRIVER", driver, 1);
        std::string error;
        bool opened = backend.open(BackendConfig{}, error);
        EXPECT_FALSE(opened);
        EXPECT_EQ(error, "no display available; run with --headless (or set SDL_VIDEODRIVER=offscreen)");
        backend.close();
    }
    if (restore.empty())
        unsetenv("SDL_VIDEODRIVER");
    else
        setenv("SDL_VIDEODRIVER", restore.c_str(), 1);
}

}  // namespace
