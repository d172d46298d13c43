#include "engine/render/TextureCache.h"

#include <SDL.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

std::string resolve(const std::string& path) {
    if (path.empty()) return path;
    std::string full = FileUtils::getInstance().fullPathForFilename(path);
    return full.empty() ? path : full;
}

void logLine(const std::string& message) {
    Log::warning("%s", message.c_str());
}

}  // namespace

// Shared with queued main-thread tasks, so a task that outlives the cache finds
// its state (and the workers) still valid.
struct TextureCache::Impl {
    struct Job {
        std::string key;  // resolved path
        uint64_t seq = 0;
    };
    struct Result {
        std::string key;
        std::shared_ptr<Image> image;
        std::shared_ptr<std::string> error;
    };

    // Main thread only.
    std::unordered_map<std::string, RefPtr<Texture>> textures;
    std::unordered_map<std::string, std::vector<std::function<void(Texture*)>>> waiting;
    size_t pendingDeliveries = 0;
    bool decodePixels = true;

    // Worker side. Several workers decode at once; results are handed to the main thread
    // in the order they were asked for, as one worker did.
    std::mutex mutex;
    std::condition_variable wake, idle;
    std::deque<Job> jobs;
    std::map<uint64_t, Result> finished;  // decoded, waiting for an earlier request
    uint64_t nextSeq = 0, nextPost = 0;
    int busy = 0;
    bool stopping = false;
    bool pixels = true;  // decodePixels, as the workers read it
    std::vector<std::thread> workers;

    static int workerCount() {
        unsigned n = std::thread::hardware_concurrency();
        return static_cast<int>(std::clamp(n, 2u, 4u));
    }

    void startWorkers(const std::shared_ptr<Impl>& self) {
        if (!workers.empty()) return;
        std::weak_ptr<Impl> weak = self;
        for (int i = 0; i < workerCount(); ++i) workers.emplace_back([this, weak] { run(weak); });
    }

    void run(std::weak_ptr<Impl> weak) {
        for (;;) {
            Job job;
            bool withPixels = true;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [this] { return stopping || !jobs.empty(); });
                if (stopping) break;
                job = std::move(jobs.front());
                jobs.pop_front();
                withPixels = pixels;
                ++busy;
            }
            decode(weak, job, withPixels);
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            idle.notify_all();
        }
        SDL_TLSCleanup();  // SDL_image's error text lives in this thread's storage
    }

    void decode(const std::weak_ptr<Impl>& weak, const Job& job, bool withPixels) {
        auto image = std::make_shared<Image>();
        auto error = std::make_shared<std::string>();
        bool ok = withPixels ? image->loadFile(job.key, *error) : image->loadSize(job.key, *error);
        std::lock_guard<std::mutex> lock(mutex);
        finished[job.seq] = Result{job.key, ok ? image : nullptr, error};
        for (auto it = finished.find(nextPost); it != finished.end(); it = finished.find(nextPost)) {
            post(weak, it->second.key, std::move(it->second.image), std::move(it->second.error));
            finished.erase(it);
            ++nextPost;
        }
        --busy;
        if (jobs.empty() && busy == 0) idle.notify_all();
    }

    // One thread (a browser page): the oldest job is decoded by a main-thread task of its own.
    void decodeNext(const std::weak_ptr<Impl>& weak) {
        if (stopping || jobs.empty()) return;
        Job job = std::move(jobs.front());
        jobs.pop_front();
        ++busy;
        decode(weak, job, pixels);
    }

    // Runs the completion on the main thread; if the task is dropped unrun
    // (director reset), the waiting callbacks are forgotten so the key can load again.
    struct Delivery {
        std::weak_ptr<Impl> impl;
        std::string key;
        std::shared_ptr<Image> image;
        std::shared_ptr<std::string> error;
        bool done = false;
        ~Delivery() {
            if (done) return;
            if (auto p = impl.lock()) p->finish(key, nullptr, nullptr, false);
        }
    };

    static void post(const std::weak_ptr<Impl>& weak, const std::string& key, std::shared_ptr<Image> image,
                     std::shared_ptr<std::string> error) {
        Director* director = Director::peekInstance();
        if (!director) return;
        auto d = std::make_shared<Delivery>();
        d->impl = weak;
        d->key = key;
        d->image = std::move(image);
        d->error = std::move(error);
        // Moved all the way into the queue: the worker keeps no reference, so the
        // delivery always dies on the main thread.
        director->runOnMainThread([d = std::move(d)] {
            d->done = true;
            if (auto p = d->impl.lock()) p->finish(d->key, d->image.get(), d->error.get(), true);
        });
    }

    void finish(const std::string& key, Image* image, const std::string* error, bool deliver) {
        auto it = waiting.find(key);
        if (it == waiting.end()) return;
        std::vector<std::function<void(Texture*)>> callbacks = std::move(it->second);
        waiting.erase(it);
        pendingDeliveries -= callbacks.size() <= pendingDeliveries ? callbacks.size() : pendingDeliveries;
        if (!deliver) return;
        RefPtr<Texture> texture;
        auto found = textures.find(key);
        if (found != textures.end()) {
            texture = found->second;
        } else if (image) {
            texture = make(std::move(*image), key);
            textures[key] = texture;
            // On the GPU now, while the loading screen is up, rather than at the first frame that draws it.
            if (Director* director = Director::peekInstance())
                if (Renderer* renderer = director->getRenderer()) renderer->prepareTexture(texture.get());
        } else if (error) {
            logLine(*error);
        }
        for (auto& cb : callbacks)
            if (cb) cb(texture.get());
    }

    // A picture from a file: its CPU copy goes once it is on the GPU (the file can give it back).
    static Texture* make(Image&& image, const std::string& key) {
        Texture* t = image.pixels().empty() ? Texture::createSized(image.width(), image.height())
                                            : Texture::create(std::move(image));
        t->setKey(key);
        t->setReleasesPixelsAfterUpload(true);
        return t;
    }

    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
            jobs.clear();
        }
        wake.notify_all();
        for (std::thread& w : workers)
            if (w.joinable()) w.join();
        workers.clear();
    }
};

TextureCache& TextureCache::getInstance() {
    // The director outlives the cache: it is created first, so it is destroyed last.
    Director::getInstance();
    static TextureCache instance;
    return instance;
}

TextureCache::TextureCache() : impl_(std::make_shared<Impl>()) {}

TextureCache::~TextureCache() {
    impl_->stop();
    impl_->textures.clear();
    impl_->waiting.clear();
}

Texture* TextureCache::addImage(const std::string& path) {
    if (path.empty()) return nullptr;
    auto direct = impl_->textures.find(path);
    if (direct != impl_->textures.end()) return direct->second.get();
    std::string key = resolve(path);
    auto it = impl_->textures.find(key);
    if (it != impl_->textures.end()) return it->second.get();
    Image image;
    std::string error;
    if (!(impl_->decodePixels ? image.loadFile(key, error) : image.loadSize(key, error))) {
        logLine(error);
        return nullptr;
    }
    Texture* t = Impl::make(std::move(image), key);
    impl_->textures[key] = t;
    return t;
}

Texture* TextureCache::addImage(const Image& image, const std::string& key) {
    auto it = impl_->textures.find(key);
    if (it != impl_->textures.end()) return it->second.get();
    if (image.width() <= 0 || image.height() <= 0) {
        logLine("texture '" + key + "': empty image");
        return nullptr;
    }
    Texture* t = Texture::create(image);
    t->setKey(key);
    impl_->textures[key] = t;
    return t;
}

void TextureCache::addImageAsync(const std::string& path, std::function<void(Texture*)> callback) {
    std::string key = resolve(path);
    if (impl_->textures.count(path)) key = path;
    auto& list = impl_->waiting[key];
    list.push_back(std::move(callback));
    ++impl_->pendingDeliveries;
    if (list.size() > 1) return;  // one decode serves every request for the key
    const std::shared_ptr<Impl>& self = impl_;
    if (impl_->textures.count(key)) {
        // Already loaded: still completes in a later frame, like a real load.
        Impl::post(self, key, nullptr, nullptr);
        return;
    }
#if BRONTEL_THREADS
    impl_->startWorkers(self);
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->jobs.push_back(Impl::Job{key, impl_->nextSeq++});
    }
    impl_->wake.notify_one();
#else
    impl_->jobs.push_back(Impl::Job{key, impl_->nextSeq++});
    Director::getInstance()->runOnMainThread([weak = std::weak_ptr<Impl>(self)] {
        if (auto impl = weak.lock()) impl->decodeNext(weak);
    });
#endif
}

Texture* TextureCache::getTextureForKey(const std::string& keyOrPath) const {
    auto it = impl_->textures.find(keyOrPath);
    if (it == impl_->textures.end()) it = impl_->textures.find(resolve(keyOrPath));
    return it == impl_->textures.end() ? nullptr : it->second.get();
}

void TextureCache::removeTextureForKey(const std::string& keyOrPath) {
    if (impl_->textures.erase(keyOrPath) == 0) impl_->textures.erase(resolve(keyOrPath));
}

void TextureCache::removeAllTextures() {
    impl_->textures.clear();
}

size_t TextureCache::size() const {
    return impl_->textures.size();
}

size_t TextureCache::pendingLoads() const {
    return impl_->pendingDeliveries;
}

void TextureCache::waitForWorker() {
#if !BRONTEL_THREADS
    while (!impl_->jobs.empty()) impl_->decodeNext(impl_);
#endif
    std::unique_lock<std::mutex> lock(impl_->mutex);
    impl_->idle.wait(lock, [this] { return impl_->stopping || (impl_->jobs.empty() && impl_->busy == 0); });
}

void TextureCache::setDecodesPixels(bool on) {
    impl_->decodePixels = on;
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->pixels = on;
}

bool TextureCache::decodesPixels() const {
    return impl_->decodePixels;
}

}  // namespace engine
