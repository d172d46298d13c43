#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

// Finds and reads asset files through an ordered list of search paths, and
// writes into one writable folder. Every call is safe from any thread.
class FileUtils {
public:
    static FileUtils& getInstance();

    // Relative names are tried against each search path in order, then the
    // working directory. Starts from BRONTEL_ASSETS (colon-separated) when set.
    void setSearchPaths(const std::vector<std::string>& paths);
    void addSearchPath(const std::string& path, bool front = false);
    std::vector<std::string> getSearchPaths() const;
    // Changes whenever the search paths do, so callers may cache what they resolved.
    uint64_t searchPathsVersion() const { return version_.load(); }

    // The path of an existing file or folder; "" when missing. Absolute names
    // are not searched.
    std::string fullPathForFilename(const std::string& name) const;
    // True for an existing regular file only.
    bool isFileExist(const std::string& name) const;
    bool isDirectoryExist(const std::string& path) const;

    // What readFile() takes at most: no asset comes near it, and a file that never ends (a device, a pipe)
    // is refused before it fills memory.
    static constexpr size_t kMaxReadBytes = 64u << 20;

    // "" on failure (missing, unreadable); use readFile() to know why.
    std::string getStringFromFile(const std::string& name) const;
    // On failure returns false and, if `error` is given, one line naming the file. Only regular files are
    // read (a pipe or a device would block or never end), and none larger than `maxBytes`.
    bool readFile(const std::string& name, std::string& out, std::string* error, size_t maxBytes = kMaxReadBytes) const;
    // The same for a path taken as it is (no search paths): files named on the command line.
    static bool readRegularFile(const std::string& path, std::string& out, std::string* error,
                                size_t maxBytes = kMaxReadBytes);
    // Up to `count` bytes from the start of a regular file; fewer when it is shorter.
    static bool readFileHead(const std::string& path, size_t count, std::string& out, std::string* error);
    // Empty on failure.
    std::vector<uint8_t> getDataFromFile(const std::string& name) const;

    // `path` relative -> under the writable path. The file is replaced whole
    // (written aside, then renamed), so a crash never leaves half a file.
    bool writeStringToFile(const std::string& text, const std::string& path) const;
    bool writeDataToFile(const std::vector<uint8_t>& data, const std::string& path) const;
    bool removeFile(const std::string& path) const;
    bool createDirectory(const std::string& path) const;

    // Ends with '/'. Default: defaultSaveFolder(), looked up (and so created) when first asked for.
    std::string getWritablePath() const;
    void setWritablePath(const std::string& dir);

    // The folder the system keeps for the game's own files, from SDL_GetPrefPath, which creates it:
    // $XDG_DATA_HOME/brontel/ or ~/.local/share/brontel/ on Linux, the app's internal storage on Android.
    // Ends with '/'.
    static std::string defaultSaveFolder();

    // Back to the start-up search paths and writable path. For fixtures.
    void reset();

private:
    FileUtils();
    std::string writeTarget(const std::string& path) const;
    bool writeBytes(const char* data, size_t size, const std::string& path) const;

    mutable std::mutex mutex_;
    std::vector<std::string> searchPaths_;
    mutable std::string writablePath_;
    std::atomic<uint64_t> version_{0};
};

}  // namespace engine
