// Every test binary starts here: it sets the environment the tests expect
// (no display, no audio device, the built assets) unless the caller set it.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    setenv("BRONTEL_ASSETS", BRONTEL_TEST_ASSETS, 0);
    setenv("BRONTEL_SOURCE_DIR", BRONTEL_TEST_SOURCE_DIR, 0);
    setenv("BRONTEL_BINARY_DIR", BRONTEL_TEST_BINARY_DIR, 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
