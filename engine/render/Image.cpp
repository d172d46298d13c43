#include "engine/render/Image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace engine {

namespace {

// SDL_image loads its codecs on first use; do it once, so the texture worker and
// the main thread never race on that set-up.
void ensureCodecs() {
    static std::once_flag once;
    std::call_once(once, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
}

// Converts whatever SDL_image produced to RGBA bytes, top row first.
bool takeSurface(SDL_Surface* loaded, int& width, int& height, std::vector<uint8_t>& pixels, std::string& reason) {
    if (!loaded) {
        reason = IMG_GetError();
        if (reason.empty()) reason = "unknown image format";
        return false;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        reason = SDL_GetError();
        return false;
    }
    width = rgba->w;
    height = rgba->h;
    pixels.resize(static_cast<size_t>(width) * height * 4);
    SDL_LockSurface(rgba);
    const auto* src = static_cast<const uint8_t*>(rgba->pixels);
    for (int y = 0; y < height; ++y)
        std::memcpy(&pixels[static_cast<size_t>(y) * width * 4], src + static_cast<size_t>(y) * rgba->pitch,
                    static_cast<size_t>(width) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return true;
}

}  // namespace

bool Image::loadFile(const std::string& path, std::string& error) {
    ensureCodecs();
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) {
        error = "cannot open image '" + path + "'";
        return false;
    }
    std::string reason;
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    if (!takeSurface(IMG_Load_RW(rw, 1), w, h, px, reason)) {
        error = "cannot decode image '" + path + "': " + reason;
        return false;
    }
    assign(w, h, std::move(px));
    return true;
}

bool Image::loadSize(const std::string& path, std::string& error) {
    unsigned char head[24];
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open image '" + path + "'";
        return false;
    }
    size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (got < sizeof head || std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return loadFile(path, error);
    auto be32 = [&](int at) {
        return (static_cast<uint32_t>(head[at]) << 24) | (static_cast<uint32_t>(head[at + 1]) << 16) |
               (static_cast<uint32_t>(head[at + 2]) << 8) | static_cast<uint32_t>(head[at + 3]);
    };
    uint32_t w = be32(16), h = be32(20);
    if (w == 0 || h == 0 || w > 1u << 15 || h > 1u << 15) {
        error = "cannot decode image '" + path + "': bad PNG header";
        return false;
    }
    width_ = static_cast<int>(w);
    height_ = static_cast<int>(h);
    pixels_.clear();
    return true;
}

bool Image::loadMemory(const uint8_t* data, size_t size, std::string& error) {
    if (!data || size == 0) {
        error = "cannot decode image from memory: no data";
        return false;
    }
    ensureCodecs();
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    std::string reason;
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    if (!rw || !takeSurface(IMG_Load_RW(rw, 1), w, h, px, reason)) {
        error = "cannot decode image from memory: " + reason;
        return false;
    }
    assign(w, h, std::move(px));
    return true;
}

void Image::assign(int width, int height, std::vector<uint8_t> rgba) {
    width_ = width;
    height_ = height;
    pixels_ = std::move(rgba);
    pixels_.resize(static_cast<size_t>(width_) * height_ * 4);
}

bool Image::savePng(const std::string& path, std::string& error) const {
    if (width_ <= 0 || height_ <= 0) {
        error = "cannot write '" + path + "': empty image";
        return false;
    }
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
