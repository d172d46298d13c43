/*
 * Packs glyph coverage onto shelves in a pixel buffer and mirrors that buffer into one texture.
 * slot() is the way in: on a miss it reserves a rectangle through place(), copies the rendered
 * alpha there and marks the atlas dirty, while place() calls grow() when the shelves run out of
 * height. The texture is not touched by any of this, so commit() must run after the slots are
 * taken and before they are drawn. Without rasterising, no slot is handed out and the texture only
 * carries a size.
 */
#include "engine/render/GlyphAtlas.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>

namespace engine {

namespace {

constexpr int kStartWidth = 512;
constexpr int kStartHeight = 256;
constexpr int kMaxHeight = 4096;
constexpr int kPadding = 1;  // between glyphs, so linear filtering never reads a neighbour

}  // namespace

GlyphAtlas::GlyphAtlas(void* font, bool rasterise) : font_(font), rasterise_(rasterise) {
    width_ = kStartWidth;
    height_ = kStartHeight;
    if (rasterise_) {
        pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 255);
        // White with zero alpha: filtering at a glyph's edge then fades the coverage without
        // darkening the colour.
        for (size_t i = 3; i < pixels_.size(); i += 4) pixels_[i] = 0;
        texture_ = Texture::create(width_, height_, pixels_);
    } else {
        texture_ = Texture::createSized(width_, height_);
    }
}

GlyphAtlas::~GlyphAtlas() = default;

bool GlyphAtlas::place(int w, int h, Slot& out) {
    if (w + kPadding > width_) return false;
    if (shelfX_ + w + kPadding > width_) {
        shelfY_ += shelfH_;
        shelfX_ = 0;
        shelfH_ = 0;
    }
    // With shelfY_ at 240 and h 20 the glyph needs 261 rows, so a height of 256 doubles to 512; at
    // kMaxHeight the glyph is refused instead.
    while (shelfY_ + h + kPadding > height_) {
        if (height_ >= kMaxHeight) return false;
        grow();
    }
    out = Slot{shelfX_ + kPadding, shelfY_ + kPadding, w, h};
    shelfX_ += w + kPadding;
    shelfH_ = std::max(shelfH_, h + kPadding);
    return true;
}

void GlyphAtlas::grow() {
    // Rows are appended below, so every placed glyph keeps its texels.
    int newHeight = height_ * 2;
    pixels_.resize(static_cast<size_t>(width_) * newHeight * 4);
    for (size_t i = static_cast<size_t>(width_) * height_ * 4; i < pixels_.size(); i += 4) {
        pixels_[i] = pixels_[i + 1] = pixels_[i + 2] = 255;
        pixels_[i + 3] = 0;
    }
    height_ = newHeight;
    dirty_ = true;
}

bool GlyphAtlas::slot(uint32_t codepoint, int boxX, int boxY, int boxW, int boxH, Slot& out) {
    // The codepoint alone is the key, so the box has to be the same each time a glyph is asked
    // for.
    auto found = slots_.find(codepoint);
    if (found != slots_.end()) {
        out = found->second;
        return out.w > 0;
    }
    Slot s;
    auto* font = static_cast<TTF_Font*>(font_);
    if (!rasterise_ || !font || boxW <= 0 || boxH <= 0 || !place(boxW, boxH, s)) {
        // A refusal is remembered as an empty slot, whose zero width makes later lookups return
        // false without trying again.
        slots_[codepoint] = Slot{};
        return false;
    }
    // A one-glyph string: SDL_ttf puts its pen at -min(0, minx) and the line's top at row 0,
    // exactly where it would put the glyph in a whole line.
    SDL_Color white{255, 255, 255, 255};
    SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font, codepoint, white);
    SDL_Surface* argb = rendered ? SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (rendered) SDL_FreeSurface(rendered);
    if (argb) {
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        TTF_GlyphMetrics32(font, codepoint, &minx, &maxx, &miny, &maxy, &advance);
        const int penX = -std::min(0, minx);
        SDL_LockSurface(argb);
        for (int y = 0; y < boxH; ++y) {
            int sy = boxY + y;
            if (sy < 0 || sy >= argb->h) continue;
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                                static_cast<size_t>(sy) * argb->pitch);
            for (int x = 0; x < boxW; ++x) {
                int sx = penX + boxX + x;
                if (sx < 0 || sx >= argb->w) continue;
                pixels_[(static_cast<size_t>(s.y + y) * width_ + s.x + x) * 4 + 3] =
                    static_cast<uint8_t>(row[sx] >> 24);
            }
        }
        SDL_UnlockSurface(argb);
        SDL_FreeSurface(argb);
    }
    slots_[codepoint] = s;
    dirty_ = true;
    out = s;
    return true;
}

void GlyphAtlas::commit() {
    if (!dirty_ || !rasterise_) return;
    dirty_ = false;
    // grow() changes only the height, so comparing heights tells whether the texture needs new
    // storage or just new texels.
    if (texture_->getPixelsHigh() != height_)
        texture_->resize(width_, height_, pixels_);
    else
        texture_->updatePixels(pixels_);
}

}  // namespace engine
