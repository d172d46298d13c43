#pragma once

#include <string>
#include <vector>

#include "Image.h"
#include "Output.h"

namespace assetgen {

// Places rectangles in a fixed bin (MaxRects, best short side fit, no rotation).
class MaxRectsPacker {
public:
    MaxRectsPacker(int width, int height);
    // False when the rectangle does not fit anywhere.
    bool insert(int w, int h, Box& placed);

private:
    void splitFreeRects(const Box& used);
    void pruneFreeRects();
    std::vector<Box> free_;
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
// (the offset keeps their placement) and packed into the smallest power-of-two sheet.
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

private:
    struct Pending {
        std::string name;
        Rgba trimmed;
        int sourceW, sourceH, offsetX, offsetY;
    };
    bool tryPack(int w, int h, std::vector<Box>& places) const;
    std::string plistText() const;

    std::string name_;
    std::vector<Pending> pending_;
    std::vector<PackedFrame> packed_;
    int sheetW_ = 0, sheetH_ = 0;
};

}  // namespace assetgen
