/*
 * Tests TBluetoothLEService and the global queue it drains: reads, writes and GPX checks added
 * through static calls are expected back at TestForm and RecordingTarget in the order they were
 * added. Most tests call drainQueue on the test thread so results can be checked at once, while
 * the last ones start the service thread and poll with waitUntil. Parameterised suites cover when
 * an acknowledged write clears nextWritePossible, which writes are dropped without touching the
 * target, and what happens when no acknowledgement comes within bleMaxWaitSteps. TearDown resets
 * the queue and both globals because every test shares them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "BleTestSupport.h"
#include "sensors/BluetoothLEService.h"

using namespace bletest;

namespace {

// Property masks for the write target's characteristic; kWrite | kWriteNoResponse gives a
// characteristic with both.
const ble::Properties kWrite = ble::propertyBit(ble::Property::Write);
const ble::Properties kWriteNoResponse = ble::propertyBit(ble::Property::WriteNoResponse);
const ble::Properties kRead = ble::propertyBit(ble::Property::Read);

class BleQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        queue = std::make_shared<TBluetoothLEValueList>();
        setBleQueue(queue);
        // The service is built but not started, so entries stay queued until a test drains them
        // itself.
        service = std::make_unique<TBluetoothLEService>(&form);
        bleMaxWaitSteps = 20;
        bleServiceInterval = 5;
    }
    // The service goes before the queue it drains is unregistered.
    void TearDown() override {
        service.reset();
        setBleQueue(nullptr);
        bleMaxWaitSteps = 20;
        bleServiceInterval = 50;
    }
    // Uses the id as both sender and identifier, with status "0" and success true, so later checks
    // can match on either field.
    static void queueRead(const std::string& id, ble::Bytes value = {1}) {
        TBluetoothLEService::readValue(id, id, "{00002A37-0000-1000-8000-00805F9B34FB}", "", "0", value,
                                       true);
    }

    TestForm form;
    std::shared_ptr<TBluetoothLEValueList> queue;
    std::unique_ptr<TBluetoothLEService> service;
};

// One queue holds every kind of entry: the expected order shows reads, writes, init writes and the
// GPX check are never grouped by kind.
TEST_F(BleQueueTest, ProcessesEntriesInAppendingOrderAcrossKinds) {
    auto target = std::make_shared<RecordingTarget>(true);
    target->form = &form;
    queueRead("A");
    TBluetoothLEService::writeValue({1}, false, target);
    TBluetoothLEService::addGpxCheck();
    queueRead("B");
    TBluetoothLEService::writeValueInit({9}, false, target);
    queueRead("C");
    service->drainQueue();
    EXPECT_EQ(form.orderCopy(),
              (std::vector<std::string>{"read:A", "write:1", "gpx", "read:B", "write:9", "read:C"}));
    EXPECT_EQ(queue->count(), 0);
}

TEST_F(BleQueueTest, ReadEntryCarriesTheEventFields) {
    // The fake clock fixes the date stamped on the entry, and the entry is not in work until the
    // service takes it.
    core::FakeClock clock(45100.25);
    TBluetoothLEService::readValue("dev", "dev", "{X}", "name", "3", {7, 8}, false);
    const auto entries = queue->snapshot();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].queueType, TBluetoothLEValue::kRead);
    EXPECT_DOUBLE_EQ(entries[0].date, 45100.25);
    EXPECT_FALSE(entries[0].inWork);
    service->drainQueue();
    const auto reads = form.readsCopy();
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].sender, "dev");
    EXPECT_EQ(reads[0].uuid, "{X}");
    EXPECT_EQ(reads[0].name, "name");
    EXPECT_EQ(reads[0].status, "3");
    EXPECT_EQ(reads[0].value, (ble::Bytes{7, 8}));
    EXPECT_FALSE(reads[0].success);
}

// setWritePossible asks for an acknowledgement, and flagAfterWrite is the nextWritePossible value
// expected after the write.
struct FlagCase {
    const char* name;
    bool setWritePossible;
    ble::Properties properties;
    int maxWaitSteps;
    bool flagAfterWrite;
};

class BleWriteFlagTest : public BleQueueTest, public ::testing::WithParamInterface<FlagCase> {};

// Each pass uses a fresh target. The cases below show the flag cleared only when an
// acknowledgement is asked for, the characteristic has Write, and waiting is configured:
// WithResponse and BothProperties end false, while NotAsked, NoResponseOnly and NoWaitConfigured
// end true.
TEST_P(BleWriteFlagTest, ClearsTheFlagOnlyForAcknowledgedWrites) {
    const FlagCase& c = GetParam();
    bleMaxWaitSteps = c.maxWaitSteps;
    for (bool init : {false, true}) {
        auto target = std::make_shared<RecordingTarget>(true, c.properties);
        if (init)
            TBluetoothLEService::writeValueInit({5}, c.setWritePossible, target);
        else
            TBluetoothLEService::writeValue({5}, c.setWritePossible, target);
        service->drainQueue();
        EXPECT_EQ(target->writtenCopy().size(), 1u) << (init ? "init" : "write");
        EXPECT_EQ(target->nextWritePossible.load(), c.flagAfterWrite) << (init ? "init" : "write");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BleWriteFlagTest,
                         ::testing::Values(FlagCase{"WithResponse", true, kWrite, 20, false},
                                           FlagCase{"NotAsked", false, kWrite, 20, true},
                                           FlagCase{"NoResponseOnly", true, kWriteNoResponse, 20, true},
                                           FlagCase{"BothProperties", true, kWrite | kWriteNoResponse, 20,
                                                    false},
                                           FlagCase{"NoWaitConfigured", true, kWrite, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// withTarget false queues the write with a null target; hasCharacteristic false hides both the
// plain and the init characteristic.
struct DropCase {
    const char* name;
    bool withTarget;
    bool hasCharacteristic;
    ble::Properties properties;
    bool init;
};

class BleWriteDropTest : public BleQueueTest, public ::testing::WithParamInterface<DropCase> {};

// The target is always created, even when the write is not aimed at it, so the test can check it
// was never written; the read queued after it shows the queue moves on past a dropped write.
TEST_P(BleWriteDropTest, DropsWritesThatCannotBeMade) {
    const DropCase& c = GetParam();
    auto target = std::make_shared<RecordingTarget>(true, c.properties);
    target->hasCharacteristic = c.hasCharacteristic;
    target->hasInitCharacteristic = c.hasCharacteristic;
    std::shared_ptr<IBluetoothLETrainer> aimed = c.withTarget ? target : nullptr;
    if (c.init)
        TBluetoothLEService::writeValueInit({1}, true, aimed);
    else
        TBluetoothLEService::writeValue({1}, true, aimed);
    queueRead("after");
    service->drainQueue();
    EXPECT_TRUE(target->writtenCopy().empty());
    EXPECT_TRUE(target->nextWritePossible);
    EXPECT_EQ(form.readsCopy().size(), 1u);
    EXPECT_EQ(queue->count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BleWriteDropTest,
                         ::testing::Values(DropCase{"NoTarget", false, true, kWrite, false},
                                           DropCase{"NoTargetInit", false, true, kWrite, true},
                                           DropCase{"NoCharacteristic", true, false, kWrite, false},
                                           DropCase{"NoInitCharacteristic", true, false, kWrite, true},
                                           DropCase{"ReadOnly", true, true, kRead, false},
                                           DropCase{"ReadOnlyInit", true, true, kRead, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A trainer target stores each byte as "[index] value" in decimal; a non-trainer target's last
// write stays empty.
TEST_F(BleQueueTest, TrainerWriteStoresTheByteListAsLastWrite) {
    auto trainer = std::make_shared<RecordingTarget>(true);
    auto power = std::make_shared<RecordingTarget>(false);
    TBluetoothLEService::writeValue({5, 200}, false, trainer);
    TBluetoothLEService::writeValue({5, 200}, false, power);
    service->drainQueue();
    EXPECT_EQ(trainer->getLastWriteStr(), "[0] 5 [1] 200");
    EXPECT_EQ(power->lastWrite, "");
}

// The three notes are matched as substrings of the performance log, and ignoreLog against the
// captured log lines.
struct WaitCase {
    const char* name;
    bool trainer;
    int maxWaitSteps;
    const char* startNote;
    const char* ignoreNote;
    const char* endNote;
    const char* ignoreLog;
};

class BleAckWaitTest : public BleQueueTest, public ::testing::WithParamInterface<WaitCase> {};

// The flag starts false and nothing sets it, so the service waits its allowed steps, notes that it
// ignores the flag, and writes anyway. Because the forced write asked for an acknowledgement, the
// flag ends false again unless maxWaitSteps is 0.
TEST_P(BleAckWaitTest, WritesAnywayWhenNoAcknowledgementComes) {
    const WaitCase& c = GetParam();
    LogCapture log;
    bleMaxWaitSteps = c.maxWaitSteps;
    auto target = std::make_shared<RecordingTarget>(c.trainer);
    target->nextWritePossible = false;  // a previous write is not yet answered
    TBluetoothLEService::writeValue({2}, true, target);
    service->drainQueue();
    EXPECT_EQ(target->writtenCopy(), (std::vector<ble::Bytes>{{2}}));
    EXPECT_TRUE(form.hasPerformanceNote(c.startNote));
    EXPECT_TRUE(form.hasPerformanceNote(c.ignoreNote));
    EXPECT_TRUE(form.hasPerformanceNote(c.endNote));
    EXPECT_TRUE(log.has(c.ignoreLog));
    // the forced write asked for an acknowledgement again (when waiting is on)
    EXPECT_EQ(target->nextWritePossible.load(), c.maxWaitSteps == 0);
}

// Spacing counts in these substrings: the power ignore note has no space before "(power)", while
// its start and end notes do.
INSTANTIATE_TEST_SUITE_P(
    Cases, BleAckWaitTest,
    ::testing::Values(WaitCase{"Trainer", true, 2, "Wait for nextWritePossible: start",
                               "Wait for nextWritePossible: ignore next write possible",
                               "Wait for nextWritePossible: end", "ignore next write possible"},
                      WaitCase{"Power", false, 2, "Wait for nextWritePossible (power): start",
                               "Wait for nextWritePossible(power): ignore next write possible",
                               "Wait for nextWritePossible (power): end",
                               "ignore next write possible (power)"},
                      WaitCase{"LimitZeroStillSleepsOneStep", true, 0, "Wait for nextWritePossible: start",
                               "Wait for nextWritePossible: ignore next write possible",
                               "Wait for nextWritePossible: end", "ignore next write possible"}),
    [](const auto& info) { return std::string(info.param.name); });

// A fresh target's flag is expected to be set, and with no acknowledgement asked the write goes
// out without any wait note.
TEST_F(BleQueueTest, WriteDoesNotWaitWhileTheFlagIsSet) {
    auto target = std::make_shared<RecordingTarget>(true);
    TBluetoothLEService::writeValue({1}, false, target);
    service->drainQueue();
    EXPECT_EQ(target->writtenCopy().size(), 1u);
    EXPECT_FALSE(form.hasPerformanceNote("Wait for nextWritePossible"));
}

// Init writes skip the wait even with the flag false, but asking for an acknowledgement still
// clears the flag for the write that follows.
TEST_F(BleQueueTest, InitWriteIgnoresTheFlagButClearsItForTheNextWrite) {
    LogCapture log;
    auto target = std::make_shared<RecordingTarget>(true);
    target->nextWritePossible = false;
    TBluetoothLEService::writeValueInit({3}, true, target);
    service->drainQueue();
    EXPECT_EQ(target->initWrites, (std::vector<ble::Bytes>{{3}}));
    EXPECT_FALSE(form.hasPerformanceNote("Wait for nextWritePossible"));
    EXPECT_TRUE(log.has("execute write (Init)"));
    EXPECT_FALSE(target->nextWritePossible);
}

// The hook throws only for the first read. Its entry is never recorded, and the log line joins
// sender, UUID, name and status; the expected text must match exactly, including its accented
// apostrophe.
TEST_F(BleQueueTest, FailingReadProcessingIsLoggedAndTheNextEntryFollows) {
    LogCapture log;
    form.onRead = [](const ble::Bytes& v) {
        if (!v.empty() && v[0] == 0xEE) throw std::runtime_error("boom");
    };
    TBluetoothLEService::readValue("dev", "dev", "{U}", "N", "0", {0xEE}, true);
    queueRead("next");
    service->drainQueue();
    ASSERT_EQ(form.readsCopy().size(), 1u);
    EXPECT_EQ(form.readsCopy()[0].identifier, "next");
    EXPECT_TRUE(log.has("Can´t process processBLECharacteristicRead for dev/{U}/N/0: boom"));
}

// With no queue registered, each append is logged and dropped: two write errors and one read
// error. The fixture's queue stays empty because it is no longer registered.
TEST_F(BleQueueTest, AppendingWithoutQueueIsLoggedAndLost) {
    LogCapture log;
    setBleQueue(nullptr);
    auto target = std::make_shared<RecordingTarget>(true);
    EXPECT_NO_THROW(TBluetoothLEService::writeValue({1}, true, target));
    EXPECT_NO_THROW(TBluetoothLEService::writeValueInit({1}, true, target));
    EXPECT_NO_THROW(queueRead("x"));
    EXPECT_EQ(log.countOf("Ignore write-error: "), 2);
    EXPECT_EQ(log.countOf("Ignore read-error: "), 1);
    EXPECT_EQ(queue->count(), 0);
}

TEST_F(BleQueueTest, PurgeBySenderKeepsTheEntryInWork) {
    // A manager with no central is enough for the queue purges.
    TMyBluetoothManager manager(&form, nullptr);
    auto trainer = std::make_shared<RecordingTarget>(true);
    auto other = std::make_shared<RecordingTarget>(true);
    queueRead("devA", {1});
    queueRead("devB", {2});
    TBluetoothLEService::writeValue({3}, false, trainer);
    queueRead("devA", {4});
    TBluetoothLEService::writeValue({5}, false, other);
    // beginHead marks the first entry as in work, as the service thread would.
    ASSERT_NE(queue->beginHead(), nullptr);  // the service thread works on the first entry

    // Of the two devA reads, only the one not in work goes, so 5 entries become 4. Writes carry no
    // sender and stay.
    manager.removeFromQueueForSender("devA");
    auto left = queue->snapshot();
    ASSERT_EQ(left.size(), 4u);
    EXPECT_TRUE(left[0].inWork);
    EXPECT_EQ(left[0].sender, "devA");
    EXPECT_EQ(left[1].sender, "devB");
    EXPECT_EQ(left[2].trainer, trainer);  // writes carry no sender
    EXPECT_EQ(left[3].trainer, other);

    // Drops devB's read and the write aimed at trainer, leaving 2 entries: the devA read in work
    // and the write for other.
    manager.removeFromQueueForTrainer("devB", trainer.get());
    left = queue->snapshot();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].sender, "devA");
    EXPECT_EQ(left[1].trainer, other);
}

TEST_F(BleQueueTest, ServiceThreadAcknowledgementReleasesTheWaitingWrite) {
    bleMaxWaitSteps = 100;  // 5 s
    auto service2 = std::make_shared<TBluetoothLEService>(&form);
    auto target = std::make_shared<RecordingTarget>(true);
    service2->startWork();
    TBluetoothLEService::writeValue({1}, true, target);
    TBluetoothLEService::writeValue({2}, true, target);
    ASSERT_TRUE(waitUntil([&] { return target->writtenCopy().size() == 1; }));
    // The first write asked for an acknowledgement and cleared the flag, so for these 150 ms the
    // second write must stay queued.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(target->writtenCopy().size(), 1u) << "second write must wait for the result of the first";
    target->nextWritePossible = true;  // the write result arrives
    ASSERT_TRUE(waitUntil([&] { return target->writtenCopy().size() == 2; }));
    // The second write was released by the flag, not by running out of wait steps.
    EXPECT_FALSE(form.hasPerformanceNote("ignore next write possible"));
    EXPECT_TRUE(form.hasPerformanceNote("Wait for nextWritePossible: end"));
    service2->terminate();
}

// terminate must return well before the full wait would end, bounded here at 4 seconds.
TEST_F(BleQueueTest, ServiceThreadTerminatesWhileAWriteWaits) {
    bleMaxWaitSteps = 100;
    auto service2 = std::make_shared<TBluetoothLEService>(&form);
    auto target = std::make_shared<RecordingTarget>(true);
    target->nextWritePossible = false;
    service2->startWork();
    TBluetoothLEService::writeValue({1}, true, target);
    ASSERT_TRUE(waitUntil([&] { return form.hasPerformanceNote("Wait for nextWritePossible: start"); }));
    const auto begin = std::chrono::steady_clock::now();
    service2->terminate();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(4));
}

// Four producers each queue 150 reads whose first value byte counts up from 0. Readers on other
// threads may interleave freely, but each producer's values must arrive in steps of one.
TEST_F(BleQueueTest, ServiceThreadConcurrencyKeepsEachProducersOrder) {
    constexpr int kProducers = 4;
    constexpr int kEach = 150;
    auto service2 = std::make_shared<TBluetoothLEService>(&form);
    service2->startWork();
    // The second start must not add a second worker that could break the per-producer order.
    service2->startWork();  // a second start does nothing
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([p] {
            for (int i = 0; i < kEach; ++i)
                TBluetoothLEService::readValue("p" + std::to_string(p), "p" + std::to_string(p), "{U}", "",
                                               "0", {static_cast<std::uint8_t>(i)}, true);
        });
    for (auto& t : producers) t.join();
    ASSERT_TRUE(waitUntil([&] { return form.readsCopy().size() == kProducers * kEach; }, 10000));
    std::vector<int> last(kProducers, -1);
    for (const auto& r : form.readsCopy()) {
        // The producer index is the digit after "p", which holds because kProducers is below 10;
        // the values fit in a byte because kEach is at most 256.
        const int p = r.identifier[1] - '0';
        EXPECT_EQ(r.value[0], last[p] + 1) << r.identifier;
        last[p] = r.value[0];
    }
    service2->terminate();
    EXPECT_EQ(queue->count(), 0);
}

}  // namespace
