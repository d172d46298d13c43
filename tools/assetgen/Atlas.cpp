#include "Atlas.h"

#include <algorithm>
#include <climits>
#include <numeric>
#include <sstream>
#include <stdexcept>

namespace assetgen {

MaxRectsPacker::MaxRectsPacker(int width, int height) {
    free_.push_back(Box{0, 0, width, height});
}

bool MaxRectsPacker::insert(int w, int h, Box& placed) {
    int bestShort = INT_MAX, bestLong = INT_MAX;
    bool found = false;
    for (const Box& f : free_) {
        if (f.w >= w && f.h >= h) {
            const int dx = f.w - w, dy = f.h - h;
            const int s = std::min(dx, dy), l = std::max(dx, dy);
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
    p.offsetX = (2 * b.x + b.w - image.width) / 2;
    p.offsetY = (image.height - 2 * b.y - b.h) / 2;
    pending_.push_back(std::move(p));
}

bool Atlas::tryPack(int w, int h, std::vector<Box>& places) const {
    std::vector<size_t> order(pending_.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const Rgba& ia = pending_[a].trimmed;
        const Rgba& ib = pending_[b].trimmed;
        if (ia.height != ib.height) return ia.height > ib.height;
        if (ia.width != ib.width) return ia.width > ib.width;
        return pending_[a].name < pending_[b].name;
    });
    MaxRectsPacker packer(w - kPadding, h - kPadding);
    places.assign(pending_.size(), Box{});
    for (size_t i : order) {
        const Rgba& img = pending_[i].trimmed;
        Box spot;
        if (!packer.insert(img.width + kPadding, img.height + kPadding, spot)) {
            return false;
        }
        places[i] = Box{spot.x + kPadding, spot.y + kPadding, img.width, img.height};
    }
    return true;
}

void Atlas::write(Output& out) {
    long long area = 0;
    for (const Pending& p : pending_) {
        area += static_cast<long long>(p.trimmed.width + kPadding) * (p.trimmed.height + kPadding);
    }
    // Candidate sheets from the smallest area up; square-ish first at equal area.
    std::vector<std::pair<int, int>> sizes;
    for (int w = 64; w <= kMaxSize; w *= 2) {
        for (int h = 64; h <= kMaxSize; h *= 2) {
            if (static_cast<long long>(w) * h >= area) sizes.emplace_back(w, h);
        }
    }
    std::stable_sort(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) {
        const long long aa = static_cast<long long>(a.first) * a.second,
                        ab = static_cast<long long>(b.first) * b.second;
        if (aa != ab) return aa < ab;
        return std::abs(a.first - a.second) < std::abs(b.first - b.second);
    });
    std::vector<Box> places;
    bool done = false;
    for (const auto& s : sizes) {
        if (tryPack(s.first, s.second, places)) {
            sheetW_ = s.first;
            sheetH_ = s.second;
            done = true;
            break;
        }
    }
    if (!done) {
        throw std::runtime_error("atlas " + name_ + ": frames do not fit in " + std::to_string(kMaxSize) + "x" +
                                 std::to_string(kMaxSize));
    }
    Rgba sheet(sheetW_, sheetH_);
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

std::string Atlas::plistText() const {
    std::ostringstream s;
    s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n<dict>\n\t<key>frames</key>\n\t<dict>\n";
    for (const PackedFrame& f : packed_) {
        s << "\t\t<key>" << f.name << "</key>\n\t\t<dict>\n"
          << "\t\t\t<key>aliases</key>\n\t\t\t<array/>\n"
          << "\t\t\t<key>spriteOffset</key>\n\t\t\t<string>{" << f.offsetX << "," << f.offsetY << "}</string>\n"
          << "\t\t\t<key>spriteSize</key>\n\t\t\t<string>{" << f.rect.w << "," << f.rect.h << "}</string>\n"
          << "\t\t\t<key>spriteSourceSize</key>\n\t\t\t<string>{" << f.sourceW << "," << f.sourceH << "}</string>\n"
          << "\t\t\t<key>textureRect</key>\n\t\t\t<string>{{" << f.rect.x << "," << f.rect.y << "},{" << f.rect.w << ","
          << f.rect.h << "}}</string>\n"
          << "\t\t\t<key>textureRotated</key>\n\t\t\t<false/>\n\t\t</dict>\n";
    }
    s << "\t</dict>\n\t<key>metadata</key>\n\t<dict>\n"
      << "\t\t<key>format</key>\n\t\t<integer>3</integer>\n"
      << "\t\t<key>pixelFormat</key>\n\t\t<string>RGBA8888</string>\n"
      << "\t\t<key>premultiplyAlpha</key>\n\t\t<false/>\n"
      << "\t\t<key>realTextureFileName</key>\n\t\t<string>" << name_ << ".png</string>\n"
      << "\t\t<key>size</key>\n\t\t<string>{" << sheetW_ << "," << sheetH_ << "}</string>\n"
      << "\t\t<key>textureFileName</key>\n\t\t<string>" << name_ << ".png</string>\n"
      << "\t</dict>\n</dict>\n</plist>\n";
    return s.str();
}

}  // namespace assetgen
