#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

// Straight-alpha RGBA8, top row first: what goes into the PNG files.
struct Rgba {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> px;

    Rgba() = default;
    Rgba(int w, int h) : width(w), height(h), px(static_cast<size_t>(w) * h * 4, 0) {}
    uint8_t* at(int x, int y) { return &px[(static_cast<size_t>(y) * width + x) * 4]; }
    const uint8_t* at(int x, int y) const { return &px[(static_cast<size_t>(y) * width + x) * 4]; }
};

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};

// A cairo ARGB32 canvas that frees itself.
class Canvas {
public:
    Canvas(int w, int h);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return cr_; }
    cairo_surface_t* surface() const { return surface_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Un-premultiplies into straight RGBA.
    Rgba toRgba();

private:
    int width_, height_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

// Cairo surface (premultiplied) from straight RGBA; caller destroys it.
cairo_surface_t* surfaceFromRgba(const Rgba& img);

// Smallest box holding every pixel with alpha above zero; empty image gives a 1x1 box.
Box opaqueBounds(const Rgba& img);
Rgba crop(const Rgba& img, const Box& box);
Rgba mirrorX(const Rgba& img);
void blit(Rgba& dst, const Rgba& src, int x, int y);

}  // namespace assetgen
