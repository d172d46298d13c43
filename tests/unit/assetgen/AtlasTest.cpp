#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/assetgen/Atlas.h"

namespace {

using assetgen::Atlas;
using assetgen::Box;
using assetgen::Rgba;

// An opaque block of w x h inside a transparent border of b pixels on every side.
Rgba framed(int w, int h, int b) {
    Rgba img(w + 2 * b, h + 2 * b);
    for (int y = b; y < b + h; ++y)
        for (int x = b; x < b + w; ++x) img.at(x, y)[3] = 255;
    return img;
}

class AtlasOut : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/brontel_atlas_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    std::string dir_;
};

// The sheet is cut to its frames (the texture is held whole in memory), frames keep their names and
// sizes, lie inside the sheet 2 px apart, and never overlap.
TEST_F(AtlasOut, FramesArePackedTightlyIntoASheetCutToThem) {
    const struct {
        const char* label;
        std::vector<std::pair<int, int>> sizes;  // frame sizes, each repeated 6 times
    } cases[] = {
        {"one size", {{100, 60}}},
        {"tall and wide frames", {{40, 300}, {300, 40}, {90, 90}}},
        {"one frame wider than half the limit", {{2500, 100}, {64, 64}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Atlas atlas("sheet");
        long long area = 0;
        int k = 0;
        for (const auto& s : c.sizes)
            for (int i = 0; i < 6; ++i, ++k) {
                atlas.add("f" + std::to_string(k) + ".png", framed(s.first, s.second, 3));
                area += static_cast<long long>(s.first + Atlas::kPadding) * (s.second + Atlas::kPadding);
            }
        assetgen::Output out(dir_);
        atlas.write(out);
        const int w = atlas.sheetWidth(), h = atlas.sheetHeight();
        EXPECT_EQ(w % Atlas::kStep, 0);
        EXPECT_EQ(h % Atlas::kStep, 0);
        EXPECT_LE(w, Atlas::kMaxSize);
        EXPECT_LE(h, Atlas::kMaxSize);
        // A power-of-two sheet left these half empty; tight packing keeps most of the sheet in use.
        EXPECT_GE(static_cast<double>(area) / (static_cast<double>(w) * h), 0.75) << w << "x" << h;
        const std::vector<assetgen::PackedFrame>& f = atlas.frames();
        ASSERT_EQ(f.size(), static_cast<size_t>(k));
        for (size_t i = 0; i < f.size(); ++i) {
            const Box& a = f[i].rect;
            EXPECT_TRUE(a.x >= Atlas::kPadding && a.y >= Atlas::kPadding && a.x + a.w <= w && a.y + a.h <= h)
                << f[i].name;
            EXPECT_EQ(f[i].sourceW - a.w, 6) << "trimmed of its border: " << f[i].name;
            for (size_t j = i + 1; j < f.size(); ++j) {
                const Box& b = f[j].rect;
                const bool apart = a.x + a.w + Atlas::kPadding <= b.x || b.x + b.w + Atlas::kPadding <= a.x ||
                                   a.y + a.h + Atlas::kPadding <= b.y || b.y + b.h + Atlas::kPadding <= a.y;
                EXPECT_TRUE(apart) << f[i].name << " and " << f[j].name;
            }
        }
    }
}

TEST_F(AtlasOut, FramesThatCannotFitAreRefused) {
    Atlas atlas("huge");
    atlas.add("big.png", framed(Atlas::kMaxSize, 8, 0));  // the padding no longer fits
    assetgen::Output out(dir_);
    EXPECT_THROW(atlas.write(out), std::runtime_error);
}

// Names are written as XML text, so a name with markup in it reads back as itself, and the sheet's
// own size and file are in the metadata.
TEST_F(AtlasOut, PlistNamesAreEscapedAndReadBackVerbatim) {
    const std::vector<std::string> names = {"fx/a&b.png", "fx/<tag>.png", "fx/\"quoted\" 'too'.png", "fx/plain.png"};
    Atlas atlas("odd & <names>");
    for (const std::string& n : names) atlas.add(n, framed(10, 12, 1));
    assetgen::Output out(dir_);
    atlas.write(out);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((dir_ + "/odd & <names>.plist").c_str()));
    std::vector<std::string> read;
    for (const pugi::xpath_node& k : doc.select_nodes("/plist/dict/dict[1]/key")) read.push_back(k.node().text().get());
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(read, sorted);
    const pugi::xpath_node file =
        doc.select_node("/plist/dict/dict[2]/key[.='textureFileName']/following-sibling::string[1]");
    ASSERT_TRUE(file);
    EXPECT_STREQ(file.node().text().get(), "odd & <names>.png");
    const pugi::xpath_node size = doc.select_node("/plist/dict/dict[2]/key[.='size']/following-sibling::string[1]");
    ASSERT_TRUE(size);
    EXPECT_EQ(std::string(size.node().text().get()),
              "{" + std::to_string(atlas.sheetWidth()) + "," + std::to_string(atlas.sheetHeight()) + "}");
}

}  // namespace
