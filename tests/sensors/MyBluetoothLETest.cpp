/*
 * Checks the static text helpers of TMyBluetoothLE and then sensor objects built over a
 * FakeCentral. The helpers covered are value, property, service and characteristic texts and the
 * global set of discovered ids. BleSensorTest registers two fake devices, feeds their
 * advertisements to a TMyBluetoothManager so they can be found, and installs the global value
 * queue. Each test then builds sensors or trainers and checks the fake's call counters, the label
 * text and colour queued on the TestForm, and captured log lines. Parameterised suites cover the
 * service-discovery retry ladder and switching notifications on and off.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BleTestSupport.h"
#include "sensors/MyBluetoothLE.h"

using namespace bletest;

namespace {

using ble::Property;
using ble::propertyBit;

// ---------------------------------------------------------------- texts

struct ValueStringCase {
    ble::Bytes value;
    std::string expected;
};

// Each byte is printed as "[index] value" in decimal, with single spaces between entries. An empty
// value gives an empty string.
TEST(BleTexts, ValueString) {
    const std::vector<ValueStringCase> cases = {
        {{}, ""},
        {{1, 2, 3}, "[0] 1 [1] 2 [2] 3"},
        {{255}, "[0] 255"},
    };
    for (const auto& c : cases) EXPECT_EQ(TMyBluetoothLE::getValueString(c.value), c.expected);
}

TEST(BleTexts, CharacteristicStringAndAsString) {
    // getCharacteristicString joins the two names with a space and appends the value string with
    // no separator. getCharacteristicAsString ignores the names and turns the bytes into text.
    EXPECT_EQ(TMyBluetoothLE::getCharacteristicString("X", "Y", {}), "X Y");
    EXPECT_EQ(TMyBluetoothLE::getCharacteristicString("X", "Y", {1, 2}), "X Y[0] 1 [1] 2");
    EXPECT_EQ(TMyBluetoothLE::getCharacteristicAsString("X", "Y", {}), "");
    EXPECT_EQ(TMyBluetoothLE::getCharacteristicAsString("X", "Y", {'A', 'b', '1'}), "Ab1");
    // A byte above 0x7F comes out as two UTF-8 bytes, so each byte is taken as a code point and
    // re-encoded.
    EXPECT_EQ(TMyBluetoothLE::getCharacteristicAsString("", "", {0xE9}), "\xC3\xA9");  // é
}

TEST(BleTexts, PropertiesString) {
    // Set property bits are listed as their bit numbers in ascending order, whatever order they
    // were or-ed in. Notify is bit 2 and Read is bit 4, so the pair gives "2 4".
    EXPECT_EQ(
        TMyBluetoothLE::getPropertiesString(propertyBit(Property::Notify) | propertyBit(Property::Read)),
        "2 4");
    EXPECT_EQ(TMyBluetoothLE::getPropertiesString(0), "");
    EXPECT_EQ(TMyBluetoothLE::getPropertiesString(0xFF), "0 1 2 3 4 5 6 7");
    EXPECT_EQ(TMyBluetoothLE::getPropertiesString(propertyBit(Property::SignedWrite)), "7");
}

struct NameCase {
    const char* uuid;
    const char* platformName;
    ble::Properties properties;
    const char* expected;
};

TEST(BleTexts, ServiceNames) {
    // A given platform name wins. Otherwise a built-in name is looked up, and an unknown UUID
    // leaves an empty name after the trailing space. Short UUIDs are expanded onto the Bluetooth
    // base UUID, and the output is upper case even for the lower-case input.
    const std::vector<NameCase> cases = {
        {"180D", "Heart Rate", 0, "{0000180D-0000-1000-8000-00805F9B34FB} Heart Rate"},
        {"1826", "", 0, "{00001826-0000-1000-8000-00805F9B34FB} FITNESSMACHINE (FTMS)"},
        {"6E40FEC1-B5A3-F393-E0A9-E50E24DCCA9E", "", 0,
         "{6E40FEC1-B5A3-F393-E0A9-E50E24DCCA9E} TACX-TURBOMUIN-CONTROL"},
        {"00002200-d578-4741-9b5b-7c64e958cfc6", "", 0, "{00002200-D578-4741-9B5B-7C64E958CFC6} TRAIN.RED"},
        {"1234", "", 0, "{00001234-0000-1000-8000-00805F9B34FB} "},
    };
    for (const auto& c : cases) {
        ble::Service s{*ble::Uuid::parse(c.uuid), c.platformName, {}};
        EXPECT_EQ(TMyBluetoothLE::getServiceName(s), c.expected) << c.uuid;
    }
}

TEST(BleTexts, CharacteristicNames) {
    // Property names follow the name in bit order, not in the order they were set, so
    // Write|Indicate prints "Indicate Write". A platform name replaces the built-in name, and an
    // unknown UUID prints UNKNOWN.
    const std::vector<NameCase> cases = {
        {"2A37", "", propertyBit(Property::Notify),
         "{00002A37-0000-1000-8000-00805F9B34FB} HR_MEASUREMENT_CHARACTERISTIC Notify"},
        {"2A37", "Heart Rate Measurement", propertyBit(Property::Notify),
         "{00002A37-0000-1000-8000-00805F9B34FB} Heart Rate Measurement Notify"},
        {"2AD9", "", propertyBit(Property::Write) | propertyBit(Property::Indicate),
         "{00002AD9-0000-1000-8000-00805F9B34FB} POWER_WRITE/FITNESS_MACHINE_CONTROL_POINT Indicate Write"},
        {"9999", "", 0xFF,
         "{00009999-0000-1000-8000-00805F9B34FB} UNKNOWN Broadcast ExtendedProps Notify Indicate Read Write "
         "WriteNoResponse SignedWrite"},
        {"6E400003-B5A3-F393-E0A9-E50E24DCCA9E", "", 0,
         "{6E400003-B5A3-F393-E0A9-E50E24DCCA9E} MULTIREMOTE_CONTROL/CRL_PROFILE"},
    };
    for (const auto& c : cases) {
        // The expected texts contain only the characteristic's own UUID, never the service UUID
        // given here.
        ble::Characteristic ch{*ble::Uuid::parse(c.uuid), ble::Uuid::fromShort(0x1800), c.platformName,
                               c.properties};
        EXPECT_EQ(TMyBluetoothLE::getCharacteristicName(ch), c.expected) << c.uuid;
    }
}

TEST(BleTexts, ServicesDiscoveredIds) {
    // servicesDiscoveredIds is a global set, so it is cleared at both ends. Its text puts a comma
    // before every id, yet an empty id is never reported as contained.
    servicesDiscoveredIds.clear();
    EXPECT_FALSE(servicesDiscoveredIds.contains("AA:01"));
    servicesDiscoveredIds.add("AA:01");
    servicesDiscoveredIds.add("BB:02");
    EXPECT_EQ(servicesDiscoveredIds.text(), ",AA:01,BB:02");
    EXPECT_TRUE(servicesDiscoveredIds.contains("BB:02"));
    EXPECT_FALSE(servicesDiscoveredIds.contains(""));
    servicesDiscoveredIds.clear();
    EXPECT_FALSE(servicesDiscoveredIds.contains("AA:01"));
}

// ---------------------------------------------------------------- sensor objects

ble::Service heartRateService() {
    // The fixture's HR1 device offers this single notifying characteristic together with
    // batteryService.
    ble::Service s{ble::Uuid::fromShort(0x180D), "", {}};
    s.characteristics.push_back({ble::Uuid::fromShort(0x2A37), s.uuid, "", propertyBit(Property::Notify)});
    return s;
}

ble::Service batteryService() {
    ble::Service s{ble::Uuid::fromShort(0x180F), "", {}};
    // The battery level is both readable and notifying; readBatteryLevel is expected to read
    // 0x2A19.
    s.characteristics.push_back({ble::Uuid::fromShort(0x2A19), s.uuid, "",
                                 propertyBit(Property::Read) | propertyBit(Property::Notify)});
    return s;
}

ble::Service trainerService() {
    ble::Service s{ble::Uuid::fromShort(0x1826), "", {}};
    // The order matters: MonitorizeAlsoSwitchesTheSecondCharacteristic expects 0x2AD2 to be
    // subscribed first and 0x2AD9 second.
    s.characteristics.push_back({ble::Uuid::fromShort(0x2AD2), s.uuid, "", propertyBit(Property::Notify)});
    s.characteristics.push_back({ble::Uuid::fromShort(0x2AD9), s.uuid, "",
                                 propertyBit(Property::Write) | propertyBit(Property::Indicate)});
    return s;
}

class BleSensorTest : public ::testing::Test {
protected:
    // The manager owns the FakeCentral after the move, so central is only a borrowed pointer. Both
    // devices are announced through BluetoothLEDiscoverLEDevice before any sensor is built,
    // because building a sensor on an id the manager has not seen throws EBleDeviceNotFound.
    void SetUp() override {
        auto owned = std::make_unique<FakeCentral>();
        central = owned.get();
        // HR1's name ends in a space, which getDeviceName and getDeviceNameX treat differently.
        central->devices["HR1"] = {"Strap ", false, true, {heartRateService(), batteryService()}};
        central->devices["TR1"] = {"Bike", false, false, {trainerService()}};
        manager = std::make_unique<TMyBluetoothManager>(&form, std::move(owned));
        manager->init();
        for (const char* id : {"HR1", "TR1"}) {
            ble::Advertisement a;
            a.identifier = id;
            manager->BluetoothLEDiscoverLEDevice(a);
        }
        queue = std::make_shared<TBluetoothLEValueList>();
        setBleQueue(queue);
        // Every sensor shares this one label control, so queuedText(label) shows what the latest
        // call wrote.
        label = control(labelAnchor);
    }
    // The queue is a global, so it is cleared and later tests start without it.
    void TearDown() override { setBleQueue(nullptr); }

    std::shared_ptr<TestSensor> makeSensor(const std::string& id = "HR1") {
        return std::make_shared<TestSensor>(manager.get(), id, label, &form, TProvider::STANDARD);
    }
    std::shared_ptr<TestTrainer> makeTrainer(TProvider provider = TProvider::STANDARD) {
        return std::make_shared<TestTrainer>(manager.get(), "TR1", label, &form, provider);
    }

    TestForm form;
    FakeCentral* central = nullptr;
    std::unique_ptr<TMyBluetoothManager> manager;
    std::shared_ptr<TBluetoothLEValueList> queue;
    int labelAnchor = 0;
    ui::Control* label = nullptr;
};

TEST_F(BleSensorTest, UnknownIdentifierIsAnErrorBeforeAnyConnect) {
    LogCapture log;
    // Construction on an unknown id throws before any connect. The log names the searched id and
    // each discovered id, every one followed by a comma, in discovery order.
    EXPECT_THROW(makeSensor("XX9"), EBleDeviceNotFound);
    EXPECT_EQ(central->connectCalls, 0);
    EXPECT_TRUE(log.has("Can´t find the following device XX9 in HR1,TR1,"));
}

TEST_F(BleSensorTest, ConstructionConnectsAndShowsConnect) {
    LogCapture log;
    // Construction connects once, queues "connect" in bleConnectColor and leaves all three
    // initialisation flags false.
    auto sensor = makeSensor();
    EXPECT_EQ(central->connectCalls, 1);
    EXPECT_TRUE(sensor->isConnected());
    EXPECT_TRUE(sensor->isPaired());
    EXPECT_FALSE(sensor->finishedInitialisation);
    EXPECT_FALSE(sensor->firstRetry);
    EXPECT_FALSE(sensor->skipDiscoverServices);
    EXPECT_EQ(form.queuedText(label), "connect");
    EXPECT_EQ(form.queuedColor(label), bleConnectColor.load());
    EXPECT_TRUE(log.has("new BLEDevice HR1 connection-status: true"));
    EXPECT_EQ(sensor->getIdentifier(), "HR1");
    // getDeviceName trims HR1's trailing space and appends the id in brackets, and a manufacturer
    // set later is put in front. getDeviceNameX keeps the raw name, hence two spaces, and returns
    // "BleDevice: noName" for an empty id.
    EXPECT_EQ(sensor->getDeviceName(), "Strap [HR1]");
    sensor->setManufacturer("Polaris");
    EXPECT_EQ(sensor->getDeviceName(), "Polaris Strap [HR1]");
    EXPECT_EQ(TMyBluetoothLE::getDeviceNameX(central, "HR1"), "Strap  [HR1]");
    EXPECT_EQ(TMyBluetoothLE::getDeviceNameX(central, ""), "BleDevice: noName");
}

TEST_F(BleSensorTest, SharedConnectionUsesTheSameDevice) {
    auto trainer = makeTrainer();
    // Passing the trainer as the second argument shares its device. Discovery is skipped,
    // isSameDevice holds both ways, and disconnecting one object leaves the other disconnected
    // too. Both constructions still count as a connect call, so the counter reaches 2.
    auto power =
        std::make_shared<TestSensor>(manager.get(), "TR1", *trainer, label, &form, TProvider::STANDARD);
    EXPECT_TRUE(power->skipDiscoverServices);
    EXPECT_TRUE(power->isSameDevice(trainer.get()));
    EXPECT_TRUE(trainer->isSameDevice(power.get()));
    EXPECT_FALSE(power->isSameDevice(nullptr));
    EXPECT_TRUE(power->isDevice("TR1"));
    EXPECT_FALSE(power->isDevice("HR1"));
    EXPECT_EQ(central->connectCalls, 2);
    power->disconnect("test");
    EXPECT_FALSE(trainer->isConnected());
}

// servicesPerAttempt is how many services the fake reports on each attempt, and minServices is the
// least that discoverServices accepts. The last three fields are the expected discover and
// disconnect counts and log lines that must each appear once.
struct LadderCase {
    const char* name;
    std::vector<std::size_t> servicesPerAttempt;
    int minServices;
    int discoveries;
    int disconnects;
    std::vector<std::string> lastLines;
};

class BleDiscoverLadderTest : public BleSensorTest, public ::testing::WithParamInterface<LadderCase> {};

// Each shortfall disconnects and connects again before the next attempt, so the connect count is
// one from construction plus one per disconnect.
TEST_P(BleDiscoverLadderTest, RetriesWithDisconnectAndConnect) {
    const LadderCase& c = GetParam();
    LogCapture log;
    auto sensor = makeSensor();
    central->servicesPerAttempt = c.servicesPerAttempt;
    sensor->discoverServices("HR", c.minServices);
    EXPECT_EQ(central->discoverCalls, c.discoveries);
    EXPECT_EQ(central->disconnectCalls, c.disconnects);
    EXPECT_EQ(central->connectCalls, 1 + c.disconnects);
    for (const auto& line : c.lastLines) EXPECT_EQ(log.countOf(line), 1) << line;
}

// {3} with a minimum of 2 succeeds at once. {0, 2} falls short once with 0 services, reconnects
// and finds 2 on attempt 2. {1} falls short on attempts 1 to 3, logging the attempt number in
// brackets each time. The fourth attempt reports its one service without another disconnect, so
// there are 4 discoveries but only 3 disconnects.
INSTANTIATE_TEST_SUITE_P(
    Cases, BleDiscoverLadderTest,
    ::testing::Values(
        LadderCase{"EnoughAtOnce", {3}, 2, 1, 0, {"Discover HR-Services", "Found 3 new services (true)"}},
        LadderCase{"SecondAttempt",
                   {0, 2},
                   2,
                   2,
                   1,
                   {"Found no services (true)", "BLE-Device disconnect: bleServices.count=0 but min 2 (1)",
                    "Found 2 new services(2) (true)"}},
        LadderCase{"FourAttemptsThenGivesUp",
                   {1},
                   2,
                   4,
                   3,
                   {"bleServices.count=1 but min 2 (1)", "bleServices.count=1 but min 2 (2)",
                    "bleServices.count=1 but min 2 (3)", "Found 1 new services(4) (true)"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BleSensorTest, DiscoveryThrowingEveryTimeEndsInError) {
    LogCapture log;
    auto sensor = makeSensor();
    // When every discovery throws, each of the four attempts logs the exception text. The result
    // is reported as false, and the label turns to "error" in bleErrorColor.
    central->discoverThrows = true;
    central->servicesPerAttempt = {0};
    sensor->discoverServices("HR", 1);
    EXPECT_EQ(central->discoverCalls, 4);
    EXPECT_EQ(log.countOf("Error while discover services: gatt busy"), 4);
    EXPECT_TRUE(log.has("Found no services(4) (false)"));
    EXPECT_EQ(form.queuedText(label), "error");
    EXPECT_EQ(form.queuedColor(label), bleErrorColor.load());
}

struct MonitorCase {
    const char* name;
    bool subscribeResult;
    bool enable;
    bool result;
    bool finished;
    bool firstRetry;
    const char* label;
    const char* log;
};

class BleMonitorizeTest : public BleSensorTest, public ::testing::WithParamInterface<MonitorCase> {};

TEST_P(BleMonitorizeTest, SwitchesNotificationsAndShowsTheState) {
    const MonitorCase& c = GetParam();
    LogCapture log;
    // Enabling replaces only the part before the first slash, so "connect/x/50 %" becomes
    // "connected/x/50 %" or "error/x/50 %". Disabling writes "disconnected" over the whole text.
    form.texts[label] = "connect/x/50 %";
    auto sensor = makeSensor();
    // Drops what construction queued, so queuedText shows only the result of EnableMonitorize.
    form.labels.clear();
    ASSERT_TRUE(sensor->GetServiceAndCharacteristics());
    central->subscribeResult = c.subscribeResult;
    // In every case exactly one subscription call reaches the fake with the enable flag passed
    // through, even when the fake refuses it.
    EXPECT_EQ(sensor->EnableMonitorize(c.enable), c.result);
    EXPECT_EQ(sensor->finishedInitialisation.load(), c.finished);
    EXPECT_EQ(sensor->firstRetry.load(), c.firstRetry);
    EXPECT_EQ(form.queuedText(label), c.label);
    EXPECT_TRUE(log.has(c.log));
    ASSERT_EQ(central->subscriptions.size(), 1u);
    EXPECT_EQ(central->subscriptions[0].first, c.enable);
}

// Success sets finishedInitialisation, a refused subscription sets firstRetry instead, and
// disabling sets neither.
INSTANTIATE_TEST_SUITE_P(Cases, BleMonitorizeTest,
                         ::testing::Values(MonitorCase{"On", true, true, true, true, false,
                                                       "connected/x/50 %", "enable monitorize HR1 (true)"},
                                           MonitorCase{"OnFails", false, true, false, false, true,
                                                       "error/x/50 %", "enable monitorize HR1 (false)"},
                                           MonitorCase{"Off", true, false, true, false, false, "disconnected",
                                                       "disable monitorize HR1 (true)"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BleSensorTest, MonitorizeWithoutCharacteristicIsRefused) {
    LogCapture log;
    auto sensor = makeSensor();
    // GetServiceAndCharacteristics was not called, so no characteristic is known. Both directions
    // return false, log a "Can´t" line and never reach the fake.
    EXPECT_FALSE(sensor->EnableMonitorize(true));
    EXPECT_TRUE(log.has("Can´t enable monitorize HR1"));
    EXPECT_FALSE(sensor->EnableMonitorize(false));
    EXPECT_TRUE(log.has("Can´t disable monitorize HR1"));
    EXPECT_TRUE(central->subscriptions.empty());
}

TEST_F(BleSensorTest, MonitorizeAlsoSwitchesTheSecondCharacteristic) {
    LogCapture log;
    auto trainer = makeTrainer();
    ASSERT_TRUE(trainer->GetServiceAndCharacteristics());
    // The trainer's second characteristic is subscribed right after the first and logged with
    // "(2nd)".
    EXPECT_TRUE(trainer->EnableMonitorize(true));
    ASSERT_EQ(central->subscriptions.size(), 2u);
    EXPECT_EQ(central->subscriptions[0].second, ble::Uuid::fromShort(0x2AD2));
    EXPECT_EQ(central->subscriptions[1].second, ble::Uuid::fromShort(0x2AD9));
    EXPECT_TRUE(log.has("enable monitorize(2nd) TR1 (true)"));
}

TEST_F(BleSensorTest, TacxTrainerIsNeverSubscribed) {
    LogCapture log;
    form.texts[label] = "connect";
    auto trainer = makeTrainer(TProvider::TACX);
    ASSERT_TRUE(trainer->GetServiceAndCharacteristics());
    // With TProvider::TACX, EnableMonitorize returns false without subscribing. It still marks
    // initialisation finished and shows "connected" in bleConnectedColor.
    EXPECT_FALSE(trainer->EnableMonitorize(true));
    EXPECT_TRUE(trainer->finishedInitialisation);
    EXPECT_EQ(form.queuedText(label), "connected");
    EXPECT_EQ(form.queuedColor(label), bleConnectedColor.load());
    EXPECT_TRUE(central->subscriptions.empty());
    EXPECT_TRUE(log.has("enable monitorize TR1 (TACX-skip)"));
}

class BleReconnectTest : public BleSensorTest {
protected:
    // A waiting slot is a slot label whose text is the device id, with both check boxes checked
    // and both ids in bleUpdateConnectList. The trainer and BPM update counters start at 1.
    void SetUp() override {
        BleSensorTest::SetUp();
        slotLabel = control(slotAnchor);
        status = control(statusAnchor);
        box1 = control(box1Anchor);
        box2 = control(box2Anchor);
        form.texts[slotLabel] = "TR1";
        form.texts[label] = "disconnected";
        form.checked = {box1, box2};
        manager->withLists([](TBleManagerLists& l) { l.bleUpdateConnectList = {"HR1", "TR1"}; });
        manager->updateConnectTrainerDevices = 1;
        manager->updateConnectBPMDevices = 1;
    }
    std::vector<std::string> waiting() {
        return manager->withLists([](TBleManagerLists& l) { return l.bleUpdateConnectList; });
    }
    int slotAnchor = 0, statusAnchor = 0, box1Anchor = 0, box2Anchor = 0;
    ui::Control *slotLabel = nullptr, *status = nullptr, *box1 = nullptr, *box2 = nullptr;
};

TEST_F(BleReconnectTest, SlotNotWaitingReturnsAtOnce) {
    auto trainer = makeTrainer();
    // The slot label no longer names TR1, so tryToReconnect returns true at once. It does not
    // connect, subscribe or change the counter, and tryToReconnectRunning stays false.
    form.texts[slotLabel] = "other";
    const int connects = central->connectCalls;
    EXPECT_TRUE(trainer->tryToReconnect(&form, slotLabel, status, box1, box2, "Trainer1", false,
                                        manager->updateConnectTrainerDevices));
    EXPECT_EQ(central->connectCalls, connects);
    EXPECT_TRUE(central->subscriptions.empty());
    EXPECT_EQ(manager->updateConnectTrainerDevices, 1);
    EXPECT_FALSE(manager->tryToReconnectRunning);
}

TEST_F(BleReconnectTest, SuccessfulReconnectionClearsTheSlot) {
    LogCapture log;
    auto trainer = makeTrainer();
    ASSERT_TRUE(trainer->GetServiceAndCharacteristics());
    // On success TR1 leaves the waiting list and the trainer counter drops from 1 to 0. The button
    // shows the four update counters, so with BPM still at 1 it reads "Reconnect Some (0/0/1/0)".
    // renewed counts one renewal on the test trainer.
    EXPECT_TRUE(trainer->tryToReconnect(&form, slotLabel, status, box1, box2, "Trainer1", false,
                                        manager->updateConnectTrainerDevices));
    EXPECT_EQ(manager->updateConnectTrainerDevices, 0);
    EXPECT_EQ(waiting(), (std::vector<std::string>{"HR1"}));
    EXPECT_EQ(form.queuedText(status), "reconnected");
    EXPECT_EQ(form.queuedText(form.reconnectSomeButton()), "Reconnect Some (0/0/1/0)");
    EXPECT_EQ(trainer->renewed, 1);
    EXPECT_TRUE(log.has("try to reconnect (1)"));
    EXPECT_TRUE(log.has("reconnect Trainer1"));
    EXPECT_FALSE(manager->tryToReconnectRunning);
}

TEST_F(BleReconnectTest, UncheckedSlotIsDroppedWithoutReconnecting) {
    auto trainer = makeTrainer();
    // With box2 unchecked the slot is dropped. The counter and the list change as on success, but
    // nothing is subscribed and the call returns false.
    form.checked = {box1};
    EXPECT_FALSE(trainer->tryToReconnect(&form, slotLabel, status, box1, box2, "Trainer1", false,
                                         manager->updateConnectTrainerDevices));
    EXPECT_EQ(manager->updateConnectTrainerDevices, 0);
    EXPECT_EQ(waiting(), (std::vector<std::string>{"HR1"}));
    EXPECT_TRUE(central->subscriptions.empty());
    EXPECT_EQ(form.queuedText(form.reconnectSomeButton()), "Reconnect Some (0/0/1/0)");
}

TEST_F(BleReconnectTest, TacxTrainerEndsWithCantReconnectAfterOneReconnect) {
    LogCapture log;
    // With TProvider::TACX there is one disconnect and one connect, then the attempt fails. The
    // counter stays at 1, both ids keep waiting and renewed stays 0.
    auto trainer = makeTrainer(TProvider::TACX);
    const int connects = central->connectCalls;
    EXPECT_FALSE(trainer->tryToReconnect(&form, slotLabel, status, box1, box2, "Trainer1", false,
                                         manager->updateConnectTrainerDevices));
    EXPECT_EQ(central->disconnectCalls, 1);
    EXPECT_EQ(central->connectCalls, connects + 1);
    EXPECT_TRUE(log.has("Can´t reconnect Trainer1"));
    EXPECT_TRUE(log.has("try to monitor² Trainer1"));
    EXPECT_EQ(manager->updateConnectTrainerDevices, 1);
    EXPECT_EQ(waiting().size(), 2u);
    EXPECT_EQ(trainer->renewed, 0);
}

TEST_F(BleSensorTest, BatteryReadMarksTheLabelAndAsksTheDevice) {
    form.texts[label] = "connected/x/80 %";
    auto sensor = makeSensor();
    form.labels.clear();
    sensor->readBatteryLevel();  // no characteristic yet: nothing happens
    EXPECT_TRUE(central->reads.empty());
    ASSERT_TRUE(sensor->GetServiceAndCharacteristics());
    sensor->readBatteryLevel();
    EXPECT_EQ(form.queuedText(label), "connected/x/?? %");
    ASSERT_EQ(central->reads.size(), 1u);
    EXPECT_EQ(central->reads[0], ble::Uuid::fromShort(0x2A19));
    EXPECT_EQ(TMyBluetoothLE::getBatteryLevel(80), "80");
}

TEST_F(BleSensorTest, DisconnectPurgesTheQueueAndDropsTheLink) {
    auto sensor = makeSensor();
    auto trainer = makeTrainer();
    // The queue holds an HR1 read, a TR1 read, a write owned by the trainer and another HR1 read.
    // Disconnecting the sensor removes both HR1 reads and keeps the other two in order.
    // Disconnecting the trainer then removes its read and its write, leaving the queue empty.
    TBluetoothLEService::readValue("HR1", "HR1", "{U}", "", "0", {1}, true);
    TBluetoothLEService::readValue("TR1", "TR1", "{U}", "", "0", {2}, true);
    TBluetoothLEService::writeValue({3}, true, std::static_pointer_cast<IBluetoothLETrainer>(trainer));
    TBluetoothLEService::readValue("HR1", "HR1", "{U}", "", "0", {4}, true);

    sensor->disconnect("test");
    auto left = queue->snapshot();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].sender, "TR1");
    EXPECT_NE(left[1].trainer, nullptr);
    EXPECT_FALSE(sensor->isConnected());

    trainer->disconnect("test");
    EXPECT_EQ(queue->count(), 0);
    EXPECT_FALSE(trainer->isConnected());
}

TEST_F(BleSensorTest, CheckErrorShowsTheMessage) {
    auto sensor = makeSensor();
    // checkError shows the exception text on the label in bleErrorColor.
    sensor->checkError(std::runtime_error("bad frame"));
    EXPECT_EQ(form.queuedText(label), "bad frame");
    EXPECT_EQ(form.queuedColor(label), bleErrorColor.load());
}

}  // namespace
