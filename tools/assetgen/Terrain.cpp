#include "Terrain.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "Random.h"

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rgb {
    double r, g, b;
};
Rgb mix(const Rgb& a, const Rgb& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb mul(const Rgb& a, double k) {
    return {a.r * k, a.g * k, a.b * k};
}
double smooth(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}
// Whole cycles per strip, so anything built from these meets itself where the strip repeats.
double stripWave(double Y, double P, int cycles, double phase) {
    return std::sin(2 * kPi * cycles * Y / P + phase);
}
// The smaller of a and b, rounded over a width k where they meet.
double softMin(double a, double b, double k) {
    const double h = std::max(k - std::fabs(a - b), 0.0) / k;
    return std::min(a, b) - h * h * k / 4;
}
double wrapMod(double v, double m) {
    const double r = std::fmod(v, m);
    return r < 0 ? r + m : r;
}
void setRgb(cairo_t* cr, const Rgb& c) {
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

// Value noise whose lattice wraps vertically, so the whole strip repeats without a seam.
class StripNoise {
public:
    StripNoise(uint64_t seed, int period) : seed_(seed), period_(period) {}

    // Lattice spacing `cell` must divide the period.
    double value(double x, double y, int cell) const {
        const int slot = slotOf(cell);
        // dividing by a power of two and multiplying by its inverse give the same bits; the product is quicker
        const bool pow2 = (cell & (cell - 1)) == 0 && cell <= (1 << (kSlots - 1));
        const double fx = pow2 ? x * kInverse[slot] : x / cell, fy = pow2 ? y * kInverse[slot] : y / cell;
        const long ix = floorOf(fx), iy = floorOf(fy);
        const double tx = fade(fx - ix), ty = fade(fy - iy);
        // Pixels in a row mostly share their lattice square: hashing the corners was half the tile time.
        // Two ways per cell size, for the sets that read one noise at two places per pixel.
        Corners* way = corners_[slot];
        if (!way[0].holds(ix, iy, cell)) {
            if (way[1].holds(ix, iy, cell)) {
                std::swap(way[0], way[1]);
            } else {
                const long rows = period_ / cell;
                way[1] = way[0];
                way[0] = {ix,
                          iy,
                          cell,
                          hash(ix, iy, rows, cell),
                          hash(ix + 1, iy, rows, cell),
                          hash(ix, iy + 1, rows, cell),
                          hash(ix + 1, iy + 1, rows, cell)};
            }
        }
        const double a = way[0].a, b = way[0].b, c = way[0].c, d = way[0].d;
        return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
    }
    // Sum of octaves from `cell` down, in [0, 1).
    double fbm(double x, double y, int cell, int octaves) const {
        double sum = 0, amp = 0.5, norm = 0;
        for (int o = 0; o < octaves && cell >= 2; ++o, cell /= 2, amp *= 0.5) {
            sum += amp * value(x, y, cell);
            norm += amp;
        }
        return sum / norm;
    }

    // The jittered points of the 3 x 3 squares of `size` (which must divide the period) around (x, y).
    struct Point {
        double x, y, id;  // id: the point's own random number in [0, 1)
    };
    const Point* points(double x, double y, int size) const {
        const long ix = floorOf(x / size), iy = floorOf(y / size);
        Block& b = blocks_[slotOf(size)];
        if (b.ix != ix || b.iy != iy || b.size != size) {
            const long rows = period_ / size;
            b.ix = ix;
            b.iy = iy;
            b.size = size;
            int n = 0;
            for (long j = iy - 1; j <= iy + 1; ++j) {
                for (long i = ix - 1; i <= ix + 1; ++i, ++n) {
                    b.p[n] = {(i + 0.15 + 0.7 * hash(i, j, rows, size * 4 + 1)) * size,
                              (j + 0.15 + 0.7 * hash(i, j, rows, size * 4 + 2)) * size, hash(i, j, rows, size * 4 + 3)};
                }
            }
        }
        return b.p;
    }

    // Cellular noise over those points.
    struct Cell {
        double f1, f2;  // distances to the nearest and second nearest point
        double id;      // the nearest point's number
    };
    Cell cells(double x, double y, int size) const {
        const Point* p = points(x, y, size);
        Cell best{1e9, 1e9, 0};
        for (int i = 0; i < 9; ++i) {
            const double d = std::sqrt((x - p[i].x) * (x - p[i].x) + (y - p[i].y) * (y - p[i].y));
            if (d < best.f1) {
                best.f2 = best.f1;
                best.f1 = d;
                best.id = p[i].id;
            } else if (d < best.f2) {
                best.f2 = d;
            }
        }
        return best;
    }

private:
    struct Corners {
        long ix = 0, iy = 0;
        int cell = 0;
        double a = 0, b = 0, c = 0, d = 0;
        bool holds(long i, long j, int size) const { return ix == i && iy == j && cell == size; }
    };
    static constexpr int kSlots = 16;
    static int slotOf(int cell) { return std::min(kSlots - 1, 31 - __builtin_clz(static_cast<unsigned>(cell) | 1u)); }
    static constexpr double kInverse[kSlots] = {1.0,        1.0 / 2,    1.0 / 4,     1.0 / 8,    1.0 / 16,   1.0 / 32,
                                                1.0 / 64,   1.0 / 128,  1.0 / 256,   1.0 / 512,  1.0 / 1024, 1.0 / 2048,
                                                1.0 / 4096, 1.0 / 8192, 1.0 / 16384, 1.0 / 32768};
    // std::floor is a library call here; this gives the same value for the coordinates we use.
    static long floorOf(double v) {
        const long i = static_cast<long>(v);
        return v < i ? i - 1 : i;
    }
    static double fade(double t) { return t * t * (3 - 2 * t); }
    double hash(long ix, long iy, long rows, int cell) const {
        iy %= rows;
        if (iy < 0) iy += rows;
        uint64_t h = seed_ ^ (static_cast<uint64_t>(cell) * 0x9E3779B97F4A7C15ull);
        h ^= static_cast<uint64_t>(ix) * 0xC2B2AE3D27D4EB4Full;
        h ^= static_cast<uint64_t>(iy) * 0x165667B19E3779F9ull;
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 32;
        return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0);
    }
    uint64_t seed_;
    int period_;
    struct Block {
        long ix = 0, iy = 0;
        int size = 0;
        Point p[9];
    };
    mutable Corners corners_[kSlots][2];
    mutable Block blocks_[kSlots];
};

const Rgb kDeep{0.04, 0.20, 0.40}, kSea{0.08, 0.34, 0.56}, kShallow{0.20, 0.62, 0.70}, kLagoon{0.30, 0.80, 0.78};
const Rgb kSand{0.88, 0.80, 0.58}, kGrass{0.36, 0.58, 0.24}, kForest{0.15, 0.36, 0.13}, kRock{0.52, 0.48, 0.42};
const Rgb kDarkRock{0.30, 0.28, 0.26}, kDirt{0.55, 0.45, 0.30}, kFoam{0.95, 0.97, 1.0};

// ---- the pipeline every set goes through ----

// What a set says about one point of its strip: the height (>= 0 is ground, < 0 water or lava)
// and up to four numbers of its own, so colouring need not evaluate the noise again.
struct Sample {
    double h = 0;
    float m[4] = {0, 0, 0, 0};
};

struct Shading {
    // > 0 lights slopes facing the lower right (the first five sets); < 0 those facing the upper
    // left, where the drawn features' shadows put the sun.
    double relief = 40;
    double dark = 0.6, bright = 1.35;  // range of the slope light
    int shadow = 0;                    // longest shadow cast to the lower right, pixels; 0: none
    double drop = 0;                   // height a shadow loses per pixel
    double shade = 1;                  // light left inside a full shadow
};

// A set's features drawn over its shaded ground, with cairo.
template <class Draw>
void drawOver(Rgba& img, Draw draw) {
    cairo_surface_t* s = surfaceFromRgba(img);
    cairo_t* cr = cairo_create(s);
    draw(cr);
    cairo_destroy(cr);
    Canvas copy(img.width, img.height);
    cairo_set_source_surface(copy.cr(), s, 0, 0);
    cairo_paint(copy.cr());
    cairo_surface_destroy(s);
    img = copy.toRgba();
}

void toPixel(uint8_t* o, const Rgb& c) {
    o[0] = static_cast<uint8_t>(std::clamp(c.r, 0.0, 1.0) * 255 + 0.5);
    o[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0, 1.0) * 255 + 0.5);
    o[2] = static_cast<uint8_t>(std::clamp(c.b, 0.0, 1.0) * 255 + 0.5);
    o[3] = 255;
}

// Tile k of a ground G, which provides shading(), sample(x, Y), dry(sample, x, Y, light) for ground,
// wet(sample, x, Y) for water, drawsFeatures() and features(cr, k). Y counts strip rows from the bottom of tile 0.
template <class G>
Rgba renderGround(const G& g, int k) {
    const Shading sh = g.shading();
    const int W = kTileWidth, H = kTileHeight, B = std::max(1, sh.shadow);
    // Samples with a border for the slope light and the shadows falling in from outside.
    const int stride = W + 2 * B;
    std::vector<Sample> S(static_cast<size_t>(stride) * (H + 2 * B));
    auto at = [&](int x, int y) -> Sample& { return S[static_cast<size_t>(y + B) * stride + (x + B)]; };
    for (int y = -B; y < H + B; ++y) {
        const double Y = k * static_cast<double>(H) + (H - 1 - y);
        for (int x = -B; x < W + B; ++x) at(x, y) = g.sample(x, Y);
    }
    Rgba img(W, H);
    for (int y = 0; y < H; ++y) {
        const double Y = k * static_cast<double>(H) + (H - 1 - y);
        for (int x = 0; x < W; ++x) {
            const Sample& s = at(x, y);
            Rgb c;
            if (s.h >= 0) {
                const double gx = at(x + 1, y).h - at(x - 1, y).h, gy = at(x, y + 1).h - at(x, y - 1).h;
                const double light = std::clamp(1.0 - (gx * 0.7 + gy * 0.7) * sh.relief, sh.dark, sh.bright);
                c = g.dry(s, x, Y, light);
            } else {
                c = g.wet(s, x, Y);
            }
            if (sh.shadow > 0) {
                const double top = std::max(s.h, 0.0);
                double over = 0;
                for (int i = 1; i <= sh.shadow; ++i)
                    over = std::max(over, std::max(at(x - i, y - i).h, 0.0) - top - i * sh.drop);
                if (over > 0) c = mul(c, 1 - (1 - sh.shade) * smooth(0, 3 * sh.drop, over));
            }
            toPixel(img.at(x, y), c);
        }
    }
    if (g.drawsFeatures()) drawOver(img, [&](cairo_t* cr) { g.features(cr, k); });
    return img;
}

// Where strip rows land on tile k: pixel row y shows strip row base + H - 1 - y.
struct TileView {
    double base, P;
    TileView(int k, double period) : base(k * static_cast<double>(kTileHeight)), P(period) {}
    // Calls draw(wrap) for each copy of strip rows [lo, hi], shifted by wrap, that reaches the tile.
    template <class F>
    void each(double lo, double hi, double margin, F draw) const {
        for (double wrap : {-P, 0.0, P}) {
            if (hi + wrap >= base - margin && lo + wrap <= base + kTileHeight + margin) draw(wrap);
        }
    }
    double y(double Y) const { return kTileHeight - 0.5 - (Y - base); }  // the centre of row Y
    double edge(double Y) const { return kTileHeight - (Y - base); }     // the line below row Y
};

// The three noises a set draws from, seeded by its name, and the strip's size.
struct GroundBase {
    std::string set;
    StripNoise land, detail, extra;
    double W, P;

    GroundBase(const std::string& name, int tiles)
        : set(name),
          land(seedOf(name.c_str(), 1), tiles * kTileHeight),
          detail(seedOf(name.c_str(), 2), tiles * kTileHeight),
          extra(seedOf(name.c_str(), 3), tiles * kTileHeight),
          W(kTileWidth),
          P(tiles * kTileHeight) {}

    double wave(double Y, int cycles, double phase) const { return stripWave(Y, P, cycles, phase); }
    bool drawsFeatures() const { return false; }
    void features(cairo_t*, int) const {}
};

// A line winding down the strip, as a fraction of the width.
struct Meander {
    struct Term {
        double amp;
        int cycles;
        double phase;
    };
    double base;
    Term terms[3];
};

// A meander at one strip row: distances across it are measured square to the line.
struct Course {
    double x = 0, norm = 1;
    double dist(double px) const { return std::fabs(px - x) * norm; }
};

Course courseOf(const Meander& m, double Y, double W, double P) {
    double x = m.base, slope = 0;
    for (const Meander::Term& t : m.terms) {
        x += t.amp * stripWave(Y, P, t.cycles, t.phase);
        slope += t.amp * 2 * kPi * t.cycles / P * std::cos(2 * kPi * t.cycles * Y / P + t.phase);
    }
    return {W * x, 1 / std::sqrt(1 + W * slope * W * slope)};
}

// What each row of a set shares, worked out once per row: the sample pass and the colour pass
// each visit the rows in order.
template <class Row>
class RowCache {
public:
    template <class Make>
    const Row& at(double Y, Make make) const {
        if (Y != y_) {
            y_ = Y;
            row_ = make(Y);
        }
        return row_;
    }

private:
    mutable double y_ = -1e300;
    mutable Row row_{};
};

// A round tree crown with its shadow, lit from the upper left.
void drawTree(cairo_t* cr, double x, double y, double r, const Rgb& lit, const Rgb& dark) {
    cairo_arc(cr, x + 3, y + 4, r, 0, 2 * kPi);
    cairo_set_source_rgba(cr, 0, 0.05, 0, 0.35);
    cairo_fill(cr);
    cairo_pattern_t* g = cairo_pattern_create_radial(x - r * 0.3, y - r * 0.3, 0, x, y, r);
    cairo_pattern_add_color_stop_rgb(g, 0, lit.r, lit.g, lit.b);
    cairo_pattern_add_color_stop_rgb(g, 1, dark.r, dark.g, dark.b);
    cairo_set_source(cr, g);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

// ---- the first five sets: sea, coast, two islands, the pirate channel ----

enum class Kind { OpenSea, Coast, Tropical, Rocky, Pirates };

Kind kindOf(const std::string& set) {
    if (set == "map_1") return Kind::OpenSea;
    if (set == "map_2") return Kind::Coast;
    if (set == "island_1") return Kind::Tropical;
    if (set == "island_2") return Kind::Rocky;
    if (set == "pirates") return Kind::Pirates;
    throw std::runtime_error("unknown tile set " + set);
}

struct Terrain : GroundBase {
    Kind kind;

    Terrain(Kind k, const std::string& set, int tiles) : GroundBase(set, tiles), kind(k) {}

    // Centre line of the harbour channel, used by the features too.
    double channelX(double Y) const { return W * (0.5 + 0.08 * wave(Y, 1, 0.3) + 0.04 * wave(Y, 3, 1.1)); }
    double channelHalf(double Y) const { return W * (0.20 + 0.04 * wave(Y, 2, 2.0)); }
    double coastX(double Y) const { return W * (0.42 + 0.14 * wave(Y, 1, 0.0) + 0.06 * wave(Y, 4, 0.7)); }

    // The lines above, and the island's, at one row.
    struct Lines {
        double channelX, channelHalf, coastX, islandX, islandHalf;
    };
    RowCache<Lines> lines;
    const Lines& linesAt(double Y) const {
        return lines.at(Y, [&](double y) {
            return Lines{channelX(y), channelHalf(y), coastX(y), W * (0.5 + 0.12 * wave(y, 1, 0.5)),
                         W * (kind == Kind::Tropical ? 0.30 : 0.36) * (0.55 + 0.45 * wave(y, 2, 0.2))};
        });
    }

    // Signed land value: > 0 is land, the magnitude grows away from the shore.
    double landValue(double x, double Y) const {
        const double n = land.fbm(x, Y, 256, 6);
        const Lines& at = linesAt(Y);
        switch (kind) {
            case Kind::OpenSea:
                return (n - 0.70) * 3.0;
            case Kind::Coast:
                return (at.coastX - x) / W * 3.0 + (n - 0.5) * 0.9;
            case Kind::Tropical:
            case Kind::Rocky: {
                const double cx = at.islandX, half = at.islandHalf;
                const double d = std::sqrt((x - cx) * (x - cx) + 0.01 * W * W);
                return (1.0 - d / std::max(30.0, half)) * 0.8 + (n - 0.5) * 1.2;
            }
            case Kind::Pirates:
                return (std::fabs(x - at.channelX) - at.channelHalf) / W * 4.0 + (n - 0.5) * 0.25;
        }
        return 0;
    }

    Rgb waterColor(double depth, double x, double Y) const {
        const double fine = detail.fbm(x, Y, 32, 3);
        Rgb c = depth < 0.25 ? mix(kLagoon, kShallow, depth / 0.25) : mix(kShallow, kSea, (depth - 0.25) / 0.35);
        if (depth > 0.6) c = mix(kSea, kDeep, (depth - 0.6) / 0.6);
        if (kind == Kind::Rocky) c = mul(c, 0.8);
        c = mul(c, 0.92 + 0.16 * fine);
        // wave crests
        const double crest = detail.value(x * 1.0, Y * 2.0, 16);
        if (crest > 0.86) c = mix(c, kFoam, (crest - 0.86) * 2.5);
        return c;
    }

    Rgb landColor(double l, double x, double Y, double light) const {
        const double fine = detail.fbm(x, Y, 64, 4);
        Rgb c;
        switch (kind) {
            case Kind::OpenSea:
                c = l < 0.35 ? kSand : mix(kSand, kGrass, (l - 0.35) * 3);
                break;
            case Kind::Tropical:
                c = l < 0.12 ? kSand : mix(kGrass, kForest, smooth(0.2, 0.6, l + (fine - 0.5) * 0.5));
                break;
            case Kind::Rocky:
                c = l < 0.06 ? mix(kDarkRock, kSand, 0.3) : mix(kRock, kDarkRock, smooth(0.2, 0.9, fine + l * 0.3));
                if (l > 0.5) c = mix(c, Rgb{0.40, 0.46, 0.30}, (fine - 0.45) * 2);
                break;
            case Kind::Coast: {
                if (l < 0.08) {
                    c = kSand;
                    break;
                }
                // patchwork fields on a sheared grid; the shear and the rows fit the strip period
                const double rows = P / 80.0, shift = 2880.0 / 64.0;  // fields the shear moves per strip
                const double u = x + Y * (2880.0 / P), v = Y + 37;    // field edges off the tile edges
                const double fu = std::floor(u / 64), fv = std::floor(v / 80);
                // the same field one strip later is (fu + shift, fv + rows): key it by its strip
                const double strip = std::floor(fv / rows);
                const double id = extra.value((fu - shift * strip) * 16 + 8, (fv - rows * strip) * 16 + 8, 16);
                static const Rgb palette[] = {{0.45, 0.62, 0.25}, {0.62, 0.66, 0.30}, {0.78, 0.70, 0.38},
                                              {0.35, 0.52, 0.22}, {0.55, 0.44, 0.28}, {0.50, 0.66, 0.32}};
                c = palette[static_cast<int>(id * 6) % 6];
                const double du = u / 64 - fu, dv = v / 80 - fv;
                if (du < 0.04 || dv < 0.03) c = mix(c, kForest, 0.7);     // hedges
                if (fine > 0.62) c = mix(c, kForest, (fine - 0.62) * 3);  // copses
                break;
            }
            case Kind::Pirates:
                c = l < 0.05 ? mix(kDirt, kSand, 0.5) : mix(kDirt, kGrass, smooth(0.3, 0.7, fine));
                break;
        }
        return mul(c, (0.9 + 0.2 * fine) * light);
    }

    Shading shading() const {
        Shading s;
        s.relief = kind == Kind::Rocky ? 90.0 : kind == Kind::Coast ? 10.0 : 40.0;
        return s;
    }
    Sample sample(double x, double Y) const {
        Sample s;
        s.h = landValue(x, Y);
        return s;
    }
    Rgb dry(const Sample& s, double x, double Y, double light) const { return landColor(s.h, x, Y, light); }
    Rgb wet(const Sample& s, double x, double Y) const {
        const double l = s.h;
        Rgb c = waterColor(-l, x, Y);
        if (l > -0.035)
            c = mix(c, kFoam, (l + 0.035) / 0.035 * 0.8);
        else if (l > -0.12)
            c = mix(c, kShallow, 0.3);
        return c;
    }
    bool drawsFeatures() const { return kind == Kind::Pirates || kind == Kind::Tropical; }
    void features(cairo_t* cr, int k) const;
};

// The pirate channel's houses, piers and ships, placed along the strip; drawn on every tile they touch.
void drawPirateFeatures(cairo_t* cr, const Terrain& t, int k) {
    const double base = k * static_cast<double>(kTileHeight);
    auto screenY = [&](double Y) { return kTileHeight - 1 - (Y - base); };
    Random rng(seedOf("harbour_features"));
    const int rows = static_cast<int>(t.P / 90);
    for (int j = 0; j < rows; ++j) {
        const double Y = j * 90.0 + rng.range(0, 40);
        const double side = (j % 2) ? 1 : -1;
        const double shore = t.channelX(Y) + side * t.channelHalf(Y);
        const bool pier = rng.chance(0.35), ship = rng.chance(0.3);
        const double houseW = rng.range(36, 60), houseH = rng.range(30, 48);
        const double gap = rng.range(40, 120);
        const double roof = rng.uniform();
        const double shipLen = rng.range(80, 130), shipX = rng.range(-0.5, 0.5);
        for (double wrap : {-t.P, 0.0, t.P}) {
            const double y = screenY(Y + wrap);
            if (y < -200 || y > kTileHeight + 200) continue;
            // houses back from the shore
            for (int h = 0; h < 3; ++h) {
                const double hx = shore + side * (gap + h * (houseW + 14));
                if (hx < -60 || hx > t.W + 60) continue;
                cairo_rectangle(cr, hx - houseW / 2 + 5, y - houseH / 2 + 6, houseW, houseH);
                cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
                cairo_fill(cr);
                const double rr = roof < 0.5 ? 0.65 : 0.45, rg = roof < 0.5 ? 0.25 : 0.30, rb = 0.18;
                cairo_rectangle(cr, hx - houseW / 2, y - houseH / 2, houseW / 2, houseH);
                cairo_set_source_rgb(cr, rr, rg, rb);
                cairo_fill(cr);
                cairo_rectangle(cr, hx, y - houseH / 2, houseW / 2, houseH);
                cairo_set_source_rgb(cr, rr * 0.75, rg * 0.75, rb * 0.75);
                cairo_fill(cr);
            }
            if (pier) {
                const double len = 110;
                const double x0 = std::min(shore, shore - side * len), w = len;
                cairo_rectangle(cr, x0 - side * 10, y - 9, w + 10, 18);
                cairo_set_source_rgb(cr, 0.45, 0.32, 0.18);
                cairo_fill(cr);
                for (int p = 0; p < 8; ++p) {
                    cairo_rectangle(cr, x0 + p * w / 8, y - 9, 2, 18);
                    cairo_set_source_rgb(cr, 0.3, 0.2, 0.1);
                    cairo_fill(cr);
                }
            }
            if (ship) {
                const double sx = t.channelX(Y) + shipX * t.channelHalf(Y);
                cairo_save(cr);
                cairo_translate(cr, sx, y);
                cairo_move_to(cr, 0, -shipLen / 2);
                cairo_curve_to(cr, 22, -shipLen / 4, 20, shipLen / 3, 14, shipLen / 2);
                cairo_line_to(cr, -14, shipLen / 2);
                cairo_curve_to(cr, -20, shipLen / 3, -22, -shipLen / 4, 0, -shipLen / 2);
                cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
                cairo_fill_preserve(cr);
                cairo_set_source_rgb(cr, 0.42, 0.27, 0.14);
                cairo_fill_preserve(cr);
                cairo_set_source_rgb(cr, 0.2, 0.12, 0.05);
                cairo_set_line_width(cr, 2);
                cairo_stroke(cr);
                for (int m = -1; m <= 1; ++m) {
                    cairo_rectangle(cr, -26, m * shipLen / 4 - 5, 52, 10);
                    cairo_set_source_rgb(cr, 0.93, 0.9, 0.82);
                    cairo_fill(cr);
                }
                cairo_restore(cr);
            }
        }
    }
}

// Trees on the tropical island: round crowns with a dark side.
void drawCrowns(cairo_t* cr, const Terrain& t, int k, const std::string& set) {
    const double base = k * static_cast<double>(kTileHeight);
    Random rng(seedOf(set.c_str(), 7));
    const int count = static_cast<int>(t.P * 1.5);
    for (int i = 0; i < count; ++i) {
        const double x = rng.range(0, t.W), Y = rng.range(0, t.P), r = rng.range(6, 12);
        const double l = t.landValue(x, Y);
        if (l < 0.22) continue;
        for (double wrap : {-t.P, 0.0, t.P}) {
            const double y = kTileHeight - 1 - (Y + wrap - base);
            if (y < -20 || y > kTileHeight + 20) continue;
            drawTree(cr, x, y, r, {0.35, 0.62, 0.22}, {0.10, 0.30, 0.08});
        }
    }
}

void Terrain::features(cairo_t* cr, int k) const {
    if (kind == Kind::Pirates)
        drawPirateFeatures(cr, *this, k);
    else
        drawCrowns(cr, *this, k, set);
}

// ---- the later sets: one ground each, 8 tiles, darker and less saturated than the aircraft ----

// A point's second random number, made from its first.
double secondOf(double id) {
    const double v = id * 7;
    return v - static_cast<int>(v);
}

// The tallest of the round domes (tree crowns, coral heads) standing on the points of `n` over (x, Y),
// kept in `best` if it is taller; only points whose second number is below `share` carry one.
struct Dome {
    double top = 0, id = 0, shape = 0;  // height, the point's number, 1 in the middle down to 0 at the rim
};
void tallestDome(const StripNoise& n, double x, double Y, int size, double radius, double lift, double rise, Dome& best,
                 double share = 1) {
    if (radius <= 0) return;
    const StripNoise::Point* p = n.points(x, Y, size);
    for (int i = 0; i < 9; ++i) {
        const double second = secondOf(p[i].id);
        if (second >= share) continue;
        const double r = radius * (0.7 + 0.6 * second / share);
        const double d2 = (x - p[i].x) * (x - p[i].x) + (Y - p[i].y) * (Y - p[i].y);
        if (d2 >= r * r) continue;
        const double shape = std::sqrt(1 - d2 / (r * r));
        const double top = lift * (0.6 + 0.8 * p[i].id) + rise * (r / radius) * shape;
        if (top > best.top) best = {top, p[i].id, shape};
    }
}

// Dunes with dark slip faces, gravel flats, a dry riverbed, rock outcrops and a road up the strip.
struct Desert : GroundBase {
    using GroundBase::GroundBase;
    const Meander wadi{0.30, {{0.12, 1, 0.4}, {0.06, 5, 2.0}, {0.03, 11, 1.1}}};
    const Meander road{0.70, {{0.09, 1, 2.6}, {0.025, 4, 0.9}, {0.0, 1, 0.0}}};
    struct Row {
        Course wadi, road;
        double wadiHalf;
    };
    RowCache<Row> rows;

    const Row& row(double Y) const {
        return rows.at(Y, [&](double y) {
            return Row{courseOf(wadi, y, W, P), courseOf(road, y, W, P), 36 + 12 * wave(y, 3, 1.2)};
        });
    }
    Shading shading() const { return {-38, 0.55, 1.25, 10, 0.004, 0.62}; }

    // m: dune field, riverbed, rock, distance from the road's centre line
    Sample sample(double x, double Y) const {
        const Row& r = row(Y);
        const double ridges = std::round(P / 96);
        const double field = smooth(0.32, 0.62, land.fbm(x, Y, 256, 3));
        // the crests run across the strip; the long windward slopes face the light
        const double phase = -ridges * Y / P + x / 640 + 2.4 * land.fbm(x + 4096, Y, 128, 3);
        const double f = phase - std::floor(phase), crest = 0.74;
        const double dune = f < crest ? f / crest : 1 - smooth(crest, 1, f);
        const double bed =
            1 - smooth(r.wadiHalf - 14, r.wadiHalf + 16, r.wadi.dist(x) + 16 * (detail.value(x, Y, 32) - 0.5));
        const double rock = smooth(0.67, 0.71, detail.fbm(x + 9000, Y, 64, 4)) * (1 - bed);
        const double dr = r.road.dist(x), grade = 1 - smooth(10, 26, dr);
        double h = 0.30 + (0.14 * field * dune + 0.03 * detail.fbm(x, Y, 64, 2)) * (1 - bed) - 0.04 * bed + 0.10 * rock;
        h += (0.31 - h) * grade;  // the road runs on a graded bed
        Sample s;
        s.h = h;
        s.m[0] = field;
        s.m[1] = bed;
        s.m[2] = rock * (1 - grade);
        s.m[3] = dr;
        return s;
    }

    Rgb dry(const Sample& s, double x, double Y, double light) const {
        static const Rgb dune{0.64, 0.51, 0.35}, gravel{0.50, 0.42, 0.32}, bed{0.56, 0.50, 0.40},
            silt{0.46, 0.40, 0.32};
        static const Rgb scrub{0.30, 0.32, 0.20}, rock{0.36, 0.26, 0.20};
        const double fine = detail.fbm(x, Y, 16, 2);
        Rgb c = mix(gravel, dune, s.m[0]);
        c = mix(c, bed, s.m[1]);
        if (s.m[1] > 0.3) c = mix(c, silt, (1 - smooth(0.02, 0.07, std::fabs(extra.fbm(x, Y, 64, 3) - 0.5))) * 0.6);
        // scrub: sparse on the flats, in lines along the banks of the riverbed
        const double bank = 4 * s.m[1] * (1 - s.m[1]);
        Dome bush;
        tallestDome(extra, x, Y, 16, 3.5, 0, 1, bush, 0.06 + 0.5 * bank + 0.1 * (1 - s.m[0]));
        if (bush.top > 0) c = mix(c, mul(scrub, 0.6 + 0.3 * bush.shape), 0.85);
        c = mix(c, mul(rock, 0.75 + 0.5 * detail.fbm(x, Y, 8, 2)), s.m[2]);
        c = mul(c, (0.92 + 0.16 * fine) * light);
        const double dr = s.m[3];
        if (dr < 15) {
            static const Rgb shoulder{0.50, 0.43, 0.33}, edge{0.46, 0.43, 0.38}, asphalt{0.22, 0.21, 0.21},
                line{0.66, 0.60, 0.42};
            Rgb road = mix(edge, shoulder, smooth(9.5, 10.5, dr));
            road = mix(asphalt, road, smooth(7.5, 8.5, dr));
            if (wrapMod(Y, 64) < 30) road = mix(line, road, smooth(0.8, 1.6, dr));
            c = mix(mul(road, 0.95 + 0.1 * fine), c, smooth(13, 15, dr));
        }
        return c;
    }
    Rgb wet(const Sample&, double, double) const { return {0.5, 0.4, 0.3}; }  // the desert has no water
};

// A snowy shore on the left; fast ice along it breaking into floes and brash ice out to sea.
struct Arctic : GroundBase {
    using GroundBase::GroundBase;
    const Meander coast{0.27, {{0.10, 1, 1.3}, {0.05, 3, 0.2}, {0.02, 7, 2.2}}};
    RowCache<double> rows;

    Shading shading() const { return {-24, 0.6, 1.12, 5, 0.012, 0.68}; }

    // m: 0 land, 1 floe, 2 brash; distance inside the ice's edge; the floe's own number
    Sample sample(double x, double Y) const {
        const double cx = rows.at(Y, [&](double y) { return courseOf(coast, y, W, P).x; });
        Sample s;
        s.h = (cx - x) / W * 3.0 + (land.fbm(x, Y, 256, 4) - 0.5) * 1.1;
        if (s.h >= 0) return s;
        const double depth = -s.h;
        const double cover = 1 - 0.8 * smooth(0.1, 1.3, depth), gap = 1.2 + 11 * smooth(0.1, 1.5, depth);
        // floes are raised a little, so they light and cast shadows like ground
        const double wx = x + 18 * (detail.value(x, Y, 32) - 0.5), wy = Y + 18 * (detail.value(x + 512, Y, 32) - 0.5);
        const StripNoise::Cell f = extra.cells(wx, wy, 64);
        // near the shore most cracks have frozen over again
        const bool healed = depth < 0.35 && detail.value(x + 1024, Y, 32) < 0.65;
        if (f.id < cover && (healed || f.f2 - f.f1 > gap)) {
            s.h = 0.05 + 0.01 * f.id;
            s.m[0] = 1;
            s.m[1] = healed ? 3 : f.f2 - f.f1 - gap;
            s.m[2] = f.id;
            return s;
        }
        const StripNoise::Cell b = extra.cells(x, Y, 16);
        if (b.id < cover * 0.55 && b.f2 - b.f1 > 2.5) {
            s.h = 0.03;
            s.m[0] = 2;
            s.m[1] = b.f2 - b.f1 - 2.5;
            s.m[2] = b.id;
        }
        return s;
    }

    Rgb dry(const Sample& s, double x, double Y, double light) const {
        static const Rgb floe{0.58, 0.65, 0.72}, brash{0.50, 0.57, 0.63}, rim{0.38, 0.50, 0.58};
        static const Rgb snow{0.63, 0.68, 0.74}, snowShade{0.42, 0.50, 0.62}, rock{0.29, 0.29, 0.30},
            shingle{0.42, 0.43, 0.45};
        const double fine = detail.fbm(x, Y, 64, 3);
        if (s.m[0] > 0) {
            Rgb c = s.m[0] > 1.5 ? brash : mul(floe, 0.95 + 0.05 * s.m[2]);
            c = mix(rim, c, smooth(0, 3, s.m[1]));
            return mul(c, (0.95 + 0.08 * fine) * light);
        }
        Rgb c = mix(mul(snowShade, light), mul(snow, light), smooth(0.7, 1.05, light));
        const double bare = smooth(0.63, 0.67, land.fbm(x + 3000, Y, 64, 4)) * smooth(0.12, 0.3, s.h);
        c = mix(c, mul(rock, light), bare);
        c = mix(shingle, c, smooth(0.0, 0.04, s.h));
        return mul(c, 0.95 + 0.08 * fine);
    }
    Rgb wet(const Sample& s, double x, double Y) const {
        static const Rgb sea{0.07, 0.17, 0.25}, deep{0.03, 0.10, 0.17};
        return mul(mix(sea, deep, smooth(0.2, 1.5, -s.h)), 0.9 + 0.2 * detail.fbm(x, Y, 32, 3));
    }
};

// Closed canopy of crowns in two sizes over a winding muddy river, with clearings and villages.
struct Jungle : GroundBase {
    using GroundBase::GroundBase;
    const Meander river{0.50, {{0.16, 1, 0.9}, {0.11, 6, 2.1}, {0.05, 11, 0.3}}};
    struct Row {
        Course river;
        double half;
    };
    RowCache<Row> rows;

    const Row& row(double Y) const {
        return rows.at(Y, [&](double y) { return Row{courseOf(river, y, W, P), 34 + 8 * wave(y, 5, 0.7)}; });
    }
    Shading shading() const { return {-40, 0.55, 1.25, 8, 0.003, 0.55}; }
    double clearing(double x, double Y) const { return extra.fbm(x, Y, 128, 3); }

    // m: 0 ground, 1 tall crown, 2 low crown; the crown's number; how open the ground is; the crown's dome
    Sample sample(double x, double Y) const {
        const Row& r = row(Y);
        const double d = r.river.dist(x) + 12 * (detail.value(x, Y, 16) - 0.5);
        Sample s;
        if (d < r.half) {
            s.h = (d - r.half) / W * 4;
            return s;
        }
        const double open = std::max(smooth(0.60, 0.70, clearing(x, Y)), 1 - smooth(r.half + 4, r.half + 30, d));
        // tall crowns stand over a lower storey; the highest dome at a pixel is the one seen
        Dome crown;
        tallestDome(detail, x, Y, 32, 24 * (1 - open), 0.03, 0.04, crown);
        const double tallTop = crown.top;
        tallestDome(extra, x, Y, 16, 13 * (1 - open), 0.008, 0.02, crown);
        tallestDome(extra, x, Y, 16, 7 * open, 0.004, 0.01, crown, 0.2);  // bushes in the clearings
        s.m[0] = crown.top == 0 ? 0 : crown.top > tallTop ? 2 : 1;
        s.m[1] = crown.id;
        s.m[3] = crown.shape;
        s.h = 0.1 + 0.03 * land.fbm(x, Y, 128, 2) + crown.top;
        s.m[2] = open;
        return s;
    }

    Rgb dry(const Sample& s, double x, double Y, double light) const {
        static const Rgb understorey{0.07, 0.12, 0.06}, grass{0.34, 0.38, 0.19}, dirt{0.40, 0.32, 0.21};
        static const Rgb crowns[] = {{0.16, 0.30, 0.12}, {0.20, 0.35, 0.13}, {0.13, 0.26, 0.11}, {0.23, 0.33, 0.12},
                                     {0.18, 0.32, 0.17}, {0.28, 0.32, 0.14}, {0.34, 0.27, 0.20}};
        const double fine = detail.fbm(x, Y, 16, 2);
        if (s.m[0] == 0) {
            const Rgb ground = mix(understorey, mix(grass, dirt, smooth(0.45, 0.65, fine)), s.m[2]);
            return mul(ground, (0.9 + 0.2 * fine) * light);
        }
        // one crown in a hundred flowers
        const int pick = s.m[1] > 0.99 ? 6 : static_cast<int>(s.m[1] * 37) % 6;
        Rgb c = crowns[pick];
        if (s.m[0] > 1.5) c = mul(c, 0.85);
        return mul(c, (0.5 + 0.5 * s.m[3]) * (0.92 + 0.16 * fine) * light);
    }
    Rgb wet(const Sample& s, double x, double Y) const {
        static const Rgb water{0.30, 0.29, 0.19}, deep{0.23, 0.25, 0.17}, bank{0.30, 0.24, 0.15};
        const double depth = -s.h;
        Rgb c = mix(water, deep, smooth(0.0, 0.12, depth));
        c = mix(bank, c, smooth(0.0, 0.012, depth));
        return mul(c, 0.92 + 0.16 * detail.fbm(x, Y, 32, 3));
    }

    // Round thatched huts in the widest clearings.
    bool drawsFeatures() const { return true; }
    void features(cairo_t* cr, int k) const {
        const TileView view(k, P);
        Random rng(seedOf(set.c_str(), 9));
        const int tries = static_cast<int>(P / 64);
        for (int i = 0; i < tries; ++i) {
            const double x = rng.range(40, W - 40), Y = rng.range(0, P);
            const int huts = 3 + rng.below(4);
            const uint64_t seed = rng.next();
            if (clearing(x, Y) < 0.72) continue;
            const Row& r = row(Y);
            if (r.river.dist(x) < r.half + 40) continue;
            view.each(Y - 40, Y + 40, 40, [&](double wrap) {
                Random hr(seed);
                const double cy = view.y(Y + wrap);
                for (int h = 0; h < huts; ++h) {
                    const double a = hr.range(0, 2 * kPi), far = hr.range(6, 30), size = hr.range(5, 8);
                    const double hx = x + far * std::cos(a), hy = cy + far * std::sin(a);
                    cairo_arc(cr, hx + 2.5, hy + 3, size, 0, 2 * kPi);
                    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
                    cairo_fill(cr);
                    cairo_pattern_t* g = cairo_pattern_create_radial(hx - size * 0.3, hy - size * 0.3, 0, hx, hy, size);
                    cairo_pattern_add_color_stop_rgb(g, 0, 0.52, 0.44, 0.28);
                    cairo_pattern_add_color_stop_rgb(g, 1, 0.33, 0.26, 0.16);
                    cairo_set_source(cr, g);
                    cairo_arc(cr, hx, hy, size, 0, 2 * kPi);
                    cairo_fill(cr);
                    cairo_pattern_destroy(g);
                    cairo_arc(cr, hx, hy, 1.2, 0, 2 * kPi);
                    cairo_set_source_rgb(cr, 0.22, 0.17, 0.10);
                    cairo_fill(cr);
                }
            });
        }
    }
};

// Terraced red rock: mesas whose cliffs cast long shadows, cut by a gorge with a river at the bottom.
struct Canyon : GroundBase {
    using GroundBase::GroundBase;
    const Meander gorge{0.45, {{0.16, 1, 1.7}, {0.08, 5, 0.4}, {0.04, 11, 2.9}}};
    struct Row {
        Course gorge;
        double rim, river;
    };
    RowCache<Row> rows;
    static constexpr int kBands = 5;

    const Row& row(double Y) const {
        return rows.at(Y, [&](double y) {
            return Row{courseOf(gorge, y, W, P), 120 + 30 * wave(y, 3, 0.5), 12 + 4 * wave(y, 7, 1.0)};
        });
    }
    Shading shading() const { return {-55, 0.5, 1.25, 16, 0.005, 0.55}; }

    // m: terrace level (whole part: the band), distance from the water, how far up a cliff
    Sample sample(double x, double Y) const {
        const Row& r = row(Y);
        const double d = r.gorge.dist(x) + 5 * (detail.value(x, Y, 16) - 0.5);
        Sample s;
        s.m[1] = d - r.river;
        if (d < r.river) {
            s.h = (d - r.river) / W * 3;
            return s;
        }
        double e = 0.2 + 0.8 * smooth(0.30, 0.70, land.fbm(x, Y, 256, 5));
        e *= 0.06 + 0.94 * smooth(r.river + 6, r.rim, d);
        const double q = std::max(0.0, e * kBands + (detail.fbm(x, Y, 32, 3) - 0.5) * 0.35);
        const double band = std::floor(q), cliff = smooth(0.70, 0.95, q - band);
        s.h = 0.02 + (band + cliff) / kBands * 0.6;
        s.m[0] = q;
        s.m[2] = cliff;
        return s;
    }

    Rgb dry(const Sample& s, double x, double Y, double light) const {
        static const Rgb strata[] = {{0.47, 0.33, 0.22}, {0.50, 0.25, 0.15}, {0.57, 0.30, 0.17},
                                     {0.62, 0.36, 0.21}, {0.64, 0.42, 0.26}, {0.66, 0.50, 0.34}};
        static const Rgb sand{0.58, 0.48, 0.35}, green{0.25, 0.31, 0.16}, scrub{0.24, 0.26, 0.15};
        const double fine = detail.fbm(x, Y, 16, 2);
        const int band = std::min(5, static_cast<int>(s.m[0]));
        Rgb c = strata[band];
        // cliff faces show the layer above them, in thin beds
        if (s.m[2] > 0) {
            const Rgb face = mul(strata[std::min(5, band + 1)], 0.88 + 0.12 * std::sin(s.m[0] * 40));
            c = mix(c, face, s.m[2]);
        }
        c = mul(c, 0.9 + 0.2 * fine);
        if (band == 0) {
            const double w = s.m[1];
            c = mix(sand, c, smooth(4, 12, w));
            const double reeds = smooth(2, 5, w) * (1 - smooth(10, 24, w)) * smooth(0.4, 0.6, extra.fbm(x, Y, 16, 2));
            c = mix(c, green, reeds);
        }
        if (s.m[2] < 0.05 && extra.value(x, Y, 8) > 0.82) c = mix(c, scrub, 0.7);
        return mul(c, light);
    }
    Rgb wet(const Sample& s, double x, double Y) const {
        static const Rgb river{0.21, 0.30, 0.26}, deep{0.15, 0.25, 0.23}, sand{0.50, 0.44, 0.34};
        const double depth = -s.h;
        Rgb c = mix(river, deep, smooth(0.0, 0.05, depth));
        c = mix(sand, c, smooth(0.0, 0.006, depth));
        return mul(c, 0.92 + 0.16 * detail.fbm(x, Y, 32, 3));
    }
};

// ---- the city harbour ----

// A moored ship, bow to +x in its own frame, centred on (x, y).
void drawShip(cairo_t* cr, double x, double y, double len, double beam, double angle, Random& rng) {
    static const Rgb hulls[] = {{0.36, 0.14, 0.12}, {0.14, 0.18, 0.26}, {0.22, 0.22, 0.23}, {0.30, 0.32, 0.20}};
    static const Rgb boxes[] = {{0.46, 0.24, 0.19}, {0.22, 0.30, 0.40}, {0.27, 0.37, 0.29},
                                {0.52, 0.43, 0.24}, {0.44, 0.44, 0.42}, {0.36, 0.27, 0.32}};
    const Rgb hull = hulls[rng.below(4)];
    const int cargo = rng.below(3);
    auto outline = [&](double l, double b) {
        cairo_move_to(cr, -l / 2, -b / 2);
        cairo_line_to(cr, l / 2 - b, -b / 2);
        cairo_curve_to(cr, l / 2 - b * 0.3, -b / 2, l / 2, -b * 0.2, l / 2, 0);
        cairo_curve_to(cr, l / 2, b * 0.2, l / 2 - b * 0.3, b / 2, l / 2 - b, b / 2);
        cairo_line_to(cr, -l / 2, b / 2);
        cairo_close_path(cr);
    };
    cairo_save(cr);
    cairo_translate(cr, x + 4, y + 5);
    cairo_rotate(cr, angle);
    outline(len, beam);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    cairo_fill(cr);
    cairo_restore(cr);

    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    outline(len, beam);
    setRgb(cr, hull);
    cairo_fill(cr);
    outline(len - 4, beam - 4);
    setRgb(cr, {0.36, 0.34, 0.31});
    cairo_fill(cr);
    const double deck0 = -len / 2 + beam * 0.75, deck1 = len / 2 - beam * 0.9;
    if (cargo == 0) {
        // container rows
        for (double u = deck0; u + 7 <= deck1; u += 8) {
            for (double v = -beam / 2 + 4; v + 5 <= beam / 2 - 3; v += 6) {
                setRgb(cr, boxes[rng.below(6)]);
                cairo_rectangle(cr, u, v, 7, 5);
                cairo_fill(cr);
            }
        }
    } else if (cargo == 1) {
        // tanker: a pipe run and round tank domes
        setRgb(cr, {0.50, 0.48, 0.44});
        cairo_rectangle(cr, deck0, -1, deck1 - deck0, 2);
        cairo_fill(cr);
        for (double u = deck0 + 5; u < deck1 - 3; u += 12) {
            cairo_arc(cr, u, 0, beam * 0.22, 0, 2 * kPi);
            setRgb(cr, {0.46, 0.45, 0.42});
            cairo_fill(cr);
        }
    } else {
        // bulk carrier: dark hatches
        for (double u = deck0; u + 10 <= deck1; u += 14) {
            setRgb(cr, {0.20, 0.19, 0.18});
            cairo_rectangle(cr, u, -beam / 2 + 5, 10, beam - 10);
            cairo_fill(cr);
        }
    }
    // the bridge at the stern, white with a dark row of windows
    setRgb(cr, {0.66, 0.66, 0.64});
    cairo_rectangle(cr, -len / 2 + 3, -beam * 0.36, beam * 0.55, beam * 0.72);
    cairo_fill(cr);
    setRgb(cr, {0.18, 0.20, 0.24});
    cairo_rectangle(cr, -len / 2 + 3 + beam * 0.42, -beam * 0.3, 2, beam * 0.6);
    cairo_fill(cr);
    cairo_restore(cr);
}

// A city block of flat and pitched roofs, or a park; (x, y) is its top left in tile pixels.
void drawBlock(cairo_t* cr, double x, double y, double w, double h, Random& rng) {
    static const Rgb roofs[] = {{0.50, 0.49, 0.46}, {0.40, 0.40, 0.41}, {0.30, 0.31, 0.34},
                                {0.52, 0.33, 0.25}, {0.36, 0.40, 0.37}, {0.46, 0.41, 0.34}};
    if (rng.chance(0.08)) {
        setRgb(cr, {0.22, 0.32, 0.17});
        cairo_rectangle(cr, x, y, w, h);
        cairo_fill(cr);
        const int trees = static_cast<int>(w * h / 260);
        for (int i = 0; i < trees; ++i) {
            drawTree(cr, x + rng.range(6, w - 6), y + rng.range(6, h - 6), rng.range(4, 7), {0.28, 0.42, 0.19},
                     {0.11, 0.23, 0.09});
        }
        return;
    }
    struct Lot {
        double x, y, w, h, tall;
        Rgb roof;
        bool pitched;
    };
    std::vector<Lot> lots;
    const int cols = w > 70 && rng.chance(0.6) ? 2 : 1, rows = rng.chance(0.55) ? 2 : 1;
    const double cw = w / cols, rh = h / rows;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < cols; ++i) {
            const double inset = rng.range(1, 4);
            lots.push_back({x + i * cw + inset, y + j * rh + inset, cw - 2 * inset, rh - 2 * inset, rng.range(2, 9),
                            roofs[rng.below(6)], rng.chance(0.25)});
        }
    }
    for (const Lot& l : lots) {
        cairo_rectangle(cr, l.x + l.tall, l.y + l.tall, l.w, l.h);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
        cairo_fill(cr);
    }
    for (const Lot& l : lots) {
        if (l.pitched) {
            // ridge along the long side, the far half in shade
            const bool across = l.w > l.h;
            setRgb(cr, mul(l.roof, 1.08));
            cairo_rectangle(cr, l.x, l.y, across ? l.w : l.w / 2, across ? l.h / 2 : l.h);
            cairo_fill(cr);
            setRgb(cr, mul(l.roof, 0.78));
            cairo_rectangle(cr, across ? l.x : l.x + l.w / 2, across ? l.y + l.h / 2 : l.y, across ? l.w : l.w / 2,
                            across ? l.h / 2 : l.h);
            cairo_fill(cr);
            continue;
        }
        setRgb(cr, l.roof);
        cairo_rectangle(cr, l.x, l.y, l.w, l.h);
        cairo_fill(cr);
        setRgb(cr, mul(l.roof, 1.15));
        cairo_set_line_width(cr, 1.5);
        cairo_rectangle(cr, l.x + 1, l.y + 1, l.w - 2, l.h - 2);
        cairo_stroke(cr);
        const int units = rng.below(4);
        for (int u = 0; u < units; ++u) {
            setRgb(cr, mul(l.roof, 0.7));
            cairo_rectangle(cr, l.x + rng.range(4, std::max(5.0, l.w - 10)),
                            l.y + rng.range(4, std::max(5.0, l.h - 10)), 5, 4);
            cairo_fill(cr);
        }
    }
}

// Stepped quays with piers on the right, warehouses, container stacks, rails and cranes along them,
// a street grid of city blocks inland.
struct Port : GroundBase {
    struct Pier {
        double y0, y1, end;  // strip rows it spans, where it ends in the water
    };
    struct Segment {
        double quay;
        int piers;
        Pier pier[2];
    };
    static constexpr double kSegment = 512, kDocks = 200, kBlockW = 124, kBlockH = 128, kStreet = 16;
    // The layout is planned from strip row kShift, so no street or quay step lies along a tile edge.
    static constexpr double kShift = 296;
    std::vector<Segment> segments;

    Port(const std::string& name, int tiles) : GroundBase(name, tiles) {
        Random rng(seedOf(name.c_str(), 11));
        const int n = std::max(1, static_cast<int>(P / kSegment));
        for (int i = 0; i < n; ++i) {
            Segment s{};
            s.quay = std::round(W * rng.range(0.68, 0.74));
            s.piers = rng.below(3);
            for (int p = 0; p < s.piers; ++p) {
                const double mid = i * kSegment + kSegment * (p == 0 ? 0.30 : 0.72) + std::round(rng.range(-30, 30));
                const double half = std::round(rng.range(18, 24));
                s.pier[p] = {mid - half, mid + half, std::min(W - 24, s.quay + std::round(rng.range(120, 170)))};
            }
            segments.push_back(s);
        }
    }
    // g: a row counted from kShift
    const Segment& segmentAt(double g) const {
        return segments[static_cast<size_t>(wrapMod(g, P) / kSegment) % segments.size()];
    }
    double cityEdge(const Segment& s) const { return s.quay - kDocks; }

    Shading shading() const { return {0, 1, 1, 0, 0, 1}; }

    // m: 0 city, 1 docks, 2 pier; in the city, 1 on a street
    Sample sample(double x, double Y) const {
        const Segment& sg = segmentAt(Y - kShift);
        const double y = wrapMod(Y - kShift, P);
        Sample s;
        s.h = 0.05;
        if (x >= sg.quay) {
            for (int p = 0; p < sg.piers; ++p) {
                if (y >= sg.pier[p].y0 && y < sg.pier[p].y1 && x < sg.pier[p].end) s.m[0] = 2;
            }
            if (s.m[0] == 0) s.h = -0.05 - (x - sg.quay) / W;
            return s;
        }
        if (x >= cityEdge(sg)) {
            s.m[0] = 1;
            return s;
        }
        const double u = wrapMod(x, kBlockW), v = wrapMod(y, kBlockH);
        s.m[1] = u < kStreet || v < kStreet || x >= cityEdge(sg) - 20 ? 1 : 0;
        s.m[2] = u;
        s.m[3] = v;
        return s;
    }

    Rgb dry(const Sample& s, double x, double Y, double) const {
        static const Rgb pier{0.45, 0.43, 0.39}, paving{0.39, 0.39, 0.37}, street{0.24, 0.24, 0.25},
            pavement{0.44, 0.43, 0.41}, marking{0.52, 0.50, 0.44};
        const double fine = detail.fbm(x, Y, 16, 2);
        Rgb c = s.m[0] == 2 ? pier : paving;
        if (s.m[0] == 0) {
            c = pavement;
            if (s.m[1] > 0) {
                c = street;
                // dashed centre lines
                const double u = s.m[2], v = s.m[3];
                if ((std::fabs(u - 8) < 0.8 && v >= kStreet && wrapMod(Y, 32) < 14) ||
                    (std::fabs(v - 8) < 0.8 && u >= kStreet && wrapMod(x, 32) < 14))
                    c = marking;
            }
        }
        return mul(c, 0.93 + 0.14 * fine);
    }
    Rgb wet(const Sample& s, double x, double Y) const {
        static const Rgb water{0.11, 0.22, 0.26}, deep{0.07, 0.16, 0.22};
        const double out = -s.h - 0.05;
        return mul(mix(water, deep, smooth(0.0, 0.3, out)), 0.9 + 0.2 * detail.fbm(x, Y, 32, 3));
    }

    bool drawsFeatures() const { return true; }
    void features(cairo_t* cr, int k) const {
        const TileView view(k, P);
        const int rows = static_cast<int>(P / kBlockH);
        for (int r = 0; r < rows; ++r) {
            const double Y0 = r * kBlockH + kStreet, Y1 = (r + 1) * kBlockH;
            view.each(Y0 + kShift, Y1 + kShift, 16, [&](double wrap) {
                const double at = wrap + kShift;
                const double limit = cityEdge(segmentAt(Y0)) - 20;
                for (int c = 0; c * kBlockW + kStreet < limit; ++c) {
                    const double x0 = c * kBlockW + kStreet, x1 = std::min((c + 1) * kBlockW, limit);
                    if (x1 - x0 < 24) continue;
                    Random rng(seedOf(set.c_str(), 1000 + r * 16 + c));
                    drawBlock(cr, x0 + 3, view.edge(Y1 + at) + 3, x1 - x0 - 6, Y1 - Y0 - 6, rng);
                }
            });
        }
        for (size_t i = 0; i < segments.size(); ++i) {
            const double Y0 = i * kSegment;
            view.each(Y0 + kShift, Y0 + kShift + kSegment, 40,
                      [&](double wrap) { drawDocks(cr, view, i, wrap + kShift); });
        }
    }

    // wrap: what to add to a planned row to find it on the strip copy being drawn
    void drawDocks(cairo_t* cr, const TileView& view, size_t i, double wrap) const {
        static const Rgb sheds[] = {{0.34, 0.42, 0.42}, {0.46, 0.30, 0.24}, {0.44, 0.44, 0.43}};
        static const Rgb boxes[] = {{0.46, 0.24, 0.19}, {0.22, 0.30, 0.40}, {0.27, 0.37, 0.29},
                                    {0.52, 0.43, 0.24}, {0.44, 0.44, 0.42}, {0.36, 0.27, 0.32}};
        const Segment& sg = segments[i];
        const Segment& next = segments[(i + 1) % segments.size()];
        const double Y0 = i * kSegment + wrap;
        const double top = view.edge(Y0 + kSegment), bottom = view.edge(Y0);
        const double docks = cityEdge(sg);
        Random rng(seedOf(set.c_str(), 2000 + i));
        // warehouses by the road
        double y = top + rng.range(14, 40);
        const int shedCount = 1 + rng.below(2);
        for (int s = 0; s < shedCount; ++s) {
            const double len = rng.range(140, 220), w = rng.range(48, 62);
            const Rgb roof = sheds[rng.below(3)];
            if (y + len > bottom - 14) break;
            cairo_rectangle(cr, docks + 11, y + 6, w, len);
            cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
            cairo_fill(cr);
            setRgb(cr, mul(roof, 1.05));
            cairo_rectangle(cr, docks + 6, y, w / 2, len);
            cairo_fill(cr);
            setRgb(cr, mul(roof, 0.8));
            cairo_rectangle(cr, docks + 6 + w / 2, y, w / 2, len);
            cairo_fill(cr);
            cairo_set_line_width(cr, 1);
            setRgb(cr, mul(roof, 0.65));
            for (double v = y + 6; v < y + len - 2; v += 6) {
                cairo_move_to(cr, docks + 6, v);
                cairo_line_to(cr, docks + 6 + w, v);
            }
            cairo_stroke(cr);
            y += len + rng.range(16, 40);
        }
        // container stacks between the warehouses and the rails
        const double x0 = docks + 76, x1 = sg.quay - 56;
        for (double v = top + 12; v + 26 < bottom - 10; v += 30) {
            for (double u = x0; u + 10 <= x1; u += 12) {
                const bool stacked = rng.chance(0.72);
                const Rgb box = boxes[rng.below(6)];
                if (!stacked) continue;
                cairo_rectangle(cr, u + 2, v + 3, 10, 26);
                cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
                cairo_fill(cr);
                setRgb(cr, box);
                cairo_rectangle(cr, u, v, 10, 26);
                cairo_fill(cr);
                setRgb(cr, mul(box, 0.75));
                cairo_rectangle(cr, u, v + 12.5, 10, 1);
                cairo_fill(cr);
            }
        }
        // two rail tracks along the quay
        for (double rx : {sg.quay - 46, sg.quay - 30}) {
            setRgb(cr, {0.30, 0.27, 0.24});
            for (double v = top + 2; v < bottom; v += 6) {
                cairo_rectangle(cr, rx - 2, v, 12, 2);
            }
            cairo_fill(cr);
            setRgb(cr, {0.20, 0.20, 0.21});
            cairo_rectangle(cr, rx, top, 1.5, bottom - top);
            cairo_rectangle(cr, rx + 6.5, top, 1.5, bottom - top);
            cairo_fill(cr);
        }
        // quay and pier edges
        cairo_set_line_width(cr, 2);
        setRgb(cr, {0.56, 0.55, 0.51});
        cairo_move_to(cr, sg.quay + 1, bottom);
        cairo_line_to(cr, sg.quay + 1, top);
        if (next.quay != sg.quay) cairo_line_to(cr, next.quay + 1, top);
        cairo_stroke(cr);
        for (int p = 0; p < sg.piers; ++p) {
            const Pier& pr = sg.pier[p];
            const double pt = view.edge(pr.y1 + wrap), pb = view.edge(pr.y0 + wrap);
            cairo_rectangle(cr, sg.quay + 1, pt + 1, pr.end - sg.quay - 2, pb - pt - 2);
            cairo_stroke(cr);
            cairo_rectangle(cr, sg.quay + 6, (pt + pb) / 2 - 0.5, pr.end - sg.quay - 12, 1);
            cairo_fill(cr);
        }
        // ships alongside the piers, or along the quay where there are none
        for (int p = 0; p < sg.piers; ++p) {
            const Pier& pr = sg.pier[p];
            for (bool above : {true, false}) {
                const bool moored = rng.chance(0.6);
                const double len = (pr.end - sg.quay) * rng.range(0.75, 0.95), beam = rng.range(26, 34);
                const uint64_t seed = rng.next();
                if (!moored) continue;
                Random ship(seed);
                const double cy =
                    above ? view.edge(pr.y1 + wrap) - beam / 2 - 3 : view.edge(pr.y0 + wrap) + beam / 2 + 3;
                drawShip(cr, sg.quay + 10 + len / 2, cy, len, beam, 0, ship);
            }
        }
        if (sg.piers == 0) {
            const int ships = 1 + rng.below(2);
            for (int s = 0; s < ships; ++s) {
                const double len = rng.range(150, 210), beam = rng.range(26, 34);
                const uint64_t seed = rng.next();
                Random ship(seed);
                const double cy = top + (s + 0.5) * (bottom - top) / ships;
                drawShip(cr, sg.quay + beam / 2 + 4, cy, len, beam, (s % 2) ? kPi / 2 : -kPi / 2, ship);
            }
        }
        // gantry cranes on the quay edge, their booms out over the water
        const int cranes = 1 + rng.below(2);
        for (int c = 0; c < cranes; ++c) {
            const double cy = top + (c + 0.5) * (bottom - top) / cranes + rng.range(-40, 40);
            const double reach = rng.range(60, 90);
            for (int pass = 0; pass < 2; ++pass) {
                const double dx = pass == 0 ? 10 : 0, dy = pass == 0 ? 12 : 0;
                if (pass == 0)
                    cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
                else
                    setRgb(cr, {0.58, 0.47, 0.21});
                cairo_set_line_width(cr, 4);
                cairo_rectangle(cr, sg.quay - 56 + dx, cy - 16 + dy, 52, 32);
                cairo_move_to(cr, sg.quay - 56 + dx, cy - 16 + dy);
                cairo_line_to(cr, sg.quay - 4 + dx, cy + 16 + dy);
                cairo_stroke(cr);
                cairo_rectangle(cr, sg.quay - 62 + dx, cy - 4 + dy, 62 + reach, 8);
                cairo_fill(cr);
                if (pass == 1) {
                    setRgb(cr, {0.38, 0.31, 0.15});
                    cairo_rectangle(cr, sg.quay - 40, cy - 8, 18, 16);
                    cairo_fill(cr);
                }
            }
        }
    }
};

// Dark basalt around cones with lava lakes in their craters; lava runs down the strip in two
// winding channels and a few thin cracks; patches of ash.
struct Volcano : GroundBase {
    struct Crater {
        double x, Y, r;
    };
    std::vector<Crater> craters;
    const Meander flows[2] = {{0.28, {{0.10, 1, 0.2}, {0.06, 4, 1.9}, {0.04, 11, 0.7}}},
                              {0.72, {{0.09, 1, 2.8}, {0.05, 3, 0.4}, {0.04, 13, 2.2}}}};
    struct Row {
        Course flow[2];
        double width[2];
    };
    RowCache<Row> rows;

    Volcano(const std::string& name, int tiles) : GroundBase(name, tiles) {
        Random rng(seedOf(name.c_str(), 13));
        const int n = std::max(1, tiles / 3);
        for (int i = 0; i < n; ++i)
            craters.push_back({W * rng.range(0.35, 0.65), P * (i + rng.range(0.2, 0.8)) / n, rng.range(230, 280)});
    }
    const Row& row(double Y) const {
        return rows.at(Y, [&](double y) {
            Row r{{courseOf(flows[0], y, W, P), courseOf(flows[1], y, W, P)},
                  {7 + 3 * wave(y, 5, 0.3), 6 + 3 * wave(y, 7, 1.6)}};
            // the left flow passes the cones on their left, the right one on their right, in a smooth bend
            for (const Crater& c : craters) {
                const double dy = std::remainder(y - c.Y, P) / (c.r * 1.2);
                if (std::fabs(dy) >= 1) continue;
                const double half = c.r * 0.62 * (1 - dy * dy) * (1 - dy * dy);
                r.flow[0].x = softMin(r.flow[0].x, c.x - half, 60);
                r.flow[1].x = -softMin(-r.flow[1].x, -(c.x + half), 60);
            }
            return r;
        });
    }
    Shading shading() const { return {-50, 0.55, 1.25, 12, 0.005, 0.6}; }

    // m: 1 lava channel, 2 lava lake; distance from lava, for its glow; ash cover; crater rim
    Sample sample(double x, double Y) const {
        Sample s;
        double h = 0.15 + 0.3 * land.fbm(x, Y, 256, 4);
        float near = 1, rimmed = 0;
        for (const Crater& c : craters) {
            double dy = Y - c.Y;
            if (dy > P / 2) dy -= P;
            if (dy < -P / 2) dy += P;
            const double d = std::sqrt((x - c.x) * (x - c.x) + dy * dy);
            if (d > c.r) continue;
            const double rim = c.r * 0.34, lake = c.r * 0.2 + 10 * (detail.value(x, Y, 16) - 0.5);
            if (d < lake) {
                s.h = (d - lake) / W * 2 - 1e-3;
                s.m[0] = 2;
                return s;
            }
            // a cone with a raised rim round a bowl
            const double cone = 1 - std::max(d, rim) / c.r;
            h += 0.8 * cone * std::sqrt(cone) + 0.12 * std::exp(-(d - rim) * (d - rim) / 400);
            if (d < rim) h -= 0.5 * (1 - smooth(lake, rim, d));
            near = std::min<float>(near, (d - lake) / 300);
            rimmed = std::max<float>(rimmed, 1 - smooth(0, 50, std::fabs(d - rim)));
        }
        const Row& r = row(Y);
        const double wobble = 6 * (detail.value(x, Y, 16) - 0.5);
        for (int i = 0; i < 2; ++i) {
            const double out = r.flow[i].dist(x) + wobble - r.width[i];
            if (out < 0) {
                s.h = out / W - 1e-3;
                s.m[0] = 1;
                return s;
            }
            near = std::min<float>(near, out / 600);
        }
        const double cracks = smooth(0.56, 0.66, land.fbm(x + 6000, Y, 256, 2));
        const double edge = std::fabs(extra.fbm(x, Y, 128, 3) - 0.5) - 0.012 * cracks;
        if (edge < 0) {
            s.h = edge - 1e-3;
            s.m[0] = 1;
            return s;
        }
        s.h = h;
        s.m[1] = std::min<double>(near, cracks > 0 ? edge : 1);
        s.m[2] = smooth(0.58, 0.64, detail.fbm(x + 3000, Y, 128, 3));
        s.m[3] = rimmed;
        return s;
    }

    Rgb dry(const Sample& s, double x, double Y, double light) const {
        static const Rgb basalt{0.13, 0.12, 0.12}, pale{0.21, 0.20, 0.19}, ash{0.25, 0.23, 0.22},
            scoria{0.30, 0.16, 0.11}, glow{0.52, 0.17, 0.06};
        const double grain = detail.fbm(x, Y, 64, 4), fine = detail.value(x, Y, 4);
        Rgb c = mix(basalt, pale, smooth(0.3, 0.75, grain));
        c = mix(c, mul(ash, 0.85 + 0.3 * detail.value(x, Y, 8)), s.m[2]);
        c = mix(c, scoria, 0.7 * s.m[3]);
        c = mul(c, 0.94 + 0.12 * fine);
        return mix(mul(c, light), glow, 0.55 * (1 - smooth(0.0, 0.014, s.m[1])));
    }
    Rgb wet(const Sample& s, double x, double Y) const {
        static const Rgb core{0.80, 0.36, 0.08}, rim{0.45, 0.10, 0.04}, crust{0.17, 0.09, 0.07};
        const bool lake = s.m[0] > 1.5;
        const double depth = -s.h;
        Rgb c = mix(rim, core, smooth(0.0, lake ? 0.05 : 0.008, depth));
        // cooling crust breaks into plates with bright seams
        const StripNoise::Cell plate = detail.cells(x, Y, lake ? 16 : 8);
        if (plate.id < (lake ? 0.85 : 0.4))
            c = mix(c, crust, (lake ? 0.8 : 0.45) * smooth(1.0, 2.5, plate.f2 - plate.f1));
        return c;
    }
};

// Shallow turquoise water over sand, coral heads in patches, bare sand bars washed by the surf.
struct Reef : GroundBase {
    using GroundBase::GroundBase;

    Shading shading() const { return {-25, 0.7, 1.1, 0, 0, 1}; }

    // m: 1 on a coral head; how thick the coral field is; the head's number; its dome
    Sample sample(double x, double Y) const {
        Sample s;
        s.h = (land.fbm(x, Y, 256, 6) - 0.64) * 2.0;
        if (s.h >= 0) return s;
        const double depth = -s.h;
        const double field = smooth(0.45, 0.55, detail.fbm(x + 2000, Y, 64, 3)) * smooth(0.03, 0.08, depth) *
                             (1 - smooth(0.4, 0.65, depth));
        if (field <= 0) return s;
        s.m[1] = field;
        Dome head;
        tallestDome(extra, x, Y, 16, 13 * std::sqrt(field), 0.01, 0.01, head);
        if (head.top > 0) {
            s.m[0] = 1;
            s.m[2] = head.id;
            s.m[3] = head.shape;
        }
        return s;
    }

    Rgb dry(const Sample& s, double x, double Y, double light) const {
        static const Rgb sand{0.66, 0.62, 0.50}, wet{0.52, 0.54, 0.47}, scrub{0.30, 0.40, 0.21};
        const double fine = detail.fbm(x, Y, 16, 3);
        Rgb c = mix(wet, sand, smooth(0.0, 0.05, s.h));
        c = mix(c, scrub, smooth(0.22, 0.32, s.h + (fine - 0.5) * 0.2));
        return mul(c, (0.94 + 0.12 * fine) * light);
    }
    Rgb wet(const Sample& s, double x, double Y) const {
        static const Rgb shallow{0.32, 0.60, 0.55}, mid{0.16, 0.48, 0.52}, deep{0.08, 0.31, 0.43},
            surf{0.72, 0.80, 0.80};
        // mostly brown and olive, some rose and purple
        static const Rgb corals[] = {{0.42, 0.36, 0.26}, {0.42, 0.36, 0.26}, {0.36, 0.34, 0.24}, {0.36, 0.34, 0.24},
                                     {0.46, 0.32, 0.30}, {0.38, 0.30, 0.36}, {0.32, 0.36, 0.30}};
        const double depth = -s.h, fine = detail.fbm(x, Y, 32, 3);
        Rgb c = depth < 0.3 ? mix(shallow, mid, depth / 0.3) : mix(mid, deep, (depth - 0.35) / 0.4);
        // ripples on the sandy bottom
        if (depth < 0.35)
            c = mul(c, 1 + 0.05 * (1 - depth / 0.35) * std::sin(2 * kPi * (Y / 16 + 3 * detail.fbm(x, Y, 64, 2))));
        // coral heads, with dark sand between them, fading with depth
        c = mul(c, 1 - 0.25 * s.m[1]);
        if (s.m[0] > 0) {
            const Rgb coral = mul(corals[static_cast<int>(s.m[2] * 7) % 7], 0.4 + 0.6 * s.m[3]);
            c = mix(coral, c, 0.15 + 0.6 * smooth(0.05, 0.6, depth));
        }
        // a wash round the bars
        c = mix(c, surf, (1 - smooth(0.0, 0.025, depth)) * 0.5);
        return mul(c, 0.94 + 0.12 * fine);
    }
};

}  // namespace

const std::vector<TileSet>& tileSets() {
    static const std::vector<TileSet> sets = {{"map_1", 10},   {"map_2", 10},  {"island_1", 5}, {"island_2", 5},
                                              {"pirates", 10}, {"desert", 8},  {"arctic", 8},   {"jungle", 8},
                                              {"canyon", 8},   {"harbour", 8}, {"volcano", 8},  {"reef", 8}};
    return sets;
}

Rgba renderTile(const std::string& set, int k, int tiles) {
    if (set == "desert") return renderGround(Desert(set, tiles), k);
    if (set == "arctic") return renderGround(Arctic(set, tiles), k);
    if (set == "jungle") return renderGround(Jungle(set, tiles), k);
    if (set == "canyon") return renderGround(Canyon(set, tiles), k);
    if (set == "harbour") return renderGround(Port(set, tiles), k);
    if (set == "volcano") return renderGround(Volcano(set, tiles), k);
    if (set == "reef") return renderGround(Reef(set, tiles), k);
    return renderGround(Terrain(kindOf(set), set, tiles), k);
}

std::vector<NamedImage> rotorFrames() {
    std::vector<NamedImage> out;
    // drawn 1.4 times its size on the body: a disc about as wide as the helicopter is long
    const int s = 224;
    for (int k = 0; k < 5; ++k) {
        Canvas c(s, s);
        cairo_t* cr = c.cr();
        const double cx = s / 2.0, r = s * 0.49;
        // the faint disc swept by the blades
        cairo_arc(cr, cx, cx, r, 0, 2 * kPi);
        cairo_set_source_rgba(cr, 0.15, 0.15, 0.17, 0.10);
        cairo_fill(cr);
        const double turn = k * (kPi / 2) / 5.0;
        for (int b = 0; b < 4; ++b) {
            const double a = turn + b * kPi / 2;
            // motion blur: a fan of fading copies trailing the blade
            for (int i = 0; i < 10; ++i) {
                const double aa = a - i * 0.05;
                cairo_save(cr);
                cairo_translate(cr, cx, cx);
                cairo_rotate(cr, aa);
                cairo_rectangle(cr, 6, -4, r - 8, 8);
                cairo_set_source_rgba(cr, 0.12, 0.12, 0.13, i == 0 ? 0.85 : 0.10 * (1 - i / 10.0));
                cairo_fill(cr);
                cairo_restore(cr);
            }
            cairo_save(cr);
            cairo_translate(cr, cx, cx);
            cairo_rotate(cr, a);
            cairo_rectangle(cr, r - 15, -4, 10, 8);
            cairo_set_source_rgba(cr, 0.9, 0.8, 0.2, 0.9);  // painted tips
            cairo_fill(cr);
            cairo_restore(cr);
        }
        cairo_arc(cr, cx, cx, 10, 0, 2 * kPi);
        cairo_set_source_rgb(cr, 0.25, 0.25, 0.27);
        cairo_fill(cr);
        out.push_back({"wing/wing_" + std::to_string(k) + ".png", c.toRgba()});
    }
    return out;
}

}  // namespace assetgen
