/*
 * Follows pictures from file or memory through decoding into cached textures. An asynchronous
 * request is decoded on a worker thread, then its callback waits in the director's queue until a
 * frame runs, so tests wait for the worker first and step a frame second. Synchronous and
 * asynchronous loads share one cache keyed by path or by a given name. The later tests leave the
 * cache aside and check decoding itself: PNG and JPEG content, size-only reads, and the opaque
 * flag that decides whether blending can be skipped.
 */
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/render/Image.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "unit/engine/render/RenderFixture.h"

using namespace engine;

namespace {

class TextureLoading : public render_test::RenderFixture {
protected:
    TextureCache& cache = TextureCache::getInstance();

    // Lets the worker finish and the director deliver.
    void settle() {
        // Waiting comes first. A frame run before the decode has finished would find nothing
        // queued, and the callback would still be outstanding when the test checks it.
        cache.waitForWorker();
        frames(1);
    }
};

TEST_F(TextureLoading, AsyncLoadCompletesOnTheMainThreadInALaterFrame) {
    std::string path = writePng("a.png", 8, 4);
    std::thread::id mainThread = std::this_thread::get_id();
    int calls = 0;
    Texture* got = nullptr;
    std::thread::id deliveredOn;
    cache.addImageAsync(path, [&](Texture* t) {
        ++calls;
        got = t;
        deliveredOn = std::this_thread::get_id();
    });
    // A load counts as pending from the request until its callback has run, not merely until the
    // decode is done; the count falls to zero only after the frame below.
    EXPECT_EQ(cache.pendingLoads(), 1u);
    cache.waitForWorker();
    EXPECT_EQ(calls, 0) << "decoded, but not delivered until the director drains its queue";
    frames(1);
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(deliveredOn, mainThread);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->getPixelsWide(), 8);
    EXPECT_EQ(got->getPixelsHigh(), 4);
    EXPECT_EQ(cache.getTextureForKey(path), got);
    EXPECT_EQ(cache.pendingLoads(), 0u);
    // The helper paints red by default, so the first byte of the first pixel is 255.
    EXPECT_EQ(got->pixels()[0], 255);
}

TEST_F(TextureLoading, RequestsForOnePathShareOneTexture) {
    std::string path = writePng("b.png", 4, 4);
    std::vector<Texture*> got;
    // The three requests are made before a frame can deliver the first one. They must end in one
    // texture but still bring three separate callbacks.
    for (int i = 0; i < 3; ++i) cache.addImageAsync(path, [&](Texture* t) { got.push_back(t); });
    settle();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(got[1], got[2]);
    EXPECT_EQ(cache.size(), 1u);

    // Already cached: still delivered asynchronously, and the same object.
    Texture* again = nullptr;
    cache.addImageAsync(path, [&](Texture* t) { again = t; });
    // Still null right after the call, so a caller can rely on the callback not running inside
    // addImageAsync even when the texture is ready.
    EXPECT_EQ(again, nullptr);
    settle();
    EXPECT_EQ(again, got[0]);
    EXPECT_EQ(cache.addImage(path), got[0]) << "the synchronous path finds it too";
}

TEST_F(TextureLoading, BadFilesDeliverNullAndNameTheFile) {
    std::string garbage = dir_.write("garbage.png", std::string("not an image at all"));
    std::string missing = dir_.file("missing.png");
    for (const std::string& path : {garbage, missing}) {
        SCOPED_TRACE(path);
        // The capture covers both the request and its delivery, so the message is seen whichever
        // thread prints it.
        testing::internal::CaptureStderr();
        bool called = false;
        // A non-null marker that is only compared, never dereferenced. It separates a callback
        // that delivered null from one that left the variable alone.
        Texture* got = reinterpret_cast<Texture*>(1);
        cache.addImageAsync(path, [&](Texture* t) {
            called = true;
            got = t;
        });
        settle();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(called);
        EXPECT_EQ(got, nullptr);
        EXPECT_NE(err.find(path), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

        testing::internal::CaptureStderr();
        EXPECT_EQ(cache.addImage(path), nullptr);
        err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(path), std::string::npos) << err;
    }
    // A failed load leaves no entry behind, neither a cached null nor a pending request.
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.pendingLoads(), 0u);
}

TEST_F(TextureLoading, ImagesDecodedFromMemoryAreKeptUnderTheirKey) {
    // Different values per channel make a swapped order visible: byte 1 must be the green value 2.
    std::string path = writePng("m.png", 6, 3, 1, 2, 3);
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first argument stop the line from being parsed as a
    // function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Image image;
    std::string error;
    ASSERT_TRUE(image.loadMemory(bytes.data(), bytes.size(), error)) << error;
    EXPECT_EQ(image.width(), 6);
    EXPECT_EQ(image.pixels()[1], 2);

    Texture* t = cache.addImage(image, "avatar:42");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(cache.getTextureForKey("avatar:42"), t);
    EXPECT_EQ(t->getKey(), "avatar:42");
    // The key decides, not the pixels: adding under a key already in use returns the texture held
    // there.
    EXPECT_EQ(cache.addImage(image, "avatar:42"), t);
    cache.removeTextureForKey("avatar:42");
    EXPECT_EQ(cache.getTextureForKey("avatar:42"), nullptr);

    // The header survives in the first third but the data is incomplete, so decoding must fail.
    // There is no path to quote, and the message says "memory" instead.
    bytes.resize(bytes.size() / 3);  // truncated
    Image broken;
    EXPECT_FALSE(broken.loadMemory(bytes.data(), bytes.size(), error));
    EXPECT_NE(error.find("memory"), std::string::npos) << error;
    EXPECT_FALSE(broken.loadMemory(nullptr, 0, error));
}

TEST_F(TextureLoading, RemovedTextureLivesOnWhileASpriteHoldsIt) {
    std::string path = writePng("r.png", 4, 4);
    Texture* t = cache.addImage(path);
    ASSERT_NE(t, nullptr);
    // This retain plays the part of a sprite's hold. Removing the key drops the cache's own
    // reference, and the texture must stay readable until the release at the end.
    t->retain();
    cache.removeTextureForKey(path);
    EXPECT_EQ(cache.getTextureForKey(path), nullptr);
    EXPECT_EQ(t->getPixelsWide(), 4);
    Texture* reloaded = cache.addImage(path);
    EXPECT_NE(reloaded, nullptr);
    t->release();
}

TEST_F(TextureLoading, DirectorResetRunsQueuedDeliveriesSoLaterLoadsStillWork) {
    std::string path = writePng("reset.png", 4, 4);
    int calls = 0;
    cache.addImageAsync(path, [&](Texture*) { ++calls; });
    cache.waitForWorker();
    // The decode is done and its delivery is queued. If reset threw the queue away, the callback
    // would be lost and the load would stay pending for good.
    Director::getInstance()->reset();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cache.pendingLoads(), 0u);
    cache.addImageAsync(path, [&](Texture*) { ++calls; });
    settle();
    EXPECT_EQ(calls, 2);
}

TEST_F(TextureLoading, ExitingWithALoadInFlightIsClean) {
    std::vector<std::string> paths;
    // Eight pictures of 256x256 give the worker enough to do that the exit is likely to arrive
    // while it is still decoding.
    for (int i = 0; i < 8; ++i) paths.push_back(writePng("exit" + std::to_string(i) + ".png", 256, 256));
    // A re-executed child: a forked one would inherit a worker thread that does not exist there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process starts this test again from the top and writes its own pictures before
    // reaching this statement. A hang or crash while the statics are destroyed would show as
    // something other than exit code 0.
    EXPECT_EXIT(
        {
            for (const std::string& p : paths) TextureCache::getInstance().addImageAsync(p, [](Texture*) {});
            std::exit(0);  // static destructors join the worker
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ImageJpeg, DecodesFromFileAndMemory) {
    testing_support::TempDir dir;
    // RGBA32 means bytes in memory in the order r, g, b, a on either endianness, matching the
    // layout the image class uses.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 8, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 40, 90, 255));
    std::string path = dir.file("photo.jpg");
    ASSERT_EQ(IMG_SaveJPG(s, path.c_str(), 95), 0) << IMG_GetError();
    SDL_FreeSurface(s);

    Image fromFile;
    std::string error;
    ASSERT_TRUE(fromFile.loadFile(path, error)) << error;
    EXPECT_EQ(fromFile.width(), 16);
    EXPECT_EQ(fromFile.height(), 8);
    // JPEG is lossy, so colours are compared within 6. Alpha is exact because the file has none
    // and the loader fills in 255.
    EXPECT_NEAR(fromFile.pixels()[0], 200, 6);
    EXPECT_NEAR(fromFile.pixels()[1], 40, 6);
    EXPECT_EQ(fromFile.pixels()[3], 255);

    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Image fromMemory;
    ASSERT_TRUE(fromMemory.loadMemory(bytes.data(), bytes.size(), error)) << error;
    EXPECT_EQ(fromMemory.pixels(), fromFile.pixels());
    // A JPEG has no alpha: drawn without blending.
    EXPECT_TRUE(fromFile.isOpaque());
    EXPECT_TRUE(fromMemory.isOpaque());
    // The image is moved into the texture here, so its pixels must not be read after this line.
    EXPECT_TRUE(Texture::create(std::move(fromFile))->isOpaque());

    // Headless reads the size from the frame header alone, as for a PNG (map tiles are JPEG).
    Image size;
    ASSERT_TRUE(size.loadSize(path, error)) << error;
    EXPECT_EQ(size.width(), 16);
    EXPECT_EQ(size.height(), 8);
    // Only the dimensions are filled in. Code that gets an image this way must not expect pixels
    // in it.
    EXPECT_TRUE(size.pixels().empty());
    bytes.resize(bytes.size() / 2);  // the tables and frame header survive; the scan does not
    Image halfSize;
    ASSERT_TRUE(halfSize.loadSize(dir.write("half.jpg", bytes), error)) << error;
    EXPECT_EQ(halfSize.width(), 16);
    bytes.resize(40);  // cut inside the tables, before any frame header
    // The image still holds 16x8 from the read before; the return value, not the size, tells that
    // this one failed.
    EXPECT_FALSE(halfSize.loadSize(dir.write("cut.jpg", bytes), error));
    EXPECT_NE(error.find("cut.jpg"), std::string::npos) << error;
}

// Only a picture with no translucent pixel may be drawn without blending; new pixels forget it.
TEST(ImageOpacity, APngIsOpaqueOnlyWhenEveryAlphaIsFull) {
    const struct {
        const char* label;
        uint8_t lastAlpha;
        bool opaque;
    } cases[] = {{"all full", 255, true}, {"one pixel at 254", 254, false}, {"one transparent pixel", 0, false}};
    testing_support::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A 4x3 picture at four bytes a pixel is 48 bytes. The last byte is the alpha of the final
        // pixel, so a check that stops early would miss it.
        std::vector<uint8_t> px(4 * 3 * 4, 255);
        px.back() = c.lastAlpha;
        Image out;
        out.assign(4, 3, px);
        EXPECT_FALSE(out.isOpaque()) << "pixels handed over are not looked at";
        std::string error;
        ASSERT_TRUE(out.savePng(dir.file("a.png"), error)) << error;
        // Loading is the step that looks at the alpha values, and the texture then takes the flag
        // over from the image.
        Image in;
        ASSERT_TRUE(in.loadFile(dir.file("a.png"), error)) << error;
        EXPECT_EQ(in.isOpaque(), c.opaque);
        Texture* t = Texture::create(in);
        EXPECT_EQ(t->isOpaque(), c.opaque);
        // The flag is dropped without a look at the new data: in the first row the pixels are
        // still fully opaque, yet the texture no longer claims it.
        t->updatePixels(px);
        EXPECT_FALSE(t->isOpaque());
    }
}

TEST(ImagePng, SavedPixelsComeBackExactly) {
    testing_support::TempDir dir;
    std::vector<uint8_t> px;
    // Alpha runs from 0 to 14 * 17 = 238. The first pixel is (0, 255, 0, 0), so its green must
    // survive although it is fully transparent; premultiplying on save would lose it.
    for (int i = 0; i < 5 * 3; ++i)
        px.insert(px.end(), {uint8_t(i * 10), uint8_t(255 - i), uint8_t(i), uint8_t(i * 17)});
    Image out;
    out.assign(5, 3, px);
    std::string error;
    ASSERT_TRUE(out.savePng(dir.file("x.png"), error)) << error;
    Image in;
    ASSERT_TRUE(in.loadFile(dir.file("x.png"), error)) << error;
    EXPECT_EQ(in.width(), 5);
    EXPECT_EQ(in.height(), 3);
    EXPECT_EQ(in.pixels(), px);

    // An image without pixels cannot be saved, and a missing folder is an error that names the
    // path rather than being created.
    Image empty;
    EXPECT_FALSE(empty.savePng(dir.file("e.png"), error));
    EXPECT_FALSE(out.savePng(dir.file("no/such/dir/x.png"), error));
    EXPECT_NE(error.find("no/such/dir/x.png"), std::string::npos) << error;
}

}  // namespace
