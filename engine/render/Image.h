#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Decoded RGBA8 pixels, top row first. Pictures are PNG or JPEG, decoded as the format their name says whatever
// their bytes look like, and never larger than the limits below.
class Image {
public:
    static constexpr uint32_t kMaxSide = 1u << 15;
    static constexpr uint32_t kMaxPixels = 1u << 26;  // 256 MB of RGBA; our largest sheet is 4 Mpx

    // Only a regular file named .png, .jpg or .jpeg.
    bool loadFile(const std::string& path, std::string& error);
    // Only the size, from the PNG's or JPEG's header; no pixels.
    bool loadSize(const std::string& path, std::string& error);
    // PNG or JPEG bytes, told apart by their signature.
    bool loadMemory(const uint8_t* data, size_t size, std::string& error);
    void assign(int width, int height, std::vector<uint8_t> rgba);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    std::vector<uint8_t>& pixels() { return pixels_; }
    // Every pixel's alpha is 255 (a JPEG, or a PNG found so when decoded): drawn without blending.
    bool isOpaque() const { return opaque_; }

    bool savePng(const std::string& path, std::string& error) const;

private:
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
    bool opaque_ = false;
};

}  // namespace engine
