#pragma once

#include <functional>

namespace testing_support {

// A clean start for a test of the game talking to a score server: the HTTP client shut down (nothing sent before
// is called back), a clean director on the 1080x1920 design screen, no touch listeners, timers or tweens, the
// store closed and the model reset on that screen.
void resetForServerExchange();

// Runs frames until `done` holds, pausing a little between them for the HTTP workers; false once `seconds` of
// wall time have passed, so a hang fails instead of blocking.
bool pumpUntil(const std::function<bool()>& done, double seconds = 5.0);

}  // namespace testing_support
