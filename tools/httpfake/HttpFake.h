#pragma once
// The loopback web server of the tests and of "pdztool serve": HTTP or HTTPS on 127.0.0.1,
// on a free port. HTTPS uses a certificate it makes for itself, signed by a CA of its own
// whose file a client can trust.
//
// It answers from routes (those added in code first, then DIR/routes.json), else with the
// files of DIR (read only, never outside DIR), else 404. Every request is recorded; its
// line ("METHOD TARGET") shows secrets masked.
//
// routes.json: {"routes": [ {...}, ... ]}, each route with
//   "method"    "GET", "POST" ... or "*" (default "GET")
//   "path"      the exact path, or "regex": a regular expression over the path
//   "status"    (default 200), "headers": {"Name": "value"}
//   "body"      a file of DIR as the answer, or "text": the answer itself
//   "times"     answers that many requests, then lets the next route take them (0: all)
//   "auth"      "user:password": HTTP Basic required, else 401
//   "drop"      true: the connection closes before the answer is complete
//   "delayMs"   waits that long before answering
//   "authorise" true: 302 to the redirect site (settings "RedirectSite", else the request's
//               redirect_uri) + "?code=" + "code" (default "ABC") + "&state=" + the request's
//               state (default "none")
//   "pkce"      true: see Route::pkce
// settings.json: the settings that point the program at the server, "{server}" standing
// for its address.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace httpfake {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Route {
    std::string method = "GET";
    std::string path;
    std::string regex;
    int status = 200;
    Headers headers;
    std::string body;      // the answer's text
    std::string bodyFile;  // or a file of the server's folder
    int times = 0;
    std::string auth;  // "user:password"
    bool drop = false;
    int delayMs = 0;
    bool authorise = false;
    std::string code = "ABC";
    // PKCE: an authorising route redirects only a request with "code_challenge_method=S256"
    // (else 400) and keeps its challenge; another route answers only a form whose
    // "code_verifier" matches that challenge when it exchanges a code (else 400 "invalid_grant").
    bool pkce = false;
};

struct Recorded {
    std::string method;
    std::string target;  // path and query as sent
    std::string path;    // decoded path
    Headers headers;
    std::string body;  // multipart bodies as "name=value&..." of their parts, in order
    // Form fields in their order: the parts of a multipart body, the pairs of a URL-encoded
    // one (decoded).
    std::vector<std::pair<std::string, std::string>> fields;
    // "METHOD TARGET" with the values of secret keys masked.
    std::string line() const;
    // The first header of that name (letter case ignored); empty when none.
    std::string header(const std::string& name) const;
};

class Server {
public:
    enum class Scheme { Http, Https };

    // Starts at once; port 0 takes a free port. Check running() before use.
    explicit Server(Scheme scheme, std::string dir = {}, int port = 0);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool running() const;
    // Why the server is not running (empty when it is).
    std::string problem() const;
    // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>".
    std::string address() const;
    int port() const;
    // HTTPS: the file of the CA that signed the server's certificate; empty for HTTP.
    std::string caFile() const;

    // Routes added in code are tried before those of routes.json, in the order added.
    void addRoute(Route route);
    // Routes of a routes.json text, appended; throws std::runtime_error when it is no such text.
    void addRoutesJson(const std::string& json);

    std::vector<Recorded> requests() const;
    std::vector<std::string> requestLines() const;
    void clearRequests();
    // Called on the server's thread for each request as it arrives.
    void onRequest(std::function<void(const Recorded&)> listener);

    // DIR/settings.json with "{server}" replaced by the address (empty without the file).
    std::map<std::string, std::string> settings() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

}  // namespace httpfake
