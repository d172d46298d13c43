#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Decoded RGBA8 pixels, top row first.
class Image {
public:
    bool loadFile(const std::string& path, std::string& error);
    // Only the size, from a PNG's header (other formats are decoded); no pixels.
    bool loadSize(const std::string& path, std::string& error);
    bool loadMemory(const uint8_t* data, size_t size, std::string& error);
    void assign(int width, int height, std::vector<uint8_t> rgba);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    std::vector<uint8_t>& pixels() { return pixels_; }

    bool savePng(const std::string& path, std::string& error) const;

private:
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
};

}  // namespace engine
