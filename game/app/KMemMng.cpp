/*
 * Keeps a map from object address to label and turns it into text for the debug log.
 */
#include "game/app/KMemMng.h"

#include <cstdio>

#include "engine/core/Log.h"

namespace kavro {

KMemMng KMemMng::mem;

void KMemMng::add(const void* address, const std::string& label) {
    // Adding an address again replaces its label, so a single remove() is enough to drop it.
    entries_[address] = label;
}

void KMemMng::remove(const void* address) {
    entries_.erase(address);
}

std::string KMemMng::formatMemList() const {
    std::string out;
    char buf[32];
    for (const auto& e : entries_) {
        std::snprintf(buf, sizeof buf, "%p", e.first);
        out += buf;
        out += ' ';
        out += e.second;
        out += '\n';
    }
    return out;
}

void KMemMng::printMemList() const {
#ifndef NDEBUG
    engine::Log::debug("%s", formatMemList().c_str());
#endif
}

}  // namespace kavro
