/*
 * Picks the schema text of a backend kind, reads a store URI into a CloudStoreConfig, and makes
 * the backend that config.kind names. Only fields found in the URI are written; others keep the
 * values config already had.
 */
#include "online/cloud/CloudStore.h"

#include <cstdlib>
#include <map>

#include "online/cloud/CloudStoreBackends.h"

namespace online::cloud {

// The map is built once from the included table; an unknown kind gives "".
std::string cloudSchema(const std::string& kind) {
    static const std::map<std::string, std::string> schemas = {
#include "online/cloud/CloudSchemas.inc"
    };
    auto it = schemas.find(kind);
    return it == schemas.end() ? std::string() : it->second;
}

// For PostgreSQL the user is the text before the first "@"; a bracketed host moves the "/" search
// past "]", so a socket folder may hold slashes: "me@[/run/pg]:5433/db" gives host /run/pg, port
// 5433, database db.
bool parseStoreUri(const std::string& uri, CloudStoreConfig& config) {
    static const std::string sqlitePrefix = "sqlite:", pgPrefix = "postgresql://";
    if (uri.rfind(sqlitePrefix, 0) == 0) {
        config.kind = "sqlite";
        config.sqliteFile = uri.substr(sqlitePrefix.size());
        return !config.sqliteFile.empty();
    }
    if (uri.rfind(pgPrefix, 0) != 0) return false;
    std::string rest = uri.substr(pgPrefix.size());
    const auto at = rest.find('@');
    auto from = at == std::string::npos ? 0 : at;
    if (from + 1 < rest.size() && rest[from + 1] == '[') from = rest.find(']', from);
    const auto slash = from == std::string::npos ? from : rest.find('/', from);
    if (at == std::string::npos || slash == std::string::npos) return false;
    config.kind = "postgresql";
    config.user = rest.substr(0, at);
    std::string hostPort = rest.substr(at + 1, slash - at - 1);
    config.database = rest.substr(slash + 1);
    // A host in brackets may be a folder of a Unix socket or an IPv6 address.
    std::string host = hostPort, port;
    if (!hostPort.empty() && hostPort.front() == '[') {
        const auto close = hostPort.find(']');
        if (close == std::string::npos) return false;
        host = hostPort.substr(1, close - 1);
        if (close + 1 < hostPort.size() && hostPort[close + 1] == ':') port = hostPort.substr(close + 2);
    } else if (const auto colon = hostPort.rfind(':'); colon != std::string::npos) {
        host = hostPort.substr(0, colon);
        port = hostPort.substr(colon + 1);
    }
    config.host = host;
    // The port must be all digits within 1..65535; an absent or empty one leaves config.port as it
    // was.
    if (!port.empty()) {
        char* end = nullptr;
        const long p = std::strtol(port.c_str(), &end, 10);
        if (!end || *end || p <= 0 || p > 65535) return false;
        config.port = static_cast<int>(p);
    }
    // An unset PGPASSWORD leaves config.password unchanged.
    if (const char* pw = std::getenv("PGPASSWORD")) config.password = pw;
    return !config.user.empty() && !config.host.empty() && !config.database.empty();
}

std::unique_ptr<ICloudStore> makeCloudStore(const CloudStoreConfig& config) {
    if (config.kind == "sqlite") return makeSqliteCloudStore(config);
    if (config.kind == "postgresql") return makePostgresCloudStore(config);
    return nullptr;
}

}  // namespace online::cloud
