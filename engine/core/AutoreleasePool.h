#pragma once

#include <cstddef>
#include <vector>

namespace engine {

class Ref;

// Objects handed to the pool lose one reference when the pool is drained,
// which the director does at the end of every frame.
class AutoreleasePool {
public:
    static AutoreleasePool& getInstance();

    void addObject(Ref* obj);
    void clear();
    bool contains(const Ref* obj) const;
    size_t size() const { return objects_.size(); }

private:
    AutoreleasePool() { objects_.reserve(256); }
    std::vector<Ref*> objects_;
    std::vector<Ref*> draining_;
};

}  // namespace engine
