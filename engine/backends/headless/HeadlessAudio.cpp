/*
 * Plays sounds as bookkeeping: play() looks up a file's length and stores an instance, advanceTo()
 * moves the instances forward and drops those that run out, and the queries read what is left.
 * Methods that touch this state take mutex_, while the helpers durationOf() and note() rely on
 * their caller holding it. The play log grows on a successful play(), the event list only while
 * recording is on.
 */
#include "engine/backends/headless/HeadlessAudio.h"

#include <cmath>

#include "engine/platform/AudioEngine.h"
#include "engine/platform/AudioFileInfo.h"

namespace engine {

HeadlessAudio::~HeadlessAudio() {
    // Clears the slot only if it still points here, so a backend attached in the meantime stays in
    // place.
    if (AudioEngine::getBackend() == this) AudioEngine::setBackend(nullptr);
}

// Reads a file's header once and answers from durations_ after that. mutex_ is not recursive, so
// locking it again here would hang the caller. A failed read stores nothing, and the next call
// tries the file again.
bool HeadlessAudio::durationOf(const std::string& path, double& seconds, std::string& error) {
    auto it = durations_.find(path);
    if (it != durations_.end()) {
        seconds = it->second;
        return true;
    }
    AudioFileInfo info;
    if (!readAudioFileInfo(path, info, error)) return false;
    durations_[path] = info.durationSeconds;
    seconds = info.durationSeconds;
    return true;
}

// Events between two advanceTo() calls share one time stamp, since clock_ moves only there.
void HeadlessAudio::note(Event::Kind kind, int id, float volume) {
    if (!recording_) return;
    Event e;
    e.time = clock_;
    e.kind = kind;
    e.id = id;
    e.volume = volume;
    events_.push_back(std::move(e));
}

void HeadlessAudio::recordEvents(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    recording_ = on;
}

std::vector<HeadlessAudio::Event> HeadlessAudio::events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
}

bool HeadlessAudio::preload(const std::string& path, std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (shutDown_) {
        error = "audio is shut down";
        return false;
    }
    double seconds;
    return durationOf(path, seconds, error);
}

// Instances keep their own copy of the duration, so a sound already playing is unaffected; the
// next play() of this path reads the file again.
void HeadlessAudio::uncache(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    durations_.erase(path);
}

void HeadlessAudio::uncacheAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    durations_.clear();
}

bool HeadlessAudio::play(int id, const std::string& path, bool loop, float volume, std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (shutDown_) {
        error = "audio is shut down";
        return false;
    }
    Instance inst;
    // The length comes first: if it cannot be read, an instance already under this id, the log and
    // the events stay as they were.
    if (!durationOf(path, inst.duration, error)) return false;
    inst.loop = loop;
    inst.volume = volume;
    // An id in use is overwritten: its sound starts again at position 0, unpaused, and no STOP is
    // noted for the old one.
    instances_[id] = inst;
    if (playLog_.size() == kPlayLogSize) playLog_.pop_front();
    playLog_.push_back(path);
    note(Event::Kind::PLAY, id, volume);
    // note() takes no path or loop flag, so they are filled in on the event it has just appended.
    // Without recording nothing was appended, and back() would be an older event or none at all.
    if (recording_) {
        events_.back().path = path;
        events_.back().loop = loop;
    }
    return true;
}

void HeadlessAudio::stop(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An unknown id, or a sound that has already run out, leaves no event.
    if (instances_.erase(id)) note(Event::Kind::STOP, id);
}

void HeadlessAudio::stopAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    instances_.clear();
    // The id -1 stands for all instances; the event is noted even when none was live.
    note(Event::Kind::STOP_ALL, -1);
}

void HeadlessAudio::pause(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = instances_.find(id);
    if (it == instances_.end()) return;
    it->second.paused = true;
    note(Event::Kind::PAUSE, id);
}

void HeadlessAudio::resume(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = instances_.find(id);
    if (it == instances_.end()) return;
    it->second.paused = false;
    note(Event::Kind::RESUME, id);
}

void HeadlessAudio::pauseAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& kv : instances_) kv.second.paused = true;
    note(Event::Kind::PAUSE_ALL, -1);
}

void HeadlessAudio::resumeAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& kv : instances_) kv.second.paused = false;
    note(Event::Kind::RESUME_ALL, -1);
}

AudioBackend::State HeadlessAudio::state(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = instances_.find(id);
    // GONE covers ids never played, stopped ones and sounds that ran to their end.
    if (it == instances_.end()) return State::GONE;
    return it->second.paused ? State::PAUSED : State::PLAYING;
}

double HeadlessAudio::position(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = instances_.find(id);
    return it == instances_.end() ? -1.0 : it->second.position;
}

double HeadlessAudio::duration(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = instances_.find(id);
    return it == instances_.end() ? -1.0 : it->second.duration;
}

void HeadlessAudio::setVolume(int id, float volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = instances_.find(id);
    if (it == instances_.end()) return;
    it->second.volume = volume;
    note(Event::Kind::VOLUME, id, volume);
}

float HeadlessAudio::volume(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = instances_.find(id);
    return it == instances_.end() ? -1.f : it->second.volume;
}

// The play log and the recorded events survive this, so they can still be read afterwards;
// preload() and play() fail from here on.
void HeadlessAudio::shutdown() {
    std::lock_guard<std::mutex> lock(mutex_);
    instances_.clear();
    durations_.clear();
    shutDown_ = true;
}

void HeadlessAudio::advanceTo(double seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    double dt = seconds - clock_;
    // Set before the early return, so that a clock going back takes effect without moving any
    // position.
    clock_ = seconds;
    if (dt <= 0.0) return;
    for (auto it = instances_.begin(); it != instances_.end();) {
        Instance& inst = it->second;
        if (!inst.paused) {
            inst.position += dt;
            if (inst.position >= inst.duration) {
                if (!inst.loop) {
                    // erase() hands back the next element, so the increment below must be skipped.
                    // A sound ending by itself notes no STOP.
                    it = instances_.erase(it);
                    continue;
                }
                // Keeps the overshoot so loops stay in time: a 2.0 s loop at 1.9 s moved by 0.25 s
                // lands on 0.15 s. A zero length would make fmod() return NaN, so it stays at 0.
                inst.position = inst.duration > 0.0 ? std::fmod(inst.position, inst.duration) : 0.0;
            }
        }
        ++it;
    }
}

double HeadlessAudio::now() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return clock_;
}

std::vector<std::string> HeadlessAudio::playLog() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::vector<std::string>(playLog_.begin(), playLog_.end());
}

void HeadlessAudio::clearPlayLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    playLog_.clear();
}

size_t HeadlessAudio::liveInstances() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return instances_.size();
}

}  // namespace engine
