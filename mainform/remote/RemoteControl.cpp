/*
 * Connects the main window to a WebSocket remote app. It reads the window's controls into a
 * RemoteStatus and flattens that into bar-separated text, which is broadcast only when it has
 * changed. Bar-separated ACTION messages from the client go through a RemoteTargets table of
 * callbacks bound to the window. RemoteControl owns the transport and starts it with the
 * configured port, network flag, origin and a pairing code stored in the settings; the transport's
 * connect, disconnect and message events come back into its own handlers. A hidden holder control
 * added to the window owns the RemoteControl, so both end together, and attachRemoteControl wires
 * it into GroupRemote. A one-second timer refreshes the help overlay's send and receive status
 * while the overlay is open.
 */
#include "mainform/remote/RemoteControl.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <vector>

#include "core/FileUtils.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/PerformanceInfo.h"
#include "core/StringUtilsSystem.h"
#include "forms/EmailUtils.h"
#include "mainform/remote/GroupRemote.h"
#include "mainform/settings/MailRequest.h"
#include "mainform/settings/SupportMail.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "model/Rider.h"
#include "ride/Training.h"
#include "sensors/BluetoothLETrainer.h"
#include "ui/App.h"
#include "ui/Timer.h"

namespace fs = std::filesystem;

namespace mainform::remote {

namespace {

// Suffix added to each send and receive status line shown in the overlay.
constexpr const char* kTransportName = " (WebSocket)";

// Removes the field separator so that a free-text value cannot add or shift fields in the status
// text. For example, "a|b" becomes "ab".
std::string withoutBars(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '|'), s.end());
    return s;
}

// Wire form of booleans in the status text.
const char* flag(bool b) { return b ? "true" : "false"; }

// The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Splits at every bar and keeps empty fields, so the result has one more entry than there are bars
// and is never empty. "" gives {""}, "A||B" gives {"A","","B"}, and "ACTION|" gives {"ACTION",""}.
std::vector<std::string> splitFields(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = text.find('|', start);
        fields.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return fields;
}

// Builds name[: lap value[ unit]][/info][/gear]. The unit is left out for course data, and only
// rider 1 gets a space before it. Name "Ann", lap "210", unit "W", no info and gear 5 for rider 1
// without course data gives "Ann: 210 W/5". A gear of 0 or 22 is dropped.
std::string riderInfo(const RemoteRiderStatus& r, bool courseData, bool rider1) {
    std::string info = withoutBars(r.name);
    if (!r.lapValue.empty()) {
        info += ": " + withoutBars(r.lapValue);
        if (!courseData) info += (rider1 ? " " : "") + withoutBars(r.unit);
    }
    if (!r.info.empty()) info += "/" + withoutBars(r.info);
    if (r.virtGear >= 1 && r.virtGear <= 21) info += "/" + std::to_string(r.virtGear);
    return info;
}

// Always appends exactly four fields, so the fields after a rider keep their positions. A hidden
// rider gets fixed placeholder values, and its rider text is empty.
void appendRider(std::string& out, const RemoteRiderStatus& r, bool courseData, bool rider1) {
    if (!r.shown) {
        out += "false||false|true|";
        return;
    }
    out += "true|" + riderInfo(r, courseData, rider1) + "|true|" + withoutBars(r.adjust) + "|";
}

// Name lookups. A missing control reads as hidden, disabled or empty text instead of failing.
ui::Control* find(TPedalzonF& form, const char* name) { return form.findChild(name); }

bool shown(TPedalzonF& form, const char* name) {
    const ui::Control* c = form.findChild(name);
    return c && c->visible;
}

bool enabledControl(TPedalzonF& form, const char* name) {
    const ui::Control* c = form.findChild(name);
    return c && c->enabled;
}

std::string text(TPedalzonF& form, const char* name) {
    const auto* c = form.findChildAs<ui::TextControl>(name);
    return c ? c->text : std::string();
}

// True only when the tab control exists, has an active tab, and that tab has this name.
bool activeTab(TPedalzonF& form, const char* name) {
    return form.TabControl && form.TabControl->activeTab() && form.TabControl->activeTab()->name == name;
}

// Does nothing when findChildAs returns no control for the name.
void setLabel(TPedalzonF& form, const char* name, const std::string& value) {
    if (auto* label = form.findChildAs<ui::TextControl>(name)) label->setText(value);
}

void setImage(TPedalzonF& form, const char* name, const char* image) {
    if (auto* picture = form.findChildAs<ui::Image>(name)) picture->setBitmapName(image);
}

// A rider counts as shown if either of its two panels is visible; a hidden rider returns the
// defaults. The name comes from the run's rider object, otherwise from the label. Adjust mode is
// "gear" with virtual shifting, then "sim" when SIM mode is forced, then the rider's watt-adjust
// flag. Without a rider object it is "true" unless the quick-minus caption contains a percent
// sign.
RemoteRiderStatus readRider(TPedalzonF& form, bool rider1) {
    RemoteRiderStatus r;
    WorkoutRun& run = form.workoutRun;
    r.shown = shown(form, rider1 ? "pRider1" : "pRider2") || shown(form, rider1 ? "rRider1" : "rRider2");
    if (!r.shown) return r;
    const TRider* rider = rider1 ? run.rider1 : run.rider2;
    r.name = rider ? rider->name : text(form, rider1 ? "lRider1Name" : "lRider2Name");
    r.lapValue = text(form, rider1 ? "lRider1Value1Lap" : "lRider2Value1Lap");
    r.unit = text(form, rider1 ? "lRider1Type1" : "lRider2Type1");
    r.info = text(form, rider1 ? "lRider1Info1" : "lRider2Info1");
    const bool virtShift = rider1 ? run.virtShift1 : run.virtShift2;
    if (virtShift) {
        // The training and trainer are each loaded once, so the same object is both null-checked
        // and used. The gear stays at its default when either one is missing.
        if (const auto training = (rider1 ? run.trainingRider1 : run.trainingRider2).load())
            if (const auto trainer = training->getTrainerDevice()) r.virtGear = trainer->virtGear.load();
        r.adjust = "gear";
    } else if (rider) {
        r.adjust = (rider1 ? run.forceSIMMode1 : run.forceSIMMode2) ? "sim" : flag(rider->wattAdjustMode);
    } else {
        r.adjust = text(form, "btQuickMinus25").find('%') == std::string::npos ? "true" : "false";
    }
    return r;
}

// All timestamps in the status texts use this fixed day-first pattern and the form's format
// settings.
std::string nowText(TPedalzonF& form, TDateTime time) {
    return core::formatDateTime("dd.mm.yyyy hh:nn:ss", time, form.myFormatSettings);
}

}  // namespace

// Output starts "V3|language|". In question mode it then has nine fields with no trailing bar:
// three visibility flags, three captions and three styles. Otherwise each field ends with a bar:
// seven transport-button flags, four fields per rider, six tab flags, one volume field, two
// browser fields and two video-chat fields.
std::string buildRemoteStatusText(const RemoteStatus& s) {
    std::string out = "V3|" + withoutBars(s.language) + "|";
    if (s.question) {
        out += std::string(flag(s.yesVisible)) + "|" + flag(s.okVisible) + "|" + flag(s.noVisible) + "|";
        out += withoutBars(s.yesCaption) + "|" + withoutBars(s.okCaption) + "|" + withoutBars(s.noCaption) + "|";
        out += withoutBars(s.yesStyle) + "|" + withoutBars(s.okStyle) + "|" + withoutBars(s.noStyle);
        return out;
    }
    for (bool b : {s.stepBackward, s.backward, s.play, s.pause, s.forward, s.stepForward, s.stop})
        out += std::string(flag(b)) + "|";
    appendRider(out, s.rider1, s.courseData, true);
    appendRider(out, s.rider2, s.courseData, false);
    for (bool b : {s.playerVisible, s.playerActive, s.gpxVisible, s.gpxActive, s.trainingsVisible, s.trainingsActive})
        out += std::string(flag(b)) + "|";
    // Volume is sent as a whole percent. 0.456 becomes 45.6, rounded half-even to 46, and 1.2
    // would give 120, clamped to 100. With no volume this slot holds "false".
    if (s.volume)
        out += std::to_string(std::clamp<std::int64_t>(core::roundHalfEven(*s.volume * 100), 0, 100)) + "|";
    else
        out += "false|";
    const bool page = s.browserVisible && !s.browserUrl.empty() && lower(s.browserUrl) != "https://";
    out += std::string(flag(page)) + "|" + flag(s.browserActive) + "|";
    out += std::string(flag(s.videoChatVisible)) + "|" + flag(s.videoChatActive) + "|";
    return out;
}

// While the question panel is visible, only the language and the question buttons are read. Every
// other field keeps its default, which buildRemoteStatusText ignores in that mode.
RemoteStatus readRemoteStatus(TPedalzonF& form) {
    RemoteStatus s;
    // Language is empty when nothing is selected in the combo box.
    if (const auto* language = form.findChildAs<ui::ComboBox>("cbConfigLanguage"))
        s.language = language->itemIndex() >= 0 ? language->selectedText() : std::string();
    s.question = form.pQuestion && form.pQuestion->visible;
    if (s.question) {
        s.yesVisible = shown(form, "btQuestionYes");
        s.okVisible = shown(form, "btQuestionOK");
        s.noVisible = shown(form, "btQuestionNo");
        s.yesCaption = text(form, "btQuestionYes");
        s.okCaption = text(form, "btQuestionOK");
        s.noCaption = text(form, "btQuestionNo");
        // Each pointer targets a field of s, so the loop fills the three styles in place. A
        // missing button leaves its style empty.
        for (auto [name, style] : {std::pair{"btQuestionYes", &s.yesStyle}, {"btQuestionOK", &s.okStyle},
                                   {"btQuestionNo", &s.noStyle}})
            if (const ui::Control* c = form.findChild(name)) *style = c->styleLookup();
        return s;
    }
    s.stepBackward = enabledControl(form, "btStepBackward");
    s.backward = enabledControl(form, "btBackward");
    s.play = enabledControl(form, "btPlay");
    s.pause = enabledControl(form, "btPause");
    s.forward = enabledControl(form, "btForward");
    s.stepForward = enabledControl(form, "btStepForward");
    s.stop = enabledControl(form, "btStop");
    s.rider1 = readRider(form, true);
    s.rider2 = readRider(form, false);
    // Course data means useOfGPXData is zero or more. It decides whether riderInfo appends the
    // unit.
    s.courseData = form.workoutRun.useOfGPXData.load() >= 0;
    s.playerVisible = shown(form, "tiPlayer");
    s.playerActive = activeTab(form, "tiPlayer");
    s.gpxVisible = shown(form, "tiGPX");
    s.gpxActive = activeTab(form, "tiGPX");
    s.trainingsVisible = shown(form, "tiTrainings");
    s.trainingsActive = activeTab(form, "tiTrainings");
    // Volume is only set when playListCount has a value above zero; otherwise it stays empty and
    // is sent as "false".
    if (const auto count = form.media.playListCount(); count && *count > 0) s.volume = form.media.lastVolume;
    s.browserVisible = shown(form, "tiBrowser");
    s.browserUrl = text(form, "eBrowserUrl");
    s.browserActive = activeTab(form, "tiBrowser");
    s.videoChatVisible = shown(form, "tiVideoChat");
    s.videoChatActive = activeTab(form, "tiVideoChat");
    return s;
}

// Every callback captures the run or the form by reference, so the targets must not outlive the
// form. The RemoteControl that holds them is owned by a child control of that form.
RemoteTargets windowTargets(TPedalzonF& form) {
    RemoteTargets t;
    WorkoutRun& run = form.workoutRun;
    t.changeWatt = [&run](const std::string& change, bool isRider1) { run.remoteChangeWatt(change, isRider1); };
    t.stepForward = [&run](ui::Control* s) { run.doStepForward(s); };
    t.stepBackward = [&run](ui::Control* s) { run.doStepBackward(s); };
    t.forward = [&run](ui::Control* s) { run.doForward(s); };
    t.backward = [&run](ui::Control* s) { run.doBackward(s); };
    t.play = [&run](ui::Control* s) { run.btPlayClick(s); };
    t.pause = [&run](ui::Control* s) { run.btPauseClick(s); };
    t.stop = [&run](ui::Control* s) { run.btStopClick(s); };
    t.tiPlayerClick = [&form](ui::Control* s) { form.media.tiPlayerClick(s); };
    t.tiTrainingsClick = [&form](ui::Control* s) { form.rideHistory.tiTrainingsClick(s); };
    t.tiGPXClick = [&form](ui::Control* s) { form.tiGPXClick(s); };
    t.tiVideoChatClick = [&form](ui::Control* s) { form.tiVideoChatClick(s); };
    t.tiBrowserClick = [&form](ui::Control* s) { form.tiBrowserClick(s); };
    t.displayFullScreen = [&form](bool on) { form.displayFullScreen(on); };
    // The sound buttons' own handlers.
    t.mute = [&form](ui::Control* s) {
        // Runs the mute button's own click handler with the sender it was given. remoteReceived
        // passes the mute button itself.
        if (ui::Control* b = form.findChild("btPlayLMute"); b && b->onClick) b->onClick(s);
    };
    t.unmute = [&form](ui::Control*) {
        // Unmute passes no sender, whatever it receives. Both sound callbacks do nothing if the
        // button or its handler is missing.
        if (ui::Control* b = form.findChild("btPlayLUnmute"); b && b->onClick) b->onClick(nullptr);
    };
    t.volumeMinus10 = [&form] { form.media.remoteVolumeMinus10(); };
    t.volumeMinus1 = [&form] { form.media.remoteVolumeMinus1(); };
    t.volumePlus1 = [&form] { form.media.remoteVolumePlus1(); };
    t.volumePlus10 = [&form] { form.media.remoteVolumePlus10(); };
    t.questionYes = [&form](ui::Control* s) { form.btQuestionYesClick(s); };
    t.questionNo = [&form](ui::Control* s) { form.btQuestionNoClick(s); };
    t.questionOK = [&form](ui::Control* s) { form.btQuestionOKClick(s); };
    t.rider1Click = [&form](ui::Control* s) { form.rideHistory.rbTrainingRider1Click(s); };
    t.rider2Click = [&form](ui::Control* s) { form.rideHistory.rbTrainingRider2Click(s); };
    return t;
}

// ---------------------------------------------------------------- the remote control

RemoteControl::RemoteControl(TPedalzonF& form) : form_(form), remoteTimer_(std::make_unique<ui::Timer>("remoteTimer")) {
    // A replaceable factory that startServer calls on each start, so assigning another one changes
    // the transport used by the next start.
    makeTransport = [] { return platform::makeRemoteServer(); };
    targets = windowTargets(form);
    // Ticks once a second, but stays off until btWizardRemoteHelpClick opens the overlay.
    // btRemoteBackClick turns it off again.
    remoteTimer_->setInterval(1000);
    remoteTimer_->setEnabled(false);
    remoteTimer_->onTimer = [this](ui::Timer*) { displayRemoteStatus(); };
}

// Events are cleared before stopping, so disconnects raised by stop cannot call back into this
// object while it is being destroyed.
RemoteControl::~RemoteControl() {
    if (transport_) {
        transport_->setEvents({});
        transport_->stop();
    }
}

// Keeps the stored code only if it has exactly kPairingCodeLength characters, all from
// kPairingAlphabet. Otherwise a new code is made, stored and saved at once, so an empty or
// malformed value is replaced and later calls return the same code.
std::string RemoteControl::pairingCode() {
    std::string code = form_.configList.getStringValue("RemotePairingCode", "");
    const std::string alphabet = platform::kPairingAlphabet;
    const bool valid = code.size() == platform::kPairingCodeLength &&
                       code.find_first_not_of(alphabet) == std::string::npos;
    if (valid) return code;
    code = platform::makePairingCode();
    form_.configList.storeStringValue("RemotePairingCode", code);
    saveSettings();
    return code;
}

// Enables saving, then runs the settings save button's click handler with no sender.
void RemoteControl::saveSettings() {
    form_.settingsHelp.configSaveEnabled(1);
    form_.settingsHelp.btConfigSaveClick(nullptr);
}

bool RemoteControl::startServer() {
    platform::RemoteServerConfig config;
    const int port = form_.configList.getIntValue("RemotePort", 5050);
    // A port outside 0..65535 falls back to 5050; for example, 70000 or -1 gives 5050.
    config.port = static_cast<std::uint16_t>(port >= 0 && port <= 65535 ? port : 5050);
    config.allowNetwork = form_.configList.getBooleanValue("RemoteAllowNetwork", false);
    config.allowedOrigin = form_.configList.getStringValue("RemoteAllowedOrigin", "");
    std::string error;
    try {
        config.pairingCode = pairingCode();
        transport_ = makeTransport ? makeTransport() : nullptr;
        // Failures from pairingCode or the factory are caught into error and reported in the
        // failure log line below.
        if (!transport_) throw std::runtime_error("no websocket server");
    } catch (const std::exception& e) {
        error = e.what();
    }
    // Logged before every start attempt; a successful start then logs "active true".
    mlog::remoteInfo("fncWebSocketServer.active false");
    if (transport_) {
        platform::RemoteTransport::Events events;
        events.connected = [this](ClientId id) { fncWebSocketServerConnect(id); };
        events.disconnected = [this](ClientId id) { fncWebSocketServerDisconnect(id); };
        events.message = [this](ClientId id, const std::string& m) { fncWebSocketServerMessageReceived(id, m); };
        // A refusal is logged twice: a short line to the remote log and the reason to the general
        // log.
        events.refused = [](const std::string& reason) {
            mlog::remoteInfo("Remote connection refused");
            mlog::info("Remote connection refused: " + reason);
        };
        // Events are set before start, so handlers are in place before the first client can
        // connect.
        transport_->setEvents(std::move(events));
        if (transport_->start(config, error)) {
            mlog::remoteInfo("fncWebSocketServer.active true");
            return true;
        }
    }
    mlog::remoteInfo("fncWebSocketServer.active: not possible - " + error + " false");
    // On any failure no transport is kept, so later checks of transport_ see no server.
    transport_.reset();
    return false;
}

// Does nothing without a transport. The active state is logged before and after stop, and then the
// transport is released.
void RemoteControl::stopServer() {
    if (!transport_) return;
    mlog::remoteInfo(std::string("fncWebSocketServer.deactivate ") + flag(transport_->active()));
    // Closing runs the disconnect handler of each client.
    transport_->stop();
    mlog::remoteInfo(std::string("fncWebSocketServer.deactivated ") + flag(transport_->active()));
    transport_.reset();
}

void RemoteControl::setRemoteButton(bool on) {
    auto* button = form_.findChildAs<ui::Image>("btWizardRemote");
    if (!button) return;
    button->setBitmapName(on ? "RemoteOn" : "RemoteOff");
    button->hint = on ? translation::get(1435, "Remote-Control activated") : translation::get(1434, "Activate Remote-Control");
}

// Empty unless a transport is active. The address is loopback unless network access is allowed and
// a LAN address is found; the result is address:port.
std::string RemoteControl::listeningText() const {
    if (!transport_ || !transport_->active()) return {};
    std::string address = "127.0.0.1";
    if (form_.configList.getBooleanValue("RemoteAllowNetwork", false)) {
        const std::string lan = TStringUtils::getLocalIPAddress();
        if (!lan.empty()) address = lan;
    }
    return address + ":" + std::to_string(transport_->port());
}

// Changes nothing unless the label is visible. With no active server the label shows only the
// local IP; otherwise it shows address:port and the pairing code, which pairingCode may first
// create and save.
void RemoteControl::updateIpInfo() {
    ui::Control* info = find(form_, "lWizardIPInfo");
    if (!info || !info->visible) return;
    const std::string listening = listeningText();
    setLabel(form_, "lWizardIPInfo",
             listening.empty() ? TStringUtils::getLocalIPAddress() : listening + "  Code: " + pairingCode());
}

// A non-null sender means a user action: remoteOn is flipped and saved first. A null sender
// reapplies the current remoteOn without flipping it, as the network checkbox does after a failed
// restart. Turning on starts a server if none is active and rolls everything back if that fails;
// turning off stops the server. The info messages appear only when the sender is the wizard
// button.
void RemoteControl::activateRemoteControl(ui::Control* sender) {
    ui::Control* button = find(form_, "btWizardRemote");
    bool buttonUpdated = false;
    if (sender) {
        form_.remoteOn = !form_.remoteOn;
        saveSettings();
        if (!form_.remoteOn) {
            // buttonUpdated stops the end of this method from setting the off image a second time.
            setRemoteButton(false);
            buttonUpdated = true;
        }
    }
    auto showControls = [this](bool on) {
        if (ui::Control* help = find(form_, "btWizardRemoteHelp")) help->visible = on;
        if (ui::Control* info = find(form_, "lWizardIPInfo")) info->visible = on;
    };
    showControls(form_.remoteOn);
    // Switching off, the remote log takes the transports' ends before it stops.
    if (form_.remoteOn) mlog::remoteLogging = true;

    // Logging is switched on before the start lines so that they reach the remote log.
    if (form_.remoteOn) {
        remoteConnectionStarted = true;
        mlog::remoteInfo("Started PedalzonRemoteBase " + form_.versionStr + form_.versionBuild);
        // If uname fails, the line falls back to "Linux" with empty release and machine parts.
        utsname u{};
        const bool named = uname(&u) == 0;
        mlog::remoteInfo("OS-Name/Version    " + std::string(named ? u.sysname : "Linux") + " " +
                         (named ? u.release : "") + " " + TStringUtils::getWindowsBuild() + " (" +
                         (named ? u.machine : "") + ")");
        mlog::remoteInfo("Linux-Installer version");
        mlog::remoteInfo(sizeof(void*) == 8 ? "Linux (64-bit)" : "Linux (32-bit)");
        // A server that is already active is kept, so activating again does not restart it.
        if (!transport_ || !transport_->active()) {
            if (!startServer()) {
                // Undoes every effect of switching on and saves the off state before reporting the
                // error.
                form_.remoteOn = false;
                remoteConnectionStarted = false;
                saveSettings();
                showControls(false);
                mlog::remoteLogging = false;
                setRemoteButton(false);
                form_.showInfo(translation::get(3068, "Can´t activate Pedalzon-Connection to Remote-Control"), mtError);
                return;
            }
        }
        setRemoteButton(true);
        updateIpInfo();
        if (sender && sender == button)
            form_.showInfo(translation::get(2210, "You can start now PedalzonRemote on your smartphone and connect it with "
                                                  "this Pedalzon-instance: port 5050 and the pairing code shown beside "
                                                  "the remote button.|For a smartphone in your WLAN check \"Allow "
                                                  "devices in my network\" in the remote overlay (the help button beside "
                                                  "the remote button).|If the connection still fails, allow Pedalzon "
                                                  "(port 5050) in the firewall."),
                           mtInformation);
        return;
    }
    remoteConnectionStarted = false;
    // Records whether a server existed, so the goodbye message appears only when the button
    // actually stopped one.
    const bool switched = transport_ != nullptr;
    stopServer();
    mlog::remoteLogging = false;
    if (sender && sender == button && switched) {
        form_.showInfo(translation::get(2275, "You can´t control your Pedalzon-App by remote-app anymore. But you can "
                                              "activate the functionality again at anytime if you need it."),
                       mtInformation);
        return;
    }
    if (!buttonUpdated) setRemoteButton(false);
}

// Only clicks from the wizard button itself take effect. When remote control is on, the click
// switches it off directly. When it is off, the user is asked first, and the Yes answer registered
// in bindControls under the same question id switches it on.
void RemoteControl::btWizardRemoteClick(ui::Control* sender) {
    ui::Control* button = find(form_, "btWizardRemote");
    if (!sender || sender != button) return;
    if (form_.remoteOn) {
        activateRemoteControl(button);
        return;
    }
    form_.showQuestion(translation::get(3083, "Do you want to control Pedalzon by PedalzonRemote-App from your smartphone?"),
                       69, 0);
}

// ---------------------------------------------------------------- connections

void RemoteControl::fncWebSocketServerConnect(ClientId id) {
    // Only the latest client id is kept. Clearing lastRemoteStr makes the next doSendRemoteInfo
    // send the full status even if nothing changed.
    fncWebSocketConnection = id;
    lastRemoteStr.clear();
    form_.groupRemote.sendRemoteInfo = true;
    mlog::remoteInfo("Connect remote TTMSFNCWebSocketConnection");
}

void RemoteControl::fncWebSocketServerDisconnect(ClientId) {
    // Turns off status pushing through sendRemoteInfo and clears the stored id. doSendRemoteInfo
    // and the keepalive reply both need that id before they send.
    form_.groupRemote.sendRemoteInfo = false;
    fncWebSocketConnection.reset();
    mlog::remoteInfo("Disconnect remote TTMSFNCWebSocketConnection");
}

void RemoteControl::fncWebSocketServerMessageReceived(ClientId, const std::string& message) {
    // The server's events already run on the UI thread.
    remoteReceived(message);
}

// ---------------------------------------------------------------- commands

void RemoteControl::pageSwitch(const char* tab, const std::function<void(ui::Control*)>& handler, bool withSender) {
    // Ignored if the tab is missing or hidden, or if there is no tab control. Switching to another
    // tab leaves fullscreen for the change and restores it afterwards, and runs the tab's handler
    // with the tab item or null as sender. Asking for the tab that is already active toggles
    // fullscreen instead.
    auto* item = form_.findChildAs<ui::TabItem>(tab);
    if (!item || !item->visible || !form_.TabControl) return;
    if (form_.TabControl->activeTab() != item) {
        const bool full = form_.inFullscreenMode;
        if (full && targets.displayFullScreen) targets.displayFullScreen(false);
        form_.TabControl->setActiveTab(item);
        if (handler) handler(withSender ? item : nullptr);
        if (full && targets.displayFullScreen) targets.displayFullScreen(true);
        return;
    }
    if (targets.displayFullScreen) targets.displayFullScreen(!form_.inFullscreenMode);
}

// Messages have the form ACTION|command|arguments. Every message, valid or not, updates
// remoteLastReceived, which the overlay shows. splitFields never returns an empty vector, so f[0]
// always exists.
void RemoteControl::remoteReceived(const std::string& received) {
    remoteLastReceived = ui::App::now();
    mlog::remoteInfo("Received Command: " + received);
    const std::vector<std::string> f = splitFields(received);
    if (f[0] != "ACTION") {
        mlog::remoteInfo("Unknown command");
        return;
    }
    // complete(n) requires at least n fields and logs the whole message otherwise. For example,
    // "ACTION|PLAY" has two fields and fails complete(3).
    auto complete = [&](std::size_t n) {
        if (f.size() >= n) return true;
        mlog::remoteInfo("Incomplete command: " + received);
        return false;
    };
    if (!complete(2)) return;
    const std::string& command = f[1];
    auto call = [](const std::function<void(ui::Control*)>& fn, ui::Control* sender) {
        if (fn) fn(sender);
    };
    auto call0 = [](const std::function<void()>& fn) {
        if (fn) fn();
    };
    if (command == "WATT") {
        // Fields are WATT, rider, change. Rider "1" means rider 1 and any other value means rider
        // 2; the change text is passed on as it is. "ACTION|WATT|2|+10" hands "+10" to rider 2.
        if (complete(4) && targets.changeWatt) targets.changeWatt(f[3], f[2] == "1");
    } else if (command == "KEEPALIVE_PING") {
        // The reply is broadcast to all clients, and only while a client id is stored.
        if (fncWebSocketConnection && transport_) transport_->broadcast("KEEPALIVE_PONG");
    } else if (command == "PLAY") {
        if (!complete(3)) return;
        // Each row maps a remote word to the button that must be enabled and to the RemoteTargets
        // member to call through a pointer to member. The button is passed as sender. An unknown
        // word, or a disabled or missing button, makes the command do nothing.
        struct Row {
            const char* word;
            const char* button;
            std::function<void(ui::Control*)> RemoteTargets::*target;
        };
        static const Row rows[] = {{"STEPFORWARD", "btStepForward", &RemoteTargets::stepForward},
                                   {"STEPBACKWARD", "btStepBackward", &RemoteTargets::stepBackward},
                                   {"FORWARD", "btForward", &RemoteTargets::forward},
                                   {"BACKWARD", "btBackward", &RemoteTargets::backward},
                                   {"PLAY", "btPlay", &RemoteTargets::play},
                                   {"PAUSE", "btPause", &RemoteTargets::pause},
                                   {"STOP", "btStop", &RemoteTargets::stop}};
        for (const Row& row : rows) {
            if (f[2] != row.word) continue;
            ui::Control* button = find(form_, row.button);
            if (button && button->enabled) call(targets.*row.target, button);
            break;
        }
    } else if (command == "PAGE") {
        if (!complete(3)) return;
        // Page words are matched case-sensitively, and an unknown word is ignored. VIDEOCHAT and
        // BROWSER give their handlers a null sender.
        if (f[2] == "PLAYER")
            pageSwitch("tiPlayer", targets.tiPlayerClick, true);
        else if (f[2] == "TRAINING")
            pageSwitch("tiTrainings", targets.tiTrainingsClick, true);
        else if (f[2] == "GPX")
            pageSwitch("tiGPX", targets.tiGPXClick, true);
        else if (f[2] == "VIDEOCHAT")
            pageSwitch("tiVideoChat", targets.tiVideoChatClick, false);
        else if (f[2] == "BROWSER")
            pageSwitch("tiBrowser", targets.tiBrowserClick, false);
    } else if (command == "SPEAKER") {
        if (!complete(3)) return;
        // Matching is case-sensitive, so the mixed-case Shift words must arrive exactly as
        // written. Any other word is ignored.
        if (f[2] == "MUTE")
            call(targets.mute, find(form_, "btPlayLMute"));
        else if (f[2] == "MINUSMINUS")
            call0(targets.volumeMinus10);
        else if (f[2] == "ShiftMinus")
            call0(targets.volumeMinus1);
        else if (f[2] == "ShiftPlus")
            call0(targets.volumePlus1);
        else if (f[2] == "PLUSPLUS")
            call0(targets.volumePlus10);
        else if (f[2] == "UNMUTE")
            call(targets.unmute, nullptr);
    } else if (command == "QUESTION") {
        if (!complete(3)) return;
        // The question button is passed as sender whether it is visible or not, and an unknown
        // word does nothing.
        if (f[2] == "YES")
            call(targets.questionYes, find(form_, "btQuestionYes"));
        else if (f[2] == "NO")
            call(targets.questionNo, find(form_, "btQuestionNo"));
        else if (f[2] == "OK")
            call(targets.questionOK, find(form_, "btQuestionOK"));
    } else if (command == "RIDER") {
        if (!complete(3)) return;
        // Any value other than "1" selects rider 2. Nothing happens if that rider's X radio button
        // is already checked; otherwise the click handler runs with the plain radio button as
        // sender.
        const bool rider1 = f[2] == "1";
        const auto* shownRider = dynamic_cast<const ui::RadioButton*>(find(form_, rider1 ? "rbTrainingRider1X" : "rbTrainingRider2X"));
        if (shownRider && shownRider->isChecked()) return;
        call(rider1 ? targets.rider1Click : targets.rider2Click, find(form_, rider1 ? "rbTrainingRider1" : "rbTrainingRider2"));
    }
}

// ---------------------------------------------------------------- status text

void RemoteControl::doSendRemoteInfo() {
    // Rebuilds the status from the window on each call and sends it only when it differs from
    // lastRemoteStr, adding a timing entry when performanceInfo exists. lastRemoteStr is updated
    // before sending, so a failed broadcast is not repeated until the text changes or a client
    // connects. A broadcast that reaches zero clients counts as an error: remoteLastSendedOK turns
    // false and the message is kept for the overlay.
    const TDateTime begin = ui::App::now();
    auto entry = [this, begin](const char* name) {
        if (form_.performanceInfo) form_.performanceInfo->addEntry(name, begin, ui::App::now());
    };
    try {
        const std::string text = buildRemoteStatusText(readRemoteStatus(form_));
        if (text == lastRemoteStr) {
            entry("RemoteNoUpdate");
            return;
        }
        lastRemoteStr = text;
        // Without a stored client the text is still remembered, but nothing is sent and the send
        // time stays as it was.
        if (fncWebSocketConnection && transport_) {
            remoteLastSended = ui::App::now();
            if (transport_->broadcast(text) == 0) throw std::runtime_error("no client connected");
            remoteLastSendedOK = true;
        }
        entry("RemoteUpdate");
    } catch (const std::exception& e) {
        remoteLastSendedError = e.what();
        remoteLastSendedOK = false;
        entry("RemoteUpdateError");
        mlog::remoteInfo(std::string("Error during send remote update: ") + e.what());
    }
}

// ---------------------------------------------------------------- overlay

std::string RemoteControl::ipInfoText() const {
    // Lists each address of the active transport with its port, comma-separated. Without an active
    // server only the prefix is returned.
    std::string out = "IP-Info: ";
    if (transport_ && transport_->active()) {
        const std::string port = std::to_string(transport_->port());
        bool first = true;
        for (const std::string& address : transport_->addresses()) {
            if (!first) out += ",";
            out += address + ":" + port;
            first = false;
        }
    }
    return out;
}

// Centres the overlay at 70% of the window size, using xwidth and xheight when they are positive.
// A 1000×800 window gives a 700×560 overlay at 150,120. Children are placed in overlay
// coordinates: back button bottom-right, logs button bottom-left with its label between them, time
// top-right, IP line beside it, then the checkbox, the two status rows, and the memo filling the
// space above the logs button.
void RemoteControl::layoutOverlay() {
    auto* overlay = form_.findChild("rRemoteHelp");
    if (!overlay) return;
    const float W = form_.xwidth > 0 ? form_.xwidth : form_.width, H = form_.xheight > 0 ? form_.xheight : form_.height;
    const float w = 0.7f * W, h = 0.7f * H;
    overlay->setBounds((W - w) / 2, (H - h) / 2, w, h);
    auto c = [this](const char* name) { return form_.findChild(name); };
    ui::Control* back = c("btRemoteBack");
    ui::Control* logs = c("btRemoteLogs");
    ui::Control* logsLabel = c("lRemoteLogs");
    ui::Control* time = c("lRemoteTime");
    if (back) back->setPosition(w - back->width - 10, h - back->height - 40);
    if (logs) logs->setPosition(10, h - logs->height - 40);
    if (logsLabel && logs && back) {
        const float x = logs->x + logs->width + 10;
        // The width is clamped at zero, so a narrow overlay never gets a negative size.
        logsLabel->setBounds(x, back->y, std::max(0.0f, w - x - back->width - 20), logsLabel->height);
    }
    if (time) time->setPosition(w - time->width - 10, 5);
    if (ui::Control* ip = c("lRemoteIPInfo")) ip->setBounds(20, 5, w - 20 - (time ? time->width : 0) - 15, ip->height);
    if (ui::Control* network = c("cbRemoteAllowNetwork")) network->setBounds(20, 5 + 30, w - 25, network->height);
    if (ui::Control* t = c("lRemoteSendTitle")) t->setBounds(20, 60, w - 25, t->height);
    // Puts the icon at x 20 and the label 10 after the icon's right edge, or at x 30 without an
    // icon.
    auto row = [&](const char* image, const char* label, float y) {
        ui::Control* i = c(image);
        ui::Control* l = c(label);
        if (i) i->setPosition(20, y);
        if (l) {
            const float x = (i ? i->x + i->width : 20) + 10;
            l->setBounds(x, y, std::max(0.0f, w - 5 - x), l->height);
        }
    };
    row("iRemoteSended", "lRemoteSended", 110);
    if (ui::Control* t = c("lRemoteReceiveTitle")) t->setBounds(20, 170, w - 25, t->height);
    row("iRemoteReceived", "lRemoteReceived", 220);
    if (ui::Control* memo = c("mRemote")) {
        ui::Control* received = c("lRemoteReceived");
        // The memo starts 20 below the received label, or at 270 without it, and ends 20 above the
        // logs button, or above h-80 without it.
        const float y = (received ? received->y + received->height : 250) + 20;
        const float bottom = logs ? logs->y : h - 80;
        memo->setBounds(10, y, w - 20, std::max(0.0f, bottom - y - 20));
    }
}

// Needs both the overlay and the background panel. The logs button and label move into the
// overlay, and their first parent is kept in logsParent_ so btRemoteBackClick can put them back;
// opening twice keeps that first parent. Layout and one status refresh run before the overlay is
// shown, and then the timer keeps it current.
void RemoteControl::btWizardRemoteHelpClick(ui::Control*) {
    auto* overlay = form_.findChild("rRemoteHelp");
    if (!overlay || !form_.rBackground) return;
    // The log button and its text of the debug page come along while the overlay is open.
    if (ui::Control* logs = form_.findChild("btRemoteLogs")) {
        if (!logsParent_) logsParent_ = logs->parent();
        logs->setParent(overlay);
        if (ui::Control* label = form_.findChild("lRemoteLogs")) label->setParent(overlay);
    }
    if (auto* network = form_.findChildAs<ui::CheckBox>("cbRemoteAllowNetwork"))
        network->setChecked(form_.configList.getBooleanValue("RemoteAllowNetwork", false));
    form_.displayBackground();
    layoutOverlay();
    displayRemoteStatus();
    remoteTimer_->setEnabled(true);
    overlay->setParent(form_.rBackground);
    overlay->visible = true;
    overlay->bringToFront();
    form_.rBackground->visible = true;
}

// Reverses btWizardRemoteHelpClick. It hides the background and overlay, returns the overlay to
// the wizard panel and the log controls to their saved parent, and stops the timer.
void RemoteControl::btRemoteBackClick(ui::Control*) {
    auto* overlay = form_.findChild("rRemoteHelp");
    if (form_.rBackground) form_.rBackground->visible = false;
    if (!overlay) return;
    overlay->visible = false;
    if (form_.pWizard) overlay->setParent(form_.pWizard);
    if (logsParent_) {
        if (ui::Control* logs = form_.findChild("btRemoteLogs")) logs->setParent(logsParent_);
        if (ui::Control* label = form_.findChild("lRemoteLogs")) label->setParent(logsParent_);
        logsParent_ = nullptr;
    }
    remoteTimer_->setEnabled(false);
}

// Runs on each timer tick and when the overlay opens. Pending remote log lines are drained into
// the memo, which scrolls only if lines arrived. Sending has three states: nothing sent yet (time
// not positive), last send OK, or last send failed with its error. Receiving shows OK once
// anything has arrived.
void RemoteControl::displayRemoteStatus() {
    if (auto* memo = form_.findChildAs<ui::Memo>("mRemote")) {
        const std::vector<std::string> lines = mlog::drainRemoteMemoLines();
        for (const std::string& line : lines) memo->addLine(line);
        if (!lines.empty()) memo->scrollToEnd();
    }
    const TDateTime now = ui::App::now();
    setLabel(form_, "lRemoteTime", nowText(form_, now));
    const std::string transportName = kTransportName;
    if (remoteConnectionStarted) {
        if (remoteLastSended <= 0) {
            setImage(form_, "iRemoteSended", "RemoteUnknown");
            setLabel(form_, "lRemoteSended", translation::get(2706, "Connection not started"));
        } else if (remoteLastSendedOK) {
            setImage(form_, "iRemoteSended", "RemoteOK");
            setLabel(form_, "lRemoteSended",
                     translation::get(2719, "Last send") + ": " + nowText(form_, remoteLastSended) + transportName);
        } else {
            setImage(form_, "iRemoteSended", "RemoteKO");
            setLabel(form_, "lRemoteSended", translation::get(2720, "Send not possible") + ": " +
                                                 nowText(form_, remoteLastSended) + " " + remoteLastSendedError +
                                                 transportName);
        }
        if (remoteLastReceived > 0) {
            setImage(form_, "iRemoteReceived", "RemoteOK");
            setLabel(form_, "lRemoteReceived",
                     translation::get(2704, "Last received") + ": " + nowText(form_, remoteLastReceived) + transportName);
        } else {
            setImage(form_, "iRemoteReceived", "RemoteKO");
            setLabel(form_, "lRemoteReceived", translation::get(2705, "Nothing received") + transportName);
        }
    } else {
        setImage(form_, "iRemoteSended", "RemoteUnknown");
        setImage(form_, "iRemoteReceived", "RemoteUnknown");
        setLabel(form_, "lRemoteSended", translation::get(2706, "Connection not started"));
        setLabel(form_, "lRemoteReceived", translation::get(2706, "Connection not started"));
    }
    std::string ip = ipInfoText();
    // The code is added only while the server is active; pairingCode may create and save one.
    if (transport_ && transport_->active()) ip += "   Code: " + pairingCode();
    setLabel(form_, "lRemoteIPInfo", ip);
}

// ---------------------------------------------------------------- remote logs

void RemoteControl::sendRemoteLogs() {
    // Writes the current connection state to the remote log, then zips the log files and mails the
    // archive.
    mlog::remoteInfo(ipInfoText() + " [" + TStringUtils::getLocalIPAddress() + "]");
    if (remoteConnectionStarted) {
        if (remoteLastSended <= 0)
            mlog::remoteInfo("Send: Connection not started");
        else if (remoteLastSendedOK)
            mlog::remoteInfo("OK: Last send: " + nowText(form_, remoteLastSended));
        else
            mlog::remoteInfo("KO: Send not possible: " + nowText(form_, remoteLastSended) + " " + remoteLastSendedError);
        mlog::remoteInfo(remoteLastReceived > 0 ? "Last received: " + nowText(form_, remoteLastReceived)
                                                : std::string("KO: Nothing received"));
    } else {
        mlog::remoteInfo("Connection not started");
    }
    mlog::remoteInfo("Start to send mail");
    ui::Control* button = find(form_, "btRemoteLogs");
    ui::Control* label = find(form_, "lRemoteLogs");
    // The button and label stay disabled during zipping and mailing. They are enabled again on the
    // zip failure path, when sendEmail returns false, and in the mail callback.
    auto enable = [button, label](bool on) {
        if (button) button->enabled = on;
        if (label) label->enabled = on;
    };
    enable(false);
    const std::string archive = TFileUtils::adjustDir(form_.appPathRef) + "LogFiles.zip";
    setLabel(form_, "lRemoteLogs", translation::get(2710, "Zip logfiles"));
    // Lets the label change be processed before the file work that follows.
    ui::App::instance().processMessages();

    std::vector<std::string> files;
    const std::string logs = TFileUtils::adjustDir(form_.appPathRef) + "logs/";
    std::error_code ec;
    // The error-code overloads keep a missing logs folder or a read error from throwing; the loop
    // just ends. Only regular files whose names start with "20" and end with the remote log suffix
    // are taken, and sorting by path orders them by name.
    for (fs::directory_iterator it(logs, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string suffix = "_PedalzonRemoteBase.log";
        if (it->is_regular_file(ec) && name.rfind("20", 0) == 0 && name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    // Adds at most one bug report: the one in the logs folder if present, otherwise the one in
    // appPathOrg.
    for (const std::string& report : {logs + "bugreport.txt", TFileUtils::adjustDir(form_.appPathOrg) + "bugreport.txt"}) {
        if (fs::is_regular_file(report, ec)) {
            files.push_back(report);
            break;
        }
    }
    try {
        // If zipping throws, the failure is logged, the controls are enabled again and an error is
        // shown without trying to mail.
        mainform::support::zipFiles(archive, files);
    } catch (const std::exception& e) {
        mlog::remoteInfo(std::string("Zip not possible: ") + e.what());
        setLabel(form_, "lRemoteLogs", translation::get(2711, "Send logfiles"));
        enable(true);
        form_.showInfo(translation::get(2643, "Error during send of Remote-Logfiles."), mtError);
        return;
    }
    mlog::remoteInfo("Zipped files");
    setLabel(form_, "lRemoteLogs", translation::get(2711, "Send logfiles"));
    ui::App::instance().processMessages();
    mlog::remoteInfo("Try to send Remote-Mail");

    mainform::MailRequest mail;
    mail.to = TEMailUtils::settings.supportEmail;
    mail.replyTo = form_.connections.getRider1OrDefaultEmail();
    mail.subject = "PedalzonBaseRemote-Log-Files from " + mainform::support::getSenderInformation(form_) + " " +
                   form_.versionStr + form_.versionBuild;
    mail.htmlBody = "Log-Files";
    mail.attachmentPaths = {archive};
    TPedalzonF& form = form_;
    // The callback deletes the archive and enables the controls again whatever the result. It
    // captures the form and a copy of the archive path, not this.
    const bool sent = form_.settingsHelp.sendEmail(mail, [&form, archive, enable](bool ok, const std::string& error) {
        std::error_code removeError;
        fs::remove(archive, removeError);
        enable(true);
        setLabel(form, "lRemoteLogs", translation::get(2711, "Send logfiles"));
        if (!ok) mlog::remoteInfo("Remote-Mail not sent: " + error);
        form.showInfo(ok ? translation::get(2642, "Remote log files send, please also send this in the PedalzonRemote "
                                                  "app, so that we can keep both log files against each other.")
                         : translation::get(2643, "Error during send of Remote-Logfiles."),
                      ok ? mtInformation : mtError);
    });
    if (!sent) {
        enable(true);
        mlog::remoteInfo("Remote-Mail not sent: no mail sender");
    }
}

// ---------------------------------------------------------------- binding

void RemoteControl::bindControls() {
    // Connects the window's controls to this object; attachRemoteControl calls it once.
    if (ui::Control* button = find(form_, "btWizardRemote"))
        button->onClick = [this](ui::Control* sender) { btWizardRemoteClick(sender); };
    if (auto* help = form_.findChildAs<ui::Image>("btWizardRemoteHelp")) {
        help->setBitmapName("HelpDark");
        help->onClick = [this](ui::Control* sender) { btWizardRemoteHelpClick(sender); };
        // The help icon swaps to its hover image on enter and back on leave.
        help->onMouseEnter = [help](ui::Control*) { help->setBitmapName("HelpHoverDark"); };
        help->onMouseLeave = [help](ui::Control*) { help->setBitmapName("HelpDark"); };
    }
    if (ui::Control* back = find(form_, "btRemoteBack"))
        back->onClick = [this](ui::Control* sender) { btRemoteBackClick(sender); };
    for (const char* name : {"btRemoteLogs", "lRemoteLogs"})
        if (ui::Control* c = find(form_, name)) c->onClick = [this](ui::Control*) { sendRemoteLogs(); };
    if (auto* network = form_.findChildAs<ui::CheckBox>("cbRemoteAllowNetwork")) {
        // The choice is stored and saved at once. Only a running server is restarted, so it
        // listens on the new addresses. If the restart fails, activateRemoteControl(nullptr)
        // reapplies the still-on setting, tries to start again, and switches everything off if
        // that fails too.
        network->onClick = [this, network](ui::Control*) {
            form_.configList.storeBooleanValue("RemoteAllowNetwork", network->isChecked());
            saveSettings();
            // A running server listens again on the chosen addresses.
            if (form_.remoteOn && transport_) {
                stopServer();
                if (!startServer()) {
                    activateRemoteControl(nullptr);
                } else {
                    updateIpInfo();
                    displayRemoteStatus();
                }
            }
        };
    }
    // Yes to the question from btWizardRemoteClick switches on with the wizard button as sender,
    // so the connection instructions appear.
    form_.registerAnswer({69}, mainform::Answer::Yes,
                         [this](ui::Control*, int) { activateRemoteControl(find(form_, "btWizardRemote")); });
}

namespace {

// Holds the remote control so that it ends with the window.
class RemoteControlHolder : public ui::Control {
public:
    // Hidden and not hit-testable, so it never paints or takes clicks.
    RemoteControlHolder() : ui::Control("remoteControlState", ui::Kind::Control) {
        visible = false;
        hitTest = false;
    }
    std::unique_ptr<RemoteControl> remote;
};

}  // namespace

// Finds the holder by its fixed name; returns null before attachRemoteControl has run.
RemoteControl* remoteControl(TPedalzonF& form) {
    auto* holder = form.findChildAs<RemoteControlHolder>("remoteControlState");
    return holder ? holder->remote.get() : nullptr;
}

// A second call finds the existing holder and returns. The GroupRemote callbacks capture the raw
// pointer, which stays valid while the holder lives in the window.
void attachRemoteControl(TPedalzonF& form) {
    if (remoteControl(form)) return;
    auto* holder = form.add<RemoteControlHolder>();
    holder->remote = std::make_unique<RemoteControl>(form);
    RemoteControl* remote = holder->remote.get();
    remote->bindControls();
    GroupRemote& group = form.groupRemote;
    group.activateRemoteControl = [remote](ui::Control* sender) { remote->activateRemoteControl(sender); };
    group.doSendRemoteInfo = [remote] { remote->doSendRemoteInfo(); };
}

}  // namespace mainform::remote
