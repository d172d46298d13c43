#pragma once

#include <string>
#include <vector>

#include "Image.h"
#include "Output.h"

namespace assetgen {

// Places rectangles in a fixed bin (MaxRects, no rotation).
class MaxRectsPacker {
public:
    // Best short side fit fills a bin of fixed size well; bottom-left (lowest top edge first) keeps
    // the used height small, for a sheet cut to what it holds.
    enum class Rule { BEST_SHORT_SIDE, BOTTOM_LEFT };

    MaxRectsPacker(int width, int height, Rule rule = Rule::BEST_SHORT_SIDE);
    // False when the rectangle does not fit anywhere.
    bool insert(int w, int h, Box& placed);

private:
    void splitFreeRects(const Box& used);
    void pruneFreeRects();
    std::vector<Box> free_;
    Rule rule_;
};

struct PackedFrame {
    std::string name;
    Box rect;         // where the trimmed pixels sit in the sheet
    int sourceW = 0;  // untrimmed size
    int sourceH = 0;
    int offsetX = 0;  // centre of the trimmed box relative to the source centre, y up
    int offsetY = 0;
};

// One sprite sheet and its frame list. Frames are trimmed of transparent borders
// (the offset keeps their placement) and packed into the sheet of least area, any size in steps of
// kStep (GL ES 2.0 draws such sheets: no mipmaps, clamped edges), so little of it is empty.
class Atlas {
public:
    explicit Atlas(std::string name) : name_(std::move(name)) {}

    void add(const std::string& frameName, Rgba image);
    // Writes <name>.png and <name>.plist; throws when the frames cannot fit in 4096 x 4096.
    void write(Output& out);

    const std::vector<PackedFrame>& frames() const { return packed_; }
    int sheetWidth() const { return sheetW_; }
    int sheetHeight() const { return sheetH_; }

    static constexpr int kPadding = 2;
    static constexpr int kMaxSize = 4096;
    static constexpr int kStep = 4;

private:
    struct Pending {
        std::string name;
        Rgba trimmed;
        int sourceW, sourceH, offsetX, offsetY;
    };
    // The sheet is w wide and at most h tall; used is the extent the frames reach (padding included).
    bool tryPack(int w, int h, MaxRectsPacker::Rule rule, std::vector<Box>& places, Box& used) const;
    std::string plistText() const;

    std::string name_;
    std::vector<Pending> pending_;
    std::vector<PackedFrame> packed_;
    int sheetW_ = 0, sheetH_ = 0;
};

}  // namespace assetgen
