// The log mail to support against a real SMTP server on 127.0.0.1.

#include "mainform/settings/SupportMail.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>

#include "core/StringUtilsSystem.h"
#include "forms/EmailUtils.h"
#include "mainform/history/RideStorage.h"
#include "mainform/shell/PedalzonF.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/support/SmtpSink.h"
#include "BuildPaths.h"

namespace fs = std::filesystem;
using testsupport::SmtpSink;

namespace {

// Sends the log mail through a local SMTP sink started for each test and reads the attached
// archive back with libzip. zipEntries opens an archive read-only and returns its entry names in
// stored order, checking that each entry is deflated. It returns an empty list when the archive
// cannot be opened. The fixture points the mail settings at the sink and writes log files into a
// temporary data folder. Tests wait for the mail worker and run the queued UI callbacks, through
// finish or TearDown, before reading the results that depend on them.
std::vector<std::string> zipEntries(const std::string& path) {
    std::vector<std::string> names;
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!zip) return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st);
        names.push_back(st.name);
        EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE) << st.name;
    }
    zip_close(zip);
    return names;
}

class SupportMailTest : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        // The sink runs from a script beside the test data and keeps its received mail under the
        // temporary root.
        sink = std::make_unique<SmtpSink>(std::string(PEDALZON_TEST_DATA) + "/../support/smtp_sink.py",
                                          root.file("sink"));
        TEMailUtils::settings.host = "127.0.0.1";
        // The settings take the sink's port, credentials and CA file, so a test that changes the
        // password afterwards makes the login fail.
        TEMailUtils::settings.port = sink->port();
        TEMailUtils::settings.logSender = SmtpSink::kUser;
        TEMailUtils::settings.password = SmtpSink::kPassword;
        TEMailUtils::settings.supportEmail = "support@example.org";
        TEMailUtils::settings.caFile = sink->caFile();
        form->appPathRef = root.dir() + "data/";
        form->appPathOrg = root.dir() + "app/";
        form->versionStr = "2.3.48";
        form->versionBuild = "b";
        // Replaced by a no-op so any sleep the form requests returns at once.
        form->uiSleep = [](std::int64_t) {};
        // Mixed names, including other.log and one in a subfolder; the full-mail test expects only
        // the three dated top-level logs in its archive, plus the bug report from the app folder.
        for (const char* name : {"20261202_Pedalzon.log", "20261201_Pedalzon.log", "20261201_PedalzonRemoteBase.log",
                                 "other.log", "sub/20261203_Pedalzon.log"})
            root.write(std::string("data/logs/") + name, std::string("log of ") + name);
        root.write("app/bugreport.txt", "report");
        control<ui::Edit>("eConnectionsEmail1").setText("anna@example.org");
        help.add<ui::Button>("btHelpSendLogs");
        help.add<ui::Label>("lHelpSendLogs");
        form->settingsHelp.pHelp = &help;
    }
    void TearDown() override {
        // Pending mail and queued UI callbacks are finished before pHelp is cleared, so no queued
        // work runs after the panel is detached.
        TEMailUtils::waitIdle();
        ui::App::instance().runPending();
        form->settingsHelp.pHelp = nullptr;
        ShellFormFixture::TearDown();
    }
    void finish() {
        TEMailUtils::waitIdle();
        ui::App::instance().runPending();
    }

    testsupport::TempDir root{"pedalzon-support"};
    testsupport::EnvVar home{"HOME", root.dir() + "home"};
    testsupport::EnvVar xdgConfig{"XDG_CONFIG_HOME", root.dir() + "home/.config"};
    std::unique_ptr<SmtpSink> sink;
    ui::Panel help{"pHelp"};
};

TEST_F(SupportMailTest, FullLogMailCarriesEveryLogZippedUnderBareNames) {
    form->rideHistory.storage->sendLogsAddOn = "-Trainer drops";
    // true marks a send the user started from the button; the add-on text follows "Button" in the
    // subject.
    mainform::support::btDownloadSendLogsClickInner(*form, form->findChild("btHelpSendLogs"), true);
    // The archive exists while the mail is under way.
    TEMailUtils::waitIdle();
    ASSERT_EQ(sink->mailCount(), 1);
    const auto events = sink->events();
    EXPECT_EQ(events.back(), "MAIL FROM:<logs@example.org> RCPT TO:<support@example.org> Subject: "
                             "Button-Trainer drops-Log-Files from anna@example.org [Windows:" +
                                 TStringUtils::getComputerName() + "] 2.3.48b");
    // The expected list is the order the archive stores; other.log and the subfolder log are left
    // out.
    const std::string zip = sink->attachments(1) + "/LogFiles.zip";
    EXPECT_EQ(zipEntries(zip), (std::vector<std::string>{"20261201_Pedalzon.log", "20261202_Pedalzon.log",
                                                          "20261201_PedalzonRemoteBase.log", "bugreport.txt"}));
    EXPECT_EQ(sink->body(1), "Log-Files");
    EXPECT_NE(sink->mail(1).find("Reply-To: "), std::string::npos);
    // Running the queued callbacks deletes the archive from the data folder; after a sent mail no
    // copy goes to Downloads.
    ui::App::instance().runPending();
    EXPECT_FALSE(fs::exists(form->appPathRef + "LogFiles.zip")) << "deleted after the mail";
    EXPECT_FALSE(fs::exists(root.dir() + "home/Downloads/Pedalzon_LogFiles.zip"));
}

TEST_F(SupportMailTest, FailedMailTheUserStartedLeavesACopyAndAsks119) {
    // With the wrong password the sink refuses the login and nothing is delivered. The question's
    // text carries the copy's name and the server code 535 joined by "||", and its yes answer is
    // 119.
    TEMailUtils::settings.password = "wrong";
    mainform::support::btDownloadSendLogsClickInner(*form, form->findChild("btHelpSendLogs"), true);
    finish();
    EXPECT_EQ(sink->mailCount(), 0);
    EXPECT_TRUE(fs::exists(root.dir() + "home/Downloads/Pedalzon_LogFiles.zip"));
    EXPECT_FALSE(fs::exists(form->appPathRef + "LogFiles.zip"));
    const auto question = form->questions.takeQuestion();
    ASSERT_TRUE(question.has_value());
    EXPECT_EQ(question->yes, 119);
    EXPECT_NE(question->text.find("Can't send mail with logs"), std::string::npos);
    EXPECT_NE(question->text.find("Pedalzon_LogFiles.zip||535"), std::string::npos) << question->text;
}

TEST_F(SupportMailTest, AutomaticLogMailOnlyWithConsentAndOncePerRun) {
    auto& consent = control<ui::CheckBox>("cbConfigAutomatedSendLogs");
    consent.setChecked(false);
    // With the consent box cleared, a call without a button sends nothing.
    mainform::support::btDownloadSendLogsClickInner(*form, nullptr, false);
    finish();
    EXPECT_EQ(sink->mailCount(), 0);
    consent.setChecked(true);
    mainform::support::btDownloadSendLogsClickInner(*form, nullptr, false);
    // A second call in the same run sends no second mail; the single mail has an Exception subject
    // and shows no info.
    mainform::support::btDownloadSendLogsClickInner(*form, nullptr, false);
    finish();
    ASSERT_EQ(sink->mailCount(), 1);
    EXPECT_NE(sink->events().back().find("Subject: Exception"), std::string::npos);
    EXPECT_FALSE(form->questions.takeInfo().has_value()) << "the user is told nothing";
}

TEST_F(SupportMailTest, SenderDescriptionNamesTheFilledAddresses) {
    const std::string host = " [Windows:" + TStringUtils::getComputerName() + "]";
    struct Case {
        const char* first;
        const char* second;
        std::string expected;
    };
    // Empty fields are skipped: none filled gives Unknown, one gives that address, two are joined
    // by a space; the host part follows in every case.
    for (const Case& c : {Case{"", "", "Unknown" + host}, Case{"", "bob@example.org", "bob@example.org" + host},
                          Case{"a@example.org", "b@example.org", "a@example.org b@example.org" + host}}) {
        control<ui::Edit>("eConnectionsEmail1").setText(c.first);
        control<ui::Edit>("eConnectionsEmail2").setText(c.second);
        EXPECT_EQ(mainform::support::getSenderInformation(*form), c.expected);
    }
}

TEST(SupportMailZip, ArchiveIsReplacedAndMayBeEmpty) {
    testsupport::TempDir dir{"pedalzon-zip"};
    const std::string a = dir.write("logs/a.log", std::string(100000, 'a'));
    const std::string b = dir.write("logs/b.log", "b");
    const std::string archive = dir.file("LogFiles.zip");
    // Entries take the bare file names in the order given, b before a, and the 100000 repeated
    // bytes of a must compress below 10000 bytes.
    mainform::support::zipFiles(archive, {b, a});
    EXPECT_EQ(zipEntries(archive), (std::vector<std::string>{"b.log", "a.log"}));
    EXPECT_LT(fs::file_size(archive), 10000u) << "deflated";
    // A second call replaces the archive instead of adding to it.
    mainform::support::zipFiles(archive, {a});
    EXPECT_EQ(zipEntries(archive), (std::vector<std::string>{"a.log"})) << "replaced, not appended";
    // An empty list still writes an archive that opens and has zero entries.
    mainform::support::zipFiles(archive, {});
    ASSERT_TRUE(fs::exists(archive));
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(zip, nullptr) << error;
    EXPECT_EQ(zip_get_num_entries(zip, 0), 0);
    zip_close(zip);
    // A missing input file throws std::runtime_error.
    EXPECT_THROW(mainform::support::zipFiles(archive, {dir.file("missing.log")}), std::runtime_error);
}

TEST_F(SupportMailTest, MailHookSendsAndReportsOnce) {
    std::vector<std::pair<bool, std::string>> done;
    mainform::MailRequest mail;
    mail.to = "rider@example.org";
    mail.subject = "Ride";
    mail.htmlBody = "<p>ride</p>";
    // The callback is recorded to check that sendEmail reports exactly once, with ok true and the
    // HTML body delivered as the first mail.
    form->settingsHelp.sendEmail(mail, [&](bool ok, const std::string& error) { done.push_back({ok, error}); });
    finish();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(done[0].first) << done[0].second;
    EXPECT_EQ(sink->body(1), "<p>ride</p>");
}

}  // namespace
