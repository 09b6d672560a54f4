#pragma once
// Statement building shared by the store backends: names only from the schema, quoted;
// every value a parameter, coerced to its column's type.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "online/cloud/CloudStore.h"

namespace online::cloud::sql {

struct Value {
    enum Kind { Null, Int, Real, Text } kind = Null;
    std::int64_t i = 0;
    double d = 0;
    std::string s;
    std::string asText() const;  // the text form a text-only wire protocol sends
};

struct Statement {
    std::string text;
    std::vector<Value> params;
};

struct Dialect {
    bool numbered$ = false;     // "$1" (PostgreSQL) instead of "?1"
    bool ownerRules = false;    // the statement applies the owner rules itself (SQLite)
    std::string textCollate;    // collation of text comparisons and sorts
    std::string placeholder(std::size_t n) const;
};

// What a table lets a user do with rows of other users (and with his own).
struct TableRules {
    bool readAll = false;      // else own rows only
    bool insert = true;
    bool updateAll = false;    // else own rows only
    bool update = true;
    std::vector<std::string> updateColumns;  // when not empty: the only columns anyone may change
    bool deleteOwn = true;
};
const TableRules& rulesOf(const std::string& table);

// Columns of one table, by name.
using Columns = std::map<std::string, CloudType>;

std::string quote(const std::string& name);
// Coerces a raw text to a column's type; false with `error` when it does not fit.
bool coerce(const std::string& raw, CloudType type, Value& out, std::string& error);
// The text of a stored value as the answers give it.
std::string outputText(CloudType type, const Value& v);
// Splits "col=value" at the first "=".
bool splitLine(const std::string& line, std::string& column, std::string& value);

// Builders; false with `error` for an unknown column or a value of the wrong type.
bool buildSelect(const Dialect& d, const std::string& table, const Columns& cols, const std::string& user,
                 const std::vector<CloudFilter>& filters, const std::vector<CloudSort>& sorts,
                 const std::vector<std::string>& order, Statement& st, std::string& error);
bool buildInsert(const Dialect& d, const std::string& table, const Columns& cols, const std::string& user,
                 const std::vector<std::string>& lines, Statement& st, std::string& error);
bool buildUpdate(const Dialect& d, const std::string& table, const Columns& cols, const std::string& user,
                 const std::vector<std::int64_t>& ids, const std::vector<std::string>& lines, Statement& st,
                 std::string& error);
bool buildDelete(const Dialect& d, const std::string& table, const std::string& user,
                 const std::vector<std::int64_t>& ids, Statement& st, std::string& error);

}  // namespace online::cloud::sql
