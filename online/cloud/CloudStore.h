#pragma once
// The cloud store: ten tables of rows that belong to users, reached through one of two
// backends (an embedded SQLite file, or a PostgreSQL server with row-level security).
// A store object is used by one thread at a time; every request answers.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace online::cloud {

enum class CloudType { Text, Integer, Boolean, Real };

struct CloudColumn {
    std::string name;
    CloudType type = CloudType::Text;
};

enum class CloudCondition { coEqual };
enum class CloudLogical { loAnd, loOr };
enum class CloudOrder { soAscending, soDescending };

struct CloudFilter {
    std::string column;
    std::string value;  // raw text, compared after coercion to the column's type
    CloudCondition condition = CloudCondition::coEqual;
    CloudLogical op = CloudLogical::loAnd;  // joins this filter to the ones before it
};

struct CloudSort {
    std::string column;
    CloudOrder order = CloudOrder::soAscending;
};

// One row: its id and the values of the table's columns as texts ("" for none).
struct CloudRow {
    std::int64_t id = 0;
    std::vector<std::pair<std::string, std::string>> values;
    std::string value(const std::string& column) const;
    void setValue(const std::string& column, const std::string& v);
};

struct CloudResult {
    bool success = false;
    std::string resultString;
    static CloudResult ok() { return {true, "OK"}; }
    static CloudResult fail(std::string text) { return {false, std::move(text)}; }
};

enum class ConnectResult { connected, accessDenied, failed };

// The ten table names, in their fixed order (the index is the table id).
const std::vector<std::string>& cloudTableNames();

class ICloudStore {
public:
    virtual ~ICloudStore() = default;
    // Opens the store (made on first use for SQLite). `error` holds the reason otherwise.
    virtual ConnectResult connect(std::string& error) = 0;
    virtual bool connected() const = 0;
    // Index of a table among the ten, -1 for any other name.
    virtual int selectTable(const std::string& table) = 0;
    // The visible columns of a table (without `ID` and the owner).
    virtual CloudResult metadata(const std::string& table, std::vector<CloudColumn>& columns) = 0;
    // Rows matching the filters (folded left to right by their operators), in the given
    // order, else by `ID` ascending.
    virtual CloudResult query(const std::string& table, const std::vector<CloudFilter>& filters,
                              const std::vector<CloudSort>& sorts, std::vector<CloudRow>& rows) = 0;
    // Each line is a column, "=" and the value (split at the first "=").
    virtual CloudResult insert(const std::string& table, const std::vector<std::string>& lines, CloudRow& row) = 0;
    virtual CloudResult insertAll(const std::string& table, const std::vector<std::vector<std::string>>& rows,
                                  std::vector<CloudRow>& inserted) = 0;
    // Fails when fewer rows change than ids are given.
    virtual CloudResult update(const std::string& table, const std::vector<std::int64_t>& ids,
                               const std::vector<std::string>& lines) = 0;
    virtual CloudResult remove(const std::string& table, const std::vector<std::int64_t>& ids) = 0;
    // The login the rows are written under.
    virtual std::string user() const = 0;
};

// Where a store lives and how long its requests may wait.
struct CloudStoreConfig {
    std::string kind = "sqlite";  // "sqlite" or "postgresql"
    std::string sqliteFile;
    std::string user;  // the owner of written rows (SQLite) or the login (PostgreSQL)
    std::string host, database, password, sslMode = "verify-full", sslRootCert;
    int port = 5432;
    std::chrono::milliseconds busyWait{5000};      // SQLite: wait for a held lock
    std::chrono::seconds connectTimeout{10};       // PostgreSQL: connect_timeout
    std::chrono::milliseconds requestWait{15000};  // PostgreSQL: client wait for an answer
};

// Parses "sqlite:FILE" or "postgresql://USER@HOST:PORT/DB" (password from PGPASSWORD) into
// `config`; false for any other text.
bool parseStoreUri(const std::string& uri, CloudStoreConfig& config);

// The store of a configuration; null for an unknown kind.
std::unique_ptr<ICloudStore> makeCloudStore(const CloudStoreConfig& config);

// The schema text of a backend ("sqlite" or "postgresql").
std::string cloudSchema(const std::string& kind);

// Loads rows as an administrator (owner rules do not apply): a line "table,owner,col..."
// starts a block, each following line is one row of that table under that owner. SQLite
// files only. Returns the count of rows loaded or -1 with `error`.
int loadCloudCsv(const std::string& sqliteFile, const std::string& csvText, std::string& error);
// The fields of one line of such a file (double quotes around a field, "" for a quote).
std::vector<std::string> cloudCsvFields(const std::string& line);

// The system user's name ("user" when unknown).
std::string systemUserName();

}  // namespace online::cloud
