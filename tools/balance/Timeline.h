#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace balance {

// One sample of a run's timeline: what was on screen at game time t.
struct TimelineRow {
    double t = 0;
    int phase = 0;  // 0 the normal part, 1 the boss fight, 2 ended
    double enemies = 0;
    double enemyBullets = 0;
    double bullets = 0;
    double objects = 0;
    double hp = 0;
    double damage = 0;  // taken so far
    double score = 0;
};

// The CSV brontel writes with --timeline, one row every half second of game time.
class Timeline {
public:
    static constexpr const char* HEADER = "t,phase,enemies,enemy_bullets,bullets,objects,hp,damage,score";

    // False with the reason (and the line number) when the text is not such a CSV or holds no row.
    bool parse(std::istream& in, std::string& error);
    bool load(const std::string& path, std::string& error);

    const std::vector<TimelineRow>& rows() const { return rows_; }
    // The t of the first boss-fight row: how long the normal part lasted. Empty when the boss never came.
    std::optional<double> bossStart() const;
    double peakEnemies() const;
    double peakEnemyBullets() const;
    double peakBullets() const;
    // Damage taken over the whole run (the last row's).
    double damageTaken() const;

private:
    std::vector<TimelineRow> rows_;
};

}  // namespace balance
