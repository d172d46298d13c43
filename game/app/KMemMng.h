#pragma once

#include <map>
#include <string>

namespace kavro {

// Debug registry of live objects by address. Nothing registers during play; the list is printed at shutdown.
class KMemMng {
public:
    static KMemMng mem;

    void add(const void* address, const std::string& label);
    void remove(const void* address);
    void clear() { entries_.clear(); }
    size_t size() const { return entries_.size(); }

    // One line per entry, in address order.
    std::string formatMemList() const;
    // Writes formatMemList() to the debug log; a release build prints nothing.
    void printMemList() const;

private:
    std::map<const void*, std::string> entries_;
};

}  // namespace kavro
