// Checks the generated asset folder against what the game asks for: every frame list,
// every named frame, the loose images, the sounds, and that generation is reproducible.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_mixer.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/LayoutLoader.h"
#include "support/EngineFixture.h"

namespace {

std::string assetDir() {
    if (const char* env = std::getenv("BRONTEL_ASSETS")) {
        // BRONTEL_ASSETS may hold several folders parted by colons and the first one is checked:
        // "a:b" gives "a", and without a colon find returns npos and substr keeps the whole
        // string.
        std::string s = env;
        return s.substr(0, s.find(':'));
    }
    return std::string(BRONTEL_TEST_BINARY_DIR) + "/assets";
}

std::string assetgenPath() {
    if (const char* env = std::getenv("BRONTEL_ASSETGEN")) return env;
    return std::string(BRONTEL_TEST_BINARY_DIR) + "/tools/assetgen/assetgen";
}

bool fileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A file that cannot be opened gives an empty vector, which readLayout reports as missing.
std::vector<char> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Adds up file lengths through the subfolders. A folder that cannot be opened counts as 0 and an
// entry that cannot be read is left out, so a missing folder makes the total smaller and does not
// fail.
uint64_t folderBytes(const std::string& dir) {
    uint64_t total = 0;
    DIR* d = opendir(dir.c_str());
    if (!d) return 0;
    while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        // Following these two would make the recursion go round in the same folder or climb out of
        // it.
        if (n == "." || n == "..") continue;
        struct stat st;
        const std::string p = dir + "/" + n;
        if (stat(p.c_str(), &st) != 0) continue;
        total += S_ISDIR(st.st_mode) ? folderBytes(p) : static_cast<uint64_t>(st.st_size);
    }
    closedir(d);
    return total;
}

// A decoded picture with four bytes per pixel and no padding between rows. at checks no bounds:
// with w = 10, pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
struct Pixels {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
};

// Used for the JPEG map tiles as well, since IMG_Load tells the format from the data. On failure
// `out` keeps its old content.
bool loadPng(const std::string& path, Pixels& out) {
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (!raw) return false;
    // RGBA32 means the bytes lie in memory as R, G, B, A whatever the machine's byte order, so
    // alpha is byte 3 in the checks below. A picture without alpha comes out opaque.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!s) return false;
    out.w = s->w;
    out.h = s->h;
    out.rgba.resize(static_cast<size_t>(s->w) * s->h * 4);
    for (int y = 0; y < s->h; ++y) {
        // Copied row by row because SDL may pad rows: pitch can be larger than w * 4.
        std::copy_n(static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch, s->w * 4,
                    &out.rgba[static_cast<size_t>(y) * s->w * 4]);
    }
    SDL_FreeSurface(s);
    return true;
}

// One picture cut out of a sheet. The packer trims transparent borders, so w and h are the trimmed
// box, and the source size and offsets are what puts that box back in its place.
struct Frame {
    std::string sheet;
    int x = 0, y = 0, w = 0, h = 0;  // in the sheet
    // The offset runs from the centre of the source picture to the centre of the trimmed box, with
    // y pointing up.
    int sourceW = 0, sourceH = 0, offsetX = 0, offsetY = 0;
    bool rotated = false;
};

struct Sheet {
    std::string name;
    // sizeW and sizeH are what the frame list states; the decoded size is in `pixels`, and a test
    // compares the two.
    int format = 0, sizeW = 0, sizeH = 0;
    std::string texture;
    Pixels pixels;
    std::map<std::string, Frame> frames;
};

// A plist dict is a row of siblings in which each key is followed by its value, so the value is
// the node after the matching key. Without a match the result is a null node, which tests as false
// and reads as empty text, so calls can be chained without checks.
pugi::xml_node valueOf(const pugi::xml_node& dict, const std::string& key) {
    for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key")) {
        if (k.text().get() == key) return k.next_sibling();
    }
    return {};
}

// Reads a frame list the way a sprite-sheet loader does; a failure names what is wrong.
std::string loadSheet(const std::string& name, Sheet& sheet) {
    // The sheet is filled along the way and is left half done on an error, so a caller must drop
    // it when the returned text is not empty.
    sheet.name = name;
    pugi::xml_document doc;
    const std::string path = assetDir() + "/" + name + ".plist";
    if (!doc.load_file(path.c_str())) return path + ": not readable XML";
    const pugi::xml_node root = doc.child("plist").child("dict");
    const pugi::xml_node meta = valueOf(root, "metadata"), frames = valueOf(root, "frames");
    if (!meta || !frames) return path + ": no metadata or frames";
    sheet.format = valueOf(meta, "format").text().as_int();
    sheet.texture = valueOf(meta, "textureFileName").text().get();
    // sscanf returns the number of fields read, and EOF for the empty text of a missing key, so
    // both a malformed and a missing size end here. The frame fields below work the same way.
    if (std::sscanf(valueOf(meta, "size").text().get(), "{%d,%d}", &sheet.sizeW, &sheet.sizeH) != 2)
        return path + ": bad size";
    if (!loadPng(assetDir() + "/" + sheet.texture, sheet.pixels)) return path + ": texture does not decode";
    for (pugi::xml_node k = frames.child("key"); k; k = k.next_sibling("key")) {
        const pugi::xml_node d = k.next_sibling("dict");
        Frame f;
        f.sheet = name;
        if (std::sscanf(valueOf(d, "textureRect").text().get(), "{{%d,%d},{%d,%d}}", &f.x, &f.y, &f.w, &f.h) != 4 ||
            std::sscanf(valueOf(d, "spriteSourceSize").text().get(), "{%d,%d}", &f.sourceW, &f.sourceH) != 2 ||
            std::sscanf(valueOf(d, "spriteOffset").text().get(), "{%d,%d}", &f.offsetX, &f.offsetY) != 2)
            return path + ": frame " + k.text().get() + " is malformed";
        // A plist writes booleans as the elements true and false, so the value is the tag's name
        // and not its text.
        f.rotated = std::string(valueOf(d, "textureRotated").name()) == "true";
        sheet.frames[k.text().get()] = f;
    }
    return "";
}

const std::vector<std::string> kMenuSheets = {"common", "ui", "game_items"};
// Together with kMenuSheets this is the full list of sheets the tests load; a new sheet has to be
// added to one of the two to be checked.
const std::vector<std::string> kGameSheets = {
    "aircrafts_1", "aircrafts_2", "aircrafts_3", "aircrafts_4", "aircrafts_5",   "aircrafts_6",
    "aircrafts_7", "aircrafts_8", "aircrafts_9", "bullet",      "base_effect",   "effect_1",
    "effect_2",    "effect_3",    "effect_4",    "effect_5",    "bullet_impact", "military_1"};

// Loaded once: decoding every sheet is the slow part of this test.
class Atlases {
public:
    static const Atlases& get() {
        static const Atlases a;
        return a;
    }
    std::vector<Sheet> sheets;
    std::vector<std::string> errors;
    // Points into the frame maps of `sheets`, so `sheets` must not change once this is filled.
    std::map<std::string, const Frame*> byName;
    std::vector<std::string> duplicates;

    const Sheet& sheet(const std::string& name) const {
        for (const Sheet& s : sheets)
            if (s.name == name) return s;
        throw std::runtime_error("no sheet " + name);
    }

    // The frame as a sprite shows it: untrimmed, at its source size.
    Pixels sourceImage(const std::string& name) const {
        const Frame& f = *byName.at(name);
        const Sheet& s = sheet(f.sheet);
        Pixels p;
        p.w = f.sourceW;
        p.h = f.sourceH;
        p.rgba.assign(static_cast<size_t>(p.w) * p.h * 4, 0);
        // Turns the centre offset into a top-left corner. For a 100 x 100 source, a 40 x 40 box
        // and an offset of (10, 10), left is 50 + 10 - 20 = 40 and top is 50 - 10 - 20 = 20; y is
        // subtracted because the offset points up and rows count down.
        const int left = f.sourceW / 2 + f.offsetX - f.w / 2, top = f.sourceH / 2 - f.offsetY - f.h / 2;
        for (int y = 0; y < f.h; ++y)
            for (int x = 0; x < f.w; ++x)
                std::copy_n(s.pixels.at(f.x + x, f.y + y), 4,
                            &p.rgba[(static_cast<size_t>(top + y) * p.w + left + x) * 4]);
        return p;
    }

private:
    Atlases() {
        SDL_SetMainReady();
        IMG_Init(IMG_INIT_PNG);
        std::vector<std::string> all = kMenuSheets;
        all.insert(all.end(), kGameSheets.begin(), kGameSheets.end());
        for (const std::string& n : all) {
            Sheet s;
            const std::string e = loadSheet(n, s);
            // A sheet that fails is noted and the rest still load, so one run reports every bad
            // sheet.
            if (!e.empty())
                errors.push_back(e);
            else
                sheets.push_back(std::move(s));
        }
        // A second pass, because the vector above may move its sheets as it grows; pointers are
        // taken once it has its final size.
        for (const Sheet& s : sheets) {
            for (const auto& kv : s.frames) {
                // The later sheet wins in byName, and the name is kept for EveryFrameListLoads to
                // report.
                if (byName.count(kv.first)) duplicates.push_back(kv.first);
                byName[kv.first] = &kv.second;
            }
        }
    }
};

struct Series {
    std::string prefix;
    int count;
};

// {"effects/cloud/cloud_", 3} gives cloud_0.png to cloud_2.png. A count of 1 still numbers its
// frame, as in A130/frame_0.png, while 0 leaves the number off.
std::vector<std::string> namesOf(const std::vector<Series>& list) {
    std::vector<std::string> out;
    for (const Series& s : list) {
        if (s.count == 0) out.push_back(s.prefix + ".png");
        for (int i = 0; i < s.count; ++i) out.push_back(s.prefix + std::to_string(i) + ".png");
    }
    return out;
}

// count 0: a single frame named prefix + ".png".
const std::vector<Series> kInGameFrames = {
    {"aircrafts/A10/frame_", 30},
    {"aircrafts/F16/frame_", 30},
    {"aircrafts/F16_orange/frame_", 30},
    {"aircrafts/F35/frame_", 59},
    {"aircrafts/Mig29/frame_", 59},
    {"aircrafts/heli_1/frame_", 59},
    {"aircrafts/heli_2/frame_", 59},
    {"aircrafts/mirage_2000/frame_", 59},
    {"aircrafts/B2/frame_", 23},
    {"aircrafts/A130/frame_", 1},
    {"aircrafts/su37/frame_", 1},
    {"effects/explode_0/normal_explode_", 26},
    {"effects/explode_small/frame_", 26},
    {"effects/explode_1/big_explode_", 48},
    {"effects/bullet_impact_2/bullet_impact_", 5},
    {"effects/missile_tail_1/missile_tail_", 8},
    {"effects/missile_smoke_1/missile_smoke_", 8},
    {"effects/missile_smoke_2/missile_smoke_", 8},
    {"effects/cloud/cloud_", 3},
    {"effects/damage_explode/frame_", 1},
    {"bullets/bullet", 0},
    {"bullets/bullet_2", 0},
    {"bullets/bullet_big", 0},
    {"bullets/missile_3", 0},
    {"bullets/missile_5", 0},
    {"bullets/enemy_missile_3", 0},
    {"bullets/enemy_missile_5", 0},
    {"military/military_1", 0},
};

// Menus load only their three sheets, so these must live there.
const std::vector<std::string> kMenuFrameNames = {
    "items/item_bullet_1.png",     "items/item_bullet_2.png",   "items/item_bullet_3.png", "items/item_missile_1.png",
    "items/item_military_1.png",   "items/item_military_2.png", "items/item_hp.png",       "items/auto-icon.png",
    "items/item_object_frame.png", "ui/common/hp_bar.png",      "ui/common/hp_bg.png",     "ui/icons/rate_icon.png",
    "ui/icons/default_avatar.png"};

TEST(AssetFrames, EveryFrameListLoads) {
    const Atlases& a = Atlases::get();
    for (const std::string& e : a.errors) ADD_FAILURE() << e;
    // The message is built just when the check fails, so front is not called on an empty vector.
    EXPECT_TRUE(a.duplicates.empty()) << "frame defined in two sheets: " << a.duplicates.front();
}

TEST(AssetFrames, EveryNamedFrameIsInASheetLoadedWhenItIsUsed) {
    const Atlases& a = Atlases::get();
    // For in-game frames any sheet will do; the menu names below must also lie in a menu sheet.
    for (const std::string& n : namesOf(kInGameFrames)) {
        EXPECT_TRUE(a.byName.count(n)) << "missing frame " << n;
    }
    for (const std::string& n : kMenuFrameNames) {
        auto it = a.byName.find(n);
        if (it == a.byName.end()) {
            ADD_FAILURE() << "missing frame " << n;
            continue;
        }
        EXPECT_NE(std::find(kMenuSheets.begin(), kMenuSheets.end(), it->second->sheet), kMenuSheets.end())
            << n << " is in " << it->second->sheet << ", which the menus do not load";
    }
}

TEST(AssetFrames, SheetsAreCutToTheirFramesAndFramesLieInsideWithoutOverlap) {
    const Atlases& a = Atlases::get();
    // Any size up to 4096 in steps of 4: GL ES 2.0 draws such sheets without mipmaps.
    auto sizeOk = [](int v) { return v > 0 && v <= 4096 && v % 4 == 0; };
    for (const Sheet& s : a.sheets) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.format, 3);
        EXPECT_EQ(s.texture, s.name + ".png");
        EXPECT_EQ(s.sizeW, s.pixels.w);
        EXPECT_EQ(s.sizeH, s.pixels.h);
        EXPECT_TRUE(sizeOk(s.sizeW) && sizeOk(s.sizeH)) << s.sizeW << "x" << s.sizeH;
        std::vector<const std::pair<const std::string, Frame>*> list;
        for (const auto& kv : s.frames) list.push_back(&kv);
        for (const auto* kv : list) {
            const Frame& f = kv->second;
            // sourceImage copies the rectangle as it lies, so a rotated frame would come out
            // wrong.
            EXPECT_FALSE(f.rotated) << kv->first;
            EXPECT_TRUE(f.x >= 0 && f.y >= 0 && f.w > 0 && f.h > 0 && f.x + f.w <= s.sizeW && f.y + f.h <= s.sizeH)
                << kv->first << " lies outside its sheet";
            // the trimmed box, placed by its offset, stays inside the source box
            const int left = f.sourceW / 2 + f.offsetX - f.w / 2, top = f.sourceH / 2 - f.offsetY - f.h / 2;
            // Uses the corner formula of sourceImage, whose copy has to stay within the source
            // size. A 40 wide box in a 100 wide source allows offsets from -30 to 30.
            EXPECT_TRUE(left >= 0 && top >= 0 && left + f.w <= f.sourceW && top + f.h <= f.sourceH)
                << kv->first << " offset puts it outside its source size";
        }
        for (size_t i = 0; i < list.size(); ++i) {
            for (size_t j = i + 1; j < list.size(); ++j) {
                const Frame &p = list[i]->second, &q = list[j]->second;
                // Two boxes are apart if one ends before the other begins on either axis. Touching
                // edges are fine: a box from 0 with width 10 and one starting at 10 pass.
                const bool apart = p.x + p.w <= q.x || q.x + q.w <= p.x || p.y + p.h <= q.y || q.y + q.h <= p.y;
                EXPECT_TRUE(apart) << list[i]->first << " overlaps " << list[j]->first;
            }
        }
    }
}

int opaqueCount(const Pixels& p) {
    int n = 0;
    // Alpha is every fourth byte from index 3. The threshold leaves out nearly transparent pixels,
    // so a faint haze does not count as a picture.
    for (size_t i = 3; i < p.rgba.size(); i += 4) n += p.rgba[i] > 16;
    return n;
}

TEST(AssetFrames, NoNamedFrameIsBlank) {
    const Atlases& a = Atlases::get();
    std::vector<std::string> all = namesOf(kInGameFrames);
    all.insert(all.end(), kMenuFrameNames.begin(), kMenuFrameNames.end());
    for (const std::string& n : all) {
        if (!a.byName.count(n)) continue;  // reported by the presence test
        EXPECT_GT(opaqueCount(a.sourceImage(n)), 20) << n << " is blank";
    }
}

// Average difference per channel, alpha included, on a scale from 0 to 255. Pictures of different
// size give 1e9, which fails a less-than check but passes a greater-than one, so callers of the
// latter kind need to compare sizes first.
double meanDifference(const Pixels& a, const Pixels& b, bool mirrorB) {
    if (a.w != b.w || a.h != b.h) return 1e9;
    double sum = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            const uint8_t* p = a.at(x, y);
            // Mirroring reads the columns of b from the right: with a width of 10, column 0 is
            // compared with column 9.
            const uint8_t* q = b.at(mirrorB ? a.w - 1 - x : x, y);
            for (int c = 0; c < 4; ++c) sum += std::abs(p[c] - q[c]);
        }
    return sum / (static_cast<double>(a.w) * a.h * 4);
}

// Frame k shows the body banked k degrees; in the 59-frame sets frame 29 + j is the
// left bank of j degrees, the mirror image of frame j.
TEST(AssetFrames, BankSetsTurnAndTheirLeftHalfMirrorsTheRight) {
    const Atlases& a = Atlases::get();
    const struct {
        const char* type;
        // maxBank is the frame of the steepest right bank: 29 in the sets of 30 and 59 frames, 22
        // in the B2 set, which has 23.
        int frames, maxBank;
    } sets[] = {{"A10", 30, 29},    {"F16", 30, 29},    {"F16_orange", 30, 29},  {"F35", 59, 29}, {"Mig29", 59, 29},
                {"heli_1", 59, 29}, {"heli_2", 59, 29}, {"mirage_2000", 59, 29}, {"B2", 23, 22}};
    for (const auto& s : sets) {
        SCOPED_TRACE(s.type);
        auto name = [&](int k) { return std::string("aircrafts/") + s.type + "/frame_" + std::to_string(k) + ".png"; };
        bool present = true;
        for (int k = 0; k < s.frames; ++k) present = present && a.byName.count(name(k));
        // A set with gaps is passed over here, since the presence test reports the missing frames
        // and sourceImage would throw on them.
        if (!present) continue;
        const Pixels level = a.sourceImage(name(0)), banked = a.sourceImage(name(s.maxBank));
        ASSERT_EQ(level.w, banked.w) << "frames of one set must share their source size";
        EXPECT_GT(meanDifference(level, banked, false), 2.0) << "full bank looks like level flight";
        // A bank of one degree has to stay closer to level flight than the full bank, which can
        // catch frames in the wrong order.
        EXPECT_LT(meanDifference(level, a.sourceImage(name(1)), false), meanDifference(level, banked, false));
        if (s.frames == 59) {
            // Samples the shallowest, a middle and the steepest bank: frames 30, 44 and 58 against
            // 1, 15 and 29. The limit of 0.5 leaves room for small differences in drawing.
            for (int j : {1, 15, 29}) {
                EXPECT_LT(meanDifference(a.sourceImage(name(29 + j)), a.sourceImage(name(j)), true), 0.5)
                    << "frame " << 29 + j << " is not the mirror of frame " << j;
            }
        }
    }
}

TEST(LooseImages, RotorHasFiveDistinctPhases) {
    std::vector<Pixels> phases(5);
    for (int k = 0; k < 5; ++k) {
        // ASSERT, because the lines below read pixels that do not exist if the picture fails to
        // load.
        ASSERT_TRUE(loadPng(assetDir() + "/wing/wing_" + std::to_string(k) + ".png", phases[k])) << "wing_" << k;
        EXPECT_EQ(phases[k].w, phases[0].w);
        EXPECT_EQ(phases[k].h, phases[0].h);
        EXPECT_EQ(phases[k].at(0, 0)[3], 0) << "the disc must be transparent around it";
    }
    for (int k = 1; k < 5; ++k) EXPECT_GT(meanDifference(phases[k - 1], phases[k], false), 0.5) << "phase " << k;
}

// Mean difference of two rows over red, green and blue. The width is taken from a, so b has to be
// at least as wide.
double rowDifference(const Pixels& a, int ya, const Pixels& b, int yb) {
    double sum = 0;
    for (int x = 0; x < a.w; ++x)
        for (int c = 0; c < 3; ++c) sum += std::abs(a.at(x, ya)[c] - b.at(x, yb)[c]);
    return sum / (a.w * 3.0);
}

// Tile k + 1 is drawn above tile k, and the first again above the last: each top edge
// must run on into the bottom edge of the tile above it.
TEST(LooseImages, MapTilesCoverTheWidestScreenAndJoinWithoutSeams) {
    const struct {
        const char* set;
        int tiles;
    } sets[] = {{"map_1", 10}, {"map_2", 10}, {"island_1", 5}, {"island_2", 5}, {"pirates", 10}, {"desert", 8},
                {"arctic", 8}, {"jungle", 8}, {"canyon", 8},   {"harbour", 8},  {"volcano", 8},  {"reef", 8}};
    for (const auto& s : sets) {
        SCOPED_TRACE(s.set);
        std::vector<Pixels> tiles(s.tiles);
        for (int k = 0; k < s.tiles; ++k) {
            const std::string path = assetDir() + "/map/" + s.set + "/tiles/frame_" + std::to_string(k) + ".jpg";
            ASSERT_TRUE(loadPng(path, tiles[k])) << path;
            EXPECT_EQ(tiles[k].h, 1024);
            // drawn at twice its size; the widest design space is 1440 units
            EXPECT_GE(tiles[k].w * 2, 1440);
            EXPECT_EQ(tiles[k].w, tiles[0].w);
            EXPECT_EQ(opaqueCount(tiles[k]), tiles[k].w * tiles[k].h) << "tiles must be opaque";
        }
        // Runs after the whole set is loaded, since each tile is held against the next one and the
        // modulo joins the last to the first: with 5 tiles, 4 meets 0.
        for (int k = 0; k < s.tiles; ++k) {
            const Pixels& below = tiles[k];
            const Pixels& above = tiles[(k + 1) % s.tiles];
            const double seam = rowDifference(below, 0, above, above.h - 1);
            const double inside = rowDifference(below, 0, below, 1);
            const double unrelated = rowDifference(below, 0, below, below.h - 1);
            // The step across the seam is judged by the step between two neighbouring rows inside
            // the tile: if that is 2.0, anything below 10.0 is allowed. The added 4 keeps very
            // even tiles, where `inside` is close to 0, from failing on small noise. The unrelated
            // figure is for the message.
            EXPECT_LT(seam, 3 * inside + 4)
                << "seam above tile " << k << " (unrelated rows differ by " << unrelated << ")";
        }
        EXPECT_GT(meanDifference(tiles[0], tiles[1], false), 5.0) << "tiles should not repeat one picture";
    }
}

class Sounds : public ::testing::Test {
protected:
    // Runs once for the suite. Mix_LoadWAV converts each effect to the format opened here, so the
    // byte limit in EveryEffectDecodes depends on these arguments.
    static void SetUpTestSuite() {
        // Decoding needs no device; keep whatever driver the caller chose.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        SDL_SetMainReady();
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_EQ(Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024), 0) << Mix_GetError();
        Mix_Init(MIX_INIT_MP3);
    }
    static void TearDownTestSuite() {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_Quit();
    }
};

TEST_F(Sounds, EveryEffectDecodes) {
    for (const char* n :
         {"explosion", "explosion_2", "reset", "missile", "arrow", "move", "click", "click_2", "win", "warning"}) {
        const std::string path = assetDir() + "/sounds/" + n + ".mp3";
        // alen is in bytes after conversion: 44100 samples of 4 bytes are 176400 a second, and a
        // 25th of that, 7056 bytes, is 40 ms.
        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        ASSERT_NE(chunk, nullptr) << path << ": " << Mix_GetError();
        // at least 40 ms of sound at 44.1 kHz, 16-bit stereo
        EXPECT_GT(chunk->alen, 44100u * 4 / 25) << path;
        Mix_FreeChunk(chunk);
    }
}

TEST_F(Sounds, BackgroundTracksPlayForAtLeastAMinute) {
    for (const char* n : {"bg_0", "bg_1"}) {
        const std::string path = assetDir() + "/sounds/" + n + ".mp3";
        Mix_Music* music = Mix_LoadMUS(path.c_str());
        ASSERT_NE(music, nullptr) << path << ": " << Mix_GetError();
        EXPECT_EQ(Mix_GetMusicType(music), MUS_MP3);
        EXPECT_GE(Mix_MusicDuration(music), 60.0) << path;
        Mix_FreeMusic(music);
    }
}

TEST(AssetBuild, OutputStaysUnderOneHundredMegabytes) {
    // Counts only what the generator writes (the sheets, tiles, rotor and sounds).
    uint64_t total = 0;
    for (const char* sub : {"map", "wing", "sounds"}) total += folderBytes(assetDir() + "/" + sub);
    // Goes by the sheets that loaded; EveryFrameListLoads reports the ones that did not. Each
    // counts with its picture and its frame list.
    for (const Sheet& s : Atlases::get().sheets) {
        total +=
            readBytes(assetDir() + "/" + s.texture).size() + readBytes(assetDir() + "/" + s.name + ".plist").size();
    }
    EXPECT_LT(total, 100u * 1000 * 1000);
}

// Generating a group again from scratch gives the bytes the build produced.
TEST(AssetBuild, RegeneratingGivesIdenticalBytes) {
    const std::string tool = assetgenPath();
    // Prebuilt assets come without the generator, and then there is nothing to compare with, so
    // the test is skipped and not failed.
    if (!fileExists(tool)) GTEST_SKIP() << "no assetgen at " << tool << " (prebuilt assets)";
    // mkdtemp writes the real name over the X's, so this has to be an array and not a pointer to a
    // literal.
    char tmpl[] = "/tmp/brontel_assets_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    const struct {
        const char* group;
        std::vector<std::string> files;
    } cases[] = {
        {"aircrafts_4", {"aircrafts_4.png", "aircrafts_4.plist"}},
        {"tiles_island_2", {"map/island_2/tiles/frame_0.jpg", "map/island_2/tiles/frame_4.jpg"}},
        // per-pixel ground, row caches and drawn features together
        {"tiles_harbour", {"map/harbour/tiles/frame_0.jpg", "map/harbour/tiles/frame_7.jpg"}},
        {"sfx", {"sounds/explosion.mp3", "sounds/win.mp3"}},
    };
    for (const auto& c : cases) {
        const std::string cmd = "'" + tool + "' --out '" + dir + "' --group " + c.group + " > /dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        for (const std::string& f : c.files) {
            if (!fileExists(assetDir() + "/" + f)) continue;  // group left out of this build
            const std::vector<char> fresh = readBytes(dir + "/" + f);
            // readBytes gives an empty vector for a file the tool did not write, so this tells a
            // missing file from a differing one.
            EXPECT_FALSE(fresh.empty()) << f;
            // Compared inside EXPECT_TRUE so that a failure prints the file name and not the bytes
            // of both files.
            EXPECT_TRUE(fresh == readBytes(assetDir() + "/" + f)) << f << " differs between two runs";
        }
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}

// A second run over its own output rewrites nothing, so nothing downstream rebuilds.
TEST(AssetBuild, RunningAgainLeavesUnchangedFilesUntouched) {
    const std::string tool = assetgenPath();
    if (!fileExists(tool)) GTEST_SKIP() << "no assetgen at " << tool << " (prebuilt assets)";
    char tmpl[] = "/tmp/brontel_assets_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl, file = dir + "/bullet.png";
    const std::string cmd = "'" + tool + "' --out '" + dir + "' --group bullet > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    struct stat first, second;
    // Makes sure the first run wrote the file; touch would otherwise create an empty one and hide
    // that.
    ASSERT_EQ(stat(file.c_str(), &first), 0);
    // push the file's time back so a rewrite would show even within the same second
    const std::string touch = "touch -d '2001-01-01 00:00:00' '" + file + "'";
    ASSERT_EQ(std::system(touch.c_str()), 0);
    // Read again after the touch, so `first` holds the old time that a rewrite by the second run
    // would replace.
    ASSERT_EQ(stat(file.c_str(), &first), 0);
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_EQ(stat(file.c_str(), &second), 0);
    EXPECT_EQ(first.st_mtime, second.st_mtime);
    std::system(("rm -rf '" + dir + "'").c_str());
}

// ---- layouts: authored JSON under the source assets, pictures from the generated ones ----

std::string sourceAssetDir() {
    if (const char* env = std::getenv("BRONTEL_SOURCE_DIR")) return std::string(env) + "/assets";
    return std::string(BRONTEL_TEST_SOURCE_DIR) + "/assets";
}

struct LayoutCase {
    const char* file;
    std::vector<std::string> sheets;  // frame lists registered when the layout is loaded
    std::vector<std::string> paths;   // names as the game looks them up, each below the one before
};

// Popups that the stage, rank and game layouts all have to hold; the loading and home layouts are
// not asked for them.
std::vector<std::string> popupPaths() {
    return {"view/popups/okPopup/tf",
            "view/popups/okPopup/okBtn",
            "view/popups/yesNoPopup/tf",
            "view/popups/yesNoPopup/yesBtn",
            "view/popups/yesNoPopup/noBtn",
            "view/popups/namePopup/nameTf",
            "view/popups/namePopup/yesBtn",
            "view/popups/namePopup/noBtn",
            "view/popups/ratingPopup/yesBtn",
            "view/popups/ratingPopup/noBtn",
            "view/popups/loadingPopup/textCon/loadingIcon"};
}

// Used both for looking up widgets and for loading through the engine, so a layout added here gets
// both checks. A path segment may skip levels, as findPath looks anywhere below the previous one.
std::vector<LayoutCase> layoutCases() {
    std::vector<LayoutCase> cases;
    // No sheets are given, so the pictures of this layout have to be loose files.
    cases.push_back(
        {"LoadingScene", {}, {"view/bg", "view/logo", "view/textCon/percentTf", "view/textCon/loadingIcon"}});

    LayoutCase home{"HomeScene", kMenuSheets, {"view/bg", "view/logo", "view/f35"}};
    for (const char* b :
         {"easyBtn", "hardBtn", "rankBtn", "rateBtn", "shareBtn", "tutorialBtn", "soundBtn", "musicBtn"})
        home.paths.push_back(std::string("view/btnCon/") + b);
    for (const char* b : {"easyBtn", "hardBtn"})
        for (int i = 0; i < 3; ++i)
            home.paths.push_back(std::string("view/btnCon/") + b + "/tf/icon" + std::to_string(i) + "/hl");
    for (const char* p : {"soundBtn/soundOn", "soundBtn/soundOff", "musicBtn/musicOn", "musicBtn/musicOff"})
        home.paths.push_back(std::string("view/btnCon/") + p);
    cases.push_back(home);

    LayoutCase stage{"StageScene", kMenuSheets, {"view/bg", "view/panel/backBtn", "view/panel/scrollView"}};
    for (int i = 0; i < 12; ++i) {
        const std::string e = "view/panel/scrollView/stage" + std::to_string(i);
        for (const char* c : {"/stage/tf", "/stage/markIcon", "/lockIcon", "/playBtn", "/bossPlayBtn"})
            stage.paths.push_back(e + c);
        for (int j = 0; j < 3; ++j) stage.paths.push_back(e + "/starCon/star" + std::to_string(j) + "/star");
    }
    for (const std::string& p : popupPaths()) stage.paths.push_back(p);
    cases.push_back(stage);

    LayoutCase rank{"RankScene",
                    kMenuSheets,
                    {"view/bg", "view/panel/userInfo/rankTf", "view/panel/userInfo/scoreTf",
                     "view/panel/btnCon/backBtn", "view/panel/btnCon/weeklyBtn", "view/panel/btnCon/allTimeBtn"}};
    // Both lists carry a baseItem with the same children, so the area's name is needed to tell
    // them apart.
    for (const char* area : {"uiScoreView", "uiAllTimeScoreView"})
        for (const char* c : {"rankTf", "usernameTf", "scoreTf", "avatar"})
            rank.paths.push_back(std::string("view/panel/") + area + "/baseItem/" + c);
    for (const std::string& p : popupPaths()) rank.paths.push_back(p);
    cases.push_back(rank);

    LayoutCase game{"GameScene", kMenuSheets, {}};
    for (const char* c : {"timeBg", "timeTf", "scoreTf", "hpTf"})
        game.paths.push_back(std::string("view/gameInfoCon/") + c);
    for (const char* c : {"stageTf", "pauseBtn", "resetBtn", "nextBtn", "backBtn"})
        game.paths.push_back(std::string("view/debugCon/") + c);
    game.paths.push_back("view/contextBtns/pauseBtn");
    for (const char* c : {"backBtn", "resumeBtn", "replayBtn", "soundBtn/soundOn", "soundBtn/soundOff",
                          "musicBtn/musicOn", "musicBtn/musicOff"})
        game.paths.push_back(std::string("view/popups/pausePopup/") + c);
    for (const char* c : {"itemCon/bg", "itemCon/icon", "indicator1/arrowCon/arrow", "indicator2"})
        game.paths.push_back(std::string("view/itemSlotCon/") + c);
    for (int i = 0; i < 3; ++i) game.paths.push_back("view/itemSlotCon/slot" + std::to_string(i) + "/activeSprite");
    for (const char* c : {"bossReplayBtn", "replayBtn", "rankBtn", "nextBtn", "lose"})
        game.paths.push_back(std::string("view/resultCon/resultPopup/") + c);
    for (const char* c : {"bestTimeTf", "bestScoreTf", "scoreTf", "bonusTf", "finalScoreTf", "totalScoreTf", "timeTf"})
        game.paths.push_back(std::string("view/resultCon/resultPopup/win/") + c);
    for (int j = 0; j < 3; ++j)
        game.paths.push_back("view/resultCon/resultPopup/win/starCon/star" + std::to_string(j) + "/star");
    for (const char* m : {"tuto_1", "tuto_2", "tuto_3", "tuto_4", "msg_1", "msg_2", "msg_3", "msg_4"})
        game.paths.push_back(std::string("view/") + m);
    for (const char* c : {"msg_1/yesBtn", "msg_1/countTf", "msg_2/tf", "msg_3/tf"})
        game.paths.push_back(std::string("view/") + c);
    for (const std::string& p : popupPaths()) game.paths.push_back(p);
    cases.push_back(game);
    return cases;
}

bool readLayout(const std::string& file, nlohmann::json& out, std::string& error) {
    const std::string path = sourceAssetDir() + "/layouts/" + file + ".json";
    const std::vector<char> bytes = readBytes(path);
    if (bytes.empty()) {
        error = path + ": missing";
        return false;
    }
    // The last argument turns exceptions off, so bad JSON comes back as a discarded value and is
    // reported with its path.
    out = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (out.is_discarded()) {
        error = path + ": not valid JSON";
        return false;
    }
    return true;
}

// Depth-first search for `name` below `node`, the way the game finds its widgets.
const nlohmann::json* findBelow(const nlohmann::json& node, const std::string& name) {
    if (!node.contains("children")) return nullptr;
    // A child is tested before its own subtree and the subtree before the next sibling, so a deep
    // match under the first child wins over a direct second child. The node itself is not tested,
    // and the result points into the document, which must outlive it.
    for (const auto& c : node["children"]) {
        if (c.value("name", "") == name) return &c;
        if (const nlohmann::json* deeper = findBelow(c, name)) return deeper;
    }
    return nullptr;
}

const nlohmann::json* findPath(const nlohmann::json& root, const std::string& path) {
    const nlohmann::json* at = &root;
    size_t from = 0;
    while (from <= path.size()) {
        const size_t slash = path.find('/', from);
        const std::string part = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        // For "view/panel/backBtn" this finds view below the root, then panel anywhere below that,
        // then backBtn. The first match of a segment is final: if the rest is not below it, the
        // result is null even when another widget of that name would fit.
        at = findBelow(*at, part);
        if (!at || slash == std::string::npos) return at;
        from = slash + 1;
    }
    return at;
}

void visitWidgets(const nlohmann::json& w, const std::string& path,
                  const std::function<void(const nlohmann::json&, const std::string&)>& fn) {
    fn(w, path);
    if (w.contains("children") && w["children"].is_array())
        for (const auto& c : w["children"]) visitWidgets(c, path + "/" + c.value("name", c.value("type", "?")), fn);
}

TEST(Layouts, EveryLayoutHoldsTheWidgetsTheGameLooksUp) {
    for (const LayoutCase& c : layoutCases()) {
        SCOPED_TRACE(c.file);
        nlohmann::json doc;
        std::string error;
        ASSERT_TRUE(readLayout(c.file, doc, error)) << error;
        EXPECT_EQ(doc.value("version", 1), 1);
        ASSERT_TRUE(doc.contains("root") && doc["root"].is_object());
        // EXPECT and not ASSERT, so one run lists every missing widget of the layout.
        for (const std::string& p : c.paths) EXPECT_NE(findPath(doc["root"], p), nullptr) << "no widget " << p;
    }
}

// The help and information messages carry their words in the layout.
TEST(Layouts, MessagesAndButtonsHaveEnglishText) {
    nlohmann::json doc;
    std::string error;
    ASSERT_TRUE(readLayout("GameScene", doc, error)) << error;
    for (const char* m : {"tuto_1", "tuto_2", "tuto_3", "tuto_4", "msg_1", "msg_4"}) {
        const nlohmann::json* tf = findPath(doc["root"], std::string("view/") + m + "/tf");
        ASSERT_NE(tf, nullptr) << m;
        const std::string text = tf->value("text", "");
        EXPECT_GE(text.size(), 10u) << m << " has no message";
        // Printable ASCII and line breaks pass. The bytes of other UTF-8 characters are 128 and
        // up, or negative where char is signed, and fail either way.
        EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char ch) { return ch == '\n' || (ch >= 32 && ch < 127); }))
            << m;
    }
    for (const LayoutCase& c : layoutCases()) {
        ASSERT_TRUE(readLayout(c.file, doc, error)) << error;
        visitWidgets(doc["root"], "root", [&](const nlohmann::json& w, const std::string& path) {
            // A button without titleText is fine; one that has the key must not leave it empty.
            if (w.value("type", "") == "Button" && w.contains("titleText")) {
                EXPECT_FALSE(w["titleText"].get<std::string>().empty()) << c.file << " " << path;
            }
        });
    }
}

// ---- the engine's own readers accept what the generator and the layout files hold ----

class EngineReadsAssets : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Two folders are needed, as the pictures come from the generated assets and the layouts
        // from the source tree.
        engine::FileUtils::getInstance().setSearchPaths({assetDir(), sourceAssetDir()});
    }
    void TearDown() override {
        // Caches and search paths are shared by the whole process, so they are emptied here to
        // keep one test's sheets from covering for another's. The base class goes last, the
        // reverse of SetUp.
        engine::SpriteFrameCache::getInstance().removeAll();
        engine::TextureCache::getInstance().removeAllTextures();
        engine::FileUtils::getInstance().reset();
        EngineFixture::TearDown();
    }
    static void registerSheets(const std::vector<std::string>& sheets) {
        for (const std::string& s : sheets) {
            std::string error;
            ASSERT_TRUE(engine::SpriteFrameCache::getInstance().addSpriteFramesWithFile(s + ".plist", &error)) << error;
        }
    }
};

TEST_F(EngineReadsAssets, FrameListsRegisterTheSameFramesAtTheirSourceSize) {
    std::vector<std::string> all = kMenuSheets;
    all.insert(all.end(), kGameSheets.begin(), kGameSheets.end());
    registerSheets(all);
    auto& cache = engine::SpriteFrameCache::getInstance();
    const Atlases& a = Atlases::get();
    for (const Sheet& s : a.sheets) {
        // Equal counts plus a lookup of each name mean that the engine reads the same set as
        // loadSheet, with nothing dropped or added.
        EXPECT_EQ(cache.frameNamesOf(s.name + ".plist").size(), s.frames.size()) << s.name;
        for (const auto& kv : s.frames) {
            const engine::SpriteFrame* f = cache.getSpriteFrameByName(kv.first);
            ASSERT_NE(f, nullptr) << kv.first;
            // a sprite is as big as the untrimmed picture, whatever the packer cut away
            EXPECT_EQ(f->getOriginalSize().width, kv.second.sourceW) << kv.first;
            EXPECT_EQ(f->getOriginalSize().height, kv.second.sourceH) << kv.first;
        }
    }
}

TEST_F(EngineReadsAssets, EveryLayoutLoadsWithAllItsPicturesAndNoUnknownKeys) {
    for (const LayoutCase& c : layoutCases()) {
        SCOPED_TRACE(c.file);
        // Without this, sheets left from the layout before could supply a picture that this
        // layout's own list lacks.
        engine::SpriteFrameCache::getInstance().removeAll();
        registerSheets(c.sheets);
        engine::ui::LayoutLoader::Report report;
        engine::Node* root = engine::ui::LayoutLoader::load(std::string(c.file) + ".csb", &report);
        EXPECT_NE(root, nullptr) << report.error;
        for (const std::string& w : report.warnings) ADD_FAILURE() << w;
    }
}

}  // namespace
