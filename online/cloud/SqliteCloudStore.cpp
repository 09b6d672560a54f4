#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "online/cloud/CloudSql.h"
#include "online/cloud/CloudStore.h"
#include "online/cloud/CloudStoreBackends.h"

namespace online::cloud {

// Uses the effective user's account name, then the USER variable, then the literal "user". It
// serves as the owner when the config names no user.
std::string systemUserName() {
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name) return pw->pw_name;
    if (const char* u = std::getenv("USER"); u && *u) return u;
    return "user";
}

namespace {

// Matches case-insensitively on substrings, and the first check that matches wins. For example,
// "unsigned big int" gives Integer, "DOUBLE PRECISION" gives Real, and "VARCHAR(20)" or an empty
// declaration gives Text.
CloudType typeOfDeclared(std::string decl) {
    for (char& c : decl) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (decl.find("BOOL") != std::string::npos) return CloudType::Boolean;
    if (decl.find("INT") != std::string::npos) return CloudType::Integer;
    if (decl.find("REAL") != std::string::npos || decl.find("DOUBLE") != std::string::npos ||
        decl.find("FLOAT") != std::string::npos)
        return CloudType::Real;
    return CloudType::Text;
}

// Opens (and makes, 0600) a SQLite file with the schema; null with `error` otherwise.
sqlite3* openFile(const std::string& file, std::chrono::milliseconds busy, std::string& error) {
    std::error_code ec;
    const std::filesystem::path p(file);
    // Errors from making folders are ignored, because the open below reports the failure.
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    // Creates the file itself with mode 0600 before SQLite opens it, and fchmod tightens an
    // existing file to the same mode.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "can't open " + file;
        return nullptr;
    }
    ::fchmod(fd, 0600);
    ::close(fd);
    sqlite3* db = nullptr;
    // CREATE is not needed because the file now exists. FULLMUTEX serializes use of the handle
    // across threads.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 usually returns a handle even on failure. Its message is used and the
        // handle closed, and a null handle is also accepted by sqlite3_close.
        error = db ? sqlite3_errmsg(db) : "can't open " + file;
        sqlite3_close(db);
        return nullptr;
    }
    // Lock waits of up to busy apply to the schema below and to every later statement.
    sqlite3_busy_timeout(db, static_cast<int>(busy.count()));
    char* msg = nullptr;
    const std::string schema = "PRAGMA journal_mode=WAL;\nPRAGMA synchronous=NORMAL;\n" + cloudSchema("sqlite");
    if (sqlite3_exec(db, schema.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
        const int code = sqlite3_errcode(db);
        // A locked database reads as "timeout", the same text the PostgreSQL store uses.
        error = (code == SQLITE_BUSY || code == SQLITE_LOCKED) ? "timeout" : (msg ? msg : "schema failed");
        sqlite3_free(msg);
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// Owns one prepared statement. When preparing fails, get() is null and error holds SQLite's
// message. Copying is deleted so finalize runs once.
class Stmt {
public:
    Stmt(sqlite3* db, const sql::Statement& st, std::string& error) {
        if (sqlite3_prepare_v2(db, st.text.c_str(), -1, &s_, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(db);
            sqlite3_finalize(s_);
            s_ = nullptr;
            return;
        }
        for (std::size_t k = 0; k < st.params.size(); ++k) {
            const sql::Value& v = st.params[k];
            // SQLite parameter positions start at 1, so params[0] fills ?1.
            const int n = static_cast<int>(k + 1);
            switch (v.kind) {
                case sql::Value::Null: sqlite3_bind_null(s_, n); break;
                case sql::Value::Int: sqlite3_bind_int64(s_, n, v.i); break;
                case sql::Value::Real: sqlite3_bind_double(s_, n, v.d); break;
                case sql::Value::Text:
                    // SQLITE_TRANSIENT makes SQLite copy the text, so the Value may go away after
                    // binding.
                    sqlite3_bind_text(s_, n, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
                    break;
            }
        }
    }
    ~Stmt() { sqlite3_finalize(s_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    sqlite3_stmt* get() const { return s_; }

private:
    sqlite3_stmt* s_ = nullptr;
};

std::string failText(sqlite3* db, int rc) {
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) return "timeout";
    return sqlite3_errmsg(db);
}

class SqliteCloudStore final : public ICloudStore {
public:
    // An empty user becomes the system user name, which is then used as the owner by the builders.
    explicit SqliteCloudStore(CloudStoreConfig config) : config_(std::move(config)) {
        if (config_.user.empty()) config_.user = systemUserName();
        dialect_.textCollate = "BINARY";
        dialect_.ownerRules = true;
    }
    ~SqliteCloudStore() override { sqlite3_close(db_); }

    // Opens the file only once. A missing file name gives failed, never accessDenied.
    ConnectResult connect(std::string& error) override {
        if (db_) return ConnectResult::connected;
        if (config_.sqliteFile.empty()) {
            error = "no cloud store file";
            return ConnectResult::failed;
        }
        db_ = openFile(config_.sqliteFile, config_.busyWait, error);
        return db_ ? ConnectResult::connected : ConnectResult::failed;
    }
    bool connected() const override { return db_ != nullptr; }
    std::string user() const override { return config_.user; }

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

    CloudResult query(const std::string& table, const std::vector<CloudFilter>& filters,
                      const std::vector<CloudSort>& sorts, std::vector<CloudRow>& rows) override {
        rows.clear();
        std::string error;
        if (!ready(table, error)) return CloudResult::fail(error);
        const std::vector<CloudColumn>& cols = ordered_.at(table);
        std::vector<std::string> order;
        for (const CloudColumn& c : cols) order.push_back(c.name);
        sql::Statement st;
        if (!sql::buildSelect(dialect_, table, types_.at(table), config_.user, filters, sorts, order, st, error))
            return CloudResult::fail(error);
        Stmt stmt(db_, st, error);
        if (!stmt.get()) return CloudResult::fail(error);
        int rc;
        // Each value is taken in its stored SQLite type, then formatted by the column's cached
        // type.
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
            CloudRow row;
            row.id = sqlite3_column_int64(stmt.get(), 0);
            for (std::size_t k = 0; k < cols.size(); ++k) {
                const int i = static_cast<int>(k + 1);
                sql::Value v;
                switch (sqlite3_column_type(stmt.get(), i)) {
                    case SQLITE_NULL: break;
                    case SQLITE_INTEGER: v.kind = sql::Value::Int; v.i = sqlite3_column_int64(stmt.get(), i); break;
                    case SQLITE_FLOAT: v.kind = sql::Value::Real; v.d = sqlite3_column_double(stmt.get(), i); break;
                    default: {
                        v.kind = sql::Value::Text;
                        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), i));
                        // A null text pointer is read as empty.
                        v.s.assign(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt.get(), i)));
                    }
                }
                row.values.emplace_back(cols[k].name, sql::outputText(cols[k].type, v));
            }
            rows.push_back(std::move(row));
        }
        // A step error after some rows discards the rows already read, so a partial result is
        // never returned.
        if (rc != SQLITE_DONE) {
            rows.clear();
            return CloudResult::fail(failText(db_, rc));
        }
        return CloudResult::ok();
    }

    // Runs as a one-row batch, so the single-row path shares insertAll's transaction handling.
    CloudResult insert(const std::string& table, const std::vector<std::string>& lines, CloudRow& row) override {
        std::vector<CloudRow> rows;
        CloudResult r = insertAll(table, {lines}, rows);
        if (r.success && !rows.empty()) row = rows.front();
        return r;
    }

    CloudResult insertAll(const std::string& table, const std::vector<std::vector<std::string>>& rows,
                          std::vector<CloudRow>& inserted) override {
        inserted.clear();
        std::string error;
        if (!ready(table, error)) return CloudResult::fail(error);
        // IMMEDIATE takes the write lock at the start, so a busy database fails here as "timeout"
        // rather than partway through the batch.
        int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return CloudResult::fail(failText(db_, rc));
        for (const auto& lines : rows) {
            sql::Statement st;
            if (!sql::buildInsert(dialect_, table, types_.at(table), config_.user, lines, st, error))
                return rollback(error, inserted);
            Stmt stmt(db_, st, error);
            if (!stmt.get()) return rollback(error, inserted);
            rc = sqlite3_step(stmt.get());
            // The insert must yield the new id as a row, so a plain SQLITE_DONE counts as failure
            // too.
            if (rc != SQLITE_ROW) return rollback(failText(db_, rc), inserted);
            CloudRow row;
            row.id = sqlite3_column_int64(stmt.get(), 0);
            for (const std::string& line : lines) {
                std::string c, v;
                sql::splitLine(line, c, v);
                row.setValue(c, v);
            }
            inserted.push_back(std::move(row));
        }
        rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return rollback(failText(db_, rc), inserted);
        return CloudResult::ok();
    }

    CloudResult update(const std::string& table, const std::vector<std::int64_t>& ids,
                       const std::vector<std::string>& lines) override {
        std::string error;
        if (!ready(table, error)) return CloudResult::fail(error);
        if (ids.empty()) return CloudResult::fail("no row ids");
        sql::Statement st;
        if (!sql::buildUpdate(dialect_, table, types_.at(table), config_.user, ids, lines, st, error))
            return CloudResult::fail(error);
        return changeRows(st, ids.size());
    }

    CloudResult remove(const std::string& table, const std::vector<std::int64_t>& ids) override {
        std::string error;
        if (!ready(table, error)) return CloudResult::fail(error);
        // Rejected before any SQL is built, so an empty id list never starts a transaction.
        if (ids.empty()) return CloudResult::fail("no row ids");
        sql::Statement st;
        if (!sql::buildDelete(dialect_, table, config_.user, ids, st, error)) return CloudResult::fail(error);
        return changeRows(st, ids.size());
    }

private:
    // Changes all given rows or none: fewer rows than ids roll the change back.
    CloudResult changeRows(const sql::Statement& st, std::size_t expected) {
        int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return CloudResult::fail(failText(db_, rc));
        std::string error;
        std::vector<CloudRow> none;
        Stmt stmt(db_, st, error);
        if (!stmt.get()) return rollback(error, none);
        rc = sqlite3_step(stmt.get());
        // An update or delete returns no rows, so anything other than DONE is an error.
        if (rc != SQLITE_DONE) return rollback(failText(db_, rc), none);
        // Counts the rows changed by the last statement on this connection. For example, 2 changed
        // for 3 ids rolls back.
        const auto changed = static_cast<std::size_t>(sqlite3_changes64(db_));
        if (changed < expected)
            return rollback(std::to_string(changed) + " of " + std::to_string(expected) + " rows changed", none);
        rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return rollback(failText(db_, rc), none);
        return CloudResult::ok();
    }

    // The result of ROLLBACK is ignored. The caller gets the original error and an emptied rows
    // vector.
    CloudResult rollback(const std::string& error, std::vector<CloudRow>& rows) {
        rows.clear();
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return CloudResult::fail(error);
    }

    // Does not connect: connect must have succeeded first.
    bool ready(const std::string& table, std::string& error) {
        if (!db_) {
            error = "not connected";
            return false;
        }
        if (selectTable(table) < 0) {
            error = "unknown table: " + table;
            return false;
        }
        if (types_.count(table)) return true;
        sql::Statement st;
        st.text = "SELECT name, type FROM pragma_table_info(?1) ORDER BY cid";
        sql::Value v;
        v.kind = sql::Value::Text;
        v.s = table;
        st.params.push_back(v);
        Stmt stmt(db_, st, error);
        if (!stmt.get()) return false;
        std::vector<CloudColumn> cols;
        sql::Columns types;
        int rc;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
            const auto* n = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 1));
            const std::string name = n ? n : "";
            // ID and owner are kept out of the visible columns, as in the PostgreSQL store.
            if (name == "ID" || name == "owner") continue;
            const CloudType type = typeOfDeclared(t ? t : "");
            cols.push_back({name, type});
            types[name] = type;
        }
        if (rc != SQLITE_DONE) {
            error = failText(db_, rc);
            return false;
        }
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
    sqlite3* db_ = nullptr;
    // ordered_ and types_ are filled together in ready. After ready succeeds, at() on either one
    // cannot throw.
    std::map<std::string, std::vector<CloudColumn>> ordered_;
    std::map<std::string, sql::Columns> types_;
};

}  // namespace

// Splits one CSV line. Doubled quotes inside quotes become one quote, and CR is dropped outside
// quotes. For example, a,"b,c","d""e" gives a, then b,c, then d"e. The result has at least one
// field, so an empty line gives one empty field.
std::vector<std::string> cloudCsvFields(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false;
    for (std::size_t k = 0; k < line.size(); ++k) {
        const char c = line[k];
        if (quoted) {
            if (c == '"' && k + 1 < line.size() && line[k + 1] == '"') {
                cur += '"';
                ++k;
            } else if (c == '"') {
                quoted = false;
            } else {
                cur += c;
            }
        } else if (c == '"') {
            // A quote opens quoting anywhere in a field, not only at its start.
            quoted = true;
        } else if (c == ',') {
            out.push_back(cur);
            cur.clear();
        } else if (c != '\r') {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

std::unique_ptr<ICloudStore> makeSqliteCloudStore(const CloudStoreConfig& config) {
    return std::make_unique<SqliteCloudStore>(config);
}

// Returns the number of rows inserted, or -1 with error, in which case nothing is kept. A line
// whose first field is "table" starts a header. Each later row gives the table in field 0, the
// owner in field 1 and values for the header's names from field 2 on. For example,
// "table,owner,name" then "items,x,Bike" inserts owner x as ?1 and Bike, coerced to the column's
// type, as ?2.
int loadCloudCsv(const std::string& sqliteFile, const std::string& csvText, std::string& error) {
    sqlite3* db = openFile(sqliteFile, std::chrono::milliseconds(5000), error);
    if (!db) return -1;
    std::istringstream in(csvText);
    std::string line, table;
    std::vector<std::string> header;
    int count = 0;
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // Every error rolls back the whole load and closes the file before returning -1.
    auto fail = [&](const std::string& e) {
        error = e;
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return -1;
    };
    // A default-configured store used only for selectTable, which never touches a database.
    SqliteCloudStore probe(CloudStoreConfig{});
    while (std::getline(in, line)) {
        // Blank lines, including a lone CR, are skipped.
        if (line.empty() || line == "\r") continue;
        std::vector<std::string> f = cloudCsvFields(line);
        if (f.size() >= 2 && f[0] == "table") {
            header = f;
            continue;
        }
        // A data row before any header, or with a different field count than the header, fails the
        // load.
        if (header.size() < 2 || f.size() != header.size()) return fail("row without a matching header: " + line);
        table = f[0];
        if (probe.selectTable(table) < 0) return fail("unknown table: " + table);
        // Column names come from the header and are checked against the schema.
        std::map<std::string, CloudType> types;
        {
            sql::Statement st;
            // Column types are read again for each row. If preparing fails, types stays empty and
            // the first value column is reported as unknown.
            st.text = "SELECT name, type FROM pragma_table_info(?1)";
            sql::Value v;
            v.kind = sql::Value::Text;
            v.s = table;
            st.params.push_back(v);
            Stmt stmt(db, st, error);
            while (stmt.get() && sqlite3_step(stmt.get()) == SQLITE_ROW) {
                const auto* n = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 1));
                types[n ? n : ""] = typeOfDeclared(t ? t : "");
            }
        }
        sql::Statement st;
        std::string names = "\"owner\"", values = "?1";
        sql::Value owner;
        owner.kind = sql::Value::Text;
        owner.s = f[1];
        st.params.push_back(owner);
        for (std::size_t k = 2; k < header.size(); ++k) {
            auto it = types.find(header[k]);
            // owner may not appear as a header column because it always comes from field 1.
            if (it == types.end() || header[k] == "owner") return fail("unknown column: " + header[k]);
            sql::Value v;
            if (!sql::coerce(f[k], it->second, v, error)) return fail(error);
            st.params.push_back(v);
            names += ", " + sql::quote(header[k]);
            // Placeholder numbers follow the parameter count: the owner is ?1 and the k-th header
            // column gets ?k.
            values += ", ?" + std::to_string(st.params.size());
        }
        st.text = "INSERT INTO " + sql::quote(table) + " (" + names + ") VALUES (" + values + ")";
        Stmt stmt(db, st, error);
        if (!stmt.get() || sqlite3_step(stmt.get()) != SQLITE_DONE) return fail(sqlite3_errmsg(db));
        ++count;
    }
    // Reached only when every row was inserted, so the load is committed as a whole.
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return count;
}

}  // namespace online::cloud
