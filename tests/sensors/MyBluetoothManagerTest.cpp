/*
 * Checks TMyBluetoothManager against a FakeCentral: construction defaults, starting and cancelling
 * discovery, enabling BLE and classifying advertisements. It also covers the search and update
 * counters and how platform events become queue entries and form notes. When isUiThread reports
 * the calling thread, as in the tests without FakeUiThread, enable, discover and cancel requests
 * act directly. Otherwise they are posted through uiPost and waited for, up to handOverTimeoutMs.
 * Without any UI thread serving them, they wait until serveRequests is called. FakeUiThread
 * supplies such a thread, including one that never answers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <memory>
#include <thread>

#include "BleTestSupport.h"
#include "sensors/MyBluetoothManager.h"

using namespace bletest;

namespace {

// The advertisement is named "Dev <id>". hasData false models an advertisement without data, which
// discovery skips.
ble::Advertisement advert(const std::string& id, std::vector<ble::Uuid> services, bool hasData = true) {
    ble::Advertisement a;
    a.identifier = id;
    a.name = "Dev " + id;
    a.hasAdvertisementData = hasData;
    a.serviceUuids = std::move(services);
    return a;
}

class BleManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<FakeCentral>();
        central = owned.get();
        manager = std::make_unique<TMyBluetoothManager>(&form, std::move(owned));
        manager->init();
    }
    // Clears the global queue and service that some tests install, so neither outlives the
    // fixture.
    void TearDown() override {
        setBleQueue(nullptr);
        setBluetoothLEService(nullptr);
    }
    void setTypes(std::vector<ble::Uuid> types) {
        manager->withLists([&](TBleManagerLists& l) { l.bluetoothLEDeviceTypeList = types; });
    }
    std::vector<std::string> newDevices() {
        // Copies under form.mutex, the lock that guards form.newDevices.
        std::lock_guard l(form.mutex);
        return form.newDevices;
    }

    TestForm form;
    FakeCentral* central = nullptr;
    std::unique_ptr<TMyBluetoothManager> manager;
};

TEST_F(BleManagerTest, ConstructionSwitchesTheComponentOffAndHooksEvents) {
    // A new manager leaves the component disabled and installs the read and device-found hooks. It
    // starts with 4000 ms discovery windows, a 2000 ms wait and 6 reconnect-all retries.
    EXPECT_FALSE(central->enabled);
    EXPECT_TRUE(static_cast<bool>(central->events.characteristicRead));
    EXPECT_TRUE(static_cast<bool>(central->events.deviceFound));
    EXPECT_EQ(manager->discoveryMs, 4000);
    EXPECT_EQ(manager->discoveryMsWait, 2000);
    EXPECT_EQ(manager->maxReconnectAllRetries, 6);
    EXPECT_EQ(manager->performanceInfo.load(), &form.performance);
}

TEST_F(BleManagerTest, UnfilteredDiscoveryOnTheUiThread) {
    LogCapture log;
    // On the UI thread an empty Uuid starts an unfiltered search directly. The central gets the
    // 4000 ms window with an empty filter, and no expected end is recorded.
    manager->startDiscovery(ble::Uuid());
    EXPECT_TRUE(manager->discoverAll);
    EXPECT_TRUE(manager->discoveryRuns);
    ASSERT_EQ(central->discoveries.size(), 1u);
    EXPECT_EQ(central->discoveries[0].first, 4000);
    EXPECT_TRUE(central->discoveries[0].second.empty());
    EXPECT_EQ(manager->doDiscoverBLEEnd.load(), 0);
    EXPECT_TRUE(log.has("(Re)start BLE-Discovery (All)"));
    EXPECT_TRUE(log.has("Start Discovery with Device-List direct (mainThread (1/emptySearch)"));
    EXPECT_TRUE(log.has("Started Discovery without Device-List direct"));
}

TEST_F(BleManagerTest, FilteredDiscoveryOnTheUiThreadSetsTheExpectedEnd) {
    LogCapture log;
    // The fake clock stands at 45000.5 days. The expected end adds the 4000 ms window as 4 / 86400
    // of a day, so discovery times are kept in days.
    core::FakeClock clock(45000.5);
    manager->startDiscovery(bleuuids::tacx());
    EXPECT_FALSE(manager->discoverAll);
    ASSERT_EQ(central->discoveries.size(), 1u);
    EXPECT_EQ(central->discoveries[0].second, (std::vector<ble::Uuid>{bleuuids::tacx()}));
    EXPECT_NEAR(manager->doDiscoverBLEEnd.load(), 45000.5 + 4.0 / 86400.0, 1e-9);
    EXPECT_TRUE(log.has("(Re)start BLE-Discovery (6E40FEC1-B5A3-F393-E0A9-E50E24DCCA9E)"));
    EXPECT_TRUE(log.has("/not emptySearch)"));
}

TEST_F(BleManagerTest, CancelDiscoveryOnTheUiThread) {
    LogCapture log;
    // Cancelling before any discovery only sets cancelledManual and logs that nothing needed
    // cancelling. The next start clears the flag, and a cancel after it reaches the central once
    // and clears discoveryRuns.
    manager->cancelDiscovery(true);
    EXPECT_TRUE(manager->cancelledManual);
    EXPECT_EQ(central->cancelCalls, 0);
    EXPECT_TRUE(log.has("Cancelled Discovery not necessary (direct)"));
    manager->startDiscovery(ble::Uuid());
    EXPECT_FALSE(manager->cancelledManual);
    manager->cancelDiscovery(false);
    EXPECT_EQ(central->cancelCalls, 1);
    EXPECT_FALSE(manager->discoveryRuns);
}

// A UI thread that runs posted work until stopped.
class FakeUiThread {
public:
    // Both hooks are installed before the thread starts. isUiThread compares against the id the
    // thread records, and the constructor waits for started_ so that id is set before any request
    // arrives.
    explicit FakeUiThread(TMyBluetoothManager& m) {
        m.isUiThread = [this] { return std::this_thread::get_id() == id_; };
        m.uiPost = [this](std::function<void()> fn) {
            std::lock_guard l(mutex_);
            work_.push_back(std::move(fn));
        };
        thread_ = std::thread([this] {
            id_ = std::this_thread::get_id();
            started_ = true;
            while (!stop_) {
                std::function<void()> fn;
                {
                    std::lock_guard l(mutex_);
                    // While hold_ is set, posted work stays queued, which models a UI thread that
                    // does not answer.
                    if (!work_.empty() && !hold_) {
                        fn = std::move(work_.front());
                        work_.pop_front();
                    }
                }
                if (fn) {
                    fn();
                    ++served;
                } else {
                    // When idle the loop polls every 5 ms, so a posted request waits about that
                    // long before it runs.
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            }
        });
        waitUntil([this] { return started_.load(); });
    }
    // The loop checks stop_ only between items, so a work item already running finishes before the
    // join returns.
    ~FakeUiThread() {
        stop_ = true;
        thread_.join();
    }
    void hold(bool on) { hold_ = on; }
    // Counts finished work items, so tests can see whether a posted request ran.
    std::atomic<int> served{0};

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> work_;
    std::atomic<bool> stop_{false}, started_{false}, hold_{false};
    std::thread::id id_;
    std::thread thread_;
};

TEST_F(BleManagerTest, HandOverThreadStartsDiscoveryOnTheUiThread) {
    LogCapture log;
    FakeUiThread ui(*manager);
    // From the test thread the request is posted, and startDiscovery blocks until the UI thread
    // has served it, so served is already 1 here and doDiscoverBLE is cleared.
    manager->startDiscovery(bleuuids::fitnessMachine());
    // returns only after the UI thread served the request
    EXPECT_EQ(ui.served, 1);
    EXPECT_FALSE(manager->doDiscoverBLE);
    EXPECT_TRUE(manager->discoveryRuns);
    {
        // The central was used from the UI thread, so its lists are read under its own mutex.
        std::lock_guard l(central->mutex);
        ASSERT_EQ(central->discoveries.size(), 1u);
        EXPECT_EQ(central->discoveries[0].second, (std::vector<ble::Uuid>{bleuuids::fitnessMachine()}));
    }
    EXPECT_TRUE(log.has("Start Discovery with Device-List direct (ownThread (1/not emptySearch)"));
    EXPECT_TRUE(log.has("Prepare start discovery"));
    EXPECT_TRUE(log.has("Started Discovery with Device-List"));

    // An unfiltered start and a cancel take the same posted path, and their request flags are
    // false again once served.
    manager->startDiscovery(ble::Uuid());
    EXPECT_FALSE(manager->doDiscoverBLEEmpty);
    EXPECT_TRUE(log.has("Started Discovery without Device-List"));

    manager->cancelDiscovery(true);
    EXPECT_EQ(central->cancelCalls, 1);
    EXPECT_FALSE(manager->doCancelDiscoverBLE);
    EXPECT_TRUE(log.has("Prepare cancelled discovery"));
}

TEST_F(BleManagerTest, HandOverThreadEnablesAndStartsTheService) {
    LogCapture log;
    // Enabling through the UI thread also starts the installed service. The service is terminated
    // at the end so its thread does not outlive the test.
    auto service = std::make_shared<TBluetoothLEService>(&form);
    setBluetoothLEService(service);
    FakeUiThread ui(*manager);
    EXPECT_TRUE(manager->enableLE());
    EXPECT_TRUE(central->isEnabled());
    EXPECT_TRUE(service->started);
    EXPECT_FALSE(manager->doEnableBLE);
    EXPECT_TRUE(log.has("Prepare enableBLE"));
    EXPECT_TRUE(log.has("bluetoothLEService started work"));
    service->terminate();
}

struct TimeOutCase {
    const char* name;
    int which;  // 0 enable, 1 discover, 2 cancel
};

class BleHandOverTimeOutTest : public BleManagerTest, public ::testing::WithParamInterface<TimeOutCase> {};

TEST_P(BleHandOverTimeOutTest, ThreadGivesUpWhenTheUiThreadNeverAnswers) {
    LogCapture log;
    FakeUiThread ui(*manager);
    // The held UI thread never runs the posted work, so each request waits handOverTimeoutMs (300)
    // and then withdraws itself. discoveryRuns is set so that the cancel case would reach the
    // central if its work ran.
    ui.hold(true);
    manager->handOverTimeoutMs = 300;
    manager->discoveryRuns = true;
    switch (GetParam().which) {
        case 0:
            EXPECT_FALSE(manager->enableLE());
            EXPECT_FALSE(manager->doEnableBLE);
            break;
        case 1:
            manager->startDiscovery(bleuuids::tacx());
            EXPECT_FALSE(manager->doDiscoverBLE);
            break;
        default:
            manager->cancelDiscovery(true);
            EXPECT_FALSE(manager->doCancelDiscoverBLE);
            break;
    }
    EXPECT_TRUE(log.has("no answer of the UI thread"));
    ui.hold(false);  // the late serving finds no request and does nothing
    // Once released, the queued item runs and served becomes 1. It finds its request withdrawn, so
    // the central stays disabled and sees no discovery and no cancel.
    ASSERT_TRUE(waitUntil([&] { return ui.served == 1; }));
    EXPECT_FALSE(central->isEnabled());
    std::lock_guard l(central->mutex);
    EXPECT_TRUE(central->discoveries.empty());
    EXPECT_EQ(central->cancelCalls, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BleHandOverTimeOutTest,
                         ::testing::Values(TimeOutCase{"Enable", 0}, TimeOutCase{"Discover", 1},
                                           TimeOutCase{"Cancel", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BleManagerTest, RequestsWithoutPostWaitForTheDisplayTick) {
    std::atomic<bool> returned{false};
    // isUiThread is false and no FakeUiThread is installed, so the request is served only by
    // serveRequests. Until then the worker stays blocked with doDiscoverBLE set.
    manager->isUiThread = [] { return false; };
    std::thread worker([&] {
        manager->startDiscovery(ble::Uuid());
        returned = true;
    });
    ASSERT_TRUE(waitUntil([&] { return manager->doDiscoverBLE.load(); }));
    EXPECT_FALSE(returned);
    manager->serveRequests();  // the ride display tick
    worker.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(central->discoveries.size(), 1u);
}

struct EnableCase {
    // refusals is how many enable calls the fake turns down before it accepts one. enableCalls and
    // infos are the expected number of calls and of info messages.
    const char* name;
    ble::AdapterState adapter;
    bool adapterThrows;
    int refusals;
    bool result;
    int enableCalls;
    int infos;
};

class BleEnableTest : public BleManagerTest, public ::testing::WithParamInterface<EnableCase> {};

TEST_P(BleEnableTest, SwitchesOnOnTheUiThread) {
    const EnableCase& c = GetParam();
    central->adapter = c.adapter;
    central->adapterThrows = c.adapterThrows;
    central->refuseEnableTimes = c.refusals;
    // Caps the enable attempts that the NeverOn case runs into.
    manager->maxEnableAttempts = 5;
    EXPECT_EQ(manager->enableLE(), c.result);
    EXPECT_EQ(central->enableCalls, c.enableCalls);
    EXPECT_EQ(form.infos.size(), static_cast<std::size_t>(c.infos));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BleEnableTest,
    ::testing::Values(EnableCase{"AdapterOff", ble::AdapterState::Off, false, 0, false, 0, 0},
                      EnableCase{"AtOnce", ble::AdapterState::On, false, 0, true, 1, 0},
                      EnableCase{"AfterRefusals", ble::AdapterState::On, false, 2, true, 3, 0},
                      EnableCase{"NeverOn", ble::AdapterState::On, false, 99, false, 5, 0},
                      EnableCase{"StateUnknown", ble::AdapterState::On, true, 0, true, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BleManagerTest, EnableWithoutComponentAndDisable) {
    LogCapture log;
    // Without a component enableLE fails and logs it. When reading the adapter state throws,
    // enabling still succeeds and the info message carries the exception text after "1|".
    // disableLE switches the component off and empties servicesDiscoveredIds.
    TMyBluetoothManager none(&form, nullptr);
    EXPECT_FALSE(none.enableLE());
    EXPECT_TRUE(log.has("No OS-BLE-Manager found"));

    central->adapterThrows = true;
    EXPECT_TRUE(manager->enableLE());
    EXPECT_EQ(form.infos.back(), "1|Your device seems not to support Bluetooth: no adapter");
    servicesDiscoveredIds.add("HR1");
    manager->disableLE();
    EXPECT_FALSE(central->enabled);
    EXPECT_EQ(servicesDiscoveredIds.text(), "");
    EXPECT_TRUE(log.has("disable BluetoothLE"));
}

TEST_F(BleManagerTest, UnfilteredDiscoveryClassifiesByTheListedServices) {
    LogCapture log;
    // In an unfiltered search only devices advertising a listed service are handed on, as
    // "id|name|number": F1 gets 0, T1 1, C1 2, B1 3 and H1 -1. X1 is skipped because its service
    // is not listed. N1 is skipped because it has no advertisement data, though its service is
    // listed. Skipped devices are not added to the all-discovered list.
    setTypes({ble::Uuid(), bleuuids::fitnessMachine(), bleuuids::tacx(), bleuuids::cycleOps(),
              bleuuids::bkool(), ble::Uuid::fromShort(0x180D)});
    manager->startDiscovery(ble::Uuid());
    manager->BluetoothLEDiscoverLEDevice(advert("T1", {bleuuids::tacx()}));
    manager->BluetoothLEDiscoverLEDevice(
        advert("F1", {ble::Uuid::fromShort(0x1801), bleuuids::fitnessMachine()}));
    manager->BluetoothLEDiscoverLEDevice(advert("C1", {bleuuids::cycleOps()}));
    manager->BluetoothLEDiscoverLEDevice(advert("B1", {bleuuids::bkool()}));
    manager->BluetoothLEDiscoverLEDevice(advert("H1", {ble::Uuid::fromShort(0x180D)}));
    manager->BluetoothLEDiscoverLEDevice(advert("X1", {ble::Uuid::fromShort(0x1234)}));
    manager->BluetoothLEDiscoverLEDevice(advert("N1", {bleuuids::tacx()}, false));
    EXPECT_EQ(newDevices(), (std::vector<std::string>{"T1|Dev T1|1", "F1|Dev F1|0", "C1|Dev C1|2",
                                                      "B1|Dev B1|3", "H1|Dev H1|-1"}));
    EXPECT_TRUE(log.has("Discover all founds (skip) X1 Dev X1"));
    EXPECT_TRUE(log.has("Discover all founds (skip) N1 Dev N1"));
    EXPECT_TRUE(log.has("Discover all founds T1 Dev T1"));
    EXPECT_TRUE(manager->bleDiscoveredListAllContainsKey("T1"));
    EXPECT_FALSE(manager->bleDiscoveredListAllContainsKey("X1"));
}

TEST_F(BleManagerTest, DeviceReportedTwiceIsHandedOnOnce) {
    LogCapture log;
    // The first report is handed on, and repeats in the same search log "Skip F1" only once. A new
    // search logs the skip again but hands nothing on, and skippedInThisSearch holds F1 once.
    manager->startDiscovery(bleuuids::fitnessMachine());
    for (int i = 0; i < 3; ++i)
        manager->BluetoothLEDiscoverLEDevice(advert("F1", {bleuuids::fitnessMachine()}));
    EXPECT_EQ(newDevices(), (std::vector<std::string>{"F1|Dev F1|-1"}));
    EXPECT_EQ(log.countOf("Skip F1"), 1);
    manager->startDiscovery(bleuuids::fitnessMachine());
    manager->BluetoothLEDiscoverLEDevice(advert("F1", {bleuuids::fitnessMachine()}));
    EXPECT_EQ(log.countOf("Skip F1"), 2);
    EXPECT_EQ(newDevices().size(), 1u);
    const auto skipped = manager->withLists([](TBleManagerLists& l) { return l.skippedInThisSearch; });
    EXPECT_EQ(skipped, (std::vector<std::string>{"F1"}));
}

struct WahooCase {
    const char* name;
    const char* manufacturer;  // null: none recorded
    bool proceed;
};

class BleWahooSearchTest : public BleManagerTest, public ::testing::WithParamInterface<WahooCase> {};

TEST_P(BleWahooSearchTest, SkipsTrainersOfOtherMakers) {
    const WahooCase& c = GetParam();
    LogCapture log;
    // With searchWahooTrainer set, proceedSearch takes the id from the brackets of the text and
    // looks up its recorded manufacturer. Of these cases only the first leads to a skip, and an id
    // with no record proceeds.
    manager->searchWahooTrainer = true;
    if (c.manufacturer) manager->manufacturerList->set("AA:01", c.manufacturer);
    EXPECT_EQ(manager->proceedSearch("Trainer [AA:01]"), c.proceed);
    if (!c.proceed) {
        EXPECT_TRUE(log.has(std::string("Skip Trainer [AA:01] as it´s a ") + c.manufacturer + " device."));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BleWahooSearchTest,
                         ::testing::Values(WahooCase{"Tacx", "Tacx", false},
                                           WahooCase{"Wahoo", "Wahoo Fitness", true},
                                           WahooCase{"Bkool", "BKOOL", true},
                                           WahooCase{"Unknown", nullptr, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BleManagerTest, ZwiftClickSearchSkipsKnownTrainers) {
    LogCapture log;
    // With searchZwiftClick set, an id known as TRAINER is skipped while one known as POWER
    // proceeds. With the flag off, a type list holding only nordicUart() still skips the trainer
    // id.
    form.knownDevices = {{TDeviceType::TRAINER, "AA:02"}, {TDeviceType::POWER, "AA:03"}};
    manager->searchZwiftClick = true;
    EXPECT_FALSE(manager->proceedSearch("AA:02"));
    EXPECT_TRUE(log.has("Skip AA:02 as it´s a Zwift Hub device."));
    EXPECT_TRUE(manager->proceedSearch("AA:03"));
    manager->searchZwiftClick = false;
    setTypes({bleuuids::nordicUart()});
    EXPECT_FALSE(manager->proceedSearch("AA:02"));
}

TEST_F(BleManagerTest, WriteResultReleasesTheWriterWhateverTheStatus) {
    // TR2 sits in slot 1 of form.targets. Any write status releases nextWritePossible, and a
    // performance note records the id, the characteristic, the last write text and the numeric
    // status, 2 for ProtocolError. A result for another id releases nothing, and its note has an
    // empty write text, hence two spaces.
    central->devices["TR2"] = {"Bike", false, false, {}};
    manager->BluetoothLEDiscoverLEDevice(advert("TR2", {}));
    int anchor = 0;
    auto trainer =
        std::make_shared<TestTrainer>(manager.get(), "TR2", control(anchor), &form, TProvider::STANDARD);
    trainer->nextWritePossible = false;
    trainer->setLastWriteStr("[0] 5");
    form.targets = {nullptr, trainer, nullptr, nullptr};
    ble::Characteristic cp{ble::Uuid::fromShort(0x2AD9), ble::Uuid::fromShort(0x1826), "", 0};
    manager->BluetoothLECharacteristicWrite("TR2", cp, ble::GattStatus::ProtocolError);
    EXPECT_TRUE(trainer->nextWritePossible);
    EXPECT_TRUE(
        form.hasPerformanceNote("WriteResult TR2-{00002AD9-0000-1000-8000-00805F9B34FB} [0] 5 Res 2"));

    trainer->nextWritePossible = false;
    manager->BluetoothLECharacteristicWrite("OTHER", cp, ble::GattStatus::Success);
    EXPECT_FALSE(trainer->nextWritePossible);
    EXPECT_TRUE(form.hasPerformanceNote("WriteResult OTHER-{00002AD9-0000-1000-8000-00805F9B34FB}  Res 0"));
}

TEST_F(BleManagerTest, ReadEventBecomesAQueueEntry) {
    auto queue = std::make_shared<TBluetoothLEValueList>();
    setBleQueue(queue);
    ble::Characteristic hr{ble::Uuid::fromShort(0x2A37), ble::Uuid::fromShort(0x180D), "HRM", 0};
    // Both the installed characteristicRead hook and a direct call become kRead queue entries.
    // serviceUUID holds the characteristic's UUID in braced upper case and serviceUUIDName its
    // name. The status is decimal text, so AccessDenied gives "3" with success false.
    central->events.characteristicRead("HR1", hr, ble::GattStatus::Success, {0, 72}, true);
    manager->BluetoothLECharacteristicRead("HR1", hr, ble::GattStatus::AccessDenied, {1});
    const auto entries = queue->snapshot();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].queueType, TBluetoothLEValue::kRead);
    EXPECT_EQ(entries[0].sender, "HR1");
    EXPECT_EQ(entries[0].identifier, "HR1");
    EXPECT_EQ(entries[0].serviceUUID, "{00002A37-0000-1000-8000-00805F9B34FB}");
    EXPECT_EQ(entries[0].serviceUUIDName, "HRM");
    EXPECT_EQ(entries[0].status, "0");
    EXPECT_TRUE(entries[0].success);
    EXPECT_EQ(entries[0].aValue, (ble::Bytes{0, 72}));
    EXPECT_EQ(entries[1].status, "3");
    EXPECT_FALSE(entries[1].success);
}

TEST_F(BleManagerTest, DisconnectEventPurgesWaitingReadsButNotTheEntryInWork) {
    LogCapture log;
    auto queue = std::make_shared<TBluetoothLEValueList>();
    setBleQueue(queue);
    auto service = std::make_shared<TBluetoothLEService>(&form);
    setBluetoothLEService(service);
    // Four reads are queued, and beginHead marks the first HR1 entry as in work. A disconnect of
    // HR1 deletes the two waiting HR1 entries but keeps the one in work and the RPM1 entry, and it
    // tells the form "-1|HR1".
    for (const char* id : {"HR1", "RPM1", "HR1", "HR1"})
        TBluetoothLEService::readValue(id, id, "{U}", "", "0", {1}, true);
    ASSERT_NE(queue->beginHead(), nullptr);
    central->events.disconnected("HR1");
    const auto left = queue->snapshot();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_TRUE(left[0].inWork);
    EXPECT_EQ(left[0].sender, "HR1");
    EXPECT_EQ(left[1].sender, "RPM1");
    EXPECT_TRUE(log.has("Disconnect HR1"));
    EXPECT_TRUE(log.has("Delete from Queue: 2"));
    EXPECT_EQ(form.lostCopy(), (std::vector<std::string>{"-1|HR1"}));

    // An unknown id finds nothing to delete. Once the service global is cleared, the same event
    // logs that no queue exists, even though the queue global is still set.
    central->events.disconnected("HR9");
    EXPECT_TRUE(log.has("nothing to delete from Queue"));
    setBluetoothLEService(nullptr);
    central->events.disconnected("HR9");
    EXPECT_TRUE(log.has("Queue not existing"));
}

TEST_F(BleManagerTest, DescriptorReadsAreLoggedOnlyWhereWanted) {
    LogCapture log;
    // debugLevel is a global and is set back to 0 at the end. At level 0 CCCD values are logged as
    // spaced two-digit hex and errors with the numeric status. At level 1 another descriptor is
    // logged only once connectionsPage is set.
    mlog::debugLevel = 0;
    manager->BluetoothLEDescriptorRead("HR1", "CCCD", ble::GattStatus::Success, {0x01, 0x00});
    manager->BluetoothLEDescriptorRead("HR1", "CCCD", ble::GattStatus::ProtocolError, {});
    EXPECT_TRUE(log.has("CCCD Value: 01 00"));
    EXPECT_TRUE(log.has("Error reading Characteristic CCCD: 2"));
    mlog::debugLevel = 1;
    manager->BluetoothLEDescriptorRead("HR1", "Other", ble::GattStatus::Success, {0x02});
    EXPECT_FALSE(log.has("Other Value"));
    form.connectionsPage = true;
    manager->BluetoothLEDescriptorRead("HR1", "Other", ble::GattStatus::Success, {0x02});
    EXPECT_TRUE(log.has("Other Value: 02"));
    mlog::debugLevel = 0;
}

TEST_F(BleManagerTest, ServicesDiscoveredThreadLogsTheServices) {
    LogCapture log;
    central->devices["HR1"] = {"Strap", false, false, {}};
    ble::Service s{ble::Uuid::fromShort(0x180D), "Heart Rate", {}};
    s.characteristics.push_back(
        {ble::Uuid::fromShort(0x2A37), s.uuid, "", ble::propertyBit(ble::Property::Notify)});
    // The service lines are written on another thread, so the test waits for the characteristic
    // line before checking the others. An empty service list logs a "no BLE-Service" line instead.
    manager->logMoreInfos = true;
    manager->BluetoothLEServicesDiscovered("HR1", {s});
    ASSERT_TRUE(waitUntil([&] { return log.has("HR_MEASUREMENT_CHARACTERISTIC Notify"); }));
    EXPECT_TRUE(log.has("Discovered BLE-Service for device Strap [HR1]: 1"));
    EXPECT_TRUE(log.has("  {0000180D-0000-1000-8000-00805F9B34FB} Heart Rate"));
    manager->BluetoothLEServicesDiscovered("HR1", {});
    ASSERT_TRUE(waitUntil([&] { return log.has("Discovered no BLE-Service for device Strap [HR1]"); }));
}

TEST_F(BleManagerTest, SearchNumbersClampNegativeCountersForGood) {
    // The counters start at -2 + 2 + 1 + 1 + 1 = 3. Formatting them sets the negative counter to 0
    // for good, so afterwards the sum is 0 + 2 + 1 + 1 + 1 = 5, the same total the short form
    // prints. resetSearchNumbers brings it to 0.
    manager->searchBPMDevices = -2;
    manager->searchTrainerDevicesTacx = 2;
    manager->searchTrainerDevicesStandard = 1;
    manager->searchPowerDevicesFTMS = 1;
    manager->searchMoxyDevices = 1;
    EXPECT_EQ(manager->remainSearchNumber(), 3);
    EXPECT_EQ(manager->getSearchNumbersAsString(false), "3/1/0/0/0/0/0/0/1");
    EXPECT_EQ(manager->searchBPMDevices, 0);
    EXPECT_EQ(manager->getSearchNumbersAsString(true), "5");
    EXPECT_EQ(manager->remainSearchNumber(), 5);
    manager->resetSearchNumbers();
    EXPECT_EQ(manager->remainSearchNumber(), 0);
}

TEST_F(BleManagerTest, UpdateNumbersAndTypeList) {
    // The update counters print in the order they are set here, and isReconnectSome returns their
    // sum, 1 + 2 + 3 + 4 = 10. resetUpdateNumbers zeroes them and empties bleUpdateConnectList.
    manager->updateConnectTrainerDevices = 1;
    manager->updateConnectPowerDevices = 2;
    manager->updateConnectBPMDevices = 3;
    manager->updateConnectRPMDevices = 4;
    EXPECT_EQ(manager->getUpdateNumbersAsString(), "1/2/3/4");
    EXPECT_EQ(manager->isReconnectSome(), 10);
    manager->withLists([](TBleManagerLists& l) { l.bleUpdateConnectList = {"A"}; });
    manager->resetUpdateNumbers();
    EXPECT_EQ(manager->isReconnectSome(), 0);
    EXPECT_TRUE(manager->withLists([](TBleManagerLists& l) { return l.bleUpdateConnectList.empty(); }));

    // removeDiscoverDeviceType removes only the first match, so the second tacx() entry stays
    // behind bkool(). It also resets reconnectAllRetries to 0.
    setTypes({bleuuids::tacx(), bleuuids::bkool(), bleuuids::tacx()});
    manager->reconnectAllRetries = 3;
    manager->removeDiscoverDeviceType(bleuuids::tacx());
    EXPECT_EQ(manager->reconnectAllRetries, 0);
    EXPECT_EQ(manager->withLists([](TBleManagerLists& l) { return l.bluetoothLEDeviceTypeList; }),
              (std::vector<ble::Uuid>{bleuuids::bkool(), bleuuids::tacx()}));
}

TEST_F(BleManagerTest, DeviceIdTextNeedsAKnownDevice) {
    // getDeviceIDText returns the text unchanged only when its bracketed id is known for that
    // device type. Otherwise it returns an empty string.
    form.knownDevices = {{TDeviceType::HEARTBEAT, "AA:07"}};
    EXPECT_EQ(manager->getDeviceIDText(TDeviceType::HEARTBEAT, "Strap [AA:07]"), "Strap [AA:07]");
    EXPECT_EQ(manager->getDeviceIDText(TDeviceType::HEARTBEAT, "Strap [AA:08]"), "");
}

}  // namespace
