/*
 * Turns PNG and JPEG files or bytes into RGBA pixels, and writes pixels back out as PNG. A load
 * picks the format first, then pngSize() or jpegSize() reads the header so that the limits are
 * applied before a decoder allocates for the picture; decode() runs that one decoder and
 * takeSurface() checks the result against the header. The loads work in locals and change the
 * Image only on success, so a failed load leaves the previous picture in place. loadSize()
 * normally stops at the header and leaves no pixels behind.
 */
#include "engine/render/Image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine/platform/FileUtils.h"

namespace engine {

namespace {

// SDL_image loads its codecs on first use; do it once, so the texture worker and
// the main thread never race on that set-up.
void ensureCodecs() {
    static std::once_flag once;
    std::call_once(once, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
}

// Only the text is lowered, so tail must be given in lower case: "A.PNG" matches ".png". The cast
// keeps bytes above 127 from reaching tolower() as negative values, which is undefined.
bool endsWith(const std::string& text, const char* tail) {
    const size_t n = std::strlen(tail);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != tail[i]) return false;
    return true;
}

enum class Format { PNG, JPEG };

bool sizeWithinLimits(const char* format, uint32_t w, uint32_t h, int& width, int& height, std::string& reason) {
    if (w == 0 || h == 0) {
        reason = std::string("bad ") + format + " header (no pixels)";
        return false;
    }
    // Both tests are needed: 32768x2048 is exactly kMaxPixels and passes, while 32768x2049 has
    // legal sides but too many pixels.
    if (w > Image::kMaxSide || h > Image::kMaxSide ||
        static_cast<uint64_t>(w) * h > static_cast<uint64_t>(Image::kMaxPixels)) {
        reason =
            std::string(format) + " of " + std::to_string(w) + "x" + std::to_string(h) + " is larger than the limit";
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// The size a picture's header gives, checked against what we are willing to allocate. Decoding goes through that
// format's decoder alone: content sniffing would hand a picture named .png to whichever decoder claims its bytes.
bool pngSize(const uint8_t* data, size_t size, int& width, int& height, std::string& reason) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 24 bytes hold the signature (8), the chunk's length and type (4 each), then width and height
    // (4 each), so the reads at 16 and 20 stay inside the data.
    if (size < 24 || std::memcmp(data, kSignature, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0) {
        reason = "not a PNG file";
        return false;
    }
    auto be32 = [data](size_t at) {
        return (static_cast<uint32_t>(data[at]) << 24) | (static_cast<uint32_t>(data[at + 1]) << 16) |
               (static_cast<uint32_t>(data[at + 2]) << 8) | static_cast<uint32_t>(data[at + 3]);
    };
    return sizeWithinLimits("PNG", be32(16), be32(20), width, height, reason);
}

// Walks the marker segments up to the first frame header.
bool jpegSize(const uint8_t* data, size_t size, int& width, int& height, std::string& reason) {
    // Set first, so that each early return for a broken marker chain carries this reason; the
    // later exits replace it.
    reason = "not a JPEG file";
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
    auto be16 = [data](size_t at) { return static_cast<uint32_t>(data[at]) << 8 | data[at + 1]; };
    size_t at = 2;
    while (at + 4 <= size) {
        if (data[at] != 0xFF) return false;
        const uint8_t marker = data[at + 1];
        if (marker == 0xFF) {
            ++at;  // fill byte
            continue;
        }
        // These markers stand alone: no length follows them, so only their own two bytes are
        // skipped.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) break;  // image data before any frame header
        const uint32_t length = be16(at + 2);
        // The length counts its own two bytes, so a smaller value is malformed. From here on a
        // segment moves the position by at least four bytes.
        if (length < 2) return false;
        // C4, C8 and CC sit inside the range of frame markers but carry no frame header: they are
        // tables or reserved.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Counted from the marker, the height is at 5 and the width at 7, so the last byte
            // read is at + 8. JPEG stores the height first, hence the swapped arguments below.
            if (length < 7 || at + 9 > size) return false;
            return sizeWithinLimits("JPEG", be16(at + 7), be16(at + 5), width, height, reason);
        }
        at += 2 + length;
    }
    reason = "JPEG without a frame header";
    return false;
}

// Converts what the decoder produced to RGBA bytes, top row first.
bool takeSurface(SDL_Surface* loaded, int& width, int& height, std::vector<uint8_t>& pixels, std::string& reason) {
    if (!loaded) {
        reason = IMG_GetError();
        if (reason.empty()) reason = "unknown image format";
        return false;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    // The decoder's surface is owned here and is released whether or not the conversion worked.
    SDL_FreeSurface(loaded);
    if (!rgba) {
        reason = SDL_GetError();
        return false;
    }
    // width and height come in holding the header's size. The copy below is sized by them, so a
    // smaller surface would be read past its end.
    if (rgba->w <= 0 || rgba->h <= 0 || rgba->w != width || rgba->h != height) {
        reason = "decoded to " + std::to_string(rgba->w) + "x" + std::to_string(rgba->h) + ", not the " +
                 std::to_string(width) + "x" + std::to_string(height) + " of its header";
        SDL_FreeSurface(rgba);
        return false;
    }
    pixels.resize(static_cast<size_t>(width) * height * 4);
    SDL_LockSurface(rgba);
    const auto* src = static_cast<const uint8_t*>(rgba->pixels);
    // Copied row by row, because a surface's pitch may be wider than width * 4 while pixels has no
    // gaps between rows.
    for (int y = 0; y < height; ++y)
        std::memcpy(&pixels[static_cast<size_t>(y) * width * 4], src + static_cast<size_t>(y) * rgba->pitch,
                    static_cast<size_t>(width) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return true;
}

bool decode(Format format, const uint8_t* data, size_t size, int& width, int& height, std::vector<uint8_t>& pixels,
            std::string& reason) {
    if (!(format == Format::PNG ? pngSize : jpegSize)(data, size, width, height, reason)) return false;
    // SDL_RWFromConstMem takes its size as an int, so a larger one must be refused before the
    // cast.
    if (size > static_cast<size_t>(INT32_MAX)) {
        reason = "file too large";
        return false;
    }
    ensureCodecs();
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!rw) {
        reason = SDL_GetError();
        return false;
    }
    SDL_Surface* loaded = format == Format::PNG ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw);
    // The format loaders leave the stream open, so it is closed here even when decoding failed;
    // takeSurface() deals with a null surface.
    SDL_RWclose(rw);
    return takeSurface(loaded, width, height, pixels, reason);
}

bool allOpaque(const std::vector<uint8_t>& rgba) {
    for (size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] != 255) return false;
    // No pixels at all does not count as opaque.
    return !rgba.empty();
}

// By the name's extension; false for a name of no picture format we read.
bool formatOf(const std::string& path, Format& format) {
    if (endsWith(path, ".png")) {
        format = Format::PNG;
        return true;
    }
    if (endsWith(path, ".jpg") || endsWith(path, ".jpeg")) {
        format = Format::JPEG;
        return true;
    }
    return false;
}

}  // namespace

bool Image::loadFile(const std::string& path, std::string& error) {
    Format format = Format::PNG;
    if (!formatOf(path, format)) {
        error = "cannot decode image '" + path + "': only PNG (.png) and JPEG (.jpg, .jpeg) pictures are read";
        return false;
    }
    std::string bytes, why;
    if (!FileUtils::readRegularFile(path, bytes, &why)) {
        error = "cannot open image '" + path + "' (" + why + ")";
        return false;
    }
    std::string reason;
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    if (!decode(format, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), w, h, px, reason)) {
        error = "cannot decode image '" + path + "': " + reason;
        return false;
    }
    assign(w, h, std::move(px));
    // Must follow assign(), which resets the flag. JPEG has no alpha channel, so its pixels need
    // no scan.
    opaque_ = format == Format::JPEG || allOpaque(pixels_);
    return true;
}

bool Image::loadSize(const std::string& path, std::string& error) {
    Format format = Format::PNG;
    // loadFile() refuses the same names, so it supplies the error message.
    if (!formatOf(path, format)) return loadFile(path, error);
    // A JPEG's frame header follows its tables, well inside the first few kilobytes of ours; a file that puts
    // it further on is decoded whole.
    const size_t headSize = format == Format::PNG ? 24 : 16384;
    std::string head, why;
    if (!FileUtils::readFileHead(path, headSize, head, &why)) {
        error = "cannot open image '" + path + "' (" + why + ")";
        return false;
    }
    std::string reason;
    int w = 0, h = 0;
    const auto* data = reinterpret_cast<const uint8_t*>(head.data());
    if (!(format == Format::PNG ? pngSize : jpegSize)(data, head.size(), w, h, reason)) {
        // A full head may just have ended before the frame header, so the whole file gets a try. A
        // shorter head was the entire file, and its error stands.
        if (format == Format::JPEG && head.size() == headSize) return loadFile(path, error);
        error = "cannot decode image '" + path + "': " + reason;
        return false;
    }
    width_ = w;
    height_ = h;
    pixels_.clear();
    // Whether a PNG is opaque shows only in its pixels, so it is reported as not opaque until it
    // is decoded.
    opaque_ = format == Format::JPEG;
    return true;
}

bool Image::loadMemory(const uint8_t* data, size_t size, std::string& error) {
    if (!data || size == 0) {
        error = "cannot decode image from memory: no data";
        return false;
    }
    // No name to go by: the two signatures we read, and only their decoders.
    const Format format = size >= 2 && data[0] == 0xFF && data[1] == 0xD8 ? Format::JPEG : Format::PNG;
    std::string reason;
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    if (!decode(format, data, size, w, h, px, reason)) {
        error = "cannot decode image from memory: " + reason;
        return false;
    }
    assign(w, h, std::move(px));
    opaque_ = format == Format::JPEG || allOpaque(pixels_);
    return true;
}

void Image::assign(int width, int height, std::vector<uint8_t> rgba) {
    width_ = width;
    height_ = height;
    pixels_ = std::move(rgba);
    // Keeps the buffer at four bytes per pixel whatever was passed: missing bytes become zero, and
    // extra ones are dropped.
    pixels_.resize(static_cast<size_t>(width_) * height_ * 4);
    opaque_ = false;
}

bool Image::savePng(const std::string& path, std::string& error) const {
    if (width_ <= 0 || height_ <= 0) {
        error = "cannot write '" + path + "': empty image";
        return false;
    }
    // The surface borrows pixels_ instead of copying it, so freeing the surface leaves the pixels
    // alone. The const_cast only satisfies SDL's signature; saving reads the pixels.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(pixels_.data()), width_, height_, 32,
                                                        width_ * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        error = "cannot write '" + path + "': " + SDL_GetError();
        return false;
    }
    int rc = IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    if (rc != 0) {
        error = "cannot write '" + path + "': " + IMG_GetError();
        return false;
    }
    return true;
}

}  // namespace engine
