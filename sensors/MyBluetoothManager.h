#pragma once
// The Bluetooth LE manager: owns the platform component, switches it on and
// off, runs discovery, records the devices found and turns the platform's
// events into queue entries, write releases and lost-connection checks.
//
// The lists are guarded by one lock (withLists); flags and counters that
// several threads read are atomic. Work that must run on the UI thread is
// handed over through uiPost and waited for at most handOverTimeoutMs.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "platform/ble/Central.h"
#include "sensors/BluetoothLEService.h"
#include "sensors/Device.h"

// Status colours (ARGB).
inline std::atomic<std::uint32_t> bleConnectColor{0xFF008000};
inline std::atomic<std::uint32_t> bleConnectedColor{0xFF006400};
inline std::atomic<std::uint32_t> bleErrorColor{0xFFA95DE4};

// Service UUIDs of discovery filters and device indexes.
namespace bleuuids {
ble::Uuid fitnessMachine();
ble::Uuid cyclingPower();
ble::Uuid tacx();
ble::Uuid cycleOps();
ble::Uuid bkool();
ble::Uuid nordicUart();
}  // namespace bleuuids

// The lists of the manager; reach them only through withLists.
struct TBleManagerLists {
    std::vector<ble::Uuid> bluetoothLEDeviceTypeList;
    std::vector<std::string> bleDiscoveredListStep;
    std::vector<std::string> bleReconnectList;
    std::vector<std::string> bleUpdateConnectList;
    std::map<std::string, ble::Advertisement> bleDiscoveredListAll;
    std::vector<std::string> skipInfo;
    std::vector<std::string> skippedInThisSearch;
    std::vector<ble::Uuid> doDiscoverBLEDevices;  // handed-over discovery filter
};

class TMyBluetoothManager {
public:
    using Counter = std::atomic<std::int32_t>;

    // Takes the platform component (null: no platform LE manager) and switches it off.
    TMyBluetoothManager(TBleMainForm* mainForm, std::unique_ptr<ble::Central> ble);
    ~TMyBluetoothManager();
    TMyBluetoothManager(const TMyBluetoothManager&) = delete;
    TMyBluetoothManager& operator=(const TMyBluetoothManager&) = delete;

    // UI-thread test and the hand-over: uiPost runs a function on the UI thread
    // later (ui::App::queue) or at once (ui::App::synchronize). Without uiPost
    // requests wait for serveRequests of the ride display tick.
    std::function<bool()> isUiThread;
    std::function<void(std::function<void()>)> uiPost;
    std::atomic<int> handOverTimeoutMs{10000};
    // How often switching the component on is tried before giving up.
    std::atomic<int> maxEnableAttempts{20};

    void init();
    bool enableLE();
    void disableLE();
    void refreshCache();
    void startDiscovery(const ble::Uuid& bluetoothLEDeviceType);
    void cancelDiscovery(bool cancelledManual);
    bool proceedSearch(const std::string& identifier);
    void removeDiscoverDeviceType(const ble::Uuid& bluetoothLEDeviceType);
    void resetSearchNumbers();
    void resetUpdateNumbers();
    std::int32_t remainSearchNumber() const;
    std::string getSearchNumbersAsString(bool sumOnly);
    std::int32_t isReconnectSome() const;
    std::string getUpdateNumbersAsString() const;
    bool bleDiscoveredListAllContainsKey(const std::string& identifier);
    std::string getIdentifierFor(const std::string& sender) const { return sender; }
    std::string getDeviceIDText(TDeviceType deviceType, const std::string& id);
    void removeFromQueueForSender(const std::string& bleDevice);
    void removeFromQueueForTrainer(const std::string& bleDevice, const IBluetoothLETrainer* bleTrainer);

    // Serves the pending requests on the UI thread (ride display tick).
    void serveRequests();
    void serveEnableRequest();
    void serveDiscoverRequest();
    void serveCancelDiscoverRequest();

    // Event handlers of the platform component.
    void BluetoothLECharacteristicRead(const std::string& Sender, const ble::Characteristic& ACharacteristic,
                                       ble::GattStatus AGattStatus, const ble::Bytes& value);
    void BluetoothLECharacteristicWrite(const std::string& Sender, const ble::Characteristic& ACharacteristic,
                                        ble::GattStatus AGattStatus);
    void BluetoothLEDescriptorRead(const std::string& Sender, const std::string& descriptorName,
                                   ble::GattStatus AGattStatus, const ble::Bytes& value);
    void BluetoothLEDisconnect(const std::string& Sender);
    void BluetoothLEDisconnectDevice(const std::string& Sender, const std::string& ADevice);
    void BluetoothLEDiscoverLEDevice(const ble::Advertisement& ADevice);
    void BluetoothLEServicesDiscovered(const std::string& Sender,
                                       const std::vector<ble::Service>& AServiceList);

    template <class F>
    auto withLists(F&& f) {
        std::lock_guard lock(listsMutex_);
        return f(lists_);
    }
    std::string manufacturerFor(const std::string& bareIdentifier);

    // Bare device identifier -> manufacturer; shared with the known-device list.
    const std::shared_ptr<sensors::ManufacturerList> manufacturerList;

    ble::Central* bleComponent() const { return ble_.get(); }

    TBleMainForm* const mainForm;
    std::atomic<TPerformanceInfo*> performanceInfo{nullptr};
    ble::Uuid lastReconnectUUID;

    Counter searchBPMDevices{0}, searchRPMDevices{0}, searchCoreDevices{0}, searchShimanoDevices{0},
        searchZwiftClickDevices{0}, searchTrainRedDevices{0}, searchMoxyDevices{0}, searchPowerDevices{0},
        searchPowerDevicesFTMS{0}, searchTrainerDevicesStandard{0}, searchTrainerDevicesTacx{0},
        searchTrainerDevicesWahoo{0}, searchTrainerDevicesCycleOps{0}, searchTrainerDevicesBkool{0};
    Counter updateConnectBPMDevices{0}, updateConnectRPMDevices{0}, updateConnectPowerDevices{0},
        updateConnectTrainerDevices{0};
    std::atomic<TDateTime> bpm1LastCon{0}, bpm2LastCon{0}, rpm1LastCon{0}, rpm2LastCon{0}, rpm1IILastCon{0},
        rpm2IILastCon{0}, power1LastCon{0}, power2LastCon{0}, power1IILastCon{0}, power2IILastCon{0};
    Counter reconnectAllRetries{0};
    std::atomic<bool> searchWahooTrainer{false}, repeatSearchWahooTrainer{false}, discoverAll{false},
        searchFitnessMachinePowerMeter{false}, searchCyclingPWPowerMeter{false}, searchFTMSTrainer{false},
        searchOtherTrainer{false}, searchRPM{false}, searchCore{false}, searchTreadmill{false},
        searchShimano{false}, searchZwiftClick{false}, searchTrainRed{false}, searchMoxy{false};
    std::atomic<bool> processNewDeviceRunning{false}, tryToReconnectRunning{false};
    std::atomic<bool> discoveryRuns{false};
    std::atomic<bool> cancelledManual{false};
    std::atomic<bool> fromSearch{false};
    Counter searchBluetoothLEDeviceTypeIndex{0};
    Counter discoveryMs{4000};
    Counter discoveryMsWait{2000};
    Counter maxReconnectAllRetries{6};
    std::atomic<TDateTime> doDiscoverBLEEnd{0};
    std::atomic<bool> overwriteDeviceType{false};
    std::atomic<bool> logMoreInfos{false};
    std::string lastDeviceIdentifier;  // UI thread only

    // Requests for the UI thread.
    std::atomic<bool> doEnableBLE{false}, doDiscoverBLE{false}, doDiscoverBLEEmpty{false},
        doCancelDiscoverBLE{false};
    Counter doDiscoverBLEms{0};

private:
    std::array<Counter*, 14> searchCounters();
    std::array<const Counter*, 14> searchCounters() const;
    // Sets the request, posts the serving and waits until it was served; false on time-out.
    bool handOver(std::atomic<bool>& request, const std::string& prepareText,
                  void (TMyBluetoothManager::*serve)());
    bool onUiThread() const;
    void switchOn(bool direct);

    std::mutex listsMutex_;
    TBleManagerLists lists_;
    std::unique_ptr<ble::Central> ble_;
};
