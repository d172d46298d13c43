/*
 * Answers screen metrics by asking the Director or its view on every call, and forwards static
 * host calls to the current bridge. The bridge pointer is the only state changed here; while it is
 * null, the desktop bridge stands in.
 */
#include "engine/platform/Device.h"

#include <SDL.h>

#include <atomic>

#include "engine/core/Director.h"
#include "engine/platform/HostBridge.h"

namespace engine {

namespace {
std::atomic<HostBridge*> g_bridge{nullptr};
}

Size Device::getVisibleSize() {
    return Director::getInstance()->getVisibleSize();
}

Vec2 Device::getVisibleOrigin() {
    return Director::getInstance()->getVisibleOrigin();
}

Size Device::getDesignSize() {
    return Director::getInstance()->getView()->getDesignResolutionSize();
}

Size Device::getFrameSize() {
    return Director::getInstance()->getView()->getFrameSize();
}

std::string Device::preferredLanguage() {
    SDL_Locale* locales = SDL_GetPreferredLocales();
    // The list ends at an entry with a null language, and the country may be missing: "pt" with
    // "BR" gives "pt-BR", "de" alone stays "de".
    if (!locales) return "";
    std::string tag;
    if (locales[0].language) {
        tag = locales[0].language;
        if (locales[0].country && *locales[0].country) tag += std::string("-") + locales[0].country;
    }
    SDL_free(locales);
    // The C locale names no language.
    return tag == "C" || tag == "POSIX" ? "" : tag;
}

DesktopHostBridge& Device::desktopHostBridge() {
    static DesktopHostBridge bridge;
    return bridge;
}

void Device::setHostBridge(HostBridge* bridge) {
    // Only the pointer is swapped atomically; the bridge must outlive any call still using it.
    g_bridge.store(bridge);
}

HostBridge& Device::getHostBridge() {
    // Loaded once, so a concurrent setHostBridge(nullptr) cannot slip between the test and the
    // dereference.
    HostBridge* b = g_bridge.load();
    return b ? *b : desktopHostBridge();
}

void Device::callStaticVoidMethod(const std::string& className, const std::string& method, const std::string& signature,
                                  const std::vector<std::string>& args) {
    getHostBridge().callStaticVoidMethod(className, method, signature, args);
}

std::string Device::callStaticStringMethod(const std::string& className, const std::string& method,
                                           const std::string& signature, const std::vector<std::string>& args) {
    return getHostBridge().callStaticStringMethod(className, method, signature, args);
}

}  // namespace engine
