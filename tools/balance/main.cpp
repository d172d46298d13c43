// balance: plays the campaign with the autoplay pilot and writes the balance report.
//   balance --brontel EXE [--jobs N] [--out DIR] [--timeout S] [--stages 1,2,...] [--seeds 1,2,...]
// writes DIR/balance.md and DIR/balance/stage_NN.png; exits 1 when a run failed.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "BalanceReport.h"
#include "ProcessPool.h"
#include "StageChart.h"
#include "Targets.h"
#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace {

// The handler does nothing but set this flag, as little else is allowed inside a signal handler.
// main passes it to the pool, which is how a signal reaches the runs.
volatile std::sig_atomic_t g_stop = 0;

void onSignal(int) {
    g_stop = 1;
}

int usage() {
    engine::Log::error(
        "usage: balance --brontel EXE [--jobs N] [--out DIR] [--timeout S] [--stages LIST] [--seeds LIST]\n"
        "  plays every stage in easy and hard with the full and the passive autoplay pilot and writes\n"
        "  DIR/balance.md (DIR: docs) and DIR/balance/stage_NN.png; LIST is comma-separated");
    return 2;
}

// Replaces out with the numbers in text, keeping their order and any duplicates. An empty item in
// the middle, as in "1,,2", fails, while "1," passes because getline yields no item after the last
// comma. After a failure out may hold the items read so far.
bool parseList(const std::string& text, int lo, int hi, std::vector<int>& out) {
    out.clear();
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        char* end = nullptr;
        const long v = std::strtol(item.c_str(), &end, 10);
        // strtol accepts an empty item without complaint, hence the separate test. A number too
        // large for long comes back as the largest long, which the hi test then refuses.
        if (item.empty() || *end != '\0' || v < lo || v > hi) return false;
        out.push_back(static_cast<int>(v));
    }
    return !out.empty();
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The build type and flags of the brontel build, from the CMake cache beside the executable.
std::string describeBuild(const std::string& brontel) {
    const fs::path cache = fs::path(brontel).parent_path() / "CMakeCache.txt";
    std::ifstream in(cache);
    std::string d = "`" + brontel + "`";
    if (!in) return d + " (no CMakeCache.txt beside it)";
    std::map<std::string, std::string> values;
    for (std::string line; std::getline(in, line);) {
        const size_t colon = line.find(':'), eq = line.find('=');
        // Cache entries have the form NAME:TYPE=VALUE, and comments start with # or //. Cutting at
        // the first = keeps later ones in the value: CMAKE_CXX_FLAGS:STRING=-O2 -std=c++20 stores
        // "-O2 -std=c++20".
        if (line.empty() || line[0] == '#' || line[0] == '/' || colon == std::string::npos || eq == std::string::npos ||
            colon > eq)
            continue;
        values[line.substr(0, colon)] = line.substr(eq + 1);
    }
    std::string type = values["CMAKE_BUILD_TYPE"], upper = type;
    // The per-type flags are cached under the upper-case type, so Release leads to
    // CMAKE_CXX_FLAGS_RELEASE. The cast to unsigned char is needed because toupper is undefined
    // for negative values.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string flags = values["CMAKE_CXX_FLAGS"];
    const std::string typeFlags = values["CMAKE_CXX_FLAGS_" + upper];
    if (!typeFlags.empty()) flags += (flags.empty() ? "" : " ") + typeFlags;
    d += ", CMake build type " + (type.empty() ? std::string("none") : type);
    if (!flags.empty()) d += " (C++ flags `" + flags + "`)";
    if (!values["BRONTEL_OBJECT_POOLS"].empty()) d += ", object pools " + values["BRONTEL_OBJECT_POOLS"];
    // The frame time is fixed text, not read from the cache, so it has to be kept in step by hand.
    return d + ", the default frame time of 1/60 s";
}

std::string progressLine(size_t done, size_t total, const balance::RunOutcome& r) {
    char head[96];
    std::snprintf(head, sizeof head, "balance: [%3zu/%zu] %-7s stage %2d %s seed %d  ", done, total, r.id.pilot.c_str(),
                  r.id.stage, r.id.mode.c_str(), r.id.seed);
    char tail[256];
    if (!r.finished) {
        std::snprintf(tail, sizeof tail, "FAILED (wall %.1f s): ", r.wallSeconds);
        // The reason is joined as a string because it can be of any length and tail would cut it
        // off.
        return head + std::string(tail) + r.failure;
    }
    const auto boss = r.timeline.bossStart();
    // Stays "-" when the boss never came.
    char normalPart[32] = "-";
    if (boss) std::snprintf(normalPart, sizeof normalPart, "%.1f s", *boss);
    std::snprintf(tail, sizeof tail, "%-4s %d star%s  final %.0f  normal part %s  game %.1f s  wall %.1f s",
                  r.result.won ? "won" : "lost", r.result.stars, r.result.stars == 1 ? "" : "s", r.result.finalScore,
                  normalPart, r.result.gameTime, r.wallSeconds);
    return head + std::string(tail);
}

// Draws one chart per stage, with up to two lines: the front run that select gives for easy and
// for hard. Stops at the first chart that fails and passes its reason on in error.
bool writeCharts(const balance::BalanceReport& report, const fs::path& dir, std::string& error) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        error = "cannot make " + dir.string() + ": " + ec.message();
        return false;
    }
    for (int stage : report.stages()) {
        std::vector<balance::ChartSeries> series;
        int seed = 0;
        for (const char* mode : {"easy", "hard"}) {
            const auto runs = report.select("full", stage, mode);
            if (runs.empty()) continue;
            const balance::RunOutcome& first = *runs.front();
            seed = first.id.seed;
            std::string label = mode;
            if (first.finished)
                label += std::string(first.result.won ? " (won, " : " (lost, ") + std::to_string(first.result.stars) +
                         " stars)";
            // A failed run keeps its label but has no timeline. The timeline is pointed to, not
            // copied, so the report must stay alive until the chart is written.
            series.push_back({label, first.finished ? &first.timeline : nullptr});
        }
        if (series.empty()) continue;
        char name[32];
        std::snprintf(name, sizeof name, "stage_%02d.png", stage);
        const std::string title = "Stage " + std::to_string(stage) + ": full pilot, seed " + std::to_string(seed);
        if (!balance::writeStageChart((dir / name).string(), title, series, error)) return false;
    }
    return true;
}

}  // namespace

// Works in a fixed order: options, list of runs, the pool, then the report and the charts. Returns
// 2 for bad usage, 130 when interrupted and 1 when a run failed or a file or folder could not be
// made. Missed targets are printed but do not change the exit code.
int main(int argc, char** argv) {
    engine::Log::setPrefix("balance");
    std::string brontel, outDir = "docs";
    int jobs = 1;
    double timeout = 600;
    std::vector<int> stages, seeds = {1, 2, 3};
    for (int s = 1; s <= balance::STAGE_COUNT; ++s) stages.push_back(s);
    bool customStages = false, customSeeds = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Each option takes a value, so a last argument without one is a usage error.
        if (i + 1 >= argc) return usage();
        const std::string v = argv[++i];
        if (a == "--brontel") {
            brontel = v;
        } else if (a == "--out") {
            outDir = v;
        } else if (a == "--jobs") {
            std::vector<int> n;
            if (!parseList(v, 1, 256, n) || n.size() != 1) return usage();
            jobs = n[0];
        } else if (a == "--timeout") {
            char* end = nullptr;
            timeout = std::strtod(v.c_str(), &end);
            // Written as !(timeout > 0) so that NaN, which strtod accepts, is refused as well.
            if (v.empty() || *end != '\0' || !(timeout > 0)) return usage();
        } else if (a == "--stages") {
            if (!parseList(v, 1, balance::STAGE_COUNT, stages)) return usage();
            customStages = true;
        } else if (a == "--seeds") {
            if (!parseList(v, 0, 1 << 30, seeds)) return usage();
            customSeeds = true;
        } else {
            return usage();
        }
    }
    if (brontel.empty()) return usage();
    if (access(brontel.c_str(), X_OK) != 0) {
        engine::Log::error("%s is not an executable", brontel.c_str());
        return 1;
    }

    // The index in this list ties a run together: ids[i], commands[i] and the folder run_i belong
    // to the same run. With the defaults it holds 2 pilots x 12 stages x 2 modes x 3 seeds = 144
    // runs.
    std::vector<balance::RunId> ids;
    for (const char* pilot : {"full", "passive"})
        for (int stage : stages)
            for (const char* mode : {"easy", "hard"})
                for (int seed : seeds) ids.push_back({pilot, stage, mode, seed});

    // Every run gets its own folder for its saved data, its timeline and its output.
    const char* tmp = std::getenv("TMPDIR");
    std::string scratchTemplate = std::string(tmp && *tmp ? tmp : "/tmp") + "/brontel-balance-XXXXXX";
    // mkdtemp writes the final name over the X's in place, so it needs the string's own buffer.
    if (!mkdtemp(scratchTemplate.data())) {
        engine::Log::error("mkdtemp: %s", std::strerror(errno));
        return 1;
    }
    const fs::path scratch = scratchTemplate;
    std::vector<balance::Command> commands;
    for (size_t i = 0; i < ids.size(); ++i) {
        const balance::RunId& s = ids[i];
        const fs::path dir = scratch / ("run_" + std::to_string(i));
        // Also makes dir itself, where the timeline and the output files go.
        fs::create_directories(dir / "data");
        commands.push_back({{brontel, "--headless", "--autoplay", s.pilot, "--stage", std::to_string(s.stage), "--mode",
                             s.mode, "--seed", std::to_string(s.seed), "--timeline", (dir / "timeline.csv").string(),
                             "--data-dir", (dir / "data").string(), "--server", "http://127.0.0.1:9"},
                            (dir / "stdout.txt").string(),
                            (dir / "stderr.txt").string()});
    }

    // From here on Ctrl+C no longer ends the program at once, so the scratch folder still gets
    // removed below.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::printf("balance: %zu runs of %s, %d at a time\n", ids.size(), brontel.c_str(), jobs);
    // Output to a pipe or file is buffered in blocks; without the flush, progress would show up
    // late.
    std::fflush(stdout);
    const auto t0 = std::chrono::steady_clock::now();
    // Filled in the order the pool reports the runs, which need not be that of ids, so the
    // callback finds its run by i.
    std::vector<balance::RunOutcome> outcomes;
    int failed = 0;
    balance::ProcessPool pool(jobs, timeout);
    // The callback changes outcomes and failed without a lock, so it must not run on two threads
    // at once.
    const bool complete = pool.run(
        commands,
        [&](size_t i, const balance::ProcessExit& exit) {
            const fs::path dir = fs::path(commands[i].stdoutPath).parent_path();
            std::ifstream timeline(dir / "timeline.csv");
            // A null stream tells collectRun that there is no timeline file to read. All three
            // files have to be read before the folder is removed below.
            outcomes.push_back(balance::collectRun(ids[i], exit, readFile(commands[i].stdoutPath),
                                                   readFile(commands[i].stderrPath), timeline ? &timeline : nullptr));
            if (!outcomes.back().finished) ++failed;
            std::printf("%s\n", progressLine(outcomes.size(), ids.size(), outcomes.back()).c_str());
            std::fflush(stdout);
            std::error_code ec;
            // Removing each folder right away keeps disk use down over a long campaign. With ec, a
            // failed removal is ignored instead of throwing.
            fs::remove_all(dir, ec);
        },
        g_stop);
    std::error_code ec;
    // Also clears what is left of runs that an interruption kept from being reported.
    fs::remove_all(scratch, ec);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!complete) {
        engine::Log::error("interrupted after %zu of %zu runs (%.1f s); no report written", outcomes.size(), ids.size(),
                           wall);
        // The shell's code for a program ended by Ctrl+C, 128 + 2; SIGTERM gives the same code
        // here.
        return 130;
    }

    // Rebuilds the command for the report. N stands in for the number of jobs, and the lists
    // appear only when they were given: stages 3 and 7 add " --stages 3,7".
    std::string command = std::string(argv[0]) + " --brontel " + brontel + " --jobs N --out " + outDir;
    if (customStages) {
        command += " --stages ";
        for (size_t i = 0; i < stages.size(); ++i) command += (i ? "," : "") + std::to_string(stages[i]);
    }
    if (customSeeds) {
        command += " --seeds ";
        for (size_t i = 0; i < seeds.size(); ++i) command += (i ? "," : "") + std::to_string(seeds[i]);
    }
    balance::ReportSetup setup{
        command,
        "brontel --headless --autoplay full|passive --stage N --mode easy|hard --seed S --timeline FILE "
        "--data-dir FRESH_DIR --server http://127.0.0.1:9",
        describeBuild(brontel), "balance"};
    // outcomes is moved from here, so later code takes the runs from report and their number from
    // ids.
    const balance::BalanceReport report(std::move(outcomes), setup);
    std::string error;
    // The result in ec is not checked here: without the folder the file cannot be opened, and the
    // test after close catches that.
    fs::create_directories(outDir, ec);
    const fs::path mdPath = fs::path(outDir) / "balance.md";
    std::ofstream md(mdPath, std::ios::binary);
    md << report.markdown();
    // Closed before the test because buffered text may fail to reach the disk only at this point,
    // for example when it is full.
    md.close();
    if (!md) {
        engine::Log::error("cannot write %s", mdPath.string().c_str());
        return 1;
    }
    if (!writeCharts(report, fs::path(outDir) / "balance", error)) {
        engine::Log::error("%s", error.c_str());
        return 1;
    }
    int missed = 0;
    for (const balance::TargetCheck& t : balance::checkTargets(report.runs())) missed += t.met() ? 0 : 1;
    std::printf("balance: wrote %s and %zu charts; %d of %zu runs failed, %d targets missed; total wall time %.1f s\n",
                mdPath.string().c_str(), report.stages().size(), failed, ids.size(), missed, wall);
    return failed == 0 ? 0 : 1;
}
