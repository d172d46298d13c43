/*
 * Puts shared engine and game singletons into a known start state, then runs the director's frames
 * by hand until a condition given by the caller holds. A test resets first, starts its exchange,
 * then pumps.
 */
#include "support/ServerExchange.h"

#include <chrono>
#include <thread>

#include "engine/core/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/platform/HttpClient.h"
#include "engine/platform/KeyValueStore.h"
#include "game/app/KTimerManager.h"
#include "game/app/KTween.h"
#include "game/model/GameModel.h"

namespace testing_support {

void resetForServerExchange() {
    engine::HttpClient::getInstance()->shutdown();
    engine::Director* d = engine::Director::getInstance();
    d->reset();
    d->getView()->setFrameSize(1080.f, 1920.f);
    d->getView()->setDesignResolutionSize(1080.f, 1920.f, engine::ResolutionPolicy::SHOW_ALL);
    engine::EventDispatcher::getInstance().removeAllEventListeners();
    kcom::KTimerManager::getInstance()->clearAll();
    kavro::KTween::getInstance()->removeAllTweens();
    engine::KeyValueStore::getInstance().close();
    kavro::GameModel::getInstance()->reset();
    // Comes after reset(), so the reset cannot overwrite it.
    kavro::GameModel::getInstance()->screenSize = engine::Size(1080.f, 1920.f);
}

bool pumpUntil(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the clock, so one that already holds returns true without a
    // frame, even with zero seconds.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        engine::Director::getInstance()->mainLoop(1.f / 60.f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace testing_support
