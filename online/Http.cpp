/*
 * Sends HTTP requests through libcurl on one new easy handle per hop and follows redirects itself
 * instead of letting libcurl do it. sendWith runs the redirect loop and calls perform for each
 * hop. perform sets up headers, body and method, runs the transfer, and returns the response plus
 * the absolute Location of a redirect. onHeader, onBody and onProgress fill a Transfer that is
 * shared with the handle. Once a redirect leaves the first origin, credentials are dropped for the
 * rest of the chain. A 303 reply, or a 301 or 302 after a POST, turns the next hop into a GET with
 * no body.
 */
#include "online/Http.h"
#include "online/HttpSink.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

#include "core/Codecs.h"

namespace online {

namespace {

// Lower-cases the text byte by byte. The cast through unsigned char keeps bytes above 127 from
// reaching std::tolower as negative values.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Scans in order and returns the first match, so among duplicate names the earliest entry wins.
// Only the names are compared without case; the value comes back unchanged.
std::optional<std::string> findHeader(const HttpHeaders& headers, const std::string& name) {
    const std::string wanted = lower(name);
    for (const auto& [key, value] : headers)
        if (lower(key) == wanted) return value;
    return std::nullopt;
}

// call_once runs curl_global_init once per process, even when several Http objects are built from
// different threads.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
// The header lines of one transfer, freed with it.
struct HeaderList {
    curl_slist* list = nullptr;
    HeaderList() = default;
    HeaderList(const HeaderList&) = delete;
    HeaderList& operator=(const HeaderList&) = delete;
    ~HeaderList() { curl_slist_free_all(list); }
    // When curl_slist_append fails it returns null and leaves the old list intact. Keeping the old
    // pointer then loses only this one line, not the whole list.
    void add(const std::string& line) {
        if (curl_slist* next = curl_slist_append(list, line.c_str())) list = next;
    }
};
struct MimeDeleter {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};
struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// What one transfer collects.
struct Transfer {
    // These are non-owning pointers into perform's frame, so a Transfer is valid only during its
    // one curl_easy_perform call.
    const HttpOptions* options = nullptr;
    const BodySink* sink = nullptr;
    CURL* handle = nullptr;
    HttpResponse response;
    // These flags record why a callback aborted the transfer. perform can then throw a specific
    // message instead of libcurl's generic error.
    bool tooLarge = false;
    bool cancelled = false;
};

// This is the write callback: returning anything but n makes libcurl abort the transfer. With a
// sink, the status of the response being received picks the route. A 2xx body streams to the sink
// with no size limit; any other status falls through to the bounded buffer.
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t->sink) {
        long status = 0;
        curl_easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200 && status < 300) {
            if ((*t->sink)(data, n)) return n;
            t->cancelled = true;
            return 0;
        }
    }
    // The check runs before append, so the body never exceeds the limit. Example: with a 64 MiB
    // limit and 64 MiB already stored, one more byte gives 64 MiB + 1 > 64 MiB, which sets
    // tooLarge.
    if (t->response.body.size() + n > t->options->maxBodyBytes) {
        t->tooLarge = true;
        return 0;
    }
    t->response.body.append(data, n);
    return n;
}

// Strips trailing CR, LF and blanks, then leading blanks only; tabs stay.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && text[start] == ' ') ++start;
    return text.substr(start);
}

// Runs once per header line, including status lines and the blank line that ends each header
// block. That blank line trims to empty, has no colon, and is ignored.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    const std::string line = trimmed(std::string(data, n));
    if (line.rfind("HTTP/", 0) == 0) {
        // A new status line (an interim "100 Continue" comes first): start over.
        t->response.headers.clear();
        t->response.statusText.clear();
        // Example: "HTTP/1.1 404 Not Found" has its first space at 8 and its second at 12, giving
        // "Not Found". A line with no second space, such as "HTTP/2 200", leaves statusText empty
        // for perform to fill in.
        const auto first = line.find(' ');
        if (first != std::string::npos) {
            const auto second = line.find(' ', first + 1);
            if (second != std::string::npos) t->response.statusText = trimmed(line.substr(second + 1));
        }
    } else if (const auto colon = line.find(':'); colon != std::string::npos) {
        // Splits at the first colon, so values that contain colons stay whole. Names keep their
        // case, and duplicates are kept in arrival order.
        t->response.headers.emplace_back(line.substr(0, colon), trimmed(line.substr(colon + 1)));
    }
    return n;
}

// libcurl passes the download total before the download count; the two upload counts are ignored.
// A nonzero return aborts the transfer.
int onProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (t->options->progress &&
        !t->options->progress(static_cast<std::int64_t>(now), static_cast<std::int64_t>(total))) {
        t->cancelled = true;
        return 1;
    }
    return 0;
}

// Scheme, host and port of an address, the unit credentials stay within.
std::string originOf(const std::string& url) {
    const auto parts = parseUrl(url);
    if (!parts) return {};
    return parts->scheme + "://" + parts->host + ":" + std::to_string(parts->port);
}

// Only these five codes are followed; 300 and 304, for example, reach the caller as ordinary
// answers.
bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

struct Hop {
    HttpResponse response;
    std::string location;  // absolute; empty when the answer is no redirect
};

// Runs one request. The handle, header list and mime object are each held by an owner, so they are
// freed whether this returns or throws. transfer and errorText live on this frame, and the
// callbacks write into them during curl_easy_perform.
Hop perform(const HttpOptions& options, const HttpRequest& request, const std::string& url, bool withCredentials,
            const BodySink* sink) {
    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle) throw HttpError("no HTTP handle");
    CURL* h = handle.get();
    // libcurl writes a detail message here on failure. The buffer is zeroed first so that "no
    // message" can be detected afterwards.
    char errorText[CURL_ERROR_SIZE] = {0};
    Transfer transfer;
    transfer.options = &options;
    transfer.sink = sink;
    transfer.handle = h;

    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Following stays off here because sendWith decides credentials and method changes for each
    // hop.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its time-outs, which matters when transfers run on
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, options.caFile.c_str());
    // This is set even when empty, because an empty proxy string makes libcurl use no proxy and
    // ignore the proxy environment variables.
    curl_easy_setopt(h, CURLOPT_PROXY, options.proxy.c_str());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeoutMs));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeoutMs));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    if (options.progress) {
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
        // The transfer-info callback only fires once NOPROGRESS is cleared.
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }

    // Headers: the request's own (Authorization only where credentials may go), then the
    // body's type unless the request names one; no "Expect: 100-continue" wait.
    HeaderList headers;
    // Authorization headers are dropped on hops where credentials may not go; all other headers
    // are kept in their given order.
    for (const auto& [name, value] : request.headers) {
        if (!withCredentials && lower(name) == "authorization") continue;
        headers.add(name + ": " + value);
    }
    const bool typeGiven = request.header("Content-Type").has_value();
    std::string formBody;
    std::unique_ptr<curl_mime, MimeDeleter> mime;
    const std::string method = request.method.empty() ? "GET" : request.method;
    switch (request.bodyKind) {
        case HttpRequest::Body::None:
            break;
        case HttpRequest::Body::Raw:
            if (!typeGiven && !request.contentType.empty())
                headers.add("Content-Type: " + request.contentType);
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            // The size is set before COPYPOSTFIELDS, so libcurl copies exactly that many bytes,
            // zero bytes included. Because it is a copy, the source need not outlive this call.
            curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
            break;
        case HttpRequest::Body::UrlEncoded:
            formBody = urlEncodedBody(request.fields);
            if (!typeGiven) headers.add("Content-Type: application/x-www-form-urlencoded");
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(formBody.size()));
            curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, formBody.c_str());
            break;
        case HttpRequest::Body::Multipart:
            // Each part's name, data, file name and type are given to libcurl for the multipart
            // body. curl_mime_data takes an explicit size, so binary values work.
            mime.reset(curl_mime_init(h));
            for (const MultipartPart& p : request.parts) {
                curl_mimepart* part = curl_mime_addpart(mime.get());
                curl_mime_name(part, p.name.c_str());
                curl_mime_data(part, p.value.data(), p.value.size());
                if (!p.fileName.empty()) curl_mime_filename(part, p.fileName.c_str());
                if (!p.contentType.empty()) curl_mime_type(part, p.contentType.c_str());
            }
            curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.get());
            break;
    }
    // A bare "Expect:" line stops libcurl from adding "Expect: 100-continue" and waiting on the
    // server before sending a larger body.
    headers.add("Expect:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.list);
    // Setting post fields already makes libcurl send POST, so only the cases that differ are
    // corrected here. HEAD drops the response body. A GET that has a body keeps its verb through
    // CUSTOMREQUEST. A bodiless POST gets an empty body so it still goes out as POST. Any other
    // verb is set through CUSTOMREQUEST.
    const bool noBody = request.bodyKind == HttpRequest::Body::None;
    if (method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (method == "GET") {
        if (noBody)
            curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        else
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "GET");
    } else if (method == "POST") {
        if (noBody) {
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
            curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, "");
        }
    } else {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    if (request.basicAuth && withCredentials) {
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(h, CURLOPT_USERNAME, request.basicAuth->first.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, request.basicAuth->second.c_str());
    }

    // tooLarge and cancelled are tested before rc. An abort from a callback also makes rc nonzero
    // and would otherwise show up as libcurl's generic error.
    const CURLcode rc = curl_easy_perform(h);
    if (transfer.tooLarge)
        throw HttpError("Answer larger than " + std::to_string(options.maxBodyBytes / (1024 * 1024)) + " MB");
    if (transfer.cancelled) throw HttpError("Request cancelled");
    if (rc != CURLE_OK) {
        std::string message = curl_easy_strerror(rc);
        if (errorText[0] != 0) message += ": " + std::string(errorText);
        throw HttpError(message);
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    Hop hop;
    hop.response = std::move(transfer.response);
    hop.response.status = static_cast<int>(status);
    // Unknown codes have no standard text, so statusText stays empty for them.
    if (hop.response.statusText.empty()) hop.response.statusText = standardStatusText(hop.response.status);
    hop.response.url = url;
    if (isRedirect(hop.response.status)) {
        char* next = nullptr;
        // Even with following off, libcurl reports the Location resolved against the current URL,
        // so a relative location arrives absolute.
        curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &next);
        if (next) hop.location = next;
    }
    return hop;
}

}  // namespace

std::optional<std::string> HttpRequest::header(const std::string& name) const {
    return findHeader(headers, name);
}

std::optional<std::string> HttpResponse::header(const std::string& name) const {
    return findHeader(headers, name);
}

// Constructing any Http makes sure libcurl's global set-up has happened before a handle is made.
Http::Http(HttpOptions opts) : options(std::move(opts)) { globalInit(); }

namespace {

// Works on a copy of the request, so method and body can change for later hops without touching
// the caller's. The origin is taken from the first URL, and every later hop is compared with it,
// not with the hop before.
HttpResponse sendWith(const HttpOptions& options, const HttpRequest& request, const BodySink* sink) {
    HttpRequest current = request;
    std::string url = request.url;
    const std::string origin = originOf(url);
    bool withCredentials = true;
    // redirects counts the redirects already followed. With maxRedirects 5, a sixth redirect
    // answer throws, so at most six requests are made.
    for (int redirects = 0;; ++redirects) {
        // Only the part before "?" goes into the message, which keeps the query out of the error
        // text.
        if (!parseUrl(url)) throw HttpError("Not an http or https address: " + url.substr(0, url.find('?')));
        Hop hop = perform(options, current, url, withCredentials, sink);
        if (hop.location.empty()) return std::move(hop.response);
        if (redirects >= options.maxRedirects)
            throw HttpError("More than " + std::to_string(options.maxRedirects) + " redirects");
        if (!parseUrl(hop.location)) throw HttpError("Redirect to an address that is not http or https");
        // Credentials stay with the origin they were given for.
        if (current.basicAuthFirstHopOnly || originOf(hop.location) != origin) withCredentials = false;
        const int status = hop.response.status;
        // A 303 always switches to a GET without body, and a 301 or 302 does so only after a POST.
        // A 307 or 308 repeats the method and body unchanged.
        if (status == 303 || ((status == 301 || status == 302) && current.method == "POST")) {
            current.method = "GET";
            current.bodyKind = HttpRequest::Body::None;
        }
        url = hop.location;
    }
}

}  // namespace

HttpResponse Http::send(const HttpRequest& request) const { return sendWith(options, request, nullptr); }

// The sink is passed to every hop, but only 2xx bodies reach it. Redirect bodies go into hop
// responses that sendWith does not return.
HttpResponse sendToSink(const Http& http, const HttpRequest& request, const BodySink& sink) {
    return sendWith(http.options, request, &sink);
}

HttpResponse Http::get(const std::string& url, HttpHeaders headers) const {
    HttpRequest request;
    request.url = url;
    request.headers = std::move(headers);
    return send(request);
}

// Puts the separator before every field but the first, so an empty field list gives an empty body.
std::string urlEncodedBody(const std::vector<FormField>& fields) {
    std::string out;
    for (const FormField& f : fields) {
        if (!out.empty()) out += '&';
        out += core::percentEncode(f.name) + "=" + core::percentEncode(f.value);
    }
    return out;
}

std::string standardStatusText(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 101:
            return "Switching Protocols";
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 202:
            return "Accepted";
        case 204:
            return "No Content";
        case 206:
            return "Partial Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 304:
            return "Not Modified";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 410:
            return "Gone";
        case 413:
            return "Payload Too Large";
        case 415:
            return "Unsupported Media Type";
        case 422:
            return "Unprocessable Entity";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        default:
            return {};
    }
}

// libcurl's URL parser both checks and splits the address; a malformed address already fails in
// curl_url_set.
std::optional<UrlParts> parseUrl(const std::string& url) {
    std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
    // Copies each libcurl-allocated string and frees it at once. A missing part gives nothing.
    auto part = [&](CURLUPart which, unsigned flags) -> std::optional<std::string> {
        char* value = nullptr;
        if (curl_url_get(u.get(), which, &value, flags) != CURLUE_OK || !value) return std::nullopt;
        std::string text = value;
        curl_free(value);
        return text;
    };
    UrlParts parts;
    parts.scheme = lower(part(CURLUPART_SCHEME, 0).value_or(""));
    if (parts.scheme != "http" && parts.scheme != "https") return std::nullopt;
    parts.host = lower(part(CURLUPART_HOST, 0).value_or(""));
    if (parts.host.empty()) return std::nullopt;
    // CURLU_DEFAULT_PORT fills in the scheme's port when none is written (80 for http, 443 for
    // https). A missing part ends up as 0.
    parts.port = std::atoi(part(CURLUPART_PORT, CURLU_DEFAULT_PORT).value_or("0").c_str());
    parts.path = part(CURLUPART_PATH, 0).value_or("/");
    if (parts.path.empty()) parts.path = "/";
    parts.query = part(CURLUPART_QUERY, 0).value_or("");
    return parts;
}

}  // namespace online
