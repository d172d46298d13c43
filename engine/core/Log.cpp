/*
 * Filters diagnostics by one shared level and hands those that pass to SDL's log. The four named
 * calls pack their arguments into a va_list and go through write(), which tests the level,
 * installs the stderr writer outside Android and lowers SDL's own threshold where needed. SDL then
 * formats the text and, outside Android, passes it to writeLine(), which adds the prefix.
 */
#include "engine/core/Log.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace engine {

namespace {

std::atomic<int> g_level{static_cast<int>(Log::Level::Warning)};
char g_prefix[64] = "brontel";

#ifndef __ANDROID__
// SDL's own writer puts the priority's name first; ours keeps the program's name, as scripts and tests read it.
void writeLine(void*, int, SDL_LogPriority, const char* message) {
    std::fprintf(stderr, "%s: %s\n", g_prefix, message);
}
#endif

SDL_LogPriority priorityOf(Log::Level level) {
    switch (level) {
        case Log::Level::Error:
            return SDL_LOG_PRIORITY_ERROR;
        case Log::Level::Warning:
            return SDL_LOG_PRIORITY_WARN;
        case Log::Level::Info:
            return SDL_LOG_PRIORITY_INFO;
        case Log::Level::Debug:
            break;
    }
    return SDL_LOG_PRIORITY_DEBUG;
}

}  // namespace

void Log::setLevel(Level level) {
    g_level.store(static_cast<int>(level), std::memory_order_relaxed);
}

Log::Level Log::level() {
    return static_cast<Level>(g_level.load(std::memory_order_relaxed));
}

bool Log::shows(Level level) {
    // Levels run from most to least severe, so a smaller number is more severe: at Info (2),
    // Warning (1) passes and Debug (3) does not.
    return static_cast<int>(level) <= g_level.load(std::memory_order_relaxed);
}

void Log::setPrefix(const char* prefix) {
    // snprintf cuts a longer prefix to 63 characters and still terminates it.
    std::snprintf(g_prefix, sizeof g_prefix, "%s", prefix ? prefix : "");
}

const char* Log::prefix() {
    return g_prefix;
}

void Log::write(Level level, const char* format, va_list args) {
    if (!shows(level)) return;
#ifndef __ANDROID__
    static std::once_flag installed;
    std::call_once(installed, [] { SDL_LogSetOutputFunction(writeLine, nullptr); });
#endif
    // Our level decides what shows; SDL's filter (reset by SDL_Quit, raised by SDL_LOGGING) must not hide more.
    const SDL_LogPriority priority = priorityOf(level);
    // SDL's priorities grow with severity, opposite to Level, so a higher threshold would drop
    // this message. It is lowered here and never raised.
    if (SDL_LogGetPriority(SDL_LOG_CATEGORY_APPLICATION) > priority)
        SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, priority);
    SDL_LogMessageV(SDL_LOG_CATEGORY_APPLICATION, priority, format, args);
}

#define ENGINE_LOG_AT(name, level)            \
    void Log::name(const char* format, ...) { \
        va_list args;                         \
        va_start(args, format);               \
        write(level, format, args);           \
        va_end(args);                         \
    }

ENGINE_LOG_AT(error, Level::Error)
ENGINE_LOG_AT(warning, Level::Warning)
ENGINE_LOG_AT(info, Level::Info)
ENGINE_LOG_AT(debug, Level::Debug)

#undef ENGINE_LOG_AT

}  // namespace engine
