/*
 * Draws one PNG with three panels stacked over a shared time axis. It first finds the end of the
 * time axis over all series, then draws the title and legend, then for each panel the grid, frame,
 * label and clipped curves. A series without a timeline gets no curve but keeps its index, so
 * colours in the legend and the panels agree. Cairo keeps colour, line width and dash from one
 * call to the next, so the steps set what they need and switch the dash off after use.
 */
#include "StageChart.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace balance {

namespace {

constexpr int WIDTH = 900;
constexpr int HEIGHT = 420;
constexpr double QUARTER_TURN = 1.5707963267948966;
// Margins in pixels around the panels, and the gap between them; as doubles they also keep the
// panel height from being cut to a whole number.
constexpr double LEFT = 78, RIGHT = 18, TOP = 44, BOTTOM = 46, GAP = 20;

struct Rgb {
    double r, g, b;
};
const Rgb COLOURS[] = {{0.12, 0.40, 0.80}, {0.85, 0.22, 0.16}, {0.15, 0.60, 0.25}, {0.55, 0.30, 0.70}};

// The member pointer lets the same drawing loop serve any column. The panel count is taken from
// the size of the table, so a new entry makes the others shrink to fit.
struct Panel {
    const char* label;
    double TimelineRow::*field;
};
const Panel PANELS[] = {{"enemies", &TimelineRow::enemies},
                        {"enemy bullets", &TimelineRow::enemyBullets},
                        {"damage taken", &TimelineRow::damage}};

// A round step (1, 2 or 5 times a power of ten) that cuts 0..top into about `parts` pieces.
double niceStep(double top, int parts) {
    // With no data or only zeros the step is 1, which keeps log10 away from 0.
    if (top <= 0) return 1;
    // For a top of 95 and 8 parts raw is 11.875 and power is 10; 1 × 10 is too small, so the step
    // is 20.
    const double raw = top / parts;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (raw <= m * power) return m * power;
    // Reached when raw lies above 5 times the power: a top of 56 in 8 parts gives 7, and the step
    // becomes 10.
    return 10 * power;
}

std::string tickText(double v) {
    char text[32];
    std::snprintf(text, sizeof text, v == std::floor(v) ? "%.0f" : "%.1f", v);
    return text;
}

void text(cairo_t* cr, const std::string& s, double x, double y, double size, double alignX,
          cairo_font_weight_t weight = CAIRO_FONT_WEIGHT_NORMAL) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, weight);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    cairo_move_to(cr, x - alignX * e.x_advance, y);
    cairo_show_text(cr, s.c_str());
}

void colour(cairo_t* cr, size_t i) {
    // The colours repeat after the last one, so a fifth series looks like the first.
    const Rgb& c = COLOURS[i % (sizeof COLOURS / sizeof COLOURS[0])];
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

void bossDash(cairo_t* cr) {
    const double dash[] = {5, 4};
    cairo_set_dash(cr, dash, 2, 0);
}

}  // namespace

bool writeStageChart(const std::string& path, const std::string& title, const std::vector<ChartSeries>& series,
                     std::string& error) {
    double tMax = 0;
    for (const ChartSeries& s : series)
        if (s.timeline)
            for (const TimelineRow& r : s.timeline->rows()) tMax = std::max(tMax, r.t);
    const double tStep = niceStep(tMax, 8);
    // Rounds up to a whole step, so 95 s with a step of 20 gives an axis to 100. The result is
    // never below one step, which keeps px() from dividing by 0 when there are no rows.
    tMax = std::max(tStep, std::ceil(tMax / tStep) * tStep);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, WIDTH, HEIGHT);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);

    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    text(cr, title, LEFT, 26, 16, 0, CAIRO_FONT_WEIGHT_BOLD);
    // The legend, right-aligned on the title's line.
    double x = WIDTH - RIGHT;
    // Runs from the last index down to 0, with the extra index standing for the boss entry.
    // Drawing goes from right to left, so the legend reads in series order and ends with the boss.
    // The test comes before the decrement because size_t cannot go below 0.
    for (size_t i = series.size() + 1; i-- > 0;) {
        const bool boss = i == series.size();
        const std::string label = boss                 ? "boss arrives"
                                  : series[i].timeline ? series[i].label
                                                       : series[i].label + " (run failed)";
        // The font must be set before measuring, with the same face and size that text() uses
        // below, or the entries would not line up.
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 12);
        cairo_text_extents_t e;
        cairo_text_extents(cr, label.c_str(), &e);
        x -= e.x_advance;
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        text(cr, label, x, 26, 12, 0);
        // Room for a sample line of 24 pixels and a gap of 6 before the label.
        x -= 30;
        if (boss) {
            cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
            bossDash(cr);
            cairo_move_to(cr, x + 12, 14);
            cairo_line_to(cr, x + 12, 30);
        } else {
            colour(cr, i);
            cairo_move_to(cr, x, 22);
            cairo_line_to(cr, x + 24, 22);
        }
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        x -= 18;
    }

    const int panels = static_cast<int>(sizeof PANELS / sizeof PANELS[0]);
    const double plotW = WIDTH - LEFT - RIGHT;
    // With three panels this is (420 - 44 - 46 - 40) / 3, about 96.7 pixels each.
    const double panelH = (HEIGHT - TOP - BOTTOM - GAP * (panels - 1)) / panels;
    for (int p = 0; p < panels; ++p) {
        const Panel& panel = PANELS[p];
        const double top = TOP + p * (panelH + GAP);
        const double bottom = top + panelH;
        // Each panel has its own scale, shared by all series so that their curves can be compared.
        double yMax = 0;
        for (const ChartSeries& s : series)
            if (s.timeline)
                for (const TimelineRow& r : s.timeline->rows()) yMax = std::max(yMax, r.*panel.field);
        const double yStep = niceStep(yMax, 3);
        // A peak of 47 gives a step of 20 and an axis to 60; without data the axis runs to 1, so
        // py() never divides by 0.
        yMax = std::max(yStep, std::ceil(yMax / yStep) * yStep);
        auto px = [&](double t) { return LEFT + t / tMax * plotW; };
        // Subtracts from the bottom because y grows downwards in cairo.
        auto py = [&](double v) { return bottom - v / yMax * panelH; };

        // Grid and ticks.
        cairo_set_line_width(cr, 1);
        // The small slack keeps the top line when repeated adding of a step such as 0.1 ends a
        // hair above yMax.
        for (double v = 0; v <= yMax + 1e-9; v += yStep) {
            cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
            // The half pixel centres a line of width 1 on a pixel row, so it is not smeared over
            // two.
            cairo_move_to(cr, LEFT, std::round(py(v)) + 0.5);
            cairo_line_to(cr, LEFT + plotW, std::round(py(v)) + 0.5);
            cairo_stroke(cr);
            cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
            text(cr, tickText(v), LEFT - 6, py(v) + 4, 10, 1);
        }
        for (double t = 0; t <= tMax + 1e-9; t += tStep) {
            cairo_set_source_rgb(cr, 0.93, 0.93, 0.93);
            cairo_move_to(cr, std::round(px(t)) + 0.5, top);
            cairo_line_to(cr, std::round(px(t)) + 0.5, bottom);
            cairo_stroke(cr);
            // The panels share the time axis, so only the lowest one gets the numbers.
            if (p == panels - 1) {
                cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
                text(cr, tickText(t), px(t), bottom + 14, 10, 0.5);
            }
        }
        cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
        cairo_rectangle(cr, LEFT + 0.5, top + 0.5, plotW - 1, panelH - 1);
        cairo_stroke(cr);
        // The panel's quantity, up the left side.
        cairo_save(cr);
        // Moves the origin to the middle of the panel's left side and turns it, so the label drawn
        // at 0, 0 reads upwards; the restore undoes both.
        cairo_translate(cr, 22, (top + bottom) / 2);
        cairo_rotate(cr, -QUARTER_TURN);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        text(cr, panel.label, 0, 0, 12, 0.5);
        cairo_restore(cr);

        cairo_save(cr);
        // A clip can only be narrowed, so the save and restore around it are what give the next
        // panel its full area.
        cairo_rectangle(cr, LEFT, top, plotW, panelH);
        cairo_clip(cr);
        for (size_t i = 0; i < series.size(); ++i) {
            const Timeline* tl = series[i].timeline;
            if (!tl) continue;
            colour(cr, i);
            // Drawn in the series' own colour, as easy and hard may reach the boss at different
            // times.
            if (const auto boss = tl->bossStart()) {
                bossDash(cr);
                cairo_set_line_width(cr, 1.5);
                cairo_move_to(cr, px(*boss), top);
                cairo_line_to(cr, px(*boss), bottom);
                cairo_stroke(cr);
                cairo_set_dash(cr, nullptr, 0, 0);
            }
            // The first row sets the start of the curve and the others extend it; a timeline
            // without rows leaves the path empty and draws nothing.
            bool first = true;
            for (const TimelineRow& r : tl->rows()) {
                if (first)
                    cairo_move_to(cr, px(r.t), py(r.*panel.field));
                else
                    cairo_line_to(cr, px(r.t), py(r.*panel.field));
                first = false;
            }
            cairo_set_line_width(cr, 1.5);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_stroke(cr);
        }
        cairo_restore(cr);
    }
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    text(cr, "game time (s)", LEFT + plotW / 2, HEIGHT - 8, 12, 0.5);

    // The surface is held by its own reference, so it outlives the context and is released only
    // after the file is written. The status is a plain value and can still be read then.
    cairo_destroy(cr);
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = "cannot write " + path + ": " + cairo_status_to_string(status);
        return false;
    }
    return true;
}

}  // namespace balance
