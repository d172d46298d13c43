#include "server/CorsPolicy.h"

namespace kavro {
namespace server {

namespace {

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool allDigits(const std::string& s, size_t from) {
    if (from >= s.size()) return false;
    for (size_t i = from; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

bool matches(const std::string& entry, const std::string& origin) {
    if (entry == origin) return true;
    // "scheme://host:*": that host on any port, and never a longer host that merely starts the same.
    if (entry.size() > 2 && entry.compare(entry.size() - 2, 2, ":*") == 0) {
        const std::string base = entry.substr(0, entry.size() - 1);  // keeps the ':'
        if (origin == base.substr(0, base.size() - 1)) return true;  // the scheme's own port
        return startsWith(origin, base) && allDigits(origin, base.size());
    }
    return false;
}

}  // namespace

std::string CorsPolicy::allowOriginFor(const std::string& origin) const {
    // "null" is what sandboxed frames and local files send: no page anyone can vouch for.
    if (origin.empty() || origin == "null") return "";
    for (const std::string& entry : allowed_) {
        if (entry == "*") return "*";
        if (matches(entry, origin)) return origin;
    }
    return "";
}

bool CorsPolicy::isValidEntry(const std::string& entry, std::string& why) {
    if (entry == "*") return true;
    const bool http = startsWith(entry, "http://"), https = startsWith(entry, "https://");
    const size_t hostAt = http ? 7 : https ? 8 : 0;
    if (!hostAt || entry.size() == hostAt) {
        why = "\"" + entry + "\" is not an origin (http(s)://host[:port], host:* for any port, or *)";
        return false;
    }
    if (entry.find('/', hostAt) != std::string::npos) {
        why = "\"" + entry + "\" has a path; an origin is scheme, host and port only";
        return false;
    }
    return true;
}

}  // namespace server
}  // namespace kavro
