/*
 * Feeds sprite sheet property lists to the frame cache and checks what gets registered. Small
 * builders assemble the XML, which goes in either as a string with a ready texture or as a file in
 * the scratch folder that must lead the cache to its picture. Good input is judged by the frames
 * found by name afterwards. Bad input must leave the cache empty and produce a single-line
 * message. The cache is a singleton, so the tests rely on the fixture to empty it between them.
 */
#include <gtest/gtest.h>

#include <string>

#include "unit/engine/render/RenderFixture.h"

using namespace engine;

namespace {

// Wraps frame entries in a complete document. With empty metadata the key is left out altogether
// rather than written as an empty dict, which is what the test of the texture name fallback needs.
std::string plist(const std::string& frames, const std::string& metadata) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n<key>frames</key><dict>" +
           frames + "</dict>" + (metadata.empty() ? "" : "<key>metadata</key><dict>" + metadata + "</dict>") +
           "</dict></plist>\n";
}

std::string meta(int format, const std::string& texture = "sheet.png") {
    return "<key>format</key><integer>" + std::to_string(format) +
           "</integer><key>size</key><string>{64,32}</string><key>textureFileName</key><string>" + texture +
           "</string>";
}

class PlistReading : public render_test::RenderFixture {
protected:
    SpriteFrameCache& cache = SpriteFrameCache::getInstance();
};

// The same frame in every format: rect (2,4) 6x8, offset (1,-1), untrimmed 10x12.
struct FormatCase {
    const char* label;
    int format;
    std::string frame;
    bool rotated;
};

TEST_F(PlistReading, EveryFormatGivesRectOffsetRotationAndSourceSize) {
    // Formats 0 and 1 have no rotation key here and must read as not rotated. Format 0 gives its
    // original height as -12 and is still expected to report 12, so the sign has to be dropped.
    const FormatCase cases[] = {
        {"format 0", 0,
         "<key>x</key><integer>2</integer><key>y</key><integer>4</integer><key>width</key><integer>6</integer>"
         "<key>height</key><integer>8</integer><key>offsetX</key><real>1</real><key>offsetY</key><real>-1</real>"
         "<key>originalWidth</key><integer>10</integer><key>originalHeight</key><integer>-12</integer>",
         false},
        {"format 1", 1,
         "<key>frame</key><string>{{2,4},{6,8}}</string><key>offset</key><string>{1,-1}</string>"
         "<key>sourceColorRect</key><string>{{3,1},{6,8}}</string><key>sourceSize</key><string>{10,12}</string>",
         false},
        {"format 2", 2,
         "<key>frame</key><string>{{2,4},{6,8}}</string><key>offset</key><string>{1,-1}</string>"
         "<key>rotated</key><true/><key>sourceSize</key><string>{10,12}</string>",
         true},
        {"format 3", 3,
         "<key>spriteOffset</key><string>{1,-1}</string><key>spriteSize</key><string>{6,8}</string>"
         "<key>spriteSourceSize</key><string>{10,12}</string><key>textureRect</key><string>{{2,4},{6,8}}</string>"
         "<key>textureRotated</key><true/>",
         true},
    };
    // The texture is passed in directly, so the "sheet.png" named in the metadata need not exist
    // on disk.
    Texture* tex = blankTexture(64, 32);
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Each row registers the same name "f.png". Without this a frame left from the previous
        // format could answer the lookup and hide a failure.
        cache.removeAll();
        std::string error;
        ASSERT_TRUE(cache.addSpriteFramesFromString(
            plist("<key>f.png</key><dict>" + c.frame + "</dict>", meta(c.format)), tex, c.label, &error))
            << error;
        SpriteFrame* f = cache.getSpriteFrameByName("f.png");
        ASSERT_NE(f, nullptr);
        // The rect keeps its upright 6x8 size in the rotated rows too; rotation is reported only
        // by the flag, and the sides are not swapped here.
        EXPECT_EQ(f->getRect(), Rect(2, 4, 6, 8));
        EXPECT_EQ(f->getOffset(), Vec2(1, -1));
        EXPECT_EQ(f->getOriginalSize(), Size(10, 12));
        EXPECT_EQ(f->isRotated(), c.rotated);
        EXPECT_EQ(f->getTexture(), tex);
    }
}

TEST_F(PlistReading, UntrimmedFrameWithoutOffsetOrSourceSizeUsesItsRect) {
    std::string error;
    ASSERT_TRUE(cache.addSpriteFramesFromString(
        plist("<key>a</key><dict><key>textureRect</key><string>{{0,0},{5,7}}</string></dict>", meta(3)),
        blankTexture(8, 8), "mem", &error))
        << error;
    SpriteFrame* f = cache.getSpriteFrameByName("a");
    ASSERT_NE(f, nullptr);
    // With no source size given, the 5x7 of the rect stands in for it, and a missing offset or
    // rotation key reads as zero and false.
    EXPECT_EQ(f->getOriginalSize(), Size(5, 7));
    EXPECT_EQ(f->getOffset(), Vec2());
    EXPECT_FALSE(f->isRotated());
}

TEST_F(PlistReading, FileFindsItsTextureAndRegistersAliases) {
    // The picture lies beside the plist. The bare name in the metadata is resolved to that folder,
    // which the texture key checked below confirms.
    writePng("sheet.png", 64, 32);
    std::string path = dir_.write(
        "sheet.plist", plist("<key>one</key><dict><key>textureRect</key><string>{{0,0},{4,4}}</string>"
                             "<key>aliases</key><array><string>uno</string><string>eins</string></array></dict>"
                             "<key>two</key><dict><key>textureRect</key><string>{{4,0},{4,4}}</string></dict>",
                             meta(3)));
    std::string error;
    ASSERT_TRUE(cache.addSpriteFramesWithFile(path, &error)) << error;
    EXPECT_TRUE(cache.isPlistLoaded(path));
    SpriteFrame* one = cache.getSpriteFrameByName("one");
    ASSERT_NE(one, nullptr);
    // An alias is a second name for the same frame object, not a copy, hence the pointer
    // comparison.
    EXPECT_EQ(cache.getSpriteFrameByName("uno"), one);
    EXPECT_EQ(cache.getSpriteFrameByName("eins"), one);
    ASSERT_NE(one->getTexture(), nullptr);
    EXPECT_EQ(one->getTexture()->getPixelsWide(), 64);
    // Both frames come from one sheet and must share one texture, the one the texture cache holds
    // under the full path.
    EXPECT_EQ(one->getTexture(), cache.getSpriteFrameByName("two")->getTexture());
    EXPECT_EQ(TextureCache::getInstance().getTextureForKey(dir_.file("sheet.png")), one->getTexture());
    // Two frames plus two aliases give four names.
    EXPECT_EQ(cache.frameNamesOf(path).size(), 4u);

    // Removing by plist path must take the aliases along with the frame names, and forget that the
    // file was loaded so that it can be read again.
    cache.removeSpriteFramesFromFile(path);
    EXPECT_FALSE(cache.hasSpriteFrame("one"));
    EXPECT_FALSE(cache.hasSpriteFrame("eins"));
    EXPECT_FALSE(cache.isPlistLoaded(path));
}

TEST_F(PlistReading, WithoutMetadataTheTextureIsThePlistNameWithPng) {
    // No texture name is given anywhere, so "bare.plist" has to lead to "bare.png". The frame uses
    // the plain x, y, width and height keys, which must be understood without a format number as
    // well.
    writePng("bare.png", 16, 16);
    std::string path = dir_.write(
        "bare.plist", plist("<key>a</key><dict><key>x</key><integer>0</integer><key>y</key><integer>0</integer>"
                            "<key>width</key><integer>4</integer><key>height</key><integer>4</integer></dict>",
                            ""));
    std::string error;
    ASSERT_TRUE(cache.addSpriteFramesWithFile(path, &error)) << error;
    ASSERT_NE(cache.getSpriteFrameByName("a"), nullptr);
    EXPECT_EQ(cache.getSpriteFrameByName("a")->getTexture()->getPixelsWide(), 16);
}

struct BadCase {
    const char* label;
    std::string text;
    const char* reason;  // part of the message after the file name
};

TEST_F(PlistReading, MalformedFilesAreRejectedWithOneLineNamingTheFile) {
    // The sheet exists so that rows naming it fail for the reason they list and not for want of a
    // picture. Only the "missing texture" row points elsewhere.
    writePng("sheet.png", 64, 32);
    // A valid frame placed ahead of the broken one. The later size check of zero then proves that
    // a file is taken whole or not at all.
    const std::string good = "<key>ok</key><dict><key>textureRect</key><string>{{0,0},{4,4}}</string></dict>";
    // The odd format numbers must be refused as written. Converting 1e30 or -3000000000 to a
    // 32-bit int first would lose the value the message has to quote, and cutting 2.5 down to 2
    // would accept it as a known format.
    const BadCase cases[] = {
        {"not xml", "<plist><dict><key>frames", "not valid XML"},
        {"no frames", "<plist version=\"1.0\"><dict><key>metadata</key><dict/></dict></plist>", "no \"frames\""},
        {"not a plist", "<html/>", "no top-level"},
        {"bad rect",
         plist(good + "<key>b</key><dict><key>textureRect</key><string>{{0,0},{4}}</string></dict>", meta(3)),
         "frame \"b\": \"textureRect\" is not a {{x,y},{w,h}} rectangle"},
        {"missing rect",
         plist(good + "<key>b</key><dict><key>spriteOffset</key><string>{0,0}</string></dict>", meta(3)),
         "frame \"b\": missing \"textureRect\""},
        {"empty rect", plist("<key>b</key><dict><key>frame</key><string>{{0,0},{0,4}}</string></dict>", meta(2)),
         "empty rectangle"},
        {"word for a number", plist("<key>b</key><dict><key>x</key><string>zero</string></dict>", meta(0)),
         "\"x\" is not a number"},
        {"future format", plist(good, meta(7)), "unsupported format 7"},
        {"format beyond any int", plist(good, "<key>format</key><real>1e30</real>"), "unsupported format 1e30"},
        {"negative format", plist(good, "<key>format</key><integer>-3000000000</integer>"),
         "unsupported format -3000000000"},
        {"fractional format", plist(good, "<key>format</key><real>2.5</real>"), "unsupported format 2.5"},
        {"missing texture", plist(good, meta(3, "elsewhere.png")), "texture 'elsewhere.png' not found"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The loop variable is a reference into the array, so the pointer difference is the row
        // index: the first row writes bad-0.plist. Separate paths keep one row's load record from
        // affecting another.
        std::string path = dir_.write(std::string("bad-") + std::to_string(&c - cases) + ".plist", c.text);
        std::string error;
        EXPECT_FALSE(cache.addSpriteFramesWithFile(path, &error));
        // The path must appear in single quotes, followed or preceded by the reason, and the text
        // must hold no newline so that it fits one log line.
        EXPECT_NE(error.find("'" + path + "'"), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(cache.size(), 0u) << "nothing registered from a bad file";
        EXPECT_FALSE(cache.isPlistLoaded(path));
    }
}

TEST_F(PlistReading, MissingFileIsRejectedAndReportedOnStderrWithoutAnErrorString) {
    std::string path = dir_.file("nowhere.plist");
    // Capturing has to start before the call. With no error string passed in, stderr is the only
    // place the message can go.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(cache.addSpriteFramesWithFile(path));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(path), std::string::npos) << err;
    // One newline means exactly one line was printed, so the failure is not reported twice by
    // different layers.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace
