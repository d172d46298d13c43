/*
 * Drives the engine by counting frames. After open(), each frame has pollEvents() send the touches
 * due, present() finish the frame's timing and waitNextFrame() move frame_, clock_ and the audio
 * on together. Pixel decoding is a setting of the shared texture cache, so it is switched off in
 * open() and put back by close() or the destructor.
 */
#include "engine/backends/headless/HeadlessBackend.h"

#include "engine/backends/headless/HeadlessAudio.h"
#include "engine/core/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/TextureCache.h"

namespace engine {

HeadlessBackend::HeadlessBackend()
    : renderer_(std::make_unique<NullRenderer>()), audio_(std::make_unique<HeadlessAudio>()) {
    // Nobody sees a headless frame: the scene is simulated, not drawn.
    renderer_->setDrawsFrames(false);
}

// Covers a backend that was never closed; after close() both calls do nothing.
HeadlessBackend::~HeadlessBackend() {
    frameTimes_.write();
    restorePixels();
}

bool HeadlessBackend::open(const BackendConfig& config, std::string& error) {
    frameTime_ = config.fixedFrameTime > 0.f ? config.fixedFrameTime : 1.f / 60.f;
    frameSize_ = Size(static_cast<float>(config.windowWidth), static_cast<float>(config.windowHeight));
    // A bad script fails here, before this call has changed the texture cache.
    if (!config.touchScriptPath.empty() && !script_.loadFile(config.touchScriptPath, error)) return false;
    clock_ = 0.0;
    frame_ = 0;
    // Nothing here reads pixels: pictures give their sizes, so sprites and hit boxes match the desktop's.
    if (!pixelsOff_) {
        // Saved only while pixelsOff_ is false: a second open() without close() would otherwise
        // save the false set here and lose the earlier setting.
        pixelsWereDecoded_ = TextureCache::getInstance().decodesPixels();
        TextureCache::getInstance().setDecodesPixels(false);
        pixelsOff_ = true;
    }
    return true;
}

void HeadlessBackend::restorePixels() {
    if (!pixelsOff_) return;
    TextureCache::getInstance().setDecodesPixels(pixelsWereDecoded_);
    pixelsOff_ = false;
}

void HeadlessBackend::close() {
    frameTimes_.write();
    restorePixels();
    audio_->shutdown();
}

Renderer* HeadlessBackend::renderer() {
    return renderer_.get();
}

AudioBackend* HeadlessBackend::audio() {
    return audio_.get();
}

bool HeadlessBackend::pollEvents() {
    // Timing starts before the touches go out, so their handlers count towards the frame.
    frameTimes_.beginFrame();
    EventDispatcher& ed = EventDispatcher::getInstance();
    script_.forFrame(frame_, [&](const ScriptedTouch& t) {
        switch (t.phase) {
            case TouchPhase::BEGAN:
                ed.touchBegan(t.id, t.location);
                break;
            case TouchPhase::MOVED:
                ed.touchMoved(t.id, t.location);
                break;
            case TouchPhase::ENDED:
                ed.touchEnded(t.id, t.location);
                break;
            case TouchPhase::CANCELLED:
                ed.touchCancelled(t.id, t.location);
                break;
        }
    });
    return true;
}

void HeadlessBackend::present() {
    if (frameTimes_.enabled()) frameTimes_.endFrame(Director::getInstance()->getRunningScene());
}

float HeadlessBackend::waitNextFrame(double animationInterval) {
    (void)animationInterval;  // the virtual clock steps by the configured frame time
    // At 1/60 s a frame, 90 calls bring clock_ to about 1.5 s, however long they really took.
    ++frame_;
    clock_ += frameTime_;
    audio_->advanceTo(clock_);
    return frameTime_;
}

}  // namespace engine
