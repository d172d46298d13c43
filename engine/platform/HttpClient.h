#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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

// POST requests on a small pool of worker threads through libcurl; in a browser
// through the page's fetch (HttpClientFetch.cpp), as many at once as there would
// be workers. The callback always runs on the main thread
// (Director::runOnMainThread), failures included, and never after shutdown().
class HttpClient {
public:
    static constexpr int kWorkers = 3;  // also the most connections open to one host
    static constexpr int kWorkersPerLane = kWorkers - 1;
    static constexpr long kConnectTimeoutSeconds = 10;
    static constexpr double kDefaultTimeoutSeconds = 30.0;
    static constexpr size_t kMaxResponseBytes = 16u << 20;

    static HttpClient* getInstance();

    void send(HttpRequest request);
    // Starts the workers now rather than with the first request, whose frame would pay for them.
    void warmUp() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!stopping_ && workers_.empty()) startWorkers();
    }

    // Aborts transfers in flight, drops queued requests, joins the workers.
    // Nothing sent before is called back afterwards. send() starts afresh.
    void shutdown();

    // Requests queued, in flight, or answered with their callback still waiting for the main thread.
    size_t pendingRequests() const;

    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

private:
    HttpClient();
    void startWorkers();
    void workerLoop();
    // Lets go of a finished request and hands its answer to the main thread.
    void finish(int lane, std::function<void(const HttpResponse&)> callback, HttpResponse response);
    // The first queued request whose lane has a worker to spare; end() when none. Under mutex_.
    std::deque<HttpRequest>::iterator nextRunnable();
    int& busyIn(int lane);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<HttpRequest> queue_;
    std::vector<std::thread> workers_;
    size_t inFlight_ = 0;
    std::vector<std::pair<int, int>> laneBusy_;  // lane, requests in flight
    bool stopping_ = false;
    std::atomic<bool> abort_{false};
    // Each worker's curl multi handle, woken by shutdown(); in a browser, each transfer in flight.
    std::vector<void*> wakeups_;
    // In a browser: starts the queued requests that may go now; a fetch that ended hands its answer on.
    void startRunnable();
    static void onFetchDone(void* fetch);
    void finishFetch(void* fetch, int lane, std::function<void(const HttpResponse&)> callback, HttpResponse response);
    // Shared with every queued callback; cleared by shutdown() so late ones do nothing.
    std::shared_ptr<std::atomic<bool>> alive_;
    // Answers handed to the main thread whose callback has not run (or been dropped) yet; renewed by shutdown().
    std::shared_ptr<std::atomic<size_t>> undelivered_;
};

}  // namespace engine
