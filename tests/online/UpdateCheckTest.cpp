// The update check against the loopback content server of tests/data/content/server: a fresh
// folder gets the three files, bad answers keep the old list, a second run fetches nothing,
// the senders' differences, and the end step on every way out.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "online/content/DownloadInfo.h"
#include "online/content/ProgramVersion.h"
#include "online/content/UpdateCheck.h"
#include "tests/support/TestSupport.h"
#include "tools/httpfake/HttpFake.h"

namespace {

namespace oc = online::content;
using httpfake::Route;
using httpfake::Server;
namespace fs = std::filesystem;

// Root of the served tree; the fake server answers from the files below it, and the tests compare
// each download byte for byte with its copy under kServer/downloads.
const std::string kServer = std::string(PEDALZON_TEST_DATA) + "/content/server";

// Reads the whole file in binary mode so comparisons are exact; a missing file yields an empty
// string because the stream fails at once.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test gets a fresh temporary folder, a fake HTTP server over kServer and plain counters that
// the setup's callbacks fill in, so every effect of a run can be checked afterwards.
struct UpdateCheck : ::testing::Test {
    testsupport::TempDir root{"pdz-upd"};
    Server server{Server::Scheme::Http, kServer};
    TProgramVersion versions;
    TDownloadInfo record;
    oc::UpdateCheckState state;
    std::vector<std::string> errors;
    // saves counts saveConfig calls, stepsDone collects the texts passed to stepDone, and log
    // captures the connection log lines that logged() searches.
    int saves = 0;
    std::vector<std::string> stepsDone;
    testsupport::ConnectionsLogCapture log;

    // Both start values lie below what the served files carry: the first test expects download
    // version 57 and program version 2.3.48 after a run.
    UpdateCheck() {
        versions.currentVersion = "2.3.40";
        versions.setCurrentDownloadVersion(56);
    }
    std::string list() const { return root.dir() + "data/downloads/Pedalzon.dlst.zip"; }
    std::string startPages() const { return root.dir() + "data/downloads/startPage_EN.zip"; }
    // Points every path into the temporary folder; ref/ is created first because the version file
    // is expected there as Pedalzon.version.next. The callbacks capture this, so a setup must not
    // outlive the fixture. max is the overall step count that appears as "of N" in the step texts.
    oc::UpdateCheckSetup setup(int max = 3) {
        oc::UpdateCheckSetup s;
        s.serverBase = server.address() + "/";
        s.httpSuffix = "http:";
        s.appPathRef = root.dir() + "ref/";
        fs::create_directories(s.appPathRef);
        s.installedVersionFile = root.dir() + "app/docs/Pedalzon.version";
        s.programData = root.dir() + "data/";
        s.overallMax = max;
        s.versions = &versions;
        s.record = &record;
        s.saveConfig = [this] { ++saves; };
        s.showError = [this](const std::string& e) { errors.push_back(e); };
        s.stepDone = [this](const std::string& t) { stepsDone.push_back(t); };
        return s;
    }
    // Builds a fresh setup on each call but reuses the fixture's state, so a second run sees what
    // the first left behind, which SecondRunFetchesNothing relies on.
    oc::UpdateCheckResult run(oc::UpdateSender sender = oc::UpdateSender::Button, int max = 3) {
        const oc::UpdateCheckSetup s = setup(max);
        return oc::runUpdateCheck(state, s, sender);
    }
    // Matches the text anywhere in a line, not only at its start.
    bool logged(const std::string& start) {
        for (const std::string& l : log.lines())
            if (l.find(start) != std::string::npos) return true;
        return false;
    }
};

// A run into an empty folder fetches the version file, the list and the start pages, raises the
// download version from 56 to 57, sets start page version 3 and saves the configuration twice.
TEST_F(UpdateCheck, FreshFolderGetsAllThreeFiles) {
    const auto r = run();
    EXPECT_TRUE(fs::file_size(root.dir() + "ref/Pedalzon.version.next") > 0);
    EXPECT_EQ(readAll(list()), readAll(kServer + "/downloads/Pedalzon.dlst.zip"));
    EXPECT_EQ(readAll(startPages()), readAll(kServer + "/downloads/startPage_EN.zip"));
    EXPECT_EQ(versions.currentDownloadVersion(), 57);
    EXPECT_EQ(versions.currentStartPageVersion(), 3);
    EXPECT_EQ(saves, 2);
    EXPECT_TRUE(r.listFetched);
    EXPECT_TRUE(r.showUpdateInfo);  // 2.3.48 is newer than 2.3.40
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(logged("got dlst.zip from " + server.address() + "/downloads/Pedalzon.dlst.zip"));
    EXPECT_TRUE(logged("Newer DownloadVersion: true 57 56"));
    const auto v = record.snapshot();
    EXPECT_TRUE(v.freeDownloadInfo);
    EXPECT_EQ(v.downloadAllValue, 2);  // ends at 2 of 3
    EXPECT_EQ(v.downloadStepText, "Newest program version: 2.3.48 from 2026-11-01");
    EXPECT_EQ(v.downloadAllText.rfind("Check for updates in ", 0), 0u);
    EXPECT_EQ(stepsDone, (std::vector<std::string>{" http://.../downloads/Pedalzon.dlst.zip",
                                                   " http://.../downloads/startPage_EN.zip"}));
    // After a successful run no .tmp file is left beside the list.
    EXPECT_FALSE(fs::exists(list() + ".tmp"));
}

// onRequest fires as each request arrives, so each entry records the step text at that moment: the
// version fetch runs in step 1, and the list and the start pages share step 2.
TEST_F(UpdateCheck, StepTextsCountTheVersionAsStepOne) {
    std::vector<std::string> seen;
    server.onRequest([&](const httpfake::Recorded&) { seen.push_back(record.snapshot().downloadAllText); });
    run();
    EXPECT_EQ(seen, (std::vector<std::string>{"run step 1 of 3", "run step 2 of 3", "run step 2 of 3"}));
}

// Each bad answer for the list runs with its own server and a fresh state; the old list must stay
// unchanged, the download version stays at 56 and exactly one error is shown.
TEST_F(UpdateCheck, BadAnswersKeepTheOldListByteForByte) {
    struct Case {
        std::string what;
        Route answer;
    };
    Route notFound;
    notFound.path = "/downloads/Pedalzon.dlst.zip";
    notFound.status = 404;
    notFound.body = "<html>Not Found</html>";
    // empty keeps the path of notFound and turns it into a 200 with no body; cut then keeps that
    // 200 with only the first 200 bytes of the real archive.
    Route empty = notFound;
    empty.status = 200;
    empty.body = "";
    Route cut = empty;
    cut.body = readAll(kServer + "/downloads/Pedalzon.dlst.zip").substr(0, 200);
    for (const Case& c : {Case{"404 page", notFound}, Case{"empty 200", empty}, Case{"cut zip", cut}}) {
        SCOPED_TRACE(c.what);
        // The added route answers the list path with the case's answer in place of the served
        // file.
        Server s{Server::Scheme::Http, kServer};
        s.addRoute(c.answer);
        oc::UpdateCheckState fresh;
        const std::string old = root.write("data/downloads/Pedalzon.dlst.zip", "old list bytes");
        oc::UpdateCheckSetup setup = this->setup();
        setup.serverBase = s.address() + "/";
        errors.clear();
        // Resets the version so that each case starts from 56 and its check at the end means the
        // same.
        versions.setCurrentDownloadVersion(56);
        oc::runUpdateCheck(fresh, setup, oc::UpdateSender::Button);
        EXPECT_EQ(readAll(old), "old list bytes");
        EXPECT_FALSE(fs::exists(old + ".tmp"));
        EXPECT_EQ(versions.currentDownloadVersion(), 56);
        ASSERT_EQ(errors.size(), 1u);
        // The shown error starts with this text and the full URL; the acute accent is part of the
        // expected text.
        EXPECT_EQ(errors[0].rfind("Can´t download file " + s.address() + "/downloads/Pedalzon.dlst.zip: ", 0), 0u);
        EXPECT_TRUE(logged("/downloads/Pedalzon.dlst.zip (b): "));
    }
}

// After one complete run with the same state, a second run sends no request at all; the record is
// cleared first so the texts checked come from the second run alone.
TEST_F(UpdateCheck, SecondRunFetchesNothing) {
    run();
    server.clearRequests();
    record.update([](TDownloadInfo::Values& v) { v = TDownloadInfo::Values(); });
    const auto r = run();
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(r.listFetched);
    const auto v = record.snapshot();
    EXPECT_EQ(v.downloadAllText, "Check for updates.");
    EXPECT_EQ(v.downloadStepText, "Read workout-list");
}

// The sender alone decides whether the installer version file is fetched and whether the download
// list is shown; with max 1 the progress value ends at 1.
TEST_F(UpdateCheck, SendersDecideTheVersionFetch) {
    struct Case {
        oc::UpdateSender sender;
        bool versionFetched;
        bool showsList;
    };
    for (const Case& c : {Case{oc::UpdateSender::WizardCode, false, true}, Case{oc::UpdateSender::Downloads, false, false},
                          Case{oc::UpdateSender::MainForm, true, false}, Case{oc::UpdateSender::None, true, false}}) {
        SCOPED_TRACE(static_cast<int>(c.sender));
        oc::UpdateCheckState fresh;
        server.clearRequests();
        // A fresh state per case keeps what an earlier case fetched from suppressing this case's
        // requests.
        oc::UpdateCheckSetup s = setup(1);
        const auto r = oc::runUpdateCheck(fresh, s, c.sender);
        bool version = false;
        for (const auto& line : server.requestLines())
            if (line.find("/installer/Pedalzon.version.win") != std::string::npos) version = true;
        EXPECT_EQ(version, c.versionFetched);
        EXPECT_EQ(r.showDownloadList, c.showsList);
        EXPECT_EQ(record.snapshot().downloadAllValue, 1);
    }
}

// Port 1 on loopback takes no connections, so every fetch fails: at start-up from MainForm the
// version error is only logged as (a), while the list and start page errors are shown.
TEST_F(UpdateCheck, ClosedPortAtStartUpOnlyLogs) {
    oc::UpdateCheckSetup s = setup(1);
    s.serverBase = "http://127.0.0.1:1/";
    oc::runUpdateCheck(state, s, oc::UpdateSender::MainForm);
    EXPECT_TRUE(logged("/installer/Pedalzon.version.win (a): "));
    // The version error is not shown; the list and the start page are.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("Pedalzon.dlst.zip"), std::string::npos);
    EXPECT_TRUE(record.snapshot().freeDownloadInfo);
}

// A malformed proxy setting or a plain file where the downloads folder must go stops the run
// early; the record must still be released and the last error must name the cause.
TEST_F(UpdateCheck, EarlyEndsStillReleaseTheRecord) {
    struct Case {
        std::string what;
        std::string proxy;
        bool blockFolder;
        std::string shown;
    };
    for (const Case& c : {Case{"proxy", "a:b:c", false, "a:b:c"}, Case{"folder", "", true, "downloads"}}) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        oc::UpdateCheckSetup s = setup(3);
        s.proxySetting = c.proxy;
        s.programData = dir.dir();
        // A file named downloads blocks the creation of the folder of that name.
        if (c.blockFolder) dir.write("downloads", "a file where the folder belongs");
        // Each case uses its own record, so freeDownloadInfo reflects this run alone.
        TDownloadInfo rec;
        s.record = &rec;
        oc::UpdateCheckState fresh;
        errors.clear();
        const auto r = oc::runUpdateCheck(fresh, s, oc::UpdateSender::Button);
        EXPECT_TRUE(r.stoppedEarly);
        EXPECT_TRUE(rec.snapshot().freeDownloadInfo);
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.back().find(c.shown), std::string::npos) << errors.back();
    }
}

}  // namespace
