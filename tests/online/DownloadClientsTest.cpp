// The download clients: receive progress on a fake clock, request time-outs, the download
// account's credentials against loopback servers, and the quick client's give-up.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "online/HttpClients.h"
#include "online/content/DownloadInfo.h"
#include "online/content/DownloadProgress.h"
#include "tools/httpfake/HttpFake.h"

namespace {

using httpfake::Server;
// One mebibyte; sizes are shown in these units with one decimal.
constexpr std::int64_t kMiB = 1048576;

// A progress with a clock the test moves, collecting what reaches the step bar and text.
struct Harness {
    // TDateTime counts in days, so after adds ms / 86,400,000 to move the clock.
    TDateTime clock = 45000.0;
    std::vector<int> values;
    std::vector<std::string> texts;
    online::DownloadProgress p;
    // The callbacks are wired before reset so reset starts from this clock.
    Harness(std::int32_t interval, const std::string& text) {
        p.showDownloadDetails = interval;
        p.stepText = text;
        p.now = [this] { return clock; };
        p.setStepValue = [this](int v) { values.push_back(v); };
        p.setStepText = [this](const std::string& t) { texts.push_back(t); };
        p.reset();
    }
    void after(int ms) { clock += ms / 86400000.0; }
};

TEST(DownloadProgress, TextsOfOneUpdate) {
    struct Case {
        std::string what;
        std::int64_t total;
        std::int64_t read;
        std::string text;
        int percent;
    };
    // Under 1 MB only the per cent is shown; above it, read and total in MB with a decimal comma:
    // 12.5 MiB of 310 MiB is 4%.
    const std::vector<Case> cases = {
        {"800 KB: per cent only", 800 * 1024, 400 * 1024, "Tour.mp4 (50%)", 50},
        {"sizes over one MB", 310 * kMiB, 12 * kMiB + kMiB / 2, "Tour.mp4 (12,5-310,0 MB 4%)", 4},
        {"last block", 310 * kMiB, 310 * kMiB, "Tour.mp4 (310,0-310,0 MB 100%)", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h(5000, "Tour.mp4");
        h.p.downloadReceiveData(c.total, c.read);
        EXPECT_EQ(h.texts, std::vector<std::string>{c.text});
        EXPECT_EQ(h.values, std::vector<int>{c.percent});
    }
}

TEST(DownloadProgress, SpeedAndSuffixReplaced) {
    // The text in parentheses at the end of the step text is replaced, not added to.
    Harness h(1000, "Tour.mp4 (old 3%)");
    h.p.downloadReceiveData(310 * kMiB, 0);
    h.after(2000);
    // 4.8 MiB in 2 s gives 2.4MB/s, and 4.8 of 310 is 1.5%, shown as 1%, so the per cent is cut,
    // not rounded.
    h.p.downloadReceiveData(310 * kMiB, 4 * kMiB + kMiB * 4 / 5);
    ASSERT_EQ(h.texts.size(), 2u);
    EXPECT_EQ(h.texts[0], "Tour.mp4 (0,0-310,0 MB 0%)");
    EXPECT_EQ(h.texts[1], "Tour.mp4 (4,8-310,0 MB 1% -> 2.4MB/s)");
}

TEST(DownloadProgress, OneUpdatePerInterval) {
    struct Case {
        std::int32_t showDownloadDetails;
        // Over 10 s in 100 ms steps, 500 ms gives as many updates as 1000 ms, and 3000 ms gives 3.
        int shownOfEvery100ms;  // updates over 10 s besides the first
    };
    for (const Case& c : std::vector<Case>{{500, 9}, {1000, 9}, {3000, 3}}) {
        SCOPED_TRACE(c.showDownloadDetails);
        Harness h(c.showDownloadDetails, "f");
        h.p.downloadReceiveData(1000, 1);
        for (int i = 1; i <= 100; ++i) {
            h.after(100);
            h.p.downloadReceiveData(1000, 1 + i);
        }
        EXPECT_EQ(h.values.size(), static_cast<std::size_t>(1 + c.shownOfEvery100ms));
        // The first and the last block are shown whatever the interval.
        h.p.downloadReceiveData(1000, 0);
        // A read of 0 counts as the first block and read equal to total as the last, so both are
        // shown at once and the last shows 100.
        h.p.downloadReceiveData(1000, 1000);
        EXPECT_EQ(h.values.back(), 100);
        EXPECT_EQ(h.values.size(), static_cast<std::size_t>(3 + c.shownOfEvery100ms));
    }
}

TEST(DownloadProgress, NoLengthShowsNothingButMovesTheTime) {
    // A total of 0 or below means no known length.
    for (std::int64_t total : {0, -1}) {
        Harness h(1000, "f");
        h.p.downloadReceiveData(total, 5000);
        EXPECT_TRUE(h.texts.empty());
        EXPECT_TRUE(h.values.empty());
        // The time still moves on and the position stays -1, so the next update with a length is
        // not measured against this block.
        EXPECT_EQ(h.p.lastDownloadTime, h.clock);
        EXPECT_EQ(h.p.lastDownloadPos, -1);
    }
}

TEST(DownloadProgress, ThreadRecordAndOption) {
    Harness h(1000, "label");
    // With downloadInfo set, the text and value go into the shared record and not to the
    // callbacks.
    h.p.downloadInfo = std::make_shared<TDownloadInfo>();
    h.p.downloadInfo->setStepText("Video.mp4 (9%)");
    h.p.downloadReceiveData(100, 50);
    EXPECT_TRUE(h.texts.empty());
    EXPECT_TRUE(h.values.empty());
    const TDownloadInfo::Values v = h.p.downloadInfo->snapshot();
    // The record's old "(9%)" suffix is replaced with the new per cent.
    EXPECT_EQ(v.downloadStepText, "Video.mp4 (50%)");
    EXPECT_EQ(v.downloadStepValue, 50);
    // option() follows showDownloadDetails: 1000 gives true, -1 gives false.
    EXPECT_TRUE(h.p.option());
    h.p.showDownloadDetails = -1;
    EXPECT_FALSE(h.p.option());
}

TEST(DownloadClients, RequestAndQuickTimeOuts) {
    online::HttpOptions options;
    online::setupHttpRequest(options);
    // A connect time-out of 3 minutes and a request time-out of 5 hours.
    EXPECT_EQ(options.connectTimeoutMs, 180000);
    EXPECT_EQ(options.timeoutMs, 18000000);
    const online::PreparedClient quick = online::setupQuickHttpClient("proxy.test:3128");
    EXPECT_EQ(quick.options.connectTimeoutMs, 2000);
    EXPECT_EQ(quick.options.timeoutMs, 5000);
    EXPECT_EQ(quick.options.proxy, "proxy.test:3128");
    EXPECT_EQ(quick.proxyNote, "Update Application via Proxy proxy.test:3128");
    // A proxy with more than one colon is refused with an exception.
    EXPECT_THROW(online::setupQuickHttpClient("a:b:1"), std::exception);
}

TEST(DownloadClients, AccountReachesItsServerOnly) {
    Server account(Server::Scheme::Http);
    Server other(Server::Scheme::Http);
    ASSERT_TRUE(account.running() && other.running());
    httpfake::Route guarded;
    guarded.path = "/share/file.pdzx";
    guarded.auth = "dl-user:dl-secret";
    guarded.body = "workout";
    account.addRoute(guarded);
    httpfake::Route moved;
    moved.path = "/share/moved.pdzx";
    moved.status = 302;
    moved.headers = {{"Location", account.address() + "/share/file.pdzx"}};
    account.addRoute(moved);
    httpfake::Route open;
    open.path = "/file.pdzx";
    open.body = "free";
    other.addRoute(open);

    // The account covers URLs under its server's /share/ folder.
    const online::DownloadAccount a{"dl-user", "dl-secret", account.address() + "/share/"};
    online::Http http;
    struct Case {
        std::string url;
        Server* server;
        int status;
        bool authorised;
    };
    // The moved URL gets the credentials on the first request, but the redirect target on the same
    // server gets none, so it answers 401.
    const std::vector<Case> cases = {
        {account.address() + "/share/file.pdzx", &account, 200, true},
        {other.address() + "/file.pdzx", &other, 200, false},
        {account.address() + "/share/moved.pdzx", &account, 401, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        account.clearRequests();
        other.clearRequests();
        online::HttpRequest request;
        request.url = c.url;
        online::downloadAuthEvent(request, a);
        EXPECT_EQ(http.send(request).status, c.status);
        // Requests as the server saw them, first the one sent, then any redirects.
        const std::vector<httpfake::Recorded> seen = c.server->requests();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(!seen.front().header("Authorization").empty(), c.authorised);
        // A redirect target never gets the credentials, not even on the same server.
        for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i].header("Authorization"), "");
    }
    online::HttpRequest none;
    none.url = account.address() + "/share/file.pdzx";
    // An account with empty fields turns off basic authentication.
    online::downloadAuthEvent(none, {"", "", ""});
    EXPECT_FALSE(none.basicAuth);
}

TEST(DownloadClients, QuickClientGivesUp) {
    Server server(Server::Scheme::Http);
    ASSERT_TRUE(server.running());
    httpfake::Route slow;
    slow.path = "/slow.png";
    // 6000 ms is over the quick client's 5000 ms request time-out, so the slow route throws
    // HttpError.
    slow.delayMs = 6000;
    slow.body = "late";
    server.addRoute(slow);
    httpfake::Route fast;
    fast.path = "/fast.png";
    fast.body = "png";
    server.addRoute(fast);
    const online::Http quick(online::setupQuickHttpClient("").options);
    EXPECT_EQ(quick.get(server.address() + "/fast.png").body, "png");
    EXPECT_THROW(quick.get(server.address() + "/slow.png"), online::HttpError);
}

}  // namespace
