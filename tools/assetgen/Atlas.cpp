/*
 * Packs trimmed sprite frames into one sheet and describes it in a property list that gives the
 * place and offset of each frame. Frames are only collected at first; the write then tries a range
 * of sheet widths with both packing rules and keeps the smallest result. Each trial runs a fresh
 * packer, which tracks empty space as overlapping free rectangles. The list text is built last,
 * from the sorted packed frames and the final sheet size.
 */
#include "Atlas.h"

#include <algorithm>
#include <climits>
#include <numeric>
#include <pugixml.hpp>
#include <sstream>
#include <stdexcept>

namespace assetgen {

MaxRectsPacker::MaxRectsPacker(int width, int height, Rule rule) : rule_(rule) {
    free_.push_back(Box{0, 0, width, height});
}

// Scores each free rectangle that can hold the piece by two numbers, lower first, the second only
// breaking ties. placed is written only on success. For BOTTOM_LEFT the pair is the piece's lower
// edge and its x: a piece 10 tall at y 20 or y 5 scores 30 or 15, so the second wins.
bool MaxRectsPacker::insert(int w, int h, Box& placed) {
    int bestShort = INT_MAX, bestLong = INT_MAX;
    bool found = false;
    for (const Box& f : free_) {
        if (f.w >= w && f.h >= h) {
            const int dx = f.w - w, dy = f.h - h;
            int s = std::min(dx, dy), l = std::max(dx, dy);
            if (rule_ == Rule::BOTTOM_LEFT) {
                s = f.y + h;
                l = f.x;
            }
            if (s < bestShort || (s == bestShort && l < bestLong)) {
                bestShort = s;
                bestLong = l;
                placed = Box{f.x, f.y, w, h};
                found = true;
            }
        }
    }
    if (!found) {
        return false;
    }
    splitFreeRects(placed);
    pruneFreeRects();
    return true;
}

// Free rectangles may overlap, so the placed box must be cut out of each one it touches, not only
// the one it was put in. Up to four strips remain, each as tall or as wide as the old rectangle.
// Putting 30 by 20 in the corner of a 100 by 100 bin leaves strips of 70 by 100 and 100 by 80.
void MaxRectsPacker::splitFreeRects(const Box& u) {
    std::vector<Box> next;
    next.reserve(free_.size() + 4);
    for (const Box& f : free_) {
        if (u.x >= f.x + f.w || u.x + u.w <= f.x || u.y >= f.y + f.h || u.y + u.h <= f.y) {
            next.push_back(f);
            continue;
        }
        if (u.x > f.x) next.push_back(Box{f.x, f.y, u.x - f.x, f.h});
        if (u.x + u.w < f.x + f.w) next.push_back(Box{u.x + u.w, f.y, f.x + f.w - (u.x + u.w), f.h});
        if (u.y > f.y) next.push_back(Box{f.x, f.y, f.w, u.y - f.y});
        if (u.y + u.h < f.y + f.h) next.push_back(Box{f.x, u.y + u.h, f.w, f.y + f.h - (u.y + u.h)});
    }
    free_.swap(next);
}

// Splitting leaves strips that lie inside others. Dropping them loses no space and shortens the
// list that insert scans in full.
void MaxRectsPacker::pruneFreeRects() {
    auto contains = [](const Box& a, const Box& b) {
        return b.x >= a.x && b.y >= a.y && b.x + b.w <= a.x + a.w && b.y + b.h <= a.y + a.h;
    };
    std::vector<bool> dead(free_.size(), false);
    for (size_t i = 0; i < free_.size(); ++i) {
        for (size_t j = 0; j < free_.size() && !dead[i]; ++j) {
            if (i != j && !dead[j] && contains(free_[j], free_[i])) {
                // Of two equal rectangles keep the first.
                const bool equal = contains(free_[i], free_[j]);
                if (!equal || j < i) dead[i] = true;
            }
        }
    }
    std::vector<Box> kept;
    for (size_t i = 0; i < free_.size(); ++i) {
        if (!dead[i]) kept.push_back(free_[i]);
    }
    free_.swap(kept);
}

void Atlas::add(const std::string& frameName, Rgba image) {
    Box b = opaqueBounds(image);
    // Keep the trimmed size of the same parity as the source, so the offset is a whole pixel.
    if ((image.width - b.w) % 2 != 0) {
        // An odd difference means the box is narrower than the image, so if no column is left on
        // the right there is one on the left.
        if (b.x + b.w < image.width)
            ++b.w;
        else
            --b.x, ++b.w;
    }
    if ((image.height - b.h) % 2 != 0) {
        if (b.y + b.h < image.height)
            ++b.h;
        else
            --b.y, ++b.h;
    }
    Pending p{frameName, crop(image, b), image.width, image.height, 0, 0};
    // Compares the two centres in doubled units and halves at the end. A box at x 2, widened from
    // 5 to 6 in a 10 wide image, gets (4 + 6 - 10) / 2 = 0. The y term is reversed because image
    // rows run downward: a box 4 tall at the top of 10 rows gets (10 - 0 - 4) / 2 = 3.
    p.offsetX = (2 * b.x + b.w - image.width) / 2;
    p.offsetY = (image.height - 2 * b.y - b.h) / 2;
    pending_.push_back(std::move(p));
}

bool Atlas::tryPack(int w, int h, MaxRectsPacker::Rule rule, std::vector<Box>& places, Box& used) const {
    // Sorting indices leaves pending_ alone, so places[i] still belongs to pending_[i].
    std::vector<size_t> order(pending_.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const Rgba& ia = pending_[a].trimmed;
        const Rgba& ib = pending_[b].trimmed;
        if (ia.height != ib.height) return ia.height > ib.height;
        if (ia.width != ib.width) return ia.width > ib.width;
        return pending_[a].name < pending_[b].name;
    });
    // Each piece carries padding on its left and top, and the bin is one padding short to leave
    // the right and bottom border. A 10 wide frame takes 12 in the packer, is drawn from x 2 and
    // gives a used width of 14.
    MaxRectsPacker packer(w - kPadding, h - kPadding, rule);
    places.assign(pending_.size(), Box{});
    used = Box{0, 0, 0, 0};
    for (size_t i : order) {
        const Rgba& img = pending_[i].trimmed;
        Box spot;
        if (!packer.insert(img.width + kPadding, img.height + kPadding, spot)) {
            return false;
        }
        places[i] = Box{spot.x + kPadding, spot.y + kPadding, img.width, img.height};
        used.w = std::max(used.w, spot.x + spot.w + kPadding);
        used.h = std::max(used.h, spot.y + spot.h + kPadding);
    }
    return true;
}

void Atlas::write(Output& out) {
    long long area = 0;
    int widest = 0, tallest = 0;
    for (const Pending& p : pending_) {
        area += static_cast<long long>(p.trimmed.width + kPadding) * (p.trimmed.height + kPadding);
        widest = std::max(widest, p.trimmed.width + 2 * kPadding);
        tallest = std::max(tallest, p.trimmed.height + 2 * kPadding);
    }
    auto roundUp = [](int v) { return (v + kStep - 1) / kStep * kStep; };
    // Widths from the widest frame up, kWidthStep apart; at each, a sheet as tall as allowed, then cut
    // to what the frames reach. The least area wins, the squarer sheet at equal area.
    constexpr int kWidthStep = 32;
    long long bestArea = LLONG_MAX;
    sheetW_ = sheetH_ = 0;
    std::vector<Box> places, tried;
    // The limit runs past kMaxSize so that the clamp below can still try that exact width: 4068 is
    // followed by 4100, cut to 4096.
    for (int w = roundUp(std::max(widest, kStep)); w <= kMaxSize + kWidthStep - 1; w += kWidthStep) {
        w = std::min(w, kMaxSize);
        if (static_cast<long long>(w) * kMaxSize < area) continue;
        // A sheet that fills this width is at least as high as the tallest frame, so it could no
        // longer beat the best area.
        if (static_cast<long long>(w) * tallest > bestArea) break;
        for (MaxRectsPacker::Rule rule : {MaxRectsPacker::Rule::BOTTOM_LEFT, MaxRectsPacker::Rule::BEST_SHORT_SIDE}) {
            Box used;
            if (!tryPack(w, kMaxSize, rule, tried, used)) continue;
            const int sw = roundUp(std::max(used.w, kStep)), sh = roundUp(std::max(used.h, kStep));
            const long long a = static_cast<long long>(sw) * sh;
            if (a < bestArea || (a == bestArea && std::abs(sw - sh) < std::abs(sheetW_ - sheetH_))) {
                bestArea = a;
                sheetW_ = sw;
                sheetH_ = sh;
                places = tried;
            }
        }
        if (w == kMaxSize) break;
    }
    if (bestArea == LLONG_MAX) {
        throw std::runtime_error("atlas " + name_ + ": frames do not fit in " + std::to_string(kMaxSize) + "x" +
                                 std::to_string(kMaxSize));
    }
    Rgba sheet(sheetW_, sheetH_);
    // Cleared so that a second write does not list frames twice. The sort waits until after the
    // loop because places follows the order of pending_.
    packed_.clear();
    for (size_t i = 0; i < pending_.size(); ++i) {
        const Pending& p = pending_[i];
        blit(sheet, p.trimmed, places[i].x, places[i].y);
        packed_.push_back(PackedFrame{p.name, places[i], p.sourceW, p.sourceH, p.offsetX, p.offsetY});
    }
    std::sort(packed_.begin(), packed_.end(),
              [](const PackedFrame& a, const PackedFrame& b) { return a.name < b.name; });
    out.writePng(name_ + ".png", sheet);
    out.writeText(name_ + ".plist", plistText());
}

// Reads packed_, sheetW_ and sheetH_, so it must run after write has set them. A plist dict is a
// flat run of elements in which each key is followed directly by its value, so the order of the
// appends matters.
std::string Atlas::plistText() const {
    // Through pugixml, so a frame name with markup characters in it is escaped.
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    doc.append_child(pugi::node_doctype)
        .set_value("plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"");
    pugi::xml_node plist = doc.append_child("plist");
    plist.append_attribute("version") = "1.0";
    pugi::xml_node root = plist.append_child("dict");
    auto key = [](pugi::xml_node dict, const std::string& name) { dict.append_child("key").text().set(name.c_str()); };
    auto string = [&](pugi::xml_node dict, const std::string& name, const std::string& value) {
        key(dict, name);
        dict.append_child("string").text().set(value.c_str());
    };
    auto pair = [](int a, int b) { return "{" + std::to_string(a) + "," + std::to_string(b) + "}"; };
    key(root, "frames");
    pugi::xml_node frames = root.append_child("dict");
    for (const PackedFrame& f : packed_) {
        key(frames, f.name);
        pugi::xml_node d = frames.append_child("dict");
        key(d, "aliases");
        d.append_child("array");
        string(d, "spriteOffset", pair(f.offsetX, f.offsetY));
        string(d, "spriteSize", pair(f.rect.w, f.rect.h));
        string(d, "spriteSourceSize", pair(f.sourceW, f.sourceH));
        string(d, "textureRect", "{" + pair(f.rect.x, f.rect.y) + "," + pair(f.rect.w, f.rect.h) + "}");
        key(d, "textureRotated");
        d.append_child("false");
    }
    key(root, "metadata");
    pugi::xml_node meta = root.append_child("dict");
    key(meta, "format");
    meta.append_child("integer").text().set(3);
    string(meta, "pixelFormat", "RGBA8888");
    key(meta, "premultiplyAlpha");
    meta.append_child("false");
    string(meta, "realTextureFileName", name_ + ".png");
    string(meta, "size", pair(sheetW_, sheetH_));
    string(meta, "textureFileName", name_ + ".png");
    std::ostringstream s;
    doc.save(s, "\t", pugi::format_indent, pugi::encoding_utf8);
    return s.str();
}

}  // namespace assetgen
