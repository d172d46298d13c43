#pragma once

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "RunOutcome.h"

namespace balance {

// A program to run with its output sent to files.
struct Command {
    std::vector<std::string> argv;
    std::string stdoutPath;
    std::string stderrPath;
};

// Runs commands a few at a time, each in its own process group so that a time-out takes its children too.
class ProcessPool {
public:
    ProcessPool(int jobs, double timeoutSeconds) : jobs_(jobs < 1 ? 1 : jobs), timeout_(timeoutSeconds) {}

    // Calls done(index, exit) as each command ends, in the order they end. Returns false when `stop` was set
    // (by a signal handler); the commands still running are then killed.
    bool run(const std::vector<Command>& commands, const std::function<void(size_t, const ProcessExit&)>& done,
             const volatile std::sig_atomic_t& stop);

private:
    int jobs_;
    double timeout_;
};

}  // namespace balance
