#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kavro {

// One recorded stage run: what the stage started from, every frame's time and touch, and the state hashes the
// run went through. Frame 0 is the first frame after the stage scene was made.
struct Replay {
    // Where a touch came in: before the frame (input polling) or during it (the pilot, from a frame hook).
    enum Slot : uint8_t { BEFORE_FRAME = 0, IN_FRAME = 1 };
    struct Touch {
        uint32_t frame = 0;
        uint8_t phase = 0;  // engine::TouchPhase
        uint8_t slot = BEFORE_FRAME;
        int32_t id = 0;
        float x = 0.f;
        float y = 0.f;
    };
    // `frames` frames in a row with the same frame time.
    struct FrameTimes {
        uint32_t frames = 0;
        float dt = 0.f;
    };
    struct Checkpoint {
        uint32_t frame = 0;
        uint64_t hash = 0;
    };

    std::string configDigest;
    int stage = 1;  // 1 ... 12
    int mode = 1;   // 1 easy, 2 hard
    bool bossReplay = false;
    // What the saved data told the stage before it began (the help offer of the first stage reads them).
    bool firstPlayHints = false;
    int scoredStageCount = 0;
    int32_t normalScore = 0;  // the stage's stored normal score, which a boss replay starts from
    int64_t seed = -1;        // the run's --seed, -1 for none; for people, the generator state is what counts
    uint64_t randomState = 0;
    float screenWidth = 1080.f;  // design units
    float screenHeight = 1920.f;

    uint32_t frameCount = 0;
    std::vector<FrameTimes> frameTimes;
    std::vector<Touch> touches;  // in the order they came
    std::vector<Checkpoint> checkpoints;

    bool won = false;
    int32_t score = 0;  // at the last frame
    float finalScore = 0.f;

    float frameTime(uint32_t frame) const;
    float seconds() const;
};

// The file: "BRPL", a version and the fields above, little-endian, counts and frame steps as varints, closed
// by an FNV-1a checksum of everything before it (docs/replays.md).
class ReplayFile {
public:
    static constexpr uint16_t VERSION = 1;
    static constexpr size_t MAX_FILE_BYTES = 64u << 20;
    // Four hours at 240 frames a second.
    static constexpr uint32_t MAX_FRAMES = 4u * 3600u * 240u;
    static constexpr uint32_t CHECKPOINT_INTERVAL = 60;

    static std::vector<uint8_t> encode(const Replay& replay);
    // False with one line in `error` for anything that is not a whole, sound replay of this version.
    static bool decode(const uint8_t* data, size_t size, Replay& out, std::string& error);

    static bool load(const std::string& path, Replay& out, std::string& error);
    // Written beside the target, flushed to disk, then renamed over it: a reader never sees half a file.
    static bool save(const std::string& path, const Replay& replay, std::string& error);
    // False with one line when `path` is there and not a regular file: the rename would put the replay in place
    // of a pipe, a device or (as root) /dev/null itself.
    static bool canReplace(const std::string& path, std::string& error);
};

}  // namespace kavro
