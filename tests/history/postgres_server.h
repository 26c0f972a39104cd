// A real PostgreSQL 15 server for the tests: initdb into a temporary directory, listening only on
// a Unix socket there (no network). initdb refuses to run as root, so under root the server runs
// as the unprivileged user "nobody".
#pragma once

#include <filesystem>
#include <string>

class PostgresServer {
public:
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    bool running() const { return running_; }
    const std::string& why_not() const { return why_not_; } // when it could not start
    // A URL of a fresh, empty database on the server.
    std::string new_database(const std::string& name);
    // Stops the server at once (as if the floor's server went away) and starts it again.
    bool stop();
    bool start();

private:
    bool run_as_owner(const std::string& command, std::string* output = nullptr) const;
    std::filesystem::path dir_;
    std::string bin_, runner_;
    bool running_ = false;
    std::string why_not_;
};
