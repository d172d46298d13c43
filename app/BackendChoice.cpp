/*
 * Makes the one backend a run uses and hands its ownership to the caller. A web build gives the
 * page's backend whatever the flag says; other builds choose between headless and desktop.
 */
#include "app/BackendChoice.h"

#include "engine/backends/desktop/DesktopBackend.h"
#ifdef __EMSCRIPTEN__
#include "engine/backends/web/WebBackend.h"
#else
#include "engine/backends/headless/HeadlessBackend.h"
#endif

namespace kavro {

#ifdef __EMSCRIPTEN__
// A page has its canvas and nothing else: --headless means nothing there.
std::unique_ptr<engine::Backend> makeBackend(bool, engine::DesktopBackend** desktop) {
    auto page = std::make_unique<engine::WebBackend>();
    if (desktop) *desktop = &page->desktop();
    return page;
}
#else
std::unique_ptr<engine::Backend> makeBackend(bool headless, engine::DesktopBackend** desktop) {
    if (desktop) *desktop = nullptr;
    if (headless) return std::make_unique<engine::HeadlessBackend>();
    auto window = std::make_unique<engine::DesktopBackend>();
    // Taken before the return moves ownership out; the raw pointer owns nothing and is good only
    // while the returned backend lives.
    if (desktop) *desktop = window.get();
    return window;
}
#endif

}  // namespace kavro
