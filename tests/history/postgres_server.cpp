/*
 * Runs a throwaway PostgreSQL server for the tests. The constructor finds an installed server,
 * makes a temporary directory, hands it to the user nobody when running as root, runs initdb there
 * and starts the server. Every shell command goes through run_as_owner, which prefixes runner_ and
 * writes its output to command.log inside dir_, so dir_ must exist before the first command. Any
 * failed step leaves running_ false with the reason in why_not_. The destructor stops a running
 * server and deletes the directory.
 */
#include "postgres_server.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <fmt/format.h>
#include <libpq-fe.h>

namespace {

// Reads the whole file into one string; used for command.log and server.log.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

PostgresServer::PostgresServer() {
    // The first version in this order whose initdb exists wins: with 15 and 17 both installed, 15
    // is used.
    for (const char* v : {"15", "16", "17"}) {
        const std::string b = fmt::format("/usr/lib/postgresql/{}/bin", v);
        if (std::filesystem::exists(b + "/initdb")) {
            bin_ = b;
            break;
        }
    }
    if (bin_.empty()) {
        why_not_ = "PostgreSQL's server is not installed (apt-get install postgresql; "
                   "scripts/install-deps.sh --tests)";
        return;
    }
    // mkdtemp overwrites the XXXXXX in tmpl, so afterwards tmpl holds the path of the directory it
    // created.
    char tmpl[] = "/tmp/qvrlx-pg-XXXXXX";
    if (!mkdtemp(tmpl)) {
        why_not_ = "no temporary directory";
        return;
    }
    dir_ = tmpl;
    // runner_ is set before the first run_as_owner call, so initdb and every later pg_ctl run as
    // nobody. The redirection to command.log is parsed by root's shell outside runuser, so root
    // still writes the log.
    if (geteuid() == 0) {
        // The server's files belong to "nobody"; root keeps access to the socket.
        runner_ = "runuser -u nobody -- ";
        if (std::system(
                fmt::format("chown nobody {} && chmod 755 {}", dir_.string(), dir_.string()).c_str()) != 0) {
            why_not_ = "cannot hand the server's directory to the user nobody";
            return;
        }
    }
    std::string out;
    // -A trust lets local connections in without a password, -U qvrlx names the superuser that
    // new_database logs in as, and --no-sync skips flushing to disk.
    if (!run_as_owner(
            fmt::format("{}/initdb -D {}/data -A trust -U qvrlx --no-sync --no-instructions -E UTF8 "
                        "--locale=C",
                        bin_, dir_.string()),
            &out)) {
        why_not_ = "initdb failed: " + out;
        return;
    }
    start();
}

PostgresServer::~PostgresServer() {
    if (running_) stop();
    if (!dir_.empty()) {
        // Uses the error_code overload so a failed removal cannot throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

// rc is std::system's status, so nonzero covers both a failed shell and a failed command; each
// call overwrites command.log.
bool PostgresServer::run_as_owner(const std::string& command, std::string* output) const {
    const auto log = dir_ / "command.log";
    const int rc = std::system(fmt::format("{}{} >{} 2>&1", runner_, command, log.string()).c_str());
    if (output) *output = slurp(log);
    return rc == 0;
}

// -w makes pg_ctl wait for startup, for at most 60 seconds (-t 60); -k puts the socket in dir_,
// and why_not_ gets both pg_ctl's output and the server's own log.
bool PostgresServer::start() {
    std::string out;
    // No TCP at all: listen_addresses empty, the socket in our own directory; fsync off for speed.
    running_ =
        run_as_owner(fmt::format("{}/pg_ctl -D {}/data -l {}/server.log -w -t 60 -o \"-c listen_addresses='' "
                                 "-k {} -c fsync=off -c max_connections=40\" start",
                                 bin_, dir_.string(), dir_.string(), dir_.string()),
                     &out);
    if (!running_) why_not_ = "the server did not start: " + out + slurp(dir_ / "server.log");
    return running_;
}

// Immediate mode stops without a clean shutdown, and running_ is cleared even if pg_ctl fails.
bool PostgresServer::stop() {
    const bool ok =
        run_as_owner(fmt::format("{}/pg_ctl -D {}/data -m immediate -w stop", bin_, dir_.string()));
    running_ = false;
    return ok;
}

std::string PostgresServer::new_database(const std::string& name) {
    // A host given as a directory makes libpq connect through the Unix socket in that directory.
    const std::string admin = fmt::format("postgresql:///postgres?host={}&user=qvrlx", dir_.string());
    PGconn* c = PQconnectdb(admin.c_str());
    PGresult* r = PQexec(c, fmt::format("CREATE DATABASE \"{}\"", name).c_str());
    PQclear(r);
    PQfinish(c);
    return fmt::format("postgresql:///{}?host={}&user=qvrlx", name, dir_.string());
}
