#pragma once
// A throw-away PostgreSQL server in a folder, for tests and trials: initdb and pg_ctl from
// the installed server (as user postgres via runuser when run as root), its Unix socket in
// the folder, TCP on 127.0.0.1 with TLS from a CA made for it, the cloud schema and the
// logins alice and bob.

#include <string>

namespace online::cloud {

class PgTestServer {
public:
    // True when initdb and pg_ctl are installed.
    static bool available();
    // Starts a server in `dir` (made when missing); false with `error()` otherwise.
    bool start(const std::string& dir);
    // Stops the server of `dir` (the one started here, or an earlier one).
    static bool stop(const std::string& dir);
    ~PgTestServer();
    // Leaves the server running past this object.
    void detach() { running_ = false; }

    const std::string& error() const { return error_; }
    const std::string& dir() const { return dir_; }
    int port() const { return port_; }
    std::string socketDir() const { return dir_; }
    std::string caFile() const { return dir_ + "/ca.crt"; }
    // "postgresql://alice@[DIR]:PORT/pedalzon".
    std::string uri(const std::string& login = "alice") const;
    static std::string passwordOf(const std::string& login) { return login + "-secret"; }
    // Runs statements as the administrator (over the socket); false with `error()`.
    bool adminExec(const std::string& sql);
    // The process id of the server process serving a login's connection from this program.
    int backendPid(const std::string& login);

private:
    std::string dir_, error_;
    int port_ = 0;
    bool running_ = false;
};

}  // namespace online::cloud
