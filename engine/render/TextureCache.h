#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/Ref.h"
#include "engine/render/Texture.h"

namespace engine {

class Image;

// Textures by key (the resolved file path, or a caller's key for decoded images).
// Asynchronous loads decode on worker threads and complete on the main thread
// through the director's task queue, in the order they were asked for. A picture
// from a file lets its CPU copy go once the renderer has uploaded it.
class TextureCache {
public:
    static TextureCache& getInstance();

    // Synchronous; null (and one error line naming the file) when it cannot be read.
    Texture* addImage(const std::string& path);
    Texture* addImage(const Image& image, const std::string& key);
    // callback(texture or null) runs on the main thread in a later frame.
    void addImageAsync(const std::string& path, std::function<void(Texture*)> callback);

    Texture* getTextureForKey(const std::string& keyOrPath) const;
    void removeTextureForKey(const std::string& keyOrPath);
    void removeAllTextures();
    size_t size() const;
    // Async loads not yet delivered.
    size_t pendingLoads() const;
    // Blocks until the workers are idle (tests, shutdown).
    void waitForWorker();
    // Off: files give only their size (the headless backend, which draws no pixels).
    void setDecodesPixels(bool on);
    bool decodesPixels() const;

    ~TextureCache();

    struct Impl;

private:
    TextureCache();
    std::shared_ptr<Impl> impl_;
};

}  // namespace engine
