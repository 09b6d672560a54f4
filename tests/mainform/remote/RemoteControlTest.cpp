// The remote control of the window on a recording transport: switching on and off, the
// pairing code, the commands, the status texts and their sending, the remote-log mail.

#include "mainform/remote/RemoteControl.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "forms/EmailUtils.h"
#include "mainform/remote/GroupRemote.h"
#include "mainform/settings/MailRequest.h"
#include "mainform/shell/PedalzonF.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/mainform/shell/StartUpFixture.h"

namespace fs = std::filesystem;
using mainform::remote::RemoteControl;
using mainform::remote::RemoteRiderStatus;
using mainform::remote::RemoteStatus;
using platform::RemoteTransport;

namespace {

// What the fake server saw; outlives each server (a new one is made at every switch-on).
struct FakeState {
    // The configuration of the latest start call, so a test can read the port, network flag,
    // origin and pairing code the control chose.
    platform::RemoteServerConfig config;
    // When set, start fails with an error text and leaves the server inactive, which imitates a
    // port that is already taken.
    bool failStart = false;
    bool active = false;
    // Counted before the failure check, so a failed start counts too; a restart after a switch-on
    // shows as 2.
    int starts = 0;
    // Each broadcast adds one entry per connected client, so one text sent to two clients gives
    // two entries.
    std::vector<std::string> sent;  // "client:text"
    // Changed directly by connect and leave; broadcast and clientCount read it.
    std::set<RemoteTransport::ClientId> clients;
    // The handlers the control registered through setEvents; tests raise connected, disconnected
    // and refused through them, so these must be set, by a switch-on, before connect or leave is
    // used.
    RemoteTransport::Events events;
};

// Keeps nothing of its own: every read and write goes to the shared FakeState, so what a transport
// saw stays readable after the control destroys it at switch-off.
class FakeTransport : public RemoteTransport {
public:
    explicit FakeTransport(std::shared_ptr<FakeState> state) : s_(std::move(state)) {}
    // Destroying the transport also counts as stopped, even when stop was never called.
    ~FakeTransport() override { s_->active = false; }
    void setEvents(Events events) override { s_->events = std::move(events); }
    // The config and the count are recorded before the failure check, so a failed start still
    // shows what it was asked for.
    bool start(const platform::RemoteServerConfig& config, std::string& error) override {
        ++s_->starts;
        s_->config = config;
        if (s_->failStart) {
            error = "The bound address is already in use";
            return false;
        }
        s_->active = true;
        return true;
    }
    void stop() override {
        // The loop runs over a copy and the set is cleared first, so the control's disconnected
        // handler already sees zero clients and cannot disturb the loop.
        const auto clients = s_->clients;
        s_->clients.clear();
        for (ClientId id : clients)
            if (s_->events.disconnected) s_->events.disconnected(id);
        s_->active = false;
    }
    bool active() const override { return s_->active; }
    // Reports 0 while inactive; a requested port of 0 reports 40123, so a test can tell the
    // requested port from the reported one.
    std::uint16_t port() const override { return s_->active ? (s_->config.port ? s_->config.port : 40123) : 0; }
    std::vector<std::string> addresses() const override { return {"127.0.0.1"}; }
    std::string boundAddress() const override { return s_->active ? "127.0.0.1" : ""; }
    std::size_t clientCount() const override { return s_->clients.size(); }
    // Returns the number of clients reached; entries follow the set's ascending id order, e.g.
    // clients {2, 3} and text "X" add "2:X" and then "3:X".
    std::size_t broadcast(const std::string& text) override {
        for (ClientId id : s_->clients) s_->sent.push_back(std::to_string(id) + ":" + text);
        return s_->clients.size();
    }

private:
    std::shared_ptr<FakeState> s_;
};

// Lists the entry names of a zip archive in archive order; an archive that cannot be opened gives
// an empty list, so a missing file fails the comparison instead of the test run.
std::vector<std::string> zipEntries(const std::string& path) {
    std::vector<std::string> names;
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!zip) return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) names.push_back(zip_get_name(zip, i, 0));
    zip_close(zip);
    return names;
}

// Reads the whole file as bytes, so the search for the pairing code also covers binary log
// content.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Builds the form with its data and app paths in a temporary folder, a running logger, the remote
// control wired to the fake transport, recording command targets and a captured mail sender.
class RemoteControlTest : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        // The logs folder exists before mlog::init is pointed at a log file inside it; the
        // remote-log tests later read this folder.
        fs::create_directories(root.dir() + "data/logs");
        form->appPathRef = root.dir() + "data/";
        form->appPathOrg = root.dir() + "app/";
        form->finishedFormActivated = true;
        mlog::init(core::fileFormatSettings(), root.dir() + "data/logs/20261201_1200_Pedalzon.log", "1000", false);
        // Every later step uses this pointer, so the test stops here if the form has no remote
        // control.
        remote = mainform::remote::remoteControl(*form);
        ASSERT_NE(remote, nullptr);
        // Called at every switch-on; each new FakeTransport shares the one fake state of the test.
        remote->makeTransport = [this] { return std::make_unique<FakeTransport>(fake); };
        // The targets are replaced, so commands write into calls instead of acting on the window.
        record(remote->targets);
        // The mail is only stored; its completion handler is kept, so the test decides when the
        // send ends and whether it failed.
        form->settingsHelp.sendEmail = [this](const mainform::MailRequest& m, std::function<void(bool, const std::string&)> done) {
            mails.push_back(m);
            mailDone = std::move(done);
        };
    }
    void TearDown() override {
        // The form goes first while the logger still exists; then the logger is freed and its
        // remote flag and config are reset, so no setting carries into the next test.
        form.reset();
        mlog::prepareFree();
        mlog::remoteLogging = false;
        mlog::setLoggingConfig("0000");
        ShellFormFixture::TearDown();
    }

    // Every command target writes "name(sender)" into calls.
    void record(mainform::remote::RemoteTargets& t) {
        // Each target gets a handler that records its own name and the sender's name, "-" for a
        // null sender, so a test sees which control the remote passed along.
        auto sender = [this](const char* name) {
            return [this, name](ui::Control* s) { calls.push_back(std::string(name) + "(" + (s ? s->name : "-") + ")"); };
        };
        // For targets called without a sender.
        auto plain = [this](const char* name) { return [this, name] { calls.push_back(name); }; };
        // Records "1" for rider 1 and "2" otherwise, so "ACTION|WATT|x|-5" is seen as going to
        // rider 2.
        t.changeWatt = [this](const std::string& change, bool r1) {
            calls.push_back("changeWatt(" + change + "," + (r1 ? "1" : "2") + ")");
        };
        t.stepForward = sender("stepForward");
        t.stepBackward = sender("stepBackward");
        t.forward = sender("forward");
        t.backward = sender("backward");
        t.play = sender("play");
        t.pause = sender("pause");
        t.stop = sender("stop");
        t.tiPlayerClick = sender("tiPlayerClick");
        t.tiTrainingsClick = sender("tiTrainingsClick");
        t.tiGPXClick = sender("tiGPXClick");
        t.tiVideoChatClick = sender("tiVideoChatClick");
        t.tiBrowserClick = sender("tiBrowserClick");
        // Also sets the form's fullscreen flag, so a command that checks it sees the change, as in
        // the GPX case that records leaving fullscreen, the click and entering again.
        t.displayFullScreen = [this](bool on) {
            calls.push_back(std::string("displayFullScreen(") + (on ? "1" : "0") + ")");
            form->inFullscreenMode = on;
        };
        t.mute = sender("mute");
        t.unmute = sender("unmute");
        t.volumeMinus10 = plain("volumeMinus10");
        t.volumeMinus1 = plain("volumeMinus1");
        t.volumePlus1 = plain("volumePlus1");
        t.volumePlus10 = plain("volumePlus10");
        t.questionYes = sender("questionYes");
        t.questionNo = sender("questionNo");
        t.questionOK = sender("questionOK");
        t.rider1Click = sender("rider1Click");
        t.rider2Click = sender("rider2Click");
    }

    // remoteOn is set before the call with a null sender, which applies the stored choice without
    // a question; the test stops if the fake server is not running.
    void switchOn() {
        form->remoteOn = true;
        form->groupRemote.activateRemoteControl(nullptr);
        ASSERT_TRUE(fake->active);
    }
    // The client is inserted before the connected event, so clientCount and broadcast already
    // include it when the control reacts.
    void connect(RemoteTransport::ClientId id) {
        fake->clients.insert(id);
        fake->events.connected(id);
    }
    // The client is removed before the disconnected event, matching stop in the fake.
    void leave(RemoteTransport::ClientId id) {
        fake->clients.erase(id);
        fake->events.disconnected(id);
    }
    // One ride display tick, a second after the last.
    void tick() {
        // tickTime counts days, so 1.5/86400 of a day is one and a half seconds, and each tick
        // lies later than the last.
        tickTime += 1.5 / 86400.0;
        form->rideDisplay.tickTime = tickTime;
        // Only this step of the ride display runs, which builds the status and sends it if needed.
        form->rideDisplay.step11SendRemoteInfo();
    }
    // The remote log's texts since the last call, without time and level.
    std::vector<std::string> remoteLog() {
        std::vector<std::string> out;
        // Each call returns only the lines since the previous call and keeps what follows " INFO
        // ", e.g. "<time> INFO Remote connection refused" gives "Remote connection refused"; a
        // line without " INFO " is kept whole.
        for (const std::string& line : mlog::drainRemoteMemoLines()) {
            const auto at = line.find(" INFO ");
            out.push_back(at == std::string::npos ? line : line.substr(at + 6));
        }
        return out;
    }
    template <class T>
    T& the(const char* name) {
        return control<T>(name);
    }

    testsupport::TempDir root{"pedalzon-remote"};
    // Created anew for each test and shared with every transport the test's control makes.
    std::shared_ptr<FakeState> fake = std::make_shared<FakeState>();
    RemoteControl* remote = nullptr;
    std::vector<std::string> calls;
    std::vector<mainform::MailRequest> mails;
    // Empty until a mail is sent, so the mail test asserts it is set before calling it.
    std::function<void(bool, const std::string&)> mailDone;
    // tick adds its step before use, so the first tick already lies past this value.
    TDateTime tickTime = 46000;
};

TEST_F(RemoteControlTest, SwitchOnListensOnLoopbackWithAStoredPairingCodeThatNoLogHolds) {
    the<ui::Control>("btWizardRemote").visible = true;
    switchOn();
    // With nothing stored, switch-on listens on port 5050, on loopback only and without an allowed
    // origin.
    EXPECT_EQ(fake->config.port, 5050);
    EXPECT_FALSE(fake->config.allowNetwork);
    EXPECT_EQ(fake->config.allowedOrigin, "");
    const std::string code = fake->config.pairingCode;
    ASSERT_EQ(code.size(), 8u);
    // Eight characters, each from the given alphabet, which has no I, O, 0 or 1.
    EXPECT_EQ(code.find_first_not_of("ABCDEFGHJKLMNPQRSTUVWXYZ23456789"), std::string::npos);
    // The new code is stored, so the next switch-on reuses it instead of making another.
    EXPECT_EQ(form->configList.getStringValue("RemotePairingCode", ""), code);
    EXPECT_TRUE(the<ui::Control>("lWizardIPInfo").visible);
    EXPECT_TRUE(the<ui::Control>("btWizardRemoteHelp").visible);
    EXPECT_EQ(the<ui::Label>("lWizardIPInfo").text, "127.0.0.1:5050  Code: " + code);
    EXPECT_EQ(the<ui::Image>("btWizardRemote").bitmapName, "RemoteOn");

    // A refused handshake is logged without its reason's details; the code is in no log.
    fake->events.refused("wrong pairing code");
    connect(1);
    // A ping, the help overlay and the log mail are further paths that write to the logs;
    // afterwards each file in the logs folder is searched for the code.
    remote->remoteReceived("ACTION|KEEPALIVE_PING");
    const auto lines = remoteLog();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Remote connection refused"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Connect remote TTMSFNCWebSocketConnection"), lines.end());
    remote->btWizardRemoteHelpClick(nullptr);
    remote->sendRemoteLogs();
    for (const auto& entry : fs::directory_iterator(root.dir() + "data/logs"))
        EXPECT_EQ(readFile(entry.path().string()).find(code), std::string::npos) << entry.path();

    // The same code at the next switch-on.
    form->groupRemote.activateRemoteControl(&the<ui::Control>("btWizardRemote"));
    EXPECT_FALSE(fake->active);
    form->groupRemote.activateRemoteControl(&the<ui::Control>("btWizardRemote"));
    // The code is read back from the config, so it stays the same across restarts.
    EXPECT_EQ(fake->config.pairingCode, code);
}

TEST_F(RemoteControlTest, StoredSettingsChooseThePortTheNetworkAndTheOrigin) {
    // Stored values replace the defaults; a stored port of 0 is passed on as 0.
    form->configList.storeIntValue("RemotePort", 0);
    form->configList.storeBooleanValue("RemoteAllowNetwork", true);
    form->configList.storeStringValue("RemoteAllowedOrigin", "http://app.test");
    form->configList.storeStringValue("RemotePairingCode", "ABCDEFGH");
    switchOn();
    EXPECT_EQ(fake->config.port, 0);
    EXPECT_TRUE(fake->config.allowNetwork);
    EXPECT_EQ(fake->config.allowedOrigin, "http://app.test");
    EXPECT_EQ(fake->config.pairingCode, "ABCDEFGH");
    // The network box restarts the server on loopback only.
    auto& box = the<ui::CheckBox>("cbRemoteAllowNetwork");
    box.setChecked(true);
    box.click();
    EXPECT_FALSE(box.isChecked());
    EXPECT_EQ(fake->starts, 2);
    EXPECT_FALSE(fake->config.allowNetwork);
    EXPECT_FALSE(form->configList.getBooleanValue("RemoteAllowNetwork", false)) << "stored as off";
    EXPECT_TRUE(fake->active);
}

// A failed start takes back every sign of being on: the flag, the info label, the button image and
// the stored and saved setting.
TEST_F(RemoteControlTest, ATakenPortShows3068AndSavesRemoteOff) {
    fake->failStart = true;
    auto& button = the<ui::Control>("btWizardRemote");
    button.visible = true;
    form->groupRemote.activateRemoteControl(&button);
    EXPECT_FALSE(form->remoteOn);
    EXPECT_FALSE(fake->active);
    EXPECT_FALSE(remote->remoteConnectionStarted);
    EXPECT_FALSE(the<ui::Control>("lWizardIPInfo").visible);
    EXPECT_EQ(the<ui::Image>("btWizardRemote").bitmapName, "RemoteOff");
    EXPECT_FALSE(form->configList.getBooleanValue("RemoteOn", true));
    // A config read fresh from the settings file shows the off value was written to disk, not only
    // held in memory.
    TConfigList saved;
    saved.read(form->appPathRef + "Pedalzon.pdzc");
    EXPECT_FALSE(saved.getBooleanValue("RemoteOn", true)) << "saved as off";
    const auto info = form->questions.takeInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_NE(info->text.find("Can´t activate Pedalzon-Connection to Remote-Control"), std::string::npos);
    const auto lines = remoteLog();
    // The log line carries the transport's error text followed by "false".
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "fncWebSocketServer.active: not possible - The bound address is already in use false"),
              lines.end());
}

TEST_F(RemoteControlTest, StartWithRemoteOnKeepsItOnAndTheButtonAsksFirst) {
    // The start applies the stored choice without a sender.
    switchOn();
    EXPECT_TRUE(form->remoteOn);
    // Applying the stored choice shows no info.
    EXPECT_FALSE(form->questions.takeInfo().has_value());

    // Off by the button without a question, on again only after Yes to 3083.
    auto& button = the<ui::Control>("btWizardRemote");
    // While on, a click switches off at once and only informs.
    remote->btWizardRemoteClick(&button);
    EXPECT_FALSE(form->remoteOn);
    const auto off = form->questions.takeInfo();
    ASSERT_TRUE(off.has_value());
    EXPECT_NE(off->text.find("You can´t control your Pedalzon-App"), std::string::npos);
    EXPECT_EQ(the<ui::Image>("btWizardRemote").bitmapName, "RemoteOff");

    // While off, a click only asks; remoteOn stays false until the answer.
    remote->btWizardRemoteClick(&button);
    EXPECT_FALSE(form->remoteOn);
    const auto question = form->questions.takeQuestion();
    ASSERT_TRUE(question.has_value());
    EXPECT_EQ(question->yes, 69);
    EXPECT_NE(question->text.find("PedalzonRemote-App"), std::string::npos);
    // Answering Yes: the question's yes code is set as the follow-up before processAnswerYes runs.
    form->modalFollowUpYes = question->yes;
    form->processAnswerYes(&button);
    EXPECT_TRUE(form->remoteOn);
    EXPECT_TRUE(fake->active);
    EXPECT_TRUE(form->configList.getBooleanValue("RemoteOn", false));
    const auto started = form->questions.takeInfo();
    ASSERT_TRUE(started.has_value());
    // The info after starting names the port the server listens on.
    EXPECT_NE(started->text.find("5050"), std::string::npos);
}

TEST_F(RemoteControlTest, FirstStatusAtTheNextTickThenOnlyChanges) {
    switchOn();
    // Without a client nothing is sent.
    tick();
    EXPECT_TRUE(fake->sent.empty()) << "nothing while no client is connected";
    connect(1);
    tick();
    ASSERT_EQ(fake->sent.size(), 1u);
    // rfind at position 0 tests for a prefix: client 1 got a text starting with "V3|".
    EXPECT_EQ(fake->sent[0].rfind("1:V3|", 0), 0u) << fake->sent[0];
    tick();
    EXPECT_EQ(fake->sent.size(), 1u) << "the same screen is sent once";
    // Toggling btPause changes the status text, so the next tick sends again.
    the<ui::Control>("btPause").enabled = !the<ui::Control>("btPause").enabled;
    tick();
    EXPECT_EQ(fake->sent.size(), 2u);
    EXPECT_GT(remote->remoteLastSended, 0);
    EXPECT_TRUE(remote->remoteLastSendedOK);
}

TEST_F(RemoteControlTest, TwoClientsOneLeavesSendingStopsSwitchingOffClosesBoth) {
    switchOn();
    connect(1);
    connect(2);
    tick();
    // One status text, one entry for each of the two clients.
    EXPECT_EQ(fake->sent.size(), 2u) << "both get the text";
    leave(1);
    // One client leaving stops sending, although client 2 is still in the fake's set.
    EXPECT_FALSE(form->groupRemote.sendRemoteInfo);
    the<ui::Control>("btPause").enabled = !the<ui::Control>("btPause").enabled;
    tick();
    EXPECT_EQ(fake->sent.size(), 2u) << "sending stops until a client connects";
    remote->remoteReceived("ACTION|KEEPALIVE_PING");
    // A ping is answered only by a broadcast, and none goes out while sending is stopped.
    EXPECT_EQ(fake->sent.size(), 2u) << "no client is taken as connected";
    connect(3);
    tick();
    // Clients 2 and 3 are both in the fake's set, so the tick adds two entries: 2 + 2 = 4.
    EXPECT_EQ(fake->sent.size(), 4u);
    remote->remoteReceived("ACTION|KEEPALIVE_PING");
    // The pong goes to both clients; the set order puts id 3 last.
    EXPECT_EQ(fake->sent.back(), "3:KEEPALIVE_PONG");

    // Switching off calls stop, which disconnects clients 2 and 3; with leave(1) that gives the
    // three disconnect lines checked below.
    form->groupRemote.activateRemoteControl(&the<ui::Control>("btWizardRemote"));
    EXPECT_FALSE(fake->active);
    EXPECT_TRUE(fake->clients.empty());
    EXPECT_FALSE(form->groupRemote.sendRemoteInfo);
    EXPECT_FALSE(remote->fncWebSocketConnection.has_value());
    const auto lines = remoteLog();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Disconnect remote TTMSFNCWebSocketConnection"), 3);
}

TEST_F(RemoteControlTest, CommandsCallTheirTargetsUnderTheirConditions) {
    // The video chat tab is hidden, so "ACTION|PAGE|VIDEOCHAT" calls nothing.
    for (const char* tab : {"tiPlayer", "tiTrainings", "tiGPX", "tiBrowser"}) the<ui::Control>(tab).visible = true;
    the<ui::Control>("tiVideoChat").visible = false;
    for (const char* b : {"btStepForward", "btStepBackward", "btForward", "btBackward", "btPlay", "btPause", "btStop"})
        the<ui::Control>(b).enabled = true;
    // The text sent, a setup run before it, the target calls expected and the log lines expected
    // after the received line.
    struct Case {
        std::string text;
        std::function<void(TPedalzonF&)> before;
        std::vector<std::string> calls;
        std::vector<std::string> log;  // after "Received Command: ..."
    };
    auto none = [](TPedalzonF&) {};
    // The result page's own reaction to the radio button stays out.
    auto shownResult = [](const char* name, bool checked) {
        return [name, checked](TPedalzonF& f) {
            auto* r = f.findChildAs<ui::RadioButton>(name);
            const auto keep = r->onChange;
            r->onChange = nullptr;
            r->setChecked(checked);
            r->onChange = keep;
        };
    };
    auto activate = [](const char* tab) {
        return [tab](TPedalzonF& f) { f.TabControl->setActiveTab(f.findChildAs<ui::TabItem>(tab)); };
    };
    // The table shows the rules: a rider other than "1" goes to rider 2, a disabled button blocks
    // its command, an already checked rider does nothing, the speaker words are matched exactly
    // ("SHIFTPLUS" does nothing), a lower-case "action" is unknown while a lower-case group is
    // silently ignored, and too few parts are logged as incomplete.
    const Case cases[] = {
        {"ACTION|WATT|1|+10", none, {"changeWatt(+10,1)"}, {}},
        {"ACTION|WATT|2|-5", none, {"changeWatt(-5,2)"}, {}},
        {"ACTION|WATT|x|-5", none, {"changeWatt(-5,2)"}, {}},
        {"ACTION|PLAY|STEPFORWARD", none, {"stepForward(btStepForward)"}, {}},
        {"ACTION|PLAY|STEPBACKWARD", none, {"stepBackward(btStepBackward)"}, {}},
        {"ACTION|PLAY|FORWARD", none, {"forward(btForward)"}, {}},
        {"ACTION|PLAY|BACKWARD", none, {"backward(btBackward)"}, {}},
        {"ACTION|PLAY|PLAY", none, {"play(btPlay)"}, {}},
        {"ACTION|PLAY|PAUSE", none, {"pause(btPause)"}, {}},
        {"ACTION|PLAY|STOP", none, {"stop(btStop)"}, {}},
        {"ACTION|PLAY|PAUSE", [](TPedalzonF& f) { f.findChild("btPause")->enabled = false; }, {}, {}},
        {"ACTION|PAGE|GPX", activate("tiPlayer"), {"tiGPXClick(tiGPX)"}, {}},
        {"ACTION|PAGE|GPX", activate("tiGPX"), {"displayFullScreen(1)"}, {}},
        {"ACTION|PAGE|GPX",
         [](TPedalzonF& f) {
             // From Trainings in fullscreen, the GPX command leaves fullscreen, clicks the GPX tab
             // and enters fullscreen again, hence the three calls.
             f.TabControl->setActiveTab(f.findChildAs<ui::TabItem>("tiTrainings"));
             f.inFullscreenMode = true;
         },
         {"displayFullScreen(0)", "tiGPXClick(tiGPX)", "displayFullScreen(1)"},
         {}},
        {"ACTION|PAGE|PLAYER", activate("tiGPX"), {"tiPlayerClick(tiPlayer)"}, {}},
        {"ACTION|PAGE|TRAINING", activate("tiGPX"), {"tiTrainingsClick(tiTrainings)"}, {}},
        {"ACTION|PAGE|BROWSER", activate("tiGPX"), {"tiBrowserClick(-)"}, {}},
        {"ACTION|PAGE|VIDEOCHAT", activate("tiGPX"), {}, {}},
        {"ACTION|PAGE|OTHER", activate("tiGPX"), {}, {}},
        {"ACTION|SPEAKER|MUTE", none, {"mute(btPlayLMute)"}, {}},
        {"ACTION|SPEAKER|UNMUTE", none, {"unmute(-)"}, {}},
        {"ACTION|SPEAKER|MINUSMINUS", none, {"volumeMinus10"}, {}},
        {"ACTION|SPEAKER|ShiftMinus", none, {"volumeMinus1"}, {}},
        {"ACTION|SPEAKER|ShiftPlus", none, {"volumePlus1"}, {}},
        {"ACTION|SPEAKER|PLUSPLUS", none, {"volumePlus10"}, {}},
        {"ACTION|SPEAKER|SHIFTPLUS", none, {}, {}},
        {"ACTION|QUESTION|YES", none, {"questionYes(btQuestionYes)"}, {}},
        {"ACTION|QUESTION|NO", none, {"questionNo(btQuestionNo)"}, {}},
        {"ACTION|QUESTION|OK", none, {"questionOK(btQuestionOK)"}, {}},
        {"ACTION|RIDER|1", shownResult("rbTrainingRider1X", false), {"rider1Click(rbTrainingRider1)"}, {}},
        {"ACTION|RIDER|1", shownResult("rbTrainingRider1X", true), {}, {}},
        {"ACTION|RIDER|2", shownResult("rbTrainingRider2X", false), {"rider2Click(rbTrainingRider2)"}, {}},
        {"ACTION|RIDER|x", shownResult("rbTrainingRider2X", true), {}, {}},
        {"action|PLAY|PLAY", none, {}, {"Unknown command"}},
        {"", none, {}, {"Unknown command"}},
        {"ACTION|play|PLAY", none, {}, {}},
        {"ACTION|PLAY", none, {}, {"Incomplete command: ACTION|PLAY"}},
        {"ACTION", none, {}, {"Incomplete command: ACTION"}},
        {"ACTION|WATT|1", none, {}, {"Incomplete command: ACTION|WATT|1"}},
    };
    // The log lines of the switch-on are drained, so each case sees only its own lines.
    switchOn();
    remoteLog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case starts from the same state: fullscreen off, btPause enabled, no calls and no
        // time of last receipt.
        form->inFullscreenMode = false;
        the<ui::Control>("btPause").enabled = true;
        c.before(*form);
        calls.clear();
        remote->remoteLastReceived = 0;
        remote->remoteReceived(c.text);
        EXPECT_EQ(calls, c.calls);
        // Unknown, empty and incomplete texts count too.
        EXPECT_GT(remote->remoteLastReceived, 0) << "every text counts as received";
        // E.g. "ACTION|PLAY" expects "Received Command: ACTION|PLAY" and then "Incomplete command:
        // ACTION|PLAY".
        std::vector<std::string> log = {"Received Command: " + c.text};
        log.insert(log.end(), c.log.begin(), c.log.end());
        EXPECT_EQ(remoteLog(), log);
    }
    // A page switch leaves the target page active.
    activate("tiPlayer")(*form);
    remote->remoteReceived("ACTION|PAGE|GPX");
    EXPECT_EQ(form->TabControl->activeTab()->name, "tiGPX");
}

// The base status each golden case changes; it has rider 1 shown, rider 2 hidden, a playlist at
// half volume and a browser page.
RemoteStatus normalScreen() {
    RemoteStatus s;
    s.language = "EN";
    s.play = true;
    s.stop = true;
    s.rider1.shown = true;
    s.rider1.name = "Anna";
    s.rider1.lapValue = "180";
    s.rider1.unit = "W";
    s.rider1.adjust = "true";
    s.playerVisible = true;
    s.trainingsVisible = true;
    s.trainingsActive = true;
    s.volume = 0.5;
    s.browserVisible = true;
    s.browserUrl = "https://example.org";
    return s;
}

TEST(RemoteStatusText, GoldenTextsOfBothVariants) {
    struct Case {
        const char* what;
        std::function<void(RemoteStatus&)> change;
        std::string expected;
    };
    // Pieces shared by the expected texts of the normal variant.
    const std::string head = "V3|EN|false|false|true|false|false|false|true|";
    const std::string pages = "true|false|false|false|true|true|";
    const std::string hidden2 = "false||false|true|";
    // The cases show the formatting: "name: value unit" for rider 1, no blank before rider 2's
    // unit, info and gear after "/", gears 0 and 22 left out, no unit with course data, "|"
    // removed from texts, volume 0.125 giving 12 (12.5 rounded half to even), "false" without a
    // playlist, and no page for a bare scheme or a hidden browser.
    const Case cases[] = {
        {"rider 2 hidden, name: value unit", [](RemoteStatus&) {},
         head + "true|Anna: 180 W|true|true|" + hidden2 + pages + "50|true|false|false|false|"},
        {"rider 2 without a blank before the unit, info and gear 21",
         [](RemoteStatus& s) {
             // Rider 2 starts as a copy of rider 1 and then differs in name, info, gear and
             // adjust.
             s.rider2 = s.rider1;
             s.rider2.name = "Ben";
             s.rider2.info = "3/5";
             s.rider2.virtGear = 21;
             s.rider2.adjust = "gear";
         },
         head + "true|Anna: 180 W|true|true|true|Ben: 180W/3/5/21|true|gear|" + pages + "50|true|false|false|false|"},
        {"gear 0 and 22 are not shown",
         [](RemoteStatus& s) {
             // Gear 22 for rider 1 and 0 for rider 2: neither shows in the text.
             s.rider1.virtGear = 22;
             s.rider2 = s.rider1;
             s.rider2.virtGear = 0;
         },
         head + "true|Anna: 180 W|true|true|true|Anna: 180W|true|true|" + pages + "50|true|false|false|false|"},
        {"course data: no unit; no lap value: name alone",
         [](RemoteStatus& s) {
             s.courseData = true;
             s.rider2 = s.rider1;
             // An empty lap value leaves the name alone, without ": ".
             s.rider2.lapValue.clear();
             s.rider2.adjust = "sim";
         },
         head + "true|Anna: 180|true|true|true|Anna|true|sim|" + pages + "50|true|false|false|false|"},
        {"\"|\" taken out of the name and the captions",
         [](RemoteStatus& s) {
             // "|" separates the fields, so it is removed from the name and the info.
             s.rider1.name = "An|na";
             s.rider1.info = "a|b";
         },
         head + "true|Anna: 180 W/ab|true|true|" + hidden2 + pages + "50|true|false|false|false|"},
        {"volume halves to even", [](RemoteStatus& s) { s.volume = 0.125; },
         head + "true|Anna: 180 W|true|true|" + hidden2 + pages + "12|true|false|false|false|"},
        {"no playlist", [](RemoteStatus& s) { s.volume.reset(); },
         head + "true|Anna: 180 W|true|true|" + hidden2 + pages + "false|true|false|false|false|"},
        {"scheme alone is no page", [](RemoteStatus& s) { s.browserUrl = "HTTPS://"; },
         head + "true|Anna: 180 W|true|true|" + hidden2 + pages + "50|false|false|false|false|"},
        {"a hidden browser has no page", [](RemoteStatus& s) { s.browserVisible = false; },
         head + "true|Anna: 180 W|true|true|" + hidden2 + pages + "50|false|false|false|false|"},
        {"question variant",
         [](RemoteStatus& s) {
             // The question variant has its own short form of flags, captions and styles; "N|o"
             // comes out as "No".
             s.question = true;
             s.yesVisible = s.noVisible = true;
             s.yesCaption = "Yes";
             s.okCaption = "OK";
             s.noCaption = "N|o";
             s.yesStyle = "ButtonCStyle_Pink";
             s.okStyle = "ButtonCStyle_Pink";
             s.noStyle = "ButtonCStyle_Grey";
         },
         "V3|EN|true|false|true|Yes|OK|No|ButtonCStyle_Pink|ButtonCStyle_Pink|ButtonCStyle_Grey"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoteStatus s = normalScreen();
        c.change(s);
        // Each case starts from a fresh base status, so the changes do not add up.
        EXPECT_EQ(mainform::remote::buildRemoteStatusText(s), c.expected);
    }
}

TEST_F(RemoteControlTest, StatusIsReadFromTheWindow) {
    auto* language = form->findChildAs<ui::ComboBox>("cbConfigLanguage");
    language->setItemIndex(language->indexOf("EN"));
    the<ui::Control>("pRider1").visible = false;
    the<ui::Control>("rRider1").visible = true;
    the<ui::Control>("pRider2").visible = false;
    the<ui::Control>("rRider2").visible = false;
    the<ui::Label>("lRider1Name").setText("Rider 1");
    the<ui::Label>("lRider1Value1Lap").setText("200");
    the<ui::Label>("lRider1Type1").setText("W");
    the<ui::Label>("lRider1Info1").setText("");
    the<ui::TextControl>("btQuickMinus25").setText("-25%");
    // No rider object, no virtual shifting, no playlist and this GPX value make the read status
    // have no volume and no course data.
    form->workoutRun.rider1 = nullptr;
    form->workoutRun.virtShift1 = false;
    form->workoutRun.useOfGPXData = -1;
    form->media.playListCount = [] { return 0; };
    const RemoteStatus s = mainform::remote::readRemoteStatus(*form);
    EXPECT_EQ(s.language, "EN");
    EXPECT_TRUE(s.rider1.shown);
    EXPECT_EQ(s.rider1.name, "Rider 1");
    EXPECT_EQ(s.rider1.lapValue, "200");
    EXPECT_EQ(s.rider1.adjust, "false") << "per cent by the quick button";
    EXPECT_FALSE(s.rider2.shown);
    EXPECT_FALSE(s.volume.has_value());
    EXPECT_FALSE(s.courseData);

    // With the question panel shown and OK hidden, the text takes the question form and carries a
    // grey style.
    form->pQuestion->visible = true;
    the<ui::Control>("btQuestionOK").visible = false;
    const std::string text = mainform::remote::buildRemoteStatusText(mainform::remote::readRemoteStatus(*form));
    EXPECT_EQ(text.rfind("V3|EN|true|false|true|", 0), 0u) << text;
    EXPECT_NE(text.find("|ButtonCStyle_Grey"), std::string::npos) << text;
}

TEST_F(RemoteControlTest, TheOverlayShowsAddressCodeAndBothStates) {
    switchOn();
    // The help button shows the overlay under the background panel and makes the background
    // visible.
    remote->btWizardRemoteHelpClick(nullptr);
    auto& overlay = the<ui::Control>("rRemoteHelp");
    EXPECT_TRUE(overlay.visible);
    EXPECT_EQ(overlay.parent(), form->rBackground);
    EXPECT_TRUE(form->rBackground->visible);
    EXPECT_EQ(the<ui::Label>("lRemoteIPInfo").text, "IP-Info: 127.0.0.1:5050   Code: " + fake->config.pairingCode);
    // Before any sending or receipt the labels show their starting texts and the KO image.
    EXPECT_EQ(the<ui::Label>("lRemoteSended").text, "Connection not started");
    EXPECT_EQ(the<ui::Label>("lRemoteReceived").text, "Nothing received (WebSocket)");
    EXPECT_EQ(the<ui::Image>("iRemoteReceived").bitmapName, "RemoteKO");
    EXPECT_FALSE(the<ui::Memo>("mRemote").lines.empty()) << "the remote log's lines";
    // Inside the overlay, below each other.
    const auto& memo = the<ui::Control>("mRemote");
    const auto& back = the<ui::Control>("btRemoteBack");
    // The memo ends above the back button, and the back button ends within the overlay's width.
    EXPECT_LE(memo.y + memo.height, back.y);
    EXPECT_LE(back.x + back.width, overlay.width);
    EXPECT_EQ(the<ui::Control>("btRemoteLogs").parent(), &overlay);

    // After one receipt and one tick with a client, displayRemoteStatus switches the labels to the
    // times of the last receipt and send.
    connect(1);
    remote->remoteReceived("ACTION|QUESTION|OK");
    tick();
    remote->displayRemoteStatus();
    EXPECT_EQ(the<ui::Label>("lRemoteReceived").text.rfind("Last received: ", 0), 0u);
    EXPECT_NE(the<ui::Label>("lRemoteReceived").text.find(" (WebSocket)"), std::string::npos);
    EXPECT_EQ(the<ui::Label>("lRemoteSended").text.rfind("Last send: ", 0), 0u);
    EXPECT_EQ(the<ui::Image>("iRemoteSended").bitmapName, "RemoteOK");

    // Back returns the overlay to the wizard, hides the background and moves the log button back
    // to the debug panel.
    remote->btRemoteBackClick(nullptr);
    EXPECT_FALSE(overlay.visible);
    EXPECT_EQ(overlay.parent(), form->pWizard);
    EXPECT_FALSE(form->rBackground->visible);
    EXPECT_EQ(the<ui::Control>("btRemoteLogs").parent(), form->pDebug);
}

TEST_F(RemoteControlTest, RemoteLogsAreZippedWithTheBugReportAndMailed) {
    // An older remote log, an unrelated log and a bug report; the archive holds both remote logs
    // and the report, but not other.log.
    std::ofstream(root.dir() + "data/logs/20261130_0900_PedalzonRemoteBase.log") << "old remote";
    std::ofstream(root.dir() + "data/logs/other.log") << "other";
    fs::create_directories(root.dir() + "app");
    std::ofstream(root.dir() + "app/bugreport.txt") << "report";
    switchOn();
    // The support address becomes the mail's recipient.
    TEMailUtils::settings.supportEmail = "support@example.org";
    remote->sendRemoteLogs();
    ASSERT_EQ(mails.size(), 1u);
    const std::string archive = form->appPathRef + "LogFiles.zip";
    EXPECT_EQ(mails[0].attachmentPaths, std::vector<std::string>{archive});
    EXPECT_EQ(mails[0].to, "support@example.org");
    EXPECT_EQ(mails[0].subject.rfind("PedalzonBaseRemote-Log-Files from ", 0), 0u);
    EXPECT_EQ(zipEntries(archive), (std::vector<std::string>{"20261130_0900_PedalzonRemoteBase.log",
                                                              "20261201_1200_PedalzonRemoteBase.log", "bugreport.txt"}));
    // The log button stays disabled while the mail is under way.
    EXPECT_FALSE(the<ui::Control>("btRemoteLogs").enabled);
    ASSERT_TRUE(mailDone);
    // A failed send enables the button again, deletes the archive and shows an error info.
    mailDone(false, "535 login failed");
    EXPECT_TRUE(the<ui::Control>("btRemoteLogs").enabled);
    EXPECT_FALSE(fs::exists(archive));
    const auto info = form->questions.takeInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_NE(info->text.find("Error during send of Remote-Logfiles."), std::string::npos);
}

// Runs the full start of the window instead of a prepared form.
class RemoteStartTest : public StartUpFixture {};

TEST_F(RemoteStartTest, AStartWithRemoteOnKeepsItOnAndListens) {
    prepareStart();
    // The stored settings turn the remote on with a fixed pairing code.
    writeSettings({{"RemoteOn", "true"}, {"AllowRemote", "true"}, {"RemotePairingCode", "ABCDEFGH"}});
    TPedalzonF& f = makeForm();
    auto fake = std::make_shared<FakeState>();
    // The fake transport is set before FormActivate, so the switch-on during the start uses it.
    mainform::remote::remoteControl(f)->makeTransport = [fake] { return std::make_unique<FakeTransport>(fake); };
    f.FormActivate();
    EXPECT_TRUE(f.remoteOn) << "the start applies the stored choice, it does not toggle it";
    EXPECT_TRUE(fake->active);
    EXPECT_EQ(fake->config.pairingCode, "ABCDEFGH");
    EXPECT_TRUE(control<ui::Control>("lWizardIPInfo").visible);
    EXPECT_EQ(control<ui::Image>("btWizardRemote").bitmapName, "RemoteOn");
    // Reset by hand, as this fixture lacks the teardown that resets it in RemoteControlTest.
    mlog::remoteLogging = false;
}

}  // namespace
