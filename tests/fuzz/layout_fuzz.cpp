// libFuzzer harness for the layout loader: any text gives a tree or a one-line error, never a crash.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Node.h"
#include "engine/ui/LayoutLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine::ui::LayoutLoader::Report report;
    engine::Node* root = engine::ui::LayoutLoader::loadFromString(text, "fuzz.json", &report);
    if (!root && report.error.empty()) std::abort();
    // The tree is autoreleased: freed here, as at the end of a frame.
    engine::AutoreleasePool::getInstance().clear();
    return 0;
}
