/*
 * Checks that format, sample rate and length are worked out from the bytes of WAV and MP3 files.
 * Layout structs describe a sound file, makeWav() and makeMp3() turn them into bytes, and
 * readAudioFileInfo() must either fill in the info or return false with an error text. Well-formed
 * and slightly odd files come first, then input that must be refused, then files with random
 * damage.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/platform/AudioFileInfo.h"
#include "unit/engine/platform/SoundFiles.h"
#include "unit/engine/platform/TempDir.h"

namespace {

using engine::AudioFileInfo;
using engine::readAudioFileInfo;
using namespace testing_support;

// A file image and what must be read from it; name shows up in the trace when a check fails.
struct LengthCase {
    const char* name;
    std::vector<uint8_t> bytes;
    AudioFileInfo::Format format;
    int sampleRate;
    double seconds;
};

TEST(AudioFileInfo, LengthComesFromTheHeaders) {
    WavLayout stereo16;
    stereo16.sampleRate = 22050;
    stereo16.channels = 2;
    stereo16.bitsPerSample = 16;
    // Two channels of two bytes make 4 bytes per sample frame, so a second takes 88200 bytes and
    // this is half of one.
    stereo16.dataBytes = 22050 * 4 / 2;
    WavLayout oddChunk;
    oddChunk.extraChunkBeforeData = "abc";  // padded to 4 bytes; a parser ignoring padding loses the data chunk
    WavLayout unfinished;
    // Only these 4000 bytes exist, half a second at 8000 bytes per second; the length must follow
    // them and not the declared size.
    unfinished.dataBytes = 4000;
    unfinished.declaredDataBytes = 0xFFFFFFFF;  // writer never patched the size

    Mp3Layout plain;
    Mp3Layout mpeg2;
    mpeg2.mpeg2 = true;
    Mp3Layout tagged;
    tagged.id3Bytes = 1000;
    // The header's count of 1000 wins over the 5 frames really present, so the length is that of
    // 1000 frames.
    Mp3Layout xing;
    xing.frames = 5;
    xing.xingFrames = 1000;
    Mp3Layout gapless;  // what an encoder writes: 40 audio frames behind an Info frame, trimmed to 44100 samples
    gapless.frames = 41;
    gapless.xingFrames = 40;
    // 40 frames of 1152 samples are 46080; taking off 576 + 1404 = 1980 leaves 44100, exactly one
    // second at 44100 Hz.
    gapless.lameDelay = 576;
    gapless.lamePadding = 1404;
    // A frame that is not complete does not count, so 9 of the 10 frames are timed.
    Mp3Layout cut;
    cut.cutLastFrameBy = 100;
    Mp3Layout trailer;
    trailer.id3v1Tail = true;
    Mp3Layout single;
    single.frames = 1;

    const LengthCase cases[] = {
        {"8 kHz mono 8-bit", oneSecondWav(), AudioFileInfo::Format::WAV, 8000, 1.0},
        {"22 kHz stereo 16-bit", makeWav(stereo16), AudioFileInfo::Format::WAV, 22050, 0.5},
        {"odd chunk before data", makeWav(oddChunk), AudioFileInfo::Format::WAV, 8000, 1.0},
        {"data size larger than the file", makeWav(unfinished), AudioFileInfo::Format::WAV, 8000, 0.5},
        {"MPEG-1 frames", makeMp3(plain), AudioFileInfo::Format::MP3, 44100, mp3Seconds(10, false)},
        {"MPEG-2 frames", makeMp3(mpeg2), AudioFileInfo::Format::MP3, 22050, mp3Seconds(10, true)},
        {"ID3v2 tag skipped", makeMp3(tagged), AudioFileInfo::Format::MP3, 44100, mp3Seconds(10, false)},
        {"Xing frame count", makeMp3(xing), AudioFileInfo::Format::MP3, 44100, mp3Seconds(1000, false)},
        {"encoder delay and padding", makeMp3(gapless), AudioFileInfo::Format::MP3, 44100, 1.0},
        {"cut-off last frame", makeMp3(cut), AudioFileInfo::Format::MP3, 44100, mp3Seconds(9, false)},
        {"ID3v1 trailer", makeMp3(trailer), AudioFileInfo::Format::MP3, 44100, mp3Seconds(10, false)},
        {"single frame", makeMp3(single), AudioFileInfo::Format::MP3, 44100, mp3Seconds(1, false)},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.name);
        AudioFileInfo info;
        std::string error;
        // Stops the test on failure, since the checks below would only read an info that was not
        // filled in.
        ASSERT_TRUE(readAudioFileInfo(c.bytes.data(), c.bytes.size(), info, error)) << error;
        EXPECT_EQ(info.format, c.format);
        EXPECT_EQ(info.sampleRate, c.sampleRate);
        EXPECT_NEAR(info.durationSeconds, c.seconds, 1e-9);
    }
}

TEST(AudioFileInfo, RejectsWhatItCannotTime) {
    WavLayout noFormat;
    noFormat.withFormat = false;
    WavLayout zeroRate;
    zeroRate.sampleRate = 0;
    Mp3Layout onlyTag;
    onlyTag.frames = 0;
    onlyTag.id3Bytes = 64;
    // Here the incomplete frame is the only one, so nothing is left to time and the file is
    // refused instead of getting a length of zero.
    Mp3Layout firstFrameCut;
    firstFrameCut.frames = 1;
    firstFrameCut.cutLastFrameBy = 100;
    std::string text = "just some text, not sound";
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"text", std::vector<uint8_t>(text.begin(), text.end())},
        {"WAV without format chunk", makeWav(noFormat)},
        {"WAV with zero rate", makeWav(zeroRate)},
        {"ID3 tag and no frames", makeMp3(onlyTag)},
        {"only frame cut off", makeMp3(firstFrameCut)},
        {"RIFF header only", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AudioFileInfo info;
        std::string error;
        EXPECT_FALSE(readAudioFileInfo(c.bytes.data(), c.bytes.size(), info, error));
        // A refusal has to come with a reason.
        EXPECT_FALSE(error.empty());
    }
}

// Covers both ways a file can fail, unusable contents and a path that does not exist; the error
// must name the file in each case.
TEST(AudioFileInfo, FileErrorsNameThePath) {
    TempDir dir;
    std::string bad = dir.write("bad.mp3", std::string("garbage"));
    AudioFileInfo info;
    std::string error;
    EXPECT_FALSE(readAudioFileInfo(bad, info, error));
    EXPECT_NE(error.find(bad), std::string::npos) << error;
    EXPECT_FALSE(readAudioFileInfo(dir.file("missing.wav"), info, error));
    EXPECT_NE(error.find("missing.wav"), std::string::npos) << error;
}

}  // namespace

namespace {

// Damaged files come from disk: whatever the bytes, reading stays inside them and any answer is sane.
TEST(AudioFileInfo, DamagedFilesNeverReadOutOfBounds) {
    Mp3Layout tagged;
    tagged.id3Bytes = 40;
    tagged.frames = 4;
    Mp3Layout xing;
    xing.frames = 3;
    xing.xingFrames = 77;
    const std::vector<std::vector<uint8_t>> seeds = {oneSecondWav(), makeMp3(tagged), makeMp3(xing)};
    // The fixed seed gives the same damage on every run, so a failure can be repeated.
    uint32_t rng = 12345;
    auto next = [&] {
        rng = rng * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short cycles, so they are dropped.
        return rng >> 8;
    };
    for (const auto& seed : seeds) {
        for (int round = 0; round < 400; ++round) {
            std::vector<uint8_t> bytes = seed;
            int flips = 1 + static_cast<int>(next() % 8);
            // Hits only the first 64 bytes, where the headers begin and damage does the most to
            // mislead the parser. The second remainder keeps the index inside a shorter file.
            for (int f = 0; f < flips; ++f) bytes[next() % 64 % bytes.size()] = static_cast<uint8_t>(next());
            // Copy into an exactly sized buffer so reading past the end is visible to the sanitizer.
            size_t keep = round % 3 == 0 ? next() % bytes.size() : bytes.size();
            // Every third round also cuts the file short, possibly to nothing; one byte is
            // allocated then, while the length passed on stays 0.
            std::unique_ptr<uint8_t[]> exact(new uint8_t[keep ? keep : 1]);
            std::copy(bytes.begin(), bytes.begin() + static_cast<long>(keep), exact.get());
            AudioFileInfo info;
            std::string error;
            // Damaged bytes may still parse, so either outcome is accepted: a success needs a
            // length that is not negative and a positive rate, a failure needs a message.
            if (readAudioFileInfo(exact.get(), keep, info, error)) {
                EXPECT_GE(info.durationSeconds, 0.0);
                EXPECT_GT(info.sampleRate, 0);
            } else {
                EXPECT_FALSE(error.empty());
            }
        }
    }
}

}  // namespace
