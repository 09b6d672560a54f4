// Platform logins on the headless main window: opening a login page (and the worker's login
// question), and the capture of the authorisation code after each finished page load, with
// the waiting upload or download called again.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "ride/Training.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/support/TestSupport.h"
#include "ui/App.h"

namespace {

using P = ETokenPlatform;

// The redirect site of a platform login. Adding a query with code=... to it makes a page load
// count as the return from the platform.
const std::string kSite = "http://127.0.0.1/pedalzon/login";

// Each platform's upload and download, and the two tab clicks, are replaced by lambdas that only
// append a line to calls. A test can then compare the exact work that one page load sets off, in
// its order.
class PlatformLoginTest : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        // The name shows up in the recorded download lines and in the login question texts that
        // the tests compare word for word.
        anna->name = "Anna";
        anna->riderID = "anna-1";
        // Every repeated call is recorded with its arguments.
        form->planDownloads.downloadExerciseTrainingPeaks = [this](TRider* r, const std::string& id,
                                                                   const std::string& code, int mode) {
            // A null rider is recorded as "none". The trailing number is the mode passed on, for
            // example "download TP Anna [7001] SECRETCODE123 0" after openLogin(..., 0).
            calls.push_back("download TP " + (r ? r->name : "none") + " [" + id + "] " + code + " " +
                            std::to_string(mode));
        };
        form->planDownloads.downloadExerciseIntervals = [this](TRider*, const std::string&,
                                                               const std::string& code, int) {
            calls.push_back("download Intervals " + code);
        };
        form->planDownloads.downloadExerciseXert = [this](TRider*, const std::string&,
                                                          const std::string& code,
                                                          int) { calls.push_back("download Xert " + code); };
        form->uploads.uploadTrainingStrava = [this](const Uploads::Ride& ride, const std::string& code) {
            // The ride is tested as a boolean, so an upload that runs with no training waiting is
            // recorded as "none", as in the Strava test.
            calls.push_back(std::string("upload Strava ") + (ride ? "ride " : "none ") + code);
        };
        form->uploads.uploadTrainingTrainingPeaks = [this](const Uploads::Ride& ride,
                                                           const std::string& code) {
            calls.push_back(std::string("upload TP ") + (ride ? "ride " : "none ") + code);
        };
        form->uploads.uploadRunalyze = [this](const Uploads::Ride&, const std::string& code) {
            calls.push_back("upload Runalyze " + code);
        };
        // The sender's name, or "nil" for none, lets a test see which control the login code hands
        // to the tab click.
        form->planDownloads.tiDownloadClick = [this](ui::Control* sender) {
            calls.push_back("tiDownloadClick " + (sender ? sender->name : std::string("nil")));
        };
        form->rideHistory.tiTrainingsClick = [this](ui::Control* sender) {
            calls.push_back("tiTrainingsClick " + (sender ? sender->name : std::string("nil")));
        };
    }

    void TearDown() override {
        // Browsers freed by a capture go at the next turn of the loop.
        ui::App::instance().runPending();
        ShellFormFixture::TearDown();
    }

    // Shorthand for the login object under test, which lives in the form's plan-downloads part.
    PlatformLogin& login() { return form->planDownloads.login; }

    // A browser that has just loaded the address.
    void loaded(const std::string& address) {
        // A browser is made only when none exists, so a load can be played without openLogin. A
        // capture frees the browser, and the next load then makes a new one.
        if (!form->settingsHelp.browser)
            form->settingsHelp.createBrowser("https://platform.test/authorize", false);
        form->settingsHelp.browser->url = address;
        // The finish-load handler reads the browser's url, so the url is set before the handler is
        // called.
        login().browserDidFinishLoad();
    }

    std::string log() { return capture.text(); }

    testsupport::LogCapture capture;
    std::unique_ptr<TRider> anna = std::make_unique<TRider>();
    std::vector<std::string> calls;
};

// The code is taken raw. When code repeats, the last one wins (SECOND), percent escapes stay as
// they are (A%2FB), and a parameter that only starts with "code" (codes=1) or an address without a
// query gives an empty string.
TEST(PlatformLoginCode, TakenFromTheAddressAsItStands) {
    const struct {
        const char* address;
        const char* code;
    } cases[] = {
        {"http://127.0.0.1/pedalzon/login?code=ABC&state=xyz", "ABC"},
        {"http://127.0.0.1/pedalzon/login?state=xyz&code=ABC", "ABC"},
        {"http://127.0.0.1/pedalzon/login?code=FIRST&x=1&code=SECOND", "SECOND"},
        {"http://127.0.0.1/pedalzon/login?code=A%2FB", "A%2FB"},
        {"http://127.0.0.1/pedalzon/login?codes=1", ""},
        {"http://127.0.0.1/pedalzon/login", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PlatformLogin::codeOf(c.address), c.code) << c.address;
}

// Only the exact site counts. Scheme and host are compared without case, an explicit :80 equals no
// port, and a trailing slash on the path is ignored. Another port, https, another path, a host
// with more labels, or the site only inside a query parameter all fail. Strava accepts its own
// /pedalzon/strava site and the login site, while TP accepts only the login site.
TEST_F(PlatformLoginTest, RedirectSiteIsSchemeHostPortAndPath) {
    const auto s = login().settings();
    const struct {
        P platform;
        const char* address;
        bool redirect;
    } cases[] = {
        {P::TP, "http://127.0.0.1/pedalzon/login?code=A", true},
        {P::TP, "HTTP://127.0.0.1:80/pedalzon/login/?code=A", true},
        {P::TP, "http://127.0.0.1:8080/pedalzon/login?code=A", false},
        {P::TP, "https://127.0.0.1/pedalzon/login?code=A", false},
        {P::TP, "http://127.0.0.1/other?u=http://127.0.0.1/pedalzon/login&code=A", false},
        {P::TP, "https://evil.test/?u=http://127.0.0.1/pedalzon/login&code=X", false},
        {P::TP, "http://127.0.0.1.evil.test/pedalzon/login?code=A", false},
        {P::TP, "http://127.0.0.1/pedalzon/strava?code=A", false},
        {P::Strava, "http://127.0.0.1/pedalzon/strava?code=A", true},
        {P::Strava, "http://127.0.0.1/pedalzon/login?code=A", true},
        {P::TP, "about:blank", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(login().isRedirectAddress(c.platform, c.address, s), c.redirect) << c.address;
}

TEST_F(PlatformLoginTest, DownloadIsCalledAgainWithTheCode) {
    // Mode 0 with workout ID "7001" sets the TrainingPeaks wait flag and opens the browser.
    login().openLogin(P::TP, anna.get(), "7001", 0);
    ASSERT_TRUE(form->planDownloads.waitForTrainingPeaksLogin);
    EXPECT_EQ(form->modalFollowUpYes, 0);  // recorded, shown by the next tick
    // Set by hand so the capture can be seen setting it back to -1 and logging "Reset
    // 116-Login-Info".
    form->modalFollowUpYes = 116;
    ASSERT_NE(form->settingsHelp.browser, nullptr);
    log();

    // A page of the login flow that is not the redirect site. Nothing is called, the wait and the
    // browser remain, and the address is logged as a wait line.
    loaded("https://oauth.example/login-form");
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(form->planDownloads.waitForTrainingPeaksLogin);
    EXPECT_NE(form->settingsHelp.browser, nullptr);
    EXPECT_NE(log().find("Wait for TrainingPeaks: https://oauth.example/login-form"), std::string::npos);

    // The redirect with a code. This one load ends the wait and calls the download with rider, ID,
    // code and mode. It then clicks the downloads tab with the wizard's TP button as sender.
    loaded(kSite + "?code=SECRETCODE123&state=s");
    // The downloads tab opens as the start page's download button would open it.
    const ui::Control* button = form->findChild("btWizardDownloadRider1TP");
    EXPECT_EQ(calls, (std::vector<std::string>{"download TP Anna [7001] SECRETCODE123 0",
                                               "tiDownloadClick " + (button ? button->name : "nil")}));
    EXPECT_FALSE(form->planDownloads.waitForTrainingPeaksLogin);
    // The browser is freed. lastURL keeps the whole address, while the address edit shows only the
    // site without its query.
    EXPECT_EQ(form->settingsHelp.browser, nullptr);
    EXPECT_EQ(form->modalFollowUpYes, -1);  // the login information's OK was pressed
    EXPECT_EQ(login().lastURL, kSite + "?code=SECRETCODE123&state=s");
    EXPECT_EQ(control<ui::Edit>("eBrowserUrl").text, kSite);
    const std::string text = log();
    // The logged code is masked as its first four characters, "***" and its length in brackets:
    // "SECRETCODE123" has 13 characters and becomes "SECR***[13]". The full code must appear
    // nowhere in the log.
    EXPECT_NE(text.find("Allow write to TrainingPeaks with code SECR***[13]"), std::string::npos);
    EXPECT_NE(text.find("Try to download again"), std::string::npos);
    EXPECT_NE(text.find("Reset 116-Login-Info"), std::string::npos);
    EXPECT_EQ(text.find("SECRETCODE123"), std::string::npos);
}

TEST_F(PlatformLoginTest, WaitingUploadTakesTheCodeBeforeADownload) {
    // The login holds the ride only weakly (trainingToUpload.expired() is checked below), so this
    // shared_ptr keeps it alive during the test.
    auto ride = std::make_shared<TTraining>("ride.pdzt");
    login().openLogin(P::TP, anna.get(), "", 0);
    // The upload login opened after a download login for the same platform is served first. The
    // one load runs only the upload and the trainings tab click, and no download.
    ASSERT_TRUE(login().openUploadLogin(P::TP, ride, anna.get()));
    loaded(kSite + "?code=ABC");
    EXPECT_EQ(calls, (std::vector<std::string>{"upload TP ride ABC", "tiTrainingsClick tiTrainings"}));
    // The weak reference is reset once the upload has been called again.
    EXPECT_TRUE(login().trainingToUpload.expired());
    EXPECT_NE(log().find("Try to upload again"), std::string::npos);
    // A platform whose login is not known opens nothing.
    EXPECT_FALSE(login().openUploadLogin(P::Runalyze, ride, anna.get()));
    // A refused open also leaves the Runalyze wait flag unset.
    EXPECT_FALSE(form->uploads.waitForRunalyzeLogin);
}

TEST_F(PlatformLoginTest, StravaComesFirstAndTakesItsSecondSite) {
    // Both Strava and Intervals wait. One load of the login site serves Strava only: an upload
    // with no ride, the trainings tab shown, and Intervals still waiting.
    form->uploads.waitForStravaLogin = true;
    form->planDownloads.waitForIntervalsLogin = true;
    loaded(kSite + "?code=S1");
    EXPECT_EQ(calls, (std::vector<std::string>{"upload Strava none S1", "tiTrainingsClick tiTrainings"}));
    EXPECT_FALSE(form->uploads.waitForStravaLogin);
    EXPECT_TRUE(form->planDownloads.waitForIntervalsLogin);
    EXPECT_EQ(form->TabControl->activeTab()->name, "tiTrainings");
    // With no training waiting, no "Try to upload again" line is logged.
    EXPECT_EQ(log().find("Try to upload again"), std::string::npos);

    calls.clear();
    form->uploads.waitForStravaLogin = true;
    // Strava's second site is accepted with the code after another parameter.
    loaded("http://127.0.0.1/pedalzon/strava?state=x&code=S2");
    EXPECT_EQ(calls.front(), "upload Strava none S2");
    // The second site is Strava's alone: Intervals still waits.
    calls.clear();
    loaded("http://127.0.0.1/pedalzon/strava?code=S3");
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(form->planDownloads.waitForIntervalsLogin);
}

TEST_F(PlatformLoginTest, PagesThatAreNoRedirectOnlyLog) {
    // Only the wait flag is set, with no openLogin, so loaded() makes the browser on the first
    // pass.
    form->planDownloads.waitForTrainingPeaksLogin = true;
    // Four loads that must be ignored: the site inside another host's query, port 81, the site
    // without a code, and a platform page whose only code-like parameter is code_challenge.
    const std::vector<std::string> pages = {
        "https://evil.test/?u=" + kSite + "&code=X", "http://127.0.0.1:81/pedalzon/login?code=X",
        kSite + "?state=only", "https://oauth.example/OAuth/Authorize?code_challenge=x"};
    for (const std::string& address : pages) {
        loaded(address);
        EXPECT_TRUE(calls.empty()) << address;
        EXPECT_TRUE(form->planDownloads.waitForTrainingPeaksLogin) << address;
        // The browser survives every ignored load, so later passes reuse the first one.
        EXPECT_NE(form->settingsHelp.browser, nullptr);
    }
    const std::string text = log();
    EXPECT_NE(text.find("Wait for TrainingPeaks: https://evil.test/"), std::string::npos);
    // The code in an address that is logged while waiting is masked too.
    EXPECT_NE(text.find("/pedalzon/login&code=***[1]"), std::string::npos);
    EXPECT_EQ(text.find("code=X"), std::string::npos);
}

TEST_F(PlatformLoginTest, CodesWithoutAWaitingMethod) {
    // Xert: served without the "Allow write" line.
    form->planDownloads.waitForXertLogin = true;
    // Set directly, as openLogin would set it, because the Xert download takes the rider from
    // riderToDownload.
    login().riderToDownload = anna.get();
    // A trailing slash after the site still counts as the redirect.
    loaded(kSite + "/?code=X1");
    EXPECT_EQ(calls.front(), "download Xert X1");
    EXPECT_EQ(log().find("Allow write to Xert"), std::string::npos);
    // Runalyze with no ride: logged and dropped.
    calls.clear();
    // Runalyze waits with no ride. The flag is cleared without any upload, and the log line speaks
    // of a download.
    form->uploads.waitForRunalyzeLogin = true;
    loaded(kSite + "?code=R1");
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(form->uploads.waitForRunalyzeLogin);
    EXPECT_NE(log().find("Try to download again"), std::string::npos);
}

TEST_F(PlatformLoginTest, VideoChatAndPlatformInOneLoad) {
    // The clock counts in days, so the reload time expected below is now plus 10 seconds written
    // as 10/86400 of a day.
    core::FakeClock clock(45000.5);
    form->groupRemote.waitForVideoChat = true;
    form->planDownloads.waitForIntervalsLogin = true;
    // One load serves both the video chat wait and the Intervals download.
    loaded(kSite + "/?code=I1&state=intervalsAuth");
    EXPECT_FALSE(form->groupRemote.waitForVideoChat);
    EXPECT_TRUE(form->rideDisplay.reloadVideoChat);
    EXPECT_NEAR(form->rideDisplay.reloadVideoChatTime.load(), 45000.5 + 10.0 / 86400.0, 1e-9);
    EXPECT_EQ(calls.front(), "download Intervals I1");
    EXPECT_NE(log().find("Finish Load for VideoChat"), std::string::npos);
}

TEST_F(PlatformLoginTest, NoBrowserNoWork) {
    form->planDownloads.waitForTrainingPeaksLogin = true;
    form->groupRemote.waitForVideoChat = true;
    // With no browser, the handler does nothing: flags stay, no call is made and no wait line is
    // logged.
    ASSERT_EQ(form->settingsHelp.browser, nullptr);
    login().browserDidFinishLoad();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(form->groupRemote.waitForVideoChat);
    EXPECT_EQ(log().find("Wait for"), std::string::npos);
}

TEST_F(PlatformLoginTest, OpeningTheLoginPage) {
    auto& address = control<ui::Edit>("eBrowserUrl");
    int changes = 0;
    // The change count stays 0, which shows that openLogin writes the address text while its
    // change handler is detached.
    address.onChange = [&](ui::Control*) { ++changes; };
    // A training left from an earlier upload. Opening a download login drops it.
    login().trainingToUpload = std::make_shared<TTraining>("kept.pdzt");
    // The mode 1 is stored as lastFromWizard, and the ID and rider are kept for the later call.
    login().openLogin(P::TP, anna.get(), "7001", 1);
    EXPECT_TRUE(form->planDownloads.waitForTrainingPeaksLogin);
    EXPECT_EQ(login().lastFromWizard, 1);
    EXPECT_EQ(login().workoutId, "7001");
    EXPECT_EQ(login().riderToDownload, anna.get());
    EXPECT_TRUE(login().trainingToUpload.expired());
    // The host setting, then a fixed authorize path and query, with redirect_uri set to the site
    // unescaped.
    const std::string expected =
        login().settings().value("TrainingPeaksLoginHost") +
        "/OAuth/Authorize?response_type=code&client_id=pedalzon&scope=meka:bqefx%77rlgwanlo:"
        "askt%59uvjprvka:odp%20athlete:profile&redirect_uri=" +
        kSite;
    EXPECT_EQ(address.text, expected);
    EXPECT_EQ(changes, 0);
    ASSERT_TRUE(address.onChange);  // attached again
    // The page is not loaded at once. It is requested through the ride display's
    // doNavigateToBrowserUrl with its check flag set.
    ui::NativeView* browser = form->settingsHelp.browser;
    ASSERT_NE(browser, nullptr);
    // A new sign-in browser opens the page once the ride display tick's fallback comes.
    EXPECT_EQ(form->rideDisplay.requestText(&RideDisplay::doNavigateToBrowserUrl), expected);
    EXPECT_TRUE(form->rideDisplay.checkNavigateToBrowserUrlTime);
    EXPECT_EQ(browser->parent()->name, "rBrowser");
    // The new browser gets both redirect sites as blocked addresses.
    EXPECT_EQ(browser->blockedAddresses,
              (std::vector<std::string>{kSite, "http://127.0.0.1/pedalzon/strava"}));
    EXPECT_EQ(form->TabControl->activeTab()->name, "tiBrowser");
    // The yes value 116 is the number that a capture later resets, as "Reset 116-Login-Info" shows
    // in the test above.
    const auto asked = form->questions.takeQuestion();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->yes, 116);
    EXPECT_EQ(asked->no, 0);
    EXPECT_EQ(asked->text,
              "Anna, you have to log in to TrainingPeaks in Pedalzon-Browser-Dialog once and confirm "
              "that Pedalzon is allowed to upload data.");

    // Athletica's page carries a fresh PKCE challenge of this login.
    login().openLogin(P::Athletica, anna.get(), "", 0);
    // Athletica's login makes a PKCE pair. The page address carries its challenge with method
    // S256.
    ASSERT_TRUE(login().pkce);
    EXPECT_NE(address.text.find("&code_challenge=" + login().pkce->challenge + "&code_challenge_method=S256"),
              std::string::npos);
    EXPECT_TRUE(form->planDownloads.waitForAthleticaLogin);
}

TEST_F(PlatformLoginTest, TheWorkerAsksOnceAndOpensNothing) {
    // Mode 2, asked twice, queues a single question and marks the rider as asked. It sets no wait
    // flag and opens no browser.
    for (int run = 0; run < 2; ++run) login().openLogin(P::TodaysPlan, anna.get(), "", 2);
    EXPECT_EQ(form->questions.queueCount(), 1);
    EXPECT_TRUE(anna->requestedToLogin);
    EXPECT_FALSE(form->planDownloads.waitForTodaysPlanLogin);
    EXPECT_EQ(form->settingsHelp.browser, nullptr);
    // Stepping the queue moves the queued question to the one being asked.
    ASSERT_TRUE(form->questions.queueStep(true));
    const auto asked = form->questions.takeQuestion();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->text, "Anna: You need to login once for Today's Plan.|Should we do this now?");
    EXPECT_EQ(asked->yes, 128);
    EXPECT_EQ(asked->no, 128);
    EXPECT_EQ(form->questions.modalResultString(), "32");
    // The object stored under 128 is the rider named in the question.
    EXPECT_EQ(form->questions.modalResultObjectAs<TRider>(128), anna.get());
}

}  // namespace
