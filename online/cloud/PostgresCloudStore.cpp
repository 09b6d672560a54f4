/*
 * Implements ICloudStore on PostgreSQL through libpq with one connection per store. Each public
 * operation first calls ready, which connects when needed, checks the table against
 * cloudTableNames and, on first use, reads the table's columns from information_schema into
 * ordered_ and types_. Statements come from the sql:: builders using this store's dialect, and
 * every statement goes through run. run sends the statement asynchronously and polls the socket
 * until the request wait runs out, dropping the connection on a timeout. Writes run between BEGIN
 * and COMMIT and roll back on any failure, so an insert batch or a multi-row change is applied
 * whole or not at all.
 */
#include <libpq-fe.h>
#include <poll.h>

#include <cerrno>

#include <chrono>
#include <map>

#include "online/cloud/CloudSql.h"
#include "online/cloud/CloudStore.h"
#include "online/cloud/CloudStoreBackends.h"

namespace online::cloud {

namespace {

using Clock = std::chrono::steady_clock;

// Frees the result on every exit path, including early returns. PQclear ignores a null pointer, so
// an unused guard is harmless.
struct ResultGuard {
    PGresult* r = nullptr;
    ~ResultGuard() { PQclear(r); }
};

// Maps information_schema data_type names to CloudType. numeric counts as Real, and any name not
// listed, such as "character varying" or "timestamp without time zone", falls through to Text.
CloudType typeOfPg(const std::string& t) {
    if (t == "boolean") return CloudType::Boolean;
    if (t == "bigint" || t == "integer" || t == "smallint") return CloudType::Integer;
    if (t == "double precision" || t == "real" || t == "numeric") return CloudType::Real;
    return CloudType::Text;
}

class PostgresCloudStore final : public ICloudStore {
public:
    // Sets numbered$, ownerRules and textCollate for the builders. The SQLite store sets
    // ownerRules the other way.
    explicit PostgresCloudStore(CloudStoreConfig config) : config_(std::move(config)) {
        dialect_.numbered$ = true;
        dialect_.ownerRules = false;
        dialect_.textCollate = "\"C\"";
    }
    ~PostgresCloudStore() override { drop(); }

    // Keeps a live connection. Otherwise it drops any broken one and builds libpq keyword and
    // value arrays from the config. application_name marks these connections, and
    // PgTestServer::backendPid searches for that mark.
    ConnectResult connect(std::string& error) override {
        if (conn_ && PQstatus(conn_) == CONNECTION_OK) return ConnectResult::connected;
        drop();
        const std::string port = std::to_string(config_.port);
        const std::string timeout = std::to_string(config_.connectTimeout.count());
        std::vector<const char*> keys = {"host", "port", "dbname", "user", "connect_timeout", "sslmode",
                                         "application_name"};
        std::vector<const char*> values = {config_.host.c_str(), port.c_str(), config_.database.c_str(),
                                           config_.user.c_str(), timeout.c_str(), config_.sslMode.c_str(),
                                           "pedalzon"};
        // password and sslrootcert are passed only when set, so otherwise libpq falls back to its
        // own defaults for them.
        if (!config_.password.empty()) {
            keys.push_back("password");
            values.push_back(config_.password.c_str());
        }
        if (!config_.sslRootCert.empty()) {
            keys.push_back("sslrootcert");
            values.push_back(config_.sslRootCert.c_str());
        }
        keys.push_back(nullptr);
        values.push_back(nullptr);
        conn_ = PQconnectdbParams(keys.data(), values.data(), 0);
        // PQconnectdbParams returns null only when it can't allocate, which is the case the "out
        // of memory" text covers.
        if (conn_ && PQstatus(conn_) == CONNECTION_OK) return ConnectResult::connected;
        error = conn_ ? PQerrorMessage(conn_) : "out of memory";
        while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
        drop();
        // Classifies the failure from the message text. For example, "role "x" does not exist" or
        // "password authentication failed for user" gives accessDenied, while a refused connection
        // gives failed.
        const bool denied = error.find("password authentication failed") != std::string::npos ||
                            error.find("no pg_hba.conf entry") != std::string::npos ||
                            error.find("permission denied") != std::string::npos ||
                            (error.find("role \"") != std::string::npos && error.find("does not exist") != std::string::npos);
        return denied ? ConnectResult::accessDenied : ConnectResult::failed;
    }
    // Reports only whether a handle exists, not its status. Every drop resets it to null.
    bool connected() const override { return conn_ != nullptr; }
    std::string user() const override { return config_.user; }

    // Returns the table's position in cloudTableNames or -1, without touching the database.
    int selectTable(const std::string& table) override {
        const auto& names = cloudTableNames();
        for (std::size_t k = 0; k < names.size(); ++k)
            if (names[k] == table) return static_cast<int>(k);
        return -1;
    }

    CloudResult metadata(const std::string& table, std::vector<CloudColumn>& columns) override {
        columns.clear();
        std::string error;
        if (!ready(table, error)) return CloudResult::fail(error);
        columns = ordered_.at(table);
        return CloudResult::ok();
    }

    // The builder receives the cached column order. The loop below reads field 0 as the row id and
    // field k+1 as cols[k].
    CloudResult query(const std::string& table, const std::vector<CloudFilter>& filters,
                      const std::vector<CloudSort>& sorts, std::vector<CloudRow>& rows) override {
        rows.clear();
        std::string error;
        if (!ready(table, error)) return CloudResult::fail(error);
        const auto& cols = ordered_.at(table);
        std::vector<std::string> order;
        for (const CloudColumn& c : cols) order.push_back(c.name);
        sql::Statement st;
        if (!sql::buildSelect(dialect_, table, types_.at(table), config_.user, filters, sorts, order, st, error))
            return CloudResult::fail(error);
        ResultGuard r;
        if (!run(st, r.r, error)) return CloudResult::fail(error);
        for (int i = 0, n = PQntuples(r.r); i < n; ++i) {
            CloudRow row;
            // Results arrive in text format, so the id is parsed from its text.
            row.id = std::strtoll(PQgetvalue(r.r, i, 0), nullptr, 10);
            for (std::size_t k = 0; k < cols.size(); ++k) {
                const int f = static_cast<int>(k + 1);
                sql::Value v;
                // A NULL field leaves v default-built. Text is copied using PQgetlength, so the
                // stored length is used rather than a terminator.
                if (!PQgetisnull(r.r, i, f)) {
                    v.kind = sql::Value::Text;
                    v.s.assign(PQgetvalue(r.r, i, f), static_cast<std::size_t>(PQgetlength(r.r, i, f)));
                }
                // outputText formats each value by the column's cached type.
                row.values.emplace_back(cols[k].name, sql::outputText(cols[k].type, v));
            }
            rows.push_back(std::move(row));
        }
        return CloudResult::ok();
    }

    // Runs as a one-row batch. row is only written on success with a returned row.
    CloudResult insert(const std::string& table, const std::vector<std::string>& lines, CloudRow& row) override {
        std::vector<CloudRow> rows;
        CloudResult r = insertAll(table, {lines}, rows);
        if (r.success && !rows.empty()) row = rows.front();
        return r;
    }

    // All rows go into one transaction, and the first failure rolls back and empties inserted. An
    // empty batch just commits and succeeds.
    CloudResult insertAll(const std::string& table, const std::vector<std::vector<std::string>>& rows,
                          std::vector<CloudRow>& inserted) override {
        inserted.clear();
        std::string error;
        if (!ready(table, error)) return CloudResult::fail(error);
        if (!plain("BEGIN", error)) return CloudResult::fail(error);
        for (const auto& lines : rows) {
            sql::Statement st;
            if (!sql::buildInsert(dialect_, table, types_.at(table), config_.user, lines, st, error))
                return rollback(error, inserted);
            ResultGuard r;
            if (!run(st, r.r, error)) return rollback(error, inserted);
            CloudRow row;
            // Relies on the built insert returning the new id as the first field of its first row.
            // The other values are taken from the input lines, not read back.
            row.id = std::strtoll(PQgetvalue(r.r, 0, 0), nullptr, 10);
            for (const std::string& line : lines) {
                std::string c, v;
                sql::splitLine(line, c, v);
                row.setValue(c, v);
            }
            inserted.push_back(std::move(row));
        }
        // If run dropped the connection, the server has already discarded the open transaction,
        // and rollback skips ROLLBACK because conn_ is null.
        if (!plain("COMMIT", error)) return rollback(error, inserted);
        return CloudResult::ok();
    }

    CloudResult update(const std::string& table, const std::vector<std::int64_t>& ids,
                       const std::vector<std::string>& lines) override {
        std::string error;
        if (!ready(table, error)) return CloudResult::fail(error);
        // Rejected before any SQL is built, so an empty id list never reaches the database.
        if (ids.empty()) return CloudResult::fail("no row ids");
        sql::Statement st;
        if (!sql::buildUpdate(dialect_, table, types_.at(table), config_.user, ids, lines, st, error))
            return CloudResult::fail(error);
        return changeRows(st, ids.size());
    }

    CloudResult remove(const std::string& table, const std::vector<std::int64_t>& ids) override {
        std::string error;
        if (!ready(table, error)) return CloudResult::fail(error);
        if (ids.empty()) return CloudResult::fail("no row ids");
        sql::Statement st;
        if (!sql::buildDelete(dialect_, table, config_.user, ids, st, error)) return CloudResult::fail(error);
        return changeRows(st, ids.size());
    }

private:
    void drop() {
        if (conn_) PQfinish(conn_);
        conn_ = nullptr;
    }

    // PQcmdTuples gives the affected-row count as text, and an empty string parses as 0. For
    // example, 3 ids with only 2 rows matched give "2 of 3 rows changed" and roll back.
    CloudResult changeRows(const sql::Statement& st, std::size_t expected) {
        std::string error;
        std::vector<CloudRow> none;
        if (!plain("BEGIN", error)) return CloudResult::fail(error);
        ResultGuard r;
        if (!run(st, r.r, error)) return rollback(error, none);
        const std::size_t changed = std::strtoull(PQcmdTuples(r.r), nullptr, 10);
        if (changed < expected)
            return rollback(std::to_string(changed) + " of " + std::to_string(expected) + " rows changed", none);
        if (!plain("COMMIT", error)) return rollback(error, none);
        return CloudResult::ok();
    }

    // Empties rows so the caller sees nothing on failure. ROLLBACK is only tried while a
    // connection exists, so a lost connection is not reopened just to roll back.
    CloudResult rollback(const std::string& error, std::vector<CloudRow>& rows) {
        rows.clear();
        if (conn_) {
            std::string ignored;
            plain("ROLLBACK", ignored);
        }
        return CloudResult::fail(error);
    }

    // Runs a statement with no parameters and frees its result.
    bool plain(const char* text, std::string& error) {
        sql::Statement st;
        st.text = text;
        ResultGuard r;
        return run(st, r.r, error);
    }

    // Sends one statement and waits at most the request wait for its answer; past it the
    // connection is dropped (the next request connects again) and the answer is "timeout".
    bool run(const sql::Statement& st, PGresult*& result, std::string& error) {
        // A connection lost after a timeout or error is reopened here, on the next request.
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            if (connect(error) != ConnectResult::connected) return false;
        }
        std::vector<std::string> texts;
        std::vector<const char*> values;
        texts.reserve(st.params.size());
        // Every parameter is sent as text, and a Null kind becomes a null pointer, which libpq
        // sends as SQL NULL. The texts vector holds the strings that the pointers refer to.
        for (const sql::Value& v : st.params) texts.push_back(v.asText());
        for (std::size_t k = 0; k < st.params.size(); ++k)
            values.push_back(st.params[k].kind == sql::Value::Null ? nullptr : texts[k].c_str());
        // No parameter types are given, so the server infers them from the statement.
        if (!PQsendQueryParams(conn_, st.text.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                               nullptr, nullptr, 0)) {
            error = PQerrorMessage(conn_);
            drop();
            return false;
        }
        // For example, a 2000 ms request wait with 1500 ms already spent leaves 500 ms for the
        // next poll.
        const auto deadline = Clock::now() + config_.requestWait;
        PGresult* last = nullptr;
        for (;;) {
            // Drains every ready result and keeps only the last, freeing the earlier ones. A null
            // result means the statement has finished.
            while (!PQisBusy(conn_)) {
                PGresult* r = PQgetResult(conn_);
                if (!r) {
                    // The statement finished without producing any result.
                    if (!last) {
                        error = "no answer";
                        return false;
                    }
                    const ExecStatusType s = PQresultStatus(last);
                    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
                        error = PQresultErrorMessage(last);
                        while (!error.empty() && error.back() == '\n') error.pop_back();
                        PQclear(last);
                        return false;
                    }
                    result = last;
                    return true;
                }
                PQclear(last);
                last = r;
            }
            // Once the deadline passes, the loop exits and the request fails with "timeout".
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) break;
            pollfd p{PQsocket(conn_), POLLIN, 0};
            // Waits for the socket to become readable or the time to run out. EINTR and a poll
            // timeout both go round the loop again, where the deadline check decides.
            const int rc = ::poll(&p, 1, static_cast<int>(left.count()));
            if (rc < 0 && errno != EINTR) break;
            // A failed PQconsumeInput means the connection is broken, so it is dropped for the
            // next request to reopen.
            if (rc > 0 && !PQconsumeInput(conn_)) {
                error = PQerrorMessage(conn_);
                PQclear(last);
                drop();
                return false;
            }
        }
        // The unfinished query is abandoned by dropping the connection, so no stale answer can
        // reach a later request.
        PQclear(last);
        drop();
        error = "timeout";
        return false;
    }

    // Unlike the SQLite store, it connects on demand.
    bool ready(const std::string& table, std::string& error) {
        if (!conn_) {
            if (connect(error) != ConnectResult::connected) return false;
        }
        if (selectTable(table) < 0) {
            error = "unknown table: " + table;
            return false;
        }
        // Columns are cached once per table for the life of the store. A later schema change is
        // not seen until a new store is made.
        if (types_.count(table)) return true;
        sql::Statement st;
        st.text =
            "SELECT column_name, data_type FROM information_schema.columns WHERE table_schema = current_schema() "
            "AND table_name = $1 ORDER BY ordinal_position";
        sql::Value v;
        v.kind = sql::Value::Text;
        v.s = table;
        st.params.push_back(v);
        ResultGuard r;
        if (!run(st, r.r, error)) return false;
        std::vector<CloudColumn> cols;
        sql::Columns types;
        for (int i = 0, n = PQntuples(r.r); i < n; ++i) {
            const std::string name = PQgetvalue(r.r, i, 0);
            // ID and owner are skipped, so callers never see or set them as ordinary columns.
            if (name == "ID" || name == "owner") continue;
            const CloudType type = typeOfPg(PQgetvalue(r.r, i, 1));
            cols.push_back({name, type});
            types[name] = type;
        }
        // A name listed in cloudTableNames but with no columns in the current schema counts as
        // unknown.
        if (cols.empty()) {
            error = "unknown table: " + table;
            return false;
        }
        ordered_[table] = std::move(cols);
        types_[table] = std::move(types);
        return true;
    }

    CloudStoreConfig config_;
    sql::Dialect dialect_;
    PGconn* conn_ = nullptr;
    // ordered_ and types_ are keyed by table and filled together in ready. After ready succeeds,
    // at() on either one cannot throw.
    std::map<std::string, std::vector<CloudColumn>> ordered_;
    std::map<std::string, sql::Columns> types_;
};

}  // namespace

// The store keeps its own copy of config.
std::unique_ptr<ICloudStore> makePostgresCloudStore(const CloudStoreConfig& config) {
    return std::make_unique<PostgresCloudStore>(config);
}

}  // namespace online::cloud
