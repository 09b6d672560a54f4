// The browser page's address field, URL list, favourites and history on the headless main
// window with the recording browser engine.

#include <gtest/gtest.h>

#include "mainform/settings/Browser.h"
#include "mainform/settings/BrowserPage.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "ui/FakeWebBrowser.h"

namespace {

// Installs the recording engine and replaces both save hooks with recorders: each flag passed to
// configSaveEnabled lands in `changes`, and each save click adds to `saves` and reports success.
class BrowserPage : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        engine = ui::FakeWebBrowser::install();
        form->settingsHelp.configSaveEnabled = [this](int flag) { changes.push_back(flag); };
        form->settingsHelp.btConfigSaveClick = [this](ui::Control*) {
            ++saves;
            return true;
        };
    }
    void TearDown() override {
        // Work still queued on the app is run while the form exists; the engine is released last.
        ui::App::instance().runPending();
        ShellFormFixture::TearDown();
        engine.reset();
    }

    // Types the text and confirms it; the address the browser was sent to, empty when none.
    std::string type(const std::string& text) {
        // Counts navigate calls before and after the change event; an unchanged count means
        // nothing was opened, else the address is cut from the last recorded call.
        const int before = engine->count("browser navigate");
        field().setText(text);
        mainform::browser::eBrowserUrlChange(*form);
        if (engine->count("browser navigate") == before) return {};
        return engine->calls.back().substr(std::string("browser navigate ").size());
    }
    ui::Edit& field() { return control<ui::Edit>("eBrowserUrl"); }
    ui::ComboBox& list() { return control<ui::ComboBox>("cbBrowserURL"); }
    std::vector<std::string> listTexts() {
        std::vector<std::string> texts;
        for (const auto& item : list().items) texts.push_back(item.text);
        return texts;
    }
    // The sign-in address is built from the configured login host with a mixed-case query, which
    // must survive the address field unchanged.
    std::string signInPage() const {
        return form->planDownloads.login.settings().host("TrainingPeaksLoginHost") +
               "/OAuth/Authorize?response_type=code&client_id=Pedalzon&State=AbC";
    }

    std::shared_ptr<ui::FakeWebBrowser> engine;
    std::vector<int> changes;
    int saves = 0;
};

TEST_F(BrowserPage, TypedAddressesAreNormalised) {
    struct Case {
        std::string typed;
        std::string opened;  // empty: nothing opened
    };
    const Case cases[] = {
        {"HTTPS://", ""},
        {"http://", ""},
        {"Example.COM/Path", "https://example.com/path"},
        {"Www.Example.org/A?B=C", "https://www.example.org/a?b=c"},
        {"HTTP://Shop.Example/X", "http://shop.example/x"},
        {"file:///home/Anna/Page.HTML", "file:///home/anna/page.html"},
        {signInPage(), signInPage()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(type(c.typed), c.opened) << c.typed;
        // After opening, the field shows the normalised address, not the typed one.
        if (!c.opened.empty()) EXPECT_EQ(field().text, c.opened);
    }
    // Once a page has been opened, the page keeps cookies for the browser it created.
    EXPECT_TRUE(form->settingsHelp.storeCookies);
    ASSERT_NE(form->settingsHelp.browser, nullptr);
    EXPECT_TRUE(mainform::browser::keepsCookies(*form, form->settingsHelp.browser));
}

TEST_F(BrowserPage, TheSameAddressAgainOpensNothing) {
    testsupport::LogCapture log(1);
    EXPECT_EQ(type("https://a.example/"), "https://a.example/");
    EXPECT_EQ(type("https://a.example/"), "");
    EXPECT_TRUE(log.contains("Same URL again https://a.example/"));
    // Entering the field takes its text as the last address: leaving it unchanged opens nothing.
    field().setText("https://b.example/");
    // Entering the field records its current text as the last address, so confirming the same text
    // opens nothing.
    mainform::browser::eBrowserUrlEnter(*form);
    EXPECT_EQ(type("https://b.example/"), "");
}

TEST_F(BrowserPage, HistoryKeepsTheNewestFiveAndTheListShowsAll) {
    EXPECT_TRUE(list().items.empty());
    // With no history and no favourites, updating the list adds not even the "Favorits" title.
    form->settingsHelp.updateBrowserUrlList();
    EXPECT_TRUE(list().items.empty()) << "no title without entries";
    // Six addresses are kept newest first and capped at five, which drops site1; each new address
    // reports one change, six in all.
    for (int i = 1; i <= 6; ++i) type("https://site" + std::to_string(i) + ".example/");
    EXPECT_EQ(form->settingsHelp.browserUrlHistory,
              (std::vector<std::string>{"https://site6.example/", "https://site5.example/", "https://site4.example/",
                                        "https://site3.example/", "https://site2.example/"}));
    EXPECT_EQ(changes.size(), 6u);
    // An address already in the list is not added again.
    type("https://site4.example/");
    EXPECT_EQ(form->settingsHelp.browserUrlHistory.size(), 5u);
    EXPECT_EQ(changes.size(), 6u);

    form->settingsHelp.addBrowserFavorite("https://fav.example/");
    form->settingsHelp.addBrowserFavorite("https://fav.example/");  // no duplicate check
    form->settingsHelp.updateBrowserUrlList();
    const auto texts = listTexts();
    // Eight entries: the title, the two identical favourites and the five history addresses, with
    // the title selected.
    ASSERT_EQ(texts.size(), 8u);
    EXPECT_EQ(texts[0], "Favorits");
    EXPECT_EQ(texts[1], "https://fav.example/");
    EXPECT_EQ(texts[2], "https://fav.example/");
    EXPECT_EQ(texts[3], "https://site6.example/");
    EXPECT_EQ(list().itemIndex(), 0);

    // Choosing an entry opens it.
    list().setItemIndex(4);
    mainform::browser::cbBrowserUrlChange(*form);
    EXPECT_EQ(engine->calls.back(), "browser navigate https://site5.example/");
    EXPECT_EQ(list().itemIndex(), 0);

    // The delete column of the grid removes a favourite.
    auto& grid = control<ui::Grid>("sgBrowserFavorits");
    // A click in column 0 leaves the grid as it is; only the last column deletes, and the list
    // then drops to seven entries.
    mainform::browser::sgBrowserFavoritsCellClick(*form, 0, 1);
    EXPECT_EQ(grid.rowCount(), 3);
    mainform::browser::sgBrowserFavoritsCellClick(*form, grid.colCount() - 1, 1);
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(listTexts().size(), 7u);

    // "Clear History" saves at once.
    mainform::browser::btConfigBrowserClearHistoryClick(*form);
    EXPECT_TRUE(form->settingsHelp.browserUrlHistory.empty());
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(listTexts(), (std::vector<std::string>{"Favorits", "https://fav.example/"}));
}

TEST_F(BrowserPage, FourHistoryEntriesAfterARestartWithoutSignInPagesOrRooms) {
    // Five stored history entries exist, but only the first four are read back, in their stored
    // order.
    for (int i = 1; i <= 5; ++i)
        form->configList.storeStringValue("InternetURLHistory" + std::to_string(i),
                                          "https://h" + std::to_string(i) + ".example/");
    mainform::browser::readBrowserHistory(*form);
    EXPECT_EQ(form->settingsHelp.browserUrlHistory,
              (std::vector<std::string>{"https://h1.example/", "https://h2.example/", "https://h3.example/",
                                        "https://h4.example/"}));
    // A sign-in address and a MEET room address (any letter case) are dropped on reading, leaving
    // h1 and h4.
    form->configList.storeStringValue("InternetURLHistory2", signInPage());
    form->configList.storeStringValue("InternetURLHistory3", "https://MEET.pedalzon.example/room-1");
    mainform::browser::readBrowserHistory(*form);
    EXPECT_EQ(form->settingsHelp.browserUrlHistory,
              (std::vector<std::string>{"https://h1.example/", "https://h4.example/"}));
}

}  // namespace
