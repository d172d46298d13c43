#include "game/services/AndroidHelper.h"

#include "engine/platform/Device.h"
#include "engine/platform/HostBridge.h"
#include "game/services/DesktopHost.h"

namespace kavro {
namespace {

// Without a real host installed the engine keeps its logging placeholder; the game then talks to its own
// desktop host instead.
engine::HostBridge& host() {
    engine::HostBridge& bridge = engine::Device::getHostBridge();
    if (&bridge == static_cast<engine::HostBridge*>(&engine::Device::desktopHostBridge()))
        return DesktopHost::getInstance();
    return bridge;
}

}  // namespace

void AndroidHelper::rateIt() {
    host().callStaticVoidMethod(HOST_CLASS, "rate", "()V", {});
}

void AndroidHelper::share(const std::string& text) {
    host().callStaticVoidMethod(HOST_CLASS, "share", "(Ljava/lang/String;)V", {text});
}

void AndroidHelper::showAdsInterst() {
    host().callStaticVoidMethod(HOST_CLASS, "showAdsInterst", "()V", {});
}

std::string AndroidHelper::getLang() {
    return host().callStaticStringMethod(HOST_CLASS, "getLang", "()Ljava/lang/String;", {});
}

}  // namespace kavro
