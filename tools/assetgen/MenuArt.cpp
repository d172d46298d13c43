/*
 * Draws the menu, control and pickup pictures as vector shapes and returns them as images in
 * memory. Each picture function owns its Canvas and ends with toRgba, so no drawing state carries
 * over from one picture to the next. Within a picture the order of calls matters: later shapes
 * cover earlier ones, and a preserving fill or stroke keeps the path for the next step while a
 * plain one clears it. The collectors at the end pair the pictures with file names, and three
 * small wrappers expose pictures that are also needed singly.
 */
#include "MenuArt.h"

#include <cmath>
#include <string>

#include "Aircraft.h"
#include "Random.h"

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Colour components run from 0 to 1, as cairo takes them.
struct Rgb {
    double r, g, b;
};

void rgb(cairo_t* cr, const Rgb& c, double a = 1) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, a);
}
// Factors above 1 lighten and those below 1 darken. Only the top is clamped, so k must not be
// negative: 0.95 * 1.3 = 1.235 becomes 1.
Rgb shade(const Rgb& c, double k) {
    return {std::min(1.0, c.r * k), std::min(1.0, c.g * k), std::min(1.0, c.b * k)};
}

// Builds the path only. Cairo joins the four corner arcs with straight lines, and the new sub-path
// keeps a line from being drawn in from an earlier point. The radius should not exceed half the
// shorter side, or the corners overlap.
void roundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// Sets the gradient as the source but paints nothing; the caller fills afterwards. y0 and y1 are
// canvas coordinates, not relative to the shape, and beyond them the end colours continue. The
// context keeps its own reference, so the pattern can be released at once.
void verticalFill(cairo_t* cr, double y0, double y1, const Rgb& top, const Rgb& bottom, double a = 1) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(g, 0, top.r, top.g, top.b, a);
    cairo_pattern_add_color_stop_rgba(g, 1, bottom.r, bottom.g, bottom.b, a);
    cairo_set_source(cr, g);
    cairo_pattern_destroy(g);
}

void text(cairo_t* cr, const char* s, double cx, double cy, double size, const Rgb& c, bool bold = true) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s, &e);
    // Cairo places text by its baseline origin, not by its visible box, so the bearings are
    // subtracted to put the middle of the ink at cx, cy.
    const double x = cx - e.width / 2 - e.x_bearing, y = cy - e.height / 2 - e.y_bearing;
    cairo_move_to(cr, x, y);
    cairo_text_path(cr, s);
    cairo_set_line_width(cr, size * 0.12);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    // The dark outline goes first, and the fill then covers its inner half. At size 20 the line is
    // 2.4 wide, so 1.2 pixels show around the letters.
    cairo_stroke_preserve(cr);
    rgb(cr, c);
    cairo_fill(cr);
}

// Places ten points 36 degrees apart, starting straight up, with even ones at r and odd ones at r
// * inner. A smaller inner gives thinner spikes. The path is left for the caller to paint.
void star(cairo_t* cr, double cx, double cy, double r, double inner) {
    cairo_new_path(cr);
    for (int i = 0; i < 10; ++i) {
        const double a = -kPi / 2 + i * kPi / 5;
        const double rr = (i % 2) ? r * inner : r;
        if (i == 0)
            cairo_move_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
        else
            cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    cairo_close_path(cr);
}

// Round glossy badge, the base of every pickup icon.
void badge(cairo_t* cr, double size, const Rgb& c) {
    // The badge is square, so cx serves as the vertical centre too. At size 128 the radius is
    // 58.88 and the rim 6.4 wide, reaching 62.08 from the centre and so staying inside the 64
    // available.
    const double cx = size / 2, r = size * 0.46;
    cairo_arc(cr, cx, cx, r, 0, 2 * kPi);
    // The inner circle of the gradient is shifted up and left, which makes the disc look lit from
    // that side.
    cairo_pattern_t* g = cairo_pattern_create_radial(cx - r * 0.3, cx - r * 0.35, r * 0.1, cx, cx, r);
    cairo_pattern_add_color_stop_rgb(g, 0, std::min(1.0, c.r * 1.5), std::min(1.0, c.g * 1.5),
                                     std::min(1.0, c.b * 1.5));
    cairo_pattern_add_color_stop_rgb(g, 1, c.r * 0.55, c.g * 0.55, c.b * 0.55);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    cairo_set_line_width(cr, size * 0.05);
    cairo_set_source_rgb(cr, 0.98, 0.96, 0.9);
    cairo_stroke(cr);
    // gloss
    cairo_save(cr);
    // A unit circle under this scale becomes a flat ellipse. Cairo fixes path points when they are
    // added, so the shape survives the restore before it is filled.
    cairo_translate(cr, cx, cx - r * 0.45);
    cairo_scale(cr, r * 0.7, r * 0.35);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.25);
    cairo_fill(cr);
}

// x, y is the top left corner of the w by h box. The sides are straight below 35% of the height;
// above that each curve ends on its own control point at the top centre, closing the nose.
void bulletGlyph(cairo_t* cr, double x, double y, double w, double h) {
    cairo_move_to(cr, x, y + h);
    cairo_line_to(cr, x, y + h * 0.35);
    cairo_curve_to(cr, x, y + h * 0.1, x + w / 2, y, x + w / 2, y);
    cairo_curve_to(cr, x + w / 2, y, x + w, y + h * 0.1, x + w, y + h * 0.35);
    cairo_line_to(cr, x + w, y + h);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 1.0, 0.85, 0.3);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 2);
    cairo_set_source_rgba(cr, 0.3, 0.15, 0, 0.9);
    cairo_stroke(cr);
}

// cx is the middle and y the tip of the nose. The body is w wide, and the tail flares to 2 * w on
// each side: at height 70, w is 12.6 and the tail spans 50.4, so neighbours placed closer than
// that overlap.
void missileGlyph(cairo_t* cr, double cx, double y, double h) {
    const double w = h * 0.18;
    cairo_move_to(cr, cx - w * 2, y + h);
    cairo_line_to(cr, cx - w / 2, y + h * 0.7);
    cairo_line_to(cr, cx - w / 2, y + h * 0.2);
    cairo_curve_to(cr, cx - w / 2, y + h * 0.05, cx, y, cx, y);
    cairo_curve_to(cr, cx, y, cx + w / 2, y + h * 0.05, cx + w / 2, y + h * 0.2);
    cairo_line_to(cr, cx + w / 2, y + h * 0.7);
    cairo_line_to(cr, cx + w * 2, y + h);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.95, 0.95, 0.95);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 2);
    cairo_set_source_rgba(cr, 0.1, 0.1, 0.2, 0.9);
    cairo_stroke(cr);
}

// level must be 1 to 3, because it picks the badge colour by index as well as the number of
// bullets.
Rgba itemBullet(int level) {
    const int s = 128;
    Canvas c(s, s);
    cairo_t* cr = c.cr();
    const Rgb colors[] = {{0.95, 0.7, 0.1}, {0.95, 0.45, 0.1}, {0.85, 0.15, 0.15}};
    badge(cr, s, colors[level - 1]);
    // Centres the row: three bullets take 3 * 14 + 2 * 6 = 54, so they start at x 37, 57 and 77
    // and the last ends at 91, leaving 37 on both sides.
    const double w = 14, gap = 6, total = level * w + (level - 1) * gap;
    for (int i = 0; i < level; ++i) bulletGlyph(cr, s / 2.0 - total / 2 + i * (w + gap), 34, w, 54);
    return c.toRgba();
}

Rgba itemMissile() {
    const int s = 128;
    Canvas c(s, s);
    cairo_t* cr = c.cr();
    badge(cr, s, Rgb{0.2, 0.45, 0.9});
    // The centres, 46 and 82, lie 18 to either side of the middle at 64.
    missileGlyph(cr, 46, 28, 70);
    missileGlyph(cr, 82, 28, 70);
    return c.toRgba();
}

// Kind 1 shows a volley of missiles on a purple badge; any other value gives the bomber on green.
Rgba itemMilitary(int kind) {
    const int s = 128;
    Canvas c(s, s);
    cairo_t* cr = c.cr();
    badge(cr, s, kind == 1 ? Rgb{0.75, 0.2, 0.75} : Rgb{0.25, 0.6, 0.3});
    if (kind == 1) {
        // The centres are 34, 54, 74 and 94, and odd missiles sit 12 lower, which staggers the
        // tails so that the four remain distinct.
        for (int i = 0; i < 4; ++i) missileGlyph(cr, 34 + i * 20, 30 + (i % 2) * 12, 52);
    } else {
        // bomber silhouette
        cairo_move_to(cr, 64, 24);
        cairo_line_to(cr, 70, 44);
        cairo_line_to(cr, 108, 72);
        cairo_line_to(cr, 108, 80);
        cairo_line_to(cr, 70, 70);
        cairo_line_to(cr, 68, 92);
        cairo_line_to(cr, 82, 102);
        cairo_line_to(cr, 46, 102);
        cairo_line_to(cr, 60, 92);
        cairo_line_to(cr, 58, 70);
        cairo_line_to(cr, 20, 80);
        cairo_line_to(cr, 20, 72);
        cairo_line_to(cr, 58, 44);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 0.95, 0.97, 1.0);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 2);
        cairo_set_source_rgba(cr, 0.1, 0.15, 0.1, 0.9);
        cairo_stroke(cr);
    }
    return c.toRgba();
}

Rgba itemHp() {
    const int s = 128;
    Canvas c(s, s);
    cairo_t* cr = c.cr();
    badge(cr, s, Rgb{0.15, 0.7, 0.3});
    cairo_rectangle(cr, 54, 30, 20, 68);
    cairo_rectangle(cr, 30, 54, 68, 20);
    // The two bars overlap in the middle. The winding rule fills that square as well, where an
    // even-odd rule would leave a hole.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 2);
    cairo_set_source_rgba(cr, 0, 0.3, 0.1, 0.8);
    cairo_stroke(cr);
    return c.toRgba();
}

Rgba autoIcon() {
    Canvas c(96, 36);
    cairo_t* cr = c.cr();
    roundRect(cr, 2, 2, 92, 32, 14);
    verticalFill(cr, 2, 34, Rgb{1.0, 0.85, 0.2}, Rgb{0.9, 0.5, 0.05});
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 2.5);
    cairo_set_source_rgb(cr, 0.35, 0.15, 0);
    cairo_stroke(cr);
    text(cr, "AUTO", 48, 18, 20, Rgb{1, 1, 1});
    return c.toRgba();
}

// Draws a ring broken into four arcs, leaving the inside empty so that whatever is beneath shows
// through.
Rgba itemFrame() {
    const int s = 160;
    Canvas c(s, s);
    cairo_t* cr = c.cr();
    const double cx = s / 2.0;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 4; ++i) {
        // Each arc loses 0.25 radians at both ends, so gaps of 0.5 radians, about 29 degrees, are
        // centred right, down, left and up. The round caps narrow them a little.
        const double a0 = i * kPi / 2 + 0.25, a1 = a0 + kPi / 2 - 0.5;
        cairo_new_path(cr);
        cairo_arc(cr, cx, cx, s * 0.44, a0, a1);
        cairo_set_line_width(cr, 10);
        cairo_set_source_rgba(cr, 0.1, 0.2, 0.3, 0.6);
        // The path is kept so the 6 wide bright line can run along the 10 wide dark one, leaving a
        // 2 pixel border.
        cairo_stroke_preserve(cr);
        cairo_set_line_width(cr, 6);
        cairo_set_source_rgb(cr, 0.55, 0.95, 1.0);
        cairo_stroke(cr);
    }
    return c.toRgba();
}

// The ends are half circles, since the radius is half the inner height. With frame set the bar
// gets a dark outline; without it, a pale gloss strip along the top.
Rgba bar(int w, int h, const Rgb& top, const Rgb& bottom, bool frame) {
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    roundRect(cr, 1, 1, w - 2, h - 2, (h - 2) / 2.0);
    verticalFill(cr, 0, h, top, bottom);
    cairo_fill_preserve(cr);
    if (frame) {
        cairo_set_line_width(cr, 2);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.8);
        cairo_stroke(cr);
    } else {
        // The preserving fill left the bar's outline in place; without clearing it the gloss would
        // be filled over the whole bar.
        cairo_new_path(cr);
        cairo_rectangle(cr, 3, 2, w - 6, h * 0.25);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
        cairo_fill(cr);
    }
    return c.toRgba();
}

// Draws a dark base, a face on top and a gloss strip. How far the base sticks out below the face
// is what gives the button its height.
Rgba button(int w, int h, const Rgb& c, bool pressed) {
    Canvas cv(w, h);
    cairo_t* cr = cv.cr();
    // At height 130 the released face runs from y 3 to 119 over a base from 11 to 127, so 8 pixels
    // of base show. Pressed, both run from 7 to 125 and the face hides the base, which looks like
    // the button sinking by 4.
    const double inset = pressed ? 5 : 3, drop = pressed ? 2 : 8;
    roundRect(cr, inset, inset + drop, w - 2 * inset, h - 2 * inset - drop, h * 0.28);
    rgb(cr, shade(c, 0.45));
    cairo_fill(cr);
    roundRect(cr, inset, inset + (pressed ? drop : 0), w - 2 * inset, h - 2 * inset - drop, h * 0.28);
    verticalFill(cr, inset, h - drop, shade(c, pressed ? 0.95 : 1.3), shade(c, pressed ? 0.7 : 0.85));
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 3);
    cairo_set_source_rgba(cr, 0.05, 0.05, 0.1, 0.8);
    cairo_stroke(cr);
    // The gloss must follow the same pressed offset as the face, or it would slide against it.
    roundRect(cr, inset + 8, inset + (pressed ? drop : 0) + 5, w - 2 * inset - 16, (h - 2 * inset - drop) * 0.38,
              h * 0.15);
    cairo_set_source_rgba(cr, 1, 1, 1, pressed ? 0.12 : 0.25);
    cairo_fill(cr);
    return cv.toRgba();
}

// alpha affects only the gradient fill; the two border lines have their own opacity. The outer
// line is 6 wide on an edge 4 pixels in, so it stays 1 pixel clear of the canvas border.
Rgba panel(int w, int h, const Rgb& c, double alpha) {
    Canvas cv(w, h);
    cairo_t* cr = cv.cr();
    roundRect(cr, 4, 4, w - 8, h - 8, 36);
    verticalFill(cr, 0, h, shade(c, 1.2), shade(c, 0.8), alpha);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 6);
    cairo_set_source_rgba(cr, 0.85, 0.9, 1.0, 0.9);
    cairo_stroke(cr);
    roundRect(cr, 16, 16, w - 32, h - 32, 26);
    cairo_set_line_width(cr, 2);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.25);
    cairo_stroke(cr);
    return cv.toRgba();
}

Rgba menuBackground() {
    const int w = 540, h = 960;
    Canvas cv(w, h);
    cairo_t* cr = cv.cr();
    cairo_rectangle(cr, 0, 0, w, h);
    verticalFill(cr, 0, h, Rgb{0.10, 0.30, 0.62}, Rgb{0.55, 0.78, 0.95});
    cairo_fill(cr);
    // The fixed seed makes the clouds and rays come from the same stream on each run. Both loops
    // draw from it in turn, so changing the number of clouds, or the order of x, y and r, also
    // moves the rays.
    Random rng(seedOf("menu_background"));
    // distant clouds
    for (int i = 0; i < 40; ++i) {
        // Centres may lie outside the canvas so that clouds are cut off by its edges. Vertically
        // they range from 336 to 1008, which keeps the top of the sky mostly clear.
        const double x = rng.range(-40, w + 40), y = rng.range(h * 0.35, h * 1.05), r = rng.range(30, 90);
        cairo_pattern_t* g = cairo_pattern_create_radial(x, y, 0, x, y, r);
        cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0.45);
        // Opacity reaches zero exactly at the radius, so the filled circle has no visible edge.
        cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0);
        cairo_set_source(cr, g);
        cairo_arc(cr, x, y, r, 0, 2 * kPi);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    }
    // light rays from the top
    for (int i = 0; i < 6; ++i) {
        const double x = rng.range(0, w);
        cairo_move_to(cr, x, 0);
        cairo_line_to(cr, x + 40, 0);
        // The ray slants to the right and widens from 40 at the top to 100 at the bottom.
        cairo_line_to(cr, x + 160, h);
        cairo_line_to(cr, x + 60, h);
        cairo_close_path(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.05);
        cairo_fill(cr);
    }
    return cv.toRgba();
}

Rgba logo() {
    const int w = 800, h = 260;
    Canvas cv(w, h);
    cairo_t* cr = cv.cr();
    // swept wings behind the title
    for (double sx : {-1.0, 1.0}) {
        // sx mirrors the wing: both share the centre edge from y 70 to 150 and reach 390 to the
        // left or right of the middle.
        cairo_move_to(cr, w / 2.0, 70);
        cairo_line_to(cr, w / 2.0 + sx * 390, 150);
        cairo_line_to(cr, w / 2.0 + sx * 380, 175);
        cairo_line_to(cr, w / 2.0, 150);
        cairo_close_path(cr);
        verticalFill(cr, 70, 175, Rgb{0.9, 0.95, 1.0}, Rgb{0.45, 0.55, 0.7});
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 3);
        cairo_set_source_rgba(cr, 0.05, 0.1, 0.2, 0.9);
        cairo_stroke(cr);
    }
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_OBLIQUE, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 130);
    cairo_text_extents_t e;
    cairo_text_extents(cr, "BRONTEL", &e);
    // Only the horizontal position is centred by measurement; the baseline is fixed at y 175 to
    // match the wings and the gradient.
    cairo_move_to(cr, w / 2.0 - e.width / 2 - e.x_bearing, 175);
    cairo_text_path(cr, "BRONTEL");
    cairo_set_line_width(cr, 14);
    cairo_set_source_rgb(cr, 0.08, 0.1, 0.2);
    // Half of the 14 wide outline falls inside the letters and is covered by the gradient fill,
    // leaving 7 pixels around them.
    cairo_stroke_preserve(cr);
    verticalFill(cr, 60, 180, Rgb{1.0, 0.92, 0.35}, Rgb{0.95, 0.4, 0.08});
    cairo_fill(cr);
    return cv.toRgba();
}

// Twelve spokes, 30 degrees apart, run from radius 30 to 56.
Rgba loadingIcon() {
    const int s = 128;
    Canvas cv(s, s);
    cairo_t* cr = cv.cr();
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 12; ++i) {
        const double a = i * kPi / 6;
        cairo_move_to(cr, s / 2.0 + std::cos(a) * 30, s / 2.0 + std::sin(a) * 30);
        cairo_line_to(cr, s / 2.0 + std::cos(a) * 56, s / 2.0 + std::sin(a) * 56);
        cairo_set_line_width(cr, 12);
        // Opacity climbs from 0.15 on the first spoke to 1.0 on the last, clockwise because y
        // points down. Each spoke is stroked separately, since one stroke can carry only one
        // opacity.
        cairo_set_source_rgba(cr, 1, 1, 1, 0.15 + 0.85 * i / 11.0);
        cairo_stroke(cr);
    }
    return cv.toRgba();
}

// An arrow pointing up, with its tip at the top centre. The points keep 6 pixels from the canvas
// edge, which leaves room for the 5 wide outline.
Rgba hintArrow() {
    Canvas cv(120, 160);
    cairo_t* cr = cv.cr();
    cairo_move_to(cr, 60, 6);
    cairo_line_to(cr, 114, 70);
    cairo_line_to(cr, 80, 70);
    cairo_line_to(cr, 80, 154);
    cairo_line_to(cr, 40, 154);
    cairo_line_to(cr, 40, 70);
    cairo_line_to(cr, 6, 70);
    cairo_close_path(cr);
    verticalFill(cr, 6, 154, Rgb{1, 0.95, 0.4}, Rgb{1, 0.55, 0.1});
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 5);
    cairo_set_source_rgb(cr, 0.3, 0.12, 0);
    cairo_stroke(cr);
    return cv.toRgba();
}

Rgba starIcon(bool filled, int s) {
    Canvas cv(s, s);
    cairo_t* cr = cv.cr();
    // A five-pointed star reaches a full radius above its centre but only about 0.81 of it below,
    // so the centre is put under the middle. At size 96 it spans roughly y 6 to 87.
    star(cr, s / 2.0, s * 0.53, s * 0.47, 0.45);
    if (filled)
        verticalFill(cr, 0, s, Rgb{1, 0.95, 0.45}, Rgb{1, 0.6, 0.05});
    else
        rgb(cr, Rgb{0.25, 0.27, 0.32});
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, s * 0.05);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_source_rgb(cr, filled ? 0.5 : 0.1, filled ? 0.25 : 0.1, filled ? 0 : 0.12);
    cairo_stroke(cr);
    return cv.toRgba();
}

// The three marks on each mode button: a pale chevron, so they cannot be taken for stars the player earned.
Rgba modeMark(int s) {
    Canvas cv(s, s);
    cairo_t* cr = cv.cr();
    // The points below are laid out on a 96 unit grid, and k scales them to the requested size.
    const double k = s / 96.0;
    const double pts[][2] = {{6, 60}, {48, 20}, {90, 60}, {90, 78}, {48, 40}, {6, 78}};
    cairo_new_path(cr);
    // With no current point, cairo treats the first line_to as a move_to, which is why the path is
    // cleared just before.
    for (const auto& p : pts) cairo_line_to(cr, p[0] * k, p[1] * k);
    cairo_close_path(cr);
    verticalFill(cr, 20 * k, 78 * k, Rgb{1, 1, 1}, Rgb{0.82, 0.88, 0.96}, 0.95);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, s * 0.045);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    cairo_stroke(cr);
    return cv.toRgba();
}

Rgba avatar() {
    const int s = 128;
    Canvas cv(s, s);
    cairo_t* cr = cv.cr();
    roundRect(cr, 2, 2, s - 4, s - 4, 20);
    verticalFill(cr, 0, s, Rgb{0.55, 0.65, 0.8}, Rgb{0.3, 0.38, 0.52});
    cairo_fill(cr);
    cairo_arc(cr, s / 2.0, 50, 24, 0, 2 * kPi);
    cairo_set_source_rgb(cr, 0.92, 0.94, 0.98);
    cairo_fill(cr);
    // The upper half of a circle centred on the bottom edge forms the shoulders. Its top is at y
    // 82, leaving 8 pixels below the head, which ends at 74.
    cairo_arc(cr, s / 2.0, 128, 46, kPi, 2 * kPi);
    cairo_fill(cr);
    return cv.toRgba();
}

// music chooses between notes and a loudspeaker, and on chooses blue or grey. The switched-off
// state also gets a red slash, so it does not depend on colour alone.
Rgba speakerIcon(bool music, bool on) {
    const int s = 112;
    Canvas cv(s, s);
    cairo_t* cr = cv.cr();
    cairo_arc(cr, s / 2.0, s / 2.0, s * 0.46, 0, 2 * kPi);
    verticalFill(cr, 0, s, on ? Rgb{0.3, 0.75, 1.0} : Rgb{0.5, 0.52, 0.56},
                 on ? Rgb{0.1, 0.35, 0.7} : Rgb{0.3, 0.3, 0.34});
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 4);
    cairo_set_source_rgb(cr, 0.95, 0.97, 1);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    if (music) {
        cairo_arc(cr, 42, 74, 10, 0, 2 * kPi);
        cairo_fill(cr);
        cairo_arc(cr, 72, 68, 10, 0, 2 * kPi);
        cairo_fill(cr);
        // The stems end level with the centres of the note heads, 30 + 44 = 74 and 24 + 44 = 68,
        // so moving a head means moving its stem and the beam below as well.
        cairo_rectangle(cr, 48, 30, 5, 44);
        cairo_rectangle(cr, 78, 24, 5, 44);
        cairo_fill(cr);
        cairo_move_to(cr, 48, 30);
        cairo_line_to(cr, 83, 24);
        cairo_line_to(cr, 83, 34);
        cairo_line_to(cr, 48, 40);
        cairo_fill(cr);
    } else {
        cairo_move_to(cr, 28, 46);
        cairo_line_to(cr, 42, 46);
        cairo_line_to(cr, 60, 30);
        cairo_line_to(cr, 60, 82);
        cairo_line_to(cr, 42, 66);
        cairo_line_to(cr, 28, 66);
        cairo_close_path(cr);
        cairo_fill(cr);
        if (on) {
            cairo_set_line_width(cr, 5);
            // The sound waves span 0.8 radians, about 46 degrees, above and below the horizontal,
            // facing right. They are left out when the sound is off.
            cairo_arc(cr, 62, 56, 14, -0.8, 0.8);
            cairo_stroke(cr);
            cairo_arc(cr, 62, 56, 26, -0.8, 0.8);
            cairo_stroke(cr);
        }
    }
    // The slash comes last so that it crosses the finished symbol.
    if (!on) {
        cairo_set_line_width(cr, 8);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_source_rgb(cr, 0.9, 0.15, 0.1);
        cairo_move_to(cr, 24, 24);
        cairo_line_to(cr, 88, 88);
        cairo_stroke(cr);
    }
    return cv.toRgba();
}

Rgba stageEntry(bool locked) {
    const int s = 200;
    Canvas cv(s, s);
    cairo_t* cr = cv.cr();
    roundRect(cr, 6, 6, s - 12, s - 12, 30);
    verticalFill(cr, 0, s, locked ? Rgb{0.45, 0.47, 0.5} : Rgb{0.35, 0.7, 1.0},
                 locked ? Rgb{0.25, 0.26, 0.3} : Rgb{0.1, 0.35, 0.75});
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 6);
    cairo_set_source_rgb(cr, 0.9, 0.95, 1);
    cairo_stroke(cr);
    if (locked) {
        cairo_set_source_rgb(cr, 0.85, 0.85, 0.8);
        roundRect(cr, 64, 92, 72, 58, 8);
        cairo_fill(cr);
        cairo_set_line_width(cr, 12);
        // The shackle is the upper half of a circle centred on the body's top edge. With its 12
        // wide line it covers x 70 to 130, within the body's 64 to 136, so the ends meet the body.
        cairo_arc(cr, 100, 92, 24, kPi, 2 * kPi);
        cairo_stroke(cr);
    }
    return cv.toRgba();
}

Rgba slotButton(bool pressed) {
    const int s = 180;
    Canvas cv(s, s);
    cairo_t* cr = cv.cr();
    cairo_arc(cr, s / 2.0, s / 2.0, s * 0.45, 0, 2 * kPi);
    // The fill is partly transparent in both states, so the scene shows through; pressing
    // brightens the disc and makes its rim fully opaque.
    cairo_set_source_rgba(cr, pressed ? 0.3 : 0.08, pressed ? 0.5 : 0.12, pressed ? 0.7 : 0.2, 0.75);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 7);
    cairo_set_source_rgba(cr, 0.7, 0.9, 1.0, pressed ? 1.0 : 0.8);
    cairo_stroke(cr);
    return cv.toRgba();
}

// kind selects the symbol and only \"close\" changes the disc colour. Any string other than
// \"close\" or \"pause\" gets the back arrow, so a misspelt kind still produces a picture.
Rgba roundIconButton(const char* kind, bool pressed) {
    const int s = 120;
    Canvas cv(s, s);
    cairo_t* cr = cv.cr();
    // Copied to a std::string so that == compares the text and not the pointers.
    const std::string k = kind;
    const Rgb base = k == "close" ? Rgb{0.85, 0.2, 0.15} : Rgb{0.95, 0.6, 0.1};
    // Pressing moves the disc down by 2 and darkens it, while the symbol keeps its place.
    cairo_arc(cr, s / 2.0, s / 2.0 + (pressed ? 2 : 0), s * 0.44, 0, 2 * kPi);
    verticalFill(cr, 0, s, shade(base, pressed ? 0.9 : 1.25), shade(base, pressed ? 0.6 : 0.8));
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 5);
    cairo_set_source_rgb(cr, 1, 0.97, 0.9);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    if (k == "close") {
        cairo_set_line_width(cr, 12);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_move_to(cr, 40, 40);
        cairo_line_to(cr, 80, 80);
        // The second move_to starts a separate line, so a single stroke draws both bars of the
        // cross.
        cairo_move_to(cr, 80, 40);
        cairo_line_to(cr, 40, 80);
        cairo_stroke(cr);
    } else if (k == "pause") {
        cairo_rectangle(cr, 40, 34, 14, 52);
        cairo_rectangle(cr, 66, 34, 14, 52);
        cairo_fill(cr);
    } else {  // back
        cairo_move_to(cr, 30, 60);
        cairo_line_to(cr, 62, 32);
        cairo_line_to(cr, 62, 50);
        cairo_line_to(cr, 90, 50);
        cairo_line_to(cr, 90, 70);
        cairo_line_to(cr, 62, 70);
        cairo_line_to(cr, 62, 88);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    return cv.toRgba();
}

Rgba ringIcon(int s, const Rgb& c, double width, bool ticks) {
    Canvas cv(s, s);
    cairo_t* cr = cv.cr();
    const double cx = s / 2.0;
    cairo_arc(cr, cx, cx, s * 0.38, 0, 2 * kPi);
    // The dark line is 4 wider than the coloured one on the same path, so 2 pixels show on both
    // sides of the ring.
    cairo_set_line_width(cr, width + 4);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, width);
    rgb(cr, c);
    cairo_stroke(cr);
    if (ticks) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        for (int i = 0; i < 4; ++i) {
            const double a = i * kPi / 2;
            // The ticks run from 0.28 to 0.47 of the size and so cross the ring at 0.38. At size
            // 96 that is about 27 to 45 from the centre, with the ring near 36.
            cairo_move_to(cr, cx + std::cos(a) * s * 0.28, cx + std::sin(a) * s * 0.28);
            cairo_line_to(cr, cx + std::cos(a) * s * 0.47, cx + std::sin(a) * s * 0.47);
        }
        cairo_set_line_width(cr, width * 0.8);
        cairo_stroke(cr);
    }
    return cv.toRgba();
}

Rgba glow(int s, const Rgb& c) {
    Canvas cv(s, s);
    cairo_t* cr = cv.cr();
    cairo_pattern_t* g = cairo_pattern_create_radial(s / 2.0, s / 2.0, 0, s / 2.0, s / 2.0, s / 2.0);
    cairo_pattern_add_color_stop_rgba(g, 0, c.r, c.g, c.b, 0.95);
    cairo_pattern_add_color_stop_rgba(g, 0.4, c.r, c.g, c.b, 0.5);
    // Opacity falls to zero at half the size and stays there beyond it, so painting the whole
    // square leaves the corners transparent.
    cairo_pattern_add_color_stop_rgba(g, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    return cv.toRgba();
}

Rgba bubble() {
    const int s = 150;
    Canvas cv(s, s);
    cairo_t* cr = cv.cr();
    cairo_arc(cr, s / 2.0, s / 2.0, s * 0.46, 0, 2 * kPi);
    cairo_pattern_t* g = cairo_pattern_create_radial(s * 0.4, s * 0.35, 2, s / 2.0, s / 2.0, s * 0.46);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0.55);
    // Opacity dips to 0.25 here and rises again towards the rim, which makes the bubble look
    // hollow; the off-centre inner circle adds the highlight at the upper left.
    cairo_pattern_add_color_stop_rgba(g, 0.7, 0.5, 0.8, 1, 0.25);
    cairo_pattern_add_color_stop_rgba(g, 1, 0.6, 0.9, 1, 0.6);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    cairo_set_line_width(cr, 3);
    cairo_set_source_rgba(cr, 0.85, 0.95, 1, 0.9);
    cairo_stroke(cr);
    return cv.toRgba();
}

Rgba lockIcon() {
    const int s = 96;
    Canvas cv(s, s);
    cairo_t* cr = cv.cr();
    cairo_set_line_width(cr, 10);
    cairo_arc(cr, s / 2.0, 40, 20, kPi, 2 * kPi);
    cairo_set_source_rgb(cr, 0.8, 0.8, 0.78);
    cairo_stroke(cr);
    // The body is drawn after the shackle and starts at the height of the arc's centre, so it
    // covers the shackle's lower ends.
    roundRect(cr, 18, 40, 60, 48, 8);
    verticalFill(cr, 40, 88, Rgb{1, 0.85, 0.3}, Rgb{0.8, 0.5, 0.1});
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 3);
    cairo_set_source_rgb(cr, 0.3, 0.15, 0);
    cairo_stroke(cr);
    return cv.toRgba();
}

}  // namespace

// This and the next two functions give other files access to pictures kept private above. Each
// call draws the picture again.
Rgba menuBackgroundImage() {
    return menuBackground();
}
Rgba logoImage() {
    return logo();
}
Rgba loadingIconImage() {
    return loadingIcon();
}

std::vector<NamedImage> itemFrames() {
    return {
        {"items/item_bullet_1.png", itemBullet(1)},
        {"items/item_bullet_2.png", itemBullet(2)},
        {"items/item_bullet_3.png", itemBullet(3)},
        {"items/item_missile_1.png", itemMissile()},
        {"items/item_military_1.png", itemMilitary(1)},
        {"items/item_military_2.png", itemMilitary(2)},
        {"items/item_hp.png", itemHp()},
        {"items/auto-icon.png", autoIcon()},
        {"items/item_object_frame.png", itemFrame()},
    };
}

std::vector<NamedImage> commonFrames() {
    std::vector<NamedImage> v;
    v.push_back({"ui/common/hp_bar.png", bar(100, 12, Rgb{0.5, 1.0, 0.4}, Rgb{0.1, 0.6, 0.15}, false)});
    // The background is 4 larger than the bar both ways, so a centred bar leaves 2 pixels on each
    // side.
    v.push_back({"ui/common/hp_bg.png", bar(104, 16, Rgb{0.15, 0.15, 0.18}, Rgb{0.05, 0.05, 0.07}, true)});
    v.push_back({"ui/common/menu_bg.png", menuBackground()});
    v.push_back({"ui/common/logo.png", logo()});
    v.push_back({"ui/common/loading_icon.png", loadingIcon()});
    v.push_back({"ui/common/hint_arrow.png", hintArrow()});
    v.push_back({"ui/common/panel.png", panel(640, 560, Rgb{0.12, 0.22, 0.42}, 0.95)});
    v.push_back({"ui/common/panel_small.png", panel(480, 200, Rgb{0.08, 0.12, 0.22}, 0.85)});
    const struct {
        const char* name;
        Rgb color;
    } buttons[] = {{"green", {0.25, 0.75, 0.3}},
                   {"blue", {0.2, 0.5, 0.95}},
                   {"orange", {0.95, 0.55, 0.1}},
                   {"red", {0.85, 0.2, 0.15}},
                   {"gray", {0.5, 0.52, 0.55}}};
    // The colour name becomes part of the file name, so a new table row adds a released and a
    // pressed image without further changes.
    for (const auto& b : buttons) {
        v.push_back({std::string("ui/common/btn_") + b.name + ".png", button(360, 130, b.color, false)});
        v.push_back({std::string("ui/common/btn_") + b.name + "_pressed.png", button(360, 130, b.color, true)});
    }
    // The same word picks the symbol and the file name, so it must be one that roundIconButton
    // knows.
    for (const char* k : {"close", "pause", "back"}) {
        v.push_back({std::string("ui/common/btn_") + k + ".png", roundIconButton(k, false)});
        v.push_back({std::string("ui/common/btn_") + k + "_pressed.png", roundIconButton(k, true)});
    }
    v.push_back({"ui/common/hero_plane.png", renderAircraft("F35", 14)});
    v.push_back({"ui/common/bubble.png", bubble()});
    v.push_back({"ui/common/slot_active.png", ringIcon(190, Rgb{1.0, 0.85, 0.3}, 8, false)});
    v.push_back({"ui/common/slot_button.png", slotButton(false)});
    v.push_back({"ui/common/slot_button_pressed.png", slotButton(true)});
    return v;
}

std::vector<NamedImage> uiFrames() {
    return {
        {"ui/icons/rate_icon.png", starIcon(true, 96)},
        {"ui/icons/star_empty.png", starIcon(false, 96)},
        {"ui/icons/mode_mark.png", modeMark(96)},
        {"ui/icons/default_avatar.png", avatar()},
        {"ui/icons/sound_on.png", speakerIcon(false, true)},
        {"ui/icons/sound_off.png", speakerIcon(false, false)},
        {"ui/icons/music_on.png", speakerIcon(true, true)},
        {"ui/icons/music_off.png", speakerIcon(true, false)},
        {"ui/icons/stage_entry.png", stageEntry(false)},
        {"ui/icons/mark.png", ringIcon(96, Rgb{1.0, 0.9, 0.3}, 6, true)},
        {"ui/icons/lock.png", lockIcon()},
        {"ui/icons/highlight.png", glow(96, Rgb{1.0, 1.0, 0.8})},
        {"ui/icons/stage_entry_locked.png", stageEntry(true)},
    };
}

}  // namespace assetgen
