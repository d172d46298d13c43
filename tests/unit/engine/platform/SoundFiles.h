#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// Tiny sound files built byte by byte, so the tests know their exact length.

inline void putLe(std::vector<uint8_t>& v, uint32_t x, int bytes) {
    for (int i = 0; i < bytes; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

inline void putBe(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 3; i >= 0; --i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

inline void putTag(std::vector<uint8_t>& v, const char* tag) {
    v.insert(v.end(), tag, tag + 4);
}

struct WavLayout {
    int sampleRate = 8000;
    int channels = 1;
    int bitsPerSample = 8;
    uint32_t dataBytes = 8000;         // bytes of samples actually written
    uint32_t declaredDataBytes = 0;    // 0: same as dataBytes
    std::string extraChunkBeforeData;  // e.g. an odd-sized LIST chunk's payload
    bool withFormat = true;
};

// Silent PCM: 8-bit silence is 0x80, 16-bit is 0.
inline std::vector<uint8_t> makeWav(const WavLayout& s) {
    std::vector<uint8_t> v;
    putTag(v, "RIFF");
    putLe(v, 0, 4);  // patched below
    putTag(v, "WAVE");
    if (s.withFormat) {
        putTag(v, "fmt ");
        putLe(v, 16, 4);
        putLe(v, 1, 2);  // PCM
        putLe(v, static_cast<uint32_t>(s.channels), 2);
        putLe(v, static_cast<uint32_t>(s.sampleRate), 4);
        int block = s.channels * s.bitsPerSample / 8;
        putLe(v, static_cast<uint32_t>(s.sampleRate * block), 4);
        putLe(v, static_cast<uint32_t>(block), 2);
        putLe(v, static_cast<uint32_t>(s.bitsPerSample), 2);
    }
    if (!s.extraChunkBeforeData.empty()) {
        putTag(v, "LIST");
        putLe(v, static_cast<uint32_t>(s.extraChunkBeforeData.size()), 4);
        v.insert(v.end(), s.extraChunkBeforeData.begin(), s.extraChunkBeforeData.end());
        if (s.extraChunkBeforeData.size() & 1) v.push_back(0);
    }
    putTag(v, "data");
    putLe(v, s.declaredDataBytes ? s.declaredDataBytes : s.dataBytes, 4);
    v.insert(v.end(), s.dataBytes, s.bitsPerSample == 8 ? 0x80 : 0x00);
    uint32_t riff = static_cast<uint32_t>(v.size() - 8);
    for (int i = 0; i < 4; ++i) v[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
    return v;
}

// One second of 8 kHz mono 8-bit silence.
inline std::vector<uint8_t> oneSecondWav() {
    return makeWav(WavLayout{});
}

struct Mp3Layout {
    int frames = 10;
    bool mpeg2 = false;         // MPEG-2 22.05 kHz 64 kbit/s, else MPEG-1 44.1 kHz 128 kbit/s; mono
    size_t id3Bytes = 0;        // an ID3v2 tag of this payload size in front
    uint32_t xingFrames = 0;    // non-zero: the first frame is a Xing frame claiming this count
    int lameDelay = -1;         // >= 0: the Xing frame carries an encoder tag with this delay...
    int lamePadding = 0;        // ...and this padding, in samples
    size_t cutLastFrameBy = 0;  // bytes missing from the end of the stream
    bool id3v1Tail = false;     // 128-byte "TAG" block at the end
};

inline size_t mp3FrameBytes(bool mpeg2) {
    return mpeg2 ? 72 * 64000 / 22050 : 144 * 128000 / 44100;
}
inline int mp3FrameSamples(bool mpeg2) {
    return mpeg2 ? 576 : 1152;
}
inline int mp3SampleRate(bool mpeg2) {
    return mpeg2 ? 22050 : 44100;
}
inline double mp3Seconds(int frames, bool mpeg2 = false) {
    return static_cast<double>(frames) * mp3FrameSamples(mpeg2) / mp3SampleRate(mpeg2);
}

// Frames of silence: a valid header, zero side information, zero main data.
inline std::vector<uint8_t> makeMp3(const Mp3Layout& s) {
    std::vector<uint8_t> v;
    if (s.id3Bytes) {
        v.insert(v.end(), {'I', 'D', '3', 4, 0, 0});
        uint32_t n = static_cast<uint32_t>(s.id3Bytes);
        v.push_back(static_cast<uint8_t>((n >> 21) & 0x7F));
        v.push_back(static_cast<uint8_t>((n >> 14) & 0x7F));
        v.push_back(static_cast<uint8_t>((n >> 7) & 0x7F));
        v.push_back(static_cast<uint8_t>(n & 0x7F));
        // Tag payload full of false frame syncs: a parser that does not skip the tag miscounts.
        for (size_t i = 0; i < s.id3Bytes; ++i) v.push_back(i % 2 ? 0xFB : 0xFF);
    }
    const uint8_t header[4] = {0xFF, static_cast<uint8_t>(s.mpeg2 ? 0xF3 : 0xFB),
                               static_cast<uint8_t>(s.mpeg2 ? 0x80 : 0x90), 0xC0};
    size_t frameBytes = mp3FrameBytes(s.mpeg2);
    for (int f = 0; f < s.frames; ++f) {
        size_t start = v.size();
        v.insert(v.end(), header, header + 4);
        v.resize(start + frameBytes, 0);
        if (f == 0 && s.xingFrames) {
            size_t at = start + 4 + (s.mpeg2 ? 9 : 17);
            std::vector<uint8_t> xing;
            putTag(xing, "Xing");
            putBe(xing, 1);  // frame count present
            putBe(xing, s.xingFrames);
            if (s.lameDelay >= 0) {
                const char name[] = "LAME3.100";
                xing.insert(xing.end(), name, name + 9);
                xing.resize(xing.size() + 12, 0);  // revision, lowpass, replay gain, flags, bitrate
                xing.push_back(static_cast<uint8_t>(s.lameDelay >> 4));
                xing.push_back(static_cast<uint8_t>(((s.lameDelay & 0x0F) << 4) | (s.lamePadding >> 8)));
                xing.push_back(static_cast<uint8_t>(s.lamePadding & 0xFF));
            }
            std::copy(xing.begin(), xing.end(), v.begin() + static_cast<long>(at));
        }
    }
    v.resize(v.size() - s.cutLastFrameBy);
    if (s.id3v1Tail) {
        v.insert(v.end(), {'T', 'A', 'G'});
        v.resize(v.size() + 125, 0);
    }
    return v;
}

}  // namespace testing_support
