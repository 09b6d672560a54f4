/*
 * Creates, runs and stops a throw-away PostgreSQL cluster in one folder. start finds the newest
 * installed server binaries and picks a free loopback port. It then makes a CA and a server
 * certificate with openssl, runs initdb, appends the port, socket folder and TLS settings to the
 * config, starts the server with pg_ctl, and creates the database, schema and test logins over the
 * Unix socket. Each child program runs without a shell through runProgram, and its output is
 * appended to server.log so failures can quote it. When the process is root, the folder, log and
 * key files go to the postgres account and the server programs run through runuser. adminExec and
 * backendPid each open their own short-lived administrator connection, and the destructor stops
 * the server unless detach cleared running_.
 */
#include "online/cloud/PgTestServer.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "online/cloud/CloudStore.h"

// Declared so posix_spawnp can hand this process's environment to each child.
extern char** environ;

namespace online::cloud {

namespace fs = std::filesystem;

namespace {

// Keeps the bin folder under /usr/lib/postgresql that holds both initdb and pg_ctl and sorts last
// as a string. For example, with complete "14/bin" and "16/bin" folders, ".../16/bin" wins. The
// result is empty when no folder qualifies or the root is missing; the error_code keeps the
// iterator from throwing.
std::string binDir() {
    std::error_code ec;
    std::string best;
    for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        const fs::path bin = e.path() / "bin";
        if (fs::exists(bin / "initdb", ec) && fs::exists(bin / "pg_ctl", ec) && bin.string() > best) best = bin.string();
    }
    return best;
}

bool asRoot() { return geteuid() == 0; }

// Runs a program without a shell, its output appended to `log`; true on exit code 0.
bool runProgram(std::vector<std::string> args, const std::string& log, bool asPostgres) {
    // Only when root, the server programs are prefixed with runuser so they run as the postgres
    // account. args is taken by value, so the prefix never reaches the caller's vector.
    if (asPostgres && asRoot()) args.insert(args.begin(), {"runuser", "-u", "postgres", "--"});
    std::vector<char*> argv;
    // argv points into the strings of args, so args must stay unchanged until the spawn returns.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdin comes from /dev/null so no child can block on input. stdout is opened for appending on
    // the log and stderr is duplicated onto it, so both streams land in one file in order.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A nonzero rc means the spawn itself failed, so there is no child to wait for.
    if (rc != 0) return false;
    int status = 0;
    // Retries the wait when a signal interrupts it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Binding to port 0 on loopback lets the kernel pick an unused port, which getsockname reads back
// before the socket closes. The result is 0 when the bind fails. The port is only known to be free
// at the moment of the check.
int freePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

// Only acts when root. It hands the path to the postgres account so the server can write the log
// and read its key. A missing account or a failing chown leaves the owner unchanged.
void giveToPostgres(const std::string& path) {
    if (!asRoot()) return;
    if (const passwd* pw = getpwnam("postgres")) {
        if (::chown(path.c_str(), pw->pw_uid, pw->pw_gid) != 0) return;
    }
}

// A host value that is a folder path makes libpq use the Unix socket in that folder. The caller
// must PQfinish the result even when the connection failed.
PGconn* adminConnect(const std::string& dir, int port, const char* db) {
    const std::string p = std::to_string(port);
    const char* keys[] = {"host", "port", "dbname", "user", "connect_timeout", nullptr};
    const char* values[] = {dir.c_str(), p.c_str(), db, "postgres", "10", nullptr};
    return PQconnectdbParams(keys, values, 0);
}

// Returns the whole file as a string, or an empty string when it can't be opened.
std::string readText(const std::string& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

bool PgTestServer::available() { return !binDir().empty(); }

// Reuses the static stop with this server's folder, so only a server started and not detached is
// stopped.
PgTestServer::~PgTestServer() {
    if (running_) stop(dir_);
}

std::string PgTestServer::uri(const std::string& login) const {
    return "postgresql://" + login + "@[" + dir_ + "]:" + std::to_string(port_) + "/pedalzon";
}

bool PgTestServer::start(const std::string& dir) {
    const std::string bin = binDir();
    if (bin.empty()) {
        error_ = "PostgreSQL server not installed (scripts/install-deps installs it)";
        return false;
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    // Made absolute because the path is written into postgresql.conf and used as the socket host,
    // both of which are read from another working directory.
    dir_ = fs::absolute(dir, ec).string();
    const std::string data = dir_ + "/data", log = dir_ + "/server.log";
    // The port is picked before initdb because it goes into the config appended below.
    port_ = freePort();
    giveToPostgres(dir_);
    ::chmod(dir_.c_str(), 0755);
    {
        // Creates the log empty and hands it to postgres first. Otherwise the first runProgram
        // would create it owned by root, and the server could not append to it.
        std::ofstream(log).flush();
        giveToPostgres(log);
    }
    // A CA and a server certificate for 127.0.0.1, so clients can verify the server.
    const std::string ca = dir_ + "/ca.crt", caKey = dir_ + "/ca.key", csr = dir_ + "/server.csr";
    const std::string crt = dir_ + "/server.crt", key = dir_ + "/server.key";
    if (!runProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", caKey, "-out", ca,
                     "-subj", "/CN=Pedalzon test CA", "-days", "2"},
                    log, false) ||
        !runProgram({"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj",
                     "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
                    log, false) ||
        !runProgram({"openssl", "x509", "-req", "-in", csr, "-CA", ca, "-CAkey", caKey, "-CAcreateserial", "-out",
                     crt, "-days", "2", "-copy_extensions", "copy"},
                    log, false)) {
        // At this point the log holds only openssl output, which becomes the error text.
        error_ = "can't make the test certificates: " + readText(log);
        return false;
    }
    ::chmod(key.c_str(), 0600);
    ::chmod(ca.c_str(), 0644);
    // The key is set to 0600 and owned by postgres, because the server won't use a private key
    // that others can read.
    giveToPostgres(key);
    giveToPostgres(crt);
    // initdb trusts local socket logins and requires SCRAM passwords over TCP; it runs as postgres
    // when root.
    if (!runProgram({bin + "/initdb", "-D", data, "-U", "postgres", "--auth-local=trust", "--auth-host=scram-sha-256",
                     "-E", "UTF8", "--locale=C.UTF-8"},
                    log, true)) {
        error_ = "initdb failed: " + readText(log);
        return false;
    }
    {
        // Appended lines override earlier settings of the same name. fsync is off for speed, since
        // the data is disposable.
        std::ofstream conf(data + "/postgresql.conf", std::ios::app);
        conf << "\nport = " << port_ << "\nlisten_addresses = '127.0.0.1'\nunix_socket_directories = '" << dir_
             << "'\nssl = on\nssl_cert_file = '" << crt << "'\nssl_key_file = '" << key
             << "'\nfsync = off\nmax_connections = 40\n";
        // pg_hba.conf is replaced, not appended. postgres connects over the socket without a
        // password, and every other user needs a password over both the socket and loopback TCP.
        std::ofstream hba(data + "/pg_hba.conf");
        hba << "local all postgres trust\nlocal all all scram-sha-256\nhost all all 127.0.0.1/32 scram-sha-256\n";
    }
    // -w waits up to 30 seconds for the server to accept connections before pg_ctl reports
    // success.
    if (!runProgram({bin + "/pg_ctl", "-D", data, "-l", log, "-w", "-t", "30", "start"}, log, true)) {
        error_ = "pg_ctl start failed: " + readText(log);
        return false;
    }
    // Set before the later checks, so a failure past this point still stops the server in the
    // destructor.
    running_ = true;
    PGconn* c = adminConnect(dir_, port_, "postgres");
    const bool made = PQstatus(c) == CONNECTION_OK;
    // The CREATE DATABASE result is not checked. A failure shows up when adminExec connects to
    // that database.
    if (made) PQclear(PQexec(c, "CREATE DATABASE pedalzon"));
    PQfinish(c);
    if (!made) {
        error_ = "can't reach the test server";
        return false;
    }
    std::string logins;
    // The schema runs before the logins. Each login gets the password from passwordOf and joins
    // the group role named in the statement.
    for (const char* login : {"alice", "bob"})
        logins += std::string("CREATE ROLE ") + login + " LOGIN PASSWORD '" + passwordOf(login) +
                  "' IN ROLE pedalzon_user;\n";
    return adminExec(cloudSchema("postgresql")) && adminExec(logins);
}

// Opens a fresh connection to the test database for each call. PQexec accepts several statements
// in one string, which the schema and login scripts rely on.
bool PgTestServer::adminExec(const std::string& sql) {
    PGconn* c = adminConnect(dir_, port_, "pedalzon");
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (!ok) error_ = PQerrorMessage(c);
    if (ok) {
        // Lowers the message level so notices from the scripts don't reach the client.
        PQclear(PQexec(c, "SET client_min_messages = warning"));
        PGresult* r = PQexec(c, sql.c_str());
        const ExecStatusType s = PQresultStatus(r);
        ok = s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
        if (!ok) error_ = PQresultErrorMessage(r);
        PQclear(r);
    }
    PQfinish(c);
    return ok;
}

// Finds the newest backend whose user is login and whose application_name matches the one
// PostgresCloudStore::connect sets. It returns 0 when there is no such backend or no admin
// connection.
int PgTestServer::backendPid(const std::string& login) {
    PGconn* c = adminConnect(dir_, port_, "pedalzon");
    int pid = 0;
    if (PQstatus(c) == CONNECTION_OK) {
        const char* values[] = {login.c_str()};
        PGresult* r = PQexecParams(c,
                                   "SELECT pid FROM pg_stat_activity WHERE usename = $1 AND "
                                   "application_name = 'pedalzon' ORDER BY backend_start DESC LIMIT 1",
                                   1, nullptr, values, nullptr, nullptr, 0);
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) pid = std::atoi(PQgetvalue(r, 0, 0));
        PQclear(r);
    }
    PQfinish(c);
    return pid;
}

// Static, so it can stop a server left by an earlier run from its folder alone. Immediate mode
// stops without waiting for clients, and its output goes to that folder's log.
bool PgTestServer::stop(const std::string& dir) {
    const std::string bin = binDir();
    if (bin.empty()) return false;
    std::error_code ec;
    const std::string abs = fs::absolute(dir, ec).string();
    return runProgram({bin + "/pg_ctl", "-D", abs + "/data", "-m", "immediate", "-w", "stop"}, abs + "/server.log",
                      true);
}

}  // namespace online::cloud
