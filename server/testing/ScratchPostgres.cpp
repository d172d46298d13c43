/*
 * Runs Debian's PostgreSQL programs as child processes to build, serve and throw away a cluster in
 * one folder under /tmp. start() makes the folder, runs initdb, then tries ports until pg_ctl
 * reports a running server; createDatabase() and url() use the port it settled on. Commands go
 * through run(), whose output collects in a log that logTail() quotes in error messages. dir_
 * marks the state: it is set once the folder exists and cleared by stop(), which start() also
 * calls when a later step fails.
 */
#include "server/testing/ScratchPostgres.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace kavro {
namespace server {

namespace {

namespace fs = std::filesystem;

constexpr const char* SUPERUSER = "brontel";

// Binding to port 0 makes the kernel pick an unused port, which getsockname() then reads back. The
// socket is closed before returning so that the server can bind the port itself. Returns 0 on
// failure.
int freeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

}  // namespace

ScratchPostgres::~ScratchPostgres() {
    stop();
}

std::string ScratchPostgres::binDir() {
    if (const char* env = std::getenv("BRONTEL_PG_BINDIR")) return env;
    std::error_code ec;
    std::vector<fs::path> found;
    // With an error code the iterator does not throw: a missing folder gives no entries, and the
    // result is an empty string.
    for (const fs::directory_entry& e : fs::directory_iterator("/usr/lib/postgresql", ec))
        if (fs::exists(e.path() / "bin" / "initdb", ec)) found.push_back(e.path() / "bin");
    if (found.empty()) return std::string();
    // The newest major version.
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        // Each path ends in "<version>/bin", so the parent's name is compared, as a number: 9
        // comes before 16, while as text "16" would come before "9".
        return std::atoi(a.parent_path().filename().c_str()) < std::atoi(b.parent_path().filename().c_str());
    });
    return found.back().string();
}

// Returns the command's exit code, or -1 when the fork failed or a signal ended the child.
int ScratchPostgres::run(const std::vector<std::string>& args) const {
    std::vector<std::string> full;
    if (geteuid() == 0) full = {"/usr/sbin/runuser", "-u", "nobody", "--"};
    full.insert(full.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers refer into the strings of full, which must not change until execv.
    for (std::string& a : full) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const std::string log = dir_ + "/commands.log";
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // The cluster's owner may not be allowed into the caller's folder.
        if (chdir(dir_.c_str()) != 0) _exit(126);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        execv(argv[0], argv.data());
        // Reached only when execv fails; _exit keeps the child from running the parent's exit
        // handlers or flushing its copied stdio buffers.
        _exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait, so it is repeated.
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ScratchPostgres::logTail() const {
    std::string text;
    for (const char* name : {"/commands.log", "/server.log"}) {
        std::ifstream in(dir_ + name);
        std::stringstream s;
        s << in.rdbuf();
        text += s.str();
    }
    if (text.size() > 2000) text = "..." + text.substr(text.size() - 2000);
    return text;
}

bool ScratchPostgres::start(std::string& error, bool durable) {
    if (running()) return true;
    bin_ = binDir();
    if (bin_.empty()) {
        error = "no PostgreSQL server programs under /usr/lib/postgresql (Debian's postgresql package)";
        return false;
    }
    char pattern[] = "/tmp/brontel-pg-XXXXXX";
    if (!mkdtemp(pattern)) {
        error = "cannot make a scratch folder in /tmp";
        return false;
    }
    // From here on there is a folder to remove, so failures below go through stop().
    dir_ = pattern;
    if (geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        // mkdtemp makes the folder accessible to its owner alone, so initdb running as nobody
        // could not write there without this.
        if (!nobody || chown(dir_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            error = "cannot hand " + dir_ + " to the user nobody";
            stop();
            return false;
        }
    }
    const std::string data = dir_ + "/data";
    if (run({bin_ + "/initdb", "-D", data, "-U", SUPERUSER, "--auth=trust", "--no-sync", "--no-locale", "-E",
             "UTF8"}) != 0) {
        // The log is read before stop() deletes it with the folder.
        error = "initdb failed: " + logTail();
        stop();
        return false;
    }
    // The Unix socket is put in the scratch folder too, so it goes away with it.
    std::string options = "-c listen_addresses=127.0.0.1 -c unix_socket_directories=" + dir_ +
                          " -c max_connections=200 -c shared_buffers=64MB";
    if (!durable) options += " -c fsync=off -c full_page_writes=off";
    // A port found free can be taken before the server binds it: try another.
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = freeLoopbackPort();
        // With -w, pg_ctl returns once the server is ready or 60 seconds have passed, so success
        // means clients can connect.
        if (run({bin_ + "/pg_ctl", "-D", data, "-l", dir_ + "/server.log", "-w", "-t", "60", "-o",
                 "-p " + std::to_string(port_) + " " + options, "start"}) == 0)
            return true;
    }
    error = "the PostgreSQL server did not start: " + logTail();
    stop();
    return false;
}

void ScratchPostgres::stop() {
    if (dir_.empty()) return;
    // Immediate mode skips the shutdown checkpoint, which is wasted on data about to be deleted.
    // The server goes first because it still uses the folder.
    if (port_ && fs::exists(dir_ + "/data/postmaster.pid"))
        run({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-m", "immediate", "-w", "stop"});
    std::error_code ec;
    fs::remove_all(dir_, ec);
    dir_.clear();
    port_ = 0;
}

bool ScratchPostgres::createDatabase(const std::string& name, std::string& error) {
    if (run({bin_ + "/createdb", "-h", "127.0.0.1", "-p", std::to_string(port_), "-U", SUPERUSER, name}) == 0)
        return true;
    error = "createdb " + name + " failed: " + logTail();
    return false;
}

std::string ScratchPostgres::url(const std::string& database) const {
    return "postgresql://" + std::string(SUPERUSER) + "@127.0.0.1:" + std::to_string(port_) + "/" + database;
}

}  // namespace server
}  // namespace kavro
