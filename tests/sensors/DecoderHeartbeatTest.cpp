/*
 * Checks the heart rate decoder and the heart rate sensor set-up. Table tests feed raw
 * notifications to getHeartRate and GetFlags, then compare the value, the contact status and the
 * width recorded in HRValue16bits. Other tests cover location names and the detail and throttled
 * log lines. A fixture runs GetServiceAndCharacteristics against a FakeCentral owned by a
 * TMyBluetoothManager. The globals servicesDiscoveredIds and heartbeatLogDetails are shared
 * between tests, so each test that changes them sets them back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BleTestSupport.h"
#include "sensors/BluetoothLEHeartbeat.h"

using namespace bletest;

namespace {

// One notification with its expected heart rate, where -1 means rejected or too short, and the
// width the decoder must record in HRValue16bits after reading the flags byte.
struct HeartRateCase {
    const char* name;
    ble::Bytes data;
    int expected;
    bool value16;
};

TEST(HeartbeatDecoder, HeartRateTable) {
    // Bit 0 of the flags picks a 16-bit little-endian value: {0x01, 0x2C, 0x01} is 0x012C = 300
    // and passes, while 0x012D = 301 gives -1. The 8-bit form rejects 19 and keeps 20, but the
    // 16-bit form keeps 5. Flags 0x05 (contact supported, not detected) reject a 16-bit value, yet
    // 0x04 does not reject an 8-bit one.
    const std::vector<HeartRateCase> cases = {
        {"8-bit no contact support", {0x00, 0x48}, 72, false},
        {"8-bit below 20", {0x00, 0x13}, -1, false},
        {"8-bit at 20", {0x00, 0x14}, 20, false},
        {"8-bit 255", {0x00, 0xFF}, 255, false},
        {"8-bit contact not detected still counts", {0x04, 0x48}, 72, false},
        {"8-bit with energy and RR fields", {0x18, 0x50, 0x10, 0x00, 0x00, 0x04}, 80, false},
        {"16-bit at 300", {0x01, 0x2C, 0x01}, 300, true},
        {"16-bit above 300", {0x01, 0x2D, 0x01}, -1, true},
        {"16-bit contact not detected", {0x05, 0x48, 0x00}, -1, true},
        {"16-bit contact detected", {0x07, 0x48, 0x00}, 72, true},
        {"16-bit contact not supported", {0x03, 0x48, 0x00}, 72, true},
        {"16-bit low values are not limited", {0x01, 0x05, 0x00}, 5, true},
        // truncated notifications
        {"empty", {}, -1, false},
        {"flags only", {0x00}, -1, false},
        {"16-bit with one value byte", {0x01, 0x48}, -1, true},
        {"16-bit flags only", {0x07}, -1, true},
    };
    for (const auto& c : cases) {
        // A fresh decoder per case keeps the width recorded by one case from leaking into the
        // next.
        TBluetoothLEHeartbeatDecoder decoder;
        EXPECT_EQ(decoder.getHeartRate(c.data), c.expected) << c.name;
        // The empty notification has no flags byte, so no width is asserted for it.
        if (!c.data.empty()) {
            EXPECT_EQ(decoder.HRValue16bits, c.value16) << c.name;
        }
    }
}

// Expected result of GetFlags for one flags byte, including the width it stores as a side effect.
struct FlagsCase {
    std::uint8_t flags;
    TSensorContactStatus contact;
    bool energy;
    bool rr;
    bool value16;
};

TEST(HeartbeatDecoder, FlagsTable) {
    // Bit 2 says contact is supported and bit 1 that it is detected, so 0x06 gives Detected, 0x04
    // NonDetected and 0x02 NonSupported. Bit 3 is energy, bit 4 RR intervals and bit 0 the 16-bit
    // width, so 0x15 is 16-bit, NonDetected and RR.
    const std::vector<FlagsCase> cases = {
        {0x18, TSensorContactStatus::NonSupported, true, true, false},
        {0x00, TSensorContactStatus::NonSupported, false, false, false},
        {0x02, TSensorContactStatus::NonSupported, false, false, false},
        {0x04, TSensorContactStatus::NonDetected, false, false, false},
        {0x06, TSensorContactStatus::Detected, false, false, false},
        {0x09, TSensorContactStatus::NonSupported, true, false, true},
        {0x15, TSensorContactStatus::NonDetected, false, true, true},
    };
    for (const auto& c : cases) {
        TBluetoothLEHeartbeatDecoder decoder;
        const TBLEFlags f = decoder.GetFlags(c.flags);
        EXPECT_EQ(f.SensorContactStatus, c.contact) << int(c.flags);
        EXPECT_EQ(f.EnergyExpended, c.energy) << int(c.flags);
        EXPECT_EQ(f.RRInterval, c.rr) << int(c.flags);
        EXPECT_EQ(decoder.HRValue16bits, c.value16) << int(c.flags);
    }
}

// The width is rewritten by every measurement rather than kept from the first one.
TEST(HeartbeatDecoder, WidthFollowsTheLastMeasurement) {
    TBluetoothLEHeartbeatDecoder decoder;
    EXPECT_EQ(decoder.getHeartRate({0x01, 0x64, 0x00}), 100);
    EXPECT_TRUE(decoder.HRValue16bits);
    EXPECT_EQ(decoder.getHeartRate({0x00, 0x64}), 100);
    EXPECT_FALSE(decoder.HRValue16bits);
}

TEST(HeartbeatDecoder, BodyLocations) {
    // Codes outside the named range, negative ones too, come back as "Unknown (n)".
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "Other"}, {1, "Chest"}, {5, "Ear Lobe"}, {6, "Foot"}, {7, "Unknown (7)"}, {-1, "Unknown (-1)"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(TBluetoothLEHeartbeatDecoder::getSensorLocation(code), text);
}

// The names come from a replaceable table. The saved copy is put back before the last check, and
// since EXPECT does not abort, the restore runs even when the first check fails.
TEST(HeartbeatDecoder, TranslatedBodyLocations) {
    const auto saved = bodyLocationNames();
    auto names = saved;
    names[1] = "Brust";
    setBodyLocationNames(names);
    EXPECT_EQ(TBluetoothLEHeartbeatDecoder::getSensorLocation(1), "Brust");
    setBodyLocationNames(saved);
    EXPECT_EQ(TBluetoothLEHeartbeatDecoder::getSensorLocation(1), "Chest");
}

// The detail line appears only while heartbeatLogDetails is true. It holds the width and contact
// status, the result with the raw value (-1/19 for a rejected 19) and the bytes in hex. The global
// is set back to false so later tests log nothing extra.
TEST(HeartbeatDecoder, DetailedLogLine) {
    LogCapture log;
    TBluetoothLEHeartbeatDecoder decoder;
    heartbeatLogDetails = false;
    decoder.getHeartRate({0x07, 0x48, 0x00});
    EXPECT_FALSE(log.has("getHeartBeat("));
    heartbeatLogDetails = true;
    decoder.getHeartRate({0x07, 0x48, 0x00});
    decoder.getHeartRate({0x04, 0x13});
    heartbeatLogDetails = false;
    EXPECT_TRUE(log.has("getHeartBeat(16/Detected) 72/72 07 48 00"));
    EXPECT_TRUE(log.has("getHeartBeat(8/Not Detected) -1/19 04 13"));
}

// Five short 16-bit notifications log only once; after the fake clock moves 30001 ms on, a
// flags-only notification logs a second line.
TEST(HeartbeatDecoder, ShortMeasurementLogIsThrottled) {
    LogCapture log;
    core::FakeClock clock;
    TBluetoothLEHeartbeatDecoder decoder;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(decoder.getHeartRate({0x01, 0x48}), -1);
    EXPECT_EQ(log.countOf("getHeartBeat: short measurement"), 1);
    clock.advanceMs(30001);
    decoder.getHeartRate({0x01});
    EXPECT_EQ(log.countOf("getHeartBeat: short measurement"), 2);
}

// ---------------------------------------------------------------- set-up on a scripted central

ble::Service service(std::uint16_t uuid, std::vector<std::uint16_t> characteristics) {
    // Every characteristic gets Notify and Read and names its service's UUID as parent.
    ble::Service s{ble::Uuid::fromShort(uuid), "", {}};
    for (auto c : characteristics)
        s.characteristics.push_back(
            {ble::Uuid::fromShort(c), s.uuid, "",
             ble::propertyBit(ble::Property::Notify) | ble::propertyBit(ble::Property::Read)});
    return s;
}

// HR1 offers heart rate (0x180D with measurement 0x2A37 and location 0x2A38), device information
// (0x2A29) and battery (0x2A19); EMPTY offers no services. Both are advertised in SetUp so the
// manager knows them before a sensor is made.
class HeartbeatSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        servicesDiscoveredIds.clear();
        // The manager takes ownership at construction; central keeps a raw pointer for inspection
        // that stays valid while manager lives.
        auto owned = std::make_unique<FakeCentral>();
        central = owned.get();
        central->devices["HR1"] = {
            "Strap",
            false,
            true,
            {service(0x180D, {0x2A37, 0x2A38}), service(0x180A, {0x2A29}), service(0x180F, {0x2A19})}};
        central->devices["EMPTY"] = {"Nothing", false, false, {}};
        manager = std::make_unique<TMyBluetoothManager>(&form, std::move(owned));
        manager->init();
        for (const char* id : {"HR1", "EMPTY"}) {
            ble::Advertisement a;
            a.identifier = id;
            manager->BluetoothLEDiscoverLEDevice(a);
        }
        label = control(labelAnchor);
    }
    void TearDown() override { servicesDiscoveredIds.clear(); }

    std::shared_ptr<TBluetoothLEHeartbeat> make(const std::string& id) {
        return std::make_shared<TBluetoothLEHeartbeat>(manager.get(), id, label, &form, TProvider::STANDARD);
    }
    // Looks for an enabling subscription; entries recorded with on false do not count.
    bool subscribed(std::uint16_t uuid) const {
        for (const auto& [on, c] : central->subscriptions)
            if (on && c == ble::Uuid::fromShort(uuid)) return true;
        return false;
    }
    // Counts read requests for one characteristic, adding 1 for each match.
    int readsOf(std::uint16_t uuid) const {
        int n = 0;
        for (const auto& c : central->reads) n += c == ble::Uuid::fromShort(uuid);
        return n;
    }

    TestForm form;
    FakeCentral* central = nullptr;
    std::unique_ptr<TMyBluetoothManager> manager;
    int labelAnchor = 0;
    ui::Control* label = nullptr;
};

// One set-up subscribes the measurement, reads location, manufacturer and battery once each, and
// records HR1 in servicesDiscoveredIds.
TEST_F(HeartbeatSetupTest, SubscribesAndRequestsReads) {
    LogCapture log;
    auto hr = make("HR1");
    EXPECT_TRUE(hr->GetServiceAndCharacteristics());
    EXPECT_TRUE(subscribed(0x2A37));
    ASSERT_TRUE(hr->FMeasurementGattCharact.get().has_value());
    EXPECT_EQ(hr->FMeasurementGattCharact.get()->uuid, ble::Uuid::fromShort(0x2A37));
    EXPECT_EQ(readsOf(0x2A38), 1);
    EXPECT_EQ(readsOf(0x2A29), 1);
    EXPECT_EQ(readsOf(0x2A19), 1);
    EXPECT_TRUE(hr->FBatteryLevelGattCharact.assigned());
    EXPECT_TRUE(servicesDiscoveredIds.contains("HR1"));
    EXPECT_TRUE(log.has("HR-Service found"));
    EXPECT_TRUE(log.has("Request FSensorLocationGattCharact true"));
    EXPECT_TRUE(log.has("INFO-Service found"));
    EXPECT_TRUE(log.has("Battery-Service found"));
}

// A repeated set-up reuses the discovered services, leaving discoverCalls unchanged, but records
// new subscriptions.
TEST_F(HeartbeatSetupTest, SecondSetupSkipsDiscoveryButSubscribesAgain) {
    auto hr = make("HR1");
    ASSERT_TRUE(hr->GetServiceAndCharacteristics());
    const int discoveries = central->discoverCalls;
    const auto subscriptions = central->subscriptions.size();
    EXPECT_TRUE(hr->GetServiceAndCharacteristics());
    EXPECT_EQ(central->discoverCalls, discoveries);
    EXPECT_GT(central->subscriptions.size(), subscriptions);
}

// A manufacturer already in the manager's list is taken from there, so 0x2A29 is never read.
TEST_F(HeartbeatSetupTest, KnownManufacturerIsTakenWithoutRead) {
    manager->manufacturerList->set("HR1", "Polarix");
    auto hr = make("HR1");
    ASSERT_TRUE(hr->GetServiceAndCharacteristics());
    EXPECT_EQ(hr->getManufacturer(), "Polarix");
    EXPECT_EQ(readsOf(0x2A29), 0);
}

// Without services the set-up fails and the id is not recorded as discovered.
TEST_F(HeartbeatSetupTest, NoServicesGivesFalse) {
    LogCapture log;
    auto hr = make("EMPTY");
    EXPECT_FALSE(hr->GetServiceAndCharacteristics());
    EXPECT_TRUE(log.has("No services found!"));
    EXPECT_FALSE(servicesDiscoveredIds.contains("EMPTY"));
}

}  // namespace
