#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kavro {

class GameObject;

// A uniform grid over the battlefield that hands the collision visit only the live objects that can touch
// the visitor, in the order of the world's list, so the visit finds exactly the contacts of the plain scan.
//
// An object's extent is the battlefield box of its hit rectangle, its rectangular hit shapes, its body origin
// and its position: every point a contact test probes or accepts lies inside both objects' extents, so two
// objects whose boxes (grown by a margin for rounding) do not meet cannot touch. Boxes past the grid's edge
// are clamped into its border cells, which keeps that true.
//
// The grid follows what the scene and the objects tell it: objects added and detached, and objects whose body
// may have moved (their own setters, their body node's and their helicopter slot's report it; a body's
// turrets move with it). What nobody reports is caught too: once a frame it places again any object whose
// parent changed, a body whose way to the battlefield passes unwatched nodes is placed again at every query,
// and a list changed behind the scene's back is taken afresh.
class ContactGrid {
public:
    struct Box {
        float x0 = 0.f, y0 = 0.f, x1 = 0.f, y1 = 0.f;
    };
    // Design units of a cell's side.
    static constexpr float CELL = 128.f;
    // Added on every side of an extent: far above the rounding of the contact tests' transforms.
    static constexpr float MARGIN = 2.f;

    // The battlefield box a contact test of `o` can reach, grown by MARGIN.
    static Box extentOf(const GameObject* o);

    // Brings the grid up to date with `objects` (see above); the area covers the screen of width w and height h
    // and as much again around it.
    void sync(const std::vector<GameObject*>& objects, uint64_t frame, float w, float h);
    // Forgets every object (the world's list was replaced or the scene goes).
    void clear();

    // Appended to the world's list; placed by the next query.
    void add(GameObject* o);
    // Detached from the world's list.
    void remove(GameObject* o);
    // Its body (or a node on the way to the battlefield) may have moved; placed again by the next query.
    void moved(GameObject* o);

    // The number the last added object got; an object added later has a higher one.
    uint32_t lastSeq() const { return nextSeq_ - 1; }
    // Objects whose extent meets `box`, added no later than `upTo`, in the order of the world's list.
    void query(const Box& box, uint32_t upTo, std::vector<GameObject*>& out);

    bool contains(const GameObject* o) const;
    size_t size() const { return count_; }

private:
    struct Range {
        int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    };
    // A cell lists its objects in the order of their numbers, so a query from one cell needs no sort.
    struct Slot {
        uint32_t seq;
        GameObject* object;
    };
    Range rangeOf(const Box& box) const;
    void place(GameObject* o);
    void unplace(GameObject* o);
    void flush();

    std::vector<std::vector<Slot>> cells_;
    std::vector<Slot> gathered_;
    std::vector<GameObject*> dirty_;
    std::vector<GameObject*> unwatched_;
    int cols_ = 0, rows_ = 0;
    float originX_ = 0.f, originY_ = 0.f;
    uint64_t frame_ = UINT64_MAX;
    uint32_t generation_ = 0;
    uint32_t nextSeq_ = 1;
    size_t count_ = 0;
};

}  // namespace kavro
