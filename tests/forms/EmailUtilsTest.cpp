// The mail sender against a real SMTP server on 127.0.0.1 (implicit TLS, AUTH LOGIN).

#include "forms/EmailUtils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "core/Codecs.h"
#include "tests/support/SmtpSink.h"
#include "tests/support/TestSupport.h"
#include "ui/App.h"
#include "ui/Control.h"
#include "BuildPaths.h"

namespace fs = std::filesystem;
using testsupport::SmtpSink;

namespace {

// The sink script is found from the test data directory, one level up in the support folder.
const std::string kSinkScript = std::string(PEDALZON_TEST_DATA) + "/../support/smtp_sink.py";

// One captured report: its text, the number passed with it, and whether showQuestion or showInfo
// produced it.
struct Report {
    std::string text;
    int number = 0;
    bool question = false;
};

class EmailUtilsTest : public ::testing::Test {
protected:
    // Each test gets a fresh sink in its own temp folder and settings reset to their defaults. The
    // settings point at the sink's port with its user, password and CA file, so the TLS handshake
    // verifies. The report callbacks and the send-logs button and label are static hooks pointing
    // into this fixture, which is why TearDown clears them.
    void SetUp() override {
        ui::App::instance().attachUiThread();
        sink = std::make_unique<SmtpSink>(kSinkScript, dir.file("sink"));
        TEMailUtils::settings = MailSettings{};
        TEMailUtils::settings.host = "127.0.0.1";
        TEMailUtils::settings.port = sink->port();
        TEMailUtils::settings.logSender = SmtpSink::kUser;
        TEMailUtils::settings.inviteSender = SmtpSink::kUser;
        TEMailUtils::settings.password = SmtpSink::kPassword;
        TEMailUtils::settings.supportEmail = "support@example.org";
        TEMailUtils::settings.caFile = sink->caFile();
        TEMailUtils::attachmentCopyPath.clear();
        TEMailUtils::reports.showQuestion = [this](const std::string& t, int n) { reports.push_back({t, n, true}); };
        TEMailUtils::reports.showInfo = [this](const std::string& t, int n) { reports.push_back({t, n, false}); };
        TEMailUtils::sendLogsButton = &button;
        TEMailUtils::sendLogsLabel = &label;
        TEMailUtils::remoteLogsButton = nullptr;
        TEMailUtils::remoteLogsLabel = nullptr;
    }
    // Waits for mails still in flight before the hooks are cleared, so a late completion cannot
    // write into the reports or button of a fixture being destroyed.
    void TearDown() override {
        TEMailUtils::waitIdle();
        ui::App::instance().runPending();
        TEMailUtils::reports = {};
        TEMailUtils::sendLogsButton = TEMailUtils::sendLogsLabel = nullptr;
    }

    // Waits for every mail sent so far and runs their completions.
    void finish() {
        TEMailUtils::waitIdle();
        ui::App::instance().runPending();
    }

    // Writes the bytes into the fixture's temp folder; the name is appended directly to the path
    // dir.file("") returns.
    std::string file(const std::string& name, const std::string& bytes) {
        const std::string path = dir.file("") + name;
        testsupport::writeFile(path, bytes);
        return path;
    }

    testsupport::TempDir dir{"pedalzon-mailtest"};
    std::unique_ptr<SmtpSink> sink;
    std::vector<Report> reports;
    ui::Button button{"btHelpSendLogs"};
    ui::Label label{"lHelpSendLogs"};
};

TEST_F(EmailUtilsTest, LogMailArrivesWithHeadersBodyAndAttachmentsInOrder) {
    testsupport::LogCapture log;
    const std::string a = file("a.log", "first log\n");
    const std::string b = file("b.txt", std::string(5000, 'x'));
    TEMailUtils::sendEmail("support@example.org", "Button-Log-Files from anna@example.org \xc3\xa9t\xc3\xa9",
                           "Log-Files \xe2\x82\xac", a + "|" + b, false, false, "Sent", "Failed", 0, 119,
                           "anna@example.org");
    // Checked before finish: sendEmail itself disables the button and sets the sending text,
    // before the mail thread is done.
    EXPECT_FALSE(button.enabled);
    EXPECT_EQ(label.text, TEMailUtils::sendingText);
    finish();

    ASSERT_EQ(sink->mailCount(), 1);
    const std::string raw = sink->mail(1);
    // On failure the first 600 bytes of the raw mail are printed, enough to show the headers.
    EXPECT_NE(raw.find("From: \"Pedalzon\" <logs@example.org>"), std::string::npos) << raw.substr(0, 600);
    EXPECT_NE(raw.find("Reply-To: anna@example.org"), std::string::npos);
    EXPECT_NE(raw.find("To: support@example.org"), std::string::npos);
    EXPECT_NE(raw.find("charset=UTF-8"), std::string::npos);
    EXPECT_EQ(sink->body(1), "Log-Files \xe2\x82\xac");
    const auto events = sink->events();
    ASSERT_FALSE(events.empty());
    // The sink's last event joins the envelope sender, the recipient and the decoded subject, so
    // the non-ASCII subject must survive header encoding byte for byte.
    EXPECT_EQ(events.back(),
              "MAIL FROM:<logs@example.org> RCPT TO:<support@example.org> Subject: Button-Log-Files from "
              "anna@example.org \xc3\xa9t\xc3\xa9");
    // Attachments: bare names, both whole, the order kept in the mail.
    EXPECT_EQ(testsupport::readFile(sink->attachments(1) + "/a.log"), "first log\n");
    EXPECT_EQ(testsupport::readFile(sink->attachments(1) + "/b.txt"), std::string(5000, 'x'));
    EXPECT_LT(raw.find("filename=\"a.log\""), raw.find("filename=\"b.txt\""));

    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, "Sent");
    EXPECT_FALSE(reports[0].question);
    // The success report carries 3, which is neither of the two numbers passed to sendEmail.
    EXPECT_EQ(reports[0].number, 3);
    EXPECT_TRUE(TEMailUtils::mailSent);
    EXPECT_TRUE(button.enabled);
    EXPECT_EQ(label.text, TEMailUtils::sendLogsText);
    EXPECT_TRUE(fs::exists(a)) << "kept without deleteAttachmentFile";

    const std::string text = log.text();
    // Every listed SMTP stage must have logged RequestDone with error 0; only presence is checked,
    // so the order of this list does not matter.
    for (const char* line : {"RequestDone Rq=0 Error=0", "RequestDone Rq=10 Error=0", "RequestDone Rq=11 Error=0",
                             "RequestDone Rq=2 Error=0", "RequestDone Rq=4 Error=0", "RequestDone Rq=5 Error=0",
                             "RequestDone Rq=6 Error=0", "Quit SMTP"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // The password never reaches the log, neither plain nor as the login sends it.
    EXPECT_EQ(text.find(SmtpSink::kPassword), std::string::npos);
    EXPECT_EQ(text.find(core::base64Encode(std::string(SmtpSink::kPassword))), std::string::npos);
}

TEST_F(EmailUtilsTest, WrongPasswordReportsTheReplyAndLeavesACopy) {
    testsupport::LogCapture log;
    TEMailUtils::settings.password = "wrong";
    const std::string zip = file("LogFiles.zip", "PK-archive");
    // With a copy path set, the zip is copied there on failure; the sixth argument, true here,
    // deletes the original afterwards, as the assertions below expect.
    TEMailUtils::attachmentCopyPath = dir.file("Pedalzon_LogFiles.zip");
    TEMailUtils::sendEmail("support@example.org", "s", "b", zip, false, true, "Sent", "Cannot send", 0, 119, "");
    finish();

    EXPECT_EQ(sink->mailCount(), 0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].question);
    EXPECT_EQ(reports[0].number, 119);
    EXPECT_EQ(reports[0].text.rfind("Cannot send||535", 0), 0u) << reports[0].text;
    EXPECT_FALSE(TEMailUtils::mailSent);
    EXPECT_EQ(testsupport::readFile(dir.file("Pedalzon_LogFiles.zip")), "PK-archive");
    EXPECT_FALSE(fs::exists(zip)) << "deleted after the mail";
    EXPECT_TRUE(button.enabled);
    const std::string text = log.text();
    EXPECT_NE(text.find("RequestDone Rq=11 Error=535\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Can`t send mail: RequestDone Rq=11 Error=535 "), std::string::npos);
    // The wrong password must not show up in the log either.
    EXPECT_EQ(text.find("wrong"), std::string::npos);
}

TEST_F(EmailUtilsTest, UntrustedCertificateIsRefusedBeforeTheLogin) {
    TEMailUtils::settings.caFile.clear();  // the system's store does not know the sink's CA
    bool called = false;
    // The callback variant with an empty info text; the callback still runs when the send fails.
    TEMailUtils::sendHTMLEmailWithCallback("x@example.org", "s", "b", "", false, false, "", "", "Failed", 0, 0,
                                           [&] { called = true; }, false);
    finish();
    EXPECT_TRUE(called);
    EXPECT_FALSE(TEMailUtils::mailSent);
    EXPECT_FALSE(TEMailUtils::lastErrorMessage.empty());
    // No event may carry AUTH: certificate verification fails during the handshake, before any
    // credentials are offered.
    for (const auto& e : sink->events()) EXPECT_EQ(e.find("AUTH"), std::string::npos) << e;
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text.rfind("Failed||", 0), 0u);
}

// Three mails are queued without waiting in between; they go out in call order, and each callback
// reads mailSent for its own mail.
TEST_F(EmailUtilsTest, MailsBackToBackArriveInOrderEachWithItsOwnOutcome) {
    std::vector<std::pair<int, bool>> calls;
    // The pipe in the body becomes CRLF in the sent mail, as body(1) shows.
    TEMailUtils::sendHTMLEmailWithCallback("one@example.org", "first", "line 1|line 2", "", false, false, "", "",
                                           "", 0, 0, [&] { calls.push_back({1, TEMailUtils::mailSent}); }, false);
    TEMailUtils::sendHTMLEmailWithCallback("two@example.org", "second\r\nBcc: evil@example.org", "b", "", false, false, "", "",
                                           "", 0, 0, [&] { calls.push_back({2, TEMailUtils::mailSent}); }, false);
    TEMailUtils::settings.password = "wrong";  // taken by the third mail only
    TEMailUtils::sendHTMLEmailWithCallback("three@example.org", "third", "b", "", true, false, "", "", "", 0, 0,
                                           [&] { calls.push_back({3, TEMailUtils::mailSent}); }, false);
    finish();

    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], std::make_pair(1, true));
    EXPECT_EQ(calls[1], std::make_pair(2, true));
    EXPECT_EQ(calls[2], std::make_pair(3, false));
    ASSERT_EQ(sink->mailCount(), 2);
    EXPECT_EQ(sink->body(1), "line 1\r\nline 2");
    // CR and LF are taken out of the subject: no header of the caller's making.
    const std::string second = sink->mail(2);
    EXPECT_EQ(second.find("\nBcc:"), std::string::npos);
    EXPECT_NE(second.find("Subject: secondBcc: evil@example.org"), std::string::npos);
    // With empty report texts no report appears, not even for the failed third mail.
    EXPECT_TRUE(reports.empty());
}

// Both cases fail before any SMTP exchange: the callback runs exactly once, a Failed report
// appears, and the button is enabled again. Unlike the other tests, the last argument is true
// here.
TEST_F(EmailUtilsTest, NoHostAndMissingAttachmentFailWithoutSending) {
    struct Case {
        const char* name;
        bool noHost;
        bool missingAttachment;
    };
    for (const Case& c : {Case{"no host", true, false}, Case{"missing attachment", false, true}}) {
        SCOPED_TRACE(c.name);
        reports.clear();
        TEMailUtils::settings.host = c.noHost ? "" : "127.0.0.1";
        int calls = 0;
        TEMailUtils::sendHTMLEmailWithCallback("x@example.org", "s", "b",
                                               c.missingAttachment ? dir.file("none.zip") : "", false, false, "",
                                               "", "Failed", 0, 0, [&] { ++calls; }, true);
        finish();
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(TEMailUtils::mailSent);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].text.rfind("Failed||", 0), 0u);
        EXPECT_TRUE(button.enabled);
    }
    // Checked once after the loop: neither case reached the server.
    EXPECT_EQ(sink->mailCount(), 0);
}

// TICSEMailUtils takes the server and credentials as arguments and has its own static caFile. It
// sends copies from a temp folder with the pedalzon-mail- prefix and removes that folder
// afterwards. Failures go to the app's message box hook, not to the reports.
TEST_F(EmailUtilsTest, CrashReportSendsCopiesAndShowsFailuresInTheMessageBox) {
    std::vector<std::string> boxes;
    ui::App::instance().hooks.messageBox = [&](const std::string& text, const std::string&) { boxes.push_back(text); };
    TICSEMailUtils::caFile = sink->caFile();
    const std::string report = file("bugreport.txt", "crash");
    const std::string log = file("20261201_Pedalzon.log", "log");
    // Lists the temp entries with that prefix; comparing the sets before and after ignores
    // leftovers from other runs.
    auto copyFolders = [] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
            if (entry.path().filename().string().rfind("pedalzon-mail-", 0) == 0) names.insert(entry.path().string());
        return names;
    };
    const std::set<std::string> before = copyFolders();
    TICSEMailUtils::sendEmail("127.0.0.1", static_cast<unsigned short>(sink->port()), SmtpSink::kUser,
                              SmtpSink::kPassword, "support@example.org", "Crash", "see attached", "me@example.org",
                              {report, log});
    finish();
    ASSERT_EQ(sink->mailCount(), 1);
    EXPECT_EQ(testsupport::readFile(sink->attachments(1) + "/bugreport.txt"), "crash");
    EXPECT_EQ(testsupport::readFile(sink->attachments(1) + "/20261201_Pedalzon.log"), "log");
    EXPECT_TRUE(TICSEMailUtils::mailSent);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(fs::exists(report)) << "the originals stay";
    EXPECT_EQ(copyFolders(), before) << "the copies' folder is gone";

    // The second send uses a wrong password: the 535 reply from AUTH reaches the message box as
    // the same text the log line has.
    TICSEMailUtils::sendEmail("127.0.0.1", static_cast<unsigned short>(sink->port()), SmtpSink::kUser, "wrong",
                              "support@example.org", "Crash", "b", "", {report});
    finish();
    EXPECT_FALSE(TICSEMailUtils::mailSent);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Can`t send mail: RequestDone Rq=11 Error=535", 0), 0u) << boxes[0];
    // Cleared because App is a singleton that later tests share.
    ui::App::instance().hooks.messageBox = nullptr;
}

// fromHeader adds the doNotReply- prefix to the display name only when no reply-to address is
// given. replyToHeader falls back to the support address when replyTo is empty, and strips CR and
// LF from a given one.
TEST(EmailUtilsHeaders, FromAndReplyToFollowTheSenderTable) {
    struct Case {
        std::string replyTo;
        bool doNotReply;
        std::string from;
        std::string reply;
    };
    const Case cases[] = {
        {"", false, "\"Pedalzon\" <logs@example.org>", "support@example.org"},
        {"", true, "\"doNotReply-Pedalzon\" <logs@example.org>", "support@example.org"},
        {"anna@example.org", false, "\"Pedalzon\" <logs@example.org>", "anna@example.org"},
        {"anna@example.org", true, "\"Pedalzon\" <logs@example.org>", "anna@example.org"},
        {"a@x.org\r\nBcc: b@x.org", false, "\"Pedalzon\" <logs@example.org>", "a@x.orgBcc: b@x.org"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replyTo + (c.doNotReply ? " doNotReply" : ""));
        EXPECT_EQ(TEMailUtils::fromHeader("logs@example.org", c.doNotReply, c.replyTo), c.from);
        EXPECT_EQ(TEMailUtils::replyToHeader("support@example.org", c.replyTo), c.reply);
    }
}

// Plain ASCII passes through with only CR and LF removed; anything else becomes one or more UTF-8
// B encoded words. The loop decodes each word and joins them, so the check holds wherever the
// splits fall, as long as the joined result matches the input and no line break is added.
TEST(EmailUtilsHeaders, SubjectIsEncodedOnlyWhenNotPlainAscii) {
    EXPECT_EQ(TEMailUtils::encodeHeaderText("Button-Log-Files"), "Button-Log-Files");
    EXPECT_EQ(TEMailUtils::encodeHeaderText("a\r\nBcc: x"), "aBcc: x");
    const std::string long_ = std::string(40, 'a') + "\xc3\xa9\xc3\xa9\xc3\xa9" + std::string(40, 'b');
    const std::string encoded = TEMailUtils::encodeHeaderText(long_);
    std::string decoded;
    std::size_t pos = 0;
    // 10 is the length of the "=?UTF-8?B?" prefix that the substring skips.
    while ((pos = encoded.find("=?UTF-8?B?", pos)) != std::string::npos) {
        const std::size_t end = encoded.find("?=", pos + 10);
        const auto bytes = core::base64Decode(encoded.substr(pos + 10, end - pos - 10));
        ASSERT_TRUE(bytes.has_value());
        decoded.append(bytes->begin(), bytes->end());
        pos = end + 2;
    }
    EXPECT_EQ(decoded, long_);
    EXPECT_EQ(encoded.find('\n'), std::string::npos);
}

// SslSmtpClientGetData moves up to maxLen bytes from pending into buffer, ends them with a NUL and
// returns the count; a call with nothing left clears more. With 100 bytes and maxLen 40 the chunks
// are 40, 40 and 20, and a fourth call ends the loop.
TEST(EmailUtilsData, BodyGoesOutInChunksOfMaxLen) {
    const int maxLen = 40;
    std::string pending(100, 'q');  // 2.5 x maxLen
    std::vector<int> sizes;
    // One byte more than maxLen, for the terminating NUL.
    char buffer[41];
    bool more = true;
    while (true) {
        const int n = TEMailUtils::SslSmtpClientGetData(pending, buffer, maxLen, more);
        if (!more) break;
        EXPECT_EQ(buffer[n], '\0');
        sizes.push_back(n);
    }
    EXPECT_EQ(sizes, (std::vector<int>{40, 40, 20}));
    EXPECT_TRUE(pending.empty());
}

// Each key in the user file replaces its default and the other keys keep their defaults. A port
// given as a string or as a number is read as an integer. A missing user file leaves all the
// defaults in place.
TEST(MailSettingsTest, OverrideFileReplacesKeyByKey) {
    testsupport::TempDir dir{"pedalzon-mailcfg"};
    const std::string defaults = dir.file("defaults.json");
    const std::string user = dir.file("mail.json");
    testsupport::writeFile(defaults, R"({"MailHost": "", "MailPort": "465", "MailLogSender": "", "SupportEmail": "s@x.org"})");
    testsupport::writeFile(user, R"({"MailHost": "127.0.0.1", "MailPort": 2525, "MailPassword": "p"})");
    const MailSettings s = MailSettings::load(defaults, user);
    EXPECT_EQ(s.host, "127.0.0.1");
    EXPECT_EQ(s.port, 2525);
    EXPECT_EQ(s.password, "p");
    EXPECT_EQ(s.supportEmail, "s@x.org");
    EXPECT_EQ(s.logSender, "");
    const MailSettings none = MailSettings::load(defaults, dir.file("missing.json"));
    EXPECT_EQ(none.host, "");
    EXPECT_EQ(none.port, 465);
}

}  // namespace
