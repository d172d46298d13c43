/*
 * Draws aircraft seen from above, at a given bank angle, from outlines typed in as numbers. A type
 * name selects a function that fills a Builder with flat polygons, each with a height, a colour
 * and a way of shading. renderModel then projects those polygons through a rolled camera with
 * slight perspective and paints them with cairo. Nothing is sorted by depth: parts are painted in
 * the order they were added, so each aircraft function lists them from the bottom up.
 */
#include "Aircraft.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Random.h"

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979323846;
double rad(double d) {
    return d * kPi / 180.0;
}

struct Color {
    double r, g, b;
    // Limits the upper end only, as factors above 1 are used for highlights: 0.96 * 1.18 would be
    // 1.13 and becomes 1.
    Color scaled(double k) const { return {std::min(1.0, r * k), std::min(1.0, g * k), std::min(1.0, b * k)}; }
};

// x runs to the right, y toward the nose and z up toward the viewer.
struct V3 {
    double x, y, z;
};

// Flat, Dark and Disc are filled alike, with one colour scaled by the light. Body, Glass and Glow
// use gradients, and Line is stroked without any fill.
enum class Shade { Flat, Body, Glass, Dark, Glow, Disc, Line };

struct Part {
    std::vector<V3> pts;
    Color color{0.5, 0.5, 0.5};
    V3 normal{0, 0, 1};
    Shade shade = Shade::Flat;
    bool round = false;  // a round body keeps its width when rolled
    // Controls two strokes: the dark rim behind the whole plane and the thin seam on the part
    // itself.
    bool outline = true;
    bool twoSided = false;
    double alpha = 1.0;
    // Set by Builder::body together with centerX; the Body gradient spans centerX plus and minus
    // this width.
    double halfWidth = 0;  // for body gradients
    double centerX = 0;
    bool camo = false;
};

struct Model {
    int w = 0, h = 0;
    // Painting order. A part added later covers the earlier ones whatever its z, which only
    // affects projection.
    std::vector<Part> parts;
    Color camoColor{0, 0, 0};
    std::vector<std::vector<V3>> camoBlobs;  // in body x/y; z taken from the part
    Color outlineColor{0.07, 0.08, 0.09};
};

// Points up and to the left on screen, scaled to length 1 so that the dot product in brightness is
// a cosine. It stays fixed to the screen: normals are rolled before they meet it.
const V3 kLight = [] {
    const double x = -0.35, y = 0.45, z = 0.82;
    const double n = std::sqrt(x * x + y * y + z * z);
    return V3{x / n, y / n, z / n};
}();

struct Camera {
    double c, s, depth, cx, cy;
    // Rolls the point about the nose-to-tail axis, applies perspective and flips y, as cairo
    // counts downward. With a depth of 1000 and no bank, a point at z 14 is enlarged by 1000 /
    // 986, about 1.4 percent. depth must stay well above any z, or the division breaks down.
    void project(const Part& part, const V3& p, double& sx, double& sy) const {
        double xr, zr;
        if (part.round) {
            xr = p.x + p.z * s;
            // A round part is only shifted sideways by its height; x is not multiplied by the
            // cosine, so a fuselage does not grow thin in a bank.
            zr = p.z * c;
        } else {
            xr = p.x * c + p.z * s;
            zr = -p.x * s + p.z * c;
        }
        const double k = depth / (depth - zr);
        sx = cx + xr * k;
        sy = cy - p.y * k;
    }
    // Must use the same roll as the flat branch of project, or the shading would not match the
    // drawn tilt.
    V3 rotate(const V3& n) const { return V3{n.x * c + n.z * s, n.y, -n.x * s + n.z * c}; }
};

// Replaces the current path with the closed outline and leaves it there for the caller to fill,
// clip or stroke.
void tracePath(cairo_t* cr, const Camera& cam, const Part& part, const std::vector<V3>& pts) {
    cairo_new_path(cr);
    for (size_t i = 0; i < pts.size(); ++i) {
        double x, y;
        cam.project(part, pts[i], x, y);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

double brightness(const Camera& cam, const Part& part) {
    V3 n = cam.rotate(part.normal);
    if (n.z < 0) {
        if (!part.twoSided) return 0.35;
        n = V3{-n.x, -n.y, -n.z};
    }
    const double d = std::max(0.0, n.x * kLight.x + n.y * kLight.y + n.z * kLight.z);
    return 0.5 + 0.55 * d;
}

void setColor(cairo_t* cr, const Color& c, double a) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, a);
}

// Traces the outline once and keeps it through the fill, because the camouflage clip and the seam
// stroke need the same path afterwards.
void fillPart(cairo_t* cr, const Camera& cam, const Model& m, const Part& part, double bank) {
    if (part.shade == Shade::Line) {
        // panel lines: control surfaces and seams, open polylines
        cairo_new_path(cr);
        for (size_t i = 0; i < part.pts.size(); ++i) {
            double x, y;
            cam.project(part, part.pts[i], x, y);
            if (i == 0)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
        cairo_set_line_width(cr, 1.0);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.4);
        cairo_stroke(cr);
        return;
    }
    tracePath(cr, cam, part, part.pts);
    const double b = brightness(cam, part);
    switch (part.shade) {
        case Shade::Flat:
        case Shade::Dark:
        case Shade::Disc:
        case Shade::Line:
            setColor(cr, part.color.scaled(b), part.alpha);
            cairo_fill_preserve(cr);
            break;
        case Shade::Body: {
            // A horizontal gradient: the lit side of the cylinder slides as the body rolls.
            double cx, cy;
            // The gradient is placed around the projected centre, so it follows a part that sits
            // off the axis or shifts in a bank. Only the x result is used.
            cam.project(part, V3{part.centerX, 0, part.pts.empty() ? 0 : part.pts[0].z}, cx, cy);
            const double hw = part.halfWidth;
            cairo_pattern_t* g = cairo_pattern_create_linear(cx - hw, 0, cx + hw, 0);
            // Position of the highlight across the body, 0 being the left edge. Level flight gives
            // 0.5 + 0.5 * sin(-28°), about 0.27; a bank of -30 moves it to about 0.52, and +30
            // would give 0.08, held at 0.1.
            const double p = std::clamp(0.5 + 0.5 * std::sin(rad(-28.0 - bank)), 0.1, 0.9);
            const Color c = part.color;
            auto stop = [&](double at, double k) {
                const Color s = c.scaled(k);
                cairo_pattern_add_color_stop_rgba(g, at, s.r, s.g, s.b, part.alpha);
            };
            stop(0.0, 0.42);
            // The limits keep the stops in rising order inside 0 to 1. In level flight p - 0.28 is
            // already below zero and becomes 0.02.
            stop(std::max(0.02, p - 0.28), 0.85);
            stop(p, 1.18);
            stop(std::min(0.98, p + 0.38), 0.82);
            stop(1.0, 0.40);
            cairo_set_source(cr, g);
            cairo_fill_preserve(cr);
            // The context holds its own reference to the pattern, so ours can be released here.
            cairo_pattern_destroy(g);
            break;
        }
        case Shade::Glass: {
            double x0, y0, x1, y1;
            cairo_path_extents(cr, &x0, &y0, &x1, &y1);
            // The bright spot sits left of and above the centre and slides with the roll: at a
            // bank of 30 its share of the width falls from 0.38 to 0.26.
            const double cxx = x0 + (x1 - x0) * (0.38 - 0.004 * bank), cyy = y0 + (y1 - y0) * 0.3;
            cairo_pattern_t* g = cairo_pattern_create_radial(cxx, cyy, 0.5, cxx, cyy, std::max(x1 - x0, y1 - y0) * 0.7);
            cairo_pattern_add_color_stop_rgb(g, 0.0, 0.85, 0.95, 1.0);
            cairo_pattern_add_color_stop_rgb(g, 0.18, part.color.r * 1.3, part.color.g * 1.3, part.color.b * 1.3);
            cairo_pattern_add_color_stop_rgb(g, 1.0, part.color.r * 0.4, part.color.g * 0.4, part.color.b * 0.5);
            cairo_set_source(cr, g);
            cairo_fill_preserve(cr);
            cairo_pattern_destroy(g);
            break;
        }
        case Shade::Glow: {
            double x0, y0, x1, y1;
            cairo_path_extents(cr, &x0, &y0, &x1, &y1);
            const double cxx = (x0 + x1) / 2, cyy = (y0 + y1) / 2;
            cairo_pattern_t* g = cairo_pattern_create_radial(cxx, cyy, 0, cxx, cyy, std::max(x1 - x0, y1 - y0) / 2);
            cairo_pattern_add_color_stop_rgba(g, 0.0, 1.0, 0.97, 0.8, 1.0);
            cairo_pattern_add_color_stop_rgba(g, 0.4, part.color.r, part.color.g, part.color.b, 0.9);
            // Alpha reaches 0 at half the longer side, so the glow fades out before the edge of
            // the shape.
            cairo_pattern_add_color_stop_rgba(g, 1.0, part.color.r, part.color.g * 0.5, 0.0, 0.0);
            cairo_set_source(cr, g);
            cairo_fill_preserve(cr);
            cairo_pattern_destroy(g);
            break;
        }
    }
    if (part.camo && !m.camoBlobs.empty()) {
        cairo_save(cr);
        cairo_clip_preserve(cr);
        // The blobs have no height of their own. Taking the mean height of the part makes them
        // shift with it in a bank, and as every part uses the same x and y, the pattern runs on
        // from wing to fuselage.
        double z = 0;
        for (const V3& p : part.pts) z += p.z;
        z /= static_cast<double>(part.pts.size());
        setColor(cr, m.camoColor.scaled(b), 0.85);
        for (const auto& blob : m.camoBlobs) {
            std::vector<V3> pts;
            pts.reserve(blob.size());
            for (const V3& p : blob) pts.push_back(V3{p.x, p.y, z});
            tracePath(cr, cam, part, pts);
            cairo_fill(cr);
        }
        cairo_restore(cr);
        // Restoring drops the clip but not the path changes: tracing the blobs has replaced the
        // outline, so it is traced again for the seam.
        tracePath(cr, cam, part, part.pts);
    }
    if (part.outline) {
        // Panel seam between parts.
        cairo_set_line_width(cr, 0.9);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
        cairo_stroke(cr);
    } else {
        cairo_new_path(cr);
    }
}

// Works in two passes. The rims of all outlined parts come first and the fills go over them, so
// inside the plane the rims are covered and about 1.5 of the 3 pixels remain visible around the
// silhouette. Drawing rim and fill part by part would leave dark lines across the parts below.
Rgba renderModel(const Model& m, double bank) {
    Canvas canvas(m.w, m.h);
    cairo_t* cr = canvas.cr();
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The viewpoint is four times the longer side away, which keeps the perspective mild, and the
    // model's origin lands in the middle of the frame.
    Camera cam{std::cos(rad(bank)), std::sin(rad(bank)), 4.0 * std::max(m.w, m.h), m.w / 2.0, m.h / 2.0};
    // Dark rim around the whole silhouette, so the plane reads on any ground.
    for (const Part& p : m.parts) {
        if (!p.outline) continue;
        tracePath(cr, cam, p, p.pts);
        cairo_set_line_width(cr, 3.0);
        setColor(cr, m.outlineColor, 0.85);
        cairo_stroke(cr);
    }
    for (const Part& p : m.parts) fillPart(cr, cam, m, p, bank);
    return canvas.toRgba();
}

// ---- building blocks, all in frame pixels, origin at the centre, y toward the nose ----

struct Builder {
    // The methods append to m.parts. A Part& they return is good only until the next part is
    // added, since the vector may move its elements; callers change it at once.
    Model m;

    Builder(int w, int h) {
        m.w = w;
        m.h = h;
    }

    // Reverses the order as well as the sign of x, so the mirrored outline runs the same way round
    // as the original.
    static std::vector<V3> mirrored(const std::vector<V3>& pts) {
        std::vector<V3> out(pts.rbegin(), pts.rend());
        for (V3& p : out) p.x = -p.x;
        return out;
    }

    // Fuselage from a half-width profile, nose first.
    Part& body(const std::vector<std::pair<double, double>>& profile, double z, Color c, bool camo = false,
               double dx = 0) {
        // Profile entries are (y, half width). The outline goes down the right side and back up
        // the left: (120, 0), (112, 5) gives (0,120), (5,112), (-5,112), (0,120). dx moves the
        // whole body sideways, as for engine pods.
        Part p;
        p.centerX = dx;
        p.shade = Shade::Body;
        p.round = true;
        p.color = c;
        p.camo = camo;
        for (const auto& yw : profile) {
            p.pts.push_back(V3{dx + yw.second, yw.first, z});
            p.halfWidth = std::max(p.halfWidth, yw.second);
        }
        for (auto it = profile.rbegin(); it != profile.rend(); ++it) p.pts.push_back(V3{dx - it->second, it->first, z});
        m.parts.push_back(p);
        return m.parts.back();
    }

    // A pair of flat surfaces (wings, tailplanes) from the right-hand outline.
    void surfacePair(const std::vector<std::pair<double, double>>& right, double z0, double dihedral, Color c,
                     bool camo = false) {
        // Height grows with the distance from the centre line: at x 74, with z0 2 and a dihedral
        // of 2 degrees, z is 2 + 74 * 0.035, about 4.6. The normals lean inward to match, so the
        // two wings catch different light in a bank.
        const double t = std::tan(rad(dihedral));
        Part r;
        r.color = c;
        r.camo = camo;
        r.normal = V3{-std::sin(rad(dihedral)), 0, std::cos(rad(dihedral))};
        for (const auto& xy : right) r.pts.push_back(V3{xy.first, xy.second, z0 + std::fabs(xy.first) * t});
        Part l = r;
        l.pts = mirrored(r.pts);
        l.normal.x = -r.normal.x;
        // The left half goes in first, so the right one lies on top where they touch.
        m.parts.push_back(l);
        m.parts.push_back(r);
    }

    // Vertical fin at x, outline in (y, height); cant leans the top outward.
    void fin(const std::vector<std::pair<double, double>>& yz, double x, double cant, double zBase, Color c) {
        Part p;
        p.color = c;
        p.twoSided = true;
        // The height is split by the cant: a height of 40 at 25 degrees moves the top about 17
        // outward and 36 up. With no cant, x 0 and no bank, the outline collapses to a line, which
        // shows through its strokes alone and opens up as the plane rolls.
        const double sc = std::sin(rad(cant)), cc = std::cos(rad(cant));
        p.normal = V3{cc, 0, -sc};
        if (x < 0) p.normal = V3{-cc, 0, -sc};
        const double dir = x < 0 ? -1.0 : 1.0;
        for (const auto& q : yz) p.pts.push_back(V3{x + dir * q.second * sc, q.first, zBase + q.second * cc});
        m.parts.push_back(p);
    }

    // A 28-sided polygon at constant height. Pass round as false for markings on a wing, so that
    // they narrow with it in a bank; the default suits things on the fuselage.
    Part& ellipse(double cx, double cy, double rx, double ry, double z, Color c, Shade shade, bool round = true) {
        Part p;
        p.color = c;
        p.shade = shade;
        p.round = round;
        p.outline = shade != Shade::Glow && shade != Shade::Disc;
        for (int i = 0; i < 28; ++i) {
            const double a = 2 * kPi * i / 28;
            p.pts.push_back(V3{cx + rx * std::cos(a), cy + ry * std::sin(a), z});
        }
        m.parts.push_back(p);
        return m.parts.back();
    }

    // Disc standing upright in the (y, z) plane at x (a tail rotor).
    void uprightDisc(double x, double cy, double cz, double r, Color c, double alpha) {
        Part p;
        p.color = c;
        p.shade = Shade::Disc;
        p.outline = false;
        p.twoSided = true;
        p.alpha = alpha;
        // The normal points sideways, so its z changes sign with the bank; twoSided keeps the disc
        // lit in both directions.
        p.normal = V3{1, 0, 0};
        for (int i = 0; i < 28; ++i) {
            const double a = 2 * kPi * i / 28;
            p.pts.push_back(V3{x, cy + r * std::cos(a), cz + r * std::sin(a)});
        }
        m.parts.push_back(p);
    }

    // Takes the points as given, each with its own z, without mirroring; the normal stays straight
    // up.
    Part& poly(const std::vector<V3>& pts, Color c, Shade shade = Shade::Flat) {
        Part p;
        p.pts = pts;
        p.color = c;
        p.shade = shade;
        m.parts.push_back(p);
        return m.parts.back();
    }

    // Mirrored pair of panel lines on a surface with the given dihedral.
    void linePair(const std::vector<std::pair<double, double>>& right, double z0, double dihedral) {
        // z0 and dihedral have to repeat those of the surface underneath, or the lines drift off
        // it in a bank. Call it after that surface, which would otherwise paint over them.
        const double t = std::tan(rad(dihedral));
        Part r;
        r.shade = Shade::Line;
        r.outline = false;
        for (const auto& xy : right) r.pts.push_back(V3{xy.first, xy.second, z0 + 0.05 + std::fabs(xy.first) * t});
        Part l = r;
        for (V3& p : l.pts) p.x = -p.x;
        m.parts.push_back(l);
        m.parts.push_back(r);
    }

    void roundelPair(double x, double y, double r, double z, Color outer, Color inner) {
        for (double sx : {-1.0, 1.0}) {
            // outline is cleared on the returned reference before the next ellipse is added. The
            // inner disc comes second and so covers the middle of the outer one.
            ellipse(sx * x, y, r, r, z, outer, Shade::Flat, false).outline = false;
            ellipse(sx * x, y, r * 0.5, r * 0.5, z + 0.01, inner, Shade::Flat, false).outline = false;
        }
    }

    // Scatters ten-cornered blobs over the whole frame; clipping to the parts happens when
    // drawing, so this may be called before any part exists. Corners lie 0.3 to 1.2 times spread
    // from the blob's centre, stretched by 1.3 in x: 3.6 to 14.4 pixels for a spread of 12. The
    // order of the random draws shapes the pattern, so an extra draw changes every later blob.
    void camo(uint64_t seed, Color c, int count, double spread) {
        Random rng(seed);
        m.camoColor = c;
        for (int i = 0; i < count; ++i) {
            const double cx = rng.range(-m.w / 2.0, m.w / 2.0), cy = rng.range(-m.h / 2.0, m.h / 2.0);
            const double r = rng.range(0.5, 1.0) * spread;
            std::vector<V3> blob;
            for (int k = 0; k < 10; ++k) {
                const double a = 2 * kPi * k / 10;
                const double rr = r * rng.range(0.6, 1.2);
                blob.push_back(V3{cx + rr * std::cos(a) * 1.3, cy + rr * std::sin(a), 0});
            }
            m.camoBlobs.push_back(blob);
        }
    }
};

const Color kGlass{0.10, 0.22, 0.38};
const Color kDark{0.16, 0.16, 0.18};
const Color kGlowOrange{1.0, 0.55, 0.1};

// The flag changes paint and markings only; the outlines are shared. Coordinates are offsets from
// the frame's centre, so with a height of 250 the nose at y 120 leaves a few pixels for
// perspective and rim.
Model fighterF16(bool orange) {
    Builder b(190, 250);
    const Color skin = orange ? Color{0.96, 0.52, 0.12} : Color{0.60, 0.63, 0.68};
    const Color trim = orange ? Color{0.98, 0.95, 0.90} : Color{0.50, 0.53, 0.58};
    b.surfacePair({{12, -72}, {46, -98}, {46, -110}, {10, -108}}, 1, 0, skin);
    b.surfacePair({{14, 30}, {22, 10}, {74, -32}, {76, -46}, {14, -58}}, 2, 2, skin);
    b.linePair({{16, -50}, {74, -40}}, 2, 2);
    b.linePair({{44, -45}, {44, -53}}, 2, 2);
    b.surfacePair({{74, -14}, {78, -14}, {78, -56}, {74, -56}}, 3, 2, Color{0.9, 0.9, 0.9});
    b.body({{120, 0}, {112, 5}, {95, 10}, {70, 14}, {40, 17}, {0, 18}, {-60, 17}, {-100, 14}, {-114, 11}}, 6, skin);
    b.ellipse(0, -116, 10, 4, 6, kDark, Shade::Dark);
    if (orange) {
        b.poly({{-4, 40, 9}, {4, 40, 9}, {4, -100, 9}, {-4, -100, 9}}, trim).outline = false;
        b.surfacePair({{40, -8}, {56, -20}, {56, -28}, {40, -16}}, 2.5, 2, trim);
    } else {
        b.roundelPair(52, -34, 6, 4, Color{0.7, 0.15, 0.12}, Color{0.95, 0.9, 0.85});
    }
    b.ellipse(0, 76, 7.5, 22, 14, kGlass, Shade::Glass);
    b.fin({{-62, 0}, {-98, 44}, {-110, 44}, {-112, 0}}, 0, 0, 10, trim);
    return b.m;
}

Model attackA10() {
    Builder b(180, 160);
    const Color skin{0.44, 0.49, 0.40};
    // Seeded from a fixed name, so each bank angle uses the same blobs and the pattern does not
    // jump between frames. Only the surfaces ask for it here; the fuselage stays plain.
    b.camo(seedOf("A10"), Color{0.30, 0.34, 0.27}, 30, 12);
    b.surfacePair({{4, -48}, {38, -50}, {38, -64}, {4, -64}}, 1, 0, skin, true);
    b.surfacePair({{8, 14}, {84, 9}, {86, 4}, {86, -12}, {8, -14}}, 2, 1, skin, true);
    b.linePair({{8, -6}, {86, -5}}, 2, 1);
    b.linePair({{50, -6}, {50, -13}}, 2, 1);
    b.body({{74, 0}, {70, 5}, {60, 8}, {40, 10}, {0, 10}, {-40, 9}, {-64, 6}}, 6, skin);
    for (double sx : {-1.0, 1.0}) {
        // Each pod is an ordinary body moved 17 to the side, followed by its dark intake, which
        // has to come later to be seen.
        b.body({{-14, 0}, {-16, 7}, {-22, 9}, {-44, 9}, {-50, 6}}, 12, skin, false, sx * 17);
        b.ellipse(sx * 17, -15, 7, 2.5, 12.5, kDark, Shade::Dark);
    }
    b.ellipse(0, 74, 2, 3, 7, kDark, Shade::Dark);
    b.ellipse(0, 50, 6, 12, 12, kGlass, Shade::Glass);
    b.roundelPair(62, 0, 5, 3, Color{0.75, 0.2, 0.15}, Color{0.95, 0.92, 0.8});
    b.fin({{-44, 0}, {-48, 24}, {-62, 24}, {-68, 0}}, 38, 0, 2, skin);
    b.fin({{-44, 0}, {-48, 24}, {-62, 24}, {-68, 0}}, -38, 0, 2, skin);
    return b.m;
}

Model deltaMirage() {
    Builder b(170, 220);
    const Color skin{0.80, 0.72, 0.54};
    b.camo(seedOf("mirage"), Color{0.55, 0.42, 0.28}, 36, 14);
    b.surfacePair({{12, 40}, {74, -80}, {74, -92}, {12, -96}}, 2, 1, skin, true);
    b.linePair({{12, -84}, {72, -80}}, 2, 1);
    b.linePair({{42, -82}, {42, -94}}, 2, 1);
    b.body({{108, 0}, {98, 6}, {75, 11}, {40, 14}, {0, 14}, {-70, 13}, {-100, 11}}, 6, skin);
    b.ellipse(0, -102, 9, 4, 6, kDark, Shade::Dark);
    b.surfacePair({{14, 30}, {30, 4}, {14, 4}}, 5, 0, skin.scaled(0.9));
    b.roundelPair(46, -60, 6, 3, Color{0.15, 0.45, 0.2}, Color{0.95, 0.95, 0.9});
    b.ellipse(0, 68, 7, 20, 14, kGlass, Shade::Glass);
    b.fin({{-40, 0}, {-88, 48}, {-100, 48}, {-100, 0}}, 0, 0, 10, skin.scaled(0.92));
    return b.m;
}

Model twinFighter(bool su37, bool player) {
    const int w = su37 ? 230 : (player ? 180 : 200), h = su37 ? 300 : (player ? 240 : 250);
    Builder b(w, h);
    // Outlines are written for a frame 250 high and scaled to the real one: 1.2 for a height of
    // 300, 0.96 for 240. Heights given as plain z values are not scaled.
    const double k = h / 250.0;
    const Color skin = player ? Color{0.52, 0.58, 0.66} : (su37 ? Color{0.42, 0.50, 0.62} : Color{0.62, 0.64, 0.60});
    if (su37) b.camo(seedOf("su37"), Color{0.25, 0.30, 0.42}, 40, 16);
    if (!su37 && !player) b.camo(seedOf("mig29"), Color{0.42, 0.46, 0.44}, 30, 14);
    const bool camo = !player;
    // Scales both numbers of each pair, whether they mean x and y, y and half width, or y and fin
    // height. It works on a copy.
    auto s = [k](std::vector<std::pair<double, double>> v) {
        for (auto& p : v) p.first *= k, p.second *= k;
        return v;
    };
    b.surfacePair(s({{22, -78}, {62, -100}, {62, -110}, {20, -108}}), 1, 0, skin, camo);
    if (player) {
        b.surfacePair(s({{20, 40}, {30, 6}, {76, -34}, {78, -48}, {24, -56}}), 2, 2, skin, camo);
    } else {
        b.surfacePair(s({{16, 60}, {28, 6}, {82, -40}, {84, -54}, {26, -62}}), 2, 2, skin, camo);
    }
    b.linePair(s({{26, -48}, {78, -40}}), 2, 2);
    b.linePair(s({{52, -44}, {52, -54}}), 2, 2);
    if (su37) b.surfacePair(s({{12, 72}, {40, 52}, {40, 44}, {12, 50}}), 4, 0, skin, camo);
    // The player's plane has one wide body with a glowing exhaust; the others get a slim fuselage
    // and two pods painted over its sides.
    if (player) {
        b.body(s({{118, 0}, {108, 6}, {88, 14}, {55, 22}, {20, 28}, {-30, 30}, {-80, 26}, {-104, 18}}), 6, skin);
        for (double sx : {-1.0, 1.0}) b.ellipse(sx * 0 * k, -108 * k, 11 * k, 5 * k, 6, kDark, Shade::Dark);
        b.ellipse(0, -118 * k, 9 * k, 12 * k, 6, kGlowOrange, Shade::Glow);
        b.surfacePair(s({{26, 10}, {50, -24}, {50, -30}, {26, -4}}), 3, 2, Color{0.2, 0.5, 0.95});
    } else {
        b.body(s({{122, 0}, {112, 5}, {92, 10}, {60, 14}, {20, 16}, {-60, 16}, {-90, 12}}), 6, skin, camo);
        for (double sx : {-1.0, 1.0}) {
            b.body(s({{30, 0}, {26, 9}, {10, 12}, {-80, 12}, {-104, 10}}), 5, skin, camo, sx * 18 * k);
            b.ellipse(sx * 18 * k, -106 * k, 9 * k, 4 * k, 5, kDark, Shade::Dark);
        }
        b.roundelPair(60 * k, -36 * k, 7 * k, 4, Color{0.75, 0.12, 0.1}, Color{0.95, 0.9, 0.8});
    }
    b.ellipse(0, 80 * k, 8 * k, 22 * k, 15, kGlass, Shade::Glass);
    const double cant = player ? 25 : 10;
    const Color finC = skin.scaled(0.95);
    for (double sx : {-1.0, 1.0}) {
        b.fin(s({{-50, 0}, {-84, 40}, {-98, 40}, {-100, 0}}), sx * 22 * k, cant, 8, finC);
    }
    return b.m;
}

Model bomberB2() {
    Builder b(310, 124);
    const Color skin{0.30, 0.32, 0.35};
    // Starts and ends at x 0, so that the mirrored half closes the wing along the centre line.
    std::vector<std::pair<double, double>> right = {{0, 54},   {150, -42}, {147, -52}, {100, -26},
                                                    {66, -52}, {34, -30},  {0, -54}};
    b.surfacePair(right, 2, 0, skin);
    // the two halves meet on the centre line; a raised spine hides the seam
    b.body({{52, 0}, {44, 16}, {30, 26}, {10, 30}, {-14, 28}, {-36, 18}, {-48, 6}}, 6, skin.scaled(1.05));
    b.ellipse(0, 38, 10, 5, 9, kGlass, Shade::Glass);
    for (double sx : {-1.0, 1.0}) {
        b.poly({{sx * 36, 14, 5}, {sx * 52, 10, 5}, {sx * 52, 6, 5}, {sx * 36, 10, 5}}, kDark, Shade::Dark);
        b.poly({{sx * 34, -30, 5}, {sx * 50, -36, 5}, {sx * 48, -42, 5}, {sx * 32, -36, 5}}, kDark, Shade::Dark);
    }
    return b.m;
}

Model transportA130() {
    Builder b(490, 370);
    const Color skin{0.50, 0.54, 0.50};
    b.surfacePair({{10, -120}, {110, -146}, {110, -164}, {10, -166}}, 2, 0, skin);
    b.surfacePair({{30, 58}, {232, 40}, {236, 34}, {236, 14}, {30, -4}}, 8, 0, skin);
    b.linePair({{30, 8}, {236, 22}}, 8, 0);
    b.linePair({{130, 15}, {130, 4}}, 8, 0);
    for (double ex : {85.0, 160.0}) {
        for (double sx : {-1.0, 1.0}) {
            b.body({{92, 0}, {88, 9}, {70, 12}, {20, 12}, {-10, 8}}, 10, skin.scaled(0.95), false, sx * ex);
            Part& prop = b.ellipse(sx * ex, 96, 40, 5, 12, Color{0.2, 0.2, 0.22}, Shade::Disc, false);
            // Set before the next ellipse is added, as that may invalidate prop.
            prop.alpha = 0.45;
            b.ellipse(sx * ex, 94, 5, 5, 13, kDark, Shade::Dark);
        }
    }
    b.body({{182, 0}, {176, 16}, {160, 28}, {130, 36}, {80, 38}, {-60, 38}, {-120, 28}, {-160, 14}, {-174, 8}}, 6,
           skin);
    b.roundelPair(200, 22, 9, 9, Color{0.2, 0.25, 0.5}, Color{0.95, 0.95, 0.95});
    b.ellipse(0, 160, 22, 10, 12, kGlass, Shade::Glass);
    b.poly({{-3, -80, 12}, {3, -80, 12}, {3, -172, 12}, {-3, -172, 12}}, skin.scaled(0.85));
    return b.m;
}

Model helicopter(bool second) {
    Builder b(230, 360);
    const Color skin = second ? Color{0.70, 0.62, 0.45} : Color{0.36, 0.43, 0.30};
    b.camo(seedOf(second ? "heli_2" : "heli_1"), second ? Color{0.48, 0.38, 0.26} : Color{0.24, 0.28, 0.20}, 40, 14);
    // The stub wing is wide enough for its pods: 60 carries two at 36 and 54, 52 carries one at
    // 44.
    const double stub = second ? 60 : 52;
    b.surfacePair({{20, 76}, {stub, 72}, {stub, 40}, {20, 36}}, 8, 0, skin.scaled(0.9), true);
    for (double px : second ? std::vector<double>{36, 54} : std::vector<double>{44}) {
        for (double sx : {-1.0, 1.0}) {
            b.body({{86, 0}, {84, 5}, {78, 7}, {32, 7}, {28, 5}}, 6, Color{0.45, 0.47, 0.45}, false, sx * px);
            b.ellipse(sx * px, 86, 4, 1.5, 7, kDark, Shade::Dark);
        }
    }
    // tail boom and stabiliser
    b.surfacePair({{0, -124}, {30, -130}, {30, -140}, {0, -140}}, 6, 0, skin, true);
    b.body({{-20, 0}, {-30, 8}, {-120, 6}, {-168, 5}, {-178, 3}}, 8, skin, true);
    b.fin({{-150, 0}, {-166, 26}, {-178, 26}, {-178, 0}}, 0, 0, 8, skin.scaled(0.9));
    b.uprightDisc(8, -168, 18, 20, Color{0.15, 0.15, 0.15}, 0.45);
    const double hw = second ? 30 : 26;
    b.body({{156, 0}, {150, 10}, {136, 18}, {110, hw - 4}, {70, hw}, {20, hw}, {-10, hw - 4}, {-30, 12}}, 10, skin,
           true);
    if (second)
        b.ellipse(0, 150, 7, 7, 14, kDark, Shade::Dark);
    else
        b.poly({{-2, 150, 14}, {2, 150, 14}, {2, 166, 14}, {-2, 166, 14}}, kDark, Shade::Dark);
    b.ellipse(0, 138, 12, 14, 16, kGlass, Shade::Glass);
    b.ellipse(0, 110, 14, 14, 18, kGlass, Shade::Glass);
    for (double sx : {-1.0, 1.0}) {
        b.ellipse(sx * 17, 20, 7, 10, 20, kDark, Shade::Dark);
        b.ellipse(sx * 17, -14, 6, 8, 18, Color{0.25, 0.22, 0.2}, Shade::Dark);
    }
    b.body({{80, 0}, {72, 12}, {40, 14}, {10, 14}, {-2, 8}}, 24, skin.scaled(0.95));
    // The highest part, so it swings out furthest: a bank of 30 moves it 56 * 0.5 = 28 pixels,
    // about 29 with perspective.
    b.ellipse(0, 54, 10, 10, 56, Color{0.3, 0.3, 0.32}, Shade::Dark);
    return b.m;
}

Model supportBomber() {
    Builder b(720, 600);
    const Color skin{0.82, 0.85, 0.88};
    const Color stripe{0.15, 0.40, 0.85};
    b.surfacePair({{10, -200}, {150, -240}, {150, -262}, {10, -262}}, 2, 0, skin);
    b.surfacePair({{40, 60}, {344, -108}, {346, -122}, {346, -135}, {40, -70}}, 4, 2, skin);
    for (double ex : {130.0, 230.0}) {
        for (double sx : {-1.0, 1.0}) {
            // Moves the engines back along the swept wing: 40 - 90 * 0.55 = -9.5 for the inner
            // pair and -64.5 for the outer. Pod, intake and exhaust are all placed from this
            // value.
            const double y0 = 40 - (ex - 40) * 0.55;
            b.body({{y0 + 40, 0}, {y0 + 36, 12}, {y0 + 20, 16}, {y0 - 40, 15}, {y0 - 56, 11}}, 6, skin.scaled(0.92),
                   false, sx * ex);
            b.ellipse(sx * ex, y0 + 40, 11, 3, 7, kDark, Shade::Dark);
            b.ellipse(sx * ex, y0 - 60, 10, 6, 6, kGlowOrange, Shade::Glow);
        }
    }
    b.surfacePair({{200, -56}, {300, -100}, {300, -110}, {200, -68}}, 6, 2, stripe);
    b.body({{262, 0}, {252, 18}, {230, 34}, {190, 46}, {120, 50}, {-150, 50}, {-230, 38}, {-268, 18}, {-280, 8}}, 8,
           skin);
    b.poly({{-6, 200, 18}, {6, 200, 18}, {6, -260, 18}, {-6, -260, 18}}, stripe).outline = false;
    for (double sx : {-1.0, 1.0}) b.ellipse(sx * 209, 15, 12, 12, 9, Color{0.35, 0.38, 0.42}, Shade::Dark);
    b.ellipse(0, 222, 22, 26, 20, kGlass, Shade::Glass);
    b.roundelPair(290, -90, 12, 10, stripe, Color{0.98, 0.98, 0.98});
    return b.m;
}

// Names are matched exactly, including case, and an unknown one throws. Each name listed in
// aircraftSets needs a branch here.
Model modelOf(const std::string& type) {
    if (type == "F16") return fighterF16(false);
    if (type == "F16_orange") return fighterF16(true);
    if (type == "A10") return attackA10();
    if (type == "mirage_2000") return deltaMirage();
    if (type == "Mig29") return twinFighter(false, false);
    if (type == "su37") return twinFighter(true, false);
    if (type == "F35") return twinFighter(false, true);
    if (type == "B2") return bomberB2();
    if (type == "A130") return transportA130();
    if (type == "heli_1") return helicopter(false);
    if (type == "heli_2") return helicopter(true);
    throw std::runtime_error("unknown aircraft type " + type);
}

}  // namespace

Rgba renderAircraft(const std::string& type, double bankDegrees) {
    // The model is built anew on each call, and the bank enters only at projection, so all angles
    // of a type share one geometry.
    return renderModel(modelOf(type), bankDegrees);
}

Rgba renderSupportBomber() {
    return renderModel(supportBomber(), 0);
}

const std::vector<AircraftSet>& aircraftSets() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference. Several types can share a last field, as the final three rows do.
    static const std::vector<AircraftSet> sets = {
        {"A10", 30, 29, "aircrafts_1"},    {"F16", 30, 29, "aircrafts_2"},    {"F16_orange", 30, 29, "aircrafts_3"},
        {"F35", 59, 29, "aircrafts_4"},    {"Mig29", 59, 29, "aircrafts_5"},  {"mirage_2000", 59, 29, "aircrafts_6"},
        {"heli_1", 59, 29, "aircrafts_7"}, {"heli_2", 59, 29, "aircrafts_8"}, {"B2", 23, 22, "aircrafts_9"},
        {"A130", 1, 0, "aircrafts_9"},     {"su37", 1, 0, "aircrafts_9"},
    };
    return sets;
}

}  // namespace assetgen
