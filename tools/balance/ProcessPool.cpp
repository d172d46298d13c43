/*
 * Runs commands as child processes, at most jobs_ at a time, and reports each end through a
 * callback. A single thread polls: each round looks at the stop flag, fills the free slots, asks
 * every child without blocking whether it has ended or run too long, and sleeps briefly if none
 * has. Each child leads a process group with its own pid as the id, so a kill of the negative pid
 * also reaches its children. The callback runs inside this loop, so a slow one holds up new starts
 * and time-outs.
 */
#include "ProcessPool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

// POSIX leaves it to the program to declare this; it hands the children our own environment.
extern char** environ;

namespace balance {

namespace {

using Clock = std::chrono::steady_clock;

// The index is the command's place in the caller's list, which done() needs because commands end
// out of order.
struct Running {
    size_t index;
    pid_t pid;
    Clock::time_point start;
};

// Starts the command with stdin from /dev/null; the error text when it cannot.
std::string spawn(const Command& c, pid_t& pid) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, c.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, c.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Children inherit blocked and ignored signals, so the mask is emptied and these three go back
    // to their default action.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // Group 0 means a new group named after the child's pid. A Ctrl-C in the terminal then no
    // longer reaches the child, so run() has to kill it on stop.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv;
    for (const std::string& a : c.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // posix_spawn returns the error number instead of setting errno, and takes argv[0] as a path
    // without searching PATH.
    const int err = posix_spawn(&pid, argv[0], &files, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&files);
    return err == 0 ? std::string() : std::strerror(err);
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Waits until the child is gone and retries when a signal interrupts the wait. Called only after
// SIGKILL, so the wait should be short.
void reap(pid_t pid, int& status) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

bool ProcessPool::run(const std::vector<Command>& commands, const std::function<void(size_t, const ProcessExit&)>& done,
                      const volatile std::sig_atomic_t& stop) {
    std::vector<Running> running;
    size_t next = 0;
    while (next < commands.size() || !running.empty()) {
        // Children killed here are reaped but not reported through done().
        if (stop) {
            for (const Running& r : running) {
                int status = 0;
                kill(-r.pid, SIGKILL);
                reap(r.pid, status);
            }
            return false;
        }
        while (next < commands.size() && static_cast<int>(running.size()) < jobs_) {
            pid_t pid = 0;
            const std::string error = spawn(commands[next], pid);
            if (!error.empty()) {
                ProcessExit exit;
                exit.spawnError = error;
                // A command that cannot start takes no slot; it is reported at once and the next
                // one is tried.
                done(next++, exit);
                continue;
            }
            running.push_back({next++, pid, Clock::now()});
        }
        bool ended = false;
        for (size_t i = 0; i < running.size();) {
            // A copy, because the entry is erased before its index is passed to done().
            const Running r = running[i];
            int status = 0;
            ProcessExit exit;
            // Gives 0 while the child runs, its pid once it has ended and -1 on an error.
            pid_t got = waitpid(r.pid, &status, WNOHANG);
            if (got == 0 && secondsSince(r.start) > timeout_) {
                kill(-r.pid, SIGKILL);
                reap(r.pid, status);
                exit.timedOut = true;
                got = r.pid;
            }
            // Treated as ended, or the loop would wait for this child forever.
            if (got < 0 && errno != EINTR) {
                exit.spawnError = std::string("lost the process: ") + std::strerror(errno);
                got = r.pid;
            }
            if (got != r.pid) {
                ++i;
                continue;
            }
            // Whatever the run left behind in its group goes with it.
            if (!exit.timedOut) kill(-r.pid, SIGKILL);
            exit.wallSeconds = secondsSince(r.start);
            // After a time-out the status shows only our own SIGKILL, so it is not passed on.
            if (!exit.timedOut && WIFEXITED(status)) exit.exitCode = WEXITSTATUS(status);
            if (!exit.timedOut && WIFSIGNALED(status)) exit.signal = WTERMSIG(status);
            // The next entry moves into place i, so i is not advanced.
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
            done(r.index, exit);
            ended = true;
        }
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace balance
