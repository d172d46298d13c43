// Whole stage runs, one table: every stage and mode played headless by the autoplay pilot (frame step
// mean, p99 and max, the first in-game frame, speed over real time with the whole process counted, the
// stage load, peak RSS), then a few stages on the desktop backend in an offscreen GL context (load, first
// frame, peak RSS). The brontel executable beside this build is run as a child process; each run writes
// its frame times through BRONTEL_FRAME_TIMES.
//
//   stage_bench [--stages 1,2,...] [--desktop-stages 12,...] [--desktop-frames N] [--repeat N] [--lines]
//   (BRONTEL_EXE overrides the path). --lines prints one `stage_run key=value ...` line per row instead of
//   the table, for bench_table to gather.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/ExeDir.h"

namespace {

using bench_support::exeDir;

// One line of the frame time file, read in this order. The micros and start fields are in
// microseconds, which is why figures() divides by 1000 to get milliseconds.
struct Frame {
    long micros = 0;
    int scene = 0;
    long long start = 0;
};

// What one child process left behind. With ok false the other fields may still hold their
// defaults, since runOnce() returns early when the process could not be started or waited for.
struct Run {
    bool ok = false;
    double wall = 0.0;  // seconds, whole process
    long rssKb = 0;
    std::vector<Frame> frames;
    std::string result;
};

// The environment variable wins over the path beside this build, and it is read afresh on each
// call.
std::string brontelPath() {
    if (const char* e = std::getenv("BRONTEL_EXE")) return e;
    return exeDir() + "/../brontel";
}

// Runs brontel once in a new temporary directory and waits for it to end. The child inherits
// nothing from an earlier run's directory, and its frame times and output come back through two
// files there, read after it has exited.
Run runOnce(const std::vector<std::string>& args, bool desktop) {
    Run run;
    char dataDir[] = "/tmp/brontel_stage_bench_XXXXXX";
    if (!mkdtemp(dataDir)) return run;
    const std::string times = std::string(dataDir) + "/frames.txt", out = std::string(dataDir) + "/out.txt";
    std::vector<std::string> argv = {brontelPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {"--data-dir", dataDir, "--server", "http://127.0.0.1:9"});
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        // Set after the fork, so only the child's environment changes: a later headless run does
        // not inherit the desktop drivers.
        setenv("BRONTEL_FRAME_TIMES", times.c_str(), 1);
        if (desktop) {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
        }
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // _exit rather than exit, here and after execv: the child holds a copy of the parent's
        // unflushed stdio buffers, and exit would print them a second time. Both codes are
        // nonzero, so the run counts as failed.
        if (fd < 0) _exit(126);
        // Output and errors both go to the file, which keeps the child's text out of the table and
        // lets the result line be found later.
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
        // execv wants mutable pointers ended by a null. They point into the strings of argv, which
        // must therefore not change or go away before the call.
        std::vector<char*> cargv;
        for (std::string& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        execv(cargv[0], cargv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child; the totals for all children would keep the
    // highest memory peak of every earlier run.
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return run;
    // Taken before the files are parsed, so it covers process start, loading, play and exit but
    // none of the work below.
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Linux gives this in kilobytes; the table divides by 1024 for megabytes.
    run.rssKb = usage.ru_maxrss;
    // A child killed by a signal has no exit status, so it fails the first test.
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::ifstream in(times);
    // Reading stops at the first record that does not parse, and a missing file simply gives no
    // frames.
    Frame fr;
    while (in >> fr.micros >> fr.scene >> fr.start) run.frames.push_back(fr);
    std::ifstream o(out);
    // If several lines start with the prefix, the last one is kept.
    for (std::string line; std::getline(o, line);)
        if (line.rfind("result:", 0) == 0) run.result = line;
    std::string cleanup = std::string("rm -rf '") + dataDir + "'";
    if (std::system(cleanup.c_str()) != 0) std::fprintf(stderr, "stage_bench: could not remove %s\n", dataDir);
    return run;
}

// One row of the table. Times are in milliseconds except wall, which is in seconds, and a zero
// stands for a figure the run gave no data for.
struct Figures {
    double meanMs = 0, p99Ms = 0, maxMs = 0, firstMs = 0, loadMs = 0, speed = 0, wall = 0;
    long rssKb = 0;
    size_t frames = 0;
};

// The stage's own scene is the last one the run showed; the one before it is its loading screen.
Figures figures(const Run& run, double frameTime) {
    Figures f;
    f.wall = run.wall;
    f.rssKb = run.rssKb;
    // Wall time and memory are already filled in, so a run without frames still reports those two.
    if (run.frames.empty()) return f;
    const int last = run.frames.back().scene;
    std::vector<long> play;
    long long loadStart = -1, firstEnd = -1;
    for (const Frame& fr : run.frames) {
        // Relies on scene numbers going up by one per scene. With scenes 1, 2, 3 the stage is 3
        // and loading starts at the first frame of 2; if no frame of 2 was written, loadStart
        // stays -1 and the load time stays 0.
        if (fr.scene == last - 1 && loadStart < 0) loadStart = fr.start;
        if (fr.scene == last) {
            if (play.empty()) firstEnd = fr.start + fr.micros;
            play.push_back(fr.micros);
        }
    }
    f.frames = run.frames.size();
    if (play.empty()) return f;
    f.firstMs = play.front() / 1000.0;
    // The last frame always matches its own scene number, so play has at least one entry here and
    // begin() + 1 is valid. The first frame is left out of p99 and max because it has its own
    // column.
    std::vector<long> sorted(play.begin() + 1, play.end());
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (long v : play) sum += static_cast<double>(v);
    f.meanMs = sum / static_cast<double>(play.size()) / 1000.0;
    if (!sorted.empty()) {
        // With 200 frames the index is 198, the second largest; with 50 it is 49, the largest.
        f.p99Ms = static_cast<double>(sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)]) / 1000.0;
        f.maxMs = static_cast<double>(sorted.back()) / 1000.0;
    }
    // From the start of the first loading frame to the end of the first in-game frame, so that
    // frame's own cost is included.
    if (loadStart >= 0 && firstEnd >= 0) f.loadMs = static_cast<double>(firstEnd - loadStart) / 1000.0;
    // Every frame counts, loading ones too: 3600 frames of 1/60 s in 2 s of wall time give a speed
    // of 30.
    f.speed = run.wall > 0 ? static_cast<double>(run.frames.size()) * frameTime / run.wall : 0;
    return f;
}

// Takes a copy, so sorting leaves the caller's order alone. An even count gives the upper middle
// value, not an average: 1, 2, 3, 4 gives 3.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The median of each column over the repeats.
Figures medianOf(const std::vector<Figures>& runs) {
    // Each column is sorted by itself, so the figures in one row may come from different runs.
    auto col = [&](auto get) {
        std::vector<double> v;
        for (const Figures& f : runs) v.push_back(static_cast<double>(get(f)));
        return median(v);
    };
    Figures m;
    m.meanMs = col([](const Figures& f) { return f.meanMs; });
    m.p99Ms = col([](const Figures& f) { return f.p99Ms; });
    m.maxMs = col([](const Figures& f) { return f.maxMs; });
    m.firstMs = col([](const Figures& f) { return f.firstMs; });
    m.loadMs = col([](const Figures& f) { return f.loadMs; });
    m.speed = col([](const Figures& f) { return f.speed; });
    m.wall = col([](const Figures& f) { return f.wall; });
    m.rssKb = static_cast<long>(col([](const Figures& f) { return f.rssKb; }));
    return m;
}

// The median figures of `repeat` runs of brontel with `args`; a run that fails is counted in `failures`, and so
// is a headless one that ends without its result line (the pilot plays those to the end).
Figures medianRun(const std::vector<std::string>& args, bool desktop, int repeat, double frameTime, int& failures) {
    std::vector<Figures> runs;
    for (int r = 0; r < repeat; ++r) {
        Run run = runOnce(args, desktop);
        if (!run.ok || (!desktop && run.result.empty())) ++failures;
        // A failed run adds its figures as well, so the median is over `repeat` values whatever
        // happened.
        runs.push_back(figures(run, frameTime));
    }
    return medianOf(runs);
}

// Empty items are skipped, so "1,,3" gives 1 and 3, and an empty string gives an empty list.
std::vector<int> parseList(const std::string& s) {
    std::vector<int> out;
    std::stringstream ss(s);
    for (std::string item; std::getline(ss, item, ',');)
        if (!item.empty()) out.push_back(std::atoi(item.c_str()));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> stages = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, desktopStages = {1, 12};
    int repeat = 3, desktopFrames = 600;
    bool lines = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // The only option without a value, so it is handled before the check that one follows.
        if (a == "--lines") {
            lines = true;
            continue;
        }
        if (i + 1 >= argc) break;
        if (a == "--stages") stages = parseList(argv[i + 1]);
        if (a == "--desktop-stages") desktopStages = parseList(argv[i + 1]);
        if (a == "--desktop-frames") desktopFrames = std::max(1, std::atoi(argv[i + 1]));
        if (a == "--repeat") repeat = std::max(1, std::atoi(argv[i + 1]));
        // Skips the value. An unknown option also takes the argument after it along.
        ++i;
    }
    // Checked once up front; otherwise each run would fork only to fail at execv.
    if (access(brontelPath().c_str(), X_OK) != 0) {
        std::fprintf(stderr, "stage_bench: no brontel executable at %s (set BRONTEL_EXE)\n", brontelPath().c_str());
        return 1;
    }
    const double frameTime = 1.0 / 60.0;
    int failures = 0;
    if (!lines) {
        std::printf(
            "Stage runs, headless, autoplay pilot, seed 1; median of %d runs. Frame step in ms (the first\n"
            "in-game frame apart); speed = game time over wall time of the whole process.\n",
            repeat);
        std::printf("%-10s %8s %8s %8s %9s %9s %9s %9s %9s\n", "stage", "mean", "p99", "max", "first", "load ms",
                    "speed x", "wall s", "RSS MB");
    }
    for (int stage : stages)
        for (const char* mode : {"easy", "hard"}) {
            const Figures m =
                medianRun({"--headless", "--stage", std::to_string(stage), "--mode", mode, "--autoplay", "--seed", "1"},
                          false, repeat, frameTime, failures);
            if (lines)
                std::printf(
                    "stage_run backend=headless stage=%d mode=%s mean_ms=%.3f p99_ms=%.3f max_ms=%.3f first_ms=%.3f "
                    "load_ms=%.1f speed=%.0f wall_s=%.2f rss_mb=%.1f\n",
                    stage, mode, m.meanMs, m.p99Ms, m.maxMs, m.firstMs, m.loadMs, m.speed, m.wall, m.rssKb / 1024.0);
            else
                std::printf("%2d %-7s %8.3f %8.3f %8.3f %9.3f %9.1f %9.0f %9.2f %9.1f\n", stage, mode, m.meanMs,
                            m.p99Ms, m.maxMs, m.firstMs, m.loadMs, m.speed, m.wall, m.rssKb / 1024.0);
            // Shows each row as soon as it is done, even through a pipe, and leaves the buffer
            // empty before the next fork.
            std::fflush(stdout);
        }
    // An empty --desktop-stages list leaves this part out.
    if (!desktopStages.empty()) {
        if (!lines) {
            std::printf("\nDesktop backend, offscreen GL (Mesa llvmpipe), %d frames at 60 Hz; median of %d runs.\n",
                        desktopFrames, repeat);
            std::printf("%-10s %9s %9s %9s %9s %9s %9s\n", "stage", "load ms", "first", "mean", "p99", "max", "RSS MB");
        }
        for (int stage : desktopStages) {
            const Figures m =
                medianRun({"--stage", std::to_string(stage), "--frames", std::to_string(desktopFrames), "--seed", "1"},
                          true, repeat, frameTime, failures);
            if (lines)
                std::printf(
                    "stage_run backend=desktop stage=%d mode=easy mean_ms=%.3f p99_ms=%.3f max_ms=%.3f first_ms=%.3f "
                    "load_ms=%.1f rss_mb=%.1f\n",
                    stage, m.meanMs, m.p99Ms, m.maxMs, m.firstMs, m.loadMs, m.rssKb / 1024.0);
            else
                std::printf("%2d %-7s %9.1f %9.3f %9.3f %9.3f %9.3f %9.1f\n", stage, "easy", m.loadMs, m.firstMs,
                            m.meanMs, m.p99Ms, m.maxMs, m.rssKb / 1024.0);
            std::fflush(stdout);
        }
    }
    if (failures) std::printf(lines ? "stage_failures count=%d\n" : "\n%d runs did not finish cleanly\n", failures);
    // One failed run is enough for a nonzero exit status, though the rows are still printed.
    return failures ? 1 : 0;
}
