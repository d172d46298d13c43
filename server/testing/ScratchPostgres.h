#pragma once

#include <string>
#include <vector>

namespace kavro {
namespace server {

// A PostgreSQL server of our own for tests and benchmarks: Debian's initdb in a scratch folder, listening on a
// free loopback port, stopped and removed again by stop() or the destructor. initdb refuses root, so as root
// the cluster belongs to "nobody".
class ScratchPostgres {
public:
    ScratchPostgres() = default;
    ~ScratchPostgres();
    ScratchPostgres(const ScratchPostgres&) = delete;
    ScratchPostgres& operator=(const ScratchPostgres&) = delete;

    // durable: keep fsync on (a benchmark wants the real cost of a commit; tests do not).
    bool start(std::string& error, bool durable = false);
    void stop();
    bool running() const { return !dir_.empty(); }

    // A database of its own for one test program or case.
    bool createDatabase(const std::string& name, std::string& error);
    std::string url(const std::string& database = "postgres") const;

    // Where Debian keeps the server programs (BRONTEL_PG_BINDIR overrides); empty when none is installed.
    static std::string binDir();

private:
    int run(const std::vector<std::string>& args) const;
    std::string logTail() const;

    std::string bin_;
    std::string dir_;
    int port_ = 0;
};

}  // namespace server
}  // namespace kavro
