/*
 * Paints explosions, bullet impacts, missile flames and smoke, clouds, bullets and missiles with
 * cairo, and returns them as images, the sets paired with file names. Much of it is soft radial
 * discs laid over each other, so the drawing order decides what covers what. Explosions, impacts
 * and missile smoke draw their random parts before the frame loop, and each frame then follows
 * from a time value, so the same pieces move from frame to frame. Adding or reordering random
 * draws changes the shapes that come after them.
 */
#include "Effects.h"

#include <algorithm>
#include <cmath>

#include "Random.h"

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rgb {
    double r, g, b;
};

Rgb mix(const Rgb& a, const Rgb& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Colour of burning gas from hot (1) to cold smoke (0).
Rgb fireColor(double heat) {
    static const Rgb stops[] = {{0.22, 0.21, 0.21}, {0.36, 0.24, 0.18}, {0.86, 0.32, 0.08},
                                {1.00, 0.62, 0.16}, {1.00, 0.90, 0.45}, {1.00, 1.00, 0.92}};
    const double h = std::clamp(heat, 0.0, 1.0) * 5.0;
    // Heat 0.5 gives h = 2.5 and i = 2, halfway between the third and fourth stops: about (0.93,
    // 0.47, 0.12). The cap at 4 keeps i + 1 inside the table when heat is 1, where the blend
    // factor becomes 1 and yields the last stop.
    const int i = std::min(4, static_cast<int>(h));
    return mix(stops[i], stops[i + 1], h - i);
}

// Opacity is alpha at the centre, 85 percent of that at the fraction core of the radius, and zero
// at the edge. Discs too small or faint to matter are skipped, which also covers a negative radius
// or alpha.
void softDisc(cairo_t* cr, double x, double y, double r, const Rgb& c, double alpha, double core = 0.55) {
    if (r <= 0.2 || alpha <= 0.003) return;
    cairo_pattern_t* g = cairo_pattern_create_radial(x, y, 0, x, y, r);
    cairo_pattern_add_color_stop_rgba(g, 0.0, c.r, c.g, c.b, alpha);
    cairo_pattern_add_color_stop_rgba(g, core, c.r, c.g, c.b, alpha * 0.85);
    cairo_pattern_add_color_stop_rgba(g, 1.0, c.r, c.g, c.b, 0.0);
    cairo_set_source(cr, g);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

// Speed and radius are fractions of the frame size; delay is the part of the run that passes
// before the puff starts. Wobble, from -1 to 1, both bends the path and varies the smoke's grey.
struct Puff {
    double angle, speed, radius, heat, delay, wobble;
};

std::string frameName(const std::string& prefix, int k) {
    return prefix + std::to_string(k) + ".png";
}

}  // namespace

// Random parts come first, then each frame layers flash, ring, smoke, fire, core, debris and
// sparks, later ones on top. big adds the shock ring, staggers the puffs more and throws more and
// larger debris.
std::vector<NamedImage> explosionFrames(const std::string& prefix, int frames, int size, int puffCount, uint64_t seed,
                                        bool big) {
    Random rng(seed);
    std::vector<Puff> puffs;
    for (int i = 0; i < puffCount; ++i) {
        Puff p;
        p.angle = rng.range(0, 2 * kPi);
        // The power below 1 pushes puffs outwards: a draw of 0.5 becomes about 0.66, so 0.158 of
        // the frame rather than 0.12.
        p.speed = std::pow(rng.uniform(), 0.6) * 0.24;
        p.radius = rng.range(0.05, 0.11);
        p.heat = rng.range(0.7, 1.0);
        // For the big one, multiplying two draws bunches the delays near zero and leaves a few
        // late. A delay has to stay below 1, because the frame loop divides by 1 - delay.
        p.delay = big ? rng.range(0.0, 0.35) * rng.uniform() : rng.range(0.0, 0.12);
        p.wobble = rng.range(-1, 1);
        puffs.push_back(p);
    }
    struct Spark {
        double angle, speed, len;
    };
    std::vector<Spark> sparks;
    for (int i = 0; i < puffCount / 2; ++i)
        sparks.push_back({rng.range(0, 2 * kPi), rng.range(0.25, 0.44), rng.range(0.03, 0.08)});
    // Hull fragments thrown out on arcs, burning at first.
    struct Debris {
        double angle, speed, size, spin, phase;
        int corners;
    };
    std::vector<Debris> debris;
    for (int i = 0; i < (big ? 22 : 12); ++i)
        debris.push_back({rng.range(0, 2 * kPi), rng.range(0.22, 0.42), rng.range(0.012, 0.03) * (big ? 1.3 : 1.0),
                          rng.range(-9, 9), rng.range(0, 2 * kPi), 3 + rng.below(3)});

    std::vector<NamedImage> out;
    for (int k = 0; k < frames; ++k) {
        // Runs from 0 on the first frame to 1 on the last; a single frame takes t = 0 and avoids a
        // division by zero.
        const double t = frames > 1 ? static_cast<double>(k) / (frames - 1) : 0.0;
        Canvas c(size, size);
        cairo_t* cr = c.cr();
        const double cx = size / 2.0, cy = size / 2.0, s = size;
        // Everything stays inside the frame: a soft edge cut by the frame border reads as a box.
        const double reach = s * 0.48;
        // flash: a white burst with a star glint over the first frames
        if (t < 0.16) {
            // Falls from 1 to 0 as the flash ends, so it fades out without a jump. At t = 0.08 it
            // is 0.5.
            const double f = 1 - t / 0.16;
            softDisc(cr, cx, cy, std::min(reach, s * (0.26 + t * 1.4)), Rgb{1, 0.97, 0.82}, 0.95 * f, 0.3);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            for (int i = 0; i < 4; ++i) {
                const double a = kPi / 4 + i * kPi / 2, len = reach * (0.55 + 0.4 * f);
                cairo_set_line_width(cr, s * 0.022 * f + 0.5);
                cairo_set_source_rgba(cr, 1, 1, 0.95, 0.85 * f);
                cairo_move_to(cr, cx, cy);
                cairo_line_to(cr, cx + std::cos(a) * len, cy + std::sin(a) * len);
                cairo_stroke(cr);
            }
        }
        // shock ring on the big one
        if (big && t > 0.02 && t < 0.45) {
            const double rr = std::min(reach, s * (0.1 + t * 0.85));
            cairo_set_line_width(cr, s * 0.025 * (1 - t / 0.45) + 0.5);
            cairo_set_source_rgba(cr, 1, 0.92, 0.75, 0.7 * (1 - t / 0.45));
            cairo_arc(cr, cx, cy, rr, 0, 2 * kPi);
            cairo_stroke(cr);
        }
        // smoke first (underneath), then fire on top
        for (int pass = 0; pass < 2; ++pass) {
            // All smoke is laid down before any fire. With both in one pass, a later puff's smoke
            // would cover an earlier puff's fire.
            for (const Puff& p : puffs) {
                // The puff's own time, 0 when it starts and 1 at the end: delay 0.2 and t = 0.6
                // give 0.4 / 0.8 = 0.5.
                const double lt = (t - p.delay) / (1.0 - p.delay);
                if (lt < 0) continue;
                // Fast at first, then slowing: halfway through its life a puff has done about 82
                // percent of its growth.
                const double grow = 1 - std::pow(1 - lt, 2.5);
                const double a = p.angle + p.wobble * lt * 0.4;
                double r = s * p.radius * (0.6 + 1.3 * grow);
                double dist = p.speed * grow * s;
                const double rise = lt * lt * s * 0.04;
                const double outer = dist + r * 1.2 + rise;
                if (outer > reach) {
                    // Radius and distance shrink by the same factor as the puff is pulled in: an
                    // outer edge of 60 against a reach of 48 gives 0.8.
                    const double k2 = reach / outer;
                    r *= k2;
                    dist *= k2;
                }
                const double x = cx + std::cos(a) * dist, y = cy + std::sin(a) * dist - rise;
                // A puff starting at heat 1 is at about 0.66 halfway through. At 0.25 or less the
                // fire pass skips it and its smoke alone remains.
                const double heat = p.heat * std::pow(1 - lt, 0.8) * 1.15;
                // the game fades the last frame out itself, so it keeps a wisp of smoke
                const double fade = lt < 0.6 ? 1.0 : 1 - 0.7 * (lt - 0.6) / 0.4;
                if (pass == 0) {
                    const double smoke = std::clamp((lt - 0.08) / 0.3, 0.0, 1.0);
                    const double grey = 0.16 + 0.12 * (p.wobble * 0.5 + 0.5);
                    // a dark base and a lit top give the smoke some volume
                    softDisc(cr, x + r * 0.12, y + r * 0.12, r * 1.15, Rgb{grey * 0.8, grey * 0.75, grey * 0.72},
                             0.75 * smoke * fade, 0.45);
                    softDisc(cr, x - r * 0.15, y - r * 0.2, r * 0.7, Rgb{grey * 1.9, grey * 1.8, grey * 1.7},
                             0.35 * smoke * fade, 0.3);
                } else if (heat > 0.25) {
                    // deep red rims round yellow hearts: a fireball with depth rather than one orange
                    const double al = std::min(1.0, heat * 1.5) * fade;
                    softDisc(cr, x, y, r * (0.55 + 0.45 * heat), fireColor(heat * 0.62), al, 0.4);
                    softDisc(cr, x + r * 0.12, y - r * 0.15, r * 0.62 * heat, fireColor(std::min(1.0, heat * 1.3)), al,
                             0.45);
                }
            }
        }
        // the white-hot core, gone by mid-life
        if (t < 0.6) {
            const double f = 1 - t / 0.6;
            softDisc(cr, cx, cy, s * (0.16 + 0.06 * f), fireColor(0.9), 0.9 * f, 0.45);
            softDisc(cr, cx, cy, s * 0.09 * (0.5 + f), Rgb{1, 1, 0.96}, f, 0.6);
        }
        // debris: dark fragments with a burning trail early on
        if (t < 0.8) {
            const double fade = t < 0.55 ? 1.0 : 1 - (t - 0.55) / 0.25;
            for (const Debris& d : debris) {
                // Eased so fragments slow down and stop at t = 0.8. At speed 0.42 a fragment has
                // covered 75 percent of reach at t = 0.4 and ends at reach itself.
                const double dd = reach * std::min(1.0, d.speed / 0.42) * (1 - std::pow(1 - t / 0.8, 2.0));
                // The t squared term pulls fragments down, bending the straight path into an arc.
                const double x = cx + std::cos(d.angle) * dd, y = cy + std::sin(d.angle) * dd + t * t * s * 0.06;
                if (t < 0.4) {
                    // The trail is no longer than the distance travelled, so it can't stick out
                    // past the centre on the other side.
                    const double back = std::min(dd, s * 0.09);
                    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                    cairo_set_line_width(cr, std::max(1.0, s * d.size * 0.8));
                    cairo_set_source_rgba(cr, 1, 0.6, 0.15, 0.8 * (1 - t / 0.4));
                    cairo_move_to(cr, x - std::cos(d.angle) * back, y - std::sin(d.angle) * back);
                    cairo_line_to(cr, x, y);
                    cairo_stroke(cr);
                }
                const double rot = d.phase + d.spin * t;
                const double rad = std::max(1.2, s * d.size);
                for (int i = 0; i < d.corners; ++i) {
                    const double a = rot + 2 * kPi * i / d.corners;
                    const double rr = rad * (i % 2 ? 0.6 : 1.0);
                    if (i == 0)
                        cairo_move_to(cr, x + std::cos(a) * rr, y + std::sin(a) * rr);
                    else
                        cairo_line_to(cr, x + std::cos(a) * rr, y + std::sin(a) * rr);
                }
                cairo_close_path(cr);
                cairo_set_source_rgba(cr, 0.1, 0.09, 0.08, 0.95 * fade);
                cairo_fill(cr);
            }
        }
        // flying sparks
        if (t < 0.5) {
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            for (const Spark& sp : sparks) {
                // The square root gives a quick start. With the present ranges the farthest start
                // is 0.44 * 0.707 * 0.9 = 0.28 of the frame, under the cap of 0.384; the cap
                // matters once speeds are raised.
                const double d0 = std::min(reach * 0.8, sp.speed * s * std::sqrt(t) * 0.9);
                const double d1 = std::min(reach, d0 + sp.len * s);
                cairo_set_line_width(cr, std::max(1.2, s * 0.01));
                cairo_set_source_rgba(cr, 1, 0.92, 0.55, 1 - t / 0.5);
                cairo_move_to(cr, cx + std::cos(sp.angle) * d0, cy + std::sin(sp.angle) * d0);
                cairo_line_to(cr, cx + std::cos(sp.angle) * d1, cy + std::sin(sp.angle) * d1);
                cairo_stroke(cr);
            }
        }
        out.push_back({frameName(prefix, k), c.toRgba()});
    }
    return out;
}

// Five frames of a fading flash with nine rays shooting out. The ray angles are drawn once, so
// each ray keeps its direction through the run.
std::vector<NamedImage> bulletImpactFrames() {
    std::vector<NamedImage> out;
    Random rng(seedOf("bullet_impact"));
    std::vector<double> rays;
    for (int i = 0; i < 9; ++i) rays.push_back(rng.range(0, 2 * kPi));
    for (int k = 0; k < 5; ++k) {
        const double t = k / 4.0;
        const int size = 96;
        Canvas c(size, size);
        cairo_t* cr = c.cr();
        const double cx = size / 2.0;
        softDisc(cr, cx, cx, size * (0.22 + 0.2 * t), Rgb{1, 0.8, 0.35}, 0.9 * (1 - t * 0.8), 0.25);
        softDisc(cr, cx, cx, size * 0.12 * (1 - t * 0.7), Rgb{1, 1, 0.9}, 1.0 - t * 0.6, 0.4);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        for (double a : rays) {
            // Each ray moves out while it shortens: from 0.08..0.24 of the size at the start to
            // 0.33..0.394 at the end, inside the frame's half width of 0.5.
            const double d0 = size * (0.08 + 0.25 * t), d1 = d0 + size * 0.16 * (1 - t * 0.6);
            cairo_set_line_width(cr, 2.5 * (1 - t * 0.6));
            cairo_set_source_rgba(cr, 1, 0.92, 0.6, 1 - t * 0.7);
            cairo_move_to(cr, cx + std::cos(a) * d0, cx + std::sin(a) * d0);
            cairo_line_to(cr, cx + std::cos(a) * d1, cx + std::sin(a) * d1);
            cairo_stroke(cr);
        }
        out.push_back({frameName("effects/bullet_impact_2/bullet_impact_", k), c.toRgba()});
    }
    return out;
}

std::vector<NamedImage> missileTailFrames() {
    std::vector<NamedImage> out;
    for (int k = 0; k < 8; ++k) {
        const double ph = 2 * kPi * k / 8.0;  // whole periods over the loop: frame 7 flows into frame 0
        const int w = 48, h = 128;
        Canvas c(w, h);
        cairo_t* cr = c.cr();
        const double len = h * (0.78 + 0.12 * std::sin(ph) + 0.05 * std::sin(2 * ph + 1));
        for (int i = 0; i < 14; ++i) {
            const double u = i / 13.0;
            const double y = 8 + u * len;
            // The term i * 1.7 shifts the ripple from disc to disc, so it seems to travel along
            // the flame. The factor on ph has to stay a whole number for the loop to close.
            const double r = w * (0.30 - 0.2 * u) * (1 + 0.12 * std::sin(ph * 1 + i * 1.7));
            // Scaled by u, so the tip sways by up to 2 pixels while the nozzle end stays in place.
            const double x = w / 2.0 + 2.0 * std::sin(ph + i * 0.9) * u;
            softDisc(cr, x, y, r, fireColor(1.0 - u * 0.75), 0.95 - 0.7 * u, 0.35);
        }
        softDisc(cr, w / 2.0, 10, w * 0.22, Rgb{1, 1, 0.95}, 1.0, 0.5);
        out.push_back({frameName("effects/missile_tail_1/missile_tail_", k), c.toRgba()});
    }
    return out;
}

std::vector<NamedImage> missileSmokeFrames(const std::string& prefix, bool dark) {
    std::vector<NamedImage> out;
    // The seed comes from the prefix, so renaming the output path also changes the shape of the
    // smoke.
    Random rng(seedOf(prefix.c_str()));
    struct Blob {
        double x, y, r;
    };
    std::vector<Blob> blobs;
    for (int i = 0; i < 7; ++i)
        blobs.push_back({rng.range(-0.18, 0.18), rng.range(-0.18, 0.18), rng.range(0.12, 0.22)});
    const Rgb color = dark ? Rgb{0.52, 0.50, 0.48} : Rgb{0.88, 0.88, 0.86};
    for (int k = 0; k < 8; ++k) {
        const double t = k / 7.0;
        const int size = 96;
        Canvas c(size, size);
        cairo_t* cr = c.cr();
        // Applied to both offsets and radii, so the cloud swells as a whole from 0.55 to 1.3 times
        // its base size.
        const double grow = 0.55 + 0.75 * t;
        for (const Blob& b : blobs) {
            softDisc(cr, size / 2.0 + b.x * size * grow, size / 2.0 + b.y * size * grow, b.r * size * grow, color,
                     (dark ? 0.7 : 0.55) * (1 - t * 0.75));
        }
        if (k < 2) softDisc(cr, size / 2.0, size / 2.0, size * 0.16, Rgb{1, 0.7, 0.3}, 0.8 - 0.4 * k);
        out.push_back({frameName(prefix, k), c.toRgba()});
    }
    return out;
}

std::vector<NamedImage> cloudFrames() {
    std::vector<NamedImage> out;
    const int widths[] = {560, 420, 380}, heights[] = {380, 300, 260};
    for (int k = 0; k < 3; ++k) {
        Random rng(seedOf("cloud", static_cast<uint64_t>(k)));
        const int w = widths[k], h = heights[k];
        Canvas c(w, h);
        cairo_t* cr = c.cr();
        // shadowed underside first, then the lit tops
        for (int pass = 0; pass < 2; ++pass) {
            // Reseeding in each pass repeats the same 60 puffs, so each white top lands over its
            // own shadow, which is shifted by 6 and 10 pixels.
            Random r2(seedOf("cloud", static_cast<uint64_t>(k) + 10));
            for (int i = 0; i < 60; ++i) {
                // The square root spreads puffs evenly over the area; without it they would crowd
                // the centre.
                const double a = r2.range(0, 2 * kPi), d = std::sqrt(r2.uniform());
                const double x = w / 2.0 + std::cos(a) * d * w * 0.30;
                const double y = h / 2.0 + std::sin(a) * d * h * 0.26;
                // Puffs shrink towards the outline, from a factor of 1.2 at the centre to 0.7 at
                // the rim, which helps keep the soft edges inside the canvas.
                const double r = r2.range(0.10, 0.2) * std::min(w, h) * (1.2 - 0.5 * d);
                if (pass == 0)
                    softDisc(cr, x + 6, y + 10, r, Rgb{0.72, 0.76, 0.84}, 0.45, 0.4);
                else
                    softDisc(cr, x, y, r * 0.9, Rgb{1, 1, 1}, 0.42, 0.45);
            }
        }
        (void)rng;
        out.push_back({frameName("effects/cloud/cloud_", k), c.toRgba()});
    }
    return out;
}

// Layers an orange glow, 14 fire discs and a white core into one still picture. Disc centres lie
// within 0.22 of the size and radii within 0.2, so the fire ends at 0.42, inside the glow's 0.48.
Rgba damageExplode() {
    const int size = 256;
    Canvas c(size, size);
    cairo_t* cr = c.cr();
    Random rng(seedOf("damage_explode"));
    softDisc(cr, size / 2.0, size / 2.0, size * 0.48, Rgb{1, 0.45, 0.1}, 0.55, 0.3);
    for (int i = 0; i < 14; ++i) {
        const double a = rng.range(0, 2 * kPi), d = rng.range(0, 0.22) * size;
        softDisc(cr, size / 2.0 + std::cos(a) * d, size / 2.0 + std::sin(a) * d, rng.range(0.1, 0.2) * size,
                 fireColor(rng.range(0.6, 0.95)), 0.9);
    }
    softDisc(cr, size / 2.0, size / 2.0, size * 0.16, Rgb{1, 1, 0.9}, 1.0, 0.4);
    return c.toRgba();
}

namespace {

// Draws a wide glow and then a slimmer core as stretched ellipses. At 24 by 64 the glow's radii
// are 12 and 32, the core's 4.8 and about 24.6.
Rgba tracer(int w, int h, Rgb core, Rgb glow) {
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    for (int pass = 0; pass < 2; ++pass) {
        const double rx = pass == 0 ? w / 2.0 : w / 5.0, ry = pass == 0 ? h / 2.0 : h / 2.6;
        const Rgb col = pass == 0 ? glow : core;
        cairo_save(cr);
        cairo_translate(cr, w / 2.0, h / 2.0);
        // Drawing a unit circle under this scale lets a round gradient fill an ellipse. The
        // restore below undoes it before the next pass sets its own.
        cairo_scale(cr, rx, ry);
        cairo_pattern_t* g = cairo_pattern_create_radial(0, -0.25, 0, 0, 0, 1);
        cairo_pattern_add_color_stop_rgba(g, 0, col.r, col.g, col.b, 1);
        cairo_pattern_add_color_stop_rgba(g, pass == 0 ? 0.35 : 0.7, col.r, col.g, col.b, pass == 0 ? 0.7 : 1);
        cairo_pattern_add_color_stop_rgba(g, 1, col.r, col.g, col.b, 0);
        cairo_set_source(cr, g);
        cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        cairo_restore(cr);
    }
    return c.toRgba();
}

// Enemy shots: round, magenta with a white core and a dark rim. The player's tracers are long, yellow
// or blue and rimless, so shape, rim and hue each tell the sides apart, also to colour-blind eyes.
Rgba enemyBall(int size) {
    Canvas c(size, size);
    cairo_t* cr = c.cr();
    const double cx = size / 2.0, r = size * 0.5;
    softDisc(cr, cx, cx, r, Rgb{1, 0.2, 0.75}, 0.55, 0.35);
    // This dark disc shows as a ring because the ball on top reaches just 0.5 r: at size 40 that
    // is 12.4 against 10 pixels, a rim of 2.4.
    cairo_arc(cr, cx, cx, r * 0.62, 0, 2 * kPi);
    cairo_set_source_rgb(cr, 0.22, 0.0, 0.2);
    cairo_fill(cr);
    cairo_pattern_t* g = cairo_pattern_create_radial(cx - r * 0.1, cx - r * 0.1, 0, cx, cx, r * 0.5);
    cairo_pattern_add_color_stop_rgb(g, 0, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(g, 0.45, 1, 0.75, 0.95);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.95, 0.15, 0.7);
    cairo_arc(cr, cx, cx, r * 0.5, 0, 2 * kPi);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    return c.toRgba();
}

// `rim` is the outline's width; the enemy's missiles have a heavy dark one, like their bullets.
Rgba missile(int w, int h, Rgb body, Rgb tip, Rgb fins, double rim = 1.2, Rgb rimColour = Rgb{0, 0, 0}) {
    // The missile points up. Fins are painted first so the body covers their middle, and the tip
    // goes on last over the body and its outline.
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    const double cx = w / 2.0, bw = w * 0.18;
    // fins
    cairo_set_source_rgb(cr, fins.r, fins.g, fins.b);
    cairo_move_to(cr, cx - bw, h * 0.72);
    cairo_line_to(cr, cx - w * 0.46, h * 0.95);
    cairo_line_to(cr, cx + w * 0.46, h * 0.95);
    cairo_line_to(cr, cx + bw, h * 0.72);
    cairo_close_path(cr);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, rimColour.r, rimColour.g, rimColour.b, rim > 1.2 ? 0.95 : 0.7);
    // The line width set here also serves the body's outline further down.
    cairo_set_line_width(cr, rim);
    cairo_stroke(cr);
    // Shading across the width, dark at both sides and brightest at 35 percent, makes the flat
    // shape look round.
    cairo_pattern_t* g = cairo_pattern_create_linear(cx - bw, 0, cx + bw, 0);
    cairo_pattern_add_color_stop_rgb(g, 0, body.r * 0.5, body.g * 0.5, body.b * 0.5);
    cairo_pattern_add_color_stop_rgb(g, 0.35, std::min(1.0, body.r * 1.15), std::min(1.0, body.g * 1.15),
                                     std::min(1.0, body.b * 1.15));
    cairo_pattern_add_color_stop_rgb(g, 1, body.r * 0.45, body.g * 0.45, body.b * 0.45);
    cairo_move_to(cr, cx, h * 0.02);
    cairo_curve_to(cr, cx + bw, h * 0.08, cx + bw, h * 0.16, cx + bw, h * 0.2);
    cairo_line_to(cr, cx + bw, h * 0.97);
    cairo_line_to(cr, cx - bw, h * 0.97);
    cairo_line_to(cr, cx - bw, h * 0.2);
    cairo_curve_to(cr, cx - bw, h * 0.16, cx - bw, h * 0.08, cx, h * 0.02);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, rimColour.r, rimColour.g, rimColour.b, rim > 1.2 ? 0.95 : 0.7);
    cairo_stroke(cr);
    cairo_pattern_destroy(g);
    cairo_set_source_rgb(cr, tip.r, tip.g, tip.b);
    cairo_move_to(cr, cx, h * 0.02);
    cairo_curve_to(cr, cx + bw, h * 0.08, cx + bw, h * 0.12, cx + bw * 0.95, h * 0.15);
    cairo_line_to(cr, cx - bw * 0.95, h * 0.15);
    cairo_curve_to(cr, cx - bw, h * 0.12, cx - bw, h * 0.08, cx, h * 0.02);
    cairo_fill(cr);
    return c.toRgba();
}

}  // namespace

std::vector<NamedImage> projectiles() {
    std::vector<NamedImage> out;
    out.push_back({"bullets/bullet.png", tracer(24, 64, Rgb{1, 1, 0.85}, Rgb{1, 0.75, 0.2})});
    out.push_back({"bullets/bullet_2.png", enemyBall(40)});
    // The player's shots stay on the warm side; blue would read like the enemy's magenta to colour-blind eyes.
    out.push_back({"bullets/bullet_big.png", tracer(48, 96, Rgb{1, 1, 0.92}, Rgb{1, 0.55, 0.08})});
    out.push_back(
        {"bullets/missile_3.png", missile(28, 100, Rgb{0.9, 0.9, 0.88}, Rgb{0.85, 0.15, 0.1}, Rgb{0.5, 0.52, 0.55})});
    out.push_back(
        {"bullets/missile_5.png", missile(28, 110, Rgb{0.55, 0.6, 0.5}, Rgb{0.95, 0.8, 0.2}, Rgb{0.35, 0.38, 0.33})});
    // The enemy's missiles: the same sizes as the player's (the frame is the hit box), in the enemy shots'
    // magenta with a white-hot tip and a dark rim.
    const Rgb magenta{0.95, 0.22, 0.72}, plum{0.3, 0.03, 0.28}, rim{0.16, 0.0, 0.15};
    // A rim of 2.4 is above the limit of 1.2 in missile(), so the outline is drawn at 0.95 opacity
    // instead of 0.7.
    out.push_back({"bullets/enemy_missile_3.png", missile(28, 100, magenta, Rgb{1, 0.92, 0.98}, plum, 2.4, rim)});
    out.push_back({"bullets/enemy_missile_5.png", missile(28, 110, magenta, Rgb{1, 0.92, 0.98}, plum, 2.4, rim)});
    return out;
}

}  // namespace assetgen
