#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/render/SpriteFrame.h"

namespace engine {

// Named frames from plist frame lists (the XML property-list format of common
// sprite-sheet packers: formats 0 to 3, frame rect, offset, rotated flag, source size).
class SpriteFrameCache {
public:
    static SpriteFrameCache& getInstance();

    // Reads the plist, finds its texture (metadata textureFileName next to the plist
    // or on the search paths, else the plist's name with .png) through the texture
    // cache. False with one line naming the file: into *error when given, else on stderr.
    // A plist already loaded is not read again.
    bool addSpriteFramesWithFile(const std::string& plistPath, std::string* error = nullptr);
    // Same with a texture the caller already has.
    bool addSpriteFramesWithFile(const std::string& plistPath, Texture* texture, std::string* error = nullptr);
    bool addSpriteFramesFromString(const std::string& plistXml, Texture* texture, const std::string& sourceName,
                                   std::string* error = nullptr);

    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    bool hasSpriteFrame(const std::string& name) const { return frames_.count(name) != 0; }
    // Names registered from one plist (as passed to addSpriteFramesWithFile).
    std::vector<std::string> frameNamesOf(const std::string& plistPath) const;
    bool isPlistLoaded(const std::string& plistPath) const { return plists_.count(plistPath) != 0; }

    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFramesFromFile(const std::string& plistPath);
    void removeAll();
    size_t size() const { return frames_.size(); }
    // Moves on whenever a frame is added or removed: whoever keeps frames it looked up by name looks again.
    uint64_t generation() const { return generation_; }

private:
    SpriteFrameCache() = default;
    std::unordered_map<std::string, RefPtr<SpriteFrame>> frames_;
    uint64_t generation_ = 0;
    std::unordered_map<std::string, std::vector<std::string>> plists_;
};

}  // namespace engine
