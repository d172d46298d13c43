/*
 * Turns the command line into a ServerOptions and finds the two numbers behind the integrity word.
 * Parsing fills a local copy in a single pass and hands it over at the end, with small helpers
 * refusing number text they cannot read whole. loadSecrets is a separate step that takes the
 * secrets file's path and layers its sources from weakest to strongest: built-in values,
 * environment, then file. Failures come back as false with a message in error.
 */
#include "server/ServerOptions.h"

#include <cstdlib>
#include <fstream>

#include "game/model/ScoreProtocol.h"
#include "server/CorsPolicy.h"

#ifndef BRONTEL_SERVER_DEFAULT_CONFIG
// The build may define this itself; the fallback is a relative path, so it depends on the
// directory the server starts in.
#define BRONTEL_SERVER_DEFAULT_CONFIG "assets/data/config.json"
#endif

namespace kavro {
namespace server {

namespace {

// strtol stops at the first character it cannot use, so end must reach the terminator: "80x" stops
// at the x and is refused. A number too large for long comes back as LONG_MAX, which the range
// check then refuses under the limits used here.
bool toInt(const std::string& text, long min, long max, long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || v < min || v > max) return false;
    out = v;
    return true;
}

bool toNumber(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // Written as a negated >= so that "nan" is refused as well; a test for v < 0.0 would be false
    // for it and let it through.
    if (*end != '\0' || !(v >= 0.0)) return false;
    out = v;
    return true;
}

// Decimal or 0x-hexadecimal, 32 bits.
bool toWord(std::string text, uint32_t& out) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\t')) text.pop_back();
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.erase(0, 1);
    // strtoull accepts a minus sign and wraps the value round, so a negative number has to be
    // refused by hand.
    if (text.empty() || text[0] == '-') return false;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    // Compared before narrowing: 4294967295 passes, and 4294967296 is refused instead of becoming
    // 0.
    if (*end != '\0' || v > UINT32_MAX) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

// The defaults in this text are typed by hand, so a changed default in ServerOptions has to be
// changed here too.
const char* serverUsage() {
    return "usage: brontel-server [options]\n"
           "\n"
           "The score server of brontel: stores the game's score reports and answers its leaderboard requests\n"
           "(POST /score.php and /high_score.php; GET /health answers \"ok\").\n"
           "\n"
           "  --port P             port to listen on (default 8080; 0 picks a free one)\n"
           "  --host H             address to listen on (default 127.0.0.1; 0.0.0.0 for every interface)\n"
           "  --data-dir DIR       where the SQLite store keeps scores.db (default ./brontel-server-data)\n"
           "  --db URL             store in PostgreSQL instead, e.g. postgresql://user@host:5432/brontel;\n"
           "                       several servers may share one database\n"
           "  --config FILE        the stage configuration (data/config.json) scores are bounded by\n"
           "                       (default: the one this build packages)\n"
           "  --threads N          requests handled at once (default 64); an idle keep-alive connection\n"
           "                       holds one for up to 2 s\n"
           "  --rate R             requests per second allowed from one client address (default 20; 0 = no limit)\n"
           "  --burst B            requests one address may send at once before --rate applies (default 40)\n"
           "  --trust-forwarded-for  take the client address from X-Forwarded-For (behind a load balancer)\n"
           "  --allow-origin O     a web page that may send scores from a browser: its origin\n"
           "                       (https://host[:port]), http://host:* for any port, * for every page,\n"
           "                       none for no page (repeatable; default http://127.0.0.1:* and\n"
           "                       http://localhost:*, the game's page on this machine)\n"
           "  --address-file FILE  write the address listened on (http://host:port) to FILE once listening\n"
           "  --secrets FILE       the integrity word's values, lines \"key = N\" and \"multiplier = N\"\n"
           "                       (decimal or 0x hex); the environment's BRONTEL_SCORE_KEY and\n"
           "                       BRONTEL_SCORE_MULTIPLIER come next; else the game's built-in ones.\n"
           "                       They are never printed.\n"
           "  --quiet              log errors only, not refused requests\n"
           "  --verbose            log every request, answered or refused\n"
           "  --help               this text\n"
           "\n"
           "SIGINT or SIGTERM stops it after the requests in progress.\n";
}

// On failure out keeps what the caller had in it, and error names the option at fault.
bool parseServerOptions(const std::vector<std::string>& args, ServerOptions& out, std::string& error) {
    ServerOptions o;
    o.config = BRONTEL_SERVER_DEFAULT_CONFIG;
    bool allowGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // read it as an option. Whatever comes next is taken, dashes included: "--db --quiet" sets
        // db to "--quiet".
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        std::string v;
        long n = 0;
        // Parsing goes on after --help, so a bad option later on the line still fails the call.
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--trust-forwarded-for") {
            o.trustForwardedFor = true;
        } else if (a == "--port") {
            if (!value(v)) return false;
            if (!toInt(v, 0, 65535, n)) {
                error = "--port takes a number from 0 to 65535, not \"" + v + "\"";
                return false;
            }
            o.port = static_cast<int>(n);
        } else if (a == "--threads") {
            if (!value(v)) return false;
            if (!toInt(v, 1, 4096, n)) {
                error = "--threads takes a number from 1 to 4096, not \"" + v + "\"";
                return false;
            }
            o.threads = static_cast<int>(n);
        } else if (a == "--rate" || a == "--burst") {
            if (!value(v)) return false;
            double d = 0.0;
            if (!toNumber(v, d)) {
                error = a + " takes a number of requests, not \"" + v + "\"";
                return false;
            }
            (a == "--rate" ? o.ratePerSecond : o.burst) = d;
        } else if (a == "--allow-origin") {
            if (!value(v)) return false;
            std::string why;
            if (v != "none" && !CorsPolicy::isValidEntry(v, why)) {
                error = "--allow-origin: " + why;
                return false;
            }
            // Set for "none" too: that choice leaves the list empty on purpose, and without the
            // flag the loopback defaults would fill it again after the loop.
            allowGiven = true;
            if (v != "none") o.allowOrigins.push_back(v);
        } else if (a == "--host") {
            if (!value(o.host)) return false;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return false;
        } else if (a == "--db") {
            if (!value(o.db)) return false;
        } else if (a == "--config") {
            if (!value(o.config)) return false;
        } else if (a == "--address-file") {
            if (!value(o.addressFile)) return false;
        } else if (a == "--secrets") {
            if (!value(o.secretsFile)) return false;
        } else {
            error = "unknown option \"" + a + "\" (--help lists them)";
            return false;
        }
    }
    if (!allowGiven) o.allowOrigins = CorsPolicy::loopbackPages();
    out = o;
    return true;
}

// The outputs are filled step by step, so after a failure they may hold a mix of sources and
// should not be used.
bool loadSecrets(const std::string& secretsFile, uint32_t& key, uint32_t& multiplier, std::string& error) {
    key = kavro::ScoreProtocol::DEFAULT_KEY;
    multiplier = kavro::ScoreProtocol::DEFAULT_STAGE_MULTIPLIER;
    // A variable that is set but empty is an error, since toWord refuses empty text. A bad
    // variable fails the call even when the file would have replaced its value.
    if (const char* env = std::getenv("BRONTEL_SCORE_KEY")) {
        if (!toWord(env, key)) {
            error = "BRONTEL_SCORE_KEY is not a 32-bit number";
            return false;
        }
    }
    if (const char* env = std::getenv("BRONTEL_SCORE_MULTIPLIER")) {
        if (!toWord(env, multiplier)) {
            error = "BRONTEL_SCORE_MULTIPLIER is not a 32-bit number";
            return false;
        }
    }
    if (secretsFile.empty()) return true;
    std::ifstream in(secretsFile);
    if (!in) {
        error = secretsFile + ": cannot be read";
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // A # starts a comment wherever it stands: "key = 5 # note" is read as "key = 5 ".
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        // The \r counts as blank so that empty lines in a file with CRLF endings are skipped.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        const size_t eq = line.find('=');
        std::string name = eq == std::string::npos ? line : line.substr(0, eq);
        // With nothing before the equals sign, as in "= 5", both searches return npos: the first
        // erase empties the string, and npos + 1 wraps to 0, which is valid on an empty string.
        // The empty name then matches no target.
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t") + 1);
        // Points at the output this line sets, so toWord writes straight into it. A name given
        // twice keeps its last value, and a name the file leaves out keeps the value found
        // earlier.
        uint32_t* target = name == "key" ? &key : name == "multiplier" ? &multiplier : nullptr;
        // The line is not quoted back: it may hold the secret.
        if (!target || eq == std::string::npos || !toWord(line.substr(eq + 1), *target)) {
            error = secretsFile + ":" + std::to_string(number) +
                    ": expected \"key = N\" or \"multiplier = N\" with a 32-bit number";
            return false;
        }
    }
    return true;
}

}  // namespace server
}  // namespace kavro
