/*
 * Turns plist frame lists into named SpriteFrames and keeps them for lookup. Loading has two
 * stages: parsePlist fills a plain vector of ParsedFrame without touching the cache, then the
 * loader settles on a texture and registers the frames, so a list that fails halfway adds nothing.
 * frames_ holds the frames by name, aliases included, while plists_ remembers which names each
 * source brought in, for the loaded check and for removal. generation_ moves along with changes to
 * frames_.
 */
#include "engine/render/SpriteFrameCache.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <pugixml.hpp>

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/TextureCache.h"

namespace engine {

namespace {

// Plist dict: key -> value element.
std::map<std::string, pugi::xml_node> dictEntries(const pugi::xml_node& dict) {
    // The value is whatever node follows the key, which works because pugixml drops
    // whitespace-only text by default. A repeated key keeps its last value, and a trailing key
    // without a value is left out.
    std::map<std::string, pugi::xml_node> out;
    for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key")) {
        pugi::xml_node v = k.next_sibling();
        if (v) out[k.child_value()] = v;
    }
    return out;
}

// Reads the numbers of "{x,y}" or "{{x,y},{w,h}}"; false unless exactly `count` are found.
bool parseNumbers(const char* text, float* out, int count) {
    // Braces, commas, blanks and tabs are skipped alike, so nesting is not checked:
    // "{{2,4},{30,40}}" gives 2, 4, 30, 40. The n >= count test stops a surplus number before it
    // is written past out; on failure out may already be partly filled.
    int n = 0;
    const char* p = text;
    while (*p) {
        if (*p == '{' || *p == '}' || *p == ',' || *p == ' ' || *p == '\t') {
            ++p;
            continue;
        }
        char* end = nullptr;
        float v = std::strtof(p, &end);
        if (end == p || !std::isfinite(v) || n >= count) return false;
        out[n++] = v;
        p = end;
    }
    return n == count;
}

struct Reader {
    const std::string& source;
    std::string error;

    // Keeps the first message only; later failures do not overwrite it until error is cleared. The
    // false result lets a caller fail and return in one expression.
    bool fail(const std::string& why) {
        if (error.empty()) error = "frame list '" + source + "': " + why;
        return false;
    }
    // An optional key that is missing succeeds and leaves out as it was, so the caller's initial
    // value acts as the default. A key that is present must hold a finite number even when
    // optional.
    bool number(const std::map<std::string, pugi::xml_node>& d, const char* key, float& out, bool required = true) {
        auto it = d.find(key);
        if (it == d.end()) return !required || fail(std::string("missing \"") + key + "\"");
        std::string tag = it->second.name();
        if (tag != "integer" && tag != "real") return fail(std::string("\"") + key + "\" is not a number");
        char* end = nullptr;
        const char* text = it->second.child_value();
        out = std::strtof(text, &end);
        if (end == text || !std::isfinite(out)) return fail(std::string("\"") + key + "\" is not a number");
        return true;
    }
    bool pair(const std::map<std::string, pugi::xml_node>& d, const char* key, float* out, bool required = true) {
        auto it = d.find(key);
        if (it == d.end()) return !required || fail(std::string("missing \"") + key + "\"");
        if (!parseNumbers(it->second.child_value(), out, 2))
            return fail(std::string("\"") + key + "\" is not a {x,y} pair");
        return true;
    }
    bool rect(const std::map<std::string, pugi::xml_node>& d, const char* key, float* out) {
        auto it = d.find(key);
        if (it == d.end()) return fail(std::string("missing \"") + key + "\"");
        if (!parseNumbers(it->second.child_value(), out, 4))
            return fail(std::string("\"") + key + "\" is not a {{x,y},{w,h}} rectangle");
        return true;
    }
    // Plist booleans carry their value in the element's name, not its text; a missing key reads as
    // false.
    bool flag(const std::map<std::string, pugi::xml_node>& d, const char* key) {
        auto it = d.find(key);
        return it != d.end() && std::string(it->second.name()) == "true";
    }
};

struct ParsedFrame {
    std::string name;
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size original;
    std::vector<std::string> aliases;
};

// Checks the XML, the top dict, the frames dict and the format, then each frame in document order,
// stopping at the first error. On failure frames may still contain entries read earlier, so
// callers must not use them.
bool parsePlist(const std::string& xml, const std::string& source, std::vector<ParsedFrame>& frames,
                std::string& textureName, std::string& error) {
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    Reader r{source, {}};
    if (!parsed) {
        r.fail(std::string("not valid XML (") + parsed.description() + ")");
        error = r.error;
        return false;
    }
    pugi::xml_node root = doc.child("plist").child("dict");
    if (!root) {
        r.fail("no top-level <plist><dict>");
        error = r.error;
        return false;
    }
    auto top = dictEntries(root);
    auto framesIt = top.find("frames");
    if (framesIt == top.end() || std::string(framesIt->second.name()) != "dict") {
        r.fail("no \"frames\" dictionary");
        error = r.error;
        return false;
    }
    int format = 0;
    auto metaIt = top.find("metadata");
    if (metaIt != top.end()) {
        auto meta = dictEntries(metaIt->second);
        float f = 0.f;
        if (meta.count("format") && r.number(meta, "format", f)) {
            // Checked as a number first: a cast of a value outside int's range is undefined.
            if (f < 0.f || f > 3.f || f != std::floor(f))
                r.fail("unsupported format " + std::string(meta["format"].child_value()));
            else
                format = static_cast<int>(f);
        }
        auto tex = meta.find("textureFileName");
        if (tex == meta.end()) tex = meta.find("realTextureFileName");
        if (tex != meta.end()) textureName = tex->second.child_value();
    }
    if (!r.error.empty()) {
        error = r.error;
        return false;
    }
    if (format < 0 || format > 3) {
        r.fail("unsupported format " + std::to_string(format));
        error = r.error;
        return false;
    }

    pugi::xml_node framesDict = framesIt->second;
    for (pugi::xml_node k = framesDict.child("key"); k; k = k.next_sibling("key")) {
        pugi::xml_node v = k.next_sibling();
        ParsedFrame pf;
        pf.name = k.child_value();
        if (!v || std::string(v.name()) != "dict") {
            r.fail("frame \"" + pf.name + "\" is not a dictionary");
            break;
        }
        auto d = dictEntries(v);
        float rc[4] = {}, off[2] = {}, src[2] = {};
        bool ok = true;
        if (format == 0) {
            float w = 0, h = 0, ow = 0, oh = 0;
            ok = r.number(d, "x", rc[0]) && r.number(d, "y", rc[1]) && r.number(d, "width", w) &&
                 r.number(d, "height", h) && r.number(d, "offsetX", off[0], false) &&
                 r.number(d, "offsetY", off[1], false) && r.number(d, "originalWidth", ow, false) &&
                 r.number(d, "originalHeight", oh, false);
            rc[2] = w;
            rc[3] = h;
            src[0] = std::fabs(ow);
            src[1] = std::fabs(oh);
        } else if (format == 1 || format == 2) {
            ok = r.rect(d, "frame", rc) && r.pair(d, "offset", off, false) && r.pair(d, "sourceSize", src, false);
            pf.rotated = format == 2 && r.flag(d, "rotated");
        } else {
            ok = r.rect(d, "textureRect", rc) && r.pair(d, "spriteOffset", off, false) &&
                 r.pair(d, "spriteSourceSize", src, false);
            // spriteSize, when present, replaces the size from textureRect while the origin is
            // kept: {{2,2},{40,30}} with {30,40} yields 2, 2, 30, 40.
            float size[2];
            if (ok && d.count("spriteSize") && r.pair(d, "spriteSize", size)) {
                rc[2] = size[0];
                rc[3] = size[1];
            }
            // A malformed spriteSize leaves ok true but records an error, so the error slot is
            // checked as well. It was empty when this frame began.
            ok = ok && r.error.empty();
            pf.rotated = r.flag(d, "textureRotated");
            auto al = d.find("aliases");
            if (al != d.end())
                for (pugi::xml_node a = al->second.child("string"); a; a = a.next_sibling("string"))
                    pf.aliases.emplace_back(a.child_value());
        }
        // Rewraps the message so it names the frame: the text after the list prefix is cut out,
        // and error is cleared because fail keeps an earlier message. For a frame "hero", 'missing
        // "x"' becomes 'frame "hero": missing "x"' behind the same prefix.
        if (!ok) {
            std::string why = r.error.substr(r.error.find("': ") + 3);
            r.error.clear();
            r.fail("frame \"" + pf.name + "\": " + why);
            break;
        }
        if (rc[2] <= 0.f || rc[3] <= 0.f) {
            r.fail("frame \"" + pf.name + "\" has an empty rectangle");
            break;
        }
        pf.rect = Rect(rc[0], rc[1], rc[2], rc[3]);
        pf.offset = Vec2(off[0], off[1]);
        pf.original = Size(src[0], src[1]);
        frames.push_back(std::move(pf));
    }
    if (!r.error.empty()) {
        error = r.error;
        return false;
    }
    return true;
}

std::string directoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool report(const std::string& message, std::string* error) {
    if (error)
        *error = message;
    else
        Log::warning("%s", message.c_str());
    return false;
}

}  // namespace

SpriteFrameCache& SpriteFrameCache::getInstance() {
    static SpriteFrameCache instance;
    return instance;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plistPath, std::string* error) {
    return addSpriteFramesWithFile(plistPath, nullptr, error);
}

// A path already in plists_ succeeds at once, and a texture passed with it is then ignored. Both
// maps are written only after parsing and the texture lookup succeed, so a failed load can be
// tried again.
bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plistPath, Texture* texture, std::string* error) {
    if (isPlistLoaded(plistPath)) return true;
    std::string xml, why;
    if (!FileUtils::getInstance().readFile(plistPath, xml, &why))
        return report(why.empty() ? "frame list '" + plistPath + "' cannot be read" : why, error);

    std::vector<ParsedFrame> frames;
    std::string textureName;
    if (!parsePlist(xml, plistPath, frames, textureName, why)) return report(why, error);

    RefPtr<Texture> tex = texture;
    if (!tex) {
        if (textureName.empty()) {
            // A dot counts as an extension only after the last slash: "ui/hud.plist" gives
            // "hud.png", and "ui.v2/hud" keeps its whole name and also gives "hud.png". The
            // directory is cut off because the lookup below adds it again.
            size_t dot = plistPath.find_last_of('.');
            size_t slash = plistPath.find_last_of('/');
            std::string stem = (dot == std::string::npos || (slash != std::string::npos && dot < slash))
                                   ? plistPath
                                   : plistPath.substr(0, dot);
            textureName = stem + ".png";
            size_t s = textureName.find_last_of('/');
            if (s != std::string::npos) textureName = textureName.substr(s + 1);
        }
        FileUtils& fu = FileUtils::getInstance();
        std::string found;
        for (const std::string& candidate : {directoryOf(plistPath) + textureName, textureName}) {
            found = fu.fullPathForFilename(candidate);
            if (!found.empty()) break;
        }
        if (found.empty())
            return report("frame list '" + plistPath + "': texture '" + textureName + "' not found", error);
        tex = TextureCache::getInstance().addImage(found);
        if (!tex) return report("frame list '" + plistPath + "': texture '" + found + "' cannot be decoded", error);
    }

    // Indexing creates the entry even if the list has no frames, so an empty plist still counts as
    // loaded. The reference stays valid through the loop because nothing else is inserted into
    // plists_.
    std::vector<std::string>& names = plists_[plistPath];
    for (const ParsedFrame& pf : frames) {
        SpriteFrame* f = SpriteFrame::create(tex.get(), pf.rect, pf.rotated, pf.offset, pf.original);
        frames_[pf.name] = f;
        ++generation_;
        names.push_back(pf.name);
        // Aliases share the same SpriteFrame object. They need no bump of their own, since
        // generation_ has already moved for this frame in the same call.
        for (const std::string& alias : pf.aliases) {
            frames_[alias] = f;
            names.push_back(alias);
        }
    }
    return true;
}

// sourceName stands in for the path in messages and in plists_, but there is no loaded check: each
// call parses again and replaces frames of the same name. A texture name in the metadata is
// ignored.
bool SpriteFrameCache::addSpriteFramesFromString(const std::string& plistXml, Texture* texture,
                                                 const std::string& sourceName, std::string* error) {
    std::vector<ParsedFrame> frames;
    std::string textureName, why;
    if (!parsePlist(plistXml, sourceName, frames, textureName, why)) return report(why, error);
    if (!texture) return report("frame list '" + sourceName + "': no texture given", error);
    std::vector<std::string>& names = plists_[sourceName];
    for (const ParsedFrame& pf : frames) {
        SpriteFrame* f = SpriteFrame::create(texture, pf.rect, pf.rotated, pf.offset, pf.original);
        frames_[pf.name] = f;
        ++generation_;
        names.push_back(pf.name);
        for (const std::string& alias : pf.aliases) {
            frames_[alias] = f;
            names.push_back(alias);
        }
    }
    return true;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame) return;
    frames_[name] = frame;
    ++generation_;
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto it = frames_.find(name);
    return it == frames_.end() ? nullptr : it->second.get();
}

std::vector<std::string> SpriteFrameCache::frameNamesOf(const std::string& plistPath) const {
    auto it = plists_.find(plistPath);
    return it == plists_.end() ? std::vector<std::string>() : it->second;
}

// generation_ moves only if a frame was erased. The plist's name list is left alone, so the plist
// still counts as loaded and adding it by path does not bring the frame back.
void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    if (frames_.erase(name)) ++generation_;
}

// The plists_ entry goes last because the loop reads the names from it. Dropping it lets the same
// path be loaded again. Names already removed singly are passed over.
void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plistPath) {
    auto it = plists_.find(plistPath);
    if (it == plists_.end()) return;
    for (const std::string& name : it->second) frames_.erase(name);
    ++generation_;
    plists_.erase(it);
}

void SpriteFrameCache::removeAll() {
    frames_.clear();
    ++generation_;
    plists_.clear();
}

}  // namespace engine
