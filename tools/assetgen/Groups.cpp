/*
 * Turns each asset into a named unit of work that can be run by itself. makeGroups pairs a group
 * name with a lambda that renders its images or sounds and hands them to Output, mostly packed
 * into an Atlas of the same name, otherwise as separate PNG, JPEG or MP3 files. Building the list
 * draws nothing: the rendering happens when a group's generate is called. The list is built once
 * and shared, and findGroup looks up a single entry in it.
 */
#include "Groups.h"

#include "Aircraft.h"
#include "Atlas.h"
#include "Audio.h"
#include "Effects.h"
#include "Icon.h"
#include "MenuArt.h"
#include "Random.h"
#include "Terrain.h"

namespace assetgen {

namespace {

// Packs the frames of every aircraft assigned to this sheet. Only the level pose and the banks to
// one side are rendered; the other side is made by mirroring, so a set's frames must not exceed 2
// * maxBank + 1 or the index runs past the rendered poses.
void aircraftSheet(Output& out, const std::string& sheet) {
    Atlas atlas(sheet);
    for (const AircraftSet& set : aircraftSets()) {
        if (set.sheet != sheet) continue;
        std::vector<Rgba> right;
        for (int k = 0; k <= set.maxBank; ++k) right.push_back(renderAircraft(set.type, k));
        for (int f = 0; f < set.frames; ++f) {
            const std::string name = "aircrafts/" + set.type + "/frame_" + std::to_string(f) + ".png";
            // With maxBank 7 and 15 frames, frames 0 to 7 are the rendered poses, frame 8 is pose
            // 1 mirrored and frame 14 is pose 7 mirrored. Pose 0 is not repeated.
            atlas.add(name, f <= set.maxBank ? right[f] : mirrorX(right[f - set.maxBank]));
        }
    }
    atlas.write(out);
}

void sheetOf(Output& out, const std::string& sheet, const std::vector<NamedImage>& images) {
    Atlas atlas(sheet);
    for (const NamedImage& n : images) atlas.add(n.name, n.image);
    atlas.write(out);
}

// Takes the half-open range from..to, so 0..24 and 24..48 split 48 frames without a gap or a
// repeat. Both ends must lie within the vector.
std::vector<NamedImage> slice(std::vector<NamedImage> all, size_t from, size_t to) {
    return std::vector<NamedImage>(all.begin() + static_cast<long>(from), all.begin() + static_cast<long>(to));
}

// Renders all 48 frames on every call. The two groups that share this animation call it
// independently, so the fixed arguments and seed must stay common to both halves.
std::vector<NamedImage> bigExplosion() {
    return explosionFrames("effects/explode_1/big_explode_", 48, 384, 70, seedOf("big_explode"), true);
}

std::vector<Group> makeGroups() {
    std::vector<Group> g;
    for (int i = 1; i <= 9; ++i) {
        const std::string sheet = "aircrafts_" + std::to_string(i);
        // The sheet name is captured by value because the lambda runs long after this loop's local
        // string is gone.
        g.push_back({sheet, [sheet](Output& out) { aircraftSheet(out, sheet); }});
    }
    g.push_back({"military_1", [](Output& out) {
                     Atlas atlas("military_1");
                     atlas.add("military/military_1.png", renderSupportBomber());
                     atlas.write(out);
                 }});
    g.push_back({"bullet", [](Output& out) { sheetOf(out, "bullet", projectiles()); }});
    g.push_back({"base_effect", [](Output& out) {
                     std::vector<NamedImage> all = missileTailFrames();
                     for (auto& n : missileSmokeFrames("effects/missile_smoke_1/missile_smoke_", false))
                         all.push_back(n);
                     for (auto& n : missileSmokeFrames("effects/missile_smoke_2/missile_smoke_", true))
                         all.push_back(n);
                     // Smoke set 1 is drawn with dark off and set 2 with dark on; both join the
                     // tails and this single frame in one sheet.
                     all.push_back({"effects/damage_explode/frame_0.png", damageExplode()});
                     sheetOf(out, "base_effect", all);
                 }});
    g.push_back({"effect_1", [](Output& out) {
                     sheetOf(
                         out, "effect_1",
                         explosionFrames("effects/explode_0/normal_explode_", 26, 256, 40, seedOf("normal"), false));
                 }});
    g.push_back({"effect_2", [](Output& out) {
                     sheetOf(out, "effect_2",
                             explosionFrames("effects/explode_small/frame_", 26, 160, 24, seedOf("small"), false));
                 }});
    // This group and the next each keep one half of the big explosion, so either can be
    // regenerated without the other.
    g.push_back({"effect_3", [](Output& out) { sheetOf(out, "effect_3", slice(bigExplosion(), 0, 24)); }});
    g.push_back({"effect_4", [](Output& out) { sheetOf(out, "effect_4", slice(bigExplosion(), 24, 48)); }});
    g.push_back({"effect_5", [](Output& out) { sheetOf(out, "effect_5", cloudFrames()); }});
    g.push_back({"bullet_impact", [](Output& out) { sheetOf(out, "bullet_impact", bulletImpactFrames()); }});
    g.push_back({"common", [](Output& out) {
                     sheetOf(out, "common", commonFrames());
                     // The same three pictures also go into the common sheet under ui/common;
                     // these are separate files under ui/loading.
                     out.writePng("ui/loading/bg.png", menuBackgroundImage());
                     out.writePng("ui/loading/logo.png", logoImage());
                     out.writePng("ui/loading/loading_icon.png", loadingIconImage());
                 }});
    g.push_back({"ui", [](Output& out) { sheetOf(out, "ui", uiFrames()); }});
    // The window's and the desktop's icon, in the sizes a desktop's icon theme looks for.
    g.push_back({"icon", [](Output& out) {
                     for (int size : {48, 128, 256})
                         out.writePng("icons/brontel_" + std::to_string(size) + ".png", appIcon(size));
                 }});
    g.push_back({"game_items", [](Output& out) { sheetOf(out, "game_items", itemFrames()); }});
    g.push_back({"wing", [](Output& out) {
                     for (const NamedImage& n : rotorFrames()) out.writePng(n.name, n.image);
                 }});
    for (const TileSet& set : tileSets()) {
        // The whole tile set is copied into the lambda, so generate does not depend on the loop's
        // reference.
        g.push_back({"tiles_" + set.name, [set](Output& out) {
                         for (int k = 0; k < set.tiles; ++k) {
                             // Opaque ground: JPEG is a fraction of the PNG on disk.
                             out.writeJpeg("map/" + set.name + "/tiles/frame_" + std::to_string(k) + ".jpg",
                                           renderTile(set.name, k, set.tiles), kTileJpegQuality);
                         }
                     }});
    }
    for (int i = 0; i < 2; ++i) {
        g.push_back({"music_" + std::to_string(i), [i](Output& out) {
                         out.writeBytes("sounds/bg_" + std::to_string(i) + ".mp3", encodeMp3(backgroundTrack(i), 128));
                     }});
    }
    g.push_back({"sfx", [](Output& out) {
                     for (const std::string& n : soundEffectNames()) {
                         out.writeBytes("sounds/" + n + ".mp3", encodeMp3(soundEffect(n), 128));
                     }
                 }});
    return g;
}

}  // namespace

// The function-local static is built on the first call and lives until the program exits, so
// references and pointers into it stay valid.
const std::vector<Group>& groups() {
    static const std::vector<Group> all = makeGroups();
    return all;
}

// Needs an exact name match and returns the first one, so group names have to be unique. An
// unknown name gives nullptr, which the caller must check; the pointer belongs to the shared list
// and must not be deleted.
const Group* findGroup(const std::string& name) {
    for (const Group& g : groups()) {
        if (g.name == name) return &g;
    }
    return nullptr;
}

}  // namespace assetgen
