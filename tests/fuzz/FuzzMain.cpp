// Runs a fuzz harness's entry point over files, for the smoke runs in the test suite (built without libFuzzer).
// Arguments are files or folders (every regular file in one, sorted; "--ext=.X" keeps only .X files of the
// folders after it); any crash or sanitizer report fails the run.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    std::vector<fs::path> inputs;
    std::string ext;  // "--ext=.X": only such files from the folders that follow
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        const std::string arg = argv[i];
        if (arg.rfind("--ext=", 0) == 0) {
            ext = arg.substr(6);
            continue;
        }
        fs::path p(arg);
        if (fs::is_directory(p, ec)) {
            for (const fs::directory_entry& e : fs::directory_iterator(p, ec))
                if (e.is_regular_file(ec) && (ext.empty() || e.path().extension() == ext)) inputs.push_back(e.path());
        } else if (fs::is_regular_file(p, ec)) {
            inputs.push_back(p);
        } else {
            std::fprintf(stderr, "fuzz smoke: no input at '%s'\n", argv[i]);
            return 2;
        }
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        std::fprintf(stderr, "fuzz smoke: no inputs\n");
        return 2;
    }
    for (const fs::path& p : inputs) {
        std::ifstream in(p, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A copy of its own, so an over-read is seen by the sanitizer.
        std::vector<uint8_t> exact(bytes);
        LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
    }
    std::printf("fuzz smoke: %zu inputs, no crash\n", inputs.size());
    return 0;
}
