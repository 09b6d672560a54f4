#pragma once
// Remote control of the window by the remote app: the websocket server switched on and off
// with the start page's button, the commands the app sends, the status text it gets about
// once a second while connected, the status overlay and the mail of the remote logs. Held by
// a hidden control of the window (remoteControl(form)); it fills the group part's hooks.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/Clock.h"
#include "platform/remote/RemoteServer.h"

class TPedalzonF;
class GroupRemote;
namespace ui {
class Control;
class Timer;
}  // namespace ui

namespace mainform::remote {

// What the window shows, as the status text reports it (read on the UI thread).
struct RemoteRiderStatus {
    bool shown = false;
    std::string name;
    std::string lapValue;  // the lap-value label
    std::string unit;      // the unit label
    std::string info;      // the info label
    int virtGear = 0;      // the trainer's virtual gear while shifting virtually, else 0
    std::string adjust = "true";  // "gear", "sim", "true" (watts) or "false" (per cent)
};

struct RemoteStatus {
    std::string language;
    bool stepBackward = false, backward = false, play = false, pause = false, forward = false, stepForward = false,
         stop = false;
    RemoteRiderStatus rider1, rider2;
    bool courseData = false;  // the workout uses course data: no unit after the lap value
    bool playerVisible = false, playerActive = false;
    bool gpxVisible = false, gpxActive = false;
    bool trainingsVisible = false, trainingsActive = false;
    std::optional<double> volume;  // none: no playlist, or an empty one
    bool browserVisible = false, browserActive = false;
    std::string browserUrl;
    bool videoChatVisible = false, videoChatActive = false;

    bool question = false;  // the question panel is shown
    bool yesVisible = false, okVisible = false, noVisible = false;
    std::string yesCaption, okCaption, noCaption;
    std::string yesStyle, okStyle, noStyle;
};

// "V3|..." with 28 fields and a closing "|", or the 11 fields of a shown question. "|" is
// taken out of every copied text so that the fields stay in place.
std::string buildRemoteStatusText(const RemoteStatus& status);
RemoteStatus readRemoteStatus(TPedalzonF& form);

// The operations the commands call; by default the window's own (hooks where their part is
// still one).
struct RemoteTargets {
    std::function<void(const std::string& change, bool isRider1)> changeWatt;
    std::function<void(ui::Control* sender)> stepForward, stepBackward, forward, backward, play, pause, stop;
    std::function<void(ui::Control* sender)> tiPlayerClick, tiTrainingsClick, tiGPXClick, tiVideoChatClick,
        tiBrowserClick;
    std::function<void(bool on)> displayFullScreen;
    std::function<void(ui::Control* sender)> mute, unmute;
    std::function<void()> volumeMinus10, volumeMinus1, volumePlus1, volumePlus10;
    std::function<void(ui::Control* sender)> questionYes, questionNo, questionOK;
    std::function<void(ui::Control* sender)> rider1Click, rider2Click;
};
RemoteTargets windowTargets(TPedalzonF& form);

class RemoteControl {
public:
    explicit RemoteControl(TPedalzonF& form);
    ~RemoteControl();
    RemoteControl(const RemoteControl&) = delete;
    RemoteControl& operator=(const RemoteControl&) = delete;

    using ClientId = platform::RemoteTransport::ClientId;

    // Makes the server at each switch-on; tests put a recording fake here.
    std::function<std::unique_ptr<platform::RemoteTransport>()> makeTransport;
    RemoteTargets targets;

    // ---- State shared by the commands, the status text and the overlay
    bool remoteConnectionStarted = false;
    std::string lastRemoteStr;
    // The client that connected last; none after any disconnect.
    std::optional<ClientId> fncWebSocketConnection;
    TDateTime remoteLastReceived = 0;
    TDateTime remoteLastSended = 0;
    bool remoteLastSendedOK = false;
    std::string remoteLastSendedError;

    platform::RemoteTransport* transport() const { return transport_.get(); }

    // nullptr: applies remoteOn; a sender: toggles it, saves, applies.
    void activateRemoteControl(ui::Control* sender);
    void remoteReceived(const std::string& received);
    // Builds the status text and sends it when it changed (UI thread, tick step 11).
    void doSendRemoteInfo();
    void btWizardRemoteClick(ui::Control* sender);
    void btWizardRemoteHelpClick(ui::Control* sender);
    void btRemoteBackClick(ui::Control* sender);
    void displayRemoteStatus();
    void sendRemoteLogs();

    void fncWebSocketServerConnect(ClientId id);
    void fncWebSocketServerDisconnect(ClientId id);
    void fncWebSocketServerMessageReceived(ClientId id, const std::string& message);

    // "address:port" of the listening server (the network address when the network is
    // allowed), empty while off.
    std::string listeningText() const;
    // The installation's pairing code, made and stored on first use.
    std::string pairingCode();

    // Binds the start page's and the overlay's controls (after the form file is loaded).
    void bindControls();

private:
    bool startServer();
    void stopServer();
    void saveSettings();
    void setRemoteButton(bool on);
    void updateIpInfo();
    void layoutOverlay();
    void pageSwitch(const char* tab, const std::function<void(ui::Control*)>& handler, bool withSender);
    std::string ipInfoText() const;

    TPedalzonF& form_;
    std::unique_ptr<platform::RemoteTransport> transport_;
    std::unique_ptr<ui::Timer> remoteTimer_;
    ui::Control* logsParent_ = nullptr;
};

// Makes the window's remote control (after the form file is loaded), binds its controls and
// fills the group part's remote hooks.
void attachRemoteControl(TPedalzonF& form);
// The window's remote control; null before attachRemoteControl.
RemoteControl* remoteControl(TPedalzonF& form);

}  // namespace mainform::remote
