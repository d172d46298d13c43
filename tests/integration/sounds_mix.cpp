// The generated sounds as a player hears them: decoded by the real mixer, and a whole stage's mix rendered
// offline from what the game asked the audio device to do while the pilot played it.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/backends/desktop/AudioLimiter.h"
#include "engine/backends/headless/HeadlessAudio.h"
#include "engine/core/Director.h"
#include "engine/platform/AudioEngine.h"
#include "engine/platform/FileUtils.h"
#include "game/app/GameApplication.h"
#include "game/app/KTween.h"
#include "game/pilot/AutoPilot.h"
#include "game/services/SoundManager.h"
#include "game/stage/InGame.h"
#include "game/world/GameScene.h"
#include "support/StagePlay.h"
#include "support/WorldFixture.h"

namespace {

// The decoder insists on this rate, so frame numbers and seconds convert with one constant
// throughout.
constexpr int RATE = 44100;
constexpr float DT = 1.f / 60.f;
// -1 dB as a linear factor: 10^(-1/20) is about 0.891.
constexpr double MINUS_1_DBFS = 0.891;

// Converts a linear gain, so 0.5 gives about -6 dB. The floor of 1e-9 turns silence into -180 dB
// instead of minus infinity.
double dB(double gain) {
    return 20.0 * std::log10(std::max(gain, 1e-9));
}

// Interleaved stereo floats at 44.1 kHz, as the desktop mixer gets them.
using Pcm = std::vector<float>;

// SDL_mixer on the dummy driver, only to decode: the same decoders the game's mixer uses.
class Decoder {
public:
    // The mixer is opened on first use and shared by all tests, so each sound is decoded only
    // once.
    static Decoder& get() {
        static Decoder d;
        return d;
    }
    bool ok() const { return ok_; }
    // A file that cannot be loaded gives an empty buffer, which is cached like any other and not
    // tried again. The reference stays valid while more sounds are added, because a std::map does
    // not move its elements; the voices in renderMix rely on that.
    const Pcm& pcm(const std::string& path) {
        auto it = cache_.find(path);
        if (it != cache_.end()) return it->second;
        Pcm& out = cache_[path];
        if (Mix_Chunk* c = Mix_LoadWAV(path.c_str())) {
            // Mix_LoadWAV converts to the device's format, so the bytes are floats only because
            // the constructor checked for AUDIO_F32SYS. The length is in bytes and covers both
            // channels: one second is 44100 * 2 * 4 = 352800 bytes, or 88200 floats.
            const float* f = reinterpret_cast<const float*>(c->abuf);
            out.assign(f, f + c->alen / sizeof(float));
            Mix_FreeChunk(c);
        }
        return out;
    }

private:
    Decoder() {
        ok_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && Mix_OpenAudio(RATE, AUDIO_F32SYS, 2, 1024) == 0;
        int rate = 0, channels = 0;
        Uint16 format = 0;
        // Asks the mixer what it really opened. With another rate, format or channel count the
        // buffers would be misread, so that counts as a failure too.
        ok_ =
            ok_ && Mix_QuerySpec(&rate, &format, &channels) && rate == RATE && format == AUDIO_F32SYS && channels == 2;
    }
    bool ok_ = false;
    std::map<std::string, Pcm> cache_;
};

std::string assetPath(const std::string& name) {
    return engine::FileUtils::getInstance().fullPathForFilename(name);
}

// Loudness and brightness of one decoded sound, as a listener would sort them.
struct Traits {
    double seconds = 0;  // until it falls under -40 dB of its peak for good
    double peak = 0;
    double rms = 0;       // over those seconds
    double centroid = 0;  // Hz, energy-weighted over the sound
};

// Radix-2 transform in place: the length must be a power of two and the same for both vectors. The
// result is not scaled, which does not matter to traitsOf, as the centroid is a ratio of energies.
void fft(std::vector<double>& re, std::vector<double>& im) {
    const size_t n = re.size();
    // Puts the samples in bit-reversed order, with j as the mirrored counter of i. Of eight
    // points, 1 (001) changes places with 4 (100). The test i < j swaps each pair once; without it
    // the second visit would undo the first.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(re[i], re[j]), std::swap(im[i], im[j]);
    }
    // Joins neighbouring transforms of half the length into one of length len, until a single one
    // covers all samples.
    for (size_t len = 2; len <= n; len <<= 1) {
        const double a = -2 * M_PI / static_cast<double>(len);
        for (size_t i = 0; i < n; i += len)
            for (size_t k = 0; k < len / 2; ++k) {
                const double c = std::cos(a * k), s = std::sin(a * k);
                const double xr = re[i + k + len / 2] * c - im[i + k + len / 2] * s;
                const double xi = re[i + k + len / 2] * s + im[i + k + len / 2] * c;
                re[i + k + len / 2] = re[i + k] - xr;
                im[i + k + len / 2] = im[i + k] - xi;
                re[i + k] += xr;
                im[i + k] += xi;
            }
    }
}

// Finds the audible end first, then takes the RMS and the centroid over that part, so silence at
// the end of a file does not count. For a silent or empty buffer both stay 0.
Traits traitsOf(const Pcm& pcm) {
    Traits t;
    const size_t frames = pcm.size() / 2;
    std::vector<double> mono(frames);
    for (size_t i = 0; i < frames; ++i) {
        mono[i] = 0.5 * (pcm[2 * i] + pcm[2 * i + 1]);
        // Taken from each channel and not from the average, where opposite signs would cancel out.
        t.peak = std::max({t.peak, std::fabs(double(pcm[2 * i])), std::fabs(double(pcm[2 * i + 1]))});
    }
    // Walks back over the tail that lies below a hundredth of the peak, which is -40 dB.
    size_t end = frames;
    while (end > 0 && std::fabs(mono[end - 1]) < 0.01 * t.peak) --end;
    t.seconds = static_cast<double>(end) / RATE;
    double sum = 0;
    for (size_t i = 0; i < end; ++i) sum += mono[i] * mono[i];
    t.rms = end ? std::sqrt(sum / static_cast<double>(end)) : 0;
    constexpr size_t W = 2048;
    double weighted = 0, energy = 0;
    // Windows overlap by half. The std::max grants one window to a sound that fades out sooner:
    // with end at 1500 and 3000 frames in the file, start 0 passes and start 1024 does not. A file
    // shorter than 2048 frames gets no window, and its centroid is 0.
    for (size_t start = 0; start + W <= std::max(end, W) && start + W <= frames; start += W / 2) {
        std::vector<double> re(W), im(W, 0.0);
        // The Hann window fades both ends of the slice, so that cutting it out does not add false
        // high frequencies.
        for (size_t i = 0; i < W; ++i) re[i] = mono[start + i] * (0.5 - 0.5 * std::cos(2 * M_PI * i / (W - 1)));
        fft(re, im);
        // Starts at 1 to leave out the constant offset, and stops at half because the upper bins
        // of a real signal mirror the lower ones. Bin 100 stands for 100 * 44100 / 2048, about
        // 2153 Hz.
        for (size_t k = 1; k < W / 2; ++k) {
            const double e = re[k] * re[k] + im[k] * im[k];
            weighted += e * static_cast<double>(k) * RATE / W;
            energy += e;
        }
    }
    t.centroid = energy > 0 ? weighted / energy : 0;
    return t;
}

const char* const EFFECTS[] = {"reset", "explosion", "explosion_2", "missile", "arrow",
                               "move",  "click",     "click_2",     "warning", "win"};

// Every effect differs from every other one in length or brightness by a margin a listener hears; the two
// explosions are sized as their names promise.
TEST(GeneratedSounds, EffectsAreToldApartByLengthOrBrightness) {
    ASSERT_TRUE(Decoder::get().ok()) << Mix_GetError();
    std::map<std::string, Traits> traits;
    std::printf("%-12s %8s %9s %9s %11s\n", "sound", "seconds", "peak dB", "RMS dB", "centroid Hz");
    for (const char* name : EFFECTS) {
        const std::string path = assetPath(std::string("sounds/") + name + ".mp3");
        ASSERT_FALSE(path.empty()) << name;
        const Pcm& pcm = Decoder::get().pcm(path);
        ASSERT_FALSE(pcm.empty()) << name << ": " << Mix_GetError();
        const Traits t = traitsOf(pcm);
        traits[name] = t;
        std::printf("%-12s %8.3f %9.2f %9.2f %11.0f\n", name, t.seconds, dB(t.peak), dB(t.rms), t.centroid);
        // Headroom for the other sounds that play at the same time.
        EXPECT_LT(t.peak, MINUS_1_DBFS) << name << " is mastered too hot to mix";
        EXPECT_GT(dB(t.rms), -40.0) << name << " is barely audible";
    }
    for (auto a = traits.begin(); a != traits.end(); ++a)
        for (auto b = std::next(a); b != traits.end(); ++b) {
            // Larger over smaller, so the order within a pair does not matter: 0.2 s against 0.3 s
            // gives 1.5 and passes. One of the two ratios is enough.
            const double length =
                std::max(a->second.seconds, b->second.seconds) / std::min(a->second.seconds, b->second.seconds);
            const double bright =
                std::max(a->second.centroid, b->second.centroid) / std::min(a->second.centroid, b->second.centroid);
            EXPECT_TRUE(length > 1.3 || bright > 1.3)
                << a->first << " and " << b->first << " sound alike: lengths x" << length << ", centroids x" << bright;
        }
    const Traits& big = traits["explosion_2"];
    const Traits& small = traits["explosion"];
    EXPECT_GT(big.seconds, small.seconds * 1.3);
    EXPECT_LT(big.centroid, small.centroid);
    // The hit is heard many times a second: short, and brighter than anything that explodes.
    EXPECT_LT(traits["reset"].seconds, 0.25);
    EXPECT_GT(traits["reset"].centroid, 2 * small.centroid);
}

// The last sample leads into the first as any two neighbours do: no step, so no click where the track wraps.
TEST(GeneratedSounds, MusicLoopsWithoutAClick) {
    ASSERT_TRUE(Decoder::get().ok()) << Mix_GetError();
    for (const char* name : {"sounds/bg_0.mp3", "sounds/bg_1.mp3"}) {
        SCOPED_TRACE(name);
        const Pcm& pcm = Decoder::get().pcm(assetPath(name));
        const size_t frames = pcm.size() / 2;
        // Half a minute at least, which also keeps the indexes around the seam inside the buffer.
        ASSERT_GT(frames, size_t(RATE) * 30);
        for (size_t c = 0; c < 2; ++c) {
            // Neighbouring steps on both sides of the seam, 5 ms each.
            double steps = 0, largest = 0;
            // 220 frames, as the integer division drops the half.
            const size_t around = RATE / 200;
            for (size_t i = 0; i < around; ++i) {
                // Steps between neighbours, walking back from the last frame and, below, forward
                // from the first.
                const double tail = std::fabs(pcm[2 * (frames - 1 - i) + c] - pcm[2 * (frames - 2 - i) + c]);
                const double head = std::fabs(pcm[2 * (i + 1) + c] - pcm[2 * i + c]);
                steps += tail + head;
                largest = std::max({largest, tail, head});
            }
            // The step a player hears at the wrap, from the last frame to the first.
            const double seam = std::fabs(pcm[c] - pcm[2 * (frames - 1) + c]);
            // Up to twice the largest step nearby passes as ordinary movement. The floor of 1e-3
            // keeps a join in near silence from failing over rounding noise.
            EXPECT_LE(seam, std::max(2 * largest, 1e-3)) << "channel " << c << ", mean step " << steps / (2 * around);
            // And the slope carries on across it: no kink either.
            const double slopeIn = pcm[2 * (frames - 1) + c] - pcm[2 * (frames - 2) + c];
            const double slopeOut = pcm[2 + c] - pcm[c];
            EXPECT_LE(std::fabs(slopeOut - slopeIn), std::max(2 * largest, 1e-3)) << "channel " << c;
        }
        const Traits t = traitsOf(pcm);
        std::printf("%s: %.2f s, peak %.2f dB, RMS %.2f dB\n", name, static_cast<double>(frames) / RATE, dB(t.peak),
                    dB(t.rms));
        EXPECT_LT(t.peak, MINUS_1_DBFS);
    }
}

// What renderMix measures. The peak and the time over -1 dB describe the sum before the limiter,
// the gains what the limiter then did to it.
struct Figures {
    double seconds = 0;
    double peak = 0;            // of the summed mix before the limiter
    double overMinus1 = 0;      // seconds of it above -1 dBFS
    double minGain = 1;         // the limiter's deepest gain
    double reducedSeconds = 0;  // time the limiter held the mix more than 0.5 dB down
    int plays = 0;
};

// Replays the device calls on a mixer of our own: the channels summed at their volumes (quantised as the
// mixer's 0..128 volumes are), then the desktop's limiter.
Figures renderMix(const std::vector<engine::HeadlessAudio::Event>& events, double endTime) {
    using Kind = engine::HeadlessAudio::Event::Kind;
    // One playing channel. It points into the decoder's cache and holds no samples itself; frame
    // counts stereo pairs.
    struct Voice {
        const Pcm* pcm;
        size_t frame = 0;
        float gain = 1.f;
        bool loop = false, paused = false;
    };
    std::map<int, Voice> voices;
    Figures f;
    engine::AudioLimiter limiter;
    limiter.configure(RATE, 2);
    // Rounds to 128 steps: a volume of 0.3 becomes 38 / 128, or 0.297.
    const auto quantise = [](float v) { return static_cast<float>(std::lround(v * 128.f)) / 128.f; };
    const size_t total = static_cast<size_t>(endTime * RATE);
    std::vector<float> block;
    size_t at = 0, next = 0;
    while (at < total) {
        // Carries out all calls due by this frame, in the order they were recorded, so a play and
        // a volume change made in the same game frame both count before any sound is mixed.
        while (next < events.size() && static_cast<size_t>(events[next].time * RATE) <= at) {
            const auto& e = events[next++];
            switch (e.kind) {
                case Kind::PLAY:
                    voices[e.id] = Voice{&Decoder::get().pcm(e.path), 0, quantise(e.volume), e.loop, false};
                    ++f.plays;
                    break;
                case Kind::STOP:
                    voices.erase(e.id);
                    break;
                case Kind::STOP_ALL:
                    voices.clear();
                    break;
                case Kind::PAUSE:
                case Kind::RESUME:
                    // The id may belong to a sound that has already ended. Without the check,
                    // operator[] would create a voice with no samples behind it.
                    if (voices.count(e.id)) voices[e.id].paused = e.kind == Kind::PAUSE;
                    break;
                case Kind::PAUSE_ALL:
                case Kind::RESUME_ALL:
                    for (auto& kv : voices) kv.second.paused = e.kind == Kind::PAUSE_ALL;
                    break;
                case Kind::VOLUME:
                    if (voices.count(e.id)) voices[e.id].gain = quantise(e.volume);
                    break;
            }
        }
        // The block reaches to the next call or to the end, so volumes and pauses stay constant
        // within it.
        const size_t until =
            std::min(total, next < events.size() ? static_cast<size_t>(events[next].time * RATE) : total);
        const size_t n = std::max<size_t>(1, until - at);
        block.assign(n * 2, 0.f);
        for (auto it = voices.begin(); it != voices.end();) {
            Voice& v = it->second;
            const size_t frames = v.pcm->size() / 2;
            if (!v.paused && frames > 0) {
                for (size_t i = 0; i < n; ++i) {
                    // A loop goes back to its first frame in the middle of a block; a one-shot
                    // stops adding and leaves the rest as it is.
                    if (v.frame >= frames) {
                        if (!v.loop) break;
                        v.frame = 0;
                    }
                    block[2 * i] += (*v.pcm)[2 * v.frame] * v.gain;
                    block[2 * i + 1] += (*v.pcm)[2 * v.frame + 1] * v.gain;
                    ++v.frame;
                }
            }
            // Ended one-shots are removed, and so is one whose file gave no samples. A paused
            // voice keeps its place and stays.
            if (!v.loop && v.frame >= frames)
                it = voices.erase(it);
            else
                ++it;
        }
        for (size_t i = 0; i < n; ++i) {
            const double p = std::max(std::fabs(block[2 * i]), std::fabs(block[2 * i + 1]));
            f.peak = std::max(f.peak, p);
            if (p > MINUS_1_DBFS) f.overMinus1 += 1.0 / RATE;
        }
        for (size_t i = 0; i < n; ++i) {
            // Fed frame by frame so that the gain can be read after each one. The limiter is
            // created outside the loop and carries its state from block to block.
            limiter.process(&block[2 * i], 1);
            f.minGain = std::min<double>(f.minGain, limiter.gain());
            // 0.944 is -0.5 dB as a factor.
            if (limiter.gain() < 0.944f) f.reducedSeconds += 1.0 / RATE;
        }
        at += n;
    }
    f.seconds = endTime;
    return f;
}

// A packaged stage from its start, the pilot flying it through touches, the audio on the virtual clock.
class StageSoundMixTest : public testing_support::GameSceneFixture,
                          public testing::WithParamInterface<std::pair<int, int>> {
protected:
    void SetUp() override {
        ASSERT_TRUE(Decoder::get().ok()) << Mix_GetError();
        // A fixed seed, so that drand48 and its relatives give the same sequence in every run.
        srand48(7);
        // A fatal failure inside a helper returns only from the helper; the wrapper makes SetUp
        // stop as well.
        ASSERT_NO_FATAL_FAILURE(testing_support::startFirstPlay(GetParam().first, GetParam().second));
        kavro::KTween::getInstance()->removeAllTweens();
        ASSERT_NO_FATAL_FAILURE(testing_support::addStageSheets());
        engine::AudioEngine::reset();
        // The recording device must be in place before the sound manager is initialised, and
        // recording must be on before the scene is built, or sounds started by the opening scene
        // would be missing from the mix.
        engine::AudioEngine::setBackend(&audio_);
        kavro::SoundManager::getInstance()->reset();
        kavro::SoundManager::getInstance()->initialize();
        audio_.recordEvents(true);
        GameSceneFixture::SetUp();
        hooks_.push_back(engine::Director::getInstance()->addFrameHook(kavro::GameApplication::updateTweens));
        // Runs once per frame: the pilot acts, then the audio clock moves on by the same dt. Event
        // times are therefore game time, however fast the test runs.
        hooks_.push_back(engine::Director::getInstance()->addFrameHook([this](float dt) {
            pilot_.step(dt);
            clock_ += dt;
            audio_.advanceTo(clock_);
        }));
    }
    void TearDown() override {
        // The hook captures this fixture, so it has to be gone before the fixture is.
        for (int h : hooks_) engine::Director::getInstance()->removeFrameHook(h);
        kavro::KTween::getInstance()->removeAllTweens();
        GameSceneFixture::TearDown();
        kavro::SoundManager::getInstance()->reset();
        engine::AudioEngine::reset();
    }
    kavro::GameScene* makeScene() override { return kavro::GameScene::create(); }

    engine::HeadlessAudio audio_;
    kavro::AutoPilot pilot_{kavro::AutoPilot::Skill::FULL};
    std::vector<int> hooks_;
    double clock_ = 0;
};

// What a whole stage sounds like stays under full scale on its own: the limiter is a guard, not the mix.
TEST_P(StageSoundMixTest, WholeStageStaysBelowFullScale) {
    // The limit of 1500 seconds of stage time makes a stage that never ends fail at the assertion
    // below instead of running forever.
    kavro::InGame* run = scene()->getStageRun();
    while (!run->isStageOver && run->stageTime < 1500.f) step(1, DT);
    ASSERT_TRUE(run->isStageOver);
    step(static_cast<int>(3.f / DT), DT);  // the result's sounds
    const std::vector<engine::HeadlessAudio::Event> events = audio_.events();
    // Music is recognised as a play call that loops.
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const engine::HeadlessAudio::Event& e) {
        return e.kind == engine::HeadlessAudio::Event::Kind::PLAY && e.loop;
    })) << "no music in the mix";
    const Figures f = renderMix(events, clock_);
    std::printf(
        "stage %d %s: %.1f s, %d sounds, peak %.2f dBFS, %.3f s over -1 dBFS, limiter at most %.2f dB, "
        "%.3f s more than 0.5 dB down\n",
        GetParam().first + 1, GetParam().second == 2 ? "hard" : "easy", f.seconds, f.plays, dB(f.peak), f.overMinus1,
        -dB(f.minGain), f.reducedSeconds);
    EXPECT_GT(f.plays, 100);  // the fight was heard, not just the music
    // Measured before the limiter, so the sum itself has to stay below 1.0.
    EXPECT_LT(f.peak, 1.0) << "the mix reaches full scale";
    // At most 0.2 percent of the time: 0.6 s in a stage of 300 s.
    EXPECT_LT(f.overMinus1, 0.002 * f.seconds);
    // The deepest gain allowed is about 0.84.
    EXPECT_GT(dB(f.minGain), -1.5);
}

// Each pair is a stage counted from zero and a mode, where 2 is named hard: (5, 2) runs as
// "Stage6Hard".
INSTANTIATE_TEST_SUITE_P(Stages, StageSoundMixTest,
                         testing::Values(std::make_pair(0, 1), std::make_pair(5, 2), std::make_pair(11, 2)),
                         [](const testing::TestParamInfo<std::pair<int, int>>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // each name must be unique.
                             return "Stage" + std::to_string(info.param.first + 1) +
                                    (info.param.second == 2 ? "Hard" : "Easy");
                         });

}  // namespace
