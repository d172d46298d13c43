// libFuzzer harness for touch scripts: a script is read or refused with a message naming its line.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/backends/headless/TouchScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine::TouchScript script;
    std::string error;
    if (!script.parse(text, "fuzz.txt", error)) {
        if (error.rfind("fuzz.txt:", 0) != 0) std::abort();
        return 0;
    }
    uint64_t last = 0;
    bool ordered = true;
    script.forFrame(UINT64_MAX, [&](const engine::ScriptedTouch& t) {
        ordered = ordered && t.frame >= last;
        last = t.frame;
    });
    if (!ordered || !script.finished()) std::abort();
    return 0;
}
