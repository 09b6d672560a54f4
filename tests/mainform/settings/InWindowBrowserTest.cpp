// The in-window browsers on the headless main window with the recording browser engine: the
// family and cookie keeping of the main browser, its pending address, the cookie file from
// one browser to the next, "Clear all Cookies", hiding from any thread and the toolbar.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/FormatSettings.h"
#include "mainform/settings/Browser.h"
#include "mainform/settings/BrowserCookieFile.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "ui/FakeWebBrowser.h"

namespace {

using ui::BrowserCookie;

// Each test gets a main window from ShellFormFixture, a recording browser engine and a temporary
// data folder used as the app reference path. It also gets a counter of configuration-save marks.
class InWindowBrowser : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        // The engine is installed after the base set-up, so the form exists by then. The calls it
        // records in engine->calls are what the tests compare against.
        engine = ui::FakeWebBrowser::install();
        form->appPathRef = dataDir.dir();
        // The save hook is replaced by a lambda that only counts, so marking the settings as
        // changed writes nothing during these tests.
        form->settingsHelp.configSaveEnabled = [this](int) { ++changes; };
    }
    void TearDown() override {
        // Pending work runs first, so views replaced during the test are deleted while the form
        // still exists. The engine is dropped only after the base tear-down.
        ui::App::instance().runPending();  // replaced views are deleted
        ShellFormFixture::TearDown();
        engine.reset();
    }

    // The dynamic_cast yields nullptr both when no browser exists and when the form holds a view
    // that is not a web browser.
    ui::WebBrowserView* browser() const { return dynamic_cast<ui::WebBrowserView*>(form->settingsHelp.browser); }
    // This is the file GetCookies writes and readBrowserCookies reads in these tests.
    std::string cookieFile() const { return dataDir.file("Pedalzon.bck"); }
    // Item 1 is the classic family and item 0 the embedded one.
    void chooseClassic(bool classic) { control<ui::ComboBox>("cbConfigBrowser").setItemIndex(classic ? 1 : 0); }

    std::shared_ptr<ui::FakeWebBrowser> engine;
    testsupport::TempDir dataDir{"pdz-browser"};
    int changes = 0;
};

// The name doubles as the value's stem: cookie("kept", t) carries "kept-value". The host, path and
// SameSite setting are the same for every cookie, so cookies differ only by name, expiry and
// session flag.
BrowserCookie cookie(const std::string& name, TDateTime expires, bool session = false) {
    return {"/", name, expires, "127.0.0.1", false, true, name + "-value", session, ui::SameSite::Lax};
}

// The whole file is read in binary, so the cookie file can be compared byte for byte before and
// after an operation.
std::string bytesOf(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(InWindowBrowser, EmbeddedBrowsersByCookieKeepingAndTheClassicOne) {
    testsupport::LogCapture log(1);
    // The second argument true asks for the cookie-keeping kind. Here it gets an off-the-record
    // profile, and keepsCookies still reports true for it.
    form->settingsHelp.createBrowser("", true);
    ui::WebBrowserView* first = browser();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->profile, ui::BrowserProfile::OffTheRecord);
    EXPECT_EQ(first->parent()->name, "rBrowser");
    EXPECT_FALSE(first->visible);
    EXPECT_TRUE(mainform::browser::keepsCookies(*form, first));
    EXPECT_TRUE(log.contains("Create FNC-Browser"));
    // Asked again for the same kind without an address: it stays, nothing is opened.
    form->settingsHelp.createBrowser("", true);
    EXPECT_EQ(browser(), first);
    EXPECT_TRUE(engine->calls.empty());

    // A sign-in needs the kind without cookie keeping: the first goes.
    form->settingsHelp.createBrowser("https://login.example/authorize", false);
    ui::WebBrowserView* signIn = browser();
    ASSERT_NE(signIn, first);
    EXPECT_FALSE(mainform::browser::keepsCookies(*form, signIn));
    EXPECT_EQ(engine->calls, std::vector<std::string>{"browser close"});
    // Without this the closed view would stay alive until tear-down.
    ui::App::instance().runPending();  // the old view is deleted

    // The classic family keeps its one profile on disk and opens the address at once.
    chooseClassic(true);
    // Changing the family also counts as a different kind, so the embedded browser is replaced
    // even though the cookie flag is unchanged.
    form->settingsHelp.createBrowser("", true);  // the kind differs: replaced
    ui::WebBrowserView* classic = browser();
    ASSERT_NE(classic, nullptr);
    EXPECT_EQ(classic->profile, ui::BrowserProfile::Persistent);
    EXPECT_EQ(classic->storageFolder, mainform::browser::classicProfileFolder());
    EXPECT_TRUE(log.contains("Create Classic-Web-Browser"));
    // The calls are cleared so the next comparison sees only the navigation.
    engine->calls.clear();
    // The classic browser is reused even though false is passed here, and it navigates at once
    // instead of waiting for the engine.
    form->settingsHelp.createBrowser("https://example.org/", false);
    EXPECT_EQ(browser(), classic);
    EXPECT_EQ(engine->calls, std::vector<std::string>{"browser navigate https://example.org/"});
    // No cookie file exists yet, so nothing is added and the count is 0.
    EXPECT_EQ(mainform::browser::readBrowserCookies(*form, classic, cookieFile()), 0);
    EXPECT_TRUE(log.contains("No cookies to add true false false"));
}

TEST_F(InWindowBrowser, TheAddressOpensOnceTheEngineIsReady) {
    testsupport::LogCapture log(1);
    RideDisplay& rd = form->rideDisplay;
    // A new embedded browser does not navigate. It stores the address as the ride display's
    // pending request and raises checkNavigateToBrowserUrlTime.
    form->settingsHelp.createBrowser("https://a.example/page", true);
    EXPECT_TRUE(engine->calls.empty()) << "a new embedded browser is not navigated at once";
    EXPECT_TRUE(rd.checkNavigateToBrowserUrlTime);
    EXPECT_EQ(rd.requestText(&RideDisplay::doNavigateToBrowserUrl), "https://a.example/page");
    // initialise stands for the engine becoming ready. Only then is the pending address opened,
    // after which the request and the flag are cleared.
    engine->initialise(*browser());
    EXPECT_EQ(engine->calls, std::vector<std::string>{"browser navigate https://a.example/page"});
    EXPECT_FALSE(rd.checkNavigateToBrowserUrlTime);
    EXPECT_EQ(rd.requestText(&RideDisplay::doNavigateToBrowserUrl), "");
    EXPECT_TRUE(log.contains("Browser-Initialized and navigate to https://a.example/page"));
    // An existing browser of the kind asked for opens the address itself.
    form->settingsHelp.createBrowser("https://b.example/", true);
    EXPECT_EQ(engine->calls.back(), "browser navigate https://b.example/");

    // A sign-in browser leaves its address to the ride display tick's fallback.
    form->settingsHelp.createBrowser("https://login.example/authorize", false);
    engine->calls.clear();
    engine->initialise(*browser());
    EXPECT_EQ(engine->count("browser navigate"), 0);
    EXPECT_TRUE(rd.checkNavigateToBrowserUrlTime);
    EXPECT_EQ(rd.requestText(&RideDisplay::doNavigateToBrowserUrl), "https://login.example/authorize");
}

TEST_F(InWindowBrowser, CookiesGoToTheFileAndIntoTheNextBrowser) {
    testsupport::LogCapture log(1);
    const TDateTime now = ui::App::now();
    form->settingsHelp.createBrowser("", true);
    engine->initialise(*browser());
    EXPECT_TRUE(log.contains("No cookies to add true true false"));
    // The expiry is a whole number (floor of now plus 30), so it can be compared exactly after the
    // round trip through the file below.
    engine->setCookie(*browser(), cookie("kept", std::floor(now) + 30));
    engine->setCookie(*browser(), cookie("session", 0, true));
    // The engine answers through pending work, so the file appears only after runPending.
    form->settingsHelp.GetCookies("");
    EXPECT_FALSE(std::filesystem::exists(cookieFile())) << "the answer comes later";
    ui::App::instance().runPending();
    ASSERT_TRUE(std::filesystem::exists(cookieFile()));
    // Both cookies are reported here, even though only the kept one comes back into the next
    // browser.
    EXPECT_TRUE(log.contains("BrowserGetCookies (2)"));
    // Masking with perms::all keeps only the permission bits, so the check asks for owner read and
    // write and nothing else.
    EXPECT_EQ(std::filesystem::status(cookieFile()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // An empty answer leaves the file as it is.
    const std::string before = bytesOf(cookieFile());
    engine->deleteAllCookies(*browser());
    form->settingsHelp.GetCookies("");
    ui::App::instance().runPending();
    EXPECT_TRUE(log.contains("BrowserGetCookies (0)"));
    EXPECT_EQ(bytesOf(cookieFile()), before);

    // The next cookie-keeping browser gets the kept cookie; the session cookie stayed behind.
    form->settingsHelp.createBrowser("", false);
    form->settingsHelp.createBrowser("", true);
    engine->initialise(*browser());
    const auto jar = engine->jar(*browser());
    ASSERT_EQ(jar.size(), 1u);
    EXPECT_EQ(jar[0].name, "kept");
    EXPECT_EQ(jar[0].expires, std::floor(now) + 30);
    EXPECT_TRUE(log.contains("Added 1 cookies"));

    // One the engine refuses is logged and the others still go in.
    mainform::browser::writeCookieFile(cookieFile(),
                                       {cookie("refused", now + 1), cookie("second", now + 1)},
                                       core::fileFormatSettings());
    engine->refuseName = "refused";
    EXPECT_EQ(mainform::browser::readBrowserCookies(*form, browser(), cookieFile()), 1);
    EXPECT_TRUE(log.contains("addCookie-Error: cookie refused: refused"));
    // A sign-in browser gets none.
    form->settingsHelp.createBrowser("", false);
    // GetCookies has now been called three times, but the count stays 2 because the non-keeping
    // browser does not ask the engine for cookies.
    EXPECT_EQ(mainform::browser::readBrowserCookies(*form, browser(), cookieFile()), 0);
    form->settingsHelp.GetCookies("");
    EXPECT_EQ(engine->count("browser getCookies"), 2);
}

TEST_F(InWindowBrowser, ClearAllCookies) {
    testsupport::LogCapture log(1);
    // Before any browser exists only the files go; missing ones are no error.
    mainform::browser::btConfigBrowserClearCookiesClick(*form);
    EXPECT_TRUE(engine->calls.empty());
    EXPECT_FALSE(log.contains("Ignore Delete-File-Exception"));

    for (const char* name : {"Pedalzon.bck", "Pedalzon.vck"}) dataDir.write(name, "x");
    form->settingsHelp.createBrowser("", true);
    // The local view is registered as the video chat and unregistered at the end, so the form
    // never keeps a pointer to a destroyed object.
    ui::WebBrowserView chat("videoChat");
    form->groupRemote.videoChat = &chat;
    mainform::browser::btConfigBrowserClearCookiesClick(*form);
    // The main browser's cookies go first, then the video chat's, and both files are deleted.
    EXPECT_EQ(engine->calls, (std::vector<std::string>{"browser deleteAllCookies", "videoChat deleteAllCookies"}));
    EXPECT_FALSE(std::filesystem::exists(dataDir.file("Pedalzon.bck")));
    EXPECT_FALSE(std::filesystem::exists(dataDir.file("Pedalzon.vck")));
    // The sign-in browser keeps no cookies to delete.
    form->settingsHelp.createBrowser("", false);
    engine->calls.clear();
    mainform::browser::btConfigBrowserClearCookiesClick(*form);
    EXPECT_EQ(engine->calls, (std::vector<std::string>{"videoChat deleteAllCookies"}));
    form->groupRemote.videoChat = nullptr;
}

TEST_F(InWindowBrowser, HideImageVideoHidesOnlyWhatItIsAskedFrom) {
    ui::NativeView main("browser"), chat("videoChat");
    form->settingsHelp.browser = &main;
    form->groupRemote.videoChat = &chat;
    struct Case {
        bool hideBrowser, hideVideoChat;
        bool browserVisible, chatVisible;
    };
    // Each flag hides only its own view, and a false flag leaves that view as it was rather than
    // showing it.
    for (const Case& c : {Case{true, false, false, true}, Case{false, true, true, false}, Case{true, true, false, false},
                          Case{false, false, true, true}}) {
        // Both views are made visible before each case so no case inherits the previous one's
        // state.
        main.visible = chat.visible = true;
        form->settingsHelp.hideImageVideo(c.hideBrowser, c.hideVideoChat);
        EXPECT_EQ(main.visible, c.browserVisible) << c.hideBrowser << c.hideVideoChat;
        EXPECT_EQ(chat.visible, c.chatVisible) << c.hideBrowser << c.hideVideoChat;
    }
    // From a worker: both hidden on the UI thread, the worker waiting for each.
    main.visible = chat.visible = true;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        form->settingsHelp.hideImageVideo(true, true);
        done = true;
    });
    while (!done) ui::App::instance().runSynchronized();
    worker.join();
    EXPECT_FALSE(main.visible);
    EXPECT_FALSE(chat.visible);
    // Both pointers are cleared because they point at locals that go out of scope.
    form->settingsHelp.browser = nullptr;
    form->groupRemote.videoChat = nullptr;
}

TEST_F(InWindowBrowser, ToolbarCommands) {
    testsupport::LogCapture log(1);
    const char* buttons[] = {"bBrowserBackward", "bBrowserForward", "bBrowserReload", "bBrowserStop"};
    // With no browser the buttons make no engine call and do not log the reload.
    for (const char* name : buttons) control<ui::Control>(name).click();
    EXPECT_TRUE(engine->calls.empty()) << "nothing without a browser";
    EXPECT_FALSE(log.contains("Reload Browser"));
    form->settingsHelp.createBrowser("", true);
    for (const char* name : buttons) control<ui::Control>(name).click();
    // The engine calls come in the same order as the clicks.
    EXPECT_EQ(engine->calls,
              (std::vector<std::string>{"browser back", "browser forward", "browser reload", "browser stop"}));
    EXPECT_TRUE(log.contains("Reload Browser"));
}

TEST_F(InWindowBrowser, ToolbarPicturesFollowTheMouse) {
    auto& reload = control<ui::Control>("bBrowserReload");
    auto& reloadImage = control<ui::Image>("iBrowserReload");
    auto& chatImage = control<ui::Image>("iVideoChatReload");
    // The chat image's starting bitmap is saved to show that hovering the browser's reload leaves
    // it alone.
    const std::string chatPicture = chatImage.bitmapName;
    reload.onMouseEnter(&reload);
    EXPECT_EQ(reloadImage.bitmapName, "BackwardH");
    EXPECT_EQ(chatImage.bitmapName, chatPicture) << "the video chat's image stays";
    // Hover, press and click each set their own bitmap on the reload image. Hovering the chat's
    // button afterwards changes only the chat image.
    reload.onMouseDown(&reload, ui::MouseButton::Left, {}, 0, 0);
    EXPECT_EQ(reloadImage.bitmapName, "BackwardF");
    reload.click();
    EXPECT_EQ(reloadImage.bitmapName, "BackwardA");
    auto& chat = control<ui::Control>("bVideoChatReload");
    chat.onMouseEnter(&chat);
    EXPECT_EQ(chatImage.bitmapName, "BackwardH");
    EXPECT_EQ(reloadImage.bitmapName, "BackwardA");
    control<ui::Control>("bBrowserBackward").click();
    EXPECT_EQ(control<ui::Image>("iBrowserBackward").bitmapName, "BrowserBackwardF");
}

TEST_F(InWindowBrowser, TheToolbarHidesAndThePageIsLaidOut) {
    form->settingsHelp.createBrowser("", true);
    ui::WebBrowserView* view = browser();
    // The mark is cleared so the next call's effect can be seen.
    form->needResizeBrowser = false;
    // Not showing: only marked.
    form->settingsHelp.myResizeBrowser();
    EXPECT_TRUE(form->needResizeBrowser);
    // The tab is shown and the address field made visible, so the layout runs with the full
    // toolbar.
    form->showTabControl("browser", "browser", false);
    auto& field = control<ui::Edit>("eBrowserUrl");
    field.visible = true;
    form->settingsHelp.myResizeBrowser();
    EXPECT_FALSE(form->needResizeBrowser);
    const auto& page = control<ui::Control>("rBrowser");
    const auto& back = control<ui::Control>("bBrowserBackward");
    // The page starts 3 below the back button's bottom edge and fills the tab's width and the rest
    // of its height.
    EXPECT_EQ(view->y, back.y + back.height + 3);
    EXPECT_EQ(view->width, page.width);
    EXPECT_EQ(view->y + view->height, page.height);
    // Without favourites or history the setup button ends 10 left of the page's edge.
    const auto& setup = control<ui::Control>("bBrowserSetup");
    EXPECT_FLOAT_EQ(setup.x + setup.width, page.width - 10);
    EXPECT_FALSE(control<ui::Control>("cbBrowserURL").visible);

    // The resize button toggles. The first click hides the address field and the six toolbar
    // buttons and moves the page to the top at full height. The second click restores the toolbar
    // layout.
    form->settingsHelp.btBrowserResizeClick(nullptr);
    EXPECT_FALSE(field.visible);
    for (const char* name : {"bBrowserBackward", "bBrowserForward", "bBrowserStop", "bBrowserReload", "bBrowserSetup",
                             "bBrowserAddFavorit"})
        EXPECT_FALSE(control<ui::Control>(name).visible) << name;
    EXPECT_EQ(view->y, 0);
    EXPECT_EQ(view->height, page.height);
    form->settingsHelp.btBrowserResizeClick(nullptr);
    EXPECT_TRUE(field.visible);
    EXPECT_EQ(view->y, back.y + back.height + 3);
}

}  // namespace
