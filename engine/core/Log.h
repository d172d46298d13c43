#pragma once

#include <cstdarg>

#if defined(__GNUC__)
#define ENGINE_PRINTF_LIKE(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define ENGINE_PRINTF_LIKE(fmt, args)
#endif

namespace engine {

// The one way diagnostics leave the program: through SDL_Log, so that on Android they reach the system log.
// Elsewhere each message is one line on stderr, "<prefix>: <message>". By default errors and warnings show.
class Log {
public:
    enum class Level { Error, Warning, Info, Debug };

    // Messages at `level` and more severe are shown.
    static void setLevel(Level level);
    static Level level();
    static bool shows(Level level);

    // The program's name in front of each line ("brontel" unless set); set it before any thread logs.
    static void setPrefix(const char* prefix);
    static const char* prefix();

    static void error(const char* format, ...) ENGINE_PRINTF_LIKE(1, 2);
    static void warning(const char* format, ...) ENGINE_PRINTF_LIKE(1, 2);
    static void info(const char* format, ...) ENGINE_PRINTF_LIKE(1, 2);
    static void debug(const char* format, ...) ENGINE_PRINTF_LIKE(1, 2);
    static void write(Level level, const char* format, va_list args) ENGINE_PRINTF_LIKE(2, 0);
};

}  // namespace engine
