/*
 * Converts between cairo's premultiplied ARGB32 surfaces and the straight-alpha Rgba buffers, and
 * provides small pixel operations on those buffers. Drawing happens on a Canvas and leaves it
 * through toRgba; surfaceFromRgba goes the other way so that a finished image can be painted
 * again.
 */
#include "Image.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace assetgen {

// Checks the surface before creating the context, so a bad size throws here instead of yielding a
// canvas that silently draws nothing.
Canvas::Canvas(int w, int h) : width_(w), height_(h) {
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error("cairo: cannot create a " + std::to_string(w) + "x" + std::to_string(h) + " surface");
    }
    cr_ = cairo_create(surface_);
}

Canvas::~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

// Divides each colour by alpha, rounding to nearest: a stored 64 at alpha 128 becomes (16320 + 64)
// / 128 = 128.
Rgba Canvas::toRgba() {
    cairo_surface_flush(surface_);
    Rgba out(width_, height_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    for (int y = 0; y < height_; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width_; ++x) {
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            uint8_t* o = out.at(x, y);
            // Fully transparent pixels have no recoverable colour, and dividing by their alpha
            // would be a division by zero.
            if (a == 0) {
                o[0] = o[1] = o[2] = o[3] = 0;
                continue;
            }
            const uint32_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            o[0] = static_cast<uint8_t>(std::min<uint32_t>(255, (r * 255 + a / 2) / a));
            o[1] = static_cast<uint8_t>(std::min<uint32_t>(255, (g * 255 + a / 2) / a));
            o[2] = static_cast<uint8_t>(std::min<uint32_t>(255, (b * 255 + a / 2) / a));
            o[3] = static_cast<uint8_t>(a);
        }
    }
    return out;
}

cairo_surface_t* surfaceFromRgba(const Rgba& img) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img.width, img.height);
    // Direct pixel access must sit between this flush and the mark_dirty below, so cairo does not
    // work from stale contents.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < img.height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = img.at(x, y);
            const uint32_t a = p[3];
            // Adding 127 rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100.
            const uint32_t r = (p[0] * a + 127) / 255, g = (p[1] * a + 127) / 255, b = (p[2] * a + 127) / 255;
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

Box opaqueBounds(const Rgba& img) {
    // The limits start inverted, so the first visible pixel sets all four and x1 stays -1 if there
    // is none.
    int x0 = img.width, y0 = img.height, x1 = -1, y1 = -1;
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            if (img.at(x, y)[3] != 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    if (x1 < 0) {
        return Box{0, 0, 1, 1};
    }
    // The limits are inclusive, hence the + 1: columns 3 to 7 are 5 wide.
    return Box{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// The box must lie inside the image; rows are copied without clipping.
Rgba crop(const Rgba& img, const Box& box) {
    Rgba out(box.w, box.h);
    for (int y = 0; y < box.h; ++y) {
        std::memcpy(out.at(0, y), img.at(box.x, box.y + y), static_cast<size_t>(box.w) * 4);
    }
    return out;
}

Rgba mirrorX(const Rgba& img) {
    Rgba out(img.width, img.height);
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            std::memcpy(out.at(img.width - 1 - x, y), img.at(x, y), 4);
        }
    }
    return out;
}

// Overwrites the destination, alpha included, with no blending. The source must fit entirely at x,
// y, since nothing is clipped.
void blit(Rgba& dst, const Rgba& src, int x, int y) {
    for (int row = 0; row < src.height; ++row) {
        std::memcpy(dst.at(x, y + row), src.at(0, row), static_cast<size_t>(src.width) * 4);
    }
}

}  // namespace assetgen
