/*
 * Tests TAntPlusConnector against the FakeReceiver library, with a FakeClock supplying the time.
 * The fixture checks that the library loaded, resets it and builds a new connector for every test.
 * Tests set strap numbers, beat counters and values on FakeReceiver, then either call pollRound
 * directly or start the polling thread, and read results through the rider getters. They cover
 * failed library loads, one-time initialisation, binding riders to straps by exact number, handing
 * out one value per new beat, timeouts for silent straps, swapping riders, the eight-slot limit,
 * reset and close.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/MyLog.h"
#include "tests/support/TestSupport.h"
#include "sensors/AntPlusConnector.h"
#include "tests/fakes/antplus/FakeReceiver.h"
#include "BuildPaths.h"

namespace {

using LogCapture = testsupport::ConnectionsLogCapture;

// One second as a fraction of a day, for moving the clock in the day-based TDateTime values it
// returns.
constexpr double kSecond = 1.0 / 86400.0;

class AntPlusConnector : public ::testing::Test {
protected:
    void SetUp() override {
        // dlerror supplies the loader's message when the library could not be opened.
        ASSERT_TRUE(fake.ready()) << dlerror();
        // Returns FakeReceiver to its starting state before a connector is built on it.
        fake.reset();
        connector = std::make_unique<TAntPlusConnector>(PEDALZON_FAKE_ANTPLUS);
        ASSERT_TRUE(connector->isLibraryLoaded());
    }
    void TearDown() override { connector.reset(); }

    // Two straps: 12345 in slot 0, 123 in slot 1.
    void twoStraps(std::uint8_t beat0, std::uint8_t value0, std::uint8_t beat1, std::uint8_t value1) {
        fake.setCount(2);
        fake.setStrap(0, 12345, beat0, value0);
        fake.setStrap(1, 123, beat1, value1);
    }

    FakeReceiver fake{PEDALZON_FAKE_ANTPLUS};
    core::FakeClock clock{45000.5};
    std::unique_ptr<TAntPlusConnector> connector;
};

}  // namespace

// Each case must fail to load: a missing file, a real library lacking the receiver functions, and
// an empty name. loadError must contain the missing symbol where one is given, and calls on the
// unloaded library throw.
TEST(AntPlusLibraryLoad, MissingOrIncompleteLibraryLeavesAntPlusOff) {
    const std::pair<const char*, const char*> cases[] = {
        {"/nonexistent/libnothing.so", ""},
        {"libm.so.6", "initANTplus"},  // loads, but lacks the receiver functions
        {"", ""},
    };
    for (const auto& [name, missing] : cases) {
        platform::AntPlusLibrary library(name);
        EXPECT_FALSE(library.isLoaded()) << name;
        EXPECT_NE(library.loadError(), "") << name;
        EXPECT_NE(library.loadError().find(missing), std::string::npos) << library.loadError();
        EXPECT_THROW(library.getHRMCount(), std::runtime_error);

        // A connector on a failed library logs its state once, however many start and close calls
        // follow.
        LogCapture log;
        TAntPlusConnector connector(name);
        EXPECT_FALSE(connector.isLibraryLoaded());
        EXPECT_FALSE(connector.startOrResetAntPlus());
        EXPECT_FALSE(connector.startOrResetAntPlus());
        EXPECT_FALSE(connector.isRunning);
        EXPECT_FALSE(connector.closeAntPlusConnector());
        const auto lines = log.lines();  // one line, whatever is asked of it
        ASSERT_EQ(lines.size(), 1u) << name;
        EXPECT_EQ(lines[0].rfind("ANT+ off, receiver library not available: ", 0), 0u) << lines[0];
    }
}

// Before any poll every slot reads value 0 and beat count -1, and rider 1 has no slot, so its
// getter returns -1.
TEST_F(AntPlusConnector, StartValues) {
    EXPECT_EQ(connector->hrmCount, 0);
    for (int n = 0; n < TAntPlusConnector::kSlots; ++n) {
        EXPECT_EQ(connector->hrmValue[n], 0);
        EXPECT_EQ(connector->hrmBeatCount[n], -1);
    }
    EXPECT_FALSE(connector->isInitialised);
    EXPECT_FALSE(connector->hasHRMRider1Index());
    EXPECT_EQ(connector->getHRMRider1(), -1);
    EXPECT_EQ(connector->getHRMRiderLastBeat2(), 0);
}

TEST_F(AntPlusConnector, CloseBeforeInitialisationCallsNothing) {
    EXPECT_FALSE(connector->closeAntPlusConnector());
    EXPECT_EQ(fake.closeCalls(), 0);
}

// A failed init is logged and still stamps lastInit. The two later calls add only one library
// call, for two in all, so once initialised the connector does not call init again.
TEST_F(AntPlusConnector, InitialisesOnceAndReportsFailure) {
    LogCapture log;
    fake.setResults(false, true);
    EXPECT_FALSE(connector->initAntPlusConnector());
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"try to initANTplus", "initANTplus not successful"}));
    EXPECT_FALSE(connector->isInitialised);
    EXPECT_DOUBLE_EQ(connector->lastInit, clock.now());

    fake.setResults(true, true);
    clock.advanceMs(5000);
    EXPECT_TRUE(connector->initAntPlusConnector());
    EXPECT_TRUE(connector->initAntPlusConnector());
    EXPECT_EQ(fake.initCalls(), 2);
    EXPECT_TRUE(log.has("initANTplus done"));
    EXPECT_DOUBLE_EQ(connector->lastInit, clock.now());
}

// Ids bind only to a strap's full number: 123 picks slot 1 rather than 12345, and parts such as
// 2345 or 1234 match nothing. The number may stand alone or sit inside other text. The id stays
// stored even when nothing matched.
TEST_F(AntPlusConnector, RidersAreBoundByExactStrapNumber) {
    ASSERT_TRUE(connector->initAntPlusConnector());
    twoStraps(7, 140, 3, 95);
    connector->pollRound();
    EXPECT_EQ(connector->hrmCount, 2);
    EXPECT_EQ(connector->hrmID[0], 12345);
    EXPECT_EQ(connector->hrmID[1], 123);

    struct Case {
        const char* id;
        bool matched;
        std::int16_t index;
    } cases[] = {
        {"ANT+ 123", true, 1},  // not the neighbour 12345 in slot 0
        {"ANT+ 12345", true, 0},  {"Strap [ANT+ 123]", true, 1},
        {"ANT+ 2345", false, -1},  // only part of a strap's number
        {"ANT+ 1234", false, -1}, {"123", true, 1},
        {"ANT+ abc", false, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(connector->setHRMRider1ID(c.id), c.matched) << c.id;
        EXPECT_EQ(connector->getHRMRider1Index(), c.index) << c.id;
        EXPECT_TRUE(connector->hasHRMRider1ID());
        EXPECT_TRUE(connector->hasHRMRiderID);
    }
}

// Ids set before any strap is seen return false but are kept, and the first pollRound binds both
// riders.
TEST_F(AntPlusConnector, ReadsTwoStrapsOncePerBeat) {
    ASSERT_TRUE(connector->initAntPlusConnector());
    LogCapture log;
    EXPECT_FALSE(connector->setHRMRider1ID("ANT+ 123"));  // no strap seen yet
    EXPECT_FALSE(connector->setHRMRider2ID("ANT+ 12345"));
    EXPECT_EQ(connector->getHRMRider1(), -1);

    twoStraps(7, 140, 3, 95);
    connector->pollRound();  // the round matches both riders
    EXPECT_EQ(connector->getHRMRider1Index(), 1);
    EXPECT_EQ(connector->getHRMRider2Index(), 0);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"ANTPlusThread.isRunning",
                                                     "Check for ANT+-IDs ANT+ 123 | -1/ANT+ 12345 | -1/2",
                                                     "Check 12345", "Matched", "Check 123", "Matched"}));
    const TDateTime firstBeat = clock.now();
    // Each getter hands out a value once per new beat counter, then returns -2 until the counter
    // changes.
    EXPECT_EQ(connector->getHRMRider1(), 95);
    EXPECT_EQ(connector->getHRMRider1(), -2);
    EXPECT_EQ(connector->getHRMRider2(), 140);
    EXPECT_EQ(connector->getHRMRider2(), -2);
    EXPECT_DOUBLE_EQ(connector->getHRMRiderLastBeat1(), firstBeat);

    // Same counters: no new value, even when the library's value changed.
    clock.advanceMs(1000);
    fake.setStrap(1, 123, 3, 99);
    connector->pollRound();
    EXPECT_EQ(connector->getHRMRider1(), -2);
    EXPECT_EQ(connector->hrmValue[1], 95);

    clock.advanceMs(1000);
    twoStraps(8, 142, 4, 101);
    connector->pollRound();
    EXPECT_EQ(connector->getHRMRider1(), 101);
    EXPECT_EQ(connector->getHRMRider2(), 142);
    EXPECT_DOUBLE_EQ(connector->getHRMRiderLastBeat2(), clock.now());
    // Three pollRound calls have been made in this test, and rqCount must equal that count.
    EXPECT_EQ(connector->rqCount, 3);
}

// While the counter stays the same, the value holds up to 10 seconds after the last new beat, then
// reads 0 from 11 seconds. The rider counts as disconnected from 60 seconds.
TEST_F(AntPlusConnector, SilentStrapFallsToZeroAndDisconnects) {
    ASSERT_TRUE(connector->initAntPlusConnector());
    twoStraps(7, 140, 3, 95);
    connector->pollRound();
    connector->setHRMRider1ID("ANT+ 12345");
    EXPECT_EQ(connector->getHRMRider1(), 140);

    struct Step {
        int seconds;  // since the last new beat
        std::uint8_t value;
        bool connected;
    } steps[] = {{10, 140, true}, {11, 0, true}, {59, 0, true}, {60, 0, false}};
    const TDateTime lastBeat = clock.now();
    for (const Step& s : steps) {
        // Each step is set from the last beat rather than advanced, so its seconds are absolute.
        clock.set(lastBeat + s.seconds * kSecond);
        connector->pollRound();
        EXPECT_EQ(connector->hrmValue[0], s.value) << s.seconds;
        EXPECT_EQ(connector->getHRMRider1(), -2) << s.seconds;
        EXPECT_EQ(connector->isHRMRider1Connected(), s.connected) << s.seconds;
    }
    EXPECT_FALSE(connector->isHRMRider2Connected());
}

// hasHRMRiderID stays true while either rider holds an id, and clearing with empty text returns
// true.
TEST_F(AntPlusConnector, ClearingIdentifiers) {
    EXPECT_FALSE(connector->setHRMRider1ID("ANT+ 1"));  // no strap received
    EXPECT_TRUE(connector->hasHRMRiderID);
    EXPECT_FALSE(connector->setHRMRider2ID("ANT+ 2"));

    EXPECT_TRUE(connector->setHRMRider1ID(""));
    EXPECT_FALSE(connector->hasHRMRider1ID());
    EXPECT_TRUE(connector->hasHRMRiderID);  // rider 2 still has one
    EXPECT_TRUE(connector->setHRMRider2ID(""));
    EXPECT_FALSE(connector->hasHRMRiderID);
}

// switchDevices exchanges ids, slot indexes and search flags between the riders, so rider 1 now
// searches for the unseen strap.
TEST_F(AntPlusConnector, SwitchDevicesSwapsTheRiders) {
    ASSERT_TRUE(connector->initAntPlusConnector());
    twoStraps(7, 140, 3, 95);
    connector->pollRound();
    ASSERT_TRUE(connector->setHRMRider1ID("ANT+ 12345"));
    connector->setHRMRider2ID("ANT+ 999");
    connector->searchHRM2 = true;
    EXPECT_EQ(connector->getHRMRider1(), 140);

    connector->switchDevices();
    EXPECT_EQ(connector->getHRMRider1ID(), "ANT+ 999");
    EXPECT_EQ(connector->getHRMRider1Index(), -1);
    EXPECT_TRUE(connector->searchHRM1);
    EXPECT_EQ(connector->getHRMRider2ID(), "ANT+ 12345");
    EXPECT_EQ(connector->getHRMRider2Index(), 0);
    EXPECT_FALSE(connector->searchHRM2);
    EXPECT_EQ(connector->getHRMRider2(), -2);  // the beat already handed out moved along
}

// Ten straps are reported, but only slots 0 to 7 are read, while hrmCount keeps the reported 10;
// slot 7 holds 107 with value 67.
TEST_F(AntPlusConnector, OnlyEightSlotsArePolled) {
    ASSERT_TRUE(connector->initAntPlusConnector());
    fake.setCount(10);
    for (int n = 0; n < 8; ++n)
        fake.setStrap(n, static_cast<std::uint16_t>(100 + n), 1, static_cast<std::uint8_t>(60 + n));
    connector->setHRMRider1ID("ANT+ 107");
    connector->pollRound();
    EXPECT_EQ(connector->hrmCount, 10);
    EXPECT_EQ(connector->getHRMRider1Index(), 7);
    EXPECT_EQ(connector->getHRMRider1(), 67);
}

// Once initialised, startOrResetAntPlus calls reset instead of init, drops the match, stamps
// lastInit and leaves the thread stopped.
TEST_F(AntPlusConnector, ResetClearsTheMatches) {
    ASSERT_TRUE(connector->initAntPlusConnector());
    twoStraps(7, 140, 3, 95);
    connector->pollRound();
    ASSERT_TRUE(connector->setHRMRider1ID("ANT+ 123"));

    clock.advanceMs(70000);
    EXPECT_TRUE(connector->startOrResetAntPlus());  // initialised: reset only
    EXPECT_EQ(fake.resetCalls(), 1);
    EXPECT_EQ(fake.initCalls(), 1);
    EXPECT_FALSE(connector->isRunning);
    EXPECT_EQ(connector->getHRMRider1Index(), -1);
    EXPECT_DOUBLE_EQ(connector->lastInit, clock.now());

    fake.setResults(true, false);
    // A failed reset returns false, yet the next pollRound binds the stored id to slot 1 again.
    EXPECT_FALSE(connector->resetAntPlusConnector());
    connector->pollRound();
    EXPECT_EQ(connector->getHRMRider1Index(), 1);
}

// Polls every 5 ms on the connector's own thread, and the wait loop below gives up after 400 tries
// of 5 ms.
TEST_F(AntPlusConnector, ThreadPollsUntilClosed) {
    connector->pollIntervalMs = 5;
    twoStraps(7, 140, 3, 95);
    connector->setHRMRider1ID("ANT+ 123");
    connector->setHRMRider2ID("ANT+ 12345");
    ASSERT_TRUE(connector->startOrResetAntPlus());
    EXPECT_TRUE(connector->isRunning);

    std::int16_t rider1 = -1;
    std::int16_t rider2 = -1;
    for (int i = 0; i < 400 && (rider1 < 0 || rider2 < 0); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (rider1 < 0) rider1 = connector->getHRMRider1();
        if (rider2 < 0) rider2 = connector->getHRMRider2();
    }
    EXPECT_EQ(rider1, 95);
    EXPECT_EQ(rider2, 140);

    // Close stops the thread and clears the count and matches but keeps the ids. The 30 ms sleep
    // gives any thread still running time to read, which readsWhileClosed would count.
    LogCapture log;
    EXPECT_TRUE(connector->closeAntPlusConnector());
    EXPECT_TRUE(log.has("closeAntPlusConnector true"));
    EXPECT_FALSE(connector->isRunning);
    EXPECT_FALSE(connector->isInitialised);
    EXPECT_EQ(connector->hrmCount, 0);
    EXPECT_EQ(connector->getHRMRider1Index(), -1);
    EXPECT_EQ(connector->getHRMRider1ID(), "ANT+ 123");  // identifiers stay
    const int closes = fake.closeCalls();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(fake.readsWhileClosed(), 0);  // nothing polled the closed receiver
    EXPECT_EQ(fake.closeCalls(), closes);

    // Started again after a close: a new thread polls again.
    ASSERT_TRUE(connector->startOrResetAntPlus());
    // The test makes no pollRound call here, so only the newly started thread can bind rider 1
    // again.
    for (int i = 0; i < 400 && !connector->hasHRMRider1Index(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(connector->hasHRMRider1Index());
}
