/*
 * Turns a Replay into a compact byte string and back, and moves it to and from disk. encode()
 * writes the fields in a fixed order through Writer and closes with a checksum; decode() checks
 * mark, version and checksum, then reads the same order through Reader and tests the values
 * against their limits. The two must change together, since nothing in the bytes names a field.
 * load() reads a file and hands it to decode(), while save() encodes into a temporary file and
 * renames it over the target.
 */
#include "game/replay/ReplayFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/platform/FileUtils.h"

namespace kavro {

namespace {

constexpr char MAGIC[4] = {'B', 'R', 'P', 'L'};
// The id has five bits of the kind byte, so 31 is the largest code there and ids 0 to 30 need no
// extra byte.
constexpr uint8_t ID_ESCAPE = 31;  // touch ids from 31 on follow the kind byte as a varint
constexpr size_t MAX_DIGEST = 64;

// 64-bit FNV-1a. The multiplication is meant to wrap, and the order of xor before multiply is part
// of the file format.
uint64_t fnv1a(const uint8_t* data, size_t size) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

class Writer {
public:
    std::vector<uint8_t> bytes;

    void u8(uint8_t v) { bytes.push_back(v); }
    // Lowest byte first whatever the machine's own order: fixed(0x0102, 2) appends 02 01.
    void fixed(uint64_t v, int n) {
        for (int i = 0; i < n; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    // Stores the exact bits, so a float comes back without any rounding.
    void f32(float v) {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        fixed(bits, 4);
    }
    // Seven bits to a byte, lowest first, with the top bit set while more follow: 300 becomes AC
    // 02.
    void varint(uint64_t v) {
        while (v >= 0x80) {
            bytes.push_back(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        bytes.push_back(static_cast<uint8_t>(v));
    }
};

// Every read is checked against the end; the first fault is kept and every later read fails too.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

    // The message doubles as the state, so fail() has to be given a text that is not empty.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    size_t left() const { return static_cast<size_t>(end_ - p_); }
    // Returns false so that a read can record its fault and give up in one statement.
    bool fail(const std::string& why) {
        if (error_.empty()) error_ = why;
        return false;
    }

    bool u8(uint8_t& v) {
        if (!ok() || left() < 1) return fail("it ends early");
        v = *p_++;
        return true;
    }
    // Leaves v untouched when the bytes are not there.
    bool fixed(uint64_t& v, int n) {
        if (!ok() || left() < static_cast<size_t>(n)) return fail("it ends early");
        v = 0;
        for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(*p_++) << (8 * i);
        return true;
    }
    bool f32(float& v, const char* what) {
        uint64_t bits = 0;
        if (!fixed(bits, 4)) return false;
        const uint32_t b32 = static_cast<uint32_t>(bits);
        std::memcpy(&v, &b32, sizeof v);
        // Refused here because a NaN makes every comparison false and would slip through range
        // tests such as dt <= 0 or dt > 1.
        if (!std::isfinite(v)) return fail(std::string("a ") + what + " is not a finite number");
        return true;
    }
    bool varint(uint32_t& v, const char* what) {
        uint64_t r = 0;
        // Five bytes carry 35 bits, enough for 32. FF FF FF FF 0F is the largest value accepted; a
        // last byte of 10 goes over UINT32_MAX, and a fifth byte that still asks for more ends the
        // loop and fails too.
        for (int shift = 0; shift < 35; shift += 7) {
            uint8_t b = 0;
            if (!u8(b)) return false;
            r |= static_cast<uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) {
                if (r > UINT32_MAX) break;
                v = static_cast<uint32_t>(r);
                return true;
            }
        }
        return fail(std::string("a ") + what + " is out of range");
    }
    // A count of records that each take at least `minBytes`: a count the rest of the file cannot hold is
    // refused before anything is reserved for it.
    bool count(uint32_t& n, size_t minBytes, const char* what) {
        if (!varint(n, what)) return false;
        // Multiplied in 64 bits so that a huge count cannot wrap to a small product. With 10 bytes
        // a record, a count of 1000 needs 10000 bytes left. n keeps the refused count, so loops
        // over it must also test ok().
        if (static_cast<uint64_t>(n) * minBytes > left()) return fail(std::string("too short for its ") + what);
        return true;
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
    std::string error_;
};

bool isHexDigest(const std::string& s) {
    if (s.empty() || s.size() > MAX_DIGEST) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Folds the sign into the lowest bit so that small negative ids stay short as varints: 0, -1, 1,
// -2 become 0, 1, 2, 3.
uint32_t zigzag(int32_t v) {
    return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31);
}

// Undoes zigzag(): an odd value flips all bits after the shift, so 3 gives 1 and then -2.
int32_t unzigzag(uint32_t v) {
    return static_cast<int32_t>((v >> 1) ^ (0u - (v & 1u)));
}

}  // namespace

// Walks the runs, turning frame into an offset within the current one: with runs of 100 and 50
// frames, frame 120 is number 20 of the second. Past the end the last run's time holds, and with
// no runs it is a sixtieth of a second.
float Replay::frameTime(uint32_t frame) const {
    for (const FrameTimes& run : frameTimes) {
        if (frame < run.frames) return run.dt;
        frame -= run.frames;
    }
    return frameTimes.empty() ? 1.f / 60.f : frameTimes.back().dt;
}

float Replay::seconds() const {
    double total = 0.0;
    for (const FrameTimes& run : frameTimes) total += static_cast<double>(run.frames) * run.dt;
    return static_cast<float>(total);
}

// Touches and checkpoints must already be in ascending frame order: only unsigned differences are
// stored, and a step backwards would wrap to a huge one. Nothing is validated here; decode() is
// where limits are enforced.
std::vector<uint8_t> ReplayFile::encode(const Replay& r) {
    Writer w;
    // An estimate that spares reallocations; the result does not depend on it.
    w.bytes.reserve(64 + r.frameTimes.size() * 6 + r.touches.size() * 11 + r.checkpoints.size() * 10);
    for (char c : MAGIC) w.u8(static_cast<uint8_t>(c));
    w.fixed(VERSION, 2);
    const std::string digest = r.configDigest.substr(0, MAX_DIGEST);
    w.varint(digest.size());
    for (char c : digest) w.u8(static_cast<uint8_t>(c));
    w.u8(static_cast<uint8_t>(r.stage));
    w.u8(static_cast<uint8_t>(r.mode));
    // Bit 0 is the boss replay and bit 1 the hints; decode() refuses a file with any other bit
    // set.
    w.u8(static_cast<uint8_t>((r.bossReplay ? 1 : 0) | (r.firstPlayHints ? 2 : 0)));
    w.u8(static_cast<uint8_t>(r.scoredStageCount));
    w.fixed(static_cast<uint32_t>(r.normalScore), 4);
    w.fixed(static_cast<uint64_t>(r.seed), 8);
    w.fixed(r.randomState, 8);
    w.f32(r.screenWidth);
    w.f32(r.screenHeight);
    w.varint(r.frameCount);
    w.varint(r.frameTimes.size());
    for (const Replay::FrameTimes& run : r.frameTimes) {
        w.varint(run.frames);
        w.f32(run.dt);
    }
    w.varint(r.touches.size());
    uint32_t frame = 0;
    for (const Replay::Touch& t : r.touches) {
        // Steps from the previous touch keep the varints short: frames 10, 10, 14 are stored as
        // 10, 0, 4.
        w.varint(t.frame - frame);
        frame = t.frame;
        const bool small = t.id >= 0 && t.id < ID_ESCAPE;
        const uint8_t idCode = small ? static_cast<uint8_t>(t.id) : ID_ESCAPE;
        // Phase in bits 0-1, slot in bit 2, id code in bits 3-7: phase 2, slot 1, id 7 gives 2 + 4
        // + 56 = 62.
        w.u8(static_cast<uint8_t>((t.phase & 3) | (t.slot & 1) << 2 | idCode << 3));
        if (!small) w.varint(zigzag(t.id));
        w.f32(t.x);
        w.f32(t.y);
    }
    w.varint(r.checkpoints.size());
    // Checkpoints count their steps from 0 again, independently of the touches.
    frame = 0;
    for (size_t i = 0; i < r.checkpoints.size(); ++i) {
        w.varint(i == 0 ? r.checkpoints[i].frame : r.checkpoints[i].frame - frame);
        frame = r.checkpoints[i].frame;
        w.fixed(r.checkpoints[i].hash, 8);
    }
    w.u8(r.won ? 1 : 0);
    w.fixed(static_cast<uint32_t>(r.score), 4);
    w.f32(r.finalScore);
    // Must stay the last write, as the sum covers all bytes before it, mark and version included.
    w.fixed(fnv1a(w.bytes.data(), w.bytes.size()), 8);
    return w.bytes;
}

// On failure out is a default Replay, never a half-filled one, and error tells the first fault
// found.
bool ReplayFile::decode(const uint8_t* data, size_t size, Replay& out, std::string& error) {
    out = Replay();
    // Mark, version and checksum alone take 14 bytes. The size is tested first so that the
    // comparison and the later size - 8 stay within the data.
    if (size < sizeof MAGIC + 2 + 8 || std::memcmp(data, MAGIC, sizeof MAGIC) != 0) {
        error = size < sizeof MAGIC + 2 + 8 ? "too short to be a replay" : "not a replay (no BRPL mark)";
        return false;
    }
    // Ends before the checksum, so no field can read into it.
    Reader in(data + sizeof MAGIC, size - sizeof MAGIC - 8);
    uint64_t version = 0;
    in.fixed(version, 2);
    // Checked before the checksum, so a file of another version is reported as that and not as
    // damaged.
    if (version != VERSION) {
        error = "replay version " + std::to_string(version) + ", this game reads version " + std::to_string(VERSION);
        return false;
    }
    uint64_t sum = 0;
    Reader tail(data + size - 8, 8);
    tail.fixed(sum, 8);
    // A match only shows that the bytes are as they were written; the values are still checked one
    // by one below.
    if (sum != fnv1a(data, size - 8)) {
        error = "damaged: its checksum does not match its contents";
        return false;
    }

    uint32_t digestSize = 0;
    if (in.varint(digestSize, "digest length") && digestSize > MAX_DIGEST) in.fail("its config digest is too long");
    for (uint32_t i = 0; i < digestSize && in.ok(); ++i) {
        uint8_t c = 0;
        if (in.u8(c)) out.configDigest += static_cast<char>(c);
    }
    if (in.ok() && !isHexDigest(out.configDigest)) in.fail("its config digest is not a hexadecimal digest");
    uint8_t stage = 0, mode = 0, flags = 0, scored = 0;
    // Results of these reads are not tested one by one: a failed read leaves 0 and the fault stays
    // in the reader, which is why each check below asks ok() first.
    in.u8(stage);
    in.u8(mode);
    in.u8(flags);
    in.u8(scored);
    if (in.ok() && (stage < 1 || stage > 12)) in.fail("stage " + std::to_string(stage) + " is not one of 1-12");
    if (in.ok() && mode != 1 && mode != 2) in.fail("mode " + std::to_string(mode) + " is neither easy nor hard");
    if (in.ok() && (flags & ~3u)) in.fail("unknown flags are set");
    if (in.ok() && scored > 12) in.fail("more than 12 scored stages");
    out.stage = stage;
    out.mode = mode;
    out.bossReplay = flags & 1;
    out.firstPlayHints = flags & 2;
    out.scoredStageCount = scored;
    uint64_t v = 0;
    if (in.fixed(v, 4)) out.normalScore = static_cast<int32_t>(static_cast<uint32_t>(v));
    if (in.ok() && out.normalScore < 0) in.fail("a negative normal score");
    if (in.fixed(v, 8)) out.seed = static_cast<int64_t>(v);
    if (in.fixed(v, 8)) out.randomState = v;
    if (in.ok() && (out.randomState >> 48) != 0) in.fail("the generator state is wider than 48 bits");
    in.f32(out.screenWidth, "screen width");
    in.f32(out.screenHeight, "screen height");
    if (in.ok() &&
        (out.screenWidth < 1.f || out.screenWidth > 10000.f || out.screenHeight < 1.f || out.screenHeight > 10000.f))
        in.fail("the screen size is out of range");

    if (in.varint(out.frameCount, "frame count") && (out.frameCount == 0 || out.frameCount > MAX_FRAMES))
        in.fail("frame count " + std::to_string(out.frameCount) + " is out of range");
    uint32_t n = 0;
    // A run takes at least 5 bytes, one for its length and four for its time. Every run must hold
    // a frame, so there cannot be more runs than frames.
    if (in.count(n, 5, "frame times") && n > out.frameCount) in.fail("more frame-time runs than frames");
    uint64_t covered = 0;
    if (in.ok()) out.frameTimes.reserve(n);
    for (uint32_t i = 0; i < n && in.ok(); ++i) {
        Replay::FrameTimes run;
        in.varint(run.frames, "frame-time run");
        in.f32(run.dt, "frame time");
        if (in.ok() && (run.frames == 0 || run.dt <= 0.f || run.dt > 1.f)) in.fail("a frame time is out of range");
        // Summed in 64 bits so that long runs cannot wrap round to the right total.
        covered += run.frames;
        out.frameTimes.push_back(run);
    }
    if (in.ok() && covered != out.frameCount) in.fail("its frame times do not cover its frames");

    // At least 10 bytes each: step, kind and two floats.
    if (in.count(n, 10, "touches") && in.ok()) out.touches.reserve(n);
    uint64_t frame = 0;
    for (uint32_t i = 0; i < n && in.ok(); ++i) {
        Replay::Touch t;
        uint32_t step = 0;
        uint8_t kind = 0;
        in.varint(step, "touch frame");
        in.u8(kind);
        // A 64-bit sum, so a large step lands past the last frame and is refused instead of
        // wrapping to an earlier one.
        frame += step;
        if (in.ok() && frame >= out.frameCount) in.fail("a touch lies past the last frame");
        t.frame = static_cast<uint32_t>(frame);
        t.phase = kind & 3;
        t.slot = (kind >> 2) & 1;
        // Within a frame the touches before it come first; a player walks them in that order.
        if (in.ok() && i > 0 && step == 0 && t.slot < out.touches.back().slot)
            in.fail("a touch before a frame follows one during it");
        t.id = kind >> 3;
        // The code 31 says that the real id follows in zigzag form, which also carries negative
        // ids.
        if (t.id == ID_ESCAPE) {
            uint32_t zz = 0;
            if (in.varint(zz, "touch id")) t.id = unzigzag(zz);
        }
        in.f32(t.x, "touch position");
        in.f32(t.y, "touch position");
        if (in.ok() && (std::fabs(t.x) > 1e6f || std::fabs(t.y) > 1e6f)) in.fail("a touch lies far off the screen");
        out.touches.push_back(t);
    }

    // At least 9 bytes each: a step and the 8-byte hash.
    if (in.count(n, 9, "checkpoints") && in.ok()) out.checkpoints.reserve(n);
    frame = 0;
    for (uint32_t i = 0; i < n && in.ok(); ++i) {
        Replay::Checkpoint c;
        uint32_t step = 0;
        in.varint(step, "checkpoint frame");
        // Checkpoint frames strictly ascend; only the first may have a step of 0, which puts it at
        // frame 0.
        if (in.ok() && i > 0 && step == 0) in.fail("two checkpoints at one frame");
        frame += step;
        if (in.ok() && frame >= out.frameCount) in.fail("a checkpoint lies past the last frame");
        c.frame = static_cast<uint32_t>(frame);
        in.fixed(c.hash, 8);
        out.checkpoints.push_back(c);
    }

    uint8_t won = 0;
    in.u8(won);
    if (in.ok() && won > 1) in.fail("its result is neither won nor lost");
    out.won = won == 1;
    if (in.fixed(v, 4)) out.score = static_cast<int32_t>(static_cast<uint32_t>(v));
    in.f32(out.finalScore, "final score");
    // Bytes left over mean that the fields and the file disagree about its length, so it is
    // refused even with a good checksum.
    if (in.ok() && in.left() != 0) in.fail(std::to_string(in.left()) + " bytes follow its end");
    if (!in.ok()) {
        error = in.error();
        out = Replay();
        return false;
    }
    return true;
}

bool ReplayFile::load(const std::string& path, Replay& out, std::string& error) {
    // A regular file only, and no larger than any replay: a pipe would block and a device never end.
    std::string text;
    std::string why;
    // The size limit is passed to the read itself, so an oversized file is turned away before
    // decoding.
    if (!engine::FileUtils::readRegularFile(path, text, &why, MAX_FILE_BYTES)) {
        error = why.empty() ? "cannot read " + path : why;
        return false;
    }
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    if (!decode(bytes.data(), bytes.size(), out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// save() asks this first because its rename would put a regular file in the place of a device or
// pipe. A path that cannot be examined, such as one that does not exist yet, passes, and opening
// or renaming then reports any real trouble.
bool ReplayFile::canReplace(const std::string& path, std::string& error) {
    struct stat st {};
    // A link counts as what it names: --record through a link to /dev/null means the device.
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return true;
    error = "cannot write '" + path + "': " + (S_ISDIR(st.st_mode) ? "it is a directory" : "it is not a regular file");
    return false;
}

bool ReplayFile::save(const std::string& path, const Replay& replay, std::string& error) {
    if (!canReplace(path, error)) return false;
    const std::vector<uint8_t> bytes = encode(replay);
    // Beside the target, since a rename cannot cross file systems. Until that rename the old file
    // stays whole; a leftover .part is truncated and reused.
    const std::string temp = path + ".part";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write " + temp + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    // write() may take only part of the data or be interrupted by a signal, so it goes on from
    // what was done; any other error leaves done short.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // The data is flushed to disk before the rename, so that the final name is not given to
    // contents still waiting to be written.
    const bool written = done == bytes.size() && ::fsync(fd) == 0;
    // Saved at once because close() may overwrite errno before the message is built.
    const int savedErrno = errno;
    ::close(fd);
    if (!written || std::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(written ? errno : savedErrno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace kavro
