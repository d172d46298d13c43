/*
 * Carries out POST requests on worker threads with libcurl and passes the answers to the main
 * thread. send() queues a request in lanes_ and wakes a worker; workerLoop() takes one that may
 * run, perform() blocks until the transfer ends, and finish() frees the lane and posts the
 * callback. mutex_ guards the queue, the worker list and the handles to wake, and is not held
 * during a transfer. shutdown() cancels, wakes and joins the workers, then resets the state so
 * that a later send() can start new ones.
 */
#include "engine/platform/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Director.h"

namespace engine {

namespace {

struct Transfer {
    std::vector<char>* body;
    const std::atomic<bool>* abort;
    // Tells a response cut off at the size limit from other failures, since curl reports both only
    // as an error code.
    bool tooLarge = false;
};

size_t onData(char* data, size_t size, size_t count, void* user) {
    Transfer* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // Checked before the bytes are added, so the body never grows past the limit; a response of
    // exactly 16 MiB still passes.
    if (t->body->size() + n > HttpClient::kMaxResponseBytes) {
        t->tooLarge = true;
        return 0;  // makes curl fail the transfer
    }
    t->body->insert(t->body->end(), data, data + n);
    return n;
}

// Stops a transfer that is moving data when shutdown() begins.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->abort->load() ? 1 : 0;
}

HttpResponse perform(CURLM* multi, CURL* curl, const HttpRequest& req, const std::atomic<bool>& abort) {
    HttpResponse res;
    res.tag = req.tag;
    if (req.url.empty()) {
        res.errorBuffer = "no URL given";
        return res;
    }
    curl_easy_reset(curl);
    char error[CURL_ERROR_SIZE] = {};
    Transfer t{&res.responseData, &abort};
    double timeout = req.timeoutSeconds > 0.0 ? req.timeoutSeconds : HttpClient::kDefaultTimeoutSeconds;
    // Rounded up because curl reads 0 as no timeout: 0.0004 s becomes 1 ms. The default 30 s gives
    // 30000 ms with 10000 ms to connect, while a 5 s request gets 5000 ms for both.
    long timeoutMs = static_cast<long>(std::ceil(timeout * 1000.0));
    long connectMs = std::min(timeoutMs, HttpClient::kConnectTimeoutSeconds * 1000);

    curl_slist* headers = nullptr;
    for (const std::string& h : req.headers) headers = curl_slist_append(headers, h.c_str());
    headers = curl_slist_append(headers, "Expect:");  // no 100-continue round trip for larger bodies

    curl_easy_setopt(curl, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // Must come before COPYPOSTFIELDS, which otherwise measures the body with strlen and would cut
    // it at the first zero byte.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
    curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, req.body.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for timeouts
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);

    // Driven through a multi handle so shutdown() can wake the wait at once.
    CURLcode rc = CURLE_OK;
    if (curl_multi_add_handle(multi, curl) != CURLM_OK) {
        rc = CURLE_FAILED_INIT;
    } else {
        int running = 1;
        while (running) {
            if (curl_multi_perform(multi, &running) != CURLM_OK) break;
            if (!running) break;
            if (abort.load()) {
                rc = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            // Sleeps until there is socket activity, a wakeup or one second has passed. curl
            // remembers a wakeup sent before the wait begins, so a shutdown() between the abort
            // check and this call is not missed.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            // The transfer's own result counts only if nothing failed earlier, so an abort keeps
            // its code.
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == curl && rc == CURLE_OK) rc = msg->data.result;
        }
        curl_multi_remove_handle(multi, curl);
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &res.responseCode);
    // curl does not copy the header list, so it is freed only once the transfer is over.
    curl_slist_free_all(headers);

    if (rc != CURLE_OK) {
        if (t.tooLarge)
            res.errorBuffer = "response from " + req.url + " is larger than the limit";
        else
            res.errorBuffer = req.url + ": " + (error[0] ? error : curl_easy_strerror(rc));
        // A failed transfer gives up its partial body, whereas an HTTP error status below keeps
        // the body the server sent.
        res.responseData.clear();
        return res;
    }
    if (res.responseCode < 200 || res.responseCode >= 300) {
        res.errorBuffer = req.url + ": HTTP status " + std::to_string(res.responseCode);
        return res;
    }
    res.succeed = true;
    return res;
}

}  // namespace

HttpClient::HttpClient() {
    // The director must outlive us: static objects are destroyed in reverse order of construction.
    Director::getInstance();
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

HttpClient::~HttpClient() {
    // Joins the workers first, so none still uses curl during the global cleanup.
    shutdown();
    curl_global_cleanup();
}

void HttpClient::startWorkers() {
    // Callers hold mutex_, so a new worker waits at its first lock until they let go.
    for (int i = 0; i < kWorkers; ++i) workers_.emplace_back([this] { workerLoop(); });
}

void HttpClient::send(HttpRequest request) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;  // shutting down: nothing sent now would be called back
    if (workers_.empty()) startWorkers();
    lanes_.push(std::move(request));
    wake_.notify_one();
}

void HttpClient::finish(int lane, std::function<void(const HttpResponse&)> callback, HttpResponse response) {
    Director* director = callback ? Director::peekInstance() : nullptr;
    std::function<void()> delivery;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Without a callback or a director, or during shutdown, the lane is still freed but no
        // task comes back.
        delivery = lanes_.finish(lane, std::move(callback), std::move(response), director && !stopping_);
    }
    // A request held back for its lane may go now.
    wake_.notify_all();
    // Posted with mutex_ released. If shutdown() slips in before this, the task still runs but
    // skips the callback.
    if (delivery) director->runOnMainThread(std::move(delivery));
}

void HttpClient::workerLoop() {
    CURL* curl = curl_easy_init();
    CURLM* multi = curl_multi_init();
    // One connection kept per worker: the connections to a host never exceed the worker count.
    if (multi) curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, 1L);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (multi) wakeups_.push_back(multi);
    }
    for (;;) {
        HttpRequest req;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || lanes_.runnable(); });
            if (stopping_) break;
            // take() cannot come back empty here: the wait saw a runnable request and the lock has
            // been held since.
            req = std::move(*lanes_.take());
        }
        HttpResponse res;
        if (curl && multi) {
            res = perform(multi, curl, req, abort_);
        } else {
            res.tag = req.tag;
            res.errorBuffer = "cannot start a transfer for " + req.url;
        }
        finish(req.lane, std::move(req.callback), std::move(res));
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taken off the list under the lock before the handle is freed, so shutdown() never wakes
        // a dead one.
        wakeups_.erase(std::remove(wakeups_.begin(), wakeups_.end(), multi), wakeups_.end());
    }
    if (curl) curl_easy_cleanup(curl);
    if (multi) curl_multi_cleanup(multi);
}

void HttpClient::shutdown() {
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        lanes_.cancel();
        // Swapped out so the joins below run without mutex_, which the workers need in finish()
        // and on their way out. It also leaves workers_ empty, which makes the next send() start a
        // new set.
        workers.swap(workers_);
        // Set before the wakeups, so a worker that wakes finds it and gives up its transfer.
        abort_ = true;
        for (void* multi : wakeups_) curl_multi_wakeup(static_cast<CURLM*>(multi));
    }
    wake_.notify_all();
    for (std::thread& t : workers) t.join();
    std::lock_guard<std::mutex> lock(mutex_);
    // Cleared only after the joins; sooner, a worker could miss the stop and wait for ever.
    stopping_ = false;
    abort_ = false;
    lanes_.reset();
}

size_t HttpClient::pendingRequests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lanes_.pending();
}

}  // namespace engine
