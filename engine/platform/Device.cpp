#include "engine/platform/Device.h"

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

DesktopHostBridge& Device::desktopHostBridge() {
    static DesktopHostBridge bridge;
    return bridge;
}

void Device::setHostBridge(HostBridge* bridge) {
    g_bridge.store(bridge);
}

HostBridge& Device::getHostBridge() {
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
