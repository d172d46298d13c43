#pragma once

#include <cstdio>
#include <string>

namespace kavro {

class GameScene;

// Watches a stage run from outside: every half second of the stage clock it can write a line of what is on
// screen to a timeline file, and when the result popup shows it makes the one-line summary of the run
// (`result: stage N MODE won|lost score S final F boss B stars K hp H/T time G spawned A killed D escaped E`).
class StageReport {
public:
    static constexpr float SAMPLE_INTERVAL = 0.5f;
    static constexpr const char* TIMELINE_HEADER = "t,phase,enemies,enemy_bullets,bullets,objects,hp,damage,score";

    StageReport() = default;
    ~StageReport();
    StageReport(const StageReport&) = delete;
    StageReport& operator=(const StageReport&) = delete;

    // False with a reason when the file cannot be written. Without it no timeline is kept.
    bool openTimeline(const std::string& path, std::string& error);

    // Once per frame. True from the frame in which the stage's result shows; the summary is ready then.
    bool step();

    bool isFinished() const { return finished_; }
    // Whether a stage has been seen at all, and left again without a result.
    bool sawStage() const { return sawStage_; }
    bool stageLeftUnfinished() const { return leftUnfinished_; }
    const std::string& getResultLine() const { return resultLine_; }

    // The summary of the stage as it stands, with the plane's last hit points and total seen while it flew (a
    // plane that is gone no longer tells them).
    static std::string describe(const GameScene& scene, int lastHp, int totalHp);

private:
    void sample(const GameScene& scene, int phase);

    std::FILE* timeline_ = nullptr;
    const GameScene* scene_ = nullptr;
    float nextSample_ = 0.f;
    int totalHp_ = 0;
    int lastHp_ = 0;
    bool finished_ = false;
    bool sawStage_ = false;
    bool leftUnfinished_ = false;
    std::string resultLine_;
};

}  // namespace kavro
