#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/platform/AudioEngine.h"
#include "game/app/GameConfig.h"
#include "game/app/GameUtils.h"
#include "game/app/KTimerManager.h"
#include "game/app/KTween.h"
#include "game/model/GameModel.h"
#include "game/services/SoundManager.h"
#include "support/EngineFixture.h"

namespace app_test {

// The engine fixture plus the process-wide state of the application frame: the shared tween engine and
// timer manager, the shader programs and speeds, the screen globals, the model's screen fields, the sound
// manager and the audio engine.
class AppFixture : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        resetApp();
    }
    void TearDown() override {
        resetApp();
        EngineFixture::TearDown();
    }

    static void resetApp() {
        kavro::KTween::getInstance()->removeAllTweens();
        kcom::KTimerManager::getInstance()->clearAll();
        kavro::GameUtils::clear();
        kavro::GameConfig::bulletFireDelay = kavro::GameConfig::missileSpeed = 0.f;
        kavro::GameConfig::jetMoveSpeed = kavro::GameConfig::bulletMoveSpeed = 0.f;
        kavro::GameUtils::SCREEN_W = 0.f;
        kavro::GameUtils::SCREEN_H = 0.f;
        kavro::GameUtils::gameScene = nullptr;
        kavro::GameModel::getInstance()->screenSize = engine::Size();
        kavro::GameModel::getInstance()->wideScreen = false;
        kavro::SoundManager::getInstance()->reset();
        engine::AudioEngine::reset();
    }

    // A silent 8 kHz mono 8-bit PCM file of `seconds`, under the test binary folder. The name carries the
    // process id: ctest runs test cases side by side.
    static std::string writeWav(const std::string& name, double seconds = 1.0) {
        const std::string path = std::string(BRONTEL_TEST_BINARY_DIR) + "/" + std::to_string(::getpid()) + "_" + name;
        const uint32_t rate = 8000;
        const uint32_t samples = static_cast<uint32_t>(seconds * rate);
        std::vector<uint8_t> f;
        auto u32 = [&f](uint32_t v) {
            for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        auto u16 = [&f](uint16_t v) {
            f.push_back(static_cast<uint8_t>(v));
            f.push_back(static_cast<uint8_t>(v >> 8));
        };
        auto tag = [&f](const char* t) { f.insert(f.end(), t, t + 4); };
        tag("RIFF");
        u32(36 + samples);
        tag("WAVE");
        tag("fmt ");
        u32(16);
        u16(1);  // PCM
        u16(1);  // mono
        u32(rate);
        u32(rate);  // bytes per second
        u16(1);     // block align
        u16(8);     // bits
        tag("data");
        u32(samples);
        f.insert(f.end(), samples, 128);
        if (FILE* out = std::fopen(path.c_str(), "wb")) {
            std::fwrite(f.data(), 1, f.size(), out);
            std::fclose(out);
        }
        return path;
    }
};

}  // namespace app_test
