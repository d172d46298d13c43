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
// Asynchronous loads decode on a worker thread and complete on the main thread
// through the director's task queue.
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
    // Blocks until the worker is idle (tests, shutdown).
    void waitForWorker();

    ~TextureCache();

    struct Impl;

private:
    TextureCache();
    std::shared_ptr<Impl> impl_;
};

}  // namespace engine
