#pragma once
// The program's one HTTP client: every upload, download, content, help and platform request
// goes through it. Each request runs on one libcurl handle of its own, freed on every path.
// TLS is always verified; only http and https are spoken; redirects are followed up to a
// limit, and credentials never follow one to another scheme, host or port.

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace online {

// The request did not get an answer: no connection, a refused certificate, a time-out, a
// dropped connection, too many redirects, an answer over the size limit.
class HttpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct FormField {
    std::string name;
    std::string value;
};

struct MultipartPart {
    std::string name;
    std::string value;
    std::string fileName;     // empty: a plain field
    std::string contentType;  // empty: none given
};

struct HttpRequest {
    enum class Body { None, Raw, UrlEncoded, Multipart };

    std::string method = "GET";
    std::string url;
    // Sent in this order; a "Content-Type" here wins over the body's own.
    HttpHeaders headers;
    Body bodyKind = Body::None;
    std::string body;                  // Raw
    std::string contentType;           // Raw
    std::vector<FormField> fields;     // UrlEncoded: names and values encoded, order kept
    std::vector<MultipartPart> parts;  // Multipart
    // HTTP Basic credentials, sent with the first request (not only after a challenge).
    std::optional<std::pair<std::string, std::string>> basicAuth;
    // The credentials go with the first request only, never after a redirect.
    bool basicAuthFirstHopOnly = false;

    // The first header of that name (letter case ignored), else nothing.
    std::optional<std::string> header(const std::string& name) const;
};

struct HttpResponse {
    int status = 0;
    // The server's reason phrase, or the standard one when it sent none.
    std::string statusText;
    std::string body;
    HttpHeaders headers;
    // The address that answered (after redirects).
    std::string url;

    std::optional<std::string> header(const std::string& name) const;
};

struct HttpOptions {
    std::int64_t connectTimeoutMs = 60000;
    std::int64_t timeoutMs = 60000;
    // "host:port" of a proxy; empty: none (the environment's proxy is not used either).
    std::string proxy;
    // A file of certificates trusted besides the system's (tests).
    std::string caFile;
    // Called while an answer arrives with the bytes so far and the expected total (0 when
    // unknown); false cancels the request.
    std::function<bool(std::int64_t received, std::int64_t total)> progress;
    std::size_t maxBodyBytes = 64u * 1024 * 1024;
    int maxRedirects = 5;
};

class Http {
public:
    explicit Http(HttpOptions options = {});

    HttpOptions options;

    // Sends the request and returns the answer of any status; throws HttpError when there
    // is none.
    HttpResponse send(const HttpRequest& request) const;

    HttpResponse get(const std::string& url, HttpHeaders headers = {}) const;
};

// "name=value&..." with names and values percent-encoded, in the given order.
std::string urlEncodedBody(const std::vector<FormField>& fields);

// The standard reason phrase of a status ("OK", "Not Found" ...); empty for an unknown one.
std::string standardStatusText(int status);

// The parts of an absolute http or https address; nothing for anything else. Scheme and host
// are lower case; the port is the default of the scheme when none is written.
struct UrlParts {
    std::string scheme;
    std::string host;
    int port = 0;
    std::string path;   // "/" at least
    std::string query;  // without "?"
};
std::optional<UrlParts> parseUrl(const std::string& url);

}  // namespace online
