#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/platform/HostBridge.h"

namespace kavro {

// The host of the desktop build: the language comes from the locale settings, rating and sharing print
// the address on stdout, adverts do nothing.
class DesktopHost : public engine::HostBridge {
public:
    static constexpr const char* STORE_ADDRESS = "https://kavro.example/brontel/rate";

    static DesktopHost& getInstance();

    void callStaticVoidMethod(const std::string& className, const std::string& method, const std::string& signature,
                              const std::vector<std::string>& args) override;
    std::string callStaticStringMethod(const std::string& className, const std::string& method,
                                       const std::string& signature, const std::vector<std::string>& args) override;

    // "en_US.UTF-8" -> "en-US", "de" -> "de"; "" for C/POSIX or nothing set. LC_ALL, LC_MESSAGES, the system's
    // preferred languages (Device::preferredLanguage), LANG in turn.
    static std::string languageFromEnvironment();
    static std::string languageFromLocale(const std::string& locale);

    // What was printed (rating and sharing), for tests; printing itself can be silenced.
    std::vector<std::string> printed() const;
    void clear();
    void setQuiet(bool quiet);

private:
    void print(const std::string& line);

    mutable std::mutex mutex_;
    std::vector<std::string> printed_;
    bool quiet_ = false;
};

}  // namespace kavro
