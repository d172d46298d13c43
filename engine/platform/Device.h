#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class HostBridge;
class DesktopHostBridge;

// Screen metrics (from the director's view) and calls into the host.
class Device {
public:
    // Design units.
    static Size getVisibleSize();
    static Vec2 getVisibleOrigin();
    static Size getDesignSize();
    // Pixels.
    static Size getFrameSize();

    // The user's first language as a tag ("de", "pt-BR") from the system's settings (SDL_GetPreferredLocales:
    // LANG, then LANGUAGE's list on Linux; the device's own list on Android); "" when it names none.
    static std::string preferredLanguage();

    // Not owned; nullptr restores the desktop default. Thread-safe.
    static void setHostBridge(HostBridge* bridge);
    static HostBridge& getHostBridge();
    // The default bridge, for tests that want to see the calls.
    static DesktopHostBridge& desktopHostBridge();

    static void callStaticVoidMethod(const std::string& className, const std::string& method,
                                     const std::string& signature, const std::vector<std::string>& args = {});
    static std::string callStaticStringMethod(const std::string& className, const std::string& method,
                                              const std::string& signature, const std::vector<std::string>& args = {});
};

}  // namespace engine
