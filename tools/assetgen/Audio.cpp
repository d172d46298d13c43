/*
 * Synthesises music and sound effects from oscillators, filtered noise and envelopes, and encodes
 * them as MP3. Each generator adds its samples into a mixer, whose last step scales the sum to the
 * peak level chosen for that sound and returns interleaved stereo. Volumes given to single notes
 * and hits therefore set only the balance inside a sound. Noise and melody come from a random
 * generator seeded per track or effect, so changing the number or order of draws changes what
 * follows in that sound.
 */
#include "Audio.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Random.h"

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Twelve notes double the frequency, with note 69 at 440 Hz, so 81 gives 880 and 57 gives 220.
// Fractions are allowed, which the siren uses to glide.
double midiHz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// Step factor for a one-pole filter of the form y += a * (x - y). It lies between 0 and 1 and
// grows with the cutoff. Subtracting the filtered value from the input gives the matching
// high-pass, as several sounds below do.
double lowpassCoef(double hz) {
    return 1.0 - std::exp(-2.0 * kPi * hz / kSampleRate);
}

// Mixing buffer; with `wrap` everything past the end continues at the start, so a
// loop rendered into it has no seam (note tails ring on into the first bar).
class Mixer {
public:
    Mixer(double seconds, bool wrap)
        : frames_(static_cast<int>(seconds * kSampleRate)), wrap_(wrap), left_(frames_, 0.0), right_(frames_, 0.0) {}

    // Without wrap, samples outside the buffer are dropped, so a note may ring past the end
    // without a check by the caller.
    void add(int frame, double l, double r) {
        if (wrap_) frame %= frames_;
        if (frame < 0 || frame >= frames_) return;
        left_[frame] += l;
        right_[frame] += r;
    }
    int frames() const { return frames_; }

    // The loudest sample ends up exactly at `peak`, whatever was summed.
    Sound finish(double peak) const {
        // The tiny floor keeps a silent mix from dividing by zero.
        double most = 1e-9;
        for (int i = 0; i < frames_; ++i) most = std::max({most, std::fabs(left_[i]), std::fabs(right_[i])});
        // gentle saturation keeps peaks round
        const double k = 1.0 / most, out = peak / std::tanh(1.2);
        Sound s;
        s.samples.resize(static_cast<size_t>(frames_) * 2);
        // The loudest sample is scaled to 1, goes into tanh as 1.2 and comes out at peak, since
        // out divides by tanh(1.2). Quieter ones are raised: half as loud gives tanh(0.6) /
        // tanh(1.2), about 0.64 of peak.
        for (int i = 0; i < frames_; ++i) {
            s.samples[2 * i] = static_cast<float>(std::tanh(left_[i] * k * 1.2) * out);
            s.samples[2 * i + 1] = static_cast<float>(std::tanh(right_[i] * k * 1.2) * out);
        }
        return s;
    }

private:
    // Must stay declared before the buffers: members are initialised in this order and both
    // buffers take their size from frames_.
    int frames_;
    bool wrap_;
    std::vector<double> left_, right_;
};

enum class Wave { Sine, Square, Saw, Triangle };

// Phase counts cycles, not radians, and only its fraction is used, so callers may let it grow. The
// square swings to 0.8, the other waves to 1.
double osc(Wave w, double phase) {
    const double p = phase - std::floor(phase);
    switch (w) {
        case Wave::Sine:
            return std::sin(2 * kPi * p);
        case Wave::Square:
            return p < 0.5 ? 0.8 : -0.8;
        case Wave::Saw:
            return 2 * p - 1;
        case Wave::Triangle:
            return 4 * std::fabs(p - 0.5) - 1;
    }
    return 0;
}

// Filled by position in braces further down, so inserting or moving a field changes those sounds.
// Attack, decay and release are in seconds; sustain is a level.
struct Voice {
    Wave wave = Wave::Saw;
    double attack = 0.01, decay = 0.1, sustain = 0.7, release = 0.1;
    double cutoff = 4000;  // one-pole low-pass
    double detune = 0;     // second oscillator, cents
    double vibrato = 0;    // semitones
    double pan = 0;        // -1 left, 1 right
};

// Runs one or two oscillators through a low-pass and an envelope, for length plus release, so the
// tail overlaps what follows. The pan gains are square roots so that the squares of left and right
// add up to volume squared at any position; in the centre each side gets 0.71 of it.
void playNote(Mixer& m, const Voice& v, double start, double length, double note, double volume) {
    const double hz = midiHz(note);
    const double hz2 = hz * std::pow(2.0, v.detune / 1200.0);
    const int first = static_cast<int>(start * kSampleRate);
    const int count = static_cast<int>((length + v.release) * kSampleRate);
    const double a = lowpassCoef(v.cutoff);
    const double gl = volume * std::sqrt(0.5 * (1 - v.pan)), gr = volume * std::sqrt(0.5 * (1 + v.pan));
    double y = 0, p1 = 0, p2 = 0;
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        double env;
        if (t < v.attack)
            env = t / v.attack;
        else if (t < v.attack + v.decay)
            env = 1 - (1 - v.sustain) * (t - v.attack) / v.decay;
        else
            env = v.sustain;
        // Release scales whatever level the envelope has, so a note shorter than its attack and
        // decay still fades out without a jump.
        if (t > length) env *= std::max(0.0, 1 - (t - length) / v.release);
        const double vib = v.vibrato > 0 ? std::pow(2.0, v.vibrato * std::sin(2 * kPi * 5.5 * t) / 12.0) : 1.0;
        // Phase is summed step by step, because frequency times t would make the wave jump
        // whenever the vibrato bends the pitch.
        p1 += hz * vib / kSampleRate;
        p2 += hz2 * vib / kSampleRate;
        double x = osc(v.wave, p1);
        if (v.detune != 0) x = 0.5 * (x + osc(v.wave, p2));
        y += a * (x - y);
        m.add(first + i, y * env * gl, y * env * gr);
    }
}

// The pitch drops from 135 Hz towards 45 Hz while the volume decays; at the cut after 0.35 s,
// exp(-3.15) leaves about 4 percent.
void kick(Mixer& m, double start, double volume) {
    const int first = static_cast<int>(start * kSampleRate);
    double phase = 0;
    for (int i = 0; i < kSampleRate * 0.35; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        phase += (45 + 90 * std::exp(-t * 30)) / kSampleRate;
        const double s = std::sin(2 * kPi * phase) * std::exp(-t * 9) * volume;
        m.add(first + i, s, s);
    }
}

// Keeps the noise between two cutoffs by taking a low-pass and subtracting its own low part. The
// decay is tied to length and ends at exp(-6), about 0.25 percent, so short and long hits both end
// near silence. A tone above 0 adds a brief sine. One random number is drawn per sample, so a
// changed length shifts later draws.
void noiseHit(Mixer& m, Random& rng, double start, double length, double cutoff, double highpass, double volume,
              double tone = 0) {
    const int first = static_cast<int>(start * kSampleRate);
    const double a = lowpassCoef(cutoff), b = lowpassCoef(highpass);
    double lp = 0, hp = 0, phase = 0;
    for (int i = 0; i < length * kSampleRate; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double n = rng.range(-1, 1);
        lp += a * (n - lp);
        hp += b * (lp - hp);
        double s = (lp - hp);
        if (tone > 0) {
            phase += tone / kSampleRate;
            s += 0.4 * std::sin(2 * kPi * phase) * std::exp(-t * 25);
        }
        s *= std::exp(-t * 6.0 / length) * volume;
        m.add(first + i, s, s);
    }
}

// chords and minor are read with the same index, so they need the same number of entries.
struct Style {
    int key;                  // midi note of the tonic
    std::vector<int> chords;  // chord roots, scale degrees in semitones from the key, one per bar (repeats)
    std::vector<bool> minor;
    double bpm;
    uint64_t seed;
};

}  // namespace

// Peak levels, set so that a fight's worth of effects over the music rarely needs the desktop limiter: the
// music sits well under the effects, and the sounds heard many at once (kills, hits) are the quietest.
namespace level {
constexpr double kMusic = 0.38;
constexpr double kHit = 0.55;  // played at half volume by the game
constexpr double kKill = 0.36;
constexpr double kBigBlast = 0.4;
constexpr double kMissile = 0.2;
constexpr double kUi = 0.26;
constexpr double kWarning = 0.28;
constexpr double kWin = 0.45;
}  // namespace level

// Index 0 gives one track and any other value the second. Layers are written bar by bar into a
// wrapping mixer, and only the balance between their volumes counts.
Sound backgroundTrack(int index) {
    const Style style = index == 0 ? Style{57, {0, 8, 3, 10}, {true, false, false, false}, 120, seedOf("bg_0")}
                                   : Style{50,
                                           {0, 10, 0, 7, 8, 10, 7, 7},
                                           {true, false, true, false, false, false, false, false},
                                           132,
                                           seedOf("bg_1")};
    const double beat = 60.0 / style.bpm, bar = 4 * beat;
    // At 120 bpm a bar is 2 s, and 62 / 2 / 8 = 3.875 rounds up to 4 phrases: 32 bars, 64 s. At
    // 132 bpm it comes to 5 phrases: 40 bars, about 72.7 s.
    const int bars = static_cast<int>(std::ceil(62.0 / bar / 8.0)) * 8;  // whole phrases, a little over 60 s
    Mixer m(bars * bar, true);
    Random rng(style.seed);

    Voice bass{Wave::Saw, 0.005, 0.12, 0.6, 0.05, 700, 0, 0, 0};
    Voice pad{Wave::Saw, 0.4, 0.5, 0.7, 0.6, 1800, 9, 0, 0};
    Voice lead{index == 0 ? Wave::Square : Wave::Saw, 0.01, 0.15, 0.65, 0.12, 3200, 5, 0.12, 0.15};
    Voice arp{Wave::Triangle, 0.002, 0.08, 0.3, 0.05, 5000, 0, 0, -0.35};
    const int scale[] = {0, 2, 3, 5, 7, 8, 10};  // natural minor

    // An 8-bar melody made once and replayed with small changes: a tune, not a random walk.
    std::vector<int> motif;
    int degree = 7;
    for (int i = 0; i < 8 * 8; ++i) {
        const int step = rng.below(5) - 2;
        // The range 3 to 13 leaves room for the shifts of two made later, so scaleNote gets 1 to
        // 15 and its index into scale is never negative.
        degree = std::clamp(degree + (rng.chance(0.2) ? step * 2 : step), 3, 13);
        // -1 marks a rest. The walk goes on behind it, so the next note may start from a degree
        // that was not heard.
        motif.push_back(rng.chance(0.18) ? -1 : degree);
    }
    // Seven degrees make an octave: degree 9 is 12 + scale[2], 15 semitones above the key.
    auto scaleNote = [&](int deg) { return style.key + 12 * (deg / 7) + scale[deg % 7]; };

    for (int b = 0; b < bars; ++b) {
        const double t0 = b * bar;
        const size_t ci = static_cast<size_t>(b) % style.chords.size();
        const int root = style.key + style.chords[ci];
        const bool minor = style.minor[ci];
        const int third = minor ? 3 : 4;
        // A track of five phrases comes back to section 0 in the last one, so it loops from intro
        // into intro.
        const int section = (b / 8) % 4;  // intro, theme, theme varied, bridge
        // pads
        for (int n : {0, third, 7}) playNote(m, pad, t0, bar * 0.95, root + n, 0.07);
        // bass in eighths
        for (int e = 0; e < 8; ++e) {
            const int n = root - 24 + ((e == 3 || e == 7) ? 12 : 0);
            playNote(m, bass, t0 + e * beat / 2, beat * 0.42, n, 0.22);
        }
        // drums
        for (int q = 0; q < 4; ++q) {
            if (section > 0 || q % 2 == 0) kick(m, t0 + q * beat, q % 2 == 0 ? 0.7 : 0.45);
            if (q % 2 == 1 && section > 0) noiseHit(m, rng, t0 + q * beat, 0.18, 6000, 900, 0.35, 190);
        }
        for (int e = 0; e < 8; ++e) noiseHit(m, rng, t0 + e * beat / 2, 0.05, 12000, 6000, e % 2 ? 0.06 : 0.1);
        // arpeggio
        for (int s = 0; s < 16; ++s) {
            static const int pattern[] = {0, 7, 12, 7, 3, 7, 12, 15};
            int n = root + pattern[s % 8];
            // The pattern is written for a minor chord. In a major one third - 3 is 1, which turns
            // 3 and 15 into 4 and 16.
            if (pattern[s % 8] == 3 || pattern[s % 8] == 15) n += third - 3;
            if (section != 3 || s % 2 == 0) playNote(m, arp, t0 + s * beat / 4, beat * 0.2, n, 0.05);
        }
        // melody from the second phrase on
        if (section >= 1) {
            for (int e = 0; e < 8; ++e) {
                const int deg = motif[static_cast<size_t>((b % 8) * 8 + e)];
                // Must come before the shifts below, which would turn the rest marker into a real
                // note.
                if (deg < 0) continue;
                int d = deg;
                if (section == 2 && e % 4 == 3) d += 2;
                if (section == 3) d = std::max(0, d - 2);
                playNote(m, lead, t0 + e * beat / 2, beat * 0.45, scaleNote(d), 0.13);
            }
        }
    }
    return m.finish(level::kMusic);
}

// Each name has a branch in soundEffect; one added here without a branch makes that function
// throw.
const std::vector<std::string>& soundEffectNames() {
    static const std::vector<std::string> names = {"explosion", "explosion_2", "reset",   "missile", "arrow",
                                                   "move",      "click",       "click_2", "win",     "warning"};
    return names;
}

// Picks the recipe by name and throws for an unknown one. The seed comes from the name, so an
// effect does not depend on which others were made before it.
Sound soundEffect(const std::string& name) {
    Random rng(seedOf(name.c_str()));
    if (name == "explosion_2") {
        // The big one (helicopters, bombers, bosses): a crack, a deep falling thump, a long rumble and debris.
        const double len = 1.8;
        Mixer m(len + 0.1, false);
        double lp = 0, lp2 = 0, rumble = 0, crackHp = 0, phase = 0;
        for (int i = 0; i < len * kSampleRate; ++i) {
            const double t = static_cast<double>(i) / kSampleRate;
            const double n = rng.range(-1, 1);
            // The cutoff falls from 1690 Hz towards 90 Hz, so the noise darkens as it fades. Two
            // passes with the same factor cut the highs more steeply than one.
            const double a = lowpassCoef(1600 * std::exp(-t * 3.5) + 90);
            lp += a * (n - lp);
            lp2 += a * (lp - lp2);
            rumble += lowpassCoef(140) * (n - rumble);
            crackHp += lowpassCoef(1500) * (n - crackHp);
            // What the low-pass leaves out is the high part. exp(-70 t) is below 1 percent after
            // 0.07 s, so it is heard as a snap at the start.
            const double crack = (n - crackHp) * std::exp(-t * 70);
            phase += (34 + 60 * std::exp(-t * 9)) / kSampleRate;
            const double thump = std::sin(2 * kPi * phase) * std::exp(-t * 2.6);
            const double env = std::min(1.0, t / 0.003) * std::exp(-t * 1.7);
            // The time test stands first, so no chance is drawn before 0.15 s. After that about
            // 1.2 samples in a thousand become a single pop.
            const double debris = (t > 0.15 && rng.chance(0.0012)) ? rng.range(-0.6, 0.6) * std::exp(-t * 1.5) : 0;
            const double s = (lp2 * 2.2 + thump * 1.1 + rumble * 3.0) * env + crack * 0.5 + debris;
            const double spread = 0.08 * std::sin(2 * kPi * 0.7 * t);  // the rumble drifts a little
            m.add(i, s * (1 - spread), s * (1 + spread));
        }
        return m.finish(level::kBigBlast);
    }
    if (name == "explosion") {
        // Planes and missiles, many a second in a wave: short and punchy, brighter than the big one, so a wave
        // of them stays clear.
        const double len = 0.7;
        Mixer m(len + 0.05, false);
        double lp = 0, lp2 = 0, phase = 0;
        for (int i = 0; i < len * kSampleRate; ++i) {
            const double t = static_cast<double>(i) / kSampleRate;
            const double a = lowpassCoef(3600 * std::exp(-t * 7.0) + 220);
            lp += a * (rng.range(-1, 1) - lp);
            lp2 += a * (lp - lp2);
            phase += (70 + 110 * std::exp(-t * 25)) / kSampleRate;
            const double thump = std::sin(2 * kPi * phase) * std::exp(-t * 11);
            const double env = std::min(1.0, t / 0.002) * std::exp(-t * 6.5);
            const double s = (lp2 * 2.6 + thump * 0.8) * env;
            m.add(i, s, s);
        }
        return m.finish(level::kKill);
    }
    if (name == "missile" || name == "arrow") {
        const bool missile = name == "missile";
        // Missiles come in salvos: each one short, so a salvo is a volley and not a wall of noise.
        const double len = missile ? 0.6 : 0.35;
        Mixer m(len + 0.05, false);
        double lp = 0, hp = 0, phase = 0;
        for (int i = 0; i < len * kSampleRate; ++i) {
            const double t = static_cast<double>(i) / kSampleRate, u = t / len;
            // u runs from 0 to 1. The missile's upper cutoff rises from 800 to 5800 Hz, the
            // arrow's falls from 6000 to 2000, and the lower one follows at 0.3 of it.
            const double cut = missile ? 800 + 5000 * u : 6000 - 4000 * u;
            lp += lowpassCoef(cut) * (rng.range(-1, 1) - lp);
            hp += lowpassCoef(cut * 0.3) * (lp - hp);
            phase += (missile ? 300 + 500 * u : 1400 - 900 * u) / kSampleRate;
            // The missile's half sine spans the whole sound. The arrow's runs 1.2 times as fast,
            // so it is over at u = 0.83, about 0.29 s, and min holds the rest at silence.
            const double env = std::sin(kPi * std::min(1.0, u * (missile ? 1.0 : 1.2))) * (missile ? 1 - 0.5 * u : 1);
            const double s = ((lp - hp) * 2.0 + (missile ? 0.15 : 0.05) * osc(Wave::Saw, phase)) * env;
            const double pan = missile ? 0 : (u - 0.5) * 1.4;  // the arrow flies past
            m.add(i, s * std::sqrt(0.5 * (1 - pan)), s * std::sqrt(0.5 * (1 + pan)));
        }
        return m.finish(level::kMissile);
    }
    if (name == "click" || name == "click_2" || name == "move") {
        Mixer m(name == "move" ? 0.4 : 0.2, false);
        Voice v{Wave::Square, 0.001, 0.03, 0.0, 0.02, 5000, 0, 0, 0};
        if (name == "click") {
            playNote(m, v, 0, 0.03, 84, 0.6);
            noiseHit(m, rng, 0, 0.02, 9000, 2000, 0.3);
        } else if (name == "click_2") {
            playNote(m, v, 0, 0.035, 79, 0.5);
            playNote(m, v, 0.055, 0.04, 86, 0.5);
        } else {
            // A pickup: a bright chime climbing a chord, ringing on a little.
            Voice s{Wave::Sine, 0.002, 0.18, 0.0, 0.12, 9000, 4, 0, 0};
            // Starts are 45 ms apart and a note lasts 0.24 s with its release, so the last ends at
            // 0.375 s, inside the 0.4 s buffer.
            const int chime[] = {79, 84, 88, 91};
            for (int i = 0; i < 4; ++i) {
                playNote(m, s, i * 0.045, 0.12, chime[i], 0.45);
                playNote(m, s, i * 0.045, 0.08, chime[i] + 12, 0.15);
            }
        }
        return m.finish(level::kUi);
    }
    if (name == "reset") {
        // The hit: a metallic tick with a little body, over in a tenth of a second.
        Mixer m(0.14, false);
        double hp = 0, pa = 0, pb = 0, pc = 0;
        for (int i = 0; i < 0.12 * kSampleRate; ++i) {
            const double t = static_cast<double>(i) / kSampleRate;
            const double n = rng.range(-1, 1);
            hp += lowpassCoef(4000) * (n - hp);
            pa += 3150.0 / kSampleRate;
            pb += 4730.0 / kSampleRate;
            pc += (420 - 900 * t) / kSampleRate;
            const double ring = (std::sin(2 * kPi * pa) + 0.7 * std::sin(2 * kPi * pb)) * std::exp(-t * 38);
            const double body = std::sin(2 * kPi * pc) * std::exp(-t * 55);
            const double s = (n - hp) * std::exp(-t * 90) * 0.9 + ring * 0.55 + body * 0.5;
            // Fades in over half a millisecond and out over the last 10 ms, so neither end jumps.
            const double fade = std::min(1.0, t / 0.0005) * std::min(1.0, (0.12 - t) / 0.01);
            m.add(i, s * fade, s * fade);
        }
        return m.finish(level::kHit);
    }
    if (name == "win") {
        Mixer m(2.6, false);
        Voice brass{Wave::Saw, 0.03, 0.2, 0.75, 0.4, 2600, 7, 0.08, 0};
        const struct {
            double t, len;
            int note;
        } tune[] = {{0.0, 0.16, 67}, {0.18, 0.16, 72}, {0.36, 0.16, 76},
                    {0.54, 0.5, 79}, {1.1, 0.16, 76},  {1.28, 1.0, 84}};
        for (const auto& n : tune) {
            playNote(m, brass, n.t, n.len, n.note, 0.3);
            playNote(m, brass, n.t, n.len, n.note - 12, 0.15);
        }
        for (int n : {60, 64, 67, 72})
            playNote(m, Voice{Wave::Saw, 0.2, 0.5, 0.6, 0.6, 1500, 10, 0, 0}, 1.28, 1.0, n, 0.08);
        kick(m, 0, 0.6);
        kick(m, 1.28, 0.8);
        noiseHit(m, rng, 1.28, 1.0, 12000, 3000, 0.2);
        return m.finish(level::kWin);
    }
    if (name == "warning") {
        // An alarm: a siren sliding up a fourth and back. Short: the result plays one per star, 0.3 s apart.
        const double len = 0.45;
        Mixer m(len + 0.05, false);
        double phase = 0, lp = 0;
        for (int i = 0; i < len * kSampleRate; ++i) {
            const double t = static_cast<double>(i) / kSampleRate;
            const double cycle = t / len;
            // Goes from 0 to 1 and back over the sound, which takes the pitch from note 69 to 74
            // and back, 440 to 587 Hz, with a smooth turn.
            const double slide = 0.5 - 0.5 * std::cos(2 * kPi * cycle);
            phase += midiHz(69 + 5 * slide) / kSampleRate;
            lp += lowpassCoef(2400) * (osc(Wave::Square, phase) + 0.5 * osc(Wave::Saw, 2 * phase) - lp);
            const double env = std::min(1.0, t / 0.01) * std::min(1.0, (len - t) / 0.08);
            m.add(i, lp * env, lp * env);
        }
        return m.finish(level::kWarning);
    }
    throw std::runtime_error("unknown sound effect " + name);
}

// Feeds the sound to lame in chunks, joins the pieces and then replaces the first frame. Failures
// after lame_init close the encoder before throwing, since nothing else frees it.
std::vector<uint8_t> encodeMp3(const Sound& sound, int kbps) {
    lame_global_flags* lame = lame_init();
    if (!lame) throw std::runtime_error("lame: cannot start the encoder");
    lame_set_in_samplerate(lame, kSampleRate);
    lame_set_out_samplerate(lame, kSampleRate);
    lame_set_num_channels(lame, 2);
    lame_set_mode(lame, JOINT_STEREO);
    lame_set_brate(lame, kbps);
    lame_set_quality(lame, 5);
    // Applies the settings above, so they must all be made before this call.
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        throw std::runtime_error("lame: bad parameters");
    }
    const int frames = sound.frames();
    std::vector<short> pcm(static_cast<size_t>(frames) * 2);
    for (size_t i = 0; i < pcm.size(); ++i) {
        // Clamped first because a value beyond 1 would not fit a short; 1.0 becomes 32767.
        pcm[i] = static_cast<short>(std::lround(std::clamp(sound.samples[i], -1.0f, 1.0f) * 32767.0f));
    }
    std::vector<uint8_t> out;
    const int chunk = 8192;
    // Room for lame's worst case for one chunk: 1.25 * 8192 + 7200 = 17440 bytes.
    std::vector<unsigned char> buf(static_cast<size_t>(1.25 * chunk + 7200));
    for (int f = 0; f < frames; f += chunk) {
        const int n = std::min(chunk, frames - f);
        // n counts samples per channel, hence the doubled index into pcm. A return of 0 is normal,
        // as lame holds samples back until a frame is full.
        const int got = lame_encode_buffer_interleaved(lame, &pcm[static_cast<size_t>(f) * 2], n, buf.data(),
                                                       static_cast<int>(buf.size()));
        if (got < 0) {
            lame_close(lame);
            throw std::runtime_error("lame: encoding failed");
        }
        out.insert(out.end(), buf.begin(), buf.begin() + got);
    }
    const int tail = lame_encode_flush(lame, buf.data(), static_cast<int>(buf.size()));
    if (tail > 0) out.insert(out.end(), buf.begin(), buf.begin() + tail);
    // The info frame at the start carries the encoder delay, so players can loop without a gap.
    const size_t tagSize = lame_get_lametag_frame(lame, buf.data(), buf.size());
    // Overwrites the placeholder frame lame put first, so the length stays the same. The tag holds
    // totals, so this must come after the flush and before the close.
    if (tagSize > 0 && tagSize <= out.size())
        std::copy(buf.begin(), buf.begin() + static_cast<long>(tagSize), out.begin());
    lame_close(lame);
    return out;
}

}  // namespace assetgen
