// The brontel executable: reads the options, picks the backend, runs the game and tears it down.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/AssetDirs.h"
#include "app/BackendChoice.h"
#include "app/GameFingerPlaces.h"
#include "engine/backends/desktop/DesktopBackend.h"
#include "engine/backends/headless/TouchScript.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/platform/Backend.h"
#include "engine/platform/BackendWrapper.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/WorkQueue.h"
#include "game/app/GameApplication.h"
#include "game/app/LaunchOptions.h"
#include "game/model/ConfigDigest.h"
#include "game/model/GameModel.h"
#include "game/pilot/AutoPilot.h"
#include "game/pilot/StageReport.h"
#include "game/replay/ReplayBackend.h"
#include "game/replay/ReplayFile.h"
#include "game/replay/ReplayPlayer.h"
#include "game/replay/ReplayRecorder.h"
#include "game/replay/ReplayShelf.h"

#ifndef BRONTEL_VERSION
#define BRONTEL_VERSION "unknown"
#endif

namespace {

// The system's folder for the game's files (SDL_GetPrefPath), without its closing '/'.
std::string defaultDataDir() {
    std::string dir = engine::FileUtils::defaultSaveFolder();
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// Steps the game by a fixed frame time while the inner backend keeps its own pacing, so a desktop run
// given --dt is as reproducible as a headless one.
class FixedStepBackend : public engine::BackendWrapper {
public:
    FixedStepBackend(std::unique_ptr<engine::Backend> inner, float dt) : BackendWrapper(std::move(inner)), dt_(dt) {}

    float waitNextFrame(double animationInterval) override {
        inner().waitNextFrame(animationInterval);
        return dt_;
    }

private:
    float dt_;
};

// The frame of the script's last touch; 0 for a script that cannot be read (the backend reports it).
uint64_t lastScriptedFrame(const std::string& path) {
    engine::TouchScript script;
    std::string error;
    uint64_t last = 0;
    if (path.empty() || !script.loadFile(path, error)) return 0;
    script.forFrame(UINT64_MAX, [&last](const engine::ScriptedTouch& t) { last = std::max(last, t.frame); });
    return last;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    kavro::LaunchOptions opt;
    std::string error;
    if (!kavro::parseLaunchOptions(args, opt, error)) {
        engine::Log::error("%s", error.c_str());
        return 2;
    }
    engine::Log::setLevel(kavro::logLevel(opt));
    if (opt.help) {
        std::fputs(kavro::launchUsage().c_str(), stdout);
        return 0;
    }
    if (opt.version) {
        std::printf("brontel %s\n", BRONTEL_VERSION);
        return 0;
    }
    if (!opt.screenshot.empty() && opt.headless)
        engine::Log::warning("--screenshot is ignored with --headless (no pixels)");

    engine::FileUtils::getInstance().setSearchPaths(kavro::assetSearchPath(opt.assets, kavro::executableDir()));
    if (engine::Log::shows(engine::Log::Level::Info)) {
        std::string searched;
        for (const std::string& dir : engine::FileUtils::getInstance().getSearchPaths())
            searched += (searched.empty() ? "" : ", ") + dir;
        engine::Log::info("assets from %s", searched.c_str());
    }

    // Before the run, not after it: a stage played for minutes should not end in a file that cannot be written.
    if (!opt.record.empty() && !kavro::ReplayFile::canReplace(opt.record, error)) {
        engine::Log::error("--record: %s", error.c_str());
        return 2;
    }

    // A replay is checked before anything starts: one line and exit 2 for a file that cannot be played here.
    std::unique_ptr<kavro::ReplayPlayer> player;
    if (!opt.replay.empty()) {
        kavro::Replay replay;
        if (!kavro::ReplayFile::load(opt.replay, replay, error)) {
            engine::Log::error("--replay: %s", error.c_str());
            return 2;
        }
        if (replay.configDigest != kavro::referenceConfigDigest()) {
            engine::Log::error("replay %s was recorded with config digest %s, this game has %s", opt.replay.c_str(),
                               replay.configDigest.c_str(), kavro::referenceConfigDigest());
            return 2;
        }
        player = std::make_unique<kavro::ReplayPlayer>(std::move(replay), opt.replay);
    }

    const std::string dataDir = opt.dataDir.empty() ? defaultDataDir() : opt.dataDir;
    engine::FileUtils::getInstance().setWritablePath(dataDir);
    engine::Log::info("saved data in %s", dataDir.c_str());
    // A replay starts from what its file says, not from the player's saved data, and saves nothing: its store
    // stays in memory.
    if (!player) {
        // A folder that cannot be made is reported once, by the store, which then keeps this run's values in
        // memory.
        std::error_code ec;
        std::filesystem::create_directories(dataDir, ec);
        engine::KeyValueStore::getInstance().open(dataDir, nullptr);
    }

    engine::DesktopBackend* desktop = nullptr;
    std::unique_ptr<engine::Backend> backend = kavro::makeBackend(opt.headless, &desktop);
    // Keys and pads play a finger of their own, but not over the pilot's or a replay's touches.
    kavro::GameFingerPlaces fingerPlaces;
    if (desktop && opt.autoplay.empty() && !player) desktop->setFingerPlaces(&fingerPlaces);
    if (opt.dt > 0.f && !backend->isHeadless())
        backend = std::make_unique<FixedStepBackend>(std::move(backend), opt.dt);

    engine::BackendConfig config;
    if (opt.dt > 0.f) config.fixedFrameTime = opt.dt;
    config.touchScriptPath = opt.touchScript;
    config.fullscreen = opt.fullscreen;
    config.iconFile = engine::FileUtils::getInstance().fullPathForFilename("icons/brontel_128.png");
    if (player) {
        // The design width follows the window's shape: a headless window of the recorded shape gives it back.
        const float width = player->replay().screenWidth;
        if (backend->isHeadless() && width > 1080.f) config.windowWidth = static_cast<int>(width / 2.f + 0.5f);
        backend = std::make_unique<kavro::ReplayBackend>(std::move(backend), *player);
    }

    engine::Director* director = engine::Director::getInstance();
    double gameTime = 0.0;
    const int clockHook = director->addFrameHook([&gameTime](float dt) { gameTime += dt; });

    const bool headless = backend->isHeadless();
    const uint64_t frameLimit =
        kavro::frameLimit(opt, opt.touchScript.empty() ? 0 : lastScriptedFrame(opt.touchScript));
    std::string stoppedBy;  // set by whatever ends the run from inside

    // The autoplay pilot plays through touches. Headless, a stage run ends with the stage's result.
    std::unique_ptr<kavro::AutoPilot> pilot;
    kavro::StageReport report;
    int autoplayRc = 0;
    int runHook = -1;
    if (!opt.autoplay.empty())
        pilot = std::make_unique<kavro::AutoPilot>(opt.autoplay == "passive" ? kavro::AutoPilot::Skill::PASSIVE
                                                                             : kavro::AutoPilot::Skill::FULL);
    const bool endAtResult = kavro::endsAtStageResult(opt);
    const bool watchesStage = pilot || endAtResult || player;

    // Every stage run that is played (not replayed) is recorded: the game keeps the last and the best of each
    // stage and mode, and --record writes it out too.
    // The replays are written and synced on a thread of their own: the frame that shows the result does not
    // wait on the disk. Leaving main waits for them.
    std::optional<engine::WorkQueue> replayWrites;
    replayWrites.emplace("replay writer");
    std::unique_ptr<kavro::ReplayRecorder> recorder;
    if (!player) {
        recorder = std::make_unique<kavro::ReplayRecorder>();
        recorder->setSeed(opt.hasSeed ? opt.seed : -1);
        recorder->setOnRunDone([&opt, &replayWrites, shelf = kavro::ReplayShelf(dataDir)](const kavro::Replay& run) {
            replayWrites->post([shelf, record = opt.record, run] {
                std::string why;
                if (!shelf.keep(run, why)) engine::Log::warning("the replay of the run was not kept: %s", why.c_str());
                if (!record.empty() && !kavro::ReplayFile::save(record, run, why))
                    engine::Log::error("--record: %s", why.c_str());
            });
        });
        recorder->attach();
    }
    if (!opt.timeline.empty() && !report.openTimeline(opt.timeline, error)) {
        engine::Log::error("%s", error.c_str());
        return 1;
    }
    if (player) player->attach();

    const char* const who = pilot ? "autoplay" : player ? "replay" : "stage run";
    // Who watches the stage from outside: its result line, and a headless run that cannot end by itself.
    auto watchStage = [&, headless, endAtResult, who]() {
        const bool wasFinished = report.isFinished();
        if (report.step() && !wasFinished) {
            // Headless, the line waits for the shutdown, so that it is the run's last whatever is said then
            // (a score report that got no reply, say).
            if (endAtResult) {
                stoppedBy = "the stage's result showed";
                director->end();
            } else if (!headless) {
                std::printf("%s\n", report.getResultLine().c_str());
                std::fflush(stdout);
            }
        }
        if (!endAtResult || report.isFinished()) return;
        // A headless run that cannot end by itself says why instead of running on.
        const char* why = nullptr;
        if (report.stageLeftUnfinished())
            why = "the stage was left without a result";
        else if (!report.sawStage() && gameTime > 120.0)
            why = "no stage started";
        else if (gameTime > 3600.0)
            why = "the stage did not end within an hour of game time";
        if (why) {
            engine::Log::error("%s: %s", who, why);
            stoppedBy = why;
            autoplayRc = 3;
            director->end();
        }
    };
    if (watchesStage || recorder) {
        // In this order in every run, so that a replay's touches come in where the pilot's came.
        runHook = director->addFrameHook([&, watchesStage](float dt) {
            if (recorder) recorder->setInFrame(true);
            if (pilot) pilot->step(dt);
            if (player) player->feedInFrame();
            if (recorder) recorder->setInFrame(false);
            if (watchesStage) watchStage();
            if (recorder) recorder->endFrame(director->getDeltaTime());
            if (player) player->endFrame();
        });
    }

    int rc = 0;
    {
        kavro::GameApplication app;
        if (opt.hasSeed) srand48(opt.seed);
        app.setDemoName(opt.demo ? opt.demoName : "");
        if (opt.stage > 0) app.setStartStage(opt.stage, opt.mode == "hard" ? 2 : 1);
        if (!opt.server.empty()) kavro::GameModel::getInstance()->scoreServerAddress = opt.server;
        // A run played again is not a new result.
        if (player) kavro::GameModel::getInstance()->scoreReportsEnabled = false;
        if (player) {
            app.setStartStage(player->replay().stage, player->replay().mode);
            app.setStartBossReplay(player->replay().bossReplay);
        }
        rc = app.run(*backend, config, frameLimit);
        if (recorder) {
            recorder->finish();
            recorder->detach();
            if (!opt.record.empty() && recorder->runsDone() == 0)
                engine::Log::warning("--record: no stage was played, %s not written", opt.record.c_str());
            // Its end waits for the writes (within its limit), so whatever they say comes before the run's last
            // line.
            replayWrites.reset();
        }
        int replayRc = 0;
        if (player) {
            player->detach();
            using State = kavro::ReplayPlayer::State;
            std::string line = player->message();
            if (!player->isOver())
                line = "replay " + opt.replay + ": stopped after " + std::to_string(player->framesPlayed()) + " of " +
                       std::to_string(player->replay().frameCount) + " frames, the " +
                       std::to_string(player->checkpointsMatched()) + " checkpoints so far match";
            if (player->state() == State::MATCHED) {
                std::printf("brontel: %s\n", line.c_str());
                stoppedBy = "the replay's last frame";
            } else {
                engine::Log::error("%s", line.c_str());
                replayRc = player->state() == State::FAILED ? 2 : player->isOver() || headless ? 1 : 0;
                if (player->isOver()) stoppedBy = "the replay could not go on";
            }
        }
        // The engine reports a backend that cannot open (no display, bad touch script) as 2; that is not a
        // usage error here.
        if (rc == 2) rc = 1;
        const bool ran = rc == 0;
        if (rc == 0 && autoplayRc != 0) rc = autoplayRc;
        if (rc == 0 && replayRc != 0) rc = replayRc;
        if (rc == 0 && !opt.screenshot.empty() && !headless) {
            std::string shotError;
            if (!backend->saveScreenshot(opt.screenshot, shotError)) {
                engine::Log::error("%s", shotError.c_str());
                rc = 1;
            }
        }
        if (ran) {
            const uint64_t frames = director->getTotalFrames();
            std::string why = stoppedBy;
            if (why.empty() && frameLimit > 0 && frames >= frameLimit) {
                if (opt.frames > 0)
                    why = "--frames " + std::to_string(opt.frames) + " reached";
                else if (!opt.touchScript.empty())
                    why = std::to_string(kavro::SCRIPT_TAIL_FRAMES) + " frames after the touch script's last touch";
                else
                    why = "a headless run's default of " + std::to_string(frameLimit) +
                          " frames (--frames N for another)";
            }
            if (why.empty()) why = director->isEndRequested() ? "the game ended" : "the window was closed";
            // A stage run's result line comes after this one, as the run's last.
            std::printf("brontel: ran %s for %llu frame%s, %.3f s game time (%s); stopped: %s\n",
                        kavro::describeRun(opt).c_str(), static_cast<unsigned long long>(frames),
                        frames == 1 ? "" : "s", gameTime, backend->name(), why.c_str());
        }
        director->removeFrameHook(clockHook);
        if (runHook >= 0) director->removeFrameHook(runHook);
    }
    director->reset();
    backend->close();
    engine::KeyValueStore::getInstance().close();
    if (headless && report.isFinished()) {
        std::fflush(stderr);
        std::printf("%s\n", report.getResultLine().c_str());
    }
    std::fflush(stdout);
    return rc;
}
