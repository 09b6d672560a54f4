// The invitation panel on its own, with a recording window side: the checks of a press and
// the receiver splitting, the mail body, the comment prefix, the share step, and the mailing
// against a real SMTP server on 127.0.0.1.

#include "forms/Invite.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "core/FormatSettings.h"
#include "forms/EmailUtils.h"
#include "model/Exercises.h"
#include "tests/support/SmtpSink.h"
#include "tests/support/TestSupport.h"
#include "ui/App.h"
#include "BuildPaths.h"

namespace {

const std::string kForm = std::string(PEDALZON_TEST_DATA) + "/../../resources/forms/FInvite.json";
const std::string kSinkScript = std::string(PEDALZON_TEST_DATA) + "/../support/smtp_sink.py";

// Implements the window side by recording every call in public fields, so the tests can inspect
// what the panel asked the window to do.
class RecordingHost : public TInviteHost {
public:
    void showHourglass() override { hourglass = true; }
    void hideHourglass() override { hourglass = false; }
    void showInfo(const std::string& text, bool error) override { infos.push_back({text, error}); }
    std::string language() override { return lang; }
    // Unknown uses fall back to a fixed prefix plus the use name, so the expected links in the
    // mail body can be written as that prefix followed by the name.
    std::string url(const std::string& use) override {
        const auto it = urls.find(use);
        return it == urls.end() ? "https://links.example/" + use : it->second;
    }
    // Only the three named controls exist; any other name yields nullptr.
    ui::Control* mainControl(const std::string& name) override {
        if (name == "eEditorComment") return &comment;
        if (name == "eEditorAuthor") return &author;
        if (name == "eDownloadsCloudKey") return &cloudKey;
        return nullptr;
    }
    TExercise* exercise() override { return workout.get(); }
    std::string& adminKey() override { return admin; }
    // Records the sender's name along with the admin key and cloud key as they are at the moment
    // of the call. This lets the test see the temporary values the panel sets up before sharing.
    void uploadToCloud(ui::Control* sender) override {
        uploads.push_back({sender ? sender->name : std::string(), admin, cloudKey.text});
    }
    // Encodes the target as one string: the editor takes precedence over exercises, "start" is
    // used when both flags are false, and " active" is appended when activation is requested.
    void leave(bool toEditor, bool toExercises, bool activate) override {
        left.push_back(std::string(toEditor ? "editor" : toExercises ? "exercises" : "start") +
                       (activate ? " active" : ""));
    }
    bool sessionDisplaysProgress() override { return progress; }
    void sessionProgressFailed(const std::string& text) override { progressTexts.push_back(text); }

    struct Info {
        std::string text;
        bool error;
    };
    struct Upload {
        std::string sender, adminKey, cloudKey;
    };
    bool hourglass = false;
    std::vector<Info> infos;
    std::string lang = "EN";
    // The English site address extends the site's own address, and the product page and the
    // advertising media share one address; the mail-body test relies on both facts.
    std::map<std::string, std::string> urls = {{"website", "https://pz.example"},
                                               {"websiteEn", "https://pz.example/en"},
                                               {"inviteProductPageEn", "https://pz.example/en/app/"},
                                               {"advertisingMedia", "https://pz.example/en/app/"}};
    ui::Edit comment{"eEditorComment"}, author{"eEditorAuthor"}, cloudKey{"eDownloadsCloudKey"};
    // The fixture owns the workout, and exercise() hands out a non-owning pointer to it.
    std::unique_ptr<TExercise> workout = std::make_unique<TExercise>();
    // The share step must put this key back after the upload starts.
    std::string admin = "owner-key";
    std::vector<Upload> uploads;
    std::vector<std::string> left;
    bool progress = false;
    std::vector<std::string> progressTexts;
};

class InviteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::App::instance().attachUiThread();
        invite = std::make_unique<TFInvite>(kForm);
        invite->mainForm = &host;
        invite->translate();
        // The code is fixed so the cloud key passed to the share step is predictable.
        invite->qCode = "q7k2p";
    }

    // Receivers are assigned as raw lines rather than through setText, so the splitting done by
    // checkInput is visible in the lines afterwards.
    void fill(const std::string& sender, const std::vector<std::string>& receivers, const std::string& text) {
        invite->eInviteSender->setText(sender);
        invite->mInviteReceiver->lines = receivers;
        invite->mInviteText->setText(text);
    }

    RecordingHost host;
    std::unique_ptr<TFInvite> invite;
};

// checkInput returns the message of the last failing check, or an empty string when every check
// passes. It also rewrites the receiver lines.
TEST_F(InviteTest, ChecksOfAPressAndReceiverSplitting) {
    struct Case {
        const char* name;
        std::string sender;
        std::vector<std::string> receivers;
        std::string text;
        std::string message;
        std::vector<std::string> after;
    };
    // Each line is split only at its first ";", "," or blank, and the remainders are appended
    // after all the lines. For example, the "comma, then blank" case gives bob, dan, then cy, eve.
    // A remainder that still holds a separator fails the address check.
    const Case cases[] = {
        {"all fine", "ann@example.org", {"bob@example.org"}, "Hi", "", {"bob@example.org"}},
        {"no sender", " ", {"bob@example.org"}, "Hi", "You have to fill in your name/eMail-Address", {"bob@example.org"}},
        {"no receiver", "Ann", {"", "  "}, "Hi", "You have to fill minimum one receiver eMail-Address(es)", {"", "  "}},
        {"no text", "Ann", {"bob@example.org"}, " ", "You have to fill an info for your friend", {"bob@example.org"}},
        {"two on a line", "Ann", {"bob@example.org; cy@example.org"}, "Hi", "", {"bob@example.org", "cy@example.org"}},
        {"comma, then blank", "Ann", {"bob@example.org,cy@example.org", "dan@example.org eve@example.org"}, "Hi", "",
         {"bob@example.org", "dan@example.org", "cy@example.org", "eve@example.org"}},
        {"three on a line", "Ann", {"bob@example.org;cy@example.org;dan@example.org"}, "Hi",
         "cy@example.org;dan@example.org is not a valid eMail-address", {"bob@example.org", "cy@example.org;dan@example.org"}},
        // The address check comes last: its message replaces the earlier one.
        {"later check wins", "", {"nobody"}, "Hi", "nobody is not a valid eMail-address", {"nobody"}},
    };
    for (const Case& c : cases) {
        fill(c.sender, c.receivers, c.text);
        EXPECT_EQ(invite->checkInput(), c.message) << c.name;
        EXPECT_EQ(invite->mInviteReceiver->lines, c.after) << c.name;
    }
    // A second press splits the appended line again.
    fill("Ann", {"bob@example.org;cy@example.org;dan@example.org"}, "Hi");
    // The first press splits off one address and leaves the remainder with a separator, which
    // fails. The second press splits the appended remainder again, and then every address is
    // valid.
    invite->checkInput();
    EXPECT_EQ(invite->checkInput(), "");
    EXPECT_EQ(invite->mInviteReceiver->lines,
              (std::vector<std::string>{"bob@example.org", "cy@example.org", "dan@example.org"}));
}

TEST_F(InviteTest, MailBodyByLanguageAndVideoChat) {
    // These lines contain HTML-special and non-ASCII characters, the date and time placeholders
    // (with [DATE] twice), both site addresses followed by a full stop, and the name of the
    // performance test.
    invite->mInviteText->lines = {"Hi <Bob> & \"friends\", grüß dich!",
                                  "Code: the exercise-code is 'q7k2p' on [DATE] at [TIME] [DATE]",
                                  "More on https://pz.example/en. and https://pz.example.",
                                  "Try the Do-It-Your-Self-Performance-Test (FTP-Test)"};
    const std::string en = invite->buildInfoText("EN", "Fr, 06 Jun 2025", "18:00", false);
    // The expected pieces: special characters become named entities and non-ASCII letters numeric
    // ones, only the first [DATE] and [TIME] are replaced, each site address gets its video link,
    // the test name is set in italics, and the store and tutorial links close the English body.
    for (const char* part : {
             "Hi &lt;Bob&gt; &amp; &quot;friends&quot;, gr&#252;&#223; dich!<br>",
             "on Fr, 06 Jun 2025 at 18:00 [DATE]",
             // The English site address becomes the product page with its video; the site's own
             // address (a prefix of the English one) gets the German demo video.
             "More on https://pz.example/en/app/ (<a href=\"https://links.example/inviteDemoVideoEn\">watch the "
             "video</a>). and https://pz.example (<a href=\"https://links.example/inviteDemoVideoDe\">Demo-Video</a>).",
             "<i>Do-It-Your-Self-Performance-Test (FTP-Test)</i>",
             "exercise-<a href=\"https://links.example/inviteCodePictureEn\">Code</a> is",
             "<br><br>You can download your Pedalzon-version here:<br>"
             "<a href=\"https://links.example/storeMicrosoftEn\">Microsoft-Store (Windows)</a><br>"
             "<a href=\"https://links.example/storeAppleIosEn\">Apple App-Store (iOS/iPad)</a><br>"
             "<a href=\"https://links.example/storeAppleMacEn\">Apple App-Store (MacOS)</a><br>"
             "<a href=\"https://links.example/storeGooglePlay\">Google Play-Store (Android)</a><br>"
             "<a href=\"https://links.example/storeAmazon\">Amazon App-Store (Amazon Fire-Tablets)</a><br><br>"
             "<a href=\"https://links.example/tutorialGroupSessionsEn\">Tutorial Group-Sessions</a><br>"
             "<a href=\"https://links.example/videoConferenceAudioEn\">Video-Conference-Audio-Setup (if "
             "Pedalzon-Music is muted)</a><br>"})
        EXPECT_NE(en.find(part), std::string::npos) << part << "\nin\n" << en;
    // The product page is in the text already: no advertising line.
    EXPECT_EQ(en.find("<br>https://pz.example/en/app/ ("), std::string::npos) << en;
    // In English, the lowercase "code" after "exercise-" gets the link, while the capitalised
    // "Code" at the start of the line stays plain text.
    EXPECT_NE(en.find("Code: the"), std::string::npos) << "only the first \"code\" becomes the link";

    // In German with the video chat flag set, the capitalised "Code" is linked, the store and
    // tutorial links use German targets and titles, and the audio setup guide is left out.
    const std::string de = invite->buildInfoText("DE", "Fr, 06 Jun 2025", "18:00", true);
    EXPECT_NE(de.find("<a href=\"https://links.example/inviteCodePictureDe\">Code</a>: the"), std::string::npos) << de;
    EXPECT_NE(de.find("<a href=\"https://links.example/storeMicrosoftDe\">"), std::string::npos);
    EXPECT_NE(de.find(">Tutorial Gruppen-Einheiten</a><br>"), std::string::npos);
    EXPECT_EQ(de.find("Audio"), std::string::npos) << "with the video chat the audio guide is left out";
    EXPECT_EQ(de.find("Tutorial Group-Sessions"), std::string::npos);
    // Without the video chat flag, the German body does include the audio guide, with its German
    // title.
    EXPECT_NE(invite->buildInfoText("DE", "", "", false).find(">Video-Konferenz-Audio-Konfiguration (wenn die "
                                                              "Pedalzon-Musik stummgeschaltet ist)</a>"),
              std::string::npos);

    // Without the product page in the text the advertising line closes the body.
    invite->mInviteText->lines = {"Hi"};
    // When no line contains the product page, the advertising line with the English video link is
    // appended as the body's last part.
    const std::string plain = invite->buildInfoText("EN", "", "", true);
    const std::string tail = "<br>https://pz.example/en/app/ (<a href=\"https://links.example/inviteDemoVideoEn\">"
                             "watch the video</a>)";
    ASSERT_GE(plain.size(), tail.size());
    // Only the suffix is compared, so the assertion is independent of how the greeting line itself
    // is rendered.
    EXPECT_EQ(plain.substr(plain.size() - tail.size()), tail);
}

// groupSessionPrefix joins the name, the date text and the time text; prefixComments writes the
// result into the editor comment and into both translations.
TEST_F(InviteTest, GroupSessionPrefixReplacesAnOldOneOnlyForGroupCodes) {
    struct Case {
        const char* code;
        std::string comment;
        std::string expected;
    };
    const std::string prefix = "Group-Session with Ann at Fr, 06 Jun 2025 at 18:00";
    // With "Q1abc", an existing group-session prefix up to ": " is replaced. With "x123" it is
    // kept, and the new prefix goes in front of it. An empty comment yields the prefix alone,
    // without ": ".
    const Case cases[] = {
        {"Q1abc", "Group-Session with Bob at Mo, 02 Jun 2025 at 17:00: Hard intervals",
         prefix + ": Hard intervals"},
        {"x123", "Group-Session with Bob at Mo, 02 Jun 2025 at 17:00: Hard intervals",
         prefix + ": Group-Session with Bob at Mo, 02 Jun 2025 at 17:00: Hard intervals"},
        {"q1abc", "", prefix},
        {"q1abc", "No old prefix", prefix + ": No old prefix"},
    };
    for (const Case& c : cases) {
        host.workout->code = c.code;
        host.comment.setText(c.comment);
        host.workout->commentTrans.clear();
        host.workout->commentTrans.setText(c.comment, "EN");
        host.workout->commentTrans.setText(c.comment, "DE");
        // Set directly here, whereas a press of the invite button fills these from the date
        // picker, as the next test shows.
        invite->dateText = "Fr, 06 Jun 2025";
        invite->timeText = "18:00";
        invite->prefixComments(invite->groupSessionPrefix("Ann"));
        EXPECT_EQ(host.comment.text, c.expected) << c.code << " " << c.comment;
        EXPECT_EQ(host.workout->commentTrans.getText("EN"), c.expected) << c.code;
        EXPECT_EQ(host.workout->commentTrans.getText("DE"), c.expected) << c.code;
    }
}

// A press that passes the checks stores the workout for the session and records the invite state.
TEST_F(InviteTest, InviteStoresTheWorkoutUnderTheCodeWithTheSessionMarker) {
    fill("ann@example.org", {"bob@example.org"}, "Hi, code [CODE]");
    host.workout->code = "w1";
    // The arguments are year, month, day, hour, minute, second and millisecond.
    invite->eInviteGroupSessionDateTime->setDate(core::encodeDateTime(2025, 6, 6, 18, 0, 0, 0));
    host.lang = "DE";
    invite->messageStr = "old failure";
    // The share is started with the admin key temporarily set to "GROUP_SESSION" and the cloud key
    // set to qCode. Afterwards the admin key is restored, the author and comment carry the sender,
    // the language is captured, the old message is cleared, and the panel stays busy.
    invite->btInviteClick(invite->btInvite);
    ASSERT_EQ(host.uploads.size(), 1u);
    EXPECT_EQ(host.uploads[0].sender, "btInvite");
    EXPECT_EQ(host.uploads[0].adminKey, "GROUP_SESSION");
    EXPECT_EQ(host.uploads[0].cloudKey, "q7k2p");
    EXPECT_EQ(host.admin, "owner-key") << "the admin key comes back after the share started";
    EXPECT_EQ(host.author.text, "ann@example.org");
    EXPECT_EQ(invite->dateText, "Fr, 06 Jun 2025") << "German short names";
    EXPECT_EQ(invite->timeText, "18:00");
    EXPECT_EQ(host.comment.text, "Group-Session with ann@example.org at Fr, 06 Jun 2025 at 18:00");
    EXPECT_EQ(invite->language, "DE");
    EXPECT_TRUE(invite->messageStr.empty());
    EXPECT_TRUE(host.hourglass) << "busy until the session exists";
    EXPECT_FALSE(invite->btInvite->enabled);
    EXPECT_TRUE(host.infos.empty());

    // A failing check: nothing is stored, the panel is usable again.
    host.uploads.clear();
    // The sender is valid here, so it is the single receiver line that fails the address check.
    fill("ann@example.org", {"not-an-address"}, "Hi");
    invite->btInviteClick(invite->btInvite);
    EXPECT_TRUE(host.uploads.empty());
    ASSERT_EQ(host.infos.size(), 1u);
    // A failing check is reported once as an error, nothing is uploaded, and the hourglass and
    // both buttons are released.
    EXPECT_EQ(host.infos[0].text, "not-an-address is not a valid eMail-address");
    EXPECT_TRUE(host.infos[0].error);
    EXPECT_FALSE(host.hourglass);
    EXPECT_TRUE(invite->btInvite->enabled);
    EXPECT_TRUE(invite->btInviteCancel->enabled);
}

// Simulates a session whose creation failed, with the panel still busy and the session showing its
// progress.
TEST_F(InviteTest, SessionErrorShowsTheMessageAndFreesThePanel) {
    invite->btInvite->enabled = invite->btInviteCancel->enabled = false;
    host.hourglass = true;
    invite->messageStr = "Error creating the video-chat (401)";
    host.progress = true;
    testsupport::LogCapture log;
    // The argument reaches only the progress text. The label gets a fixed head plus messageStr
    // when that is not empty, in a bold error colour, and the head also goes to the log.
    invite->displayGroupSessionError("Can´t store");
    EXPECT_EQ(invite->lInviteInfo->text, "Error during create Group-Session (Entry): Error creating the video-chat (401)");
    EXPECT_EQ(invite->lInviteInfo->effectiveFontColor(), 0xFFA95DE4u);
    EXPECT_TRUE(invite->lInviteInfo->effectiveFont().bold);
    EXPECT_EQ(host.progressTexts, std::vector<std::string>{"Error during create Group-Session: Can´t store"});
    EXPECT_TRUE(invite->btInvite->enabled && invite->btInviteCancel->enabled);
    EXPECT_FALSE(host.hourglass);
    EXPECT_TRUE(log.text().find("Error during create Group-Session (Entry)") != std::string::npos);

    host.progress = false;
    host.progressTexts.clear();
    invite->messageStr.clear();
    // With no progress display and an empty message, the label holds the head alone, and the host
    // receives no progress text.
    invite->displayGroupSessionError("x");
    EXPECT_EQ(invite->lInviteInfo->text, "Error during create Group-Session (Entry)");
    EXPECT_TRUE(host.progressTexts.empty());
}

TEST_F(InviteTest, LayoutFollowsTheArea) {
    // The arguments are the area's width and height, followed by the panel's x and y.
    invite->myResizeTab(1000, 700, 60, 40);
    const ui::Control& p = *invite->pInvite;
    EXPECT_EQ(p.x, 60);
    EXPECT_EQ(p.y, 40);
    // The info label is centred by mirroring its left margin: its width is 1000 - 2 * x.
    EXPECT_EQ(invite->lInviteInfo->width, 1000 - 2 * invite->lInviteInfo->x);
    for (ui::Control* c : {static_cast<ui::Control*>(invite->eInviteSender),
                           static_cast<ui::Control*>(invite->mInviteReceiver),
                           static_cast<ui::Control*>(invite->mInviteText)})
        EXPECT_EQ(c->x + c->width, 995) << c->name;
    EXPECT_EQ(invite->btInviteCancel->x + invite->btInviteCancel->width, 995);
    // The text box ends 10 plus the button height above the bottom, and both buttons sit 5 below
    // it on one row.
    EXPECT_EQ(invite->mInviteText->y + invite->mInviteText->height, 700 - invite->btInviteCancel->height - 10);
    EXPECT_EQ(invite->btInvite->y, invite->mInviteText->y + invite->mInviteText->height + 5);
    EXPECT_EQ(invite->btInviteCancel->y, invite->btInvite->y);

    invite->backToExercises = true;
    // Cancel leaves to the exercises when backToExercises is set, otherwise to the start, and
    // never activates the target.
    invite->btInviteCancelClick(invite->btInviteCancel);
    invite->backToExercises = false;
    invite->btInviteCancelClick(invite->btInviteCancel);
    EXPECT_EQ(host.left, (std::vector<std::string>{"exercises", "start"}));
}

// Starts a local SMTP sink script and points the static mail settings at it, with its port,
// credentials and CA file. The settings are reset first because they are static and would
// otherwise carry over from an earlier test.
class InviteMailTest : public InviteTest {
protected:
    void SetUp() override {
        InviteTest::SetUp();
        sink = std::make_unique<testsupport::SmtpSink>(kSinkScript, dir.file("sink"));
        TEMailUtils::settings = MailSettings{};
        TEMailUtils::settings.host = "127.0.0.1";
        TEMailUtils::settings.port = sink->port();
        TEMailUtils::settings.logSender = testsupport::SmtpSink::kUser;
        TEMailUtils::settings.inviteSender = testsupport::SmtpSink::kUser;
        TEMailUtils::settings.password = testsupport::SmtpSink::kPassword;
        TEMailUtils::settings.supportEmail = "support@example.org";
        TEMailUtils::settings.caFile = sink->caFile();
        // The mailing disables and later re-enables this button, so it must be registered before
        // any mail is started.
        TEMailUtils::sendLogsButton = &sendLogs;
    }
    void TearDown() override {
        // Waiting for the mail sender and then running the pending UI callbacks, before the button
        // pointer is cleared, ensures that no completion reaches the button after it is gone.
        TEMailUtils::waitIdle();
        ui::App::instance().runPending();
        TEMailUtils::sendLogsButton = nullptr;
    }
    // Runs the mailing to its end: each completion starts the next mail.
    void mailAll() {
        invite->processInvitationMails();
        // Each completion, run on the UI thread, starts the next mail. The loop stops once no
        // receivers are left, and after at most 50 rounds so that a stuck mailing cannot hang the
        // test.
        for (int i = 0; i < 50 && !invite->mailReceiver.empty(); ++i) {
            TEMailUtils::waitIdle();
            ui::App::instance().runPending();
        }
    }
    std::vector<std::string> mails() {
        std::vector<std::string> out;
        for (const std::string& line : sink->events())
            if (line.rfind("MAIL FROM:", 0) == 0) out.push_back(line);
        return out;
    }

    testsupport::TempDir dir{"pedalzon-invite"};
    std::unique_ptr<testsupport::SmtpSink> sink;
    ui::Button sendLogs{"btHelpSendLogs"};
};

TEST_F(InviteMailTest, OneMailPerReceiverAndTheSenderOnce) {
    // The sender also appears among the receivers, one line is blank, and one has a trailing
    // blank. The blank line is skipped, the address is trimmed, and the sender is not mailed a
    // second time, so exactly two mails go out.
    fill("ann@example.org", {"ann@example.org", "", "bob@example.org "}, "Hi");
    invite->infoText = "<b>Ride</b>";
    invite->backToEditor = true;
    mailAll();
    const std::vector<std::string> sent = mails();
    ASSERT_EQ(sent.size(), 2u) << "the sender is a receiver already";
    EXPECT_NE(sent[0].find("RCPT TO:<ann@example.org> Subject: Invitation from a friend: ann@example.org"),
              std::string::npos)
        << sent[0];
    EXPECT_NE(sent[1].find("RCPT TO:<bob@example.org>"), std::string::npos) << sent[1];
    EXPECT_EQ(invite->sendSuccessful, 2);
    EXPECT_EQ(invite->sendError, 0);
    // backToEditor makes a fully successful mailing leave to the editor and activate it, with a
    // single success notice.
    EXPECT_EQ(host.left, std::vector<std::string>{"editor active"});
    ASSERT_EQ(host.infos.size(), 1u);
    EXPECT_EQ(host.infos[0].text, "2 mail(s) send successfully.");
    EXPECT_FALSE(host.infos[0].error);
    EXPECT_TRUE(sendLogs.enabled) << "the send-logs entry is usable again";
    EXPECT_TRUE(invite->btInvite->enabled);
    EXPECT_TRUE(invite->mailReceiver.empty());
}

TEST_F(InviteMailTest, APlainNameAsSenderFailsAndIsListed) {
    // A sender that is a plain name: both receivers get their mail, but one more mail fails. The
    // report joins its lines with "|" and names the failing sender, followed by the mail sender's
    // error.
    fill("Ann Lee", {"bob@example.org", "cy@example.org"}, "Hi");
    invite->infoText = "Ride";
    mailAll();
    EXPECT_EQ(mails().size(), 2u);
    EXPECT_EQ(invite->sendSuccessful, 2);
    EXPECT_EQ(invite->sendError, 1);
    EXPECT_TRUE(host.left.empty()) << "the panel stays";
    ASSERT_EQ(host.infos.size(), 1u);
    const std::string& text = host.infos[0].text;
    const std::string head = "2 mail(s) send successfully.|1 mail(s) can´t be sent.|"
                             "The following receiver won´t be reached:|Ann Lee: ";
    EXPECT_EQ(text.substr(0, head.size()), head) << text;
    EXPECT_GT(text.size(), head.size()) << "the mail sender's error follows";
    // The list of failed receivers is emptied once it has been reported.
    EXPECT_TRUE(invite->unsuccessfulReceiver.empty());

    // No mail went out: one line with the mail sender's last error.
    host.infos.clear();
    // Here no mail goes out at all, so the report is the single "can´t be sent" line carrying
    // TEMailUtils::lastErrorMessage.
    fill("Ann Lee", {"Bob"}, "Hi");
    mailAll();
    EXPECT_EQ(invite->sendError, 2);
    ASSERT_EQ(host.infos.size(), 1u);
    EXPECT_EQ(host.infos[0].text, "Mail(s) can´t be sent: " + TEMailUtils::lastErrorMessage);
    EXPECT_FALSE(TEMailUtils::lastErrorMessage.empty());
    EXPECT_TRUE(host.left.empty());
}

TEST_F(InviteMailTest, AMailEndingAfterTheFormClosedCallsNoOne) {
    fill("ann@example.org", {"bob@example.org", "cy@example.org"}, "Hi");
    invite->infoText = "Ride";
    // The form is destroyed while its first mail is in flight; that mail's completion must not
    // start the second one.
    invite->processInvitationMails();
    invite.reset();
    TEMailUtils::waitIdle();
    ui::App::instance().runPending();
    EXPECT_EQ(mails().size(), 1u) << "the next mail is not started";
}

}  // namespace
