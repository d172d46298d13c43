/*
 * Reads a run's timeline from CSV text and answers questions about it. load opens the file and
 * hands it to parse, which takes all of the text or nothing; the queries then work on the stored
 * rows. Before a successful parse there are no rows, so the peaks and the damage are 0 and
 * bossStart is empty.
 */
#include "Timeline.h"

#include <algorithm>
#include <fstream>

#include "RunResult.h"

namespace balance {

namespace {

// getline cuts only the newline, so with CRLF line ends the header comparison would fail on the
// leftover '\r'.
void stripCarriageReturn(std::string& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

template <typename Field>
double peak(const std::vector<TimelineRow>& rows, Field field) {
    double best = 0;
    for (const TimelineRow& r : rows) best = std::max(best, r.*field);
    return best;
}

}  // namespace

bool Timeline::parse(std::istream& in, std::string& error) {
    rows_.clear();
    std::string line;
    if (!std::getline(in, line)) {
        error = "the timeline is empty";
        return false;
    }
    stripCarriageReturn(line);
    if (line != HEADER) {
        error = "the timeline's header is '" + line + "', not '" + HEADER + "'";
        return false;
    }
    // Collected apart and moved to rows_ at the very end, so a bad line leaves the timeline empty,
    // not half filled.
    std::vector<TimelineRow> rows;
    for (int number = 2; std::getline(in, line); ++number) {
        stripCarriageReturn(line);
        // Blank lines are skipped but still counted, which keeps number equal to the line in the
        // text.
        if (line.empty()) continue;
        auto bad = [&](const std::string& what) {
            error = "timeline line " + std::to_string(number) + ": " + what + " ('" + line + "')";
            return false;
        };
        double v[9];
        size_t n = 0, start = 0;
        for (;;) {
            const size_t comma = line.find(',', start);
            const std::string cell = line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            // Checked before v[n] is written, as v has room for 9. A comma after the ninth field
            // already fails here.
            if (n == 9) return bad("more than 9 fields");
            if (!parseNumber(cell, v[n])) return bad("'" + cell + "' is not a number");
            ++n;
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        if (n != 9) return bad("fewer than 9 fields");
        TimelineRow r{v[0], static_cast<int>(v[1]), v[2], v[3], v[4], v[5], v[6], v[7], v[8]};
        // The cast cuts 1.5 to 1, which then differs from v[1], so fractions are refused.
        if (v[1] != r.phase || r.phase < 0 || r.phase > 2) return bad("the phase is not 0, 1 or 2");
        if (!rows.empty() && r.t < rows.back().t) return bad("the time goes back");
        rows.push_back(r);
    }
    if (rows.empty()) {
        error = "the timeline has no rows";
        return false;
    }
    rows_ = std::move(rows);
    return true;
}

bool Timeline::load(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the timeline " + path;
        return false;
    }
    return parse(in, error);
}

std::optional<double> Timeline::bossStart() const {
    for (const TimelineRow& r : rows_)
        if (r.phase == 1) return r.t;
    return std::nullopt;
}

double Timeline::peakEnemies() const {
    return peak(rows_, &TimelineRow::enemies);
}
double Timeline::peakEnemyBullets() const {
    return peak(rows_, &TimelineRow::enemyBullets);
}
double Timeline::peakBullets() const {
    return peak(rows_, &TimelineRow::bullets);
}
double Timeline::damageTaken() const {
    return rows_.empty() ? 0 : rows_.back().damage;
}

}  // namespace balance
