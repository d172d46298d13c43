/*
 * Checks how AndroidHelper behaves with and without a host bridge installed. With none, the
 * language comes from the locale environment, and rating and sharing turn into lines recorded by
 * DesktopHost. With a bridge installed, the same calls must reach it with the exact class, method,
 * signature and arguments, and DesktopHost must record nothing. The fixture resets the
 * process-wide bridge, DesktopHost and GameModel around each test, and its LocaleEnv member keeps
 * the machine's own language out of the results.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/Device.h"
#include "engine/platform/HostBridge.h"
#include "game/model/GameModel.h"
#include "game/services/AndroidHelper.h"
#include "game/services/DesktopHost.h"

namespace {

using kavro::AndroidHelper;
using kavro::DesktopHost;

// Sets or clears the locale variables for one test and puts them back afterwards.
class LocaleEnv {
public:
    LocaleEnv() {
        for (const char* name : kNames) {
            const char* v = std::getenv(name);
            // The flag tells a variable that was set to an empty string from one that was not set,
            // as the two are restored differently. The text is copied because the pointer from
            // getenv may not outlive the unsetenv below.
            saved_.push_back(v ? std::make_pair(true, std::string(v)) : std::make_pair(false, std::string()));
            unsetenv(name);
        }
    }
    ~LocaleEnv() {
        for (size_t i = 0; i < kCount; ++i) {
            if (saved_[i].first)
                setenv(kNames[i], saved_[i].second.c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
    }
    // Needs a live LocaleEnv, whose destructor restores just the names in kNames; another name set
    // here would stay set for later tests.
    static void set(const char* name, const char* value) { setenv(name, value, 1); }

private:
    static constexpr size_t kCount = 4;
    static constexpr const char* kNames[kCount] = {"LC_ALL", "LC_MESSAGES", "LANGUAGE", "LANG"};
    std::vector<std::pair<bool, std::string>> saved_;
};

class AndroidHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Device::setHostBridge(nullptr);
        DesktopHost::getInstance().clear();
        DesktopHost::getInstance().setQuiet(true);
        kavro::GameModel::getInstance()->reset();
    }
    void TearDown() override {
        engine::Device::setHostBridge(nullptr);
        DesktopHost::getInstance().setQuiet(false);
        DesktopHost::getInstance().clear();
        kavro::GameModel::getInstance()->reset();
    }
    // As a member it clears the variables before SetUp runs and restores them after TearDown.
    LocaleEnv env;
};

TEST(DesktopHostLocale, LanguageTagFromLocaleName) {
    const std::pair<const char*, const char*> cases[] = {
        {"en_US.UTF-8", "en-US"},
        {"de_DE@euro", "de-DE"},
        {"fr", "fr"},
        {"pt_BR", "pt-BR"},
        {"C", ""},
        {"POSIX", ""},
        {"C.UTF-8", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DesktopHost::languageFromLocale(c.first), c.second) << c.first;
}

TEST_F(AndroidHelperTest, LocaleVariablesAreReadInPrecedenceOrder) {
    EXPECT_EQ(AndroidHelper::getLang(), "");
    // C.UTF-8 names no language, so the answer stays empty. Each later step sets a stronger
    // variable and leaves the weaker ones in place, so the answer has to change each time.
    LocaleEnv::set("LANG", "C.UTF-8");
    EXPECT_EQ(AndroidHelper::getLang(), "");
    // The list of preferred languages, first one first, when LANG names none.
    LocaleEnv::set("LANGUAGE", "pt_BR:de");
    EXPECT_EQ(AndroidHelper::getLang(), "pt-BR");
    LocaleEnv::set("LANG", "it_IT.UTF-8");
    EXPECT_EQ(AndroidHelper::getLang(), "it-IT");
    LocaleEnv::set("LC_MESSAGES", "es_MX");
    EXPECT_EQ(AndroidHelper::getLang(), "es-MX");
    LocaleEnv::set("LC_ALL", "ja_JP.UTF-8");
    EXPECT_EQ(AndroidHelper::getLang(), "ja-JP");

    // LC_ALL is still ja_JP.UTF-8, so the country is the part after the dash in ja-JP.
    kavro::GameModel::getInstance()->initLang();
    EXPECT_EQ(kavro::GameModel::getInstance()->country, "JP");
}

TEST_F(AndroidHelperTest, DesktopHostPrintsRatingAndSharingAndIgnoresAdverts) {
    AndroidHelper::rateIt();
    AndroidHelper::share("https://example.org/brontel");
    AndroidHelper::showAdsInterst();
    std::vector<std::string> want = {std::string("rate: ") + DesktopHost::STORE_ADDRESS,
                                     "share: https://example.org/brontel"};
    EXPECT_EQ(DesktopHost::getInstance().printed(), want);
    EXPECT_TRUE(engine::Device::desktopHostBridge().calls().empty());
}

TEST_F(AndroidHelperTest, InstalledHostGetsTheExactJavaCalls) {
    engine::DesktopHostBridge host;
    host.setLogging(false);
    host.setStringReply("com/kavro/ExportJavaFunctions", "getLang", "zh-Hans-CN");
    engine::Device::setHostBridge(&host);

    AndroidHelper::rateIt();
    AndroidHelper::share("https://example.org/video");
    AndroidHelper::showAdsInterst();
    std::string lang;
    std::thread worker([&lang] { lang = AndroidHelper::getLang(); });  // the loading worker asks off the main thread
    // The join makes the worker's write to lang visible here and fixes getLang as the fourth
    // recorded call.
    worker.join();
    EXPECT_EQ(lang, "zh-Hans-CN");

    struct Want {
        const char* method;
        const char* signature;
        std::vector<std::string> args;
    };
    const Want want[] = {
        {"rate", "()V", {}},
        {"share", "(Ljava/lang/String;)V", {"https://example.org/video"}},
        {"showAdsInterst", "()V", {}},
        {"getLang", "()Ljava/lang/String;", {}},
    };
    auto calls = host.calls();
    // An assertion that ends the test, because the loop below indexes four entries.
    ASSERT_EQ(calls.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(calls[i].className, "com/kavro/ExportJavaFunctions");
        EXPECT_EQ(calls[i].method, want[i].method);
        EXPECT_EQ(calls[i].signature, want[i].signature);
        EXPECT_EQ(calls[i].args, want[i].args);
    }
    EXPECT_TRUE(DesktopHost::getInstance().printed().empty());
}

}  // namespace
