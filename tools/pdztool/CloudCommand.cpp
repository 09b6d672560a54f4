// pdztool cloud: rows of the cloud store, its administration, and a throw-away PostgreSQL
// server for trials.
//   cloud query TABLE [COL=VALUE]... --store URI     rows matching all COL=VALUE
//   cloud insert TABLE COL=VALUE... --store URI      one row; prints its ID
//   cloud admin schema --store sqlite:FILE|postgresql://...   applies the schema
//   cloud admin add-user NAME --store postgresql://...         a login in pedalzon_user
//   cloud admin load CSV --store sqlite:FILE|postgresql://...  rows under their owners
//   cloud testserver start|stop DIR                            prints the URI on start
// A PostgreSQL password comes from PGPASSWORD.

#include <libpq-fe.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "online/cloud/CloudStore.h"
#include "online/cloud/PgTestServer.h"
#include "tools/pdztool/Command.h"

namespace {

namespace oc = online::cloud;

// Takes "--store URI" out of the arguments.
bool takeStore(std::vector<std::string>& args, oc::CloudStoreConfig& config, std::ostream& err) {
    for (std::size_t k = 0; k + 1 < args.size(); ++k)
        if (args[k] == "--store") {
            const std::string uri = args[k + 1];
            args.erase(args.begin() + static_cast<long>(k), args.begin() + static_cast<long>(k) + 2);
            if (!oc::parseStoreUri(uri, config)) {
                err << "not a store: " << uri << "\n";
                return false;
            }
            if (config.kind == "sqlite" && config.user.empty()) config.user = oc::systemUserName();
            return true;
        }
    err << "missing --store URI\n";
    return false;
}

std::unique_ptr<oc::ICloudStore> open(const oc::CloudStoreConfig& c, std::ostream& err) {
    auto s = oc::makeCloudStore(c);
    std::string error;
    const oc::ConnectResult r = s->connect(error);
    if (r != oc::ConnectResult::connected) {
        err << (r == oc::ConnectResult::accessDenied ? "access denied: " : "connect failed: ") << error << "\n";
        return nullptr;
    }
    return s;
}

int runQuery(const std::vector<std::string>& in, std::ostream& out, std::ostream& err) {
    std::vector<std::string> args = in;
    oc::CloudStoreConfig c;
    if (!takeStore(args, c, err) || args.empty()) {
        err << "usage: cloud query TABLE [COL=VALUE]... --store URI\n";
        return pdztool::kUsage;
    }
    auto s = open(c, err);
    if (!s) return pdztool::kFailed;
    std::vector<oc::CloudFilter> filters;
    for (std::size_t k = 1; k < args.size(); ++k) {
        const auto eq = args[k].find('=');
        if (eq == std::string::npos) return pdztool::kUsage;
        filters.push_back({args[k].substr(0, eq), args[k].substr(eq + 1)});
    }
    std::vector<oc::CloudRow> rows;
    const oc::CloudResult r = s->query(args[0], filters, {}, rows);
    if (!r.success) {
        err << r.resultString << "\n";
        return pdztool::kFailed;
    }
    for (const oc::CloudRow& row : rows) {
        out << "ID=" << row.id;
        for (const auto& [col, v] : row.values) out << "\t" << col << "=" << v;
        out << "\n";
    }
    return pdztool::kOk;
}

int runInsert(const std::vector<std::string>& in, std::ostream& out, std::ostream& err) {
    std::vector<std::string> args = in;
    oc::CloudStoreConfig c;
    if (!takeStore(args, c, err) || args.size() < 2) {
        err << "usage: cloud insert TABLE COL=VALUE... --store URI\n";
        return pdztool::kUsage;
    }
    auto s = open(c, err);
    if (!s) return pdztool::kFailed;
    oc::CloudRow row;
    const oc::CloudResult r = s->insert(args[0], {args.begin() + 1, args.end()}, row);
    if (!r.success) {
        err << r.resultString << "\n";
        return pdztool::kFailed;
    }
    out << row.id << "\n";
    return pdztool::kOk;
}

// A session on a PostgreSQL store as the login of the URI; the caller checks its status and
// finishes it.
PGconn* pgConnect(const oc::CloudStoreConfig& c) {
    const std::string port = std::to_string(c.port);
    std::vector<const char*> keys = {"host", "port", "dbname", "user", "sslmode"};
    std::vector<const char*> values = {c.host.c_str(), port.c_str(), c.database.c_str(), c.user.c_str(),
                                       c.sslMode.c_str()};
    if (!c.password.empty()) {
        keys.push_back("password");
        values.push_back(c.password.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 0);
    return conn;
}

// Runs statements, each with its parameters, in one session on a PostgreSQL store as the
// login of the URI.
bool pgExec(const oc::CloudStoreConfig& c, const std::vector<std::pair<std::string, std::vector<std::string>>>& steps,
            std::ostream& err) {
    PGconn* conn = pgConnect(c);
    bool ok = PQstatus(conn) == CONNECTION_OK;
    if (!ok) err << PQerrorMessage(conn);
    for (const auto& [sql, params] : steps) {
        if (!ok) break;
        std::vector<const char*> p;
        for (const std::string& s : params) p.push_back(s.c_str());
        PGresult* r = params.empty() ? PQexec(conn, sql.c_str())
                                     : PQexecParams(conn, sql.c_str(), static_cast<int>(p.size()), nullptr, p.data(),
                                                    nullptr, nullptr, 0);
        ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        if (!ok) err << PQresultErrorMessage(r);
        PQclear(r);
    }
    PQfinish(conn);
    return ok;
}

// Loads the rows of a CSV (see loadCloudCsv) on PostgreSQL, in one transaction, as the login
// of the URI (an administrator: the program's logins may not write these rows). Tables and
// columns must be the schema's; values go as parameters, an empty value of a column that is
// not text as NULL. Returns the count of rows or -1.
int pgLoad(const oc::CloudStoreConfig& c, const std::string& text, std::ostream& err) {
    PGconn* conn = pgConnect(c);
    if (PQstatus(conn) != CONNECTION_OK) {
        err << PQerrorMessage(conn);
        PQfinish(conn);
        return -1;
    }
    const auto exec = [&](const std::string& sql, const std::vector<const char*>& params) {
        PGresult* r = PQexecParams(conn, sql.c_str(), static_cast<int>(params.size()), nullptr, params.data(),
                                   nullptr, nullptr, 0);
        return r;
    };
    const auto ok = [](PGresult* r) {
        return PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    };
    const auto quoteName = [&](const std::string& name) {
        char* q = PQescapeIdentifier(conn, name.c_str(), name.size());
        std::string out = q ? q : "";
        PQfreemem(q);
        return out;
    };
    int count = 0;
    std::string error;
    PQclear(exec("BEGIN", {}));
    std::vector<std::string> header;
    std::string typesTable;                    // the table `types` was read for
    std::map<std::string, std::string> types;  // column -> data type of that table
    std::istringstream in(text);
    for (std::string line; error.empty() && std::getline(in, line);) {
        if (line.empty() || line == "\r") continue;
        const std::vector<std::string> f = oc::cloudCsvFields(line);
        if (f.size() >= 2 && f[0] == "table") {
            header = f;
            continue;
        }
        if (header.size() < 2 || f.size() != header.size()) {
            error = "row without a matching header: " + line;
            break;
        }
        const auto& tables = oc::cloudTableNames();
        if (std::find(tables.begin(), tables.end(), f[0]) == tables.end()) {
            error = "unknown table: " + f[0];
            break;
        }
        if (f[0] != typesTable) {
            typesTable = f[0];
            types.clear();
            PGresult* cols =
                exec("SELECT column_name, data_type FROM information_schema.columns WHERE table_name = $1 "
                     "AND table_schema = current_schema()",
                     {f[0].c_str()});
            if (ok(cols))
                for (int k = 0; k < PQntuples(cols); ++k) types[PQgetvalue(cols, k, 0)] = PQgetvalue(cols, k, 1);
            PQclear(cols);
        }
        std::string names = "\"owner\"", places = "$1";
        std::vector<const char*> params = {f[1].c_str()};
        for (std::size_t k = 2; k < header.size() && error.empty(); ++k) {
            const auto t = types.find(header[k]);
            if (t == types.end() || header[k] == "owner" || header[k] == "ID") {
                error = "unknown column: " + header[k];
                break;
            }
            const bool isText = t->second == "text" || t->second.rfind("character", 0) == 0;
            params.push_back(f[k].empty() && !isText ? nullptr : f[k].c_str());
            names += ", " + quoteName(header[k]);
            places += ", $" + std::to_string(params.size());
        }
        if (!error.empty()) break;
        PGresult* r =
            exec("INSERT INTO " + quoteName(f[0]) + " (" + names + ") VALUES (" + places + ")", params);
        if (ok(r))
            ++count;
        else
            error = PQresultErrorMessage(r);
        PQclear(r);
    }
    PQclear(exec(error.empty() ? "COMMIT" : "ROLLBACK", {}));
    PQfinish(conn);
    if (!error.empty()) {
        err << error << "\n";
        return -1;
    }
    return count;
}

int runAdmin(const std::vector<std::string>& in, std::ostream& out, std::ostream& err) {
    std::vector<std::string> args = in;
    oc::CloudStoreConfig c;
    if (!takeStore(args, c, err) || args.empty()) {
        err << "usage: cloud admin schema|add-user NAME|load CSV --store URI\n";
        return pdztool::kUsage;
    }
    if (args[0] == "schema") {
        if (c.kind == "sqlite") return open(c, err) ? pdztool::kOk : pdztool::kFailed;
        return pgExec(c, {{oc::cloudSchema("postgresql"), {}}}, err) ? pdztool::kOk : pdztool::kFailed;
    }
    if (args[0] == "add-user" && args.size() == 2 && c.kind == "postgresql") {
        // The name goes as a parameter and is quoted by the server (%I). The new login has
        // no password: the administrator sets one with the server's own tools.
        return pgExec(c,
                      {{"SELECT set_config('pdz.login', $1, false)", {args[1]}},
                       {"DO $$ BEGIN EXECUTE format('CREATE ROLE %I LOGIN IN ROLE pedalzon_user', "
                        "current_setting('pdz.login')); END $$",
                        {}}},
                      err)
                   ? pdztool::kOk
                   : pdztool::kFailed;
    }
    if (args[0] == "load" && args.size() == 2) {
        std::ifstream file(args[1]);
        if (!file) {
            err << "can't read " << args[1] << "\n";
            return pdztool::kNotFound;
        }
        const std::string text((std::istreambuf_iterator<char>(file)), {});
        std::string error;
        const int n = c.kind == "sqlite" ? oc::loadCloudCsv(c.sqliteFile, text, error) : pgLoad(c, text, err);
        if (n < 0) {
            if (!error.empty()) err << error << "\n";
            return pdztool::kFailed;
        }
        out << n << " rows loaded\n";
        return pdztool::kOk;
    }
    err << "usage: cloud admin schema|add-user NAME|load CSV --store URI\n";
    return pdztool::kUsage;
}

int runTestServer(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2 || (args[0] != "start" && args[0] != "stop")) {
        err << "usage: cloud testserver start|stop DIR\n";
        return pdztool::kUsage;
    }
    if (args[0] == "stop") return oc::PgTestServer::stop(args[1]) ? pdztool::kOk : pdztool::kFailed;
    oc::PgTestServer server;
    if (!server.start(args[1])) {
        err << server.error() << "\n";
        return pdztool::kFailed;
    }
    server.detach();  // keeps running for the caller until "stop"
    out << server.uri("alice") << "\n";
    return pdztool::kOk;
}

const bool registered = pdztool::registerCommand({"cloud query", "cloud query TABLE [COL=VALUE]... --store URI", runQuery}) &&
                        pdztool::registerCommand({"cloud insert", "cloud insert TABLE COL=VALUE... --store URI", runInsert}) &&
                        pdztool::registerCommand(
                            {"cloud admin", "cloud admin schema|add-user NAME|load CSV --store URI", runAdmin}) &&
                        pdztool::registerCommand({"cloud testserver", "cloud testserver start|stop DIR", runTestServer});

}  // namespace
