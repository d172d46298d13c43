/*
 * Checks which picture files are refused, with what message, and that a refusal comes before any
 * harm such as a blocked read. Small files are built byte by byte in a temporary folder and loaded
 * in three ways: decoded from the file, measured for size only, and decoded from memory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "unit/engine/platform/TempDir.h"

namespace {

using engine::Image;

void put32(std::vector<uint8_t>& out, uint32_t v) {
    // Highest byte first, as PNG stores its numbers: 13 becomes 0, 0, 0, 13.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// A PNG signature and IHDR of the given size, then a chunk of junk where the pixels would be.
std::vector<uint8_t> pngHeader(uint32_t w, uint32_t h) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The length of the IHDR payload: 4 bytes of width, 4 of height and the 5 bytes that follow
    // them.
    put32(out, 13);
    out.insert(out.end(), {'I', 'H', 'D', 'R'});
    put32(out, w);
    put32(out, h);
    // Bit depth 8, colour type 6 (RGBA), then compression, filter and interlace methods, all 0.
    out.insert(out.end(), {8, 6, 0, 0, 0});
    put32(out, 0);  // no valid CRC: nothing past the size may be read anyway
    out.insert(out.end(), 64, 0xAB);
    return out;
}

// A whole, valid 2x1 BMP: what content sniffing would happily decode.
std::vector<uint8_t> bmp() {
    std::vector<uint8_t> out = {'B', 'M', 62, 0, 0, 0, 0,  0, 0, 0, 54, 0, 0, 0, 40,  0, 0, 0, 2,   0, 0, 0,
                                1,   0,   0,  0, 1, 0, 24, 0, 0, 0, 0,  0, 8, 0, 0,   0, 0, 0, 0,   0, 0, 0,
                                0,   0,   0,  0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 255, 0, 0, 0, 255, 0};
    // Brings the file to the 62 bytes its header declares: 54 bytes of headers, then one row of
    // two 3-byte pixels padded to 8.
    out.resize(62, 0);
    return out;
}

TEST(ImageDecoding, OnlyPngIsDecodedAndNothingLargerThanTheLimit) {
    struct Case {
        const char* label;
        std::string name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    // The reason is looked for as a part of the message, so the wording around it may change.
    const Case cases[] = {
        {"a BMP named .png", "sheet.png", bmp(), "not a PNG file"},
        {"a picture of another format", "sheet.bmp", bmp(), "only PNG (.png) and JPEG"},
        {"a PNG named .jpg", "photo.jpg", pngHeader(8, 8), "not a JPEG file"},
        {"no width", "zero.png", pngHeader(0, 16), "no pixels"},
        {"no height", "flat.png", pngHeader(16, 0), "no pixels"},
        {"a side past the limit", "wide.png", pngHeader(Image::kMaxSide + 1, 1), "larger than the limit"},
        {"too many pixels", "huge.png", pngHeader(20000, 20000), "larger than the limit"},
        {"a header and nothing to decode", "junk.png", pngHeader(8, 8), "cannot decode"},
    };
    testing_support::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = dir.write(c.name, c.bytes);
        std::string error;
        Image fromFile;
        EXPECT_FALSE(fromFile.loadFile(path, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // The message must also name the file, or a log line would not tell which picture to mend.
        EXPECT_NE(error.find(c.name), std::string::npos) << error;
        // A failed load leaves the image without a size.
        EXPECT_EQ(fromFile.width(), 0);

        // Headless reads only the size, with the same checks.
        Image size;
        const bool sized = size.loadSize(path, error);
        // Only the last case has an acceptable type and size, so it alone can be measured; its
        // junk pixels matter only to decoding.
        EXPECT_EQ(sized, std::string(c.label) == "a header and nothing to decode") << error;

        Image fromMemory;
        // Without a file name there is no extension to check against, yet every case still fails
        // on its content.
        EXPECT_FALSE(fromMemory.loadMemory(c.bytes.data(), c.bytes.size(), error));
        EXPECT_NE(error.find("memory"), std::string::npos) << error;
    }
}

TEST(ImageDecoding, OnlyRegularFilesAreOpened) {
    testing_support::TempDir dir;
    // Writing x inside it turns folder.png into a folder, despite its extension.
    dir.write("folder.png/x", std::string("x"));
    // Opening a pipe for reading normally waits for a writer, and here none ever comes.
    ASSERT_EQ(mkfifo(dir.file("pipe.png").c_str(), 0600), 0);
    for (const char* name : {"folder.png", "pipe.png"}) {
        SCOPED_TRACE(name);
        std::string error;
        Image image;
        EXPECT_FALSE(image.loadFile(dir.file(name), error));
        EXPECT_NE(error.find(name), std::string::npos) << error;
        EXPECT_FALSE(image.loadSize(dir.file(name), error)) << "a pipe nobody writes must not block";
    }
}

}  // namespace
