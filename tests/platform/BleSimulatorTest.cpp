/*
 * Tests the BLE UUID type and the simulated central. A Recorder attaches to a central's events and
 * stores each event under a mutex, with a condition variable for tests that wait on the
 * simulator's own thread. The fixture adds four simulated peripherals, keeps typed pointers to
 * steer them and drives the simulator's manual clock: advance moves time so devices produce
 * values, and flush delivers pending events. Most tests follow the order connect,
 * discoverServices, subscribe, then advance; the tests further down cover control point answers,
 * the trainer's power model, link loss, handlers that call back into the central and simulators
 * that follow an outside clock from their own thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/ble/Central.h"
#include "platform/ble/Simulator.h"
#include "platform/ble/sim/Devices.h"

namespace {

using ble::Bytes;
using ble::GattStatus;
using ble::Uuid;
using namespace ble::sim;

// Builds a 16-bit UUID on the Bluetooth base UUID, as the parse cases show for "2a37".
Uuid u16(uint16_t v) { return Uuid::fromShort(v); }

// The standard Bluetooth assignments for the Fitness Machine service, Indoor Bike Data, the
// Fitness Machine Control Point, Fitness Machine Status, the Heart Rate service and Heart Rate
// Measurement.
const Uuid kFtms = u16(0x1826);
const Uuid kBikeData = u16(0x2AD2);
const Uuid kControl = u16(0x2AD9);
const Uuid kStatus = u16(0x2ADA);
const Uuid kHr = u16(0x180D);
const Uuid kHrMeasurement = u16(0x2A37);

// ---------------------------------------------------------------- UUIDs

struct UuidCase {
    const char* text;
    const char* expected;  // nullptr: rejected
};

// Each case parses text and, when accepted, compares the printed form.
class BleUuidTest : public ::testing::TestWithParam<UuidCase> {};

TEST_P(BleUuidTest, ParsesAndPrints) {
    const auto& c = GetParam();
    auto uuid = Uuid::parse(c.text);
    if (!c.expected) {
        EXPECT_FALSE(uuid.has_value()) << c.text;
        return;
    }
    ASSERT_TRUE(uuid.has_value()) << c.text;
    EXPECT_EQ(uuid->toString(), c.expected);
}

// Accepted: four hex digits with or without 0x, dashed, braced, or 32 bare hex digits, all printed
// braced, dashed and in upper case. Rejected: empty, three digits, a non-hex digit, an unclosed
// brace, misplaced dashes and one digit short.
INSTANTIATE_TEST_SUITE_P(
    Forms, BleUuidTest,
    ::testing::Values(
        UuidCase{"2a37", "{00002A37-0000-1000-8000-00805F9B34FB}"},
        UuidCase{"0x1826", "{00001826-0000-1000-8000-00805F9B34FB}"},
        UuidCase{"6e40fec1-b5a3-f393-e0a9-e50e24dcca9e", "{6E40FEC1-B5A3-F393-E0A9-E50E24DCCA9E}"},
        UuidCase{"{F03EEE01-4910-473C-BE46-960948C2F59C}", "{F03EEE01-4910-473C-BE46-960948C2F59C}"},
        UuidCase{"C0F4013AA8374165BAB9654EF70747C6", "{C0F4013A-A837-4165-BAB9-654EF70747C6}"},
        UuidCase{"{00000000-0000-0000-0000-000000000000}", "{00000000-0000-0000-0000-000000000000}"},
        UuidCase{"", nullptr}, UuidCase{"2A3", nullptr}, UuidCase{"2A3G", nullptr},
        UuidCase{"{00002A37-0000-1000-8000-00805F9B34FB", nullptr},
        UuidCase{"00002A370000-1000-8000-00805F9B34FB-", nullptr},
        UuidCase{"6E40FEC1-B5A3-F393-E0A9-E50E24DCCA9", nullptr}));

// A short value exists only for a UUID built on the base UUID from a value that fits 16 bits;
// toString(false) drops the braces, and ordering follows the value, so 2A37 sorts before 2A38.
TEST(BleUuidValueTest, ShortFormsAndNull) {
    EXPECT_EQ(u16(0x2A37).shortValue(), std::optional<uint16_t>(0x2A37));
    EXPECT_FALSE(Uuid::parse("6E40FEC1-B5A3-F393-E0A9-E50E24DCCA9E")->shortValue().has_value());
    EXPECT_FALSE(Uuid::fromShort(0x12345678).shortValue().has_value());
    EXPECT_TRUE(Uuid().isNull());
    EXPECT_FALSE(u16(0).isNull());  // 0x0000 on the base UUID is not the null UUID
    EXPECT_EQ(u16(0x2A37).toString(false), "00002A37-0000-1000-8000-00805F9B34FB");
    EXPECT_LT(u16(0x2A37), u16(0x2A38));
}

// ---------------------------------------------------------------- recorder

struct Read {
    // One characteristicRead event; notification tells a pushed value from the answer to a read
    // request.
    std::string id;
    Uuid characteristic;
    GattStatus status;
    Bytes value;
    bool notification;
};
struct Write {
    std::string id;
    Uuid characteristic;
    GattStatus status;
};

// Everything the central reported, in order; "log" interleaves all kinds.
struct Recorder {
    // m guards every field below; cv is notified after each change so that tests can wait for
    // events delivered from another thread.
    std::mutex m;
    std::condition_variable cv;
    std::vector<ble::Advertisement> found;
    std::vector<Read> reads;
    std::vector<Write> writes;
    std::vector<std::string> disconnects;
    std::vector<std::string> log;
    int finished = 0;
    int servicesEvents = 0;

    // Replaces the central's events with handlers that record through add. Read and write lines
    // carry four hex digits of the UUID: toString(false) of 00002A37-... from index 4 gives
    // "2A37".
    void attach(ble::Central& central) {
        ble::Events e;
        e.deviceFound = [this](const ble::Advertisement& a) {
            add([&] { found.push_back(a); }, "found " + a.identifier);
        };
        e.discoveryFinished = [this] { add([&] { ++finished; }, "finished"); };
        e.servicesDiscovered = [this](const std::string& id, const std::vector<ble::Service>&) {
            add([&] { ++servicesEvents; }, "services " + id);
        };
        e.characteristicRead = [this](const std::string& id, const ble::Characteristic& c, GattStatus s,
                                      const Bytes& v, bool n) {
            add(
                [&] {
                    reads.push_back({id, c.uuid, s, v, n});
                },
                "read " + c.uuid.toString(false).substr(4, 4));
        };
        e.characteristicWrite = [this](const std::string& id, const ble::Characteristic& c, GattStatus s) {
            add([&] { writes.push_back({id, c.uuid, s}); }, "write " + c.uuid.toString(false).substr(4, 4));
        };
        e.disconnected = [this](const std::string& id) {
            add([&] { disconnects.push_back(id); }, "disconnected " + id);
        };
        central.setEvents(std::move(e));
    }
    // Runs the change and appends the log line under one lock, then wakes any waiter, so log order
    // matches the order of changes even when events come from the simulator's thread.
    template <class F>
    void add(F f, std::string line) {
        std::lock_guard lock(m);
        f();
        log.push_back(std::move(line));
        cv.notify_all();
    }
    // Copies, under the lock, the values reported for one characteristic in arrival order.
    std::vector<Bytes> values(const Uuid& characteristic) {
        std::lock_guard lock(m);
        std::vector<Bytes> out;
        for (const auto& r : reads)
            if (r.characteristic == characteristic) out.push_back(r.value);
        return out;
    }
    // servicesEvents is not reset here.
    void clear() {
        std::lock_guard lock(m);
        found.clear();
        reads.clear();
        writes.clear();
        disconnects.clear();
        log.clear();
        finished = 0;
    }
};

// A manual-time simulator with the four default kinds of device.
class BleSimulatorThreadTest : public ::testing::Test {
protected:
    // addPeripheral returns a reference to the device it now owns; casting it back to the concrete
    // type lets the tests set the values each device reports, and the pointers stay valid as long
    // as sim.
    void SetUp() override {
        trainer = static_cast<FitnessMachineTrainer*>(
            &sim.addPeripheral(std::make_unique<FitnessMachineTrainer>(kTrainerId, "SIM Trainer")));
        power = static_cast<PowerMeter*>(
            &sim.addPeripheral(std::make_unique<PowerMeter>(kPowerMeterId, "SIM Power")));
        csc = static_cast<SpeedCadenceSensor*>(
            &sim.addPeripheral(std::make_unique<SpeedCadenceSensor>(kSpeedCadenceId, "SIM Cadence")));
        hr = static_cast<HeartRateStrap*>(
            &sim.addPeripheral(std::make_unique<HeartRateStrap>(kHeartRateId, "SIM HRM")));
        // The events are attached before enabling, so no event of the test goes unrecorded.
        rec.attach(sim);
        ASSERT_TRUE(sim.setEnabled(true));
    }

    // Connects, discovers and subscribes.
    void ready(const std::string& id, const Uuid& service, const Uuid& characteristic) {
        // The ASSERTs end only this helper, so callers go on after a failure here; flush delivers
        // the pending events before the test moves time.
        ASSERT_TRUE(sim.connect(id));
        ASSERT_TRUE(sim.discoverServices(id));
        ASSERT_TRUE(sim.subscribe(id, service, characteristic));
        sim.flush();
    }

    // The recorder outlives the simulator, whose thread may still deliver events while it ends.
    Recorder rec;
    ble::Simulator sim;
    FitnessMachineTrainer* trainer = nullptr;
    PowerMeter* power = nullptr;
    SpeedCadenceSensor* csc = nullptr;
    HeartRateStrap* hr = nullptr;
};

// ---------------------------------------------------------------- discovery

struct FilterCase {
    // 16-bit service UUIDs; an empty filter lets every device through.
    std::vector<uint16_t> filter;
    std::vector<std::string> expected;
};

class BleDiscoveryThreadTest : public BleSimulatorThreadTest,
                               public ::testing::WithParamInterface<FilterCase> {};

// Devices are reported in the order they were added to the simulator.
TEST_P(BleDiscoveryThreadTest, ReportsDevicesMatchingTheFilter) {
    std::vector<Uuid> filter;
    for (auto v : GetParam().filter) filter.push_back(u16(v));
    ASSERT_TRUE(sim.startDiscovery(4000, filter));
    sim.flush();
    std::vector<std::string> ids;
    for (const auto& a : rec.found) ids.push_back(a.identifier);
    EXPECT_EQ(ids, GetParam().expected);
}

// Without a filter all four come back in order; with several UUIDs a device matches when it
// advertises any of them, and a service no device offers finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Filters, BleDiscoveryThreadTest,
    ::testing::Values(FilterCase{{}, {kTrainerId, kPowerMeterId, kSpeedCadenceId, kHeartRateId}},
                      FilterCase{{0x180D}, {kHeartRateId}},
                      FilterCase{{0x1818, 0x1816}, {kPowerMeterId, kSpeedCadenceId}},
                      FilterCase{{0x1826}, {kTrainerId}}, FilterCase{{0xFEC1}, {}}));

// The advertisement carries the name, the service list and two bytes of manufacturer data under
// key 0xFFFF; knownDevices holds only what discovery reported, here one device of four.
TEST_F(BleSimulatorThreadTest, FoundDeviceCarriesItsAdvertisement) {
    ASSERT_TRUE(sim.startDiscovery(4000, {kHr}));
    sim.flush();
    ASSERT_EQ(rec.found.size(), 1u);
    const auto& a = rec.found[0];
    EXPECT_EQ(a.name, "SIM HRM");
    EXPECT_TRUE(a.hasAdvertisementData);
    EXPECT_TRUE(a.advertises(kHr));
    EXPECT_FALSE(a.advertises(kFtms));
    ASSERT_EQ(a.manufacturerData.count(0xFFFF), 1u);
    EXPECT_EQ(a.manufacturerData.at(0xFFFF), (Bytes{0x04, 0x10}));
    ASSERT_EQ(sim.knownDevices().size(), 1u);
    EXPECT_EQ(sim.deviceName(kHeartRateId), "SIM HRM");
}

// A 4000 ms discovery is still running at 3990 ms and ends at exactly 4000 ms with one finished
// event. A cancelled discovery also reports finished, and the second cancel adds no further event,
// so the count ends at 2.
TEST_F(BleSimulatorThreadTest, DiscoveryEndsAfterItsTimeOrWhenCancelled) {
    ASSERT_TRUE(sim.startDiscovery(4000));
    sim.advance(3990);
    EXPECT_TRUE(sim.isDiscovering());
    EXPECT_EQ(rec.finished, 0);
    sim.advance(10);
    EXPECT_FALSE(sim.isDiscovering());
    EXPECT_EQ(rec.finished, 1);

    ASSERT_TRUE(sim.startDiscovery(4000));
    sim.cancelDiscovery();
    sim.cancelDiscovery();  // nothing runs any more
    sim.flush();
    EXPECT_FALSE(sim.isDiscovering());
    EXPECT_EQ(rec.finished, 2);
}

// A device out of range is neither reported nor connectable; once it is back in range, the
// discovery that is still running reports it.
TEST_F(BleSimulatorThreadTest, DeviceOutOfRangeIsNotFoundUntilItComesBack) {
    sim.setInRange(kHeartRateId, false);
    ASSERT_TRUE(sim.startDiscovery(4000, {kHr}));
    sim.flush();
    EXPECT_TRUE(rec.found.empty());
    EXPECT_FALSE(sim.connect(kHeartRateId));
    sim.setInRange(kHeartRateId, true);
    sim.flush();
    ASSERT_EQ(rec.found.size(), 1u);
    EXPECT_EQ(rec.found[0].identifier, kHeartRateId);
}

// setEnabled is the program's own switch, separate from the adapter state. Turning the adapter off
// drops live links with a disconnected event and blocks discovery and connecting; an adapter error
// makes adapterState throw until an empty error clears it.
TEST_F(BleSimulatorThreadTest, NothingWorksWhileSwitchedOffOrAdapterOff) {
    ASSERT_TRUE(sim.setEnabled(false));
    EXPECT_FALSE(sim.startDiscovery(4000));
    EXPECT_FALSE(sim.connect(kTrainerId));
    ASSERT_TRUE(sim.setEnabled(true));
    ASSERT_TRUE(sim.connect(kTrainerId));

    sim.setAdapterState(ble::AdapterState::Off);
    sim.flush();
    EXPECT_EQ(sim.adapterState(), ble::AdapterState::Off);
    EXPECT_FALSE(sim.isConnected(kTrainerId));
    EXPECT_EQ(rec.disconnects, std::vector<std::string>{kTrainerId});
    EXPECT_FALSE(sim.startDiscovery(4000));
    EXPECT_FALSE(sim.setEnabled(true) && sim.connect(kTrainerId));

    sim.setAdapterError("no adapter");
    EXPECT_THROW(sim.adapterState(), std::runtime_error);
    sim.setAdapterError("");
    sim.setAdapterState(ble::AdapterState::On);
    EXPECT_EQ(sim.adapterState(), ble::AdapterState::On);
}

// ---------------------------------------------------------------- connection and services

TEST_F(BleSimulatorThreadTest, ConnectAndDiscoverServices) {
    // Services are known only after discoverServices, in the order FTMS, 0x180F, 0x180A. The
    // control point allows Write and Indicate but not Notify, and Indoor Bike Data has exactly the
    // Notify property.
    EXPECT_FALSE(sim.discoverServices(kTrainerId));  // not connected
    ASSERT_TRUE(sim.connect(kTrainerId));
    EXPECT_TRUE(sim.isConnected(kTrainerId));
    EXPECT_FALSE(sim.isPaired(kTrainerId));
    EXPECT_TRUE(sim.services(kTrainerId).empty());
    EXPECT_FALSE(sim.subscribe(kTrainerId, kFtms, kBikeData));  // services not yet known
    ASSERT_TRUE(sim.discoverServices(kTrainerId));
    sim.flush();
    EXPECT_EQ(rec.servicesEvents, 1);

    auto services = sim.services(kTrainerId);
    std::vector<Uuid> uuids;
    for (const auto& s : services) uuids.push_back(s.uuid);
    EXPECT_EQ(uuids, (std::vector<Uuid>{kFtms, u16(0x180F), u16(0x180A)}));
    const auto* control = services[0].find(kControl);
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(ble::hasProperty(control->properties, ble::Property::Write));
    EXPECT_TRUE(ble::hasProperty(control->properties, ble::Property::Indicate));
    EXPECT_FALSE(ble::hasProperty(control->properties, ble::Property::Notify));
    EXPECT_EQ(control->serviceUuid, kFtms);
    const auto* data = services[0].find(kBikeData);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->properties, ble::propertyBit(ble::Property::Notify));
    EXPECT_EQ(services[0].find(kHrMeasurement), nullptr);

    EXPECT_FALSE(sim.subscribe(kTrainerId, kFtms, u16(0x2AD8)));   // read only
    EXPECT_FALSE(sim.subscribe(kTrainerId, kHr, kHrMeasurement));  // not on this device
    // An address no simulated device has is refused.
    EXPECT_FALSE(sim.connect("00:00:00:00:00:00"));
}

// A disconnect the program asks for raises no event, and a second one fails because there is no
// link. One value arrives each 1000 ms: one before the disconnect, none in the 3000 ms after, none
// after a new discovery alone, then one more once subscribed again.
TEST_F(BleSimulatorThreadTest, OwnDisconnectRaisesNoEventAndForgetsSubscriptions) {
    ready(kHeartRateId, kHr, kHrMeasurement);
    sim.advance(1000);
    EXPECT_EQ(rec.values(kHrMeasurement).size(), 1u);
    ASSERT_TRUE(sim.disconnect(kHeartRateId));
    EXPECT_FALSE(sim.disconnect(kHeartRateId));
    sim.advance(3000);
    EXPECT_TRUE(rec.disconnects.empty());
    EXPECT_EQ(rec.values(kHrMeasurement).size(), 1u);

    // After a new connection the services and the subscription are needed again.
    ASSERT_TRUE(sim.connect(kHeartRateId));
    EXPECT_TRUE(sim.services(kHeartRateId).empty());
    ASSERT_TRUE(sim.discoverServices(kHeartRateId));
    sim.advance(2000);
    EXPECT_EQ(rec.values(kHrMeasurement).size(), 1u);
    ASSERT_TRUE(sim.subscribe(kHeartRateId, kHr, kHrMeasurement));
    sim.advance(1000);
    EXPECT_EQ(rec.values(kHrMeasurement).size(), 2u);
}

// A dropped link raises the disconnected event before the first value is due, so no measurement
// arrives, and reads fail afterwards.
TEST_F(BleSimulatorThreadTest, DroppedLinkRaisesDisconnectAndStopsValues) {
    ready(kHeartRateId, kHr, kHrMeasurement);
    sim.dropLink(kHeartRateId);
    sim.advance(2000);
    EXPECT_EQ(rec.disconnects, std::vector<std::string>{kHeartRateId});
    EXPECT_FALSE(sim.isConnected(kHeartRateId));
    EXPECT_TRUE(rec.values(kHrMeasurement).empty());
    EXPECT_FALSE(sim.read(kHeartRateId, u16(0x180F), u16(0x2A19)));
}

// One notification per second gives two in 2000 ms; after unsubscribing the count stays at two.
TEST_F(BleSimulatorThreadTest, UnsubscribeStopsNotifications) {
    ready(kHeartRateId, kHr, kHrMeasurement);
    sim.advance(2000);
    ASSERT_TRUE(sim.unsubscribe(kHeartRateId, kHr, kHrMeasurement));
    sim.advance(3000);
    EXPECT_EQ(rec.values(kHrMeasurement).size(), 2u);
}

// ---------------------------------------------------------------- reads

struct ReadCase {
    // Device, service and characteristic of the read, with the bytes its answer must hold.
    const char* id;
    uint16_t service;
    uint16_t characteristic;
    Bytes expected;
};

class BleReadThreadTest : public BleSimulatorThreadTest, public ::testing::WithParamInterface<ReadCase> {};

// The answer arrives after flush as a characteristicRead with notification false.
TEST_P(BleReadThreadTest, ReadAnswersWithTheValue) {
    const auto& c = GetParam();
    ASSERT_TRUE(sim.connect(c.id));
    ASSERT_TRUE(sim.discoverServices(c.id));
    ASSERT_TRUE(sim.read(c.id, u16(c.service), u16(c.characteristic)));
    sim.flush();
    ASSERT_EQ(rec.reads.size(), 1u);
    EXPECT_EQ(rec.reads[0].id, c.id);
    EXPECT_EQ(rec.reads[0].characteristic, u16(c.characteristic));
    EXPECT_EQ(rec.reads[0].status, GattStatus::Success);
    EXPECT_FALSE(rec.reads[0].notification);
    EXPECT_EQ(rec.reads[0].value, c.expected);
}

// The bytes of the text "Pedalzon Sim".
const Bytes kManufacturer{'P', 'e', 'd', 'a', 'l', 'z', 'o', 'n', ' ', 'S', 'i', 'm'};

INSTANTIATE_TEST_SUITE_P(
    Values, BleReadThreadTest,
    ::testing::Values(ReadCase{kTrainerId, 0x180F, 0x2A19, {90}},
                      ReadCase{kHeartRateId, 0x180F, 0x2A19, {60}},
                      ReadCase{kTrainerId, 0x180A, 0x2A29, kManufacturer},
                      ReadCase{kTrainerId, 0x1826, 0x2ACC, {0x02, 0x40, 0, 0, 0x08, 0x20, 0, 0}},
                      ReadCase{kTrainerId, 0x1826, 0x2AD8, {0, 0, 0xD0, 0x07, 1, 0}},
                      ReadCase{kTrainerId, 0x1826, 0x2AD6, {0, 0, 0xE8, 0x03, 10, 0}},
                      ReadCase{kPowerMeterId, 0x1818, 0x2A65, {0x08, 0, 0, 0}},
                      ReadCase{kSpeedCadenceId, 0x1816, 0x2A5C, {0x03, 0}},
                      ReadCase{kHeartRateId, 0x180D, 0x2A38, {0x01}}));

// The value is taken when the read is requested: 42 for the first read, and the second set of 250
// is reported as 100.
TEST_F(BleSimulatorThreadTest, BatteryLevelFollowsTheDevice) {
    ASSERT_TRUE(sim.connect(kPowerMeterId));
    ASSERT_TRUE(sim.discoverServices(kPowerMeterId));
    power->setBatteryLevel(42);
    ASSERT_TRUE(sim.read(kPowerMeterId, u16(0x180F), u16(0x2A19)));
    power->setBatteryLevel(250);
    ASSERT_TRUE(sim.read(kPowerMeterId, u16(0x180F), u16(0x2A19)));
    sim.flush();
    EXPECT_EQ(rec.values(u16(0x2A19)), (std::vector<Bytes>{{42}, {100}}));
}

// Both reads fail at the call, so the recorder sees no answer at all.
TEST_F(BleSimulatorThreadTest, ReadOfANotifyOnlyCharacteristicIsRefused) {
    ASSERT_TRUE(sim.connect(kTrainerId));
    ASSERT_TRUE(sim.discoverServices(kTrainerId));
    EXPECT_FALSE(sim.read(kTrainerId, kFtms, kBikeData));
    EXPECT_FALSE(sim.read(kTrainerId, kFtms, u16(0x2A37)));
    sim.flush();
    EXPECT_TRUE(rec.reads.empty());
}

// ---------------------------------------------------------------- measurements

struct HeartCase {
    int bpm;
    HeartRateStrap::Contact contact;
    bool wide;
    Bytes expected;
};

class BleHeartRateThreadTest : public BleSimulatorThreadTest,
                               public ::testing::WithParamInterface<HeartCase> {};

// The first notification is due 1000 ms after subscribing: nothing at 999 ms, one value at 1000
// ms.
TEST_P(BleHeartRateThreadTest, MeasurementForm) {
    const auto& c = GetParam();
    hr->setHeartRate(c.bpm);
    hr->setContact(c.contact);
    hr->setWideFormat(c.wide);
    ready(kHeartRateId, kHr, kHrMeasurement);
    sim.advance(999);
    EXPECT_TRUE(rec.values(kHrMeasurement).empty());
    sim.advance(1);
    auto values = rec.values(kHrMeasurement);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0], c.expected);
    ASSERT_TRUE(rec.reads[0].notification);
}

using Contact = HeartRateStrap::Contact;
// A rate of 256 does not fit one byte, so the 16-bit form is used without the wide setting and the
// low bit of the first byte is set; with the wide setting even 130 is sent as two little-endian
// bytes.
INSTANTIATE_TEST_SUITE_P(Forms, BleHeartRateThreadTest,
                         ::testing::Values(HeartCase{120, Contact::Detected, false, {0x06, 120}},
                                           HeartCase{72, Contact::NotDetected, false, {0x04, 72}},
                                           HeartCase{255, Contact::NotSupported, false, {0x00, 255}},
                                           HeartCase{256, Contact::Detected, false, {0x07, 0x00, 0x01}},
                                           HeartCase{130, Contact::NotSupported, true, {0x01, 130, 0x00}}));

// At 60 rpm one crank turn falls into each second, so two notifications after 2000 ms.
TEST_F(BleSimulatorThreadTest, PowerMeasurementCarriesCrankRevolutions) {
    power->setPower(250);
    power->setCadence(60);
    ready(kPowerMeterId, u16(0x1818), u16(0x2A63));
    sim.advance(2000);
    auto values = rec.values(u16(0x2A63));
    ASSERT_EQ(values.size(), 2u);
    // flags: crank data; 250 W; 1 revolution, last at 1.000 s = 1024/1024 s
    EXPECT_EQ(values[0], (Bytes{0x20, 0x00, 0xFA, 0x00, 0x01, 0x00, 0x00, 0x04}));
    EXPECT_EQ(values[1], (Bytes{0x20, 0x00, 0xFA, 0x00, 0x02, 0x00, 0x00, 0x08}));

    // 80 rpm: a revolution every 750 ms; at 3 s the last one was at 2.75 s.
    power->setCadence(80);
    power->setPower(-5);
    sim.advance(1000);
    values = rec.values(u16(0x2A63));
    ASSERT_EQ(values.size(), 3u);
    // The crank count goes from 2 to 3, and the last event at 2.75 s is 2.75 × 1024 = 2816 =
    // 0x0B00 in 1/1024 s; -5 W is stored as the two's complement bytes 0xFB 0xFF.
    EXPECT_EQ(values[2], (Bytes{0x20, 0x00, 0xFB, 0xFF, 0x03, 0x00, 0x00, 0x0B}));
}

// Power of a Cycling Power measurement notification.
int measuredPower(const Bytes& b) { return static_cast<int16_t>(b[2] | (b[3] << 8)); }

// The meter follows the lifelike trainer, and values are compared with a tolerance of 5 % of the
// target.
TEST_F(BleSimulatorThreadTest, LifelikeTrainerSettlesOnItsTargetAndTheMeterOfItsBikeReadsIt) {
    trainer->setLifelike(true);
    power->follow(trainer);
    ready(kPowerMeterId, u16(0x1818), u16(0x2A63));
    ready(kTrainerId, kFtms, kControl);
    // Until a program controls the trainer the meter keeps its own power.
    sim.advance(1000);
    EXPECT_EQ(measuredPower(rec.values(u16(0x2A63)).back()), 200);
    ASSERT_TRUE(sim.write(kTrainerId, kFtms, kControl, {0x00}, true));
    // Opcode 0x00 asks for control first; the control point sequences below show that the power
    // target succeeds only after it.
    ASSERT_TRUE(sim.write(kTrainerId, kFtms, kControl, {0x05, 0x64, 0x00}, true));  // 100 W
    sim.advance(6000);
    EXPECT_NEAR(measuredPower(rec.values(u16(0x2A63)).back()), 100, 100 * 0.05);
    ASSERT_TRUE(sim.write(kTrainerId, kFtms, kControl, {0x05, 0x2C, 0x01}, true));  // 300 W
    sim.advance(6000);
    auto values = rec.values(u16(0x2A63));
    ASSERT_GE(values.size(), 13u);
    // The first second still climbs from the lower load; from the fourth on the target holds,
    // with a little noise.
    EXPECT_LT(measuredPower(values[values.size() - 6]), 290);
    // The last three values must all lie near 300 W and must not all be equal.
    std::set<int> seen;
    for (std::size_t i = values.size() - 3; i < values.size(); ++i) {
        const int w = measuredPower(values[i]);
        EXPECT_NEAR(w, 300, 300 * 0.05) << i;
        seen.insert(w);
    }
    EXPECT_GT(seen.size(), 1u) << "no noise at all";
    // At a crawl the brake cannot hold the load: half the cadence of its hold, half the power.
    trainer->setCadence(20);
    sim.advance(6000);
    EXPECT_NEAR(measuredPower(rec.values(u16(0x2A63)).back()), 150, 150 * 0.05);
    // A power set by hand overrides the trainer.
    power->setPower(123);
    sim.advance(1000);
    EXPECT_EQ(measuredPower(rec.values(u16(0x2A63)).back()), 123);
}

// Even at 20 rpm the exact trainer reports the target at once; powerAt(5000) shows the same value
// 5 s on.
TEST_F(BleSimulatorThreadTest, ExactTrainerHoldsItsTargetAtOnce) {
    // Without lifelike the model is exact: the target power at once, 0 at standstill.
    ready(kTrainerId, kFtms, kControl);
    ASSERT_TRUE(sim.write(kTrainerId, kFtms, kControl, {0x00}, true));
    ASSERT_TRUE(sim.write(kTrainerId, kFtms, kControl, {0x05, 0x2C, 0x01}, true));
    trainer->setCadence(20);
    EXPECT_DOUBLE_EQ(trainer->power(), 300);
    EXPECT_DOUBLE_EQ(trainer->powerAt(5000), 300);
}

// Speed comes from cadence times distance per crank turn: 60 rpm × 5 m / 60 = 5 m/s. With grade 5
// and mass 80 the model gives 5 × 10 + 5 + 80 = 135 W.
TEST_F(BleSimulatorThreadTest, SlopePowerComesFromTheGivenModel) {
    // The road power of a slope from the program's model: here a plain function of its inputs.
    trainer->setPowerModel([](double speedMs, double grade, double massKg) { return speedMs * 10 + grade + massKg; });
    trainer->setRiderMass(80);
    trainer->setCadence(60);
    trainer->setMetersPerCrankRevolution(5.0);
    ready(kTrainerId, kFtms, kControl);
    ASSERT_TRUE(sim.write(kTrainerId, kFtms, kControl, {0x00}, true));
    ASSERT_TRUE(sim.write(kTrainerId, kFtms, kControl, {0x11, 0, 0, 0xF4, 0x01, 40, 51}, true));  // 5 %
    EXPECT_NEAR(trainer->power(), 5.0 * 10 + 5 + 80, 1e-9);
}

TEST_F(BleSimulatorThreadTest, CadenceAndSpeedCountersWrapAtTheirWidths) {
    csc->setWheelCircumference(2.0);
    csc->setSpeedKmh(36);  // 5 wheel revolutions a second
    csc->setCadence(60);
    csc->setRevolutions(0xFFFFFFFE, 0xFFFF);
    ready(kSpeedCadenceId, u16(0x1816), u16(0x2A5B));
    sim.advance(1000);
    auto values = rec.values(u16(0x2A5B));
    ASSERT_EQ(values.size(), 1u);
    // wheel 0xFFFFFFFE + 5 wraps to 3; crank 0xFFFF + 1 wraps to 0; both last at 1024/1024 s
    EXPECT_EQ(values[0], (Bytes{0x03, 0x03, 0, 0, 0, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04}));

    // The event time wraps after 64 s: 65 s is 66560/1024 s, 1024 after the wrap.
    sim.advance(64000);
    values = rec.values(u16(0x2A5B));
    // One notification per second over 65 s gives 65 values; the crank count 0xFFFF + 65 = 65600
    // wraps to 64.
    ASSERT_EQ(values.size(), 65u);
    const Bytes& last = values.back();
    EXPECT_EQ(last[5] | (last[6] << 8), 1024);
    EXPECT_EQ(last[9] | (last[10] << 8), 1024);
    EXPECT_EQ(last[7] | (last[8] << 8), 64);
}

// At 60 rpm for 2 s the crank count is 2, with the last event at 2 × 1024 = 2048.
TEST_F(BleSimulatorThreadTest, StandingCrankKeepsItsLastEventTime) {
    csc->setCadence(60);
    ready(kSpeedCadenceId, u16(0x1816), u16(0x2A5B));
    sim.advance(2000);
    csc->setCadence(0);
    sim.advance(3000);
    auto values = rec.values(u16(0x2A5B));
    ASSERT_EQ(values.size(), 5u);
    // Index 0 is the value at 1 s, when the count was still 1; every later value must keep count 2
    // and event time 2048 while the crank stands.
    for (size_t i = 1; i < values.size(); ++i) {
        EXPECT_EQ(values[i][7] | (values[i][8] << 8), 2) << i;
        EXPECT_EQ(values[i][9] | (values[i][10] << 8), 2048) << i;
    }
}

// sendRaw needs a link and a subscription and then delivers the bytes unchanged, including an
// empty value.
TEST_F(BleSimulatorThreadTest, ShortNotificationIsDeliveredAsItStands) {
    EXPECT_FALSE(sim.sendRaw(kHeartRateId, kHr, kHrMeasurement, {0x01}));  // not connected
    ASSERT_TRUE(sim.connect(kHeartRateId));
    ASSERT_TRUE(sim.discoverServices(kHeartRateId));
    EXPECT_FALSE(sim.sendRaw(kHeartRateId, kHr, kHrMeasurement, {0x01}));  // not subscribed
    ASSERT_TRUE(sim.subscribe(kHeartRateId, kHr, kHrMeasurement));
    ASSERT_TRUE(sim.sendRaw(kHeartRateId, kHr, kHrMeasurement, {0x01}));
    ASSERT_TRUE(sim.sendRaw(kHeartRateId, kHr, kHrMeasurement, {}));
    sim.flush();
    EXPECT_EQ(rec.values(kHrMeasurement), (std::vector<Bytes>{{0x01}, {}}));
}

// ---------------------------------------------------------------- trainer control

struct ControlStep {
    // One control point write with the GATT status it must get and the values that must follow on
    // the control point and on the status characteristic.
    Bytes write;
    GattStatus writeStatus;
    std::vector<Bytes> indications;  // control point answers
    std::vector<Bytes> status;       // machine status notifications
};

struct ControlSequence {
    const char* name;
    std::vector<ControlStep> steps;
};
// Lets gtest print a sequence by its name in failure output.
void PrintTo(const ControlSequence& c, std::ostream* os) { *os << c.name; }

class BleControlPointThreadTest : public BleSimulatorThreadTest,
                                  public ::testing::WithParamInterface<ControlSequence> {};

// Each step starts from a cleared recorder and expects exactly one write event, then the control
// point indications and the status notifications; the status characteristic is subscribed so that
// those notifications are recorded.
TEST_P(BleControlPointThreadTest, AnswersEachRequest) {
    ready(kTrainerId, kFtms, kControl);
    ASSERT_TRUE(sim.subscribe(kTrainerId, kFtms, kStatus));
    size_t step = 0;
    for (const auto& s : GetParam().steps) {
        rec.clear();
        ASSERT_TRUE(sim.write(kTrainerId, kFtms, kControl, s.write, true));
        sim.flush();
        ASSERT_EQ(rec.writes.size(), 1u) << step;
        EXPECT_EQ(rec.writes[0].status, s.writeStatus) << step;
        EXPECT_EQ(rec.values(kControl), s.indications) << step;
        EXPECT_EQ(rec.values(kStatus), s.status) << step;
        // the write result comes before the device's answers
        EXPECT_EQ(rec.log.front(), "write 2AD9") << step;
        ++step;
    }
}

const GattStatus kOk = GattStatus::Success;

// ControlFirst: before 0x00 takes control, the power target gets a different result code than
// after it, and only the accepted target is followed by a status notification. ParametersChecked:
// short or out-of-range parameters get one result code and unknown opcodes another, while an empty
// write fails at the GATT level with no indication. Session: each accepted command is echoed by a
// status notification.
INSTANTIATE_TEST_SUITE_P(Sequences, BleControlPointThreadTest,
                         ::testing::Values(
                             ControlSequence{
                                 "ControlFirst",
                                 {{{0x05, 0xC8, 0x00}, kOk, {{0x80, 0x05, 0x05}}, {}},
                                  {{0x07}, kOk, {{0x80, 0x07, 0x05}}, {}},
                                  {{0x00}, kOk, {{0x80, 0x00, 0x01}}, {}},
                                  {{0x05, 0xC8, 0x00}, kOk, {{0x80, 0x05, 0x01}}, {{0x08, 0xC8, 0x00}}}}},
                             ControlSequence{"ParametersChecked",
                                             {{{0x00}, kOk, {{0x80, 0x00, 0x01}}, {}},
                                              {{0x00, 0x01}, kOk, {{0x80, 0x00, 0x03}}, {}},
                                              {{0x05, 0xC8}, kOk, {{0x80, 0x05, 0x03}}, {}},
                                              {{0x05, 0xB8, 0x0B}, kOk, {{0x80, 0x05, 0x03}}, {}},
                                              {{0x05, 0xFF, 0xFF}, kOk, {{0x80, 0x05, 0x03}}, {}},
                                              {{0x08, 0x03}, kOk, {{0x80, 0x08, 0x03}}, {}},
                                              {{0x11, 0, 0, 0xF4}, kOk, {{0x80, 0x11, 0x03}}, {}},
                                              {{0x04, 0x20}, kOk, {{0x80, 0x04, 0x02}}, {}},
                                              {{0x7F}, kOk, {{0x80, 0x7F, 0x02}}, {}},
                                              {{}, GattStatus::ProtocolError, {}, {}}}},
                             ControlSequence{"Session",
                                             {{{0x00}, kOk, {{0x80, 0x00, 0x01}}, {}},
                                              {{0x07}, kOk, {{0x80, 0x07, 0x01}}, {{0x04}}},
                                              {{0x11, 0x00, 0x00, 0xF4, 0x01, 0x28, 0x33},
                                               kOk,
                                               {{0x80, 0x11, 0x01}},
                                               {{0x12, 0x00, 0x00, 0xF4, 0x01, 0x28, 0x33}}},
                                              {{0x08, 0x02}, kOk, {{0x80, 0x08, 0x01}}, {{0x02, 0x02}}},
                                              {{0x08, 0x01}, kOk, {{0x80, 0x08, 0x01}}, {{0x02, 0x01}}},
                                              {{0x01}, kOk, {{0x80, 0x01, 0x01}}, {{0x01}}}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The control point is written here without ready(), so its indications were never switched on.
TEST_F(BleSimulatorThreadTest, ControlPointWantsIndicationsSwitchedOn) {
    ASSERT_TRUE(sim.connect(kTrainerId));
    ASSERT_TRUE(sim.discoverServices(kTrainerId));
    ASSERT_TRUE(sim.write(kTrainerId, kFtms, kControl, {0x00}, true));
    sim.flush();
    ASSERT_EQ(rec.writes.size(), 1u);
    EXPECT_EQ(rec.writes[0].status, GattStatus::ProtocolError);
    EXPECT_TRUE(rec.values(kControl).empty());
    EXPECT_FALSE(trainer->hasControl());
    // no write without response on the control point, nor to a characteristic it lacks
    EXPECT_FALSE(sim.write(kTrainerId, kFtms, kControl, {0x00}, false));
    EXPECT_FALSE(sim.write(kTrainerId, kFtms, kBikeData, {0x00}, true));
    EXPECT_FALSE(sim.write(kTrainerId, kHr, kControl, {0x00}, true));
}

TEST_F(BleSimulatorThreadTest, SimulationParametersReachTheModel) {
    ready(kTrainerId, kFtms, kControl);
    ASSERT_TRUE(sim.write(kTrainerId, kFtms, kControl, {0x00}, true));
    // wind -1.5 m/s, grade 4.2 %, crr 0.0050, cw 0.40 kg/m
    ASSERT_TRUE(sim.write(kTrainerId, kFtms, kControl, {0x11, 0x24, 0xFA, 0xA4, 0x01, 0x32, 0x28}, true));
    sim.flush();
    EXPECT_DOUBLE_EQ(trainer->windSpeed(), -1.5);
    EXPECT_DOUBLE_EQ(trainer->grade(), 4.2);
    EXPECT_DOUBLE_EQ(trainer->rollingResistance(), 0.005);
    EXPECT_DOUBLE_EQ(trainer->windResistance(), 0.40);
    // Opcode 0x01 resets the simulation values to grade 0 and rolling resistance 0.004 and leaves
    // the trainer not started.
    ASSERT_TRUE(sim.write(kTrainerId, kFtms, kControl, {0x01}, true));
    sim.flush();
    EXPECT_DOUBLE_EQ(trainer->grade(), 0);
    EXPECT_DOUBLE_EQ(trainer->rollingResistance(), 0.004);
    EXPECT_FALSE(trainer->isStarted());
}

// The log callback is guarded by its own mutex because it may run on the simulator's thread; only
// commands the trainer applied are logged, so the first frame leaves no line.
TEST_F(BleSimulatorThreadTest, TrainerLogsTheCommandsItApplies) {
    std::vector<std::string> logged;
    std::mutex m;
    sim.setCommandLog([&](const std::string& line) {
        std::lock_guard lock(m);
        logged.push_back(line);
    });
    ready(kTrainerId, kFtms, kControl);
    const std::vector<Bytes> frames = {{0x05, 0xC8, 0x00},  // refused before control: not applied
                                       {0x00},
                                       {0x07},
                                       {0x05, 0xD2, 0x00},
                                       {0x11, 0x00, 0x00, 0xF4, 0x01, 0x28, 0x33},
                                       {0x08, 0x02},
                                       {0x08, 0x01},
                                       {0x01}};
    for (const Bytes& f : frames) ASSERT_TRUE(sim.write(kTrainerId, kFtms, kControl, f, true));
    sim.flush();
    std::lock_guard lock(m);
    EXPECT_EQ(logged, (std::vector<std::string>{"SIM Trainer: request control", "SIM Trainer: start",
                                                "SIM Trainer: target power 210 W", "SIM Trainer: grade 5 %",
                                                "SIM Trainer: pause", "SIM Trainer: stop", "SIM Trainer: reset"}));
}

// Decoded indoor bike data of the simulator's form (speed, cadence, power).
struct BikeData {
    double kmh;
    double rpm;
    int watts;
};
// Checks the 8-byte form with flags 0x0044, then reads speed in 0.01 km/h, cadence in 0.5 rpm and
// signed power, all little-endian.
BikeData decodeBikeData(const Bytes& b) {
    EXPECT_EQ(b.size(), 8u);
    EXPECT_EQ(b[0] | (b[1] << 8), 0x0044);
    return {(b[2] | (b[3] << 8)) / 100.0, (b[4] | (b[5] << 8)) / 2.0,
            static_cast<int16_t>(b[6] | (b[7] << 8))};
}

TEST_F(BleSimulatorThreadTest, TrainerHoldsTargetPower) {
    ready(kTrainerId, kFtms, kControl);
    ASSERT_TRUE(sim.subscribe(kTrainerId, kFtms, kBikeData));
    ASSERT_TRUE(sim.write(kTrainerId, kFtms, kControl, {0x00}, true));
    ASSERT_TRUE(sim.write(kTrainerId, kFtms, kControl, {0x05, 0xC8, 0x00}, true));
    trainer->setCadence(70.5);
    sim.advance(1000);
    auto values = rec.values(kBikeData);
    ASSERT_EQ(values.size(), 1u);
    auto d = decodeBikeData(values[0]);
    EXPECT_EQ(d.watts, 200);
    EXPECT_DOUBLE_EQ(d.rpm, 70.5);
    EXPECT_EQ(trainer->targetPower(), 200);
    // the virtual speed is that of a flat road at 200 W
    const double v = d.kmh / 3.6;
    const double flat = 83 * 9.81 * 0.004 * v + 0.51 * v * v * v;
    EXPECT_NEAR(flat, 200, 1.0);

    // At standstill both power and speed drop to 0.
    trainer->setCadence(0);
    sim.advance(1000);
    d = decodeBikeData(rec.values(kBikeData).back());
    EXPECT_EQ(d.watts, 0);
    EXPECT_EQ(d.kmh, 0);
}

// A measured power set by hand is what the trainer reports, also while it holds a target;
// below 0 the trainer reports its model's power again.
TEST_F(BleSimulatorThreadTest, MeasuredPowerOverridesTheReportedPower) {
    ready(kTrainerId, kFtms, kControl);
    ASSERT_TRUE(sim.subscribe(kTrainerId, kFtms, kBikeData));
    ASSERT_TRUE(sim.write(kTrainerId, kFtms, kControl, {0x00}, true));
    ASSERT_TRUE(sim.write(kTrainerId, kFtms, kControl, {0x05, 0xC8, 0x00}, true));
    trainer->setMeasuredPower(137);
    sim.advance(1000);
    EXPECT_EQ(decodeBikeData(rec.values(kBikeData).back()).watts, 137);
    EXPECT_EQ(trainer->power(), 137);
    EXPECT_EQ(trainer->targetPower(), 200);

    trainer->setMeasuredPower(-1);
    sim.advance(1000);
    EXPECT_EQ(decodeBikeData(rec.values(kBikeData).back()).watts, 200);
}

struct SlopeCase {
    double grade;
    double mass;
    double rpm;
};

class BleTrainerSlopeThreadTest : public BleSimulatorThreadTest,
                                  public ::testing::WithParamInterface<SlopeCase> {};

// The slope power is gravity plus rolling resistance plus air drag, times speed, with a floor of 0
// and a ceiling of 2000 W. At grade 0, 83 kg and 90 rpm: v = 90 / 60 × 5 = 7.5 m/s, rolling 83 ×
// 9.81 × 0.004 × 7.5 ≈ 24.4 W and air 0.51 × 7.5³ ≈ 215.2 W, so about 239.6 W.
TEST_P(BleTrainerSlopeThreadTest, PowerFollowsTheSlope) {
    const auto& c = GetParam();
    trainer->setRiderMass(c.mass);
    trainer->setCadence(c.rpm);
    trainer->setMetersPerCrankRevolution(5.0);
    ready(kTrainerId, kFtms, kControl);
    ASSERT_TRUE(sim.subscribe(kTrainerId, kFtms, kBikeData));
    ASSERT_TRUE(sim.write(kTrainerId, kFtms, kControl, {0x00}, true));
    // The grade is sent in hundredths of a percent as a signed 16-bit value, low byte first: -8 %
    // is -800, that is 0xFCE0, sent as 0xE0 0xFC.
    const auto grade = static_cast<int16_t>(std::lround(c.grade * 100));
    ASSERT_TRUE(sim.write(
        kTrainerId, kFtms, kControl,
        {0x11, 0, 0, static_cast<uint8_t>(grade & 0xFF), static_cast<uint8_t>((grade >> 8) & 0xFF), 40, 51},
        true));
    sim.advance(1000);
    auto d = decodeBikeData(rec.values(kBikeData).back());
    const double v = c.rpm / 60 * 5.0;
    const double theta = std::atan(c.grade / 100);
    const double expected =
        std::max(0.0, (c.mass * 9.81 * (0.004 * std::cos(theta) + std::sin(theta)) + 0.51 * v * v) * v);
    // The 0.006 km/h tolerance allows for the 0.01 km/h step of the reported speed.
    EXPECT_NEAR(d.kmh, v * 3.6, 0.006);
    EXPECT_NEAR(d.watts, std::min(expected, 2000.0), 0.5);
    EXPECT_NEAR(trainer->power(), std::min(expected, 2000.0), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Slopes, BleTrainerSlopeThreadTest,
                         ::testing::Values(SlopeCase{0, 83, 90}, SlopeCase{5, 83, 90}, SlopeCase{5, 100, 90},
                                           SlopeCase{-8, 83, 90},   // downhill: no negative power
                                           SlopeCase{20, 120, 120}  // beyond the trainer's 2000 W
                                           ));

// ---------------------------------------------------------------- link lost in a write

TEST_F(BleSimulatorThreadTest, LinkLostInTheMiddleOfAWrite) {
    // Control is taken before dropLinkOnNextWrite, so the failing write would otherwise have been
    // applied.
    ready(kTrainerId, kFtms, kControl);
    ASSERT_TRUE(sim.write(kTrainerId, kFtms, kControl, {0x00}, true));
    sim.flush();
    rec.clear();
    sim.dropLinkOnNextWrite(kTrainerId);
    ASSERT_TRUE(sim.write(kTrainerId, kFtms, kControl, {0x05, 0xC8, 0x00}, true));
    sim.flush();
    ASSERT_EQ(rec.writes.size(), 1u);
    EXPECT_EQ(rec.writes[0].status, GattStatus::Unreachable);
    // The write is accepted at the call but reported as Unreachable, and that report comes before
    // the disconnected event.
    EXPECT_EQ(rec.log, (std::vector<std::string>{"write 2AD9", std::string("disconnected ") + kTrainerId}));
    EXPECT_TRUE(rec.values(kControl).empty());
    EXPECT_FALSE(sim.isConnected(kTrainerId));
    EXPECT_EQ(trainer->targetPower(), 0);  // the write never arrived
    EXPECT_FALSE(trainer->hasControl());   // control ends with the link
    EXPECT_FALSE(sim.write(kTrainerId, kFtms, kControl, {0x00}, true));

    // After a new connection the device answers again.
    ready(kTrainerId, kFtms, kControl);
    sim.flush();
    rec.clear();
    ASSERT_TRUE(sim.write(kTrainerId, kFtms, kControl, {0x00}, true));
    sim.flush();
    EXPECT_EQ(rec.values(kControl), (std::vector<Bytes>{{0x80, 0x00, 0x01}}));
}

// ---------------------------------------------------------------- threads

TEST_F(BleSimulatorThreadTest, HandlersMayCallBackIntoTheCentral) {
    ready(kHeartRateId, kHr, kHrMeasurement);
    ASSERT_TRUE(sim.connect(kTrainerId));
    ASSERT_TRUE(sim.discoverServices(kTrainerId));
    std::atomic<int> readsRequested{0};
    Recorder inner;
    ble::Events e;
    e.characteristicRead = [&](const std::string& id, const ble::Characteristic& c, GattStatus s,
                               const Bytes& v, bool n) {
        inner.add([&] { inner.reads.push_back({id, c.uuid, s, v, n}); }, "read");
        if (n && sim.read(kTrainerId, u16(0x180F), u16(0x2A19))) ++readsRequested;
        sim.flush();  // no deadlock from the event thread
    };
    sim.setEvents(e);
    sim.advance(3000);
    EXPECT_EQ(readsRequested.load(), 3);
    EXPECT_EQ(inner.values(u16(0x2A19)).size(), 3u);
    EXPECT_EQ(inner.values(kHrMeasurement).size(), 3u);
}

// The simulator reads the given clock and polls it from its own thread at the given interval.
TEST(BleSimulatorClockThreadTest, FollowsItsClockFromItsOwnThread) {
    std::atomic<int64_t> clock{5000};
    Recorder rec;
    ble::Simulator sim([&] { return clock.load(); }, 1);
    sim.addPeripheral(std::make_unique<HeartRateStrap>(kHeartRateId, "SIM HRM"));
    rec.attach(sim);
    ASSERT_TRUE(sim.setEnabled(true));
    EXPECT_EQ(sim.nowMs(), 5000);
    ASSERT_TRUE(sim.connect(kHeartRateId));
    ASSERT_TRUE(sim.discoverServices(kHeartRateId));
    ASSERT_TRUE(sim.subscribe(kHeartRateId, kHr, kHrMeasurement));
    // Moving the clock by 2000 ms makes two notifications due; the test waits on the condition
    // variable because they arrive from the simulator's thread.
    clock = 7000;
    std::unique_lock lock(rec.m);
    bool two = rec.cv.wait_for(lock, std::chrono::seconds(10), [&] { return rec.reads.size() >= 2; });
    ASSERT_TRUE(two);
    EXPECT_EQ(rec.reads.size(), 2u);
    EXPECT_EQ(rec.reads[0].value, (Bytes{0x06, 120}));
}

// catchUp runs the devices to the clock's time at once and delivers their values, without
// waiting for the polling thread (here polling only every ten minutes).
TEST(BleSimulatorClockThreadTest, CatchUpRunsTheDevicesToTheClockNow) {
    std::atomic<int64_t> clock{5000};
    Recorder rec;
    ble::Simulator sim([&] { return clock.load(); }, 600000);
    sim.addPeripheral(std::make_unique<HeartRateStrap>(kHeartRateId, "SIM HRM"));
    rec.attach(sim);
    ASSERT_TRUE(sim.setEnabled(true));
    ASSERT_TRUE(sim.connect(kHeartRateId));
    ASSERT_TRUE(sim.discoverServices(kHeartRateId));
    ASSERT_TRUE(sim.subscribe(kHeartRateId, kHr, kHrMeasurement));
    // 3000 ms pass at once, so catchUp delivers three values before returning.
    clock = 8000;
    sim.catchUp();
    EXPECT_EQ(sim.nowMs(), 8000);
    std::lock_guard lock(rec.m);
    EXPECT_EQ(rec.reads.size(), 3u);
}

// peripheralNamed needs the exact, case-sensitive name; an empty name matches no device.
TEST(BleSimulatorDefaultThreadTest, DevicesByNameOnAGivenClock) {
    std::atomic<int64_t> clock{123456};
    auto central = ble::makeSimulator([&] { return clock.load(); });
    auto* sim = dynamic_cast<ble::Simulator*>(central.get());
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(sim->nowMs(), 123456);
    ASSERT_NE(sim->peripheralNamed("SIM HRM"), nullptr);
    EXPECT_EQ(sim->peripheralNamed("SIM HRM")->identifier(), kHeartRateId);
    EXPECT_EQ(sim->peripheralNamed("SIM Trainer")->identifier(), kTrainerId);
    EXPECT_EQ(sim->peripheralNamed("SIM hrm"), nullptr);
    EXPECT_EQ(sim->peripheralNamed(""), nullptr);
}

// The default simulator starts switched off and offers seven devices of two bikes, reported in
// this order; the test waits because its thread delivers the events.
TEST(BleSimulatorDefaultThreadTest, OffersTheDevicesOfTwoBikes) {
    Recorder rec;
    auto central = ble::makeSimulator();
    rec.attach(*central);
    EXPECT_FALSE(central->startDiscovery(4000));  // switched off at start
    ASSERT_TRUE(central->setEnabled(true));
    ASSERT_TRUE(central->startDiscovery(4000));
    {
        std::unique_lock lock(rec.m);
        ASSERT_TRUE(rec.cv.wait_for(lock, std::chrono::seconds(10), [&] { return rec.found.size() >= 7; }));
        std::vector<std::string> ids;
        for (const auto& a : rec.found) ids.push_back(a.identifier);
        EXPECT_EQ(ids, (std::vector<std::string>{kTrainerId, kPowerMeterId, kSpeedCadenceId, kHeartRateId,
                                                 kTrainer2Id, kPowerMeter2Id, kHeartRate2Id}));
    }
    auto* sim = dynamic_cast<ble::Simulator*>(central.get());
    ASSERT_NE(sim, nullptr);
    for (const char* name : {"SIM Trainer 2", "SIM Power 2", "SIM HRM 2"}) EXPECT_NE(sim->peripheralNamed(name), nullptr);
    ASSERT_TRUE(central->connect(kTrainerId));
    ASSERT_TRUE(central->discoverServices(kTrainerId));
    ASSERT_TRUE(central->subscribe(kTrainerId, kFtms, kBikeData));
    std::unique_lock lock(rec.m);
    // Subscribing to Indoor Bike Data is enough for values to arrive, each in the 8-byte form.
    ASSERT_TRUE(rec.cv.wait_for(lock, std::chrono::seconds(10), [&] { return !rec.reads.empty(); }));
    EXPECT_EQ(rec.reads[0].characteristic, kBikeData);
    EXPECT_EQ(rec.reads[0].value.size(), 8u);
}

}  // namespace
