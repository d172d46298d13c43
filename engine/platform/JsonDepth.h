#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace engine {

// Whether `doc` nests no deeper than `limit` levels (a scalar is 1). Walks with a stack of its own: a recursive
// walk, or a recursive copy of the document, is what deep nesting breaks.
inline bool jsonNestedWithin(const nlohmann::json& doc, size_t limit) {
    std::vector<std::pair<const nlohmann::json*, size_t>> open{{&doc, 1}};
    while (!open.empty()) {
        auto [node, depth] = open.back();
        open.pop_back();
        if (!node->is_structured()) continue;
        if (depth > limit) return false;
        for (const nlohmann::json& child : *node) open.emplace_back(&child, depth + 1);
    }
    return true;
}

}  // namespace engine
