// The performance figures in one table, so a regression shows at a glance: every stage played by the
// autoplay pilot headless and on the desktop backend (stage_bench), sprite throughput of our renderer
// against SDL_Renderer at each sprite size, measured side by side in one process (render_bench), and the
// contact visit at 100-4000 objects (contact_bench). Each program beside this one is run as a child and
// read through its `key=value` lines; one that is missing or fails leaves its rows marked so.
//
//   bench_table [--repeat N] [--stages 1,2,...] [--desktop-stages 1,...] [--desktop-frames N]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "bench/ExeDir.h"

namespace {

using bench_support::exeDir;

using Fields = std::map<std::string, std::string>;

// The child's standard output; its exit status in ok.
std::string capture(const std::string& command, bool& ok) {
    std::string out;
    // Stays false until the child has ended well, so a pipe that cannot be opened counts as a
    // failure too.
    ok = false;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    // pclose gives the wait status, which is 0 only for a normal exit with code 0; a signal or
    // another exit code makes ok false. The output read so far is returned either way.
    ok = pclose(pipe) == 0;
    return out;
}

// Lines that start with `tag ` as key=value fields.
std::vector<Fields> linesTagged(const std::string& text, const std::string& tag) {
    std::vector<Fields> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // rfind from position 0 tests only the start of the line, and the added space keeps a
        // longer word that begins with the tag from matching.
        if (line.rfind(tag + " ", 0) != 0) continue;
        Fields f;
        // Fields are split at white space, so a value cannot hold a space. "stage_run stage=3
        // mean_ms=0.42" gives stage "3" and mean_ms "0.42"; a word without '=' is skipped, and a
        // repeated key keeps its last value.
        std::istringstream words(line.substr(tag.size() + 1));
        for (std::string w; words >> w;) {
            size_t eq = w.find('=');
            if (eq != std::string::npos) f[w.substr(0, eq)] = w.substr(eq + 1);
        }
        rows.push_back(std::move(f));
    }
    return rows;
}

// A missing field and one that is not a number both read as 0, so a table cell shows 0 rather than
// stopping the run.
double number(const Fields& f, const char* key) {
    auto it = f.find(key);
    return it == f.end() ? 0.0 : std::atof(it->second.c_str());
}

bool runnable(const std::string& path) {
    return access(path.c_str(), X_OK) == 0;
}

// Goes over the rows twice: first to index the desktop runs by stage, then to print one line per
// headless run with the matching desktop figures beside it. Fields read with at() must be there,
// since it throws otherwise: backend on every row, stage on desktop and headless rows, mode on
// headless ones.
void stageRows(const std::string& dir, const std::string& args) {
    const std::string exe = dir + "/stage_bench";
    std::printf(
        "\nStage runs (autoplay pilot, seed 1). Frame step: every in-game frame but the first; speed: game time\n"
        "over wall time of the whole process; load: stage button to the end of the first in-game frame.\n");
    if (!runnable(exe)) {
        std::printf("  stage_bench not built\n");
        return;
    }
    bool ok = false;
    const std::string out = capture("'" + exe + "' --lines " + args, ok);
    std::vector<Fields> rows = linesTagged(out, "stage_run");
    // Points into rows, which must not grow or be reordered while this map is in use. A later
    // desktop row for the same stage replaces the earlier one.
    std::map<std::string, const Fields*> desktop;
    for (const Fields& r : rows)
        if (r.at("backend") == "desktop") desktop[r.at("stage")] = &r;
    std::printf("%-5s %-4s | %7s %7s %7s %8s %7s %8s %7s | %8s %8s %7s %7s %7s\n", "", "", "headless", "", "", "", "",
                "", "", "desktop", "", "", "", "");
    std::printf("%-5s %-4s | %7s %7s %7s %8s %7s %8s %7s | %8s %8s %7s %7s %7s\n", "stage", "mode", "mean ms", "p99 ms",
                "max ms", "first ms", "speed x", "load ms", "RSS MB", "load ms", "first ms", "mean ms", "p99 ms",
                "RSS MB");
    // The peaks start at 0 and grow; slowest is a minimum, so it starts far above any real speed
    // for the first row to replace.
    double worstHeadlessRss = 0, worstDesktopRss = 0, worstMax = 0, slowest = 1e18, worstLoad = 0;
    for (const Fields& r : rows) {
        if (r.at("backend") != "headless") continue;
        std::printf("%5s %-4s | %7.3f %7.3f %7.3f %8.3f %7.0f %8.1f %7.1f |", r.at("stage").c_str(),
                    r.at("mode").c_str(), number(r, "mean_ms"), number(r, "p99_ms"), number(r, "max_ms"),
                    number(r, "first_ms"), number(r, "speed"), number(r, "load_ms"), number(r, "rss_mb"));
        worstHeadlessRss = std::max(worstHeadlessRss, number(r, "rss_mb"));
        worstMax = std::max(worstMax, number(r, "max_ms"));
        slowest = std::min(slowest, number(r, "speed"));
        worstLoad = std::max(worstLoad, number(r, "load_ms"));
        auto d = desktop.find(r.at("stage"));
        // The desktop index knows only the stage, not the mode, so its figures go beside the easy
        // row; a row of another mode ends after the headless half.
        if (r.at("mode") == "easy" && d != desktop.end()) {
            const Fields& f = *d->second;
            std::printf(" %8.1f %8.3f %7.3f %7.3f %7.1f\n", number(f, "load_ms"), number(f, "first_ms"),
                        number(f, "mean_ms"), number(f, "p99_ms"), number(f, "rss_mb"));
            worstDesktopRss = std::max(worstDesktopRss, number(f, "rss_mb"));
        } else {
            std::printf("\n");
        }
    }
    if (!rows.empty())
        std::printf(
            "%-10s | worst: max step %.3f ms, slowest %.0fx, longest load %.1f ms, peak RSS %.1f MB | "
            "peak RSS %.1f MB\n",
            "all", worstMax, slowest, worstLoad, worstHeadlessRss, worstDesktopRss);
    // Rows that did arrive are printed above all the same, so a failed child can still leave a
    // partial table.
    if (!ok) std::printf("  some stage runs did not finish cleanly (run stage_bench alone to see which)\n");
}

void spriteRows(const std::string& dir, int repeat) {
    const std::string exe = dir + "/render_bench";
    std::printf(
        "\nSprites on a 540x960 window, offscreen GL (Mesa llvmpipe), rotated, alpha-blended, linear filtering;\n"
        "ours and SDL_Renderer (opengles2 driver, batching) in the same process, median of %d.\n",
        repeat);
    if (!runnable(exe)) {
        std::printf("  render_bench not built\n");
        return;
    }
    bool ok = false;
    // Only standard output is read as JSON; the child's error output is dropped so that it does
    // not land in the middle of the table.
    const std::string out = capture("'" + exe + "' --benchmark_filter='Sprites/' --benchmark_format=json" +
                                        " --benchmark_repetitions=" + std::to_string(repeat) +
                                        " --benchmark_report_aggregates_only=true --benchmark_min_time=1" +
                                        " --benchmark_enable_random_interleaving=true 2>/dev/null",
                                    ok);
    // {sprite size, count} -> benchmark name -> sprites per second, and processor ms per frame
    std::map<std::pair<int, int>, std::map<std::string, double>> rate, cpu;
    // Keyed by size before count, like the two maps above, so the printed rows are sorted by
    // sprite size and then by number of sprites.
    std::map<std::pair<int, int>, double> drawCalls;
    // With exceptions off, empty or broken output gives a discarded value that is not an object.
    // The loop is then skipped and the message at the end explains the empty table.
    nlohmann::json doc = nlohmann::json::parse(out, nullptr, false);
    if (doc.is_object() && doc.contains("benchmarks"))
        for (const auto& b : doc["benchmarks"]) {
            // One repetition reports its run alone, several their median.
            const std::string aggregate = b.value("aggregate_name", "");
            // With 3 repetitions only the entry named "median" passes, and other aggregates such
            // as the mean are dropped. With 1 there is no aggregate to wait for, so the entry
            // without an aggregate name is taken.
            if (repeat > 1 ? aggregate != "median" : !aggregate.empty()) continue;
            // BM_EngineSprites/4000/16/real_time
            std::string name = b.value("run_name", "");
            int count = 0, px = 0;
            size_t a = name.find('/');
            // Reads from the first slash on: "/4000/16/real_time" gives count 4000 and px 16, and
            // the rest is ignored. A name without both numbers is skipped.
            if (a == std::string::npos || std::sscanf(name.c_str() + a, "/%d/%d", &count, &px) != 2) continue;
            rate[{px, count}][name.substr(0, a)] = b.value("sprites_per_s", 0.0);
            cpu[{px, count}][name.substr(0, a)] = b.value("cpu_ms", 0.0);
            // Stored only when reported, so a benchmark without this counter does not overwrite
            // the other's value with 0.
            if (b.contains("draw_calls")) drawCalls[{px, count}] = b.value("draw_calls", 0.0);
        }
    std::printf(
        "Sprites per second of wall time, and processor time per frame of the whole process (every thread,\n"
        "the rasteriser's too; steadier on a shared machine). Above 1 = ours ahead.\n");
    std::printf("%-7s %8s | %12s %12s %8s | %11s %11s %8s | %5s\n", "size px", "sprites", "ours /s", "SDL /s",
                "ours/SDL", "ours cpu ms", "SDL cpu ms", "SDL/ours", "draws");
    // A benchmark absent for this size and count reads as 0, which the ratios below test for
    // before they divide.
    auto get = [](const std::map<std::string, double>& m, const char* k) { return m.count(k) ? m.at(k) : 0.0; };
    for (const auto& row : rate) {
        const double ours = get(row.second, "BM_EngineSprites"), sdl = get(row.second, "BM_SDLRendererSprites");
        const double oursCpu = get(cpu[row.first], "BM_EngineSprites");
        const double sdlCpu = get(cpu[row.first], "BM_SDLRendererSprites");
        // The second ratio is turned round because less processor time is better: 1.5 ms for ours
        // against 3 ms for SDL prints 2.00, so above 1 favours ours in both columns.
        std::printf("%-7d %8d | %12.0f %12.0f %8.2f | %11.2f %11.2f %8.2f | %5.0f\n", row.first.first, row.first.second,
                    ours, sdl, sdl > 0 ? ours / sdl : 0.0, oursCpu, sdlCpu, oursCpu > 0 ? sdlCpu / oursCpu : 0.0,
                    drawCalls[row.first]);
    }
    // Also printed below a filled table when the child ended with an error.
    if (rate.empty() || !ok) std::printf("  render_bench gave no figures (no GL context?)\n");
}

void contactRows(const std::string& dir) {
    const std::string exe = dir + "/contact_bench";
    std::printf(
        "\nContact visit: the in-game frame step with n live objects (ms), with the contact grid and with the\n"
        "plain scan of every pair (headless, CPU side alone).\n");
    if (!runnable(exe)) {
        std::printf("  contact_bench not built\n");
        return;
    }
    bool ok = false;
    std::vector<Fields> rows = linesTagged(capture("'" + exe + "' 2>/dev/null", ok), "contact_visit");
    std::printf("%-7s | %9s %9s %9s\n", "objects", "grid ms", "scan ms", "scan/grid");
    for (const Fields& r : rows) {
        const double grid = number(r, "grid_ms"), scan = number(r, "scan_ms");
        // The last column is how many times longer the plain scan takes: 4 ms against 0.5 ms
        // prints 8.0. A grid time of 0 prints 0.0 instead of dividing by it.
        std::printf("%7.0f | %9.3f %9.3f %9.1f\n", number(r, "objects"), grid, scan, grid > 0 ? scan / grid : 0.0);
    }
    if (rows.empty()) std::printf("  contact_bench printed no contact_visit lines\n");
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 3;
    std::string stageArgs;
    // Options are read in pairs of name and value, so a last name without a value is ignored, and
    // an unknown name is skipped together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--repeat")
            repeat = std::max(1, std::atoi(v.c_str()));
        else if (a == "--stages" || a == "--desktop-stages" || a == "--desktop-frames")
            stageArgs += " " + a + " '" + v + "'";
    }
    // Defaults are added only for options not already passed on, so the caller's choice is not
    // followed by a second value.
    if (stageArgs.find("--desktop-stages") == std::string::npos)
        stageArgs += " --desktop-stages 1,2,3,4,5,6,7,8,9,10,11,12";
    if (stageArgs.find("--desktop-frames") == std::string::npos) stageArgs += " --desktop-frames 300";
    const std::string dir = exeDir();
    std::printf("brontel performance, release build; medians of %d runs\n", repeat);
    // Flushed before each group because the children can run for long, and output sent to a file
    // or pipe would otherwise stay in the buffer meanwhile.
    std::fflush(stdout);
    // The repeat count goes to the stage and sprite runs; the contact run takes no arguments.
    stageRows(dir, stageArgs + " --repeat " + std::to_string(repeat));
    std::fflush(stdout);
    spriteRows(dir, repeat);
    std::fflush(stdout);
    contactRows(dir);
    return 0;
}
