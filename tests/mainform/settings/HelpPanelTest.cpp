// The help panel over the start page and the local help document.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/MyTranslate.h"
#include "forms/EmailUtils.h"
#include "mainform/settings/SupportMail.h"
#include "mainform/shell/Resources.h"
#include "platform/Shell.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tools/httpfake/HttpFake.h"
#include "ui/App.h"

namespace {

class HelpPanelTest : public ShellFormFixture {
protected:
    // Opening targets in the shell is replaced by a recorder that reports success, and the data
    // folder points at a fresh temporary folder.
    void SetUp() override {
        ShellFormFixture::SetUp();
        platform::Shell::setOpener([this](const std::string& target) {
            opened.push_back(target);
            return true;
        });
        form->appPathRef = data.dir();
    }
    void TearDown() override {
        // An empty function restores the shell's own opener.
        platform::Shell::setOpener({});
        ShellFormFixture::TearDown();
    }
    testsupport::TempDir data{"pedalzon-helpdata"};
    std::vector<std::string> opened;
};

TEST_F(HelpPanelTest, PanelCoversTheStartPageAndTakesTheSendLogsControls) {
    EXPECT_EQ(form->settingsHelp.pHelp, nullptr);
    // The panel does not exist before the first click; it is created over the start page, with its
    // left edge and width taken from pWizard.
    form->settingsHelp.btWizardHelpClick(nullptr);
    ui::Control* help = form->settingsHelp.pHelp;
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->visible);
    const ui::Control& wizard = control<ui::Control>("pWizard");
    EXPECT_EQ(help->x, wizard.x);
    EXPECT_EQ(help->width, wizard.width);
    // The send-logs label used by mail support is the one inside the help panel.
    EXPECT_EQ(TEMailUtils::sendLogsLabel, help->findChild("lHelpSendLogs"));
    EXPECT_EQ(control<ui::TextControl>("lHelpUpdate").text, "No update available");
    // Opened again, the same panel.
    form->settingsHelp.btWizardHelpClick(nullptr);
    // A second click shows the same panel instead of building another.
    EXPECT_EQ(form->settingsHelp.pHelp, help);
}

TEST_F(HelpPanelTest, UpdateEntryTellsOfANewerVersion) {
    struct Case {
        std::string published;
        bool newer;
    };
    // Empty and "Unknown" are never newer, the same version is not newer, and a higher number or a
    // later letter is.
    for (const Case& c : {Case{"", false}, Case{"Unknown", false}, Case{"2.3.48b", false}, Case{"2.3.49", true},
                          Case{"2.3.48c", true}}) {
        SCOPED_TRACE(c.published);
        bool newer = false;
        const std::string text = mainform::support::updateEntryText(c.published, "2.3.48b", newer);
        EXPECT_EQ(newer, c.newer);
        // A newer version is shown after CR LF on the next line.
        EXPECT_EQ(text, c.newer ? "Update available: \r\n" + c.published : "No update available");
    }
}

TEST_F(HelpPanelTest, ManualOpensTheDownloadedCopyElseOurs) {
    // The fresh home: no published version, no downloaded copy, no address to fetch it from.
    form->settingsHelp.btHelpLocaleClick(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], mainform::resourcesDir() + "/docs/Pedalzon.pdf");
    // Once a copy lies in the data folder, that copy opens instead.
    const std::string copy = data.write("Pedalzon.pdf", "%PDF-1.4");
    form->settingsHelp.btHelpLocaleClick(nullptr);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], copy);
}

// Reads the whole file as bytes, for comparing the document's content.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The help document from a loopback server named by the language file.
class HelpDocumentTest : public HelpPanelTest {
protected:
    void SetUp() override {
        HelpPanelTest::SetUp();
        // Entry 1543 of the language file points the help document at this server's path.
        ASSERT_TRUE(server.running()) << server.problem();
        translation::init(lang.write("Pedalzon.lang.EN", "1543=" + server.address() + "/pdf/Pedalzon_EN.pdf\n"));
        target = mainform::support::helpDocumentPath(*form);
        // An old document with a stored help version of 2 is in place before each test; save
        // clicks are counted.
        data.write("Pedalzon.pdf", "%PDF-old");
        form->configList.storeIntValue("HelpVersion", 2);
        form->settingsHelp.btConfigSaveClick = [this](ui::Control*) {
            ++saves;
            return true;
        };
    }
    void TearDown() override {
        // The download thread is finished before translation is pointed at a path in the temporary
        // folder that is never written.
        finish();
        translation::init(lang.file("none"));
        HelpPanelTest::TearDown();
    }
    // Waits for the download thread, then runs what it queued for the UI thread.
    void finish() {
        auto& state = mainform::support::supportState(*form);
        // Joins only a joinable thread, so calling this both from a test and from TearDown is
        // harmless.
        if (state.helpDownload.joinable()) state.helpDownload.join();
        ui::App::instance().processMessages();
    }
    void serve(httpfake::Route route) {
        // Every route is served at the one path named by the language file.
        route.path = "/pdf/Pedalzon_EN.pdf";
        server.addRoute(std::move(route));
    }
    httpfake::Server server{httpfake::Server::Scheme::Http};
    testsupport::TempDir lang{"pedalzon-helplang"};
    std::string target;
    int saves = 0;
};

TEST_F(HelpDocumentTest, ANewerVersionDownloadsThenOpens) {
    httpfake::Route ok;
    ok.body = "%PDF-new";
    serve(ok);
    // A published version of 3 is newer than the stored 2, so the click starts a download instead
    // of opening.
    mainform::support::supportState(*form).helpVersion = 3;
    ui::Control* manual = form->findChild("btHelp");
    form->settingsHelp.btHelpLocaleClick(manual);
    EXPECT_TRUE(opened.empty()) << "the download opens the document when it is done";
    finish();
    EXPECT_EQ(fileText(target), "%PDF-new");
    // The finished download replaces the document, leaves no .part file, stores version 3 and
    // saves once.
    EXPECT_FALSE(std::filesystem::exists(target + ".part"));
    EXPECT_EQ(mainform::support::currentHelpVersion(*form), 3);
    EXPECT_EQ(saves, 1);
    // exchange clears the show-help flag while reading it, so the click with no sender below acts
    // as the display tick would.
    ASSERT_TRUE(form->rideDisplay.showHelp.exchange(false));
    EXPECT_TRUE(form->rideDisplay.doEnableDownloadButtons.load());
    form->settingsHelp.btHelpLocaleClick(nullptr);  // as the display tick does
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], target);

    // Now current: the manual opens at once.
    form->settingsHelp.btHelpLocaleClick(manual);
    EXPECT_EQ(opened.size(), 2u);
    // The document is now current, so it opens at once without a second request.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(HelpDocumentTest, AFailedDownloadKeepsTheOldDocument) {
    struct Case {
        const char* name;
        int status;
        bool drop;
    };
    // One case answers 404; the other answers 200 and drops the connection. times = 1 serves the
    // route once per case.
    for (const Case& c : {Case{"404", 404, false}, Case{"dropped", 200, true}}) {
        SCOPED_TRACE(c.name);
        httpfake::Route route;
        route.status = c.status;
        route.drop = c.drop;
        route.body = std::string(200000, 'x');
        route.times = 1;
        serve(route);
        testsupport::LogCapture log;
        // True means a download was started; its failure shows only after finish().
        EXPECT_TRUE(mainform::support::updateDocs(*form, true));
        finish();
        // After either failure, the old document, version 2 and an unset show-help flag remain,
        // with no .part file.
        EXPECT_EQ(fileText(target), "%PDF-old");
        EXPECT_FALSE(std::filesystem::exists(target + ".part"));
        EXPECT_EQ(mainform::support::currentHelpVersion(*form), 2);
        EXPECT_FALSE(form->rideDisplay.showHelp.load());
        EXPECT_TRUE(log.contains("Can\xc2\xb4t download file (1): "));
    }
    // Neither failure saved the settings.
    EXPECT_EQ(saves, 0);
}

TEST_F(HelpDocumentTest, AFreshHomesManualOpensOurDocumentWhenTheDownloadFails) {
    // With no document at all, it is fetched even though the stored and published versions match.
    std::filesystem::remove(target);
    httpfake::Route missing;
    missing.status = 404;
    serve(missing);
    form->settingsHelp.btHelpLocaleClick(form->findChild("btHelp"));
    finish();
    EXPECT_EQ(server.requests().size(), 1u) << "a missing document is fetched whatever the versions";
    EXPECT_FALSE(std::filesystem::exists(target));
    // The show-help flag is set although the download failed, and opening then falls back to the
    // bundled document.
    ASSERT_TRUE(form->rideDisplay.showHelp.exchange(false));
    form->settingsHelp.btHelpLocaleClick(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], mainform::resourcesDir() + "/docs/Pedalzon.pdf");
}

TEST_F(HelpDocumentTest, UpdateHelpDownloadsEvenWhenCurrent) {
    httpfake::Route ok;
    ok.body = "%PDF-again";
    serve(ok);
    // False when the document is current and present, and no request is made.
    EXPECT_FALSE(mainform::support::updateDocs(*form, false)) << "current and present";
    EXPECT_TRUE(server.requests().empty());
    auto& choose = control<ui::ComboBox>("btHelpChoose");
    // Entry 3 relabels the button "Update Help", and its click downloads whatever the versions.
    choose.setItemIndex(3);
    EXPECT_EQ(control<ui::TextControl>("btHelp").text, "Update Help");
    control<ui::Control>("btHelp").click();
    finish();
    EXPECT_EQ(fileText(target), "%PDF-again");
}

TEST_F(HelpDocumentTest, TheProxyPasswordIsNeverShown) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"Update Application via Proxy anna:s3cret@proxy.example:8080",
         "Update Application via Proxy anna:****@proxy.example:8080"},
        {"Update Application via Proxy proxy.example:8080", "Update Application via Proxy proxy.example:8080"},
        {"", ""},
    };
    // Only the password between the user's colon and "@" becomes "****"; an address without a user
    // is unchanged.
    for (const auto& c : cases) EXPECT_EQ(mainform::support::maskedProxy(c.text), c.shown);

    // The proxy carries a password, and the download through it fails, keeping the old document.
    control<ui::Edit>("eConfigHttpProxy").setText("anna:s3cret@127.0.0.1:1");
    testsupport::LogCapture log;
    mainform::support::updateDocs(*form, true);
    finish();
    const std::string text = log.text();
    // The password appears nowhere in the log, whatever the download did.
    EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
    EXPECT_EQ(fileText(target), "%PDF-old");
}

TEST_F(HelpPanelTest, HelpButtonChoiceAndReleaseNotes) {
    auto& choose = control<ui::ComboBox>("btHelpChoose");
    auto& button = control<ui::TextControl>("btHelp");
    // With nothing chosen, the button takes the first entry's text.
    EXPECT_EQ(button.text, "Help (locale)") << "nothing chosen: the first entry";
    choose.click();
    EXPECT_EQ(choose.itemIndex(), 0);
    choose.setItemIndex(1);
    EXPECT_EQ(button.text, "Release-Notes (en)");
    button.click();
    const std::string notes = fileText(mainform::resourcesDir() + "/docs/Pedalzon.txt");
    const std::string firstLine = notes.substr(0, notes.find('\n'));
    const auto question = form->questions.takeQuestion();
    ASSERT_TRUE(question.has_value());
    EXPECT_EQ(question->yes, 90);
    // rfind from position 0 tests for a prefix: the question must start with the notes' first line
    // followed by "|".
    EXPECT_EQ(question->text.rfind(firstLine + "|", 0), 0u) << "lines joined by |: " << question->text;
    // Entry 2 opens the online document at the address named by the language file.
    choose.setItemIndex(2);
    button.click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("/pdf/Pedalzon_EN.pdf"), std::string::npos);
}

}  // namespace
