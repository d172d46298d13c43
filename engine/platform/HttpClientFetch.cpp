// HttpClient in a browser: the page's fetch instead of worker threads and libcurl. Everything happens on the
// main thread; answers still reach their callback through the main-thread queue, as natively.
#include <emscripten/fetch.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "engine/core/Director.h"
#include "engine/platform/HttpClient.h"

namespace engine {

namespace {

// One request on its way; owned by the fetch's userData until the fetch ends.
struct Transfer {
    HttpClient* client = nullptr;
    int lane = 0;
    std::string url;
    std::string body;
    std::vector<std::string> headerText;  // names and values, kept alive for the fetch
    std::vector<const char*> headers;
    std::string tag;
    std::function<void(const HttpResponse&)> callback;
    bool dropped = false;  // shutdown() came first: the answer goes nowhere
};

// "Name: value" into the name and value the fetch wants.
void splitHeader(const std::string& line, std::vector<std::string>& out) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return;
    size_t start = colon + 1;
    while (start < line.size() && line[start] == ' ') ++start;
    out.push_back(line.substr(0, colon));
    out.push_back(line.substr(start));
}

}  // namespace

HttpClient::HttpClient() {
    // The director must outlive us: static objects are destroyed in reverse order of construction.
    Director::getInstance();
}

HttpClient::~HttpClient() {
    shutdown();
}

void HttpClient::startWorkers() {}

void HttpClient::workerLoop() {}

void HttpClient::send(HttpRequest request) {
    if (stopping_) return;
    lanes_.push(std::move(request));
    startRunnable();
}

namespace {

HttpResponse responseOf(emscripten_fetch_t* f, const Transfer& t) {
    HttpResponse res;
    res.tag = t.tag;
    res.responseCode = f->status == static_cast<unsigned short>(-1) ? 0 : f->status;
    if (f->numBytes > HttpClient::kMaxResponseBytes) {
        res.responseCode = f->status;
        res.errorBuffer = "response from " + t.url + " is larger than the limit";
        return res;
    }
    if (res.responseCode == 0) {
        // The browser tells no more than that (no server, refused by CORS, timed out).
        res.errorBuffer = t.url + ": " + (f->statusText[0] ? std::string(f->statusText) : "the request failed");
        return res;
    }
    if (f->data && f->numBytes > 0) res.responseData.assign(f->data, f->data + f->numBytes);
    if (res.responseCode < 200 || res.responseCode >= 300) {
        res.errorBuffer = t.url + ": HTTP status " + std::to_string(res.responseCode);
        return res;
    }
    res.succeed = true;
    return res;
}

}  // namespace

void HttpClient::onFetchDone(void* fetch) {
    emscripten_fetch_t* f = static_cast<emscripten_fetch_t*>(fetch);
    Transfer* t = static_cast<Transfer*>(f->userData);
    HttpResponse res = responseOf(f, *t);
    emscripten_fetch_close(f);
    HttpClient* client = t->client;
    const bool dropped = t->dropped;
    std::unique_ptr<Transfer> owned(t);
    if (dropped) return;
    client->finishFetch(f, owned->lane, std::move(owned->callback), std::move(res));
}

void HttpClient::finishFetch(void* fetch, int lane, std::function<void(const HttpResponse&)> callback,
                             HttpResponse response) {
    wakeups_.erase(std::remove(wakeups_.begin(), wakeups_.end(), fetch), wakeups_.end());
    finish(lane, std::move(callback), std::move(response));
    startRunnable();
}

void HttpClient::finish(int lane, std::function<void(const HttpResponse&)> callback, HttpResponse response) {
    Director* director = callback ? Director::peekInstance() : nullptr;
    auto delivery = lanes_.finish(lane, std::move(callback), std::move(response), director && !stopping_);
    if (delivery) director->runOnMainThread(std::move(delivery));
}

void HttpClient::startRunnable() {
    while (std::optional<HttpRequest> next = lanes_.take()) {
        HttpRequest req = std::move(*next);
        if (req.url.empty()) {
            HttpResponse res;
            res.tag = req.tag;
            res.errorBuffer = "no URL given";
            finish(req.lane, std::move(req.callback), std::move(res));
            continue;
        }
        auto t = std::make_unique<Transfer>();
        t->client = this;
        t->lane = req.lane;
        t->url = req.url;
        t->body = std::move(req.body);
        t->tag = req.tag;
        t->callback = std::move(req.callback);
        for (const std::string& h : req.headers) splitHeader(h, t->headerText);
        for (const std::string& h : t->headerText) t->headers.push_back(h.c_str());
        t->headers.push_back(nullptr);

        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strcpy(attr.requestMethod, "POST");
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        attr.requestHeaders = t->headers.data();
        attr.requestData = t->body.data();
        attr.requestDataSize = t->body.size();
        const double timeout = req.timeoutSeconds > 0.0 ? req.timeoutSeconds : kDefaultTimeoutSeconds;
        attr.timeoutMSecs = static_cast<unsigned long>(std::ceil(timeout * 1000.0));
        attr.onsuccess = [](emscripten_fetch_t* f) { onFetchDone(f); };
        attr.onerror = [](emscripten_fetch_t* f) { onFetchDone(f); };
        attr.userData = t.get();
        Transfer* raw = t.release();
        emscripten_fetch_t* f = emscripten_fetch(&attr, raw->url.c_str());
        if (f) wakeups_.push_back(f);
    }
}

void HttpClient::shutdown() {
    stopping_ = true;
    lanes_.cancel();
    // A fetch in flight cannot be taken back safely here: its answer is dropped when it comes.
    for (void* f : wakeups_) static_cast<Transfer*>(static_cast<emscripten_fetch_t*>(f)->userData)->dropped = true;
    wakeups_.clear();
    stopping_ = false;
    lanes_.reset();
}

size_t HttpClient::pendingRequests() const {
    return lanes_.pending();
}

}  // namespace engine
