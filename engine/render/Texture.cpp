/*
 * Creates textures, replaces or drops their CPU pixels, and gives the GPU name back on
 * destruction. The factories clamp negative sizes to 0 and return autoreleased objects; resize and
 * updatePixels bump version_ so that a renderer can compare it with gpuVersion and upload again.
 */
#include "engine/render/Texture.h"

#include "engine/render/Image.h"

namespace engine {

namespace {
Texture::GpuReleaser g_releaser = nullptr;
}

void Texture::setGpuReleaser(GpuReleaser releaser) {
    g_releaser = releaser;
}

Texture* Texture::create(const Image& image) {
    Texture* t = create(image.width(), image.height(), image.pixels());
    t->opaque_ = image.isOpaque();
    return t;
}

Texture* Texture::create(Image&& image) {
    // Read before the move below takes the image's pixels away.
    const bool opaque = image.isOpaque();
    Texture* t = create(image.width(), image.height(), std::move(image.pixels()));
    t->opaque_ = opaque;
    return t;
}

Texture* Texture::createSized(int width, int height) {
    auto* t = new Texture();
    t->width_ = width > 0 ? width : 0;
    t->height_ = height > 0 ? height : 0;
    t->autorelease();
    return t;
}

void Texture::releasePixels() {
    // Swapping with an empty vector frees the memory; clear() would keep the capacity.
    std::vector<uint8_t>().swap(pixels_);
}

Texture* Texture::create(int width, int height, std::vector<uint8_t> rgba) {
    auto* t = new Texture();
    t->width_ = width > 0 ? width : 0;
    t->height_ = height > 0 ? height : 0;
    t->pixels_ = std::move(rgba);
    // Forces four bytes per pixel, zero-filling or cutting the input: 2 x 3 holds 24.
    t->pixels_.resize(static_cast<size_t>(t->width_) * t->height_ * 4);
    t->autorelease();
    return t;
}

void Texture::updatePixels(std::vector<uint8_t> rgba) {
    opaque_ = false;
    pixels_ = std::move(rgba);
    pixels_.resize(static_cast<size_t>(width_) * height_ * 4);
    ++version_;
}

void Texture::resize(int width, int height, std::vector<uint8_t> rgba) {
    width_ = width > 0 ? width : 0;
    height_ = height > 0 ? height : 0;
    updatePixels(std::move(rgba));
}

Texture::~Texture() {
    if (gpuHandle && g_releaser) g_releaser(gpuHandle, gpuGeneration);
}

}  // namespace engine
