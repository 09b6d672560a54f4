// The HTTP client against the loopback fixture: bodies and headers as sent, TLS trust,
// transport failures, redirects and the credentials they may carry, size and scheme limits;
// and what the fixture itself refuses.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/Codecs.h"
#include "online/Http.h"
#include "tools/httpfake/HttpFake.h"
#include "BuildPaths.h"

namespace {

using httpfake::Route;
using httpfake::Server;
using online::Http;
using online::HttpError;
using online::HttpRequest;

// Builds a route that answers this method and path with the given status and body. The other Route
// members keep their defaults, so tests set auth, drop, delayMs or headers on the returned copy.
Route route(const std::string& method, const std::string& path, int status, const std::string& body) {
    Route r;
    r.method = method;
    r.path = path;
    r.status = status;
    r.body = body;
    return r;
}

class HttpTest : public ::testing::Test {
protected:
    // Each fixture test stops at once if the loopback server failed to start, and prints the
    // server's reason.
    void SetUp() override { ASSERT_TRUE(server.running()) << server.problem(); }
    Server server{Server::Scheme::Http};
};

TEST_F(HttpTest, AnswerOfAnyStatusWithItsTextAndBody) {
    server.addRoute(route("GET", "/ok", 200, "fine"));
    server.addRoute(route("GET", "/missing", 404, "nothing here"));
    server.addRoute(route("GET", "/broken", 500, "oops"));
    const struct {
        const char* path;
        int status;
        const char* text;
        const char* body;
    } cases[] = {{"/ok", 200, "OK", "fine"},
                 {"/missing", 404, "Not Found", "nothing here"},
                 {"/broken", 500, "Internal Server Error", "oops"}};
    Http http;
    for (const auto& c : cases) {
        // Statuses 404 and 500 come back as answers rather than exceptions, each with its standard
        // reason text and its body.
        const auto answer = http.get(server.address() + c.path, {{"Accept", "application/json"}});
        EXPECT_EQ(answer.status, c.status) << c.path;
        EXPECT_EQ(answer.statusText, c.text) << c.path;
        EXPECT_EQ(answer.body, c.body) << c.path;
    }
    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 3u);
    // Only the first recorded request is checked, though the same header went with all three
    // calls.
    EXPECT_EQ(sent[0].header("Accept"), "application/json");
    EXPECT_EQ(online::standardStatusText(403), "Forbidden");
    // A code with no standard reason phrase, such as 299, maps to an empty string.
    EXPECT_EQ(online::standardStatusText(299), "");
}

TEST_F(HttpTest, BodiesGoOutAsTheirKindSays) {
    server.addRoute(route("*", "/form", 200, "{}"));
    Http http;
    HttpRequest form;
    form.method = "POST";
    form.url = server.address() + "/form";
    form.bodyKind = HttpRequest::Body::UrlEncoded;
    // The values hold characters that URL encoding must escape, an empty value and a space.
    form.fields = {{"username", "a+b@x.de"}, {"code", "x/y&z"}, {"empty", ""}, {"blank", "a b"}};
    http.send(form);

    // The next three requests copy the form request, so method and URL carry over and the body
    // kind decides which member becomes the body.
    HttpRequest multipart = form;
    multipart.bodyKind = HttpRequest::Body::Multipart;
    multipart.parts = {{"client_id", "pedalzon", {}, {}}, {"grant_type", "refresh_token", {}, {}}};
    http.send(multipart);

    HttpRequest raw = form;
    raw.bodyKind = HttpRequest::Body::Raw;
    raw.body = R"({"fromTs":1})";
    raw.contentType = "application/json";
    http.send(raw);

    HttpRequest empty = form;
    empty.bodyKind = HttpRequest::Body::None;
    empty.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"tp-nodecorate", "true"}};
    http.send(empty);

    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].header("Content-Type"), "application/x-www-form-urlencoded");
    // Worked example: "+" becomes %2B, "@" %40, "/" %2F, "&" %26 and a space %20 rather than "+";
    // the empty value still goes out as "empty=".
    EXPECT_EQ(sent[0].body, "username=a%2Bb%40x.de&code=x%2Fy%26z&empty=&blank=a%20b");
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"username", "a+b@x.de"}, {"code", "x/y&z"}, {"empty", ""}, {"blank", "a b"}};
    // The fixture decodes the form body back into the same pairs in the same order.
    EXPECT_EQ(sent[0].fields, fields);
    // A begins-with check through rfind at position 0, because the boundary after the media type
    // varies.
    EXPECT_EQ(sent[1].header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
    const std::vector<std::pair<std::string, std::string>> parts = {{"client_id", "pedalzon"},
                                                                    {"grant_type", "refresh_token"}};
    EXPECT_EQ(sent[1].fields, parts);
    EXPECT_EQ(sent[2].header("Content-Type"), "application/json");
    EXPECT_EQ(sent[2].body, R"({"fromTs":1})");
    EXPECT_EQ(sent[3].method, "POST");
    // Body kind None sends no body even on a POST, while the caller's own Content-Type header
    // still goes out.
    EXPECT_EQ(sent[3].body, "");
    EXPECT_EQ(sent[3].header("tp-nodecorate"), "true");
    EXPECT_EQ(sent[3].header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(HttpTest, BasicCredentialsGoWithTheFirstRequest) {
    Route guarded = route("POST", "/oauth/token", 200, R"({"access_token":"T"})");
    // The route accepts only these Basic credentials and answers 401 to any others.
    guarded.auth = "client:secret";
    server.addRoute(guarded);
    Http http;
    HttpRequest request;
    request.method = "POST";
    request.url = server.address() + "/oauth/token";
    request.bodyKind = HttpRequest::Body::UrlEncoded;
    request.fields = {{"grant_type", "authorization_code"}};
    request.basicAuth = std::make_pair("client", "secret");
    EXPECT_EQ(http.send(request).status, 200);
    request.basicAuth = std::make_pair("client", "wrong");
    // A 401 comes back as an answer and is not retried, which the count of two recorded requests
    // confirms.
    EXPECT_EQ(http.send(request).status, 401);
    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 2u);
    // The header is on the very first request, so the credentials go out without waiting for a
    // challenge.
    EXPECT_EQ(sent[0].header("Authorization"), "Basic " + core::base64Encode("client:secret"));
}

TEST(HttpsTest, AnswersOnlyWhenTheCaIsTrusted) {
    Server server(Server::Scheme::Https);
    ASSERT_TRUE(server.running()) << server.problem();
    server.addRoute(route("GET", "/secure", 200, "sealed"));
    EXPECT_EQ(server.address().rfind("https://127.0.0.1:", 0), 0u);

    // Without the fixture's CA the certificate is refused before any request is made.
    Http untrusting;
    EXPECT_THROW(untrusting.get(server.address() + "/secure"), HttpError);
    EXPECT_TRUE(server.requests().empty());

    online::HttpOptions options;
    options.caFile = server.caFile();
    Http trusting(options);
    const auto answer = trusting.get(server.address() + "/secure");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "sealed");
    // The refused attempt left no record, so the trusted GET is the only request line.
    EXPECT_EQ(server.requestLines(), std::vector<std::string>{"GET /secure"});
}

TEST_F(HttpTest, TransportFailuresThrow) {
    Route dropped = route("GET", "/drop", 200, "");
    dropped.drop = true;
    server.addRoute(dropped);
    Route slow = route("GET", "/slow", 200, "late");
    slow.delayMs = 800;
    server.addRoute(slow);

    online::HttpOptions options;
    options.timeoutMs = 200;
    Http http(options);
    // The port of a server that is destroyed at the end of the block, so nothing listens there
    // when the request is made and the connection fails.
    int closedPort = 0;
    {
        Server gone(Server::Scheme::Http);
        closedPort = gone.port();
    }
    EXPECT_THROW(http.get("http://127.0.0.1:" + std::to_string(closedPort) + "/x"), HttpError);
    // /drop closes without an answer, and /slow answers after 800 ms, past the 200 ms timeout.
    // Both are transport failures and throw HttpError, as the refused connection does.
    EXPECT_THROW(http.get(server.address() + "/drop"), HttpError);
    EXPECT_THROW(http.get(server.address() + "/slow"), HttpError);
    // Only http and https are spoken.
    for (const char* address :
         {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "not a url"})
        EXPECT_THROW(http.get(address), HttpError) << address;
}

TEST_F(HttpTest, AnswerOverTheLimitIsAnError) {
    server.addRoute(route("GET", "/big", 200, std::string(5000, 'x')));
    server.addRoute(route("GET", "/small", 200, std::string(900, 'x')));
    online::HttpOptions options;
    options.maxBodyBytes = 1000;
    Http http(options);
    // The 5000-byte body exceeds the 1000-byte limit and throws, while 900 bytes stays under it.
    EXPECT_THROW(http.get(server.address() + "/big"), HttpError);
    EXPECT_EQ(http.get(server.address() + "/small").body.size(), 900u);
    // The default limit is 64 MiB, that is 67108864 bytes.
    EXPECT_EQ(Http().options.maxBodyBytes, 64u * 1024 * 1024);
}

TEST_F(HttpTest, CancelledByProgress) {
    server.addRoute(route("GET", "/data", 200, std::string(20000, 'x')));
    online::HttpOptions options;
    // The callback returns true only while nothing has arrived. Its first report of received bytes
    // therefore returns false, which cancels the transfer with HttpError.
    options.progress = [](std::int64_t received, std::int64_t) { return received == 0; };
    EXPECT_THROW(Http(options).get(server.address() + "/data"), HttpError);
}

TEST_F(HttpTest, RedirectsKeepCredentialsOnlyAtHome) {
    Server other(Server::Scheme::Http);
    ASSERT_TRUE(other.running());
    other.addRoute(route("*", "/land", 200, "landed"));
    Route away = route("POST", "/away", 302, "");
    // An absolute Location on a second server with another port, which counts as a different
    // origin.
    away.headers = {{"Location", other.address() + "/land"}};
    server.addRoute(away);
    Route home = route("GET", "/home", 307, "");
    // A relative Location, resolved against the same server, so this redirect stays at home.
    home.headers = {{"Location", "/here"}};
    server.addRoute(home);
    server.addRoute(route("GET", "/here", 200, "at home"));

    Http http;
    HttpRequest request;
    request.method = "POST";
    request.url = server.address() + "/away";
    request.headers = {{"Authorization", "Bearer SECRET-TOKEN"}};
    // Credentials are given both as an explicit Bearer header and as Basic auth.
    request.basicAuth = std::make_pair("client", "secret");
    request.bodyKind = HttpRequest::Body::UrlEncoded;
    request.fields = {{"a", "b"}};
    const auto answer = http.send(request);
    EXPECT_EQ(answer.body, "landed");
    // answer.url holds the address reached after following redirects, not the one requested.
    EXPECT_EQ(answer.url, other.address() + "/land");
    const auto landed = other.requests();
    ASSERT_EQ(landed.size(), 1u);
    EXPECT_EQ(landed[0].method, "GET");  // a 302 after a POST continues as GET
    // The empty header shows that both the Bearer header and the Basic credentials were dropped
    // when the redirect crossed to the other server.
    EXPECT_EQ(landed[0].header("Authorization"), "");

    request.method = "GET";
    request.url = server.address() + "/home";
    request.bodyKind = HttpRequest::Body::None;
    // With Basic cleared, the only Authorization left is the Bearer header, which a 307 within the
    // same server keeps.
    request.basicAuth.reset();
    EXPECT_EQ(http.send(request).body, "at home");
    EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer SECRET-TOKEN");
}

TEST_F(HttpTest, EndlessRedirectsStopAfterFive) {
    Route loop = route("GET", "/loop", 302, "");
    loop.headers = {{"Location", "/loop"}};
    server.addRoute(loop);
    EXPECT_THROW(Http().get(server.address() + "/loop"), HttpError);
    // Six requests: the first one plus five followed redirects. The sixth Location is not
    // followed, and the call throws.
    EXPECT_EQ(server.requests().size(), 6u);
}

// The status line of a request sent as raw bytes (the client would tidy "/../" away).
std::string rawStatusLine(int port, const std::string& target) {
    // A raw socket sends the target byte for byte, so dot segments reach the fixture unchanged.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request =
            "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
            char buffer[512];
            ssize_t n = 0;
            // Connection: close makes the fixture end the stream, so reading until read returns
            // zero collects the whole answer.
            while ((n = read(fd, buffer, sizeof buffer)) > 0)
                answer.append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(fd);
    // If connecting or writing fails, the answer stays empty and an empty string is returned,
    // which never equals an expected status line.
    return answer.substr(0, answer.find("\r\n"));
}

TEST(HttpFakeFiles, ServesItsFolderAndNothingOutside) {
    const std::string dir = std::string(PEDALZON_TEST_DATA) + "/platforms/trainingpeaks";
    // The second argument makes the fixture serve files from this folder.
    Server server(Server::Scheme::Http, dir);
    ASSERT_TRUE(server.running()) << server.problem();
    Http http;
    EXPECT_EQ(http.get(server.address() + "/settings.json").status, 200);
    // Percent-encoded dot segments, in upper or lower case and with an encoded slash, are refused
    // with 403 rather than served from outside the folder.
    for (const char* path : {"/%2E%2E/trainingpeaks/settings.json",
                             "/..%2F..%2Fplatforms/trainingpeaks/settings.json", "/%2e%2e/%2e%2e/SOURCES.md"})
        EXPECT_EQ(http.get(server.address() + path).status, 403) << path;
    // A file missing from the folder gives 404, distinct from the 403 for a path that leaves it.
    EXPECT_EQ(http.get(server.address() + "/none.json").status, 404);
    EXPECT_EQ(rawStatusLine(server.port(), "/settings.json"), "HTTP/1.1 200 OK");
    // Literal dot segments are refused too, including one that climbs above the root after
    // entering a subfolder. The check looks for " 403 " anywhere in the status line.
    for (const char* target : {"/../x", "/../trainingpeaks/settings.json", "/a/../../SOURCES.md"})
        EXPECT_NE(rawStatusLine(server.port(), target).find(" 403 "), std::string::npos) << target;
    HttpRequest post;
    post.method = "POST";
    post.url = server.address() + "/settings.json";
    // The file server answers GET only, so a POST to an existing file gets 405.
    EXPECT_EQ(http.send(post).status, 405);
}

TEST(UrlParts, SchemeHostPortOfWebAddresses) {
    // Scheme and host are lowercased, an http address without a port gets 80, and the query is
    // split from the path without its "?".
    const auto a = online::parseUrl("HTTP://127.0.0.1/pedalzon/login?code=A&state=s");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->scheme, "http");
    EXPECT_EQ(a->host, "127.0.0.1");
    EXPECT_EQ(a->port, 80);
    EXPECT_EQ(a->path, "/pedalzon/login");
    EXPECT_EQ(a->query, "code=A&state=s");
    const auto b = online::parseUrl("https://Evil.Test:8443");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->host, "evil.test");
    EXPECT_EQ(b->port, 8443);
    // An address with no path gets "/".
    EXPECT_EQ(b->path, "/");
    // Addresses without a web scheme and host, including a relative path, give an empty optional.
    EXPECT_FALSE(online::parseUrl("about:blank"));
    EXPECT_FALSE(online::parseUrl("data:text/html,x"));
    EXPECT_FALSE(online::parseUrl("/relative"));
}

}  // namespace
