#include "engine/platform/FileUtils.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace engine {

namespace {

std::vector<std::string> defaultSearchPaths() {
    std::vector<std::string> out;
    const char* env = std::getenv("BRONTEL_ASSETS");
    if (!env) return out;
    std::stringstream ss(env);
    std::string item;
    while (std::getline(ss, item, ':')) {
        if (!item.empty()) out.push_back(item);
    }
    return out;
}

std::string withSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir.push_back('/');
    return dir;
}

// Android's APK assets are no files: a relative name that opens through SDL is one of them.
bool isPackedAsset(const std::string& p) {
#ifdef __ANDROID__
    if (p.empty() || p.front() == '/') return false;
    SDL_RWops* rw = SDL_RWFromFile(p.c_str(), "rb");
    if (rw) SDL_RWclose(rw);
    return rw != nullptr;
#else
    (void)p;
    return false;
#endif
}

bool exists(const std::string& p) {
    std::error_code ec;
    return fs::exists(fs::path(p), ec) || isPackedAsset(p);
}

}  // namespace

FileUtils& FileUtils::getInstance() {
    static FileUtils instance;
    return instance;
}

// An empty writable path stands for the default, looked up when first asked for: SDL creates the folder.
FileUtils::FileUtils() : searchPaths_(defaultSearchPaths()) {}

std::string FileUtils::defaultSaveFolder() {
    // SDL takes an empty XDG_DATA_HOME for the root folder; the XDG rules read it as unset.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (!xdg || *xdg) {
        if (char* pref = SDL_GetPrefPath(nullptr, "brontel")) {
            std::string out = withSlash(pref);
            SDL_free(pref);
            return out;
        }
    }
    // No home, or one SDL could not create the folder in: the store says so when it opens.
    const char* home = std::getenv("HOME");
    const std::string folder =
        home && *home ? withSlash(std::string(home)) + ".local/share/brontel/" : std::string("./brontel-data/");
    std::error_code ec;
    fs::create_directories(fs::path(folder), ec);
    return folder;
}

void FileUtils::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    searchPaths_ = defaultSearchPaths();
    writablePath_.clear();
    ++version_;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> lock(mutex_);
    searchPaths_.clear();
    for (const std::string& p : paths) {
        if (!p.empty()) searchPaths_.push_back(p);
    }
    ++version_;
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    if (path.empty()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (front)
        searchPaths_.insert(searchPaths_.begin(), path);
    else
        searchPaths_.push_back(path);
    ++version_;
}

std::vector<std::string> FileUtils::getSearchPaths() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return searchPaths_;
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return "";
    if (name.front() == '/') return exists(name) ? name : "";
    for (const std::string& dir : getSearchPaths()) {
        std::string candidate = withSlash(dir) + name;
        if (exists(candidate)) return candidate;
    }
    return exists(name) ? name : "";
}

bool FileUtils::isFileExist(const std::string& name) const {
    std::string full = fullPathForFilename(name);
    std::error_code ec;
    return !full.empty() && (fs::is_regular_file(fs::path(full), ec) || isPackedAsset(full));
}

bool FileUtils::isDirectoryExist(const std::string& path) const {
    std::string full = fullPathForFilename(path);
    std::error_code ec;
    return !full.empty() && fs::is_directory(fs::path(full), ec);
}

namespace {

// Opens without blocking (a FIFO with no writer would wait for ever) and keeps the descriptor only for a
// regular file. -1 with `error` set otherwise.
int openRegular(const std::string& path, struct stat& info, std::string* error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = "cannot open '" + path + "': " + std::strerror(errno);
        return -1;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (error)
            *error = "cannot read '" + path +
                     "': " + (S_ISDIR(info.st_mode) ? "it is a directory" : "it is not a regular file");
        ::close(fd);
        return -1;
    }
    return fd;
}

// Every asset is read through SDL_RWops, so that on Android the same reads take files packed in the APK
// (relative names there are the APK's assets). Elsewhere the file is opened here first, so that only a
// regular file is read. SDL's own error text is not used: it lives in a per-thread buffer that SDL never
// frees for threads it did not start, and the loading workers read files too.
struct Reader {
    SDL_RWops* rw = nullptr;
    std::FILE* file = nullptr;  // ours to ask for errors; none for an APK asset

    ~Reader() {
        if (rw) SDL_RWclose(rw);
    }
};

bool openForReading(const std::string& path, Reader& reader, std::string* error) {
#ifdef __ANDROID__
    if (!path.empty() && path.front() != '/') {
        reader.rw = SDL_RWFromFile(path.c_str(), "rb");
        if (!reader.rw && error) *error = "cannot open '" + path + "'";
        return reader.rw != nullptr;
    }
#endif
    struct stat info {};
    int fd = openRegular(path, info, error);
    if (fd < 0) return false;
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        if (error) *error = "cannot open '" + path + "': " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    reader.rw = SDL_RWFromFP(f, SDL_TRUE);
    if (!reader.rw) {
        if (error) *error = "cannot open '" + path + "': out of memory";
        std::fclose(f);
        return false;
    }
    reader.file = f;
    return true;
}

// Reads until end of file or `limit` bytes; true at end of file.
bool readUpTo(const Reader& reader, size_t limit, std::string& out, bool& ended) {
    ended = false;
    char buf[65536];
    while (out.size() < limit) {
        size_t want = std::min(sizeof buf, limit - out.size());
        size_t n = SDL_RWread(reader.rw, buf, 1, want);
        if (n == 0) {
            // 0 is both the end of the file and a failed read.
            if (reader.file && std::ferror(reader.file)) return false;
            ended = true;
            return true;
        }
        out.append(buf, n);
    }
    return true;
}

}  // namespace

bool FileUtils::readRegularFile(const std::string& path, std::string& out, std::string* error, size_t maxBytes) {
    out.clear();
    Reader reader;
    if (!openForReading(path, reader, error)) return false;
    const auto fail = [&](const std::string& why) {
        if (error) *error = "cannot read '" + path + "': " + why;
        out.clear();
        return false;
    };
    const auto tooLarge = [&](uint64_t size) {
        return fail(std::to_string(size) + " bytes is more than the limit of " + std::to_string(maxBytes));
    };
    const Sint64 size = SDL_RWsize(reader.rw);
    if (size > 0 && static_cast<uint64_t>(size) > maxBytes) return tooLarge(static_cast<uint64_t>(size));
    if (size > 0) out.reserve(static_cast<size_t>(size));
    bool ended = false;
    // One byte past the limit tells a file that grew while read from one that fits.
    if (!readUpTo(reader, maxBytes + 1, out, ended)) return fail(std::strerror(errno));
    if (!ended && out.size() > maxBytes) return tooLarge(out.size());
    return true;
}

bool FileUtils::readFileHead(const std::string& path, size_t count, std::string& out, std::string* error) {
    out.clear();
    Reader reader;
    if (!openForReading(path, reader, error)) return false;
    bool ended = false;
    bool ok = readUpTo(reader, count, out, ended);
    if (!ok && error) *error = "cannot read '" + path + "': " + std::strerror(errno);
    return ok;
}

bool FileUtils::readFile(const std::string& name, std::string& out, std::string* error, size_t maxBytes) const {
    out.clear();
    std::string full = fullPathForFilename(name);
    if (full.empty()) {
        if (error) *error = "cannot find '" + name + "'";
        return false;
    }
    return readRegularFile(full, out, error, maxBytes);
}

std::string FileUtils::getStringFromFile(const std::string& name) const {
    std::string out;
    readFile(name, out, nullptr);
    return out;
}

std::vector<uint8_t> FileUtils::getDataFromFile(const std::string& name) const {
    std::string out;
    if (!readFile(name, out, nullptr)) return {};
    return std::vector<uint8_t>(out.begin(), out.end());
}

std::string FileUtils::writeTarget(const std::string& path) const {
    if (path.empty() || path.front() == '/') return path;
    return getWritablePath() + path;
}

bool FileUtils::writeBytes(const char* data, size_t size, const std::string& path) const {
    if (path.empty()) return false;
    std::string target = writeTarget(path);
    fs::path parent = fs::path(target).parent_path();
    std::error_code ec;
    if (!parent.empty()) fs::create_directories(parent, ec);
    // Unique per thread so two writers of the same file never share a temporary.
    std::ostringstream tmpName;
    tmpName << target << ".tmp" << std::hash<std::thread::id>()(std::this_thread::get_id());
    std::string tmp = tmpName.str();
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        Log::error("files: cannot write '%s': %s", target.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = std::fwrite(data, 1, size, f) == size;
    ok = std::fclose(f) == 0 && ok;
    if (ok) {
        fs::rename(fs::path(tmp), fs::path(target), ec);
        ok = !ec;
    }
    if (!ok) {
        Log::error("files: cannot write '%s'", target.c_str());
        fs::remove(fs::path(tmp), ec);
    }
    return ok;
}

bool FileUtils::writeStringToFile(const std::string& text, const std::string& path) const {
    return writeBytes(text.data(), text.size(), path);
}

bool FileUtils::writeDataToFile(const std::vector<uint8_t>& data, const std::string& path) const {
    return writeBytes(reinterpret_cast<const char*>(data.data()), data.size(), path);
}

bool FileUtils::removeFile(const std::string& path) const {
    std::error_code ec;
    return fs::remove(fs::path(writeTarget(path)), ec);
}

bool FileUtils::createDirectory(const std::string& path) const {
    std::error_code ec;
    fs::path p(writeTarget(path));
    fs::create_directories(p, ec);
    return fs::is_directory(p, ec);
}

std::string FileUtils::getWritablePath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (writablePath_.empty()) writablePath_ = defaultSaveFolder();
    return writablePath_;
}

void FileUtils::setWritablePath(const std::string& dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    writablePath_ = dir.empty() ? std::string() : withSlash(dir);
}

}  // namespace engine
