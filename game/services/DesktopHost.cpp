/*
 * Answers in this process the calls that would otherwise go to Java, chosen by class name, method
 * name and JNI signature together; a call that matches nothing is ignored or gives an empty
 * string. Rating and sharing end in print(), which stores the line and, unless quiet, writes it
 * out. mutex_ guards the stored lines and the quiet flag.
 */
#include "game/services/DesktopHost.h"

#include <cstdio>
#include <cstdlib>

#include "engine/platform/Device.h"
#include "game/services/AndroidHelper.h"

namespace kavro {

DesktopHost& DesktopHost::getInstance() {
    static DesktopHost host;
    return host;
}

std::string DesktopHost::languageFromLocale(const std::string& locale) {
    // Cuts off encoding and modifier: "de_DE@euro" becomes "de_DE" and then "de-DE", while
    // "C.UTF-8" becomes "C" and gives "".
    std::string tag = locale.substr(0, locale.find_first_of(".@"));
    if (tag.empty() || tag == "C" || tag == "POSIX") return "";
    for (char& c : tag)
        if (c == '_') c = '-';
    return tag;
}

std::string DesktopHost::languageFromEnvironment() {
    // The variables that override LANG for messages come first, as for every other program.
    for (const char* name : {"LC_ALL", "LC_MESSAGES"}) {
        const char* value = std::getenv(name);
        // The first variable that is set decides, even when its answer is "": LC_ALL=C hides a
        // LANG of de_DE.UTF-8.
        if (value && *value) return languageFromLocale(value);
    }
    const std::string preferred = engine::Device::preferredLanguage();
    if (!preferred.empty()) return preferred;
    const char* lang = std::getenv("LANG");
    return lang && *lang ? languageFromLocale(lang) : "";
}

void DesktopHost::callStaticVoidMethod(const std::string& className, const std::string& method,
                                       const std::string& signature, const std::vector<std::string>& args) {
    if (className != AndroidHelper::HOST_CLASS) return;
    if (method == "rate" && signature == "()V") {
        print(std::string("rate: ") + STORE_ADDRESS);
    } else if (method == "share" && signature == "(Ljava/lang/String;)V" && args.size() == 1) {
        print("share: " + args[0]);
    }
    // showAdsInterst: no adverts on the desktop.
}

std::string DesktopHost::callStaticStringMethod(const std::string& className, const std::string& method,
                                                const std::string& signature, const std::vector<std::string>& args) {
    if (className == AndroidHelper::HOST_CLASS && method == "getLang" && signature == "()Ljava/lang/String;" &&
        args.empty())
        return languageFromEnvironment();
    return "";
}

void DesktopHost::print(const std::string& line) {
    // Held while writing too, so stdout shows the lines in the order they are stored.
    std::lock_guard<std::mutex> lock(mutex_);
    printed_.push_back(line);
    if (!quiet_) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
}

std::vector<std::string> DesktopHost::printed() const {
    // The copy is made under the lock, so the caller's list stays as it is while other threads
    // print.
    std::lock_guard<std::mutex> lock(mutex_);
    return printed_;
}

void DesktopHost::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    printed_.clear();
}

void DesktopHost::setQuiet(bool quiet) {
    std::lock_guard<std::mutex> lock(mutex_);
    quiet_ = quiet;
}

}  // namespace kavro
