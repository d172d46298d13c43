// libFuzzer harness for the command line: arguments are the input's lines. Whatever is given is taken or refused
// with a message; a refused line never leaves the options half set without saying so.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/app/LaunchOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            args.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    if (!current.empty()) args.push_back(current);
    kavro::LaunchOptions options;
    std::string error;
    if (!kavro::parseLaunchOptions(args, options, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    (void)kavro::describeRun(options);
    (void)kavro::frameLimit(options, 0);
    (void)kavro::endsAtStageResult(options);
    return 0;
}
