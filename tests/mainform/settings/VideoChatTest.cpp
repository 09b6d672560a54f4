// The video chat's browser on the headless main window with the recording browser engine:
// only rooms of the conference origins open, the first finished load schedules one reload,
// and camera and microphone go to those origins only.

#include <gtest/gtest.h>

#include <memory>

#include "mainform/settings/VideoChat.h"
#include "online/GroupSessionInfo.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "ui/FakeWebBrowser.h"

namespace {

// The room most tests open; its origin is the default conference origin, which isVideoChatAddress
// accepts and which is granted camera and microphone.
const std::string kRoom = "https://meet.pedalzon.example/pedalzon-ride-42";

// Runs each test on the headless main window with the recording browser engine, so navigation and
// reload requests show up as strings in engine->calls and permission requests as answers of
// askPermission.
class VideoChat : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        // Installed after the fixture's SetUp, once the form exists; createVideoChatBrowser in
        // each test then works against this engine.
        engine = ui::FakeWebBrowser::install();
    }
    void TearDown() override {
        ShellFormFixture::TearDown();
        // The engine is released only after the fixture's TearDown, so it outlives the form and
        // its browser views.
        engine.reset();
    }
    // dynamic_cast yields null when videoChat is unset or is not a WebBrowserView, which the
    // ASSERT_NE below relies on.
    ui::WebBrowserView* chat() const { return dynamic_cast<ui::WebBrowserView*>(form->groupRemote.videoChat); }

    std::shared_ptr<ui::FakeWebBrowser> engine;
};

TEST_F(VideoChat, OnlyConferenceRoomsOpen) {
    struct Case {
        std::string address;
        bool opens;
    };
    // This origin takes the default staging origin's place, so only its exact scheme, host and
    // port pass.
    form->configList.storeStringValue("VideoChatStagingOrigin", "http://127.0.0.1:8123");
    // Scheme and host compare without case, the port must match (8123 passes, 8124 fails), the
    // default origin needs https, a longer host ending in another domain fails, and an allowed
    // address in the query does not count.
    const Case cases[] = {
        {kRoom, true},
        {"HTTPS://Meet.Pedalzon.Example/other-room", true},
        {"https://meet-staging.pedalzon.example/x", false},  // the setting replaced our default
        {"http://127.0.0.1:8123/room", true},
        {"http://127.0.0.1:8124/room", false},
        {"http://meet.pedalzon.example/room", false},
        {"https://meet.pedalzon.example.evil.example/room", false},
        {"https://evil.example/?https://meet.pedalzon.example/", false},
        {"javascript:alert(1)", false},
    };
    for (const Case& c : cases) EXPECT_EQ(mainform::browser::isVideoChatAddress(*form, c.address), c.opens) << c.address;

    testsupport::LogCapture log(1);
    // A refused address still builds the browser in the pVideoChat panel; only the navigation is
    // dropped, with the host logged and no pending navigation left for the ride display.
    mainform::browser::createVideoChatBrowser(*form, "https://evil.example/room");
    ASSERT_NE(chat(), nullptr);
    EXPECT_EQ(chat()->parent()->name, "pVideoChat");
    EXPECT_TRUE(log.contains("Refuse video-chat address evil.example"));
    EXPECT_EQ(form->rideDisplay.requestText(&RideDisplay::doNavigateToVideoChatUrl), "");
    // Nothing was queued, so initialise navigates nowhere; a second refused call on the ready
    // browser stays silent too.
    engine->initialise(*chat());
    EXPECT_EQ(engine->count("videoChat navigate"), 0);
    mainform::browser::createVideoChatBrowser(*form, "https://evil.example/room");
    EXPECT_EQ(engine->count("videoChat navigate"), 0);
    // Once the browser is ready an allowed room opens at once instead of waiting for initialise.
    mainform::browser::createVideoChatBrowser(*form, kRoom);
    EXPECT_EQ(engine->calls.back(), "videoChat navigate " + kRoom);
}

TEST_F(VideoChat, TheRoomOpensWhenReadyAndReloadsOnceAfterItsFirstLoad) {
    testsupport::LogCapture log(1);
    mainform::browser::createVideoChatBrowser(*form, kRoom);
    // Before the engine is ready the room is only remembered and a timed check is raised;
    // initialise then makes the single navigate call and clears that check.
    EXPECT_TRUE(form->rideDisplay.checkNavigateToVideoChatUrlTime);
    EXPECT_TRUE(engine->calls.empty());
    engine->initialise(*chat());
    EXPECT_EQ(engine->calls, std::vector<std::string>{"videoChat navigate " + kRoom});
    EXPECT_FALSE(form->rideDisplay.checkNavigateToVideoChatUrlTime);
    EXPECT_TRUE(log.contains("Video-Chat-Initialized and navigate to " + kRoom));

    form->groupRemote.waitForVideoChat = true;
    const TDateTime before = ui::App::now();
    engine->finishLoad(*chat(), kRoom);
    EXPECT_FALSE(form->groupRemote.waitForVideoChat);
    EXPECT_TRUE(form->rideDisplay.reloadVideoChat);
    // TDateTime counts days, so the difference times 86400 gives seconds: the reload is due about
    // 10 seconds after the load, within half a second.
    EXPECT_NEAR((form->rideDisplay.reloadVideoChatTime - before) * 86400.0, 10.0, 0.5);
    // A second load schedules nothing more.
    form->rideDisplay.reloadVideoChat = false;
    // The flag was cleared first, so a second schedule would show; it stays false.
    engine->finishLoad(*chat(), kRoom);
    EXPECT_FALSE(form->rideDisplay.reloadVideoChat);

    // The reload opens the session's room, not the page shown; without a room it reloads.
    engine->calls.clear();
    form->gs = std::make_unique<TGroupSessionInfo>();
    form->gs->videoChatUrl = kRoom;
    // First called directly with the session's room set, then through the button with the room
    // cleared: one navigate to the room, then one plain reload.
    form->settingsHelp.bVideoChatReloadClick(nullptr);
    form->gs->videoChatUrl.clear();
    control<ui::Control>("bVideoChatReload").click();
    EXPECT_EQ(engine->calls, (std::vector<std::string>{"videoChat navigate " + kRoom, "videoChat reload"}));
    EXPECT_TRUE(log.contains("Reload VideoChat"));
}

TEST_F(VideoChat, CameraAndMicrophoneForTheConferenceOnly) {
    mainform::browser::createVideoChatBrowser(*form, kRoom);
    using ui::BrowserPermission;
    EXPECT_TRUE(engine->askPermission(*chat(), "https://meet.pedalzon.example", BrowserPermission::CameraAndMicrophone));
    EXPECT_TRUE(engine->askPermission(*chat(), "https://meet.pedalzon.example", BrowserPermission::Microphone));
    EXPECT_FALSE(engine->askPermission(*chat(), "https://evil.example", BrowserPermission::Camera));
    EXPECT_FALSE(engine->askPermission(*chat(), "https://meet.pedalzon.example", BrowserPermission::Other));
}

TEST_F(VideoChat, ReloadWithoutABrowserDoesNothing) {
    testsupport::LogCapture log(1);
    // No chat browser exists in this test, so the click must neither reach the engine nor log a
    // reload.
    form->settingsHelp.bVideoChatReloadClick(nullptr);
    EXPECT_TRUE(engine->calls.empty());
    EXPECT_FALSE(log.contains("Reload VideoChat"));
}

}  // namespace
