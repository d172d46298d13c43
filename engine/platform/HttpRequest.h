#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

struct HttpResponse {
    bool succeed = false;   // transfer done and status 2xx
    long responseCode = 0;  // 0 when no status arrived (no server, time-out)
    std::vector<char> responseData;
    std::string errorBuffer;  // why it failed; empty on success
    std::string tag;
};

struct HttpRequest {
    std::string url;
    std::string body;
    std::string tag;
    std::vector<std::string> headers;  // "Name: value"
    double timeoutSeconds = 30.0;      // whole transfer; <= 0 means the default
    // Requests of one lane never hold every worker, so a request of another lane is not held up behind
    // slow ones (a hanging leaderboard behind which a score report would wait).
    int lane = 0;
    std::function<void(const HttpResponse&)> callback;
};

}  // namespace engine
