#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/platform/HttpLanes.h"
#include "engine/platform/HttpRequest.h"

namespace engine {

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

    static HttpClient* getInstance() {
        static HttpClient instance;
        return &instance;
    }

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

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    HttpLanes lanes_{kWorkers, kWorkersPerLane};  // natively under mutex_
    std::vector<std::thread> workers_;
    bool stopping_ = false;
    std::atomic<bool> abort_{false};
    // Each worker's curl multi handle, woken by shutdown(); in a browser, each transfer in flight.
    std::vector<void*> wakeups_;
    // In a browser: starts the queued requests that may go now; a fetch that ended hands its answer on.
    void startRunnable();
    static void onFetchDone(void* fetch);
    void finishFetch(void* fetch, int lane, std::function<void(const HttpResponse&)> callback, HttpResponse response);
};

}  // namespace engine
