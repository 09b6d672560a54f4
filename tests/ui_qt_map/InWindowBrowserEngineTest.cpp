// The in-window browsers on the web engine (offscreen) against the loopback web server: a
// page's cookie goes to the cookie file and into the next browser, which sends it back; the
// video chat opens only its conference's rooms and reloads a room once after its first load.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "BuildPaths.h"
#include "MapTestSupport.h"
#include "core/FormatSettings.h"
#include "mainform/settings/Browser.h"
#include "mainform/settings/BrowserCookieFile.h"
#include "mainform/settings/BrowserPage.h"
#include "mainform/settings/VideoChat.h"
#include "mainform/shell/PedalzonF.h"
#include "online/GroupSessionInfo.h"
#include "tests/support/TestSupport.h"
#include "tools/httpfake/HttpFake.h"
#include "ui/App.h"
#include "ui/qt/FormWidget.h"
#include "ui/qt/web/BrowserEngine.h"
#include "ui/qt/web/BrowserView.h"
#include "ui/WebBrowserView.h"

#include <QWebEngineProfile>

namespace {

using maptest::waitFor;

class InWindowBrowserEngine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.running()) << server.problem();
        form = std::make_unique<TPedalzonF>();
        form->rideDisplay.takeDebugMemoLines = nullptr;
        form->rideDisplay.takeConnectionsMemoLines = nullptr;
        form->setClientSize(1280, 800);
        window = std::make_unique<ui::qt::FormWidget>(*form);
        window->resize(1280, 800);
        window->show();
        // The window's start-up runs once it shows: the test's values come after it.
        waitFor([] { return false; }, 1500);
        form->appPathRef = data.dir();
        form->showTabControl("browser", "browser", false);
    }
    void TearDown() override {
        window.reset();
        form.reset();
        waitFor([] { return false; }, 200);
    }

    // Shows the view and waits until its engine reported ready.
    void showAndWaitReady(ui::NativeView* view, testsupport::LogCapture& log, const std::string& readyLine) {
        ASSERT_NE(view, nullptr);
        view->visible = true;
        view->repaint();
        ASSERT_TRUE(waitFor([&] {
            window->syncOverlays();
            return ui::qt::browserWidget(*view) != nullptr;
        }, 10000)) << "no web view";
        std::string seen;
        ASSERT_TRUE(waitFor([&] {
            seen += log.text();
            return seen.find(readyLine) != std::string::npos;
        }, 20000)) << seen;
    }
    int requestsFor(const std::string& path) {
        int n = 0;
        for (const auto& r : server.requests()) n += r.path == path;
        return n;
    }

    httpfake::Server server{httpfake::Server::Scheme::Http, PEDALZON_TEST_DATA "/web"};
    testsupport::TempDir data{"pdz-web"};
    std::unique_ptr<TPedalzonF> form;
    std::unique_ptr<ui::qt::FormWidget> window;
};

TEST_F(InWindowBrowserEngine, APagesCookieGoesToTheFileAndBackToTheServer) {
    testsupport::LogCapture log(1);
    const std::string file = data.file(mainform::browser::kCookieFileName);
    form->settingsHelp.createBrowser("", true);
    showAndWaitReady(form->settingsHelp.browser, log, "Browser-Initialized");
    auto& field = *form->findChildAs<ui::Edit>("eBrowserUrl");
    field.setText(server.address() + "/cookie");
    mainform::browser::eBrowserUrlChange(*form);
    ASSERT_TRUE(waitFor([&] { return requestsFor("/cookie") > 0; }, 45000)) << "the page was not asked for\n" << log.text();
    // Leaving the page asks for the cookies; the engine reports the page's cookie a little later.
    ASSERT_TRUE(waitFor(
        [&] {
            form->settingsHelp.GetCookies("");
            waitFor([] { return false; }, 200);
            return std::filesystem::exists(file);
        },
        20000))
        << "no cookie file";
    std::vector<ui::BrowserCookie> kept;
    mainform::browser::readCookieFile(file, core::fileFormatSettings(), ui::App::now(),
                                      [&](const ui::BrowserCookie& c) { kept.push_back(c); });
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].name, "visit");
    EXPECT_EQ(kept[0].value, "pedalzon-rider");
    EXPECT_EQ(kept[0].domain, "127.0.0.1");
    EXPECT_FALSE(kept[0].session);
    EXPECT_NEAR(kept[0].expires - ui::App::now(), 365.0, 1.0);

    // A new cookie-keeping browser (an empty profile) takes it from the file and sends it.
    form->settingsHelp.createBrowser("", false);
    form->settingsHelp.createBrowser("", true);
    log.text();
    showAndWaitReady(form->settingsHelp.browser, log, "Added 1 cookies");
    server.clearRequests();
    form->settingsHelp.browser->request("navigate", server.address() + "/index.html");
    ASSERT_TRUE(waitFor([&] { return requestsFor("/index.html") > 0; }, 45000));
    for (const auto& r : server.requests()) {
        if (r.path == "/index.html") {
            EXPECT_EQ(r.header("Cookie"), "visit=pedalzon-rider");
        }
    }
}

TEST(BrowserProfiles, TheClassicBrowserKeepsItsDataOnDiskTheOthersNothing) {
    testsupport::TempDir disk("pdz-classic");
    const std::string folder = disk.dir() + "Pedalzon/browser";
    const ui::WebBrowserView classic("a", ui::BrowserProfile::Persistent, folder);
    const ui::WebBrowserView again("b", ui::BrowserProfile::Persistent, folder);
    const ui::WebBrowserView plain("c");
    QWebEngineProfile* kept = ui::qt::makeBrowserProfile(classic);
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->isOffTheRecord());
    EXPECT_EQ(kept->persistentStoragePath().toStdString(), folder);
    EXPECT_EQ(kept->persistentCookiesPolicy(), QWebEngineProfile::ForcePersistentCookies);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // Every classic view shares the folder's one profile (the engine locks the folder).
    EXPECT_EQ(ui::qt::makeBrowserProfile(again), kept);
    std::unique_ptr<QWebEngineProfile> offRecord(ui::qt::makeBrowserProfile(plain));
    ASSERT_NE(offRecord.get(), nullptr);
    EXPECT_TRUE(offRecord->isOffTheRecord());
    EXPECT_NE(offRecord.get(), kept);
}

TEST_F(InWindowBrowserEngine, VideoChatOpensOnlyItsRoomsAndReloadsOnce) {
    testsupport::LogCapture log(1);
    form->configList.storeStringValue("VideoChatOrigin", server.address());
    const std::string room = server.address() + "/index.html";
    // Loopback under another name: not the conference's origin.
    const std::string other = "http://localhost:" + std::to_string(server.port()) + "/index.html";
    form->showTabControl("videochat", "videochat", false);
    mainform::browser::createVideoChatBrowser(*form, other);
    showAndWaitReady(form->groupRemote.videoChat, log, "Video-Chat-Initialized");
    waitFor([] { return false; }, 1000);
    EXPECT_TRUE(server.requests().empty()) << server.requestLines().front();

    form->gs = std::make_unique<TGroupSessionInfo>();
    form->gs->videoChatUrl = room;
    form->groupRemote.waitForVideoChat = true;
    mainform::browser::createVideoChatBrowser(*form, room);
    ASSERT_TRUE(waitFor([&] { return form->rideDisplay.reloadVideoChat.load(); }, 45000))
        << "no first load\n" << log.text() << server.requestLines().size();
    EXPECT_EQ(requestsFor("/index.html"), 1);
    // The ride display tick reloads once the 10 s have passed, and only once.
    RideDisplay& rd = form->rideDisplay;
    ASSERT_TRUE(waitFor(
        [&] {
            rd.tickTime = ui::App::now();
            rd.step03ReloadVideoChat();
            return !rd.reloadVideoChat;
        },
        15000));
    ASSERT_TRUE(waitFor([&] { return requestsFor("/index.html") == 2; }, 30000));
    waitFor([] { return false; }, 1500);
    rd.tickTime = ui::App::now();
    rd.step03ReloadVideoChat();
    EXPECT_EQ(requestsFor("/index.html"), 2);
    form->gs.reset();
}

}  // namespace
