#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class Image;

// Pixels on the CPU side plus, once a GL renderer has drawn it, a GPU handle.
// The headless renderer never uploads, so sizes are the same on both backends.
// A texture may have a size and no CPU pixels: a headless load that skips
// decoding, or a picture whose CPU copy was let go once it was on the GPU.
class Texture : public Ref {
public:
    static Texture* create(const Image& image);
    static Texture* create(Image&& image);  // takes the pixels over
    static Texture* create(int width, int height, std::vector<uint8_t> rgba);
    // A size and no pixels.
    static Texture* createSized(int width, int height);

    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    Size getContentSize() const { return Size(static_cast<float>(width_), static_cast<float>(height_)); }
    // Empty when the texture has no CPU copy.
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    bool hasPixels() const { return !pixels_.empty(); }
    // Set by the texture cache for pictures no one draws from the CPU copy:
    // the renderer drops the copy once it has uploaded it.
    void setReleasesPixelsAfterUpload(bool on) { releaseAfterUpload_ = on; }
    bool releasesPixelsAfterUpload() const { return releaseAfterUpload_; }
    void releasePixels();
    bool hasPremultipliedAlpha() const { return false; }
    // No pixel lets anything behind it show through (from Image::isOpaque): the GL renderer draws such a
    // texture without blending when the sprite itself is opaque. New pixels clear it.
    bool isOpaque() const { return opaque_; }

    // Renderer-owned GPU name (0 = not uploaded yet) and a version bumped when pixels change.
    uint32_t gpuHandle = 0;
    uint32_t gpuVersion = 0;  // the version last uploaded
    int gpuWidth = 0, gpuHeight = 0;
    uint32_t gpuGeneration = 0;  // which renderer context made gpuHandle
    uint32_t version() const { return version_; }
    void updatePixels(std::vector<uint8_t> rgba);
    // New size and pixels (labels re-render into the same texture).
    void resize(int width, int height, std::vector<uint8_t> rgba);

    // Set by the GL renderer while it has a context; frees a GPU name when a texture dies.
    using GpuReleaser = void (*)(uint32_t handle, uint32_t generation);
    static void setGpuReleaser(GpuReleaser releaser);

    const std::string& getKey() const { return key_; }
    void setKey(const std::string& key) { key_ = key; }

protected:
    Texture() = default;
    ~Texture() override;

private:
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
    uint32_t version_ = 1;
    bool releaseAfterUpload_ = false;
    bool opaque_ = false;
    std::string key_;
};

}  // namespace engine
