#include "Terrain.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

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

// Value noise whose lattice wraps vertically, so the whole strip repeats without a seam.
class StripNoise {
public:
    StripNoise(uint64_t seed, int period) : seed_(seed), period_(period) {}

    // Lattice spacing `cell` must divide the period.
    double value(double x, double y, int cell) const {
        const double fx = x / cell, fy = y / cell;
        const long ix = static_cast<long>(std::floor(fx)), iy = static_cast<long>(std::floor(fy));
        const double tx = fade(fx - ix), ty = fade(fy - iy);
        const long rows = period_ / cell;
        const double a = hash(ix, iy, rows, cell), b = hash(ix + 1, iy, rows, cell);
        const double c = hash(ix, iy + 1, rows, cell), d = hash(ix + 1, iy + 1, rows, cell);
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
    int period() const { return period_; }

private:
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
};

const Rgb kDeep{0.04, 0.20, 0.40}, kSea{0.08, 0.34, 0.56}, kShallow{0.20, 0.62, 0.70}, kLagoon{0.30, 0.80, 0.78};
const Rgb kSand{0.88, 0.80, 0.58}, kGrass{0.36, 0.58, 0.24}, kForest{0.15, 0.36, 0.13}, kRock{0.52, 0.48, 0.42};
const Rgb kDarkRock{0.30, 0.28, 0.26}, kDirt{0.55, 0.45, 0.30}, kFoam{0.95, 0.97, 1.0};

enum class Kind { OpenSea, Coast, Tropical, Rocky, Harbour };

Kind kindOf(const std::string& set) {
    if (set == "map_1") return Kind::OpenSea;
    if (set == "map_2") return Kind::Coast;
    if (set == "island_1") return Kind::Tropical;
    if (set == "island_2") return Kind::Rocky;
    if (set == "pirates") return Kind::Harbour;
    throw std::runtime_error("unknown tile set " + set);
}

struct Terrain {
    Kind kind;
    StripNoise land, detail, fields;
    double W, P;

    Terrain(Kind k, const std::string& set, int tiles)
        : kind(k),
          land(seedOf(set.c_str(), 1), tiles * kTileHeight),
          detail(seedOf(set.c_str(), 2), tiles * kTileHeight),
          fields(seedOf(set.c_str(), 3), tiles * kTileHeight),
          W(kTileWidth),
          P(tiles * kTileHeight) {}

    double wave(double Y, int cycles, double phase) const { return std::sin(2 * kPi * cycles * Y / P + phase); }

    // Centre line of the harbour channel, used by the features too.
    double channelX(double Y) const { return W * (0.5 + 0.08 * wave(Y, 1, 0.3) + 0.04 * wave(Y, 3, 1.1)); }
    double channelHalf(double Y) const { return W * (0.20 + 0.04 * wave(Y, 2, 2.0)); }
    double coastX(double Y) const { return W * (0.42 + 0.14 * wave(Y, 1, 0.0) + 0.06 * wave(Y, 4, 0.7)); }

    // Signed land value: > 0 is land, the magnitude grows away from the shore.
    double landValue(double x, double Y) const {
        const double n = land.fbm(x, Y, 256, 6);
        switch (kind) {
            case Kind::OpenSea:
                return (n - 0.70) * 3.0;
            case Kind::Coast:
                return (coastX(Y) - x) / W * 3.0 + (n - 0.5) * 0.9;
            case Kind::Tropical:
            case Kind::Rocky: {
                const double cx = W * (0.5 + 0.12 * wave(Y, 1, 0.5));
                const double half = W * (kind == Kind::Tropical ? 0.30 : 0.36) * (0.55 + 0.45 * wave(Y, 2, 0.2));
                const double d = std::sqrt((x - cx) * (x - cx) + 0.01 * W * W);
                return (1.0 - d / std::max(30.0, half)) * 0.8 + (n - 0.5) * 1.2;
            }
            case Kind::Harbour:
                return (std::fabs(x - channelX(Y)) - channelHalf(Y)) / W * 4.0 + (n - 0.5) * 0.25;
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
                const double id = fields.value((fu - shift * strip) * 16 + 8, (fv - rows * strip) * 16 + 8, 16);
                static const Rgb palette[] = {{0.45, 0.62, 0.25}, {0.62, 0.66, 0.30}, {0.78, 0.70, 0.38},
                                              {0.35, 0.52, 0.22}, {0.55, 0.44, 0.28}, {0.50, 0.66, 0.32}};
                c = palette[static_cast<int>(id * 6) % 6];
                const double du = u / 64 - fu, dv = v / 80 - fv;
                if (du < 0.04 || dv < 0.03) c = mix(c, kForest, 0.7);     // hedges
                if (fine > 0.62) c = mix(c, kForest, (fine - 0.62) * 3);  // copses
                break;
            }
            case Kind::Harbour:
                c = l < 0.05 ? mix(kDirt, kSand, 0.5) : mix(kDirt, kGrass, smooth(0.3, 0.7, fine));
                break;
        }
        return mul(c, (0.9 + 0.2 * fine) * light);
    }
};

void toPixel(uint8_t* o, const Rgb& c) {
    o[0] = static_cast<uint8_t>(std::clamp(c.r, 0.0, 1.0) * 255 + 0.5);
    o[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0, 1.0) * 255 + 0.5);
    o[2] = static_cast<uint8_t>(std::clamp(c.b, 0.0, 1.0) * 255 + 0.5);
    o[3] = 255;
}

// Harbour buildings, piers and ships, placed along the strip; drawn on every tile they touch.
void drawHarbourFeatures(cairo_t* cr, const Terrain& t, int k) {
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
            cairo_arc(cr, x + 3, y + 4, r, 0, 2 * kPi);
            cairo_set_source_rgba(cr, 0, 0.05, 0, 0.35);
            cairo_fill(cr);
            cairo_pattern_t* g = cairo_pattern_create_radial(x - r * 0.3, y - r * 0.3, 0, x, y, r);
            cairo_pattern_add_color_stop_rgb(g, 0, 0.35, 0.62, 0.22);
            cairo_pattern_add_color_stop_rgb(g, 1, 0.10, 0.30, 0.08);
            cairo_set_source(cr, g);
            cairo_arc(cr, x, y, r, 0, 2 * kPi);
            cairo_fill(cr);
            cairo_pattern_destroy(g);
        }
    }
}

}  // namespace

const std::vector<TileSet>& tileSets() {
    static const std::vector<TileSet> sets = {
        {"map_1", 10}, {"map_2", 10}, {"island_1", 5}, {"island_2", 5}, {"pirates", 10}};
    return sets;
}

Rgba renderTile(const std::string& set, int k, int tiles) {
    const Terrain t(kindOf(set), set, tiles);
    const int W = kTileWidth, H = kTileHeight;
    // Land values with a one-pixel border for the hill shading.
    std::vector<double> L(static_cast<size_t>(W + 2) * (H + 2));
    auto at = [&](int x, int y) -> double& { return L[static_cast<size_t>(y + 1) * (W + 2) + (x + 1)]; };
    for (int y = -1; y <= H; ++y) {
        const double Y = k * static_cast<double>(H) + (H - 1 - y);
        for (int x = -1; x <= W; ++x) at(x, y) = t.landValue(x, Y);
    }
    Rgba img(W, H);
    for (int y = 0; y < H; ++y) {
        const double Y = k * static_cast<double>(H) + (H - 1 - y);
        for (int x = 0; x < W; ++x) {
            const double l = at(x, y);
            Rgb c;
            if (l >= 0) {
                // light from the upper left
                const double gx = at(x + 1, y) - at(x - 1, y), gy = at(x, y + 1) - at(x, y - 1);
                const double relief = (t.kind == Kind::Rocky ? 90.0 : t.kind == Kind::Coast ? 10.0 : 40.0);
                const double light = std::clamp(1.0 - (gx * 0.7 + gy * 0.7) * relief, 0.6, 1.35);
                c = t.landColor(l, x, Y, light);
            } else {
                c = t.waterColor(-l, x, Y);
                if (l > -0.035)
                    c = mix(c, kFoam, (l + 0.035) / 0.035 * 0.8);
                else if (l > -0.12)
                    c = mix(c, kShallow, 0.3);
            }
            toPixel(img.at(x, y), c);
        }
    }
    if (t.kind == Kind::Harbour || t.kind == Kind::Tropical) {
        cairo_surface_t* s = surfaceFromRgba(img);
        cairo_t* cr = cairo_create(s);
        if (t.kind == Kind::Harbour)
            drawHarbourFeatures(cr, t, k);
        else
            drawCrowns(cr, t, k, set);
        cairo_destroy(cr);
        Canvas copy(W, H);
        cairo_set_source_surface(copy.cr(), s, 0, 0);
        cairo_paint(copy.cr());
        cairo_surface_destroy(s);
        img = copy.toRgba();
    }
    return img;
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
