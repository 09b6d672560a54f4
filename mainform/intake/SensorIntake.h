#pragma once
// Sensor intake and auto-reconnect: every notification and characteristic read of the
// riders' sensors into their rides, grid models and the connections page labels (service
// thread), the binding of found devices to a rider's slots with its thread, lost
// connections, the pre-search and the ANT+ strap. It owns the binding state and the slot
// handlers; it calls the connections part (labels, combos, reconnect list), the run (targets,
// trainer state) and the ride display (pending updates).

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/Clock.h"
#include "mainform/shell/FormPart.h"
#include "platform/ble/Central.h"
#include "sensors/MyBluetoothManager.h"

class TMyBluetoothLE;
class TMyBluetoothManager;
class TRider;
class TBluetoothLEHeartbeat;
class TBluetoothLERPM;
class TBluetoothLEPower;
class TBluetoothLETrainer;
class TDevice;
enum class TDeviceType;
class TRiderGrid;
class TTraining;
struct TMySpeed;

class SensorIntake : public mainform::FormPart {
public:
    explicit SensorIntake(TPedalzonF& form);
    ~SensorIntake();

    // Creates the Bluetooth LE manager on bleCentral and fills its manufacturer table from
    // "ManufacturerList" of the riders-and-devices settings.
    void createBluetoothManager();
    // Fills the rider page and the riding screen for rider slot 0 or 1 (none: empty).
    mainform::Hook<void(TRider* rider, int riderIndex)> displayRider;
    mainform::Hook<void()> enableBLETimer;
    // Once the form is active: marks riders and devices as changed, enables "Save
    // Connections" (queued to the UI thread) and clears the connections status text unless
    // it reads "Saved changes.".
    void enableConnectionsSave();
    // Records that the ride display tick shows (true) or hides the Reconnect Some button.
    void requestReconnectSomeButton(bool show);
    // The bare device identifier of a slot or combo text: inside "(" ")", then "[" "]" when
    // present; empty for an empty text.
    static std::string parseIdentifier(const std::string& text);
    mainform::Hook<void()> enableReconnectRemoveButtons;
    // Records a pending show or hide of the Reconnect Some panel.
    mainform::Hook<void(bool show)> requestReconnectSomePanel;
    mainform::Hook<void(bool rider1, bool rider2)> showConnectionsInfo;
    mainform::Hook<void()> startOrResetAntPlus;
    // Stops the Bluetooth pre-search before a start.
    mainform::Hook<void()> stopPreBLESearch;
    // Waits, processing messages, until a newly found device has been processed.
    mainform::Hook<void(const std::string& caller, bool flag)> waitForProcessNewDevice;
    mainform::Hook<void(ui::Control* sender)> cbConnectionsAutoLap1Change;
    mainform::Hook<void(ui::Control* sender)> cbConnectionsAutoLap2Change;
    mainform::Hook<void(ui::Control* sender)> cbConnectionsRider1Change;

    // ---- State the shell reads
    bool inReconnectAll = false;
    bool inPreBLESearch = false;

    // ---- Bluetooth LE manager and the sensor calls of the service thread
    // The platform's Bluetooth LE backend, handed over by the window's start; the manager
    // takes it.
    std::unique_ptr<ble::Central> bleCentral;
    std::unique_ptr<TMyBluetoothManager> bluetoothManager;
    // The search-target row shows only with "2nd PW" ticked.
    void showSecondPowerDeviceControls();
    // Copies "Overwrite DT" to the manager; with a sender the page counts as changed.
    void cbConnectionsOverwriteDTChange(ui::Control* sender);
    // Sensor intake on the service thread: one notification or completed read.
    void processBLECharacteristicRead(TDateTime date, const std::string& sender, const std::string& identifier,
                                      const std::string& serviceUUID, const std::string& serviceUUIDName,
                                      const std::string& status, const ble::Bytes& value, bool success);
    mainform::Hook<void(TDateTime beginTime)> setCurrentGPXStep;
    // The lost-slot rule (UI thread; the form's disconnect event posts it).
    void checkLastCon(TDateTime time, const std::string& device);
    mainform::Hook<std::array<std::shared_ptr<TMyBluetoothLE>, 4>()> writeTargets;

    // ---- Device slots
    // Each slot owns its sensor object or is empty; the service thread reads a slot by
    // taking one copy of it, so a slot is replaced whole.
    std::atomic<std::shared_ptr<TBluetoothLEHeartbeat>> bpm1BLEDevice;
    std::atomic<std::shared_ptr<TBluetoothLEHeartbeat>> bpm2BLEDevice;
    std::atomic<std::shared_ptr<TBluetoothLERPM>> rpm1BLEDevice;
    std::atomic<std::shared_ptr<TBluetoothLERPM>> rpm2BLEDevice;
    std::atomic<std::shared_ptr<TBluetoothLERPM>> rpm1IIBLEDevice;
    std::atomic<std::shared_ptr<TBluetoothLERPM>> rpm2IIBLEDevice;
    std::atomic<std::shared_ptr<TBluetoothLEPower>> power1BLEDevice;
    std::atomic<std::shared_ptr<TBluetoothLEPower>> power1IIBLEDevice;
    std::atomic<std::shared_ptr<TBluetoothLEPower>> power2BLEDevice;
    std::atomic<std::shared_ptr<TBluetoothLEPower>> power2IIBLEDevice;
    std::atomic<std::shared_ptr<TBluetoothLETrainer>> trainer1BLEDevice;
    std::atomic<std::shared_ptr<TBluetoothLETrainer>> trainer2BLEDevice;
    // ---- Called by the ride display tick
    mainform::Hook<void()> CheckStartPreBLESearch;
    // Apply the pending requests (UI thread): shorten or restore the workout diagram, show
    // or hide the Reconnect Some panel or the highlighted button (the Impl methods, filled in
    // by bindRiderPageServices).
    mainform::Hook<void(bool show)> showReconnectSomePanel;
    mainform::Hook<void(bool show)> showReconnectSomeButton;
    void showReconnectSomePanelImpl(bool show);
    void showReconnectSomeButtonImpl(bool show);
    mainform::Hook<void()> processANTHRM;
    // Starts the Bluetooth LE initialisation thread.
    mainform::Hook<void()> processBLEInitialisation;

    // ---- Intake state (service thread writes, the ride display tick reads and clears)
    void bindControls() override;
    // A rider's speed sample: auto-pause evidence and the course speed ratios.
    void processSpeedSample(const TMySpeed* speed, const std::shared_ptr<TTraining>& ride, std::int32_t power);
    // Merges the running rides' samples at most every trainingRefresh ms (unless forced).
    void combineRideValues(TDateTime now, bool force);
    // The short manufacturer name of a cleaned Manufacturer Name String.
    static std::string shortManufacturer(const std::string& cleaned);
    // The Speed/Cur text of a power meter's speed: a rower's time per 500 m (swim: 100 m),
    // else the speed.
    std::string speedCellText(const TBluetoothLEPower* power, double kmh) const;
    // A treadmill pace in s/km: round(3600 / km/h); 0 at 0 km/h.
    static std::int32_t paceOf(double kmh);
    // The ascent and descent done of the current course part, against the coming segment.
    void updateAscDscDisplay(float ascent, float descent);

    // First-value flags, reset when a device is bound to the rider's RPM or Power slot.
    std::atomic<bool> initRPM_RPM1{false}, initRPM_RPM2{false};
    std::atomic<bool> initRPM_Speed1{false}, initRPM_Speed2{false};
    std::atomic<bool> initPW_RPM1{false}, initPW_RPM2{false};
    std::atomic<bool> initPW_RPM1X{false}, initPW_RPM2X{false};
    std::atomic<bool> initPW_Balance1{false}, initPW_Balance2{false};
    std::atomic<bool> initPW_CheckedRPMBalance1{false}, initPW_CheckedRPMBalance2{false};
    // Riders and devices changed since the last save.
    std::atomic<bool> connectionsChanged{false};
    // Rider n's heart rate comes over ANT+.
    std::atomic<bool> antPlusHRM1{false}, antPlusHRM2{false};
    // Texts of the coming course segment's ascent and descent totals.
    std::string labelTimeAscDscPart2;
    std::string labelTimeAscDscPart3;

    // Guards the value combination and its moments (two threads call it).
    std::mutex combineMutex;

    // Controls of the connections page per rider (0, 1).
    struct SlotControls {
        ui::Control* lBPM = nullptr;
        ui::Control* lBPMStatus = nullptr;
        ui::Control* eBPM = nullptr;
        ui::Control* lRPM = nullptr;
        ui::Control* lRPMStatus = nullptr;
        ui::Control* eRPM = nullptr;
        ui::Control* cbRPM = nullptr;
        ui::Control* lRPMII = nullptr;
        ui::Control* lRPMIIStatus = nullptr;
        ui::Control* eRPMII = nullptr;
        ui::Control* cbRPMII = nullptr;
        ui::Control* lPower = nullptr;
        ui::Control* lPowerStatus = nullptr;
        ui::Control* ePower = nullptr;
        ui::Control* cbPower = nullptr;
        ui::Control* lPowerII = nullptr;
        ui::Control* lPowerIIStatus = nullptr;
        ui::Control* lTrainer = nullptr;
        ui::Control* lTrainerStatus = nullptr;
        ui::Control* eTrainer = nullptr;
        ui::Control* btBPMERG = nullptr;
    };
    struct Controls {
        SlotControls rider[2];
        ui::CheckBox* cbConnectionsMoreLogs = nullptr;
        ui::Control* btConnectionsSave = nullptr;
        ui::Control* lConnectionsStatus = nullptr;
        ui::Control* btReconnectSome = nullptr;
        ui::Control* btPlay = nullptr;
    } c;
    // "Log details" as last seen on the UI thread (the intake reads no control).
    std::atomic<bool> logDetails{false};
    // The Reconnect Some button is shown (kept by the UI thread that shows or hides it).
    std::atomic<bool> reconnectSomeVisible{false};

    struct Call;

    // ---- Called by the run's start checks and the lost-slot rule
    // Reconnect Some without sender, run on the UI thread.
    void startAutoReconnect();
    // Reconnect Some (the rider page's slot buttons own it).

    // ---- Services of the rider page's runs (SensorIntakeConnections.cpp)
    // Fills the hooks above that these services build.
    void bindRiderPageServices();
    void disableBLETimer();
    void disableConnectionsButtons(bool withReconnectAll);
    void scrollConnectionsLog(ui::Control* memo);
    mainform::Hook<bool(bool fromSearch, bool force)> newPower1DeviceTrainer;
    mainform::Hook<bool(bool fromSearch, bool force)> newPower2DeviceTrainer;

    // ---- Device binding: requests, the initialisation task and the slot operations
    // (SensorIntakeDispatch.cpp, SensorIntakeBinding.cpp). The hooks above named
    // processBLEInitialisation, waitForProcessNewDevice, writeTargets and
    // newPower<n>DeviceTrainer are filled with these by bindBindingServices.
    void bindBindingServices();
    // A binding request, filed and taken whole under its lock (the discovery path and the
    // manual assignment file, the ride display tick and the task read and take).
    struct DeviceRequest {
        bool addNewDevice = false;
        // From a manual assignment: every slot naming the device takes part.
        bool firstContact = false;
        std::string identifier;
        std::string name;
    };
    // Files a request (a pending one is replaced); addNewDevice is set.
    void fileDeviceRequest(const std::string& identifier, const std::string& name, bool firstContact);
    DeviceRequest pendingDeviceRequest() const;
    bool hasDeviceRequest() const;
    // Takes the request whole and leaves none pending.
    DeviceRequest takeDeviceRequest();
    void clearDeviceRequest();

    // Ends the task thread (serving its synchronised calls meanwhile).
    void joinBindingThread();
    // An initialisation task runs (claimed before its thread starts).
    std::atomic<bool> inProcessBLEInitialisation{false};
    // A request proceedSearch keeps refusing is dropped after this long.
    std::atomic<std::int64_t> refusedRequestDropMs{10000};
    // Sleep of the waits (tests replace it; default: the thread sleeps).
    std::function<void(std::int64_t ms)> bindingSleep;

    // The slot operations (binding thread).
    bool newTrainer1Device(const std::string& name, const std::string& identifier, bool fromSearch);
    bool newTrainer2Device(const std::string& name, const std::string& identifier, bool fromSearch);
    void newPower1Device(const std::string& name, const std::string& identifier, bool fromSearch);
    void newPower2Device(const std::string& name, const std::string& identifier, bool fromSearch);
    void newPower1IIDevice(const std::string& name, const std::string& identifier, bool fromSearch);
    void newPower2IIDevice(const std::string& name, const std::string& identifier, bool fromSearch);
    void newRPM1Device(const std::string& name, const std::string& identifier, bool fromSearch);
    void newRPM2Device(const std::string& name, const std::string& identifier, bool fromSearch);
    void newRPM1IIDevice(const std::string& name, const std::string& identifier, bool fromSearch);
    void newRPM2IIDevice(const std::string& name, const std::string& identifier, bool fromSearch);
    void newBPM1Device(const std::string& name, const std::string& identifier, bool fromSearch);
    void newBPM2Device(const std::string& name, const std::string& identifier, bool fromSearch);
    // The speed correction after "SPFIX" in a text; -1 without one.
    static double getSpeedFix(const std::string& text);
    // The treadmill correction "(fix:<number>)" of a slot text.
    static void checkTreadmillFix(const std::string& text, TBluetoothLETrainer& trainer);
    // The speed models of the four power slots, each under its meter's speedCalculatorMutex.
    void setGradeHeight(double grade, double height);

    // Operations of other parts the binding calls.
    // The hint for a sensor that did not come up; with wahooSearch it also asks for a
    // repeated Wahoo search.
    std::string showWrongWahooDevice(TMyBluetoothLE& sensor, bool wahooSearch);

    // ---- Pre-search and the Reconnect Some layout (SensorIntakePreSearch.cpp); the hooks
    // CheckStartPreBLESearch and stopPreBLESearch above and the rider page's
    // restartPreBLESearch are filled with these.
    void arrangeReconnectSomeButton();

    // ---- One device per rider (SensorIntakeUnique.cpp)
    bool checkDeviceOfOtherRider(bool forRider1, bool takeOver, bool showWarning, std::string deviceID,
                                 std::string identifier, bool& switched);
    bool checkRiderDevicesUnique(bool forRider1, bool showWarning);

    // ---- Rider page: filling, slot buttons, layout and slot handlers
    // (SensorIntakeRiderPage.cpp, SensorIntakeSlotHandlers.cpp, SensorIntakeAssign.cpp)
    void displayRiderImpl(TRider* rider, int riderIndex);
    // True while displayRider fills a panel: the page's change handlers then do nothing.
    bool inDisplayRider = false;
    void updateSlotButtons(ui::Control* label, ui::Control* label2, ui::Control* combo, ui::Control* button,
                           ui::Control* remove, ui::Control* riderBox, ui::Control* slotBox, TRider* rider,
                           bool sportFlag, int hintId, const char* hint);
    void enableReconnectRemoveButtonsImpl();
    void displayConnectionsMore(int rider, bool forceFull, ui::Control* sender);
    void showConnectionsInfoImpl(bool show, bool force);
    void arrangeConnectionsButtons();
    void mConnectionsDblClick(ui::Control* sender);
    void cbRSBPM1Change(ui::Control* sender);
    void cbRSRider1Change(ui::Control* sender);
    void setRunLabels(bool isRun, bool forRider1);
    void updateAutoLapText(bool firstRider);
    void cbConnectionsAutoLapChange(int rider, ui::Control* sender);
    void cbConnectionsBPM1Change(ui::Control* sender);
    void cbConnectionsRider1ChangeImpl(ui::Control* sender);
    void cbConnectionsRiderType1Change(ui::Control* sender);
    void cbConnectionsRenewWattChange(ui::Control* sender);
    void btConnectionsClearAllClick(ui::Control* sender);
    // ---- Page-wide options
    void cbConnectionsSecondPowerDeviceChange(ui::Control* sender);
    void cbConnectionsSearchForChange(ui::Control* sender);
    void cbConnectionsMoreLogsChange(ui::Control* sender);
    // Runs Create New with the same sender.
    void btConnectionsClearClick(ui::Control* sender);
    void bindOptions();
    void btConnectionsPowerReconnectClick(int rider, ui::Control* sender);
    void btConnectionsTrainerReconnectClick(int rider, ui::Control* sender);
    // One slot's Remove button: slot "Power1", "RPM2II" ... (see the slot handlers).
    void removeSlotClick(const std::string& slot, ui::Control* sender);
    // The answers of the remove question (kind and identifier of the device in the text).
    void releaseOnlyAnswer();
    void removeDeviceAnswer(const std::string& context);
    // Assigns the found device chosen for the search target.
    void btConnectionsSearchUseClick(ui::Control* sender);
    void btConnectionsSearchUseClickProc(ui::Control* sender, bool assignOnly);
    // Binds the rider page's controls and answers.
    void bindRiderPage();
    // Hooks into parts not built here.
    mainform::Hook<std::string(TRider* rider)> getUploadPlatformsText;
    mainform::Hook<void()> clearFitnessTestGrid;

private:
    struct Binding;
    void checkStartPreSearch();
    void stopPreSearch();
    void restartPreSearch(const std::string& reason);
    void antHeartRate();
    void runBLEInitialisation();
    void bindingTask();
    void waitForBinding(const std::string& callerName, bool stopPreSearch);
    std::array<std::shared_ptr<TMyBluetoothLE>, 4> currentWriteTargets();
    void restartBoundTrainer(int rider);
    void finishBinding();
    void keepAliveTrainers();
    bool newTrainerDevice(int rider, const std::string& name, const std::string& identifier, bool fromSearch);
    void newPowerDevice(int rider, const std::string& name, const std::string& identifier, bool fromSearch);
    void newPowerIIDevice(int rider, const std::string& name, const std::string& identifier, bool fromSearch);
    void newRPMDevice(int rider, bool second, const std::string& name, const std::string& identifier,
                      bool fromSearch);
    void newBPMDevice(int rider, const std::string& name, const std::string& identifier, bool fromSearch);
    bool newPowerDeviceTrainer(int rider, bool fromSearch, bool force);
    mutable std::mutex deviceRequestMutex_;
    DeviceRequest deviceRequest_;
    // When proceedSearch first refused the pending request (0: not refused).
    std::atomic<std::int64_t> refusedSinceMs_{0};
    std::mutex bindingThreadMutex_;
    std::thread bindingThread_;
    std::atomic<bool> bindingThreadBusy_{false};

    // Kinds of the intake (SensorIntakeValues.cpp, SensorIntakePower.cpp,
    // SensorIntakeExtras.cpp, SensorIntakeInfo.cpp).
    void heartRateKind(Call& call);
    void indoorBikeHeartRateKind(Call& call);
    void cadenceKind(Call& call);
    void powerKind(Call& call);
    void treadmillKind(Call& call);
    void buttonKind(Call& call, bool shimano);
    void gearKind(Call& call);
    void coreKind(Call& call);
    void muscleOxygenKind(Call& call);
    void informationReads(Call& call);
    void manufacturerRead(Call& call);
    void heartRateDisplay(Call& call);
    void cadenceDisplay(Call& call);
    void powerDisplay(Call& call);
    void treadmillDisplay(Call& call);
    // Shared steps.
    void riderDisplay();
    void reconnectionNotice(Call& call, std::atomic<std::int32_t>& counter, ui::Control* entry, ui::Control* status);
    void debugLine(const Call& call, const char* prefix);
    // The sending RPM slot's reconnection notice, its sensor and the time it was last heard.
    void rpmSlotNotice(Call& call);
    TBluetoothLERPM* rpmSlotSensor(const Call& call) const;
    void markRpmSlotHeard(const Call& call);
    // A power or treadmill sender of rider 1 makes the call rider 1's; then the power slots'
    // reconnection notices.
    void powerSlotNotice(Call& call);
    void raiseColumn(Call& call, std::atomic<bool>& flag);
    // rearrangeRiderGridLabels on the UI thread (queued from other threads).
    void rearrangeRiderGrid(TRiderGrid& grid, int rider);
    void queueStatusItem(ui::Control* label, int item, const std::string& value);
    std::string currentText(const ui::Control* control) const;
    void queueText(ui::Control* control, const std::string& text);
    bool genuineCadenceSensor(const Call& call, bool crankData) const;
    ui::Control* findControlNamed(const char* name) const;
    // Runs fn on the UI thread with the known device of that kind and entry text, if any.
    void onKnownDevice(TDeviceType type, const std::string& entryText, std::function<void(TDevice&)> fn);

};
