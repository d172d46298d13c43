#pragma once

#include <string>

#include "engine/core/Node.h"

namespace engine::ui {

// Lookups and copies over widget trees built from layout files.
class Helper {
public:
    // Depth-first, `root` included; the first node with that name, or null.
    static Node* seekWidgetByName(Node* root, const std::string& name);
    template <typename T>
    static T* seekWidgetByName(Node* root, const std::string& name) {
        return dynamic_cast<T*>(seekWidgetByName(root, name));
    }
    // "panel/scrollView/stage3": each step a direct child by name (a scroll view's
    // inner container is looked through). Null when a step is missing.
    static Node* seekByPath(Node* root, const std::string& path);

    // Re-applies the percent sizes and positions of every widget below `root`.
    static void doLayout(Node* root);

    // A deep copy of a node: widgets clone themselves; sprites, labels and plain nodes are
    // copied with their common properties; any other node type becomes a plain node
    // holding copies of its children. Autoreleased; null for null.
    static Node* cloneNode(const Node* node);
    // Position, rotation, scale, anchor, content size, visibility, opacity, colour,
    // cascading flags, z order, name and tag.
    static void copyNodeProperties(Node* to, const Node* from);
};

}  // namespace engine::ui
