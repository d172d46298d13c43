// assetgen: writes the game's generated art, atlases and sounds.
//   assetgen --out DIR --group NAME [--stamp FILE]   one group
//   assetgen --out DIR --all                         every group
//   assetgen --list                                  group names
//   assetgen --contact-sheet FILE --assets DIR       review sheet of every frame
//   --quiet logs errors only, --verbose everything
#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "ContactSheet.h"
#include "Groups.h"
#include "Output.h"
#include "engine/core/Log.h"

namespace {

// Returns 2, the exit code for a bad command line, so that main can write return usage(). Work
// that was started and failed exits with 1 instead.
int usage() {
    engine::Log::error(
        "usage: assetgen --out DIR (--group NAME [--stamp FILE] | --all) [--quiet | --verbose]\n"
        "       assetgen --list\n"
        "       assetgen --contact-sheet FILE --assets DIR");
    return 2;
}

// Each call builds its own Output, so the counts printed below cover this group alone. An
// exception derived from std::exception is logged and becomes false, which lets an --all run go on
// to the next group.
bool runGroup(const assetgen::Group& g, const std::string& outDir) {
    const auto t0 = std::chrono::steady_clock::now();
    assetgen::Output out(outDir);
    try {
        g.generate(out);
    } catch (const std::exception& e) {
        engine::Log::error("group %s failed: %s", g.name.c_str(), e.what());
        return false;
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Goes straight to stdout, so --quiet does not hide it. Megabytes are decimal: 2500000 bytes
    // print as 2.5 MB.
    std::printf("assetgen: %-16s %5.2f s, %zu written, %zu unchanged, %.1f MB\n", g.name.c_str(), s, out.filesWritten(),
                out.filesKept(), static_cast<double>(out.bytesTotal()) / 1e6);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    engine::Log::setPrefix("assetgen");
    std::string outDir, group, stamp, sheet, assets;
    bool all = false, list = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Captures i by reference and moves it onto the value, so the loop's ++i then steps past
        // both. The next argument is taken whatever it looks like: "--out --all" sets outDir to
        // "--all" and leaves all false.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (a == "--out") {
            if (!value(outDir)) return usage();
        } else if (a == "--group") {
            if (!value(group)) return usage();
        } else if (a == "--stamp") {
            if (!value(stamp)) return usage();
        } else if (a == "--contact-sheet") {
            if (!value(sheet)) return usage();
        } else if (a == "--assets") {
            if (!value(assets)) return usage();
        } else if (a == "--all") {
            all = true;
        } else if (a == "--list") {
            list = true;
        } else if (a == "--quiet") {
            engine::Log::setLevel(engine::Log::Level::Error);
        } else if (a == "--verbose") {
            engine::Log::setLevel(engine::Log::Level::Debug);
        } else {
            return usage();
        }
    }
    // The modes are tested in a fixed order: --list wins over --contact-sheet, which wins over
    // generating.
    if (list) {
        for (const auto& g : assetgen::groups()) std::printf("%s\n", g.name.c_str());
        return 0;
    }
    if (!sheet.empty()) {
        if (assets.empty()) return usage();
        std::string error;
        if (!assetgen::writeContactSheet(assets, sheet, error)) {
            engine::Log::error("%s", error.c_str());
            return 1;
        }
        return 0;
    }
    // An empty string means the option was not given. With both --all and --group, --all wins and
    // the group name is ignored.
    if (outDir.empty() || (group.empty() && !all)) return usage();
    if (all) {
        bool ok = true;
        // runGroup must stay on the left of &&; with ok first, one failure would skip all later
        // groups.
        for (const auto& g : assetgen::groups()) ok = runGroup(g, outDir) && ok;
        return ok ? 0 : 1;
    }
    const assetgen::Group* g = assetgen::findGroup(group);
    if (!g) {
        engine::Log::error("unknown group %s (see --list)", group.c_str());
        return 2;
    }
    if (!runGroup(*g, outDir)) return 1;
    // Reached only after the group succeeded, so a failed run leaves an earlier stamp file
    // untouched.
    if (!stamp.empty()) {
        std::ofstream(stamp, std::ios::trunc) << g->name << "\n";
    }
    return 0;
}
