#pragma once

#include <string>

namespace kavro {

// Calls into the host activity, by the static methods of com/kavro/ExportJavaFunctions. They go through the
// engine's host bridge (Device::setHostBridge): the JNI bridge when the game runs inside a JVM, else the
// desktop host. Safe from any thread.
class AndroidHelper {
public:
    static constexpr const char* HOST_CLASS = "com/kavro/ExportJavaFunctions";

    static void rateIt();
    static void share(const std::string& text);
    static void showAdsInterst();
    // The device language tag (such as en-US); "" when the host cannot say.
    static std::string getLang();
};

}  // namespace kavro
