#pragma once

// The statements both stores run; PostgreSQL spells parameters $1.., SQLite takes them too.
namespace kavro {
namespace server {
namespace sql {

constexpr const char* TOP =
    "SELECT user_id, display_name, score FROM scores WHERE stage = $1 AND mode = $2 "
    "ORDER BY score DESC, reached_seq ASC LIMIT $3";

// Rank = the rows ahead: a higher score, or the same score reached by an earlier report.
constexpr const char* PLAYER =
    "SELECT s.display_name, s.score, (SELECT COUNT(*) FROM scores o WHERE o.stage = s.stage AND o.mode = s.mode "
    "AND (o.score > s.score OR (o.score = s.score AND o.reached_seq < s.reached_seq))) "
    "FROM scores s WHERE s.user_id = $1 AND s.stage = $2 AND s.mode = $3";

constexpr const char* COUNT = "SELECT COUNT(*) FROM scores";

// Columns of the upsert, in parameter order ($1 ... $17).
constexpr const char* COLUMNS =
    "user_id, stage, mode, score, reached_seq, display_name, country, stars, boss_times, final_scores, "
    "ip, platform, platform_id, wide_screen, reports, first_at, last_at";

// The best score stays, and with it the report that reached it first; the name and lists follow the latest.
constexpr const char* ON_CONFLICT =
    "ON CONFLICT (user_id, stage, mode) DO UPDATE SET "
    "reached_seq = CASE WHEN excluded.score > scores.score THEN excluded.reached_seq ELSE scores.reached_seq END, "
    "score = CASE WHEN excluded.score > scores.score THEN excluded.score ELSE scores.score END, "
    "display_name = excluded.display_name, country = excluded.country, stars = excluded.stars, "
    "boss_times = excluded.boss_times, final_scores = excluded.final_scores, ip = excluded.ip, "
    "platform = excluded.platform, platform_id = excluded.platform_id, wide_screen = excluded.wide_screen, "
    "reports = scores.reports + 1, last_at = excluded.last_at";

}  // namespace sql
}  // namespace server
}  // namespace kavro
