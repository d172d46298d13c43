#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/render/Texture.h"

namespace engine {

// The glyphs of one font at one size, white with their coverage in alpha, packed
// on shelves into one texture that every label of that font and size draws from,
// so their quads join one sprite batch. A glyph is rasterised the first time a
// label asks for it; the atlas only grows, so a glyph never moves once placed.
class GlyphAtlas {
public:
    // Where a glyph's pixels sit in the atlas (texels, top-left origin).
    struct Slot {
        int x = 0, y = 0, w = 0, h = 0;
    };

    // font: an open TTF_Font. rasterise false keeps a size-only texture (headless).
    GlyphAtlas(void* font, bool rasterise);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // Rasterises the glyph if it is new. The box is the glyph's ink box in pixels
    // relative to the pen on the line's top edge, with one pixel of margin around
    // it (the box a label's quad covers). False for a glyph with no ink.
    bool slot(uint32_t codepoint, int boxX, int boxY, int boxW, int boxH, Slot& out);

    Texture* texture() const { return texture_.get(); }
    bool rasterises() const { return rasterise_; }
    // Glyphs rasterised so far (tests, benchmarks).
    size_t glyphCount() const { return slots_.size(); }

private:
    bool place(int w, int h, Slot& out);
    void grow();

    void* font_;
    bool rasterise_;
    RefPtr<Texture> texture_;
    std::vector<uint8_t> pixels_;  // the atlas, kept to grow it and to add glyphs
    int width_ = 0, height_ = 0;
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
    bool dirty_ = false;
    std::unordered_map<uint32_t, Slot> slots_;

    friend class Label;
    // Hands the new glyphs to the texture (once per frame that added any).
    void commit();
};

}  // namespace engine
