#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kavro {
namespace server {

// Which web pages may talk to the server from a browser (their Origin header). An entry is an origin as the
// browser sends it ("https://play.example.org"), the same with any port ("http://127.0.0.1:*"), or "*" for
// every page. The default lets the game's own page on this machine in: the loopback page `make serve-web`
// serves on whatever port it gets.
class CorsPolicy {
public:
    static std::vector<std::string> loopbackPages() { return {"http://127.0.0.1:*", "http://localhost:*"}; }

    CorsPolicy() : CorsPolicy(loopbackPages()) {}
    explicit CorsPolicy(std::vector<std::string> allowed) : allowed_(std::move(allowed)) {}

    // The value for Access-Control-Allow-Origin: the origin itself when it may come in (or "*" when every page
    // may), "" when it may not or when there is no origin (not a browser).
    std::string allowOriginFor(const std::string& origin) const;

    // What an option's value may be; false with the reason otherwise.
    static bool isValidEntry(const std::string& entry, std::string& why);

private:
    std::vector<std::string> allowed_;
};

}  // namespace server
}  // namespace kavro
