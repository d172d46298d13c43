#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/AudioEngine.h"
#include "engine/platform/Device.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/HostBridge.h"
#include "engine/platform/KeyValueStore.h"
#include "game/app/KTimerManager.h"
#include "game/model/ByteScramble.h"
#include "game/model/GameModel.h"
#include "game/model/IntVal.h"
#include "game/services/SoundManager.h"

namespace testing_support {

// Owns the model, the sound manager, the store (empty, in memory), the audio engine and the host bridge.
// The host is a recording bridge whose getLang answer each test sets.
class ModelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        resetAll();
        host.setLogging(false);
        engine::Device::setHostBridge(&host);
    }
    void TearDown() override {
        resetAll();
        engine::Device::setHostBridge(nullptr);
    }

    static void resetAll() {
        kavro::GameModel::getInstance()->reset();
        kavro::SoundManager::getInstance()->reset();
        engine::KeyValueStore::getInstance().close();
        engine::AudioEngine::reset();
        engine::FileUtils::getInstance().reset();
        kcom::KTimerManager::getInstance()->clearAll();
        kavro::IntVal::resetTamperCount();
    }

    void setLanguage(const std::string& tag) { host.setStringReply("com/kavro/ExportJavaFunctions", "getLang", tag); }

    static kavro::GameModel& model() { return *kavro::GameModel::getInstance(); }
    static engine::KeyValueStore& store() { return engine::KeyValueStore::getInstance(); }

    // Stores `text` under `key` scrambled, as the game writes its records.
    static void storeRecord(const std::string& key, const std::string& text) {
        std::vector<uint8_t> bytes(text.begin(), text.end());
        kavro::k_encodeBuff(bytes.data(), bytes.size());
        store().setDataForKey(key, bytes);
    }
    // The record stored under `key`, unscrambled.
    static std::string storedRecord(const std::string& key) {
        std::vector<uint8_t> bytes = store().getDataForKey(key);
        kavro::k_decodeBuff(bytes.data(), bytes.size());
        return std::string(bytes.begin(), bytes.end());
    }

    static std::vector<int> values(const std::vector<kavro::IntVal>& list) { return kavro::IntVal::toVector(list); }

    engine::DesktopHostBridge host;
};

}  // namespace testing_support
