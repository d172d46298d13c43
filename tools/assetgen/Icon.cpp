/*
 * Draws the application icon with cairo at any requested size. The layers go down from back to
 * front: sea tile, white rim, island clipped to the tile, then the aircraft scaled to fit.
 * Measurements are fractions of the size, so the layout holds from small icons to large ones.
 */
#include "Icon.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "Aircraft.h"

namespace assetgen {

namespace {

// Leaves the outline as the current path for the caller to fill, stroke or clip. Cairo joins
// successive arcs with straight lines, which form the sides.
void roundedSquare(cairo_t* cr, double x, double y, double side, double radius) {
    const double r = radius, x1 = x + side, y1 = y + side;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x1 - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x1 - r, y1 - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y1 - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

}  // namespace

Rgba appIcon(int size) {
    Canvas canvas(size, size);
    cairo_t* cr = canvas.cr();
    const double s = size;
    // At size 256 the margin is 10.24 and the side 235.52.
    const double margin = s * 0.04, side = s - 2 * margin;
    // The sea, deep at the top and shallow below, as the stages scroll it.
    roundedSquare(cr, margin, margin, side, side * 0.2);
    cairo_pattern_t* sea = cairo_pattern_create_linear(0, margin, 0, margin + side);
    cairo_pattern_add_color_stop_rgb(sea, 0.0, 0.05, 0.22, 0.45);
    cairo_pattern_add_color_stop_rgb(sea, 1.0, 0.10, 0.62, 0.72);
    cairo_set_source(cr, sea);
    cairo_fill_preserve(cr);
    // The context holds its own reference to the pattern, so this one can be dropped.
    cairo_pattern_destroy(sea);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
    // At size 48 the 2% width would be 0.96, so it is raised to a full pixel.
    cairo_set_line_width(cr, std::max(1.0, s * 0.02));
    cairo_stroke(cr);
    // An island to fly over.
    cairo_save(cr);
    // The stroke consumed the path, so the tile is traced again, this time as a clip that cuts the
    // island off at the rounded corner.
    roundedSquare(cr, margin, margin, side, side * 0.2);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0.86, 0.76, 0.52);
    cairo_arc(cr, s * 0.18, s * 0.86, s * 0.26, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.36, 0.55, 0.28);
    cairo_arc(cr, s * 0.16, s * 0.9, s * 0.15, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_restore(cr);

    // The fighter, nose up, as large as the tile allows.
    const Rgba plane = renderAircraft("F35", 0);
    const Box box = opaqueBounds(plane);
    const Rgba tight = crop(plane, box);
    // Scaling uses the cropped size, so transparent borders do not shrink the plane. The longer
    // side becomes 78% of the tile: a 200x300 crop at size 256 gives a factor of about 0.61.
    const double fit = side * 0.78 / std::max(tight.width, tight.height);
    cairo_surface_t* img = surfaceFromRgba(tight);
    cairo_save(cr);
    cairo_translate(cr, (s - tight.width * fit) / 2, (s - tight.height * fit) / 2);
    cairo_scale(cr, fit, fit);
    cairo_set_source_surface(cr, img, 0, 0);
    // The filter belongs to the source pattern, so it has to be set after the source surface.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(img);
    return canvas.toRgba();
}

}  // namespace assetgen
