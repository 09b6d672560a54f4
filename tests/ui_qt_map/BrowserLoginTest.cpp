// A platform login in the main window's in-window browser on the offscreen Qt platform: the
// loopback fixture's login page, once allowed, sends the browser to the redirect site with a
// code; the view stops there, so the code reaches no server, and the capture calls the download
// again with it.

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "MapTestSupport.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "tools/httpfake/HttpFake.h"
#include "ui/App.h"
#include "ui/qt/FormWidget.h"
#include "ui/qt/web/BrowserView.h"
#include "BuildPaths.h"

namespace {

using maptest::waitFor;

TEST(BrowserLogin, CodeOfTheRedirectGoesToTheDownloadAndNowhereElse) {
    httpfake::Server server(httpfake::Server::Scheme::Http, PEDALZON_TEST_DATA "/platforms/trainingpeaks");
    ASSERT_TRUE(server.running()) << server.problem();
    // A login page that allows access by itself after a moment.
    httpfake::Route page;
    page.path = "/OAuth/Authorize";
    page.headers = {{"Content-Type", "text/html"}};
    page.body =
        "<html><body style='font-family:sans-serif;background:#f4f4f4;padding:40px'>"
        "<h1>Sign in to TrainingPeaks</h1><p>Pedalzon asks to read your planned workouts.</p>"
        "<button onclick=\"location='/OAuth/Approve'\">Allow</button>"
        "<script>setTimeout(function(){location='/OAuth/Approve'},3000)</script></body></html>";
    server.addRoute(page);
    httpfake::Route approve;
    approve.path = "/OAuth/Approve";
    approve.authorise = true;
    server.addRoute(approve);
    auto form = std::make_unique<TPedalzonF>();
    form->rideDisplay.takeDebugMemoLines = nullptr;
    form->rideDisplay.takeConnectionsMemoLines = nullptr;
    form->setClientSize(1280, 800);
    ui::qt::FormWidget window(*form);
    window.resize(1280, 800);
    window.show();
    waitFor([] { return false; }, 1500);
    for (const auto& [key, value] : server.settings()) form->configList.storeStringValue(key, value);
    std::vector<std::string> calls;
    form->planDownloads.downloadExerciseTrainingPeaks = [&](TRider* rider, const std::string& id,
                                                            const std::string& code, int mode) {
        calls.push_back((rider ? rider->name : "none") + " [" + id + "] " + code + " " +
                        std::to_string(mode));
    };
    TRider anna;
    anna.name = "Anna";
    ui::qt::clearBlockedBrowserUrls();

    form->planDownloads.login.openLogin(ETokenPlatform::TP, &anna, "", 0);
    form->rideDisplay.riderDisplayStep32();  // the tick shows the login information
    ASSERT_EQ(form->modalFollowUpYes, 116);
    ui::NativeView* view = form->settingsHelp.browser;
    ASSERT_NE(view, nullptr);
    window.syncOverlays();
    ASSERT_NE(ui::qt::browserWidget(*view), nullptr) << "no web view for the browser";
    // A new sign-in browser opens its page by the ride display tick's fallback, 3 s on.
    waitFor([] { return false; }, 3100);
    form->rideDisplay.tickTime = ui::App::now();
    form->rideDisplay.step49Navigate();

    // The login page with the login information over it.
    ASSERT_TRUE(waitFor([&] { return !server.requests().empty(); }, 45000))
        << "the login page was not asked for";
    window.syncOverlays();
    QWidget* web = ui::qt::browserWidget(*view);
    const QPoint inside = web->mapTo(&window, QPoint(20, 20));
    QImage shot;
    const bool painted = waitFor(
        [&] {
            shot = window.grab().toImage();
            return shot.pixel(inside) == 0xFFF4F4F4;
        },
        10000);
    std::filesystem::create_directories(std::filesystem::path(PEDALZON_BINARY_DIR) / "screenshots");
    shot.save(
        QString::fromStdString(std::string(PEDALZON_BINARY_DIR) + "/screenshots/browser-login-page.png"));
    EXPECT_TRUE(painted) << "the login page is not shown in the browser's place";

    ASSERT_TRUE(waitFor([&] { return !calls.empty(); }, 45000)) << "no code taken";
    EXPECT_EQ(calls, std::vector<std::string>{"Anna [] ABC 0"});
    EXPECT_FALSE(form->planDownloads.waitForTrainingPeaksLogin);
    EXPECT_EQ(form->modalFollowUpYes, -1);
    EXPECT_FALSE(form->pQuestion->visible);
    EXPECT_EQ(form->settingsHelp.browser, nullptr);
    EXPECT_EQ(form->planDownloads.login.lastURL.rfind(server.address() + "/pedalzon/login?code=ABC", 0), 0u);
    // The login page was asked for; the redirect site, which holds the code, never was.
    const auto lines = server.requestLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().rfind("GET /OAuth/Authorize?response_type=code&client_id=pedalzon", 0), 0u);
    for (const auto& r : server.requests()) EXPECT_NE(r.path, "/pedalzon/login") << r.target;
    const auto blocked = ui::qt::blockedBrowserUrls();
    ASSERT_FALSE(blocked.empty());
    EXPECT_EQ(blocked.front().rfind(server.address() + "/pedalzon/login?code=ABC", 0), 0u);
    // The freed view goes at the next turn of the loop.
    waitFor([] { return false; }, 300);
    ui::App::instance().runPending();
    std::filesystem::create_directories(std::filesystem::path(PEDALZON_BINARY_DIR) / "screenshots");
    window.grab().toImage().save(
        QString::fromStdString(std::string(PEDALZON_BINARY_DIR) + "/screenshots/browser-login-done.png"));
}

}  // namespace
