/*
 * Finds the format, sample rate, channel count and length of a WAV or MP3 from its headers,
 * without decoding a sample. The path overload loads the whole file and passes its bytes to the
 * memory overload, which picks readWav or readMp3 by the leading bytes. Both fill the caller's
 * info as they go, so after a false return it may be partly filled and only error is meaningful.
 */
#include "engine/platform/AudioFileInfo.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"

namespace engine {

namespace {

uint32_t le32(const uint8_t* p) {
    // The top byte is widened first: as a plain int, a value of 128 or more shifted by 24 would
    // reach the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t be32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// Walks the chunks after the 12-byte RIFF header. The format chunk must come first, because the
// data chunk's length means nothing without its byte rate and block size.
bool readWav(const uint8_t* d, size_t size, AudioFileInfo& info, std::string& error) {
    size_t pos = 12;
    bool haveFmt = false;
    uint32_t byteRate = 0;
    uint16_t blockAlign = 0;
    while (pos + 8 <= size) {
        const uint8_t* chunk = d + pos;
        // Held in 64 bits so that rounding an odd 0xFFFFFFFF up to even does not wrap to 0.
        uint64_t len = le32(chunk + 4);
        pos += 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (len < 16 || pos + 16 > size) {
                error = "WAV format chunk is too short";
                return false;
            }
            info.channels = le16(d + pos + 2);
            uint32_t rate = le32(d + pos + 4);
            // Checked while still unsigned; a huge value would turn negative in the int field.
            if (rate > 768000) {
                error = "WAV sample rate " + std::to_string(rate) + " is out of range";
                return false;
            }
            info.sampleRate = static_cast<int>(rate);
            byteRate = le32(d + pos + 8);
            blockAlign = le16(d + pos + 12);
            haveFmt = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFmt) {
                error = "WAV data comes before its format chunk";
                return false;
            }
            // Both divisors below come from the file, so zeros have to be refused here.
            if (info.channels == 0 || info.sampleRate == 0 || byteRate == 0 || blockAlign == 0) {
                error = "WAV format chunk has a zero rate, channel count or block size";
                return false;
            }
            // A writer that never finished (or streamed) leaves the size too big: trust the file.
            uint64_t available = size - pos;
            if (len > available) len = available;
            info.format = AudioFileInfo::Format::WAV;
            info.frames = len / blockAlign;
            // With 4-byte blocks at 176400 bytes per second, 352800 bytes of data give 88200
            // frames and 2.0 seconds.
            info.durationSeconds = static_cast<double>(len) / byteRate;
            return true;
        }
        pos += len + (len & 1);  // chunks are padded to even sizes
    }
    error = haveFmt ? "WAV file has no data chunk" : "WAV file has no format chunk";
    return false;
}

struct Mp3Frame {
    int version = 0;  // 1 = MPEG-1, 2 = MPEG-2, 25 = MPEG-2.5
    int sampleRate = 0;
    int channels = 0;
    size_t length = 0;
    int samples = 0;
};

// A Layer III frame header at p (4 bytes available), or false.
bool parseMp3Header(const uint8_t* p, Mp3Frame& f) {
    static const int kRates1[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int kRates2[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const int kSampleRates[3] = {44100, 48000, 32000};
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
    int versionBits = (p[1] >> 3) & 3;
    int layerBits = (p[1] >> 1) & 3;
    int bitrateIndex = p[2] >> 4;
    int rateIndex = (p[2] >> 2) & 3;
    // Refuses reserved values, other layers and the free bitrate (index 0), whose frame length
    // cannot be computed. It also keeps both indexes inside the tables.
    if (versionBits == 1 || layerBits != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return false;
    f.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    // MPEG-2 halves the base rates and MPEG-2.5 quarters them: 44100 becomes 22050 or 11025.
    int divisor = f.version == 1 ? 1 : f.version == 2 ? 2 : 4;
    f.sampleRate = kSampleRates[rateIndex] / divisor;
    int kbps = f.version == 1 ? kRates1[bitrateIndex] : kRates2[bitrateIndex];
    int padding = (p[2] >> 1) & 1;
    f.channels = ((p[3] >> 6) & 3) == 3 ? 1 : 2;
    f.samples = f.version == 1 ? 1152 : 576;
    // Whole bytes, header included: 1152 samples at 128 kbps and 44100 Hz give 144 * 128000 /
    // 44100 = 417, or 418 with padding.
    f.length = static_cast<size_t>((f.samples / 8) * kbps * 1000 / f.sampleRate + padding);
    return true;
}

struct VbrInfo {
    uint32_t frames = 0;  // audio frames after this one; 0 when the frame is ordinary audio
    uint32_t trim = 0;    // encoder delay + padding samples a gapless decoder drops
};

// A Xing/Info frame (with an optional LAME extension) or a VBRI frame.
VbrInfo readVbrFrame(const uint8_t* frame, size_t available, const Mp3Frame& f) {
    VbrInfo v;
    // The Xing tag sits behind the side information, whose size depends on version and channels:
    // offset 36 for MPEG-1 stereo, 21 for mono.
    size_t side = f.version == 1 ? (f.channels == 1 ? 17 : 32) : (f.channels == 1 ? 9 : 17);
    size_t xing = 4 + side;
    if (xing + 8 <= available &&
        (std::memcmp(frame + xing, "Xing", 4) == 0 || std::memcmp(frame + xing, "Info", 4) == 0)) {
        uint32_t flags = be32(frame + xing + 4);
        size_t at = xing + 8;
        if (flags & 1) {
            if (at + 4 > available) return v;
            v.frames = be32(frame + at);
            at += 4;
        }
        // These fields are only stepped over, so the single bounds check before the encoder tag is
        // enough.
        if (flags & 2) at += 4;    // byte count
        if (flags & 4) at += 100;  // seek table
        if (flags & 8) at += 4;    // quality
        // Encoder tag: 9 bytes of name, then 12 bits of delay and 12 bits of padding 21 bytes in.
        if (at + 24 <= available &&
            (std::memcmp(frame + at, "LAME", 4) == 0 || std::memcmp(frame + at, "Lavc", 4) == 0 ||
             std::memcmp(frame + at, "Lavf", 4) == 0)) {
            const uint8_t* dp = frame + at + 21;
            // Two 12-bit numbers share three bytes: 24 04 80 in hex is a delay of 0x240 = 576 and
            // a padding of 0x480 = 1152, so trim is 1728.
            v.trim = ((dp[0] << 4) | (dp[1] >> 4)) + (((dp[1] & 0x0F) << 8) | dp[2]);
        }
        return v;
    }
    // Unlike Xing, this tag has a fixed offset, whatever the version or channel count.
    if (36 + 18 <= available && std::memcmp(frame + 36, "VBRI", 4) == 0) v.frames = be32(frame + 36 + 14);
    return v;
}

bool readMp3(const uint8_t* d, size_t size, AudioFileInfo& info, std::string& error) {
    size_t pos = 0;
    if (size >= 10 && std::memcmp(d, "ID3", 3) == 0) {
        // Syncsafe size: 7 bits per byte; a footer adds another 10 bytes.
        size_t tag =
            (static_cast<size_t>(d[6] & 0x7F) << 21) | ((d[7] & 0x7F) << 14) | ((d[8] & 0x7F) << 7) | (d[9] & 0x7F);
        // Size bytes 0, 0, 2, 1 mean 2 * 128 + 1 = 257, so the search starts at 267, or 277 with a
        // footer.
        pos = 10 + tag + ((d[5] & 0x10) ? 10 : 0);
    }
    // First frame: a header whose successor (if the file goes on) is a header too.
    Mp3Frame first;
    bool found = false;
    // Moves a byte at a time, since padding or stray bytes may precede the first frame.
    for (; pos + 4 <= size; ++pos) {
        if (!parseMp3Header(d + pos, first)) continue;
        size_t next = pos + first.length;
        Mp3Frame second;
        // Compressed data can look like a header by chance, hence the look at the next one. With
        // no room left for a successor, the candidate is accepted alone.
        if (next + 4 > size || parseMp3Header(d + next, second)) {
            found = true;
            break;
        }
    }
    if (!found) {
        error = "no MPEG Layer III frames";
        return false;
    }
    info.format = AudioFileInfo::Format::MP3;
    info.sampleRate = first.sampleRate;
    info.channels = first.channels;
    VbrInfo vbr = readVbrFrame(d + pos, size - pos, first);
    if (vbr.frames > 0) {
        // 1000 frames of 1152 samples less a trim of 1728 leave 1150272. A trim not below the
        // total is ignored, as the unsigned subtraction would wrap or leave nothing.
        info.frames = static_cast<uint64_t>(vbr.frames) * first.samples;
        if (vbr.trim < info.frames) info.frames -= vbr.trim;
    } else {
        uint64_t frames = 0;
        Mp3Frame f;
        // Stops at the first bytes that are no frame, such as a trailing tag, or at a change of
        // sample rate.
        while (pos + 4 <= size && parseMp3Header(d + pos, f) && f.sampleRate == first.sampleRate) {
            if (pos + f.length > size) break;  // a cut-off last frame does not play
            ++frames;
            pos += f.length;
        }
        if (frames == 0) {
            error = "MPEG Layer III stream is cut off inside its first frame";
            return false;
        }
        info.frames = frames * first.samples;
    }
    info.durationSeconds = static_cast<double>(info.frames) / info.sampleRate;
    return true;
}

}  // namespace

bool readAudioFileInfo(const uint8_t* data, size_t size, AudioFileInfo& info, std::string& error) {
    info = AudioFileInfo{};
    // The size tests come first, so an empty buffer's pointer, which may be null, is never read.
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0)
        return readWav(data, size, info, error);
    if (size >= 4 && (std::memcmp(data, "ID3", 3) == 0 || (data[0] == 0xFF && (data[1] & 0xE0) == 0xE0)))
        return readMp3(data, size, info, error);
    error = size == 0 ? "file is empty" : "not a WAV or MP3 file";
    return false;
}

bool readAudioFileInfo(const std::string& path, AudioFileInfo& info, std::string& error) {
    std::string text;
    std::string why;
    // The path is opened as given; the search paths are not consulted.
    if (!FileUtils::readRegularFile(path, text, &why)) {
        error = why.empty() ? "cannot read '" + path + "'" : why;
        return false;
    }
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    if (!readAudioFileInfo(bytes.data(), bytes.size(), info, error)) {
        error = "'" + path + "': " + error;
        return false;
    }
    return true;
}

}  // namespace engine
