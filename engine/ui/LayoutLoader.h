#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Node.h"

namespace engine::ui {

// Builds node trees from our JSON layout files (docs/layout-format.md). A bad file
// never throws: load returns null and prints one line naming the file and the
// widget; pictures that are not loaded yet are only warnings.
class LayoutLoader {
public:
    // Deepest JSON nesting a layout may have (ours reach 17). The builder and the node tree recurse, so a
    // deeper file is refused before either sees it.
    static constexpr size_t MAX_DEPTH = 64;

    struct Report {
        std::string error;                  // empty when the load succeeded
        std::vector<std::string> warnings;  // one line each
    };

    // "Name.csb" is read from "layouts/Name.json" through FileUtils; other names as given.
    // The root node, autoreleased; null on failure.
    static Node* load(const std::string& name, Report* report = nullptr);
    // Same from text already in memory; `sourceName` is used in the messages.
    static Node* loadFromString(const std::string& json, const std::string& sourceName, Report* report = nullptr);
    // The file a layout name is read from.
    static std::string layoutFileName(const std::string& name);
};

}  // namespace engine::ui
