/*
 * Turns store requests into SQL text whose values are all parameters: each value is coerced to its
 * column's type and appended to the statement's params, and its placeholder is its 1-based
 * position there, so text order and param order match. Filter, sort and value columns are checked
 * against the given Columns and quoted. Permission checks and owner conditions are added only when
 * the dialect sets ownerRules, using the table's rulesOf entry.
 */
#include "online/cloud/CloudSql.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/Numbers.h"

namespace online::cloud {

// Built once on first call and returned by reference, so the index of a name stays the same across
// calls.
const std::vector<std::string>& cloudTableNames() {
    static const std::vector<std::string> names = {
        "PedalzonRider",      "PedalzonPlatformTokens", "PedalzonLeaderboard", "cloudExercises",
        "cloudExercisesContent", "cloudGroupSession",   "cloudRaceEvent",      "cloudRaceCategories",
        "cloudRaceRun",       "cloudRaceAthlete"};
    return names;
}

// Both spellings of the id column read the numeric id, e.g. id 7 gives "7"; an unknown column
// gives "", the same as an empty value.
std::string CloudRow::value(const std::string& column) const {
    if (column == "ID" || column == "id") return std::to_string(id);
    for (const auto& [name, v] : values)
        if (name == column) return v;
    return {};
}

// An existing column is overwritten in place, so columns keep the order they were first set in.
void CloudRow::setValue(const std::string& column, const std::string& v) {
    for (auto& [name, old] : values)
        if (name == column) {
            old = v;
            return;
        }
    values.emplace_back(column, v);
}

}  // namespace online::cloud

namespace online::cloud::sql {

std::string Value::asText() const {
    switch (kind) {
        case Int: return std::to_string(i);
        // Without a precision to_chars writes the shortest text that reads back to the same
        // double: 0.1 gives "0.1" where to_string gives "0.100000".
        case Real: {
            char buf[64];
            auto [p, ec] = std::to_chars(buf, buf + sizeof buf, d);
            return ec == std::errc() ? std::string(buf, p) : std::to_string(d);
        }
        case Text: return s;
        case Null: break;
    }
    return {};
}

// The third parameter becomes "$3" or "?3".
std::string Dialect::placeholder(std::size_t n) const {
    return (numbered$ ? "$" : "?") + std::to_string(n);
}

// Positional fields are readAll, insert, updateAll, update, updateColumns, deleteOwn.
// cloudRaceEvent lets anyone read and update any row, but only nextRunID and lastRefresh, with no
// inserts or deletes; unlisted names get the defaults.
const TableRules& rulesOf(const std::string& table) {
    static const TableRules own{};
    static const TableRules leaderboard{false, true, false, false, {}, false};
    static const TableRules shared{true, true, false, true, {}, true};
    static const TableRules session{true, true, true, true, {}, true};
    static const TableRules raceEvent{true, false, true, true, {"nextRunID", "lastRefresh"}, false};
    static const TableRules raceAthlete{true, false, true, true, {"resultTime"}, false};
    static const TableRules raceFixed{true, false, true, false, {}, false};
    if (table == "PedalzonLeaderboard") return leaderboard;
    if (table == "cloudExercises" || table == "cloudExercisesContent") return shared;
    if (table == "cloudGroupSession") return session;
    if (table == "cloudRaceEvent") return raceEvent;
    if (table == "cloudRaceAthlete") return raceAthlete;
    if (table == "cloudRaceCategories" || table == "cloudRaceRun") return raceFixed;
    return own;
}

// Embedded double quotes are doubled: a"b becomes "a""b".
std::string quote(const std::string& name) {
    std::string q = "\"";
    for (char c : name) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

namespace {

std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// errno is cleared first because strtod only sets it on error. The whole text must be consumed,
// and out-of-range results, infinity and NaN fail: "1.5x", "1e999" and "inf" are rejected.
bool parseDouble(const std::string& t, double& out) {
    if (t.empty()) return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtod(t.c_str(), &end);
    return end && *end == '\0' && errno != ERANGE && std::isfinite(out);
}

}  // namespace

// Text keeps the raw value untrimmed, so "" and "null" stay texts there; every other type is
// trimmed and treats "" or "null" as Null with success.
bool coerce(const std::string& raw, CloudType type, Value& out, std::string& error) {
    out = Value{};
    if (type == CloudType::Text) {
        out.kind = Value::Text;
        out.s = raw;
        return true;
    }
    const std::string t = trimmed(raw);
    if (t.empty() || t == "null") return true;
    if (type == CloudType::Boolean) {
        out.kind = Value::Int;
        if (t == "true" || t == "True" || t == "TRUE" || t == "1") out.i = 1;
        else if (t == "false" || t == "False" || t == "FALSE" || t == "0") out.i = 0;
        else {
            error = "not a Boolean: " + t;
            return false;
        }
        return true;
    }
    if (type == CloudType::Integer) {
        out.kind = Value::Int;
        // Only lowercase true and false are taken here; "True" reaches the number parse and fails.
        if (t == "true" || t == "false") {
            out.i = t == "true" ? 1 : 0;
            return true;
        }
        // from_chars rejects a leading '+', so it is skipped: "+12" gives 12. "2.5" or "1e3" stop
        // early and are retried as a double below.
        const char* b = t.data() + (t[0] == '+' ? 1 : 0);
        auto [p, ec] = std::from_chars(b, t.data() + t.size(), out.i);
        if (ec == std::errc() && p == t.data() + t.size()) return true;
        double d = 0;
        if (!parseDouble(t, d)) {
            error = "not a number: " + t;
            return false;
        }
        try {
            out.i = core::roundHalfEven(d);
        } catch (...) {
            error = "number out of range: " + t;
            return false;
        }
        return true;
    }
    double d = 0;
    if (!parseDouble(t, d)) {
        error = "not a number: " + t;
        return false;
    }
    out.kind = Value::Real;
    out.d = d;
    return true;
}

// Int booleans read "true" when nonzero; text ones only for "t", "true" or "1", so "yes" reads
// "false".
std::string outputText(CloudType type, const Value& v) {
    if (v.kind == Value::Null) return {};
    if (type == CloudType::Boolean) {
        if (v.kind == Value::Int) return v.i ? "true" : "false";
        if (v.kind == Value::Text) return (v.s == "t" || v.s == "true" || v.s == "1") ? "true" : "false";
    }
    return v.asText();
}

// Neither part is trimmed: "a = 1" gives column "a " and value " 1".
bool splitLine(const std::string& line, std::string& column, std::string& value) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) return false;
    column = line.substr(0, eq);
    value = line.substr(eq + 1);
    return true;
}

namespace {

bool isIdColumn(const std::string& c) { return c == "ID" || c == "id"; }

// ID and id need no entry in cols and are always Integer.
bool typeOf(const Columns& cols, const std::string& column, CloudType& type, std::string& error) {
    if (isIdColumn(column)) {
        type = CloudType::Integer;
        return true;
    }
    auto it = cols.find(column);
    if (it == cols.end()) {
        error = "unknown column: " + column;
        return false;
    }
    type = it->second;
    return true;
}

std::string columnRef(const std::string& column) { return isIdColumn(column) ? "\"ID\"" : quote(column); }

// The number is taken after the push, so it is the new param's 1-based index.
std::string add(const Dialect& d, Statement& st, Value v) {
    st.params.push_back(std::move(v));
    return d.placeholder(st.params.size());
}

// With two params already added, ids {4, 9} give "ID" IN ($3, $4).
std::string idList(const Dialect& d, Statement& st, const std::vector<std::int64_t>& ids) {
    std::string s = "\"ID\" IN (";
    for (std::size_t k = 0; k < ids.size(); ++k) {
        Value v;
        v.kind = Value::Int;
        v.i = ids[k];
        s += (k ? ", " : "") + add(d, st, v);
    }
    return s + ")";
}

std::string ownerIs(const Dialect& d, Statement& st, const std::string& user) {
    Value v;
    v.kind = Value::Text;
    v.s = user;
    return "\"owner\" = " + add(d, st, v);
}

}  // namespace

// Columns in `order` follow ID as given, quoted but not checked. The owner condition, when added,
// comes first, so its parameter is number 1.
bool buildSelect(const Dialect& d, const std::string& table, const Columns& cols, const std::string& user,
                 const std::vector<CloudFilter>& filters, const std::vector<CloudSort>& sorts,
                 const std::vector<std::string>& order, Statement& st, std::string& error) {
    st = Statement{};
    std::string text = "SELECT \"ID\"";
    for (const std::string& c : order) text += ", " + quote(c);
    text += " FROM " + quote(table);
    std::string where;
    if (d.ownerRules && !rulesOf(table).readAll) where = ownerIs(d, st, user);
    std::string folded;
    // Filters fold left and the first filter's op is unused: A, B with loOr, C with loAnd gives
    // ((A OR B) AND C).
    for (std::size_t k = 0; k < filters.size(); ++k) {
        const CloudFilter& f = filters[k];
        CloudType type{};
        if (!typeOf(cols, f.column, type, error)) return false;
        Value v;
        if (!coerce(f.value, type, v, error)) return false;
        std::string cond;
        // An empty or "null" value of a non-text column is matched with IS NULL, since "= NULL" is
        // never true in SQL.
        if (v.kind == Value::Null) {
            cond = columnRef(f.column) + " IS NULL";
        } else {
            cond = columnRef(f.column) + " = " + add(d, st, v);
            if (type == CloudType::Text) cond += " COLLATE " + d.textCollate;
        }
        if (k == 0) folded = cond;
        else folded = "(" + folded + (f.op == CloudLogical::loOr ? " OR " : " AND ") + cond + ")";
    }
    if (!folded.empty()) where = where.empty() ? folded : where + " AND " + folded;
    if (!where.empty()) text += " WHERE " + where;
    std::string orderBy;
    for (const CloudSort& s : sorts) {
        CloudType type{};
        if (!typeOf(cols, s.column, type, error)) return false;
        orderBy += (orderBy.empty() ? "" : ", ") + columnRef(s.column) +
                   (type == CloudType::Text ? " COLLATE " + d.textCollate : std::string()) +
                   (s.order == CloudOrder::soDescending ? " DESC" : " ASC");
    }
    // ID is appended as the last sort key unless a sort already names it, so rows with equal sort
    // values still come in a fixed order.
    if (sorts.empty() || std::none_of(sorts.begin(), sorts.end(), [](const CloudSort& s) { return isIdColumn(s.column); }))
        orderBy += (orderBy.empty() ? "" : ", ") + std::string("\"ID\" ASC");
    text += " ORDER BY " + orderBy;
    st.text = std::move(text);
    return true;
}

namespace {

// A repeated column keeps its first position with the last value: "a=1", "b=2", "a=3" give a=3,
// b=2. Writes to ID, id or owner are refused.
bool assignments(const Columns& cols, const std::vector<std::string>& lines,
                 std::vector<std::pair<std::string, Value>>& out, std::string& error) {
    for (const std::string& line : lines) {
        std::string column, raw;
        if (!splitLine(line, column, raw)) {
            error = "no \"=\" in a value line";
            return false;
        }
        if (isIdColumn(column) || column == "owner") {
            error = "column can't be written: " + column;
            return false;
        }
        CloudType type{};
        if (!typeOf(cols, column, type, error)) return false;
        Value v;
        if (!coerce(raw, type, v, error)) return false;
        bool replaced = false;
        for (auto& [c, old] : out)
            if (c == column) {
                old = v;
                replaced = true;
            }
        if (!replaced) out.emplace_back(column, std::move(v));
    }
    return true;
}

}  // namespace

// Under ownerRules the owner is the first column and parameter 1, taken from `user`, never from
// the lines. With neither owner nor values the DEFAULT VALUES form is used.
bool buildInsert(const Dialect& d, const std::string& table, const Columns& cols, const std::string& user,
                 const std::vector<std::string>& lines, Statement& st, std::string& error) {
    st = Statement{};
    if (d.ownerRules && !rulesOf(table).insert) {
        error = "permission denied for table " + table;
        return false;
    }
    std::vector<std::pair<std::string, Value>> set;
    if (!assignments(cols, lines, set, error)) return false;
    std::string names, values;
    if (d.ownerRules) {
        names = "\"owner\"";
        // Cutting the "owner" = prefix from ownerIs leaves just its placeholder for the VALUES
        // list.
        values = ownerIs(d, st, user).substr(std::string("\"owner\" = ").size());
    }
    for (auto& [c, v] : set) {
        names += (names.empty() ? "" : ", ") + quote(c);
        values += (values.empty() ? "" : ", ") + add(d, st, v);
    }
    st.text = names.empty() ? "INSERT INTO " + quote(table) + " DEFAULT VALUES RETURNING \"ID\""
                            : "INSERT INTO " + quote(table) + " (" + names + ") VALUES (" + values + ") RETURNING \"ID\"";
    return true;
}

// An empty value list fails before any permission check. Parameters run SET values, then ids, then
// the owner.
bool buildUpdate(const Dialect& d, const std::string& table, const Columns& cols, const std::string& user,
                 const std::vector<std::int64_t>& ids, const std::vector<std::string>& lines, Statement& st,
                 std::string& error) {
    st = Statement{};
    const TableRules& rules = rulesOf(table);
    std::vector<std::pair<std::string, Value>> set;
    if (!assignments(cols, lines, set, error)) return false;
    if (set.empty()) {
        error = "no values to update";
        return false;
    }
    // When updateColumns is set, one column outside it denies the whole statement: on
    // cloudRaceAthlete only resultTime may change.
    if (d.ownerRules) {
        bool allowed = rules.update;
        for (const auto& [c, v] : set)
            if (!rules.updateColumns.empty() &&
                std::find(rules.updateColumns.begin(), rules.updateColumns.end(), c) == rules.updateColumns.end())
                allowed = false;
        if (!allowed) {
            error = "permission denied for table " + table;
            return false;
        }
    }
    std::string text = "UPDATE " + quote(table) + " SET ";
    for (std::size_t k = 0; k < set.size(); ++k) text += (k ? ", " : "") + quote(set[k].first) + " = " + add(d, st, set[k].second);
    text += " WHERE " + idList(d, st, ids);
    if (d.ownerRules && !rules.updateAll) text += " AND " + ownerIs(d, st, user);
    st.text = std::move(text);
    return true;
}

// Under ownerRules a delete always carries the owner condition, whatever readAll or updateAll say;
// without ownerRules there is neither check nor condition.
bool buildDelete(const Dialect& d, const std::string& table, const std::string& user,
                 const std::vector<std::int64_t>& ids, Statement& st, std::string& error) {
    st = Statement{};
    if (d.ownerRules && !rulesOf(table).deleteOwn) {
        error = "permission denied for table " + table;
        return false;
    }
    std::string text = "DELETE FROM " + quote(table) + " WHERE " + idList(d, st, ids);
    if (d.ownerRules) text += " AND " + ownerIs(d, st, user);
    st.text = std::move(text);
    return true;
}

}  // namespace online::cloud::sql
