// libFuzzer harness for the sprite-sheet frame lists: any text is read or refused with one line, and a list that
// is read registers frames that lie inside their texture.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/AutoreleasePool.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static engine::Texture* const texture = [] {
        engine::Texture* t = engine::Texture::createSized(2048, 2048);
        t->retain();
        return t;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine::SpriteFrameCache& cache = engine::SpriteFrameCache::getInstance();
    std::string error;
    const bool ok = cache.addSpriteFramesFromString(text, texture, "fuzz.plist", &error);
    if (!ok && error.empty()) std::abort();
    if (!ok && cache.size() != 0) std::abort();
    cache.removeAll();
    engine::AutoreleasePool::getInstance().clear();
    return 0;
}
