#pragma once
// Connections: the rider page and its device search. It owns the page's controls
// (pConnections, pConnections1/2, sgDevices, the slot combos and buttons, Search New,
// Reconnect All, Reconnect Some, Save Connections, the trainer setup panel) and their state
// (found devices, the reconnect list, the connection timer, profiles). It hands found devices
// to the sensor intake for binding and calls the run (devices to connect first), the ride
// display and the settings part.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "mainform/shell/FormPart.h"
#include "platform/ble/Central.h"

#include <atomic>
#include <cstdint>

class TRider;
class TRiderGrid;
class TTraining;
class TTrainingResult;
class TDevice;
enum class TDeviceType;
class TfSensorSelector;
class TSensorSelectorHost;

namespace mainform {

// One of the twelve device slots of the rider page, with the names of its controls.
struct ConnectionSlot {
    const char* tag;        // "1", "2", "1II", "2II"
    int rider;              // 1 or 2
    TDeviceType kind;
    const char* riderBox;   // cbConnectionsRider<n>
    const char* slotBox;    // the slot's check box
    const char* label;      // holds the slot's device identifier
    const char* combo;      // the slot's combo edit (the first power slot's for Power-II)
    const char* button;     // the slot's Search New button
    const char* statusLabel;
    bool second;            // Power-II or RPM-II
};

// A search target of cbConnectionsSearchFor.
struct SearchTarget {
    const char* entry;
    const char* button;
    int hintId;
    const char* combo;  // none for the second power slots
    TDeviceType kind;
};

const std::vector<SearchTarget>& searchTargets();

// One of the ten slot Search New buttons with what it works on.
struct SlotButtonInfo {
    const char* button;
    TDeviceType kind;
    int rider;
    bool second;         // the RPM-II button
    int target;          // its search target
    int selectorKind;    // the sensor selector's kind for an RPM-class button
    const char* label;   // the slot's identifier label
    const char* label2;  // the second power label
};
const std::vector<SlotButtonInfo>& slotButtons();
// The service UUIDs a search can seek.
namespace services {
ble::Uuid heartRate();
ble::Uuid speedCadence();
ble::Uuid cyclingPower();
ble::Uuid fitnessMachine();
ble::Uuid tacx();
ble::Uuid cycleOps();
ble::Uuid bkool();
ble::Uuid nordicUart();
ble::Uuid core();
ble::Uuid shimano();
ble::Uuid trainRed();
ble::Uuid moxy();
}  // namespace services

}  // namespace mainform

class Connections : public mainform::FormPart {
public:
    explicit Connections(TPedalzonF& form);
    ~Connections() override;
    // Binds the rider page's search, reconnect, save and slot combo events.
    void bindControls() override;

    // The periodic connection work, run by the tool timer tick.
    mainform::Hook<void(ui::Control* sender)> bleTimerTimer;
    mainform::Hook<void(ui::Control* sender, bool flag)> arrangeConnectionsPage;
    mainform::Hook<void(ui::Control* sender)> myResizeConnections;

    // ---- Buttons of the rider page
    mainform::Hook<void(ui::Control* sender)> btConnectionsBPM1ReconnectClick;
    mainform::Hook<void(ui::Control* sender)> btConnectionsDeleteRiderClick;
    mainform::Hook<void(ui::Control* button)> btConnectionsMore1Click;
    mainform::Hook<void(ui::Control* sender)> btConnectionsNewRiderClick;
    mainform::Hook<void(ui::Control* sender)> btConnectionsReconnectAllClick;
    mainform::Hook<void(ui::Control* sender)> btConnectionsSaveClick;
    mainform::Hook<void(ui::Control* sender)> btConnectionsSearchNewClick;
    mainform::Hook<void(ui::Control* sender)> btConnectionsSetupBackClick;
    mainform::Hook<void(ui::Control* sender)> inputFirstUserProfile;
    // Takes the device chosen in a slot's combo for that slot.
    mainform::Hook<void(ui::Control* combo)> eConnectionsBPM1ClosePopup;

    // ---- Devices and riders
    mainform::Hook<void()> continueReconnectAll;
    // May throw; the caller logs it.
    mainform::Hook<void(ui::Control* sender)> disconnectDevices;
    mainform::Hook<void()> FillConnectionsCombos;
    mainform::Hook<void()> fillDevicesGrid;
    mainform::Hook<void()> fillProfilesGrid;
    mainform::Hook<void()> fillSearchFoundsCombo;
    // Scope 0 power and heart rate, 1 power, 2 heart rate.
    mainform::Hook<void(TRider* rider, bool isRider1, int scope)> setDefaultRiderZones;

    // ---- Zones read from a training platform
    // Queues the question whether to take the rider's platform zones over, once per new set
    // (the one-line form is kept in platformZonesStr), and saves.
    void askPlatformZonesImport(TRider* rider, const std::string& title);
    // The summary lines of the question: "|FTP : 250 (Z1<=130, ...)" and "|BPM (max.) : ...".
    static std::string platformZonesSummary(const TRider& rider);
    // Takes the rider's platform thresholds and zones over into its fields and zone lists.
    void takeOverPlatformZones(TRider* rider, bool isRider1, const std::string& scope);

    // ---- State the shell reads and sets
    // 1: the next Search New starts without asking (and clears it).
    int searchNewQuestion = 0;

    // ---- Read by the page clicks
    // The number of riders in the riders list.
    int getRiderCount() const;

    // ---- Read by the question panel
    // The active riders of the riders list (not owned).
    TRider* rider1 = nullptr;
    TRider* rider2 = nullptr;

    // ---- Sensor value percentage and zone colour
    // Writes a value's current, lap and total cells with the zone colours of the value
    // against its targets (power 0, cadence 1, heart rate 2). Any thread.
    void displaySensorValuePercent(TRiderGrid& grid, const TTraining* ride, const TTrainingResult& result,
                                   int column, std::int32_t curTarget, std::int32_t lapTarget);
    // The zone colour of a rounded percentage of the target.
    static std::uint32_t zoneColor(std::int64_t percent);
    // The group-session grid is shown (set by the group session on the UI thread).
    std::atomic<bool> groupSessionGridShown{false};

    // ---- Device search (Search New)
    void btConnectionsSearchNewClickImpl(ui::Control* sender);
    bool checkExistingDevicesBeforeSearch(ui::Control* sender, int target, int followUp);
    bool waitForBluetoothEnabled();
    void resetSlotSearchButton(ui::Control* sender);
    bool selectFoundDeviceInSlotCombo(ui::Control* combo);
    void resetSearchState(bool full);
    void lConnectionsDiscoveryMsClick(ui::Control* sender);
    void lConnectionsDiscoveryMsWaitClick(ui::Control* sender);
    // The search target chosen in cbConnectionsSearchFor (-1: none).
    int searchTarget() const;
    // Waits between two tries of switching Bluetooth on (tests replace it).
    std::function<void(int ms)> bluetoothWait;
    // Search targets already asked about in this run: " n " each.
    std::string checkedNewBLE;
    ui::Control* modalResultObject = nullptr;

    // ---- Intake of found devices (UI thread; the form hands the event over)
    void processNewDevice(const std::string& identifier, const std::string& deviceName, int deviceIndex);
    // The UUID of the discovery that last saw lastDeviceIdentifier.
    ble::Uuid lastDeviceIdentifierUUID;

    // ---- Connection timer
    void bleTimerTimerImpl(ui::Control* sender);
    void addConnectionProgress(int n, const std::string& text);
    void animateButtonDots(ui::Control* button, const std::string& base);
    std::string getSlotDeviceName(ui::Control* combo, ui::Control* label);
    // The slot's device name with its kind in front (kind 0 heart rate, 1 cadence, 2 power,
    // 3 trainer), as the check before a run lists it.
    std::string getSlotDeviceText(int kind, ui::Control* combo, ui::Control* label);
    void removeKnownFromSkipped();
    // The names of the devices still missing in a Reconnect All run, and their count.
    std::string collectMissingDevices(int& count);
    bool antPlusSearchActivated = false;

    // ---- Continuation and finish
    void continueReconnectAllImpl();
    std::string getSearchedDevicesText(const ble::Uuid& uuid);
    // Any thread; the work runs on the UI thread.
    void finishConnectionsReconnect(const std::string& caption);

    // ---- Reconnect All
    void btConnectionsReconnectAllClickImpl(ui::Control* sender);
    bool hideConnectionInfoThisRun = false;
    // Ride display ticks since the last connection action (the display counts them).
    std::atomic<std::int32_t> lastConCounter{0};

    // ---- Slot combos and the found-devices combo
    void FillConnectionsCombosImpl();
    void fillSearchFoundsComboImpl();
    // Shows or hides the controls of the slot rows (the rider page reuses it).
    void arrangeSlotRows();
    bool doFillConnectionCombos = false;
    bool showConnectionLabels = false;
    void btConnectionsRemoveDeviceClick(ui::Control* sender);
    void fillDevicesGridImpl();
    void fillProfilesGridImpl();
    void sgDevicesCellClick(ui::Control* sender, int col, int row);
    // Run by the ride display tick while doDeleteDevice is set.
    void deleteDeviceOfGridRow(int row);

    // ---- Slot choice and disconnecting
    void eConnectionsBPM1ChangeProc(ui::Control* combo, bool fromPopup);
    void eConnectionsBPM1Change(ui::Control* sender);
    void stopReconnectAll();
    void disconnectDevicesImpl(ui::Control* label);
    // Disconnects the slots whose rider or own check box is not ticked (queued states first).
    void disconnectUncheckedDevices(ui::Control* sender);
    std::string reportUnconnectedDevices();
    // Assigns the device chosen in the found-devices combo to the target's slot.
    mainform::Hook<void(ui::Control* sender, bool fromPopup)> btConnectionsSearchUseClickProc;
    mainform::Hook<void(const std::string& reason)> restartPreBLESearch;

    // ---- Save Connections
    void btConnectionsSaveClickImpl(ui::Control* sender);
    // One save at a time; a UI-thread request during a save is queued.
    std::atomic_flag inConnectionsSave = ATOMIC_FLAG_INIT;
    bool weightHeight1NotDisplayed = false;
    bool weightHeight2NotDisplayed = false;
    // The save's file failed to be written last time (for the caller's tests).
    std::string lastSaveError;
    mainform::Hook<void()> updateBPMFormAvailability;
    mainform::Hook<void()> writePlatformTokens;

    // The slots in the order of the disconnect table.
    static const std::vector<mainform::ConnectionSlot>& slotTable();
    static const mainform::ConnectionSlot* slotByLabel(std::string_view label);

    // Current state of a check box and current text of a control (queued values first).
    bool currentChecked(const char* name) const;
    std::string currentText(const char* name) const;
    ui::Control* find(std::string_view name) const;

    // ---- Slot buttons and the sensor selector
    void btConnectionsBPM1ReconnectClickImpl(ui::Control* sender);
    // Switches a power meter that offers both services over to the fitness-machine one.
    void checkOverwriteWithFTMS(const std::string& deviceText, const std::string& labelText);
    void showSensorSelector(int sensorType, bool showRPMQuestion, bool isRider1);
    static const mainform::SlotButtonInfo* slotButtonOf(const ui::Control* button);
    // Created at its first opening.
    std::unique_ptr<TfSensorSelector> sensorSelectorForm;
    std::unique_ptr<TSensorSelectorHost> sensorSelectorHost;
    // Queues the reconnect hint once per program run.
    void showReconnectHint(ui::Control* sender, const char* tag);

    // ---- Reconnect Some
    void btReconnectSomeClick(ui::Control* sender);

    // ---- Profiles
    void btConnectionsNewRiderClickImpl(ui::Control* sender);
    void btConnectionsNewRider2Click();
    void inputFirstUserProfileImpl(ui::Control* sender);
    void btConnectionsDeleteRiderClickImpl(ui::Control* sender);
    void btConnectionsMore1ClickImpl(ui::Control* sender);
    void setDefaultRiderZonesImpl(TRider* rider, bool isRider1, int scope);
    std::string getRider1OrDefaultEmail();
    std::string getDefaultEmail();
    void lConnectionsFTP1Click(ui::Control* sender);
    // The page the FTP and max BPM labels open, shipped with the program.
    static std::string thresholdsHelpPage();
    void btConnectionsBirthdayCleanClick(ui::Control* sender);
    void btConnectionsStartPageClick(ui::Control* sender);
    void btConnectionsTip2Click(ui::Control* sender);
    void btConnectionsTutorialClick(ui::Control* sender);
    void btConnections1CloudClick(ui::Control* sender);
    int connectionAction = 0;
    // Opens the tutorial workout (the start page's).
    mainform::Hook<void(ui::Control* sender)> btWizardTutorialClick;

    // ---- Device setup dialog
    void btConnections1DevicesSetupClick(ui::Control* sender);
    void btConnectionsSetupBackClickImpl(ui::Control* sender);
    void btConnectionsBatteryStatusXClick(ui::Control* sender);
    // Selects the first item whose digits form the value, else none.
    static void selectLimitItem(ui::Control* combo, int value);
    TRider* setupDetailRider = nullptr;

    // ---- Rider page layout
    void arrangeConnectionsPageImpl(ui::Control* sender);
    void myResizeConnectionsImpl(ui::Control* sender);
    void arrangeDeviceSetupPanel();

private:
    void startSlotReconnect(ui::Control* sender, const mainform::SlotButtonInfo& info);
    std::string slotLabelText(const char* name) const;
    bool trainerOffersFTMS(const std::string& labelText, bool onlyThisKind, bool orPowerFTMS) const;
    TRider* createRider(bool withEmail);
    void arrangeRiderPanels(ui::Control* sender);
    void arrangeSubPanels(int rider, bool compact);
    void startSearch(ui::Control* sender, int target);
    void stopSearch(ui::Control* sender, int target);
    void addTargetUUIDs(int target);
    void copyRider(TRider& rider, int n);
    // Disconnects the wanted slots holding a sensor, in the table's order; the count.
    int disconnectSlots(const std::string& operation, const char* powerLetters,
                        const std::function<bool(const mainform::ConnectionSlot&)>& wanted);
};
