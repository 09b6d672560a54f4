// The platform clients' set-up (time-outs, proxy) and what their failed requests do while
// the queued uploads run and otherwise; the upload platforms and their ride files.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "online/PlatformHttp.h"
#include "online/uploads/UploadTargets.h"
#include "tests/support/TestSupport.h"
#include "tools/httpfake/HttpFake.h"

namespace {

using online::HttpOptions;

// Every proxy value, the empty one included, leaves both time-outs at 180000 ms and the progress
// callback cleared. The returned text is empty for no proxy and otherwise names the proxy, which
// is also copied into the options.
TEST(PlatformHttpSetup, ProxyAndTimeouts) {
    const struct {
        const char* proxy;
        const char* result;
        const char* client;
    } cases[] = {
        {"", "", ""},
        {"proxy.example:8080", "Update Application via Proxy proxy.example:8080", "proxy.example:8080"},
        {"10.1.2.3:3128", "Update Application via Proxy 10.1.2.3:3128", "10.1.2.3:3128"},
    };
    for (const auto& c : cases) {
        HttpOptions options;
        // A stale proxy and a progress callback are planted first. The empty case then shows that
        // the setup overwrites "old:1" with "" rather than keeping it, and every case shows the
        // callback is dropped.
        options.proxy = "old:1";
        options.progress = [](std::int64_t, std::int64_t) { return true; };
        EXPECT_EQ(online::setupPlatformHttpClient(options, c.proxy), c.result) << c.proxy;
        EXPECT_EQ(options.proxy, c.client) << c.proxy;
        EXPECT_EQ(options.connectTimeoutMs, 180000);
        EXPECT_EQ(options.timeoutMs, 180000);
        EXPECT_FALSE(options.progress) << "platform clients show no progress";
    }
}

// Each of these proxies has a port that is missing, empty, not all digits or negative, or has more
// than one colon, as in "host:a:1". The time-outs already read 180000 when the exception arrives,
// while the proxy is still empty. So the time-outs are set before the proxy is parsed, and a
// failed parse stores no proxy.
TEST(PlatformHttpSetup, PortThatIsNoNumberFailsAfterTheTimeouts) {
    for (const char* proxy : {"host:a:1", "host", "host:", "host:80x", "host:-"}) {
        HttpOptions options;
        EXPECT_THROW(online::setupPlatformHttpClient(options, proxy), std::invalid_argument) << proxy;
        EXPECT_EQ(options.timeoutMs, 180000) << proxy;
        EXPECT_TRUE(options.proxy.empty()) << proxy;
    }
}

// The same call takes two paths, chosen by its second argument. While uploads run it throws
// UploadRequestError and leaves the state untouched. Otherwise it sets the flag and stores the
// prefixed text. Both paths write the "Error during upload: " line to the log.
TEST(UploadRequestError, RaisedWhileUploadsRunElseRecorded) {
    testsupport::LogCapture log;
    online::RequestErrorState state;
    EXPECT_THROW(online::uploadRequestError("refused", true, state), online::UploadRequestError);
    EXPECT_FALSE(state.httpRequestHasError);
    EXPECT_TRUE(state.httpRequestHasErrorText.empty());

    online::uploadRequestError("timed out", false, state);
    EXPECT_TRUE(state.httpRequestHasError);
    EXPECT_EQ(state.httpRequestHasErrorText, "Error during upload: timed out");
    const std::string text = log.text();
    EXPECT_NE(text.find("Error during upload: refused"), std::string::npos);
    EXPECT_NE(text.find("Error during upload: timed out"), std::string::npos);
}

TEST(UploadRequestError, RequestWithoutAnswerGoesThroughIt) {
    std::string address;
    {
        // The fake server exists only to reserve an address. It is destroyed at the end of the
        // block, so the request meets a closed port and gets no answer at all.
        httpfake::Server server(httpfake::Server::Scheme::Http);
        ASSERT_TRUE(server.running()) << server.problem();
        address = server.address();
    }  // stopped: the port refuses
    online::Http http;
    online::setupPlatformHttpClient(http.options, "");
    online::HttpRequest request;
    request.url = address + "/upload";

    online::RequestErrorState state;
    // The same unanswered request is sent twice. The first send, with uploads running, throws and
    // records nothing. The second returns a response with status 0 and records the error instead.
    EXPECT_THROW(online::sendPlatformRequest(http, request, true, state), online::UploadRequestError);
    EXPECT_FALSE(state.httpRequestHasError);
    const online::HttpResponse answer = online::sendPlatformRequest(http, request, false, state);
    EXPECT_EQ(answer.status, 0);
    EXPECT_TRUE(state.httpRequestHasError);
    EXPECT_EQ(state.httpRequestHasErrorText.rfind("Error during upload: ", 0), 0u);
}

// Platforms are keyed by single bits, for example Runalyze 1024 and MapMyTracks 2097152. Bit 256
// has no platform, so the lookup gives nullptr rather than a default.
TEST(UploadPlatforms, NamesFilesAndTargets) {
    namespace up = online::uploads;
    const struct {
        std::int64_t bit;
        const char* name;
    } names[] = {{1, "Strava"}, {2, "Leaderboard"}, {4, "TrainingPeaks"}, {1024, "Runalyze"}, {4096, "2Peak"},
                 {2097152, "MapMyTracks"}};
    for (const auto& c : names) EXPECT_EQ(up::uploadPlatformName(c.bit), c.name) << c.bit;
    EXPECT_EQ(up::uploadPlatform(256), nullptr);
    EXPECT_EQ(up::uploadPlatformOf(ETokenPlatform::Runalyze)->bit, 1024);

    const struct {
        const char* ride;
        up::RideFileKind kind;
        const char* file;
    } files[] = {{"/r/a.pdzt", up::RideFileKind::Fit, "/r/a.fit"},
                 {"/r/B.PDZT", up::RideFileKind::Gpx, "/r/B.gpx"},
                 {"/r.pdzt/a.pdzt", up::RideFileKind::Tcx, "/r.pdzt/a.tcx"},
                 {"/r/a", up::RideFileKind::Fit, "/r/a.fit"}};
    // Only the extension of the last path part is swapped, so "/r.pdzt/a.pdzt" keeps its directory
    // name. ".PDZT" in capitals is matched too, and "/r/a", which has no extension, gains ".fit".
    for (const auto& c : files) EXPECT_EQ(up::rideFileOf(c.ride, c.kind), c.file) << c.ride;

    // A minimal target: it needs a FIT file, sends an empty request and counts only status 201 as
    // success.
    struct Target : up::IUploadTarget {
        up::RideFileKind fileKind() const override { return up::RideFileKind::Fit; }
        online::HttpRequest request(const up::UploadContext&) const override { return {}; }
        bool succeeded(const online::HttpResponse& a) const override { return a.status == 201; }
    };
    // The target registry is keyed by the platform bit. Registering under 4 does not fill 1.
    // Unregistering at the end leaves the registry as the test found it, which other tests that
    // query bit 4 rely on.
    EXPECT_EQ(up::uploadTarget(4), nullptr);
    up::registerUploadTarget(4, std::make_shared<Target>());
    ASSERT_NE(up::uploadTarget(4), nullptr);
    EXPECT_EQ(up::uploadTarget(1), nullptr);
    up::unregisterUploadTarget(4);
    EXPECT_EQ(up::uploadTarget(4), nullptr);
}

}  // namespace
