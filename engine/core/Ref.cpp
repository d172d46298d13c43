#include "engine/core/Ref.h"

#include <stdexcept>

#include "engine/core/AutoreleasePool.h"

namespace engine {

Ref::~Ref() = default;

void Ref::release() {
    assert(refCount_ > 0 && "release() on a dead object");
    if (--refCount_ == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::getInstance().addObject(this);
    return this;
}

AutoreleasePool& AutoreleasePool::getInstance() {
    // Never destroyed: the director drains it from its own destructor at exit.
    static AutoreleasePool* pool = new AutoreleasePool();
    return *pool;
}

void AutoreleasePool::addObject(Ref* obj) {
    objects_.push_back(obj);
}

void AutoreleasePool::clear() {
    // Releasing may destroy objects whose destructors autorelease others;
    // those land in objects_ again and wait for the next drain.
    draining_.swap(objects_);
    for (Ref* obj : draining_) obj->release();
    draining_.clear();
}

bool AutoreleasePool::contains(const Ref* obj) const {
    for (const Ref* o : objects_)
        if (o == obj) return true;
    return false;
}

}  // namespace engine
