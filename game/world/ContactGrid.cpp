#include "game/world/ContactGrid.h"

#include <algorithm>
#include <cmath>

#include "game/world/GameObject.h"

namespace kavro {

namespace {

void widen(ContactGrid::Box& b, const engine::Vec2& p) {
    b.x0 = std::min(b.x0, p.x);
    b.y0 = std::min(b.y0, p.y);
    b.x1 = std::max(b.x1, p.x);
    b.y1 = std::max(b.y1, p.y);
}

void widen(ContactGrid::Box& b, const engine::AffineTransform& t, const kcom::KRect& r) {
    widen(b, t.apply({r.x, r.y}));
    widen(b, t.apply({r.x, r.y + r.height}));
    widen(b, t.apply({r.x + r.width, r.y + r.height}));
    widen(b, t.apply({r.x + r.width, r.y}));
}

// A cell index for a coordinate, clamped into [0, n): NaN and the infinities land on the border, and a box
// with a NaN edge covers everything (see rangeOf).
int cellOf(float v, float origin, int n) {
    const float f = std::floor((v - origin) / ContactGrid::CELL);
    if (!(f >= 0.f)) return 0;
    if (f >= static_cast<float>(n - 1)) return n - 1;
    return static_cast<int>(f);
}

// Generations are unique across grids: an entry left by a grid that is gone never matches a new one at the
// same address.
uint32_t newGeneration() {
    static uint32_t last = 0;
    return ++last;
}

}  // namespace

ContactGrid::Box ContactGrid::extentOf(const GameObject* o) {
    const engine::AffineTransform& t = o->bodyToBattlefield();
    const engine::Vec2 origin = t.apply({0.f, 0.f});
    Box b{origin.x, origin.y, origin.x, origin.y};
    widen(b, t, o->rect);
    for (const auto& s : o->hitShapes)
        if (s && s->type == kcom::KShape::TYPE_RECT) widen(b, t, static_cast<const kcom::KRect&>(*s));
    // A point collider's test takes its position as it stands in its parent.
    widen(b, o->getPosition());
    b.x0 -= MARGIN;
    b.y0 -= MARGIN;
    b.x1 += MARGIN;
    b.y1 += MARGIN;
    return b;
}

ContactGrid::Range ContactGrid::rangeOf(const Box& box) const {
    Range r;
    if (std::isnan(box.x0) || std::isnan(box.y0) || std::isnan(box.x1) || std::isnan(box.y1)) {
        r.x0 = 0;
        r.y0 = 0;
        r.x1 = cols_ - 1;
        r.y1 = rows_ - 1;
        return r;
    }
    r.x0 = cellOf(box.x0, originX_, cols_);
    r.y0 = cellOf(box.y0, originY_, rows_);
    r.x1 = cellOf(box.x1, originX_, cols_);
    r.y1 = cellOf(box.y1, originY_, rows_);
    return r;
}

void ContactGrid::clear() {
    // Nothing held is touched: it may be gone. A new generation disowns every entry.
    for (std::vector<Slot>& c : cells_) c.clear();
    dirty_.clear();
    unwatched_.clear();
    generation_ = newGeneration();
    nextSeq_ = 1;
    count_ = 0;
    frame_ = UINT64_MAX;
}

void ContactGrid::sync(const std::vector<GameObject*>& objects, uint64_t frame, float w, float h) {
    const int cols = std::max(1, static_cast<int>(std::ceil(3.f * w / CELL)));
    const int rows = std::max(1, static_cast<int>(std::ceil(3.f * h / CELL)));
    // A list changed behind the scene's back (its length, or an unknown last object) is taken afresh.
    if (cols == cols_ && rows == rows_ && originX_ == -w && originY_ == -h && objects.size() == count_ &&
        (objects.empty() || contains(objects.back()))) {
        if (frame != frame_) {
            // Once a frame: an object moved to another parent without a word is placed again.
            frame_ = frame;
            for (GameObject* o : objects)
                if (o->getParent() != o->gridEntry_.parent) moved(o);
        }
        return;
    }
    if (cols != cols_ || rows != rows_) {
        cols_ = cols;
        rows_ = rows;
        cells_.resize(static_cast<size_t>(cols_) * static_cast<size_t>(rows_));
    }
    originX_ = -w;
    originY_ = -h;
    clear();
    frame_ = frame;
    for (GameObject* o : objects) add(o);
}

bool ContactGrid::contains(const GameObject* o) const {
    return o->gridEntry_.grid == this && o->gridEntry_.generation == generation_;
}

void ContactGrid::add(GameObject* o) {
    GameObject::GridEntry& e = o->gridEntry_;
    if (contains(o)) return;
    e.grid = this;
    e.generation = generation_;
    e.seq = nextSeq_++;
    e.x1 = -1;  // in no cell yet
    e.dirty = false;
    e.unwatched = false;
    ++count_;
    moved(o);
}

void ContactGrid::remove(GameObject* o) {
    if (!contains(o)) return;
    unplace(o);
    if (o->gridEntry_.dirty) {
        dirty_.erase(std::find(dirty_.begin(), dirty_.end(), o));
        o->gridEntry_.dirty = false;
    }
    if (o->gridEntry_.unwatched) {
        unwatched_.erase(std::find(unwatched_.begin(), unwatched_.end(), o));
        o->gridEntry_.unwatched = false;
    }
    o->gridEntry_.grid = nullptr;
    --count_;
}

void ContactGrid::moved(GameObject* o) {
    if (!contains(o) || o->gridEntry_.dirty) return;
    o->gridEntry_.dirty = true;
    dirty_.push_back(o);
}

void ContactGrid::place(GameObject* o) {
    const Range r = rangeOf(extentOf(o));
    GameObject::GridEntry& e = o->gridEntry_;
    e.parent = o->getParent();
    // A body on a way that does not report its moves is placed again at every query.
    const bool watched = o->bodySpace_.reported;
    if (!watched && !e.unwatched) {
        e.unwatched = true;
        unwatched_.push_back(o);
    } else if (watched && e.unwatched) {
        e.unwatched = false;
        unwatched_.erase(std::find(unwatched_.begin(), unwatched_.end(), o));
    }
    if (e.x0 == r.x0 && e.y0 == r.y0 && e.x1 == r.x1 && e.y1 == r.y1) return;
    unplace(o);
    const Slot slot{e.seq, o};
    const auto bySeq = [](const Slot& a, const Slot& b) { return a.seq < b.seq; };
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x) {
            std::vector<Slot>& c = cells_[static_cast<size_t>(y * cols_ + x)];
            c.insert(std::upper_bound(c.begin(), c.end(), slot, bySeq), slot);
        }
    e.x0 = r.x0;
    e.y0 = r.y0;
    e.x1 = r.x1;
    e.y1 = r.y1;
}

void ContactGrid::unplace(GameObject* o) {
    GameObject::GridEntry& e = o->gridEntry_;
    for (int y = e.y0; y <= e.y1; ++y)
        for (int x = e.x0; x <= e.x1; ++x) {
            std::vector<Slot>& c = cells_[static_cast<size_t>(y * cols_ + x)];
            auto it = std::find_if(c.begin(), c.end(), [o](const Slot& s) { return s.object == o; });
            if (it != c.end()) c.erase(it);
        }
    e.x1 = -1;
}

void ContactGrid::flush() {
    for (size_t i = 0; i < unwatched_.size(); ++i) moved(unwatched_[i]);
    // Placing a body places its turrets too: they ride on it. dirty_ may grow while it is walked.
    for (size_t i = 0; i < dirty_.size(); ++i) {
        GameObject* o = dirty_[i];
        for (GameObject* c : o->components) moved(c);
    }
    for (GameObject* o : dirty_) {
        o->gridEntry_.dirty = false;
        place(o);
    }
    dirty_.clear();
}

void ContactGrid::query(const Box& box, uint32_t upTo, std::vector<GameObject*>& out) {
    out.clear();
    flush();
    if (cells_.empty()) return;
    const Range r = rangeOf(box);
    if (r.x0 == r.x1 && r.y0 == r.y1) {
        for (const Slot& s : cells_[static_cast<size_t>(r.y0 * cols_ + r.x0)]) {
            if (s.seq > upTo) break;
            out.push_back(s.object);
        }
        return;
    }
    // Several cells: merged by number; an object in more than one of them comes once.
    gathered_.clear();
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x)
            for (const Slot& s : cells_[static_cast<size_t>(y * cols_ + x)]) {
                if (s.seq > upTo) break;
                gathered_.push_back(s);
            }
    std::sort(gathered_.begin(), gathered_.end(), [](const Slot& a, const Slot& b) { return a.seq < b.seq; });
    uint32_t last = 0;
    for (const Slot& s : gathered_) {
        if (s.seq == last) continue;
        last = s.seq;
        out.push_back(s.object);
    }
}

}  // namespace kavro
