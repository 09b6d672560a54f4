/*
 * Exercises the Bluetooth LE trainer against a FakeCentral, with no real radio involved. SetUp
 * builds a manager that owns the fake central and installs a shared value list with setBleQueue,
 * so frames the trainer queues can be read back. make() registers device "TR1", advertises it,
 * creates the trainer and usually runs service discovery. Tests then call target, shift and
 * keep-alive methods and compare the queued frames, as hex texts from takeFrames(), or the writes
 * the fake central records. Keep-alive tests create a core::FakeClock first and advance it by
 * hand.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BleTestSupport.h"
#include "core/Clock.h"
#include "sensors/BluetoothLETrainer.h"

using namespace bletest;

namespace {

using ble::Property;
using ble::propertyBit;

// Dereferences the parse result unchecked, so it assumes the text parses; only the well-formed
// constants below are passed in.
ble::Uuid uuid(const char* text) { return *ble::Uuid::parse(text); }

const char* kTacxService = "6E40FEC1-B5A3-F393-E0A9-E50E24DCCA9E";
const char* kTacxNotify = "6E40FEC2-B5A3-F393-E0A9-E50E24DCCA9E";
const char* kTacxWrite = "6E40FEC3-B5A3-F393-E0A9-E50E24DCCA9E";
const char* kWahooCharact = "A026E005-0A7D-4AB3-97FA-F1500F9FEB8B";
const char* kBkoolService = "F03EEE01-4910-473C-BE46-960948C2F59C";
const char* kBkoolCharact = "F03EE002-4910-473C-BE46-960948C2F59C";
const char* kUartService = "6E400001-B5A3-F393-E0A9-E50E24DCCA9E";
const char* kUartWrite = "6E400002-B5A3-F393-E0A9-E50E24DCCA9E";

// service() adds Read to this mask, so every fake characteristic can be read, written and
// notified.
const ble::Properties kWriteNotify = propertyBit(Property::Write) | propertyBit(Property::Notify);

// Builds a service with an empty name; each characteristic records its parent service id as its
// second field.
ble::Service service(const ble::Uuid& id, std::vector<ble::Uuid> characts) {
    ble::Service s{id, "", {}};
    for (const auto& c : characts)
        s.characteristics.push_back({c, id, "", kWriteNotify | propertyBit(Property::Read)});
    return s;
}

// Four characteristics are shared by both machine kinds; the fifth picks bike or treadmill data,
// and a treadmill gets one more. Selection cases expect the first one as the write characteristic.
ble::Service ftms(bool treadmill = false) {
    std::vector<ble::Uuid> c = {ble::Uuid::fromShort(0x2AD9), ble::Uuid::fromShort(0x2AD8),
                                ble::Uuid::fromShort(0x2AD5), ble::Uuid::fromShort(0x2AD6)};
    c.push_back(ble::Uuid::fromShort(treadmill ? 0x2ACD : 0x2AD2));
    if (treadmill) c.push_back(ble::Uuid::fromShort(0x2AD4));
    return service(ble::Uuid::fromShort(0x1826), c);
}
ble::Service battery() { return service(ble::Uuid::fromShort(0x180F), {ble::Uuid::fromShort(0x2A19)}); }
// Leaving out the vendor characteristic is what makes a WAHOO request fall back to another
// protocol in ProtocolSelection.
ble::Service cyclingPower(bool withWahoo) {
    std::vector<ble::Uuid> c = {ble::Uuid::fromShort(0x2A63)};
    if (withWahoo) c.push_back(uuid(kWahooCharact));
    return service(ble::Uuid::fromShort(0x1818), c);
}

// Each byte becomes two uppercase digits, high nibble first, joined by single spaces: {0x05, 0xFA,
// 0x00} gives "05 FA 00", and an empty input gives "".
std::string hexText(const ble::Bytes& bytes) {
    std::string out;
    static const char* digits = "0123456789ABCDEF";
    for (auto b : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Ride state whose public flags a test flips between keepAlive calls; it starts as started, not
// paused and not stopped.
class Ride : public TTrainerRideState {
public:
    bool started = true, paused = false, stopped = false;
    bool isStarted() const override { return started; }
    bool isPause() const override { return paused; }
    bool isStopped() const override { return stopped; }
};

class TrainerTest : public ::testing::Test {
protected:
    // servicesDiscoveredIds is global, so it is cleared here before anything can add "TR1" to it.
    // The raw pointer is taken before ownership moves into the manager, so it stays valid only as
    // long as the manager does.
    void SetUp() override {
        servicesDiscoveredIds.clear();
        auto owned = std::make_unique<FakeCentral>();
        central = owned.get();
        manager = std::make_unique<TMyBluetoothManager>(&form, std::move(owned));
        manager->init();
        queue = std::make_shared<TBluetoothLEValueList>();
        setBleQueue(queue);
    }
    // Detaching the queue keeps frames queued after this test from reaching this fixture's list.
    void TearDown() override {
        setBleQueue(nullptr);
        servicesDiscoveredIds.clear();
    }

    // Each call overwrites the single "TR1" entry, so only the latest trainer's services are
    // visible. Passing discover false lets a test set fields such as sportType before calling
    // GetServiceAndCharacteristics itself.
    std::shared_ptr<TBluetoothLETrainer> make(std::vector<ble::Service> services, TProvider provider,
                                              bool discover = true) {
        central->devices["TR1"] = {"Trainer", false, false, std::move(services)};
        ble::Advertisement a;
        a.identifier = "TR1";
        manager->BluetoothLEDiscoverLEDevice(a);
        auto t = std::make_shared<TBluetoothLETrainer>(manager.get(), "TR1", control(labelAnchor), &form,
                                                       provider);
        // Tenths of a kilogram: the TACX test expects a weight of 0 to become 700, the "70kg" of
        // its name.
        t->riderWeight = 750;
        if (discover) {
            // EXPECT rather than ASSERT, since a fatal assertion cannot return from a helper that
            // returns a value.
            EXPECT_TRUE(t->GetServiceAndCharacteristics());
        }
        return t;
    }
    std::shared_ptr<TBluetoothLETrainer> standard() { return make({ftms(), battery()}, TProvider::STANDARD); }

    // The frames queued so far, as hex texts, and empties the queue.
    std::vector<std::string> takeFrames() {
        std::vector<std::string> out;
        // Frames come out in queue order; the always-true predicate then empties the list so the
        // next call sees only newer frames.
        for (const auto& e : queue->snapshot()) out.push_back(hexText(e.aValue));
        queue->removeIf([](const TBluetoothLEValue&) { return true; }, false);
        return out;
    }

    TestForm form;
    FakeCentral* central = nullptr;
    std::unique_ptr<TMyBluetoothManager> manager;
    std::shared_ptr<TBluetoothLEValueList> queue;
    int labelAnchor = 0;
};

using Frames = std::vector<std::string>;

// ---------------------------------------------------------------- protocol selection

struct SelectionCase {
    const char* name;
    std::vector<ble::Service> services;
    TProvider given;
    TProvider expected;
    // A default-constructed Uuid stands for "no write characteristic".
    ble::Uuid write;  // null: none found
    bool xplova;
};

// Each case starts from a fresh trainer and a cleared id set, so contains("TR1") proves this
// discovery registered it. The requested provider can be replaced: WAHOO without its
// characteristic becomes STANDARD when ftms() is present, or BKOOL when the Bkool service is.
// CYCLEOPS with no matching service keeps its provider but finds no write characteristic.
TEST_F(TrainerTest, ProtocolSelection) {
    const std::vector<SelectionCase> cases = {
        {"ftms",
         {ftms(), battery()},
         TProvider::STANDARD,
         TProvider::STANDARD,
         ble::Uuid::fromShort(0x2AD9),
         false},
        {"tacx",
         {service(uuid(kTacxService), {uuid(kTacxNotify), uuid(kTacxWrite)}), battery()},
         TProvider::TACX,
         TProvider::TACX,
         uuid(kTacxWrite),
         false},
        {"tacx add-on",
         {service(uuid(kTacxService), {uuid(kTacxNotify), uuid(kTacxWrite)}),
          service(uuid(kUartService), {uuid(kUartWrite)})},
         TProvider::TACX,
         TProvider::TACX,
         uuid(kTacxWrite),
         true},
        {"wahoo",
         {cyclingPower(true), battery()},
         TProvider::WAHOO,
         TProvider::WAHOO,
         uuid(kWahooCharact),
         false},
        {"wahoo without its characteristic uses ftms",
         {cyclingPower(false), ftms()},
         TProvider::WAHOO,
         TProvider::STANDARD,
         ble::Uuid::fromShort(0x2AD9),
         false},
        {"wahoo found as bkool",
         {cyclingPower(false), service(uuid(kBkoolService), {uuid(kBkoolCharact)})},
         TProvider::WAHOO,
         TProvider::BKOOL,
         uuid(kBkoolCharact),
         false},
        {"no control characteristic",
         {service(ble::Uuid::fromShort(0x1826), {ble::Uuid::fromShort(0x2AD2)}), battery()},
         TProvider::STANDARD,
         TProvider::STANDARD,
         ble::Uuid(),
         false},
        {"service missing",
         {battery(), cyclingPower(false)},
         TProvider::CYCLEOPS,
         TProvider::CYCLEOPS,
         ble::Uuid(),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        servicesDiscoveredIds.clear();
        auto t = make(c.services, c.given);
        EXPECT_EQ(t->provider.load(), c.expected);
        const auto w = t->writeCharacteristic();
        EXPECT_EQ(w ? w->uuid : ble::Uuid(), c.write);
        EXPECT_EQ(t->isXplova.load(), c.xplova);
        // An init characteristic exists exactly when the UART add-on service was found, which also
        // marks the trainer as Xplova.
        EXPECT_EQ(t->writeCharacteristicInit().has_value(), c.xplova);
        EXPECT_TRUE(t->nextWritePossible.load());
        EXPECT_TRUE(servicesDiscoveredIds.contains("TR1"));
    }
}

// Fields are set before discovery, which resets watt, resistance and gear (-1, -990, 11) but keeps
// maxSlope. The expected reads are the three ftms() characteristics after the write one, then
// battery()'s only one, in that order.
TEST_F(TrainerTest, SelectionResetsFieldsAndRequestsRanges) {
    LogCapture log;
    auto t = make({ftms(), battery()}, TProvider::STANDARD, false);
    t->currentWatt = 100;
    t->currentResistance = 20;
    t->virtGear = 3;
    t->maxSlope = 80;
    ASSERT_TRUE(t->GetServiceAndCharacteristics());
    EXPECT_EQ(t->currentWatt.load(), -1);
    EXPECT_EQ(t->currentResistance.load(), -990);
    EXPECT_EQ(t->virtGear.load(), 11);
    EXPECT_EQ(t->maxSlope.load(), 80);  // kept
    EXPECT_FALSE(t->isTreadmill.load());
    EXPECT_TRUE(t->hasPowerReadServiceFTMS.load());
    EXPECT_FALSE(t->hasPowerReadService.load());
    EXPECT_TRUE(log.has("isBike/Rower/Kayak/Swim/Ski/..."));
    EXPECT_TRUE(log.has("Battery-Service found"));
    std::vector<ble::Uuid> reads;
    {
        // The fake central's record is copied under its own mutex.
        std::lock_guard l(central->mutex);
        reads = central->reads;
    }
    const std::vector<ble::Uuid> expected = {ble::Uuid::fromShort(0x2AD8), ble::Uuid::fromShort(0x2AD5),
                                             ble::Uuid::fromShort(0x2AD6), ble::Uuid::fromShort(0x2A19)};
    EXPECT_EQ(reads, expected);
}

struct MachineCase {
    const char* sport;
    bool bikeData;
    bool treadmillData;
    bool treadmill;
};

// Treadmill data alone means a treadmill whatever the sport. With bike data as well, only "Run" in
// any case counts, as "RUN" shows. Without treadmill data it is never a treadmill.
TEST_F(TrainerTest, TreadmillIsRecognisedUnlessTheSportIsNotRunAndBikeDataExists) {
    const std::vector<MachineCase> cases = {
        {"Ride", true, true, false}, {"Run", true, true, true},   {"RUN", true, true, true},
        {"Ride", false, true, true}, {"Run", true, false, false}, {"Run", false, false, false},
    };
    for (const auto& c : cases) {
        std::vector<ble::Uuid> characts = {ble::Uuid::fromShort(0x2AD9)};
        if (c.bikeData) characts.push_back(ble::Uuid::fromShort(0x2AD2));
        if (c.treadmillData) characts.push_back(ble::Uuid::fromShort(0x2ACD));
        servicesDiscoveredIds.clear();
        auto t =
            make({service(ble::Uuid::fromShort(0x1826), characts), battery()}, TProvider::STANDARD, false);
        t->sportType = c.sport;
        ASSERT_TRUE(t->GetServiceAndCharacteristics());
        EXPECT_EQ(t->isTreadmill.load(), c.treadmill) << c.sport << c.bikeData << c.treadmillData;
    }
}

// An empty service list makes discovery fail and log its reason.
TEST_F(TrainerTest, NoServicesIsFalse) {
    LogCapture log;
    auto t = make({}, TProvider::STANDARD, false);
    EXPECT_FALSE(t->GetServiceAndCharacteristics());
    EXPECT_TRUE(log.has("No services found!"));
}

// ---------------------------------------------------------------- targets

TEST_F(TrainerTest, SetWattQueuesForThisTrainerAndNegativeDoesNothing) {
    // A negative target still returns true but queues nothing and leaves currentWatt at -1. 250 is
    // 0x00FA, sent low byte first after 05, giving "05 FA 00".
    auto t = standard();
    EXPECT_TRUE(t->setWatt(-5, true, false, false, false, false));
    EXPECT_TRUE(queue->snapshot().empty());
    EXPECT_EQ(t->currentWatt.load(), -1);

    t->setWatt(250, true, false, false, false, false);
    const auto entries = queue->snapshot();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(hexText(entries[0].aValue), "05 FA 00");
    EXPECT_EQ(entries[0].trainer.get(), static_cast<IBluetoothLETrainer*>(t.get()));
    EXPECT_TRUE(entries[0].setWritePossible);
    EXPECT_EQ(entries[0].queueType, TBluetoothLEValue::kWrite);
    EXPECT_EQ(t->currentWatt.load(), 250);
    EXPECT_TRUE(t->inWattMode.load());
}

// A correction (third flag) sends 210 but keeps the 200 target and records 210 in pmlWatt. A
// forced value (fifth flag) sends 300, "2C 01", and changes neither. A SIM-forced value (sixth
// flag) queues nothing.
TEST_F(TrainerTest, CorrectionAndForcedValuesKeepTheTarget) {
    auto t = standard();
    t->setWatt(200, true, false, false, false, false);
    t->setWatt(210, true, true, false, false, false);  // correction
    EXPECT_EQ(t->currentWatt.load(), 200);
    EXPECT_EQ(t->pmlWatt.load(), 210);
    t->setWatt(300, true, false, false, true, false);  // forced
    EXPECT_EQ(t->currentWatt.load(), 200);
    EXPECT_EQ(t->pmlWatt.load(), 210);
    EXPECT_TRUE(t->lastWasForceValue.load());
    t->setWatt(150, true, false, false, false, true);  // SIM forced: no frame
    EXPECT_EQ(takeFrames(), (Frames{"05 C8 00", "05 D2 00", "05 2C 01"}));
}

// After an ERG target, the first resistance target on WAHOO queues three frames and leaves ERG
// mode, resetting currentWatt to -1. The next resistance target, -50, is a single frame.
TEST_F(TrainerTest, FirstSimTargetOnWahooSwitchesMode) {
    auto t = make({cyclingPower(true), battery()}, TProvider::WAHOO);
    t->init();
    t->setWatt(150, true, false, false, false, false);
    takeFrames();
    t->setResistance(50, true, false);
    EXPECT_EQ(takeFrames(), (Frames{"43 4C 1D 21 00 58 02", "47 00 80", "46 66 86"}));
    EXPECT_FALSE(t->inWattMode.load());
    EXPECT_EQ(t->currentWatt.load(), -1);
    EXPECT_EQ(t->currentResistance.load(), 50);
    t->setResistance(-50, true, false);
    EXPECT_EQ(takeFrames(), (Frames{"46 9A 79"}));
}

// The helper thread releases nextWritePossible after 120 ms. setResistance must block until then
// for released to read true on return, and the same three frames still follow.
TEST_F(TrainerTest, ModeSwitchThreadWaitsForTheWriteResult) {
    auto t = make({cyclingPower(true), battery()}, TProvider::WAHOO);
    t->init();
    t->nextWritePossible = false;
    std::atomic<bool> released{false};
    std::thread writeResult([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        released = true;
        t->nextWritePossible = true;
    });
    t->setResistance(50, true, false);
    EXPECT_TRUE(released.load());  // returned only after the release
    writeResult.join();
    EXPECT_EQ(takeFrames(), (Frames{"43 4C 1D 21 00 58 02", "47 00 80", "46 66 86"}));
}

// Without the add-on, init queues nothing. The mode switch swaps a zero weight for 700 and queues
// two frames; only the first 20 characters, seven bytes, of the first frame are compared.
TEST_F(TrainerTest, TacxSwitchCarriesRiderWeightAndZeroWeightBecomes70kg) {
    auto t = make({service(uuid(kTacxService), {uuid(kTacxNotify), uuid(kTacxWrite)}), battery()},
                  TProvider::TACX);
    t->riderWeight = 0;
    t->init();  // no add-on: nothing
    EXPECT_TRUE(takeFrames().empty());
    t->setResistance(50, true, true);
    EXPECT_EQ(t->riderWeight.load(), 700);
    EXPECT_EQ(t->currentWatt.load(), -1 /* never set */);
    const auto frames = takeFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].substr(0, 20), "A4 09 4F 05 37 58 1B");
    EXPECT_EQ(frames[1], "A4 09 4F 05 33 FF FF FF FF 14 50 53 C3");
}

// With the UART add-on present, init queues exactly one entry, of type kWriteInit, for the add-on
// characteristic.
TEST_F(TrainerTest, TacxAddOnInitGoesToItsCharacteristic) {
    auto t = make({service(uuid(kTacxService), {uuid(kTacxNotify), uuid(kTacxWrite)}),
                   service(uuid(kUartService), {uuid(kUartWrite)})},
                  TProvider::TACX);
    t->init();
    const auto entries = queue->snapshot();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].queueType, TBluetoothLEValue::kWriteInit);
    EXPECT_EQ(hexText(entries[0].aValue), "45 72 67 5F 4D 6F 64 65 2C");
}

// Gear starts at 11 after discovery. shift(15) clamps 26 to 21 and shift(-30) clamps -9 to 1. Each
// shift resends the grade in hundredths (0x0104 = 260 is 2.6 %, 0x050A is 12.9 %, 0x003C is 0.6 %)
// without changing currentResistance. At gear 11, -20 maps to 8 with virtShift on and passes
// through unchanged with it off.
TEST_F(TrainerTest, ShiftClampsTheGearAndResendsTheGrade) {
    auto t = standard();
    t->virtGearSetting = std::make_unique<TIntegerList>("13,5,120", ',');
    t->virtShift = true;
    t->setResistance(50, true, false);
    EXPECT_EQ(takeFrames(), (Frames{"11 00 00 04 01 1E 34"}));  // gear 11: 2.6 %
    EXPECT_EQ(t->shift(15, false), 21);
    EXPECT_EQ(takeFrames(), (Frames{"11 00 00 0A 05 1E 34"}));  // 12.9 %
    EXPECT_EQ(t->shift(-30, false), 1);
    EXPECT_EQ(takeFrames(), (Frames{"11 00 00 3C 00 1E 34"}));  // 0.6 %
    EXPECT_EQ(t->currentResistance.load(), 50);
    t->setResistance(-20, true, false);
    t->virtGear = 11;
    EXPECT_EQ(t->getVirtResistance(-20), 8);
    t->virtShift = false;
    EXPECT_EQ(t->getVirtResistance(-20), -20);
}

// Neither target goes below zero: 100 - 150 gives "05 00 00", then +30 gives 30. Resistance 20 is
// sent as 200 hundredths, "C8 00", and 20 - 50 gives 0.
TEST_F(TrainerTest, AddWattAndAddResistanceStopAtZero) {
    auto t = standard();
    t->setWatt(100, true, false, false, false, false);
    t->addWatt(-150, false, false);
    t->addWatt(30, false, false);
    t->setResistance(20, true, false);
    t->addResistance(-50, false);
    EXPECT_EQ(takeFrames(),
              (Frames{"05 64 00", "05 00 00", "05 1E 00", "11 00 00 C8 00 28 34", "11 00 00 00 00 28 34"}));
}

// In resistance mode renewWatt queues nothing, leaving only the resistance frame. In ERG mode it
// sends 190 (0xBE) but keeps the 180 target.
TEST_F(TrainerTest, RenewWattOnlyInErgMode) {
    auto t = standard();
    t->setResistance(10, true, false);
    t->renewWatt(200, false);
    EXPECT_EQ(takeFrames().size(), 1u);
    t->setWatt(180, true, false, false, false, false);
    t->renewWatt(190, true);
    EXPECT_EQ(takeFrames(), (Frames{"05 B4 00", "05 BE 00"}));
    EXPECT_EQ(t->currentWatt.load(), 180);
}

// With no target yet nothing is resent; after a 220 W target the reconnect resends it (0xDC).
TEST_F(TrainerTest, ReconnectRenewsAPositiveTargetInErgMode) {
    auto t = standard();
    t->renewTargetAfterReconnect();  // no target yet
    EXPECT_TRUE(takeFrames().empty());
    t->setWatt(220, true, false, false, false, false);
    takeFrames();
    t->renewTargetAfterReconnect();
    EXPECT_EQ(takeFrames(), (Frames{"05 DC 00"}));
}

struct LevelCase {
    int minLevel, maxLevel, minWatt, maxWatt, watt, expected;
};

// Level results from the table: 200 of 0–400 gives 128 and 150 gives 96. A power maximum of 0
// counts as 500, so 250 also gives 128. Values above the range stop at 255 and below it at 0. In
// level ERG mode 100 W sends level 64 ("04 40"). The +5 change resends 64, and the move to 150 W
// sends 96 ("04 60").
TEST_F(TrainerTest, LevelErgMapsOverTheRange) {
    auto t = standard();
    const std::vector<LevelCase> cases = {
        {0, 400, -1, -1, 200, 128}, {0, 400, -1, -1, 150, 96},
        {-1, -1, 0, 400, 200, 128},  // the trainer's power range
        {-1, -1, 0, 0, 250, 128},    // a maximum of 0 counts as 500
        {-1, -1, -1, -1, 600, 255}, {-1, -1, 100, 300, 50, 0},
    };
    for (const auto& c : cases) {
        t->minWattLevel = c.minLevel;
        t->maxWattLevel = c.maxLevel;
        t->minWatt = c.minWatt;
        t->maxWatt = c.maxWatt;
        t->calcLevelResistanceForWatt(c.watt);
        EXPECT_EQ(t->levelResistance.load(), c.expected) << c.watt << " " << c.maxWatt;
    }
    t->useLevelResistanceERG = true;
    t->minWatt = 0;
    t->maxWatt = 400;
    t->minWattLevel = -1;
    t->maxWattLevel = -1;
    t->calcLevelResistanceForWatt(100);
    t->setWatt(100, true, false, false, false, false);
    t->currentWatt = 200;
    t->addWatt(5, false, true);    // small change keeps the level
    t->addWatt(-55, false, true);  // 150 W
    EXPECT_EQ(takeFrames(), (Frames{"04 40", "04 40", "04 60"}));
}

// A standard bike queues nothing for start, stop, pause or resume, and its init queues "00" then
// "07". The treadmill run queues the frames listed, in that order, and its resistance target
// queues one frame with no mode switch.
TEST_F(TrainerTest, StandardBikeHasNoStartStopButTreadmillHas) {
    auto bike = standard();
    bike->start();
    bike->stop();
    bike->pause();
    bike->resume();
    EXPECT_TRUE(takeFrames().empty());
    bike->init();
    EXPECT_EQ(takeFrames(), (Frames{"00", "07"}));

    servicesDiscoveredIds.clear();
    auto mill = make({ftms(true), battery()}, TProvider::STANDARD, false);
    mill->sportType = "run";
    ASSERT_TRUE(mill->GetServiceAndCharacteristics());
    mill->init();
    mill->start();
    mill->pause();
    mill->resume();
    mill->stop();
    mill->setWatt(300, true, false, false, false, false);
    mill->setResistance(-20, true, false);  // no mode switch for treadmills
    EXPECT_EQ(takeFrames(), (Frames{"00", "07", "08 02", "07", "08 01", "02 B0 04", "03 00 00"}));
}

// ---------------------------------------------------------------- keep-alive

TEST_F(TrainerTest, KeepAliveTiming) {
    core::FakeClock clock;
    auto t = standard();
    t->finishedInitialisation = true;
    t->keepAlive(nullptr, 150, 0, false, false);  // not in ERG mode yet
    EXPECT_TRUE(takeFrames().empty());
    t->setWatt(150, true, false, false, false, false);
    takeFrames();
    clock.advanceMs(1000);
    t->keepAlive(nullptr, 150, 0, false, false);
    EXPECT_TRUE(takeFrames().empty());
    clock.advanceMs(1500);  // about 2 s after the target
    t->keepAlive(nullptr, 150, 0, false, false);
    EXPECT_EQ(takeFrames(), (Frames{"05 96 00"}));
    clock.advanceMs(59000);  // within 60 s of the last one
    t->keepAlive(nullptr, 150, 0, false, false);
    EXPECT_TRUE(takeFrames().empty());
    clock.advanceMs(1500);
    t->keepAlive(nullptr, 150, 0, false, false);
    EXPECT_EQ(takeFrames(), (Frames{"05 96 00"}));
}

// While a ride runs without a target, nothing is sent even after 120 s. Once paused, the -99.0 %
// grade is resent as -9900 hundredths (0xD954, low byte first).
TEST_F(TrainerTest, KeepAliveWithoutTargetDuringARideSendsNothing) {
    core::FakeClock clock;
    auto t = standard();
    t->finishedInitialisation = true;
    Ride ride;
    t->keepAlive(&ride, 0, -990, false, false);
    clock.advanceMs(120000);
    t->keepAlive(&ride, 0, -990, false, false);
    EXPECT_TRUE(takeFrames().empty());
    ride.paused = true;  // paused: the grade is kept alive
    t->keepAlive(&ride, 0, -990, false, false);
    EXPECT_EQ(takeFrames(), (Frames{"11 00 00 54 D9 28 34"}));  // -99.0 %
}

// Without finishedInitialisation, keepAlive sends nothing even 120 s after a target.
TEST_F(TrainerTest, KeepAliveBeforeInitialisationDoesNothing) {
    core::FakeClock clock;
    auto t = standard();
    t->finishedInitialisation = false;
    t->setWatt(100, true, false, false, false, false);
    takeFrames();
    clock.advanceMs(120000);
    t->keepAlive(nullptr, 100, 0, false, false);
    EXPECT_TRUE(takeFrames().empty());
}

// ---------------------------------------------------------------- writing

TEST_F(TrainerTest, WriteValueGoesToTheControlCharacteristic) {
    auto t = standard();
    t->nextWritePossible = false;
    t->writeValue({0x05, 0xFA, 0x00});
    {
        std::lock_guard l(central->mutex);
        ASSERT_EQ(central->writes.size(), 1u);
        EXPECT_EQ(central->writes[0].characteristic, ble::Uuid::fromShort(0x2AD9));
        EXPECT_TRUE(central->writes[0].withResponse);
    }
    EXPECT_FALSE(t->nextWritePossible.load());
    LogCapture log;
    central->writeResult = false;
    t->writeValue({0x07});
    EXPECT_TRUE(t->nextWritePossible.load());  // a failed write releases the next one
    EXPECT_TRUE(log.has("WriteError a: "));
    t->writeValueInit({0x01});  // no add-on characteristic
    EXPECT_TRUE(log.has("WriteError a (Init): "));
}

// ---------------------------------------------------------------- readers

TEST_F(TrainerTest, SupportedRanges) {
    auto t = standard();
    EXPECT_EQ(t->readPowerRange({0x00, 0x00, 0xD0, 0x07, 0x01, 0x00}), "0-2000 Watt [1]");
    EXPECT_EQ(t->minWatt.load(), 0);
    EXPECT_EQ(t->maxWatt.load(), 2000);
    EXPECT_EQ(t->wattSteps.load(), 1);
    EXPECT_EQ(t->readResistanceRange({0x0A, 0x00, 0xE8, 0x03}), "1-100l");
    EXPECT_EQ(t->minResistance.load(), 10);
    EXPECT_EQ(t->readInclinationRange({0x9C, 0xFF, 0xC8, 0x00}), "-10-20%");
    EXPECT_EQ(t->readInclinationRange({0x9C, 0xFF, 0xFF, 0xFF}), "-");
    EXPECT_EQ(t->readSpeedRange({0x64, 0x00, 0x10, 0x27, 0x0A, 0x00}), "1-100 kmh [0.1]");
    // Too short: nothing read, fields kept.
    EXPECT_EQ(t->readPowerRange({0x01, 0x00, 0x02}), "");
    EXPECT_EQ(t->maxWatt.load(), 2000);
    EXPECT_EQ(t->readInclinationRange({0x01}), "");
}

struct BpmCase {
    const char* name;
    ble::Bytes data;
    int expected;
};

// Bit 0x02 of the second byte marks a heart rate, and its position depends on the first byte's
// flags: 0x44 places it at byte 8, 0x41 at byte 4, 0xFE 0x03 at byte 24. No flag gives -2; a value
// above 250 or data too short for the flags gives -1.
TEST_F(TrainerTest, HeartRateFromIndoorBikeData) {
    auto t = standard();
    const std::vector<BpmCase> cases = {
        {"no heart rate flag", {0x44, 0x00, 0, 0, 0, 0, 0, 0}, -2},
        {"speed, cadence, power", {0x44, 0x02, 0x10, 0x0E, 0x50, 0x00, 0xC8, 0x00, 0x8C}, 140},
        {"more data, power only", {0x41, 0x02, 0xC8, 0x00, 0x78}, 120},
        {"all fields", ble::Bytes{0xFE, 0x03, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                  12,   13,   14, 15, 16, 17, 18, 19, 20, 21, 22, 95},
         95},
        {"value above 250", {0x41, 0x02, 0xC8, 0x00, 0xFB}, -1},
        {"flag set but too short", {0x44, 0x02, 0x10, 0x0E}, -1},
        {"one byte", {0x44}, -2},
    };
    for (const auto& c : cases) EXPECT_EQ(t->getBPM(c.data), c.expected) << c.name;
}

// Locations 0 and 16 have names; 17 and -1 come back as "Unknown (n)". An empty checksum is 0, and
// {0x0F, 0xF0} gives 0xFF.
TEST(TrainerTexts, SensorLocationAndChecksum) {
    EXPECT_EQ(TBluetoothLETrainer::getSensorLocation(0), "Other");
    EXPECT_EQ(TBluetoothLETrainer::getSensorLocation(16), "Chain Ring");
    EXPECT_EQ(TBluetoothLETrainer::getSensorLocation(17), "Unknown (17)");
    EXPECT_EQ(TBluetoothLETrainer::getSensorLocation(-1), "Unknown (-1)");
    EXPECT_EQ(TBluetoothLETrainer::getChecksum({}), 0);
    EXPECT_EQ(TBluetoothLETrainer::getChecksum({0x0F, 0xF0}), 0xFF);
}

// With three setting values, gear 11 maps 50 to 26. Two values or a null list return the
// resistance unchanged.
TEST(TrainerTexts, CalcVirtResistanceNeedsThreeValues) {
    TIntegerList setting("13,5,120", ',');
    EXPECT_EQ(TBluetoothLETrainer::calcVirtResistance(&setting, 11, 50), 26);
    TIntegerList two("13,5", ',');
    EXPECT_EQ(TBluetoothLETrainer::calcVirtResistance(&two, 11, 50), 50);
    EXPECT_EQ(TBluetoothLETrainer::calcVirtResistance(nullptr, 11, 50), 50);
}

}  // namespace
