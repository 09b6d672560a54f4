#include "tools/httpfake/HttpFake.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "core/Codecs.h"
#include "online/LogMask.h"

namespace fs = std::filesystem;

namespace httpfake {

namespace {

std::string lower(std::string text) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127; only ASCII letters
    // change.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string readAll(const fs::path& file) {
    // A file that cannot be opened gives an empty string, not an error.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string contentTypeOf(const fs::path& file) {
    // The extension is compared in lower case, so "A.JSON" is JSON. "text/plain" is the fallback,
    // which answer reads as "no type chosen" when it serves a body file.
    const std::string ext = lower(file.extension().string());
    if (ext == ".json") return "application/json";
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".html" || ext == ".htm") return "text/html";
    if (ext == ".js") return "text/javascript";
    if (ext == ".css") return "text/css";
    if (ext == ".xml" || ext == ".zwo") return "application/xml";
    return "text/plain";
}

// ---- The certificates of the HTTPS server

struct KeyDeleter {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertDeleter {
    void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Cert = std::unique_ptr<X509, CertDeleter>;

bool addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Issuer and subject are both set in the context so that "hash" and "keyid" values can be
    // computed. For a self-signed certificate, both are the certificate itself.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    // X509_add_ext stores its own copy, so the built extension is freed here in either case.
    X509_EXTENSION_free(ext);
    return ok;
}

Cert makeCert(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, long serial,
              bool ca) {
    Cert cert(X509_new());
    if (!cert) return nullptr;
    X509* c = cert.get();
    // The version is zero-based: 2 means an X.509 v3 certificate, which the extensions below need.
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
    // Valid from one day back to 30 days ahead, so small clock differences do not reject it.
    X509_gmtime_adj(X509_getm_notBefore(c), -24 * 3600L);
    X509_gmtime_adj(X509_getm_notAfter(c), 30 * 24 * 3600L);
    X509_set_pubkey(c, key);
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Pedalzon tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
    X509* signer = issuer ? issuer : c;
    X509_set_issuer_name(c, X509_get_subject_name(signer));
    bool ok = addExtension(c, signer, NID_subject_key_identifier, "hash");
    if (ca) {
        ok = ok && addExtension(c, signer, NID_basic_constraints, "critical,CA:TRUE");
        ok = ok && addExtension(c, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        ok = ok && addExtension(c, signer, NID_basic_constraints, "critical,CA:FALSE");
        ok = ok && addExtension(c, signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        ok = ok && addExtension(c, signer, NID_ext_key_usage, "serverAuth");
        ok = ok && addExtension(c, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        ok = ok && addExtension(c, signer, NID_authority_key_identifier, "keyid");
    }
    // If any extension failed, no certificate is returned.
    if (!ok || X509_sign(c, issuerKey ? issuerKey : key, EVP_sha256()) == 0) return nullptr;
    return cert;
}

bool writePem(const fs::path& file, X509* cert) {
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return false;
    const bool ok = PEM_write_X509(f, cert) == 1;
    std::fclose(f);
    return ok;
}

Route routeFromJson(const nlohmann::json& j) {
    Route r;
    // Absent keys take defaults: method GET, status 200, times 0 (no limit) and code "ABC". "body"
    // names a file in the folder; "text" is an inline body. A header value that is not a string
    // throws here.
    r.method = j.value("method", std::string("GET"));
    r.path = j.value("path", std::string());
    r.regex = j.value("regex", std::string());
    r.status = j.value("status", 200);
    if (j.contains("headers") && j["headers"].is_object())
        for (const auto& [name, value] : j["headers"].items())
            r.headers.emplace_back(name, value.get<std::string>());
    r.bodyFile = j.value("body", std::string());
    r.body = j.value("text", std::string());
    r.times = j.value("times", 0);
    r.auth = j.value("auth", std::string());
    r.drop = j.value("drop", false);
    r.delayMs = j.value("delayMs", 0);
    r.authorise = j.value("authorise", false);
    r.code = j.value("code", std::string("ABC"));
    r.pkce = j.value("pkce", false);
    return r;
}

// One route with how often it answered.
struct ActiveRoute {
    Route route;
    // The regex is compiled once, when the route is built.
    std::optional<std::regex> pattern;
    // Counts the answers given, so match can stop a route after "times" of them.
    int served = 0;
};

// A query parameter of the target, decoded; empty when absent.
std::string queryParam(const std::string& target, const std::string& name) {
    const auto q = target.find('?');
    if (q == std::string::npos) return {};
    std::string query = target.substr(q + 1);
    std::size_t start = 0;
    // Walks the pairs after "?"; the first pair whose raw name matches wins. For
    // "/a?x=1&code_challenge=abc" and the name "code_challenge", "x=1" is skipped and "abc" is
    // returned. "+" stays a plus here.
    while (start <= query.size()) {
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string pair = query.substr(start, end - start);
        const auto eq = pair.find('=');
        if (eq != std::string::npos && pair.substr(0, eq) == name)
            return core::percentDecode(pair.substr(eq + 1));
        start = end + 1;
    }
    return {};
}

// The pairs of a URL-encoded form, decoded ("+" is a blank there).
std::vector<std::pair<std::string, std::string>> formFields(const std::string& body) {
    std::vector<std::pair<std::string, std::string>> fields;
    auto decode = [](std::string text) {
        for (char& c : text)
            if (c == '+') c = ' ';
        return core::percentDecode(text);
    };
    std::size_t start = 0;
    // "a=1+2&b" gives ("a","1 2") and ("b",""). Order and duplicates are kept, and "&&" yields an
    // empty pair.
    while (start < body.size()) {
        const std::size_t end = std::min(body.find('&', start), body.size());
        const std::string pair = body.substr(start, end - start);
        const auto eq = pair.find('=');
        if (eq == std::string::npos)
            fields.emplace_back(decode(pair), "");
        else
            fields.emplace_back(decode(pair.substr(0, eq)), decode(pair.substr(eq + 1)));
        start = end + 1;
    }
    return fields;
}

std::vector<ActiveRoute> parseRoutes(const std::string& json) {
    // Malformed JSON, a missing "routes" array or a bad regex throws out to the caller.
    const nlohmann::json doc = nlohmann::json::parse(json);
    if (!doc.contains("routes") || !doc["routes"].is_array()) throw std::runtime_error("no \"routes\" array");
    std::vector<ActiveRoute> routes;
    for (const auto& entry : doc["routes"]) {
        ActiveRoute r{routeFromJson(entry), std::nullopt, 0};
        if (!r.route.regex.empty()) r.pattern = std::regex(r.route.regex);
        routes.push_back(std::move(r));
    }
    return routes;
}

}  // namespace

// Passes the target through online::maskSecrets before joining it to the method.
std::string Recorded::line() const { return method + " " + online::maskSecrets(target); }

std::string Recorded::header(const std::string& name) const {
    // Header names are compared case-insensitively and the first match wins. A missing header and
    // an empty value both give "".
    const std::string wanted = lower(name);
    for (const auto& [key, value] : headers)
        if (lower(key) == wanted) return value;
    return {};
}

struct Server::Impl {
    Scheme scheme = Scheme::Http;
    fs::path dir;
    fs::path certDir;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    // Stays -1 until a port is bound; 0 or less means no port.
    int port = -1;
    // Non-empty once the constructor gave up; the server is then unusable.
    std::string problem;
    mutable std::mutex mutex;
    std::vector<ActiveRoute> codeRoutes;
    std::vector<ActiveRoute> fileRoutes;
    std::vector<Recorded> requests;
    std::function<void(const Recorded&)> listener;
    // The challenge of the last PKCE authorisation.
    std::string challenge;

    std::string address() const {
        return std::string(scheme == Scheme::Https ? "https" : "http") +
               "://127.0.0.1:" + std::to_string(port);
    }

    std::map<std::string, std::string> settings() const {
        std::map<std::string, std::string> values;
        if (dir.empty()) return values;
        const fs::path file = dir / "settings.json";
        if (!fs::exists(file)) return values;
        const nlohmann::json doc = nlohmann::json::parse(readAll(file));
        for (const auto& [key, value] : doc.items()) {
            if (!value.is_string()) continue;
            std::string text = value.get<std::string>();
            for (auto at = text.find("{server}"); at != std::string::npos; at = text.find("{server}", at))
                text.replace(at, 8, address());
            values[key] = text;
        }
        return values;
    }

    bool makeCertificates(Key& key, Cert& cert) {
        char pattern[] = "/tmp/pedalzon-httpfake-XXXXXX";
        // mkdtemp replaces the X's in place. certDir is set before the keys are made, so the
        // destructor removes the folder even if a later step fails.
        if (!mkdtemp(pattern)) return false;
        certDir = pattern;
        Key caKey(EVP_EC_gen("P-256"));
        key.reset(EVP_EC_gen("P-256"));
        if (!caKey || !key) return false;
        Cert ca = makeCert(caKey.get(), "Pedalzon test CA", nullptr, nullptr, 1, true);
        if (!ca) return false;
        cert = makeCert(key.get(), "127.0.0.1", ca.get(), caKey.get(), 2, false);
        // Only the CA is written, to ca.pem. The CA key is freed on return, and the server
        // certificate and key go back to the caller.
        return cert && writePem(certDir / "ca.pem", ca.get());
    }

    std::optional<Route> match(const std::string& method, const std::string& path) {
        std::lock_guard lock(mutex);
        // Code routes are tried before file routes, first added first. With two routes on one
        // path, the first with times 1 and status 500, the first request gets 500 and later ones
        // fall through to the second.
        for (auto* list : {&codeRoutes, &fileRoutes}) {
            for (ActiveRoute& r : *list) {
                if (r.route.method != "*" && r.route.method != method) continue;
                // regex_search matches anywhere in the path unless the pattern is anchored. A
                // plain path must equal the request path exactly.
                const bool hit = r.pattern ? std::regex_search(path, *r.pattern) : r.route.path == path;
                if (!hit) continue;
                if (r.route.times > 0 && r.served >= r.route.times) continue;
                // Counted under the lock, so parallel requests cannot serve a route more than
                // "times" times.
                ++r.served;
                return r.route;
            }
        }
        return std::nullopt;
    }

    void serveFile(const std::string& method, const std::string& path, httplib::Response& res) {
        // No folder gives 404; a folder with any method but GET or HEAD gives 405.
        if (dir.empty() || (method != "GET" && method != "HEAD")) {
            res.status = dir.empty() ? 404 : 405;
            return;
        }
        // Never outside the folder: no ".." segment, and the real path must lie inside.
        std::stringstream parts(path);
        for (std::string segment; std::getline(parts, segment, '/');) {
            if (segment == "..") {
                res.status = 403;
                return;
            }
        }
        std::error_code ec;
        const fs::path root = fs::canonical(dir, ec);
        const fs::path file = fs::weakly_canonical(dir / fs::path(path).relative_path(), ec);
        const auto rel = file.lexically_relative(root);
        if (ec || rel.empty() || *rel.begin() == "..") {
            res.status = 403;
            return;
        }
        if (!fs::is_regular_file(file, ec)) {
            res.status = 404;
            return;
        }
        res.status = 200;
        res.set_content(readAll(file), contentTypeOf(file).c_str());
    }

    void answer(const httplib::Request& req, httplib::Response& res, std::string body,
                std::vector<std::pair<std::string, std::string>> fields) {
        Recorded rec;
        rec.method = req.method;
        rec.target = req.target;
        rec.path = req.path;
        for (const auto& [name, value] : req.headers) rec.headers.emplace_back(name, value);
        rec.body = std::move(body);
        // Multipart bodies arrive with fields already filled; only a URL-encoded body is parsed
        // here.
        if (fields.empty() &&
            lower(rec.header("Content-Type")).rfind("application/x-www-form-urlencoded", 0) == 0)
            fields = formFields(rec.body);
        rec.fields = std::move(fields);
        std::function<void(const Recorded&)> notify;
        {
            std::lock_guard lock(mutex);
            requests.push_back(rec);
            // The listener is copied and called outside the lock, so it can call requests()
            // without deadlocking on the non-recursive mutex.
            notify = listener;
        }
        if (notify) notify(rec);

        // Recording comes first, so refused, delayed or dropped requests are still listed.
        const std::optional<Route> route = match(req.method, req.path);
        if (!route) {
            serveFile(req.method, req.path, res);
            return;
        }
        // The delay comes before the auth check, so refused requests are delayed too.
        if (route->delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(route->delayMs));
        if (!route->auth.empty()) {
            // With auth "user:pw", the header must be exactly "Basic dXNlcjpwdw==".
            const std::string expected = "Basic " + core::base64Encode(route->auth);
            if (rec.header("Authorization") != expected) {
                res.status = 401;
                res.set_header("WWW-Authenticate", "Basic realm=\"fake\"");
                return;
            }
        }
        if (route->drop) {
            // Headers promise more than ever comes: the client sees the connection close.
            res.status = 200;
            // Declares 1000 bytes, but the provider fails at once and nothing is sent.
            res.set_content_provider(1000, "text/plain",
                                     [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
            return;
        }
        if (route->pkce && route->authorise) {
            if (queryParam(req.target, "code_challenge_method") != "S256") {
                res.status = 400;
                res.set_content("{\"error\":\"invalid_request\"}", "application/json");
                return;
            }
            std::lock_guard lock(mutex);
            // Stores this authorisation's challenge over any earlier one, for the next code
            // exchange.
            challenge = queryParam(req.target, "code_challenge");
        } else if (route->pkce) {
            std::string verifier, grant;
            for (const auto& [name, value] : rec.fields) {
                if (name == "code_verifier") verifier = value;
                if (name == "grant_type") grant = value;
            }
            std::string expected;
            {
                std::lock_guard lock(mutex);
                expected = challenge;
            }
            // Only the code exchange carries a verifier; a refresh passes.
            if (grant == "authorization_code" &&
                (verifier.empty() || expected.empty() || core::pkceChallenge(verifier) != expected)) {
                res.status = 400;
                res.set_content("{\"error\":\"invalid_grant\"}", "application/json");
                return;
            }
        }
        if (route->authorise) {
            // RedirectSite from settings.json wins over the request's redirect_uri.
            std::string site =
                settings().count("RedirectSite") ? settings().at("RedirectSite") : std::string();
            if (site.empty()) site = queryParam(req.target, "redirect_uri");
            std::string state = queryParam(req.target, "state");
            if (state.empty()) state = "none";
            res.status = 302;
            res.set_header("Location", site + (site.find('?') == std::string::npos ? "?" : "&") +
                                           "code=" + core::percentEncode(route->code) +
                                           "&state=" + core::percentEncode(state));
            return;
        }
        res.status = route->status;
        std::string type = "text/plain";
        // A Content-Type header sets the body type; other headers are sent as given.
        for (const auto& [name, value] : route->headers) {
            if (lower(name) == "content-type")
                type = value;
            else
                res.set_header(name.c_str(), value.c_str());
        }
        std::string content = route->body;
        if (!route->bodyFile.empty()) {
            content = readAll(dir / route->bodyFile);
            // A file body replaces the inline text. Its extension chooses the type only while the
            // type is still text/plain.
            if (type == "text/plain") type = contentTypeOf(route->bodyFile);
        }
        res.set_content(content, type.c_str());
    }
};

Server::Server(Scheme scheme, std::string dir, int port) : d(std::make_unique<Impl>()) {
    d->scheme = scheme;
    d->dir = dir;
    // A broken routes.json leaves no server at all, so running() stays false.
    try {
        if (!dir.empty() && fs::exists(fs::path(dir) / "routes.json"))
            d->fileRoutes = parseRoutes(readAll(fs::path(dir) / "routes.json"));
    } catch (const std::exception& e) {
        d->problem = std::string("routes.json: ") + e.what();
        return;
    }
    if (scheme == Scheme::Https) {
        Key key;
        Cert cert;
        if (!d->makeCertificates(key, cert)) {
            d->problem = "cannot make the certificates";
            return;
        }
        d->server = std::make_unique<httplib::SSLServer>(cert.get(), key.get());
    } else {
        d->server = std::make_unique<httplib::Server>();
    }
    // A raw pointer is enough: the handlers belong to the server, which Impl owns.
    Impl* impl = d.get();
    const char* any = R"(.*)";
    auto plain = [impl](const httplib::Request& req, httplib::Response& res) {
        impl->answer(req, res, {}, {});
    };
    auto withBody = [impl](const httplib::Request& req, httplib::Response& res,
                           const httplib::ContentReader& reader) {
        std::string body;
        std::vector<std::pair<std::string, std::string>> fields;
        if (req.is_multipart_form_data()) {
            // Each part opens a field, and its data is appended to the newest one. Parts a="1" and
            // b="x" become the body "a=1&b=x".
            reader(
                [&](const httplib::MultipartFormData& part) {
                    fields.emplace_back(part.name, "");
                    return true;
                },
                [&](const char* data, std::size_t length) {
                    if (!fields.empty()) fields.back().second.append(data, length);
                    return true;
                });
            // The parts in their order, as a form text: what the tests compare.
            for (const auto& [name, value] : fields) {
                if (!body.empty()) body += '&';
                body += core::percentEncode(name) + "=" + core::percentEncode(value);
            }
        } else {
            reader([&](const char* data, std::size_t length) {
                body.append(data, length);
                return true;
            });
        }
        impl->answer(req, res, std::move(body), std::move(fields));
    };
    // The pattern ".*" sends every path to answer, which then chooses between a route and a file.
    d->server->Get(any, plain);
    d->server->Delete(any, plain);
    d->server->Options(any, plain);
    d->server->Post(any, withBody);
    d->server->Put(any, withBody);
    d->server->Patch(any, withBody);
    if (port > 0) {
        // A requested port that is taken gives -1; otherwise any free port is taken.
        d->port = d->server->bind_to_port("127.0.0.1", port) ? port : -1;
    } else {
        d->port = d->server->bind_to_any_port("127.0.0.1");
    }
    if (d->port <= 0) {
        d->problem = "no free port";
        return;
    }
    d->thread = std::thread([impl] { impl->server->listen_after_bind(); });
    // Waits at most 400 × 5 ms, 2 s, for listening. After that it returns anyway, and running()
    // tells the result.
    for (int i = 0; i < 400 && !d->server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

Server::~Server() {
    // The server is stopped and joined only if the listening thread was started.
    if (d->thread.joinable()) {
        d->server->stop();
        d->thread.join();
    }
    if (!d->certDir.empty()) {
        std::error_code ec;
        fs::remove_all(d->certDir, ec);
    }
}

bool Server::running() const { return d->problem.empty() && d->server && d->server->is_running(); }

std::string Server::problem() const { return d->problem; }

std::string Server::address() const { return d->address(); }

int Server::port() const { return d->port; }

std::string Server::caFile() const {
    return d->certDir.empty() ? std::string() : (d->certDir / "ca.pem").string();
}

void Server::addRoute(Route route) {
    ActiveRoute r{std::move(route), std::nullopt, 0};
    // The regex is compiled before the lock; a bad pattern throws and adds nothing.
    if (!r.route.regex.empty()) r.pattern = std::regex(r.route.regex);
    std::lock_guard lock(d->mutex);
    d->codeRoutes.push_back(std::move(r));
}

void Server::addRoutesJson(const std::string& json) {
    std::vector<ActiveRoute> routes = parseRoutes(json);
    std::lock_guard lock(d->mutex);
    for (ActiveRoute& r : routes) d->codeRoutes.push_back(std::move(r));
}

std::vector<Recorded> Server::requests() const {
    std::lock_guard lock(d->mutex);
    return d->requests;
}

std::vector<std::string> Server::requestLines() const {
    std::vector<std::string> lines;
    for (const Recorded& r : requests()) lines.push_back(r.line());
    return lines;
}

void Server::clearRequests() {
    // Route counters are not reset, so used-up "times" stay used up.
    std::lock_guard lock(d->mutex);
    d->requests.clear();
}

// The listener runs on the server's threads, once for each recorded request.
void Server::onRequest(std::function<void(const Recorded&)> listener) {
    std::lock_guard lock(d->mutex);
    d->listener = std::move(listener);
}

std::map<std::string, std::string> Server::settings() const { return d->settings(); }

}  // namespace httpfake
