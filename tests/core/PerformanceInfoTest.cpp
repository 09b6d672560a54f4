/*
 * Tests TPerformanceInfo, which adds named durations into per-name counter, sum and maximum
 * entries and prints them as a table. Each test builds a core::FakeClock before the info object,
 * and the "Overall-Time" line shows the milliseconds the fake clock has advanced since then. Named
 * rows sort by byte order and follow the two tool-timer rows. The header appears only when a named
 * entry exists. Extra text lines are printed once and then dropped. Time-stamped notes are kept in
 * a separate list that can be read or taken. The last test runs recordings, reports and removals
 * from several threads at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/PerformanceInfo.h"

namespace {

// Each table line, the column titles included, starts with "\r\n", and the last row has no line
// break after it. kHeader is the title line followed by a line of 78 dashes.
const std::string kHeader =
    "\r\n     Counter       Time-Sum  Time-Average  Time-Max     %  Name\r\n" + std::string(78, '-');

// Differs from english() only in the two separators. The overall-time line prints "1.234.567ms"
// under both, so that first line does not follow the settings.
TFormatSettings german() {
    TFormatSettings fs;
    fs.decimalSeparator = ",";
    fs.thousandSeparator = ".";
    return fs;
}

TFormatSettings english() {
    TFormatSettings fs;
    fs.decimalSeparator = ".";
    fs.thousandSeparator = ",";
    return fs;
}

TEST(PerformanceInfo, RecordsCounterSumMaximumAndAverage) {
    core::FakeClock clock;
    TPerformanceInfo info;
    // Durations of 10, 30 and 20 give counter 3, sum 60, max 30 and an average of 60 / 3 = 20.0.
    for (int d : {10, 30, 20}) info.addEntryDur("BLE-Timer", d);
    const TPerformanceEntry e = info.entry("BLE-Timer");
    EXPECT_EQ(e.counter, 3);
    EXPECT_EQ(e.millisecondsSum, 60);
    EXPECT_EQ(e.millisecondsMax, 30);

    clock.advanceMs(1234567);
    // The row columns are right-aligned to widths 12, 15, 14, 10 and 6, followed by two spaces and
    // the name. The share is 60 / 1234567 * 100, about 0.005, which prints as "0,00".
    EXPECT_EQ(info.getOutput(german()),
              "Performance-Info: Overall-Time 1.234.567ms" + kHeader +
                  "\r\n           3             60          20,0        30  0,00  BLE-Timer");
    EXPECT_EQ(info.getOutput(english()),
              "Performance-Info: Overall-Time 1.234.567ms" + kHeader +
                  "\r\n           3             60          20.0        30  0.00  BLE-Timer");
}

TEST(PerformanceInfo, WideNumbersAndShares) {
    core::FakeClock clock;
    TPerformanceInfo info;
    info.addEntryDur("DB-Update", 1500000);
    info.addEntryDur("DB-Update", 2500001);
    info.addEntryDur("ANT-Timer", 1234);
    clock.advanceMs(1000);
    // The share column grows past its width rather than being cut.
    EXPECT_EQ(info.getOutput(german()),
              "Performance-Info: Overall-Time 1.000ms" + kHeader +
                  "\r\n           1          1.234       1.234,0     1.234123,40  ANT-Timer"
                  "\r\n           2      4.000.001   2.000.000,5 2.500.001400.000,10  DB-Update");
}

// With no entries, the report is only the overall-time line, with no header.
TEST(PerformanceInfo, FreshReportHasOnlyTheFirstLine) {
    core::FakeClock clock;
    TPerformanceInfo info;
    EXPECT_EQ(info.getOutput(german()), "Performance-Info: Overall-Time 0ms");
    clock.advanceMs(999);
    EXPECT_EQ(info.getOutput(german()), "Performance-Info: Overall-Time 999ms");
}

// The tool-timer rows on their own bring no header. toolTimerTime (5 + 7 = 12, average 6.0, max 7)
// is printed before toolTimerDiff.
TEST(PerformanceInfo, ToolTimerRowsComeFirstAndNeedNoHeader) {
    core::FakeClock clock;
    TPerformanceInfo info;
    info.addToolTimerDiffDur(100);
    info.addToolTimerTimeDur(5);
    info.addToolTimerTimeDur(7);
    // No time has passed: the share is 0, not a division by zero.
    EXPECT_EQ(info.getOutput(english()),
              "Performance-Info: Overall-Time 0ms"
              "\r\n           2             12           6.0         7  0.00  toolTimerTime"
              "\r\n           1            100         100.0       100  0.00  toolTimerDiff");

    // In byte order "A" and "B" come before "a" and "b", and all named rows follow the two
    // tool-timer rows.
    info.addEntryDur("b", 1);
    info.addEntryDur("B", 1);
    info.addEntryDur("a", 1);
    info.addEntryDur("A", 1);
    clock.advanceMs(100);
    const std::string out = info.getOutput(english());
    const size_t posTime = out.find("toolTimerTime"), posDiff = out.find("toolTimerDiff");
    // Every row except the last ends with "\r\n", so these searches match the whole name. The last
    // row "b" is found by rfind at size() - 3 because nothing follows it.
    const size_t posA = out.find("  A\r\n"), posB = out.find("  B\r\n"), posa = out.find("  a\r\n");
    const size_t posb = out.rfind("  b");
    ASSERT_NE(out.find(kHeader), std::string::npos);
    EXPECT_LT(out.find(kHeader), posTime);
    EXPECT_LT(posTime, posDiff);
    EXPECT_LT(posDiff, posA);
    EXPECT_LT(posA, posB);
    EXPECT_LT(posB, posa);
    EXPECT_LT(posa, posb);
    EXPECT_EQ(posb, out.size() - 3);
}

// millisecondsBetween gives the absolute difference in whole milliseconds. The {5000, 3000} case
// shows that the order of the arguments does not matter. Near 45000.5 a day fraction cannot hold 1
// ms exactly, and the {1, 1001} case checks that this floating error still comes out as exactly
// 1000.
TEST(PerformanceInfo, DurationsBetweenTimes) {
    struct Case {
        double beginMs, endMs;
        std::int64_t expected;
    };
    const double day = 86400000.0;
    const Case cases[] = {
        {0, 10, 10}, {0, 999, 999}, {1, 1001, 1000}, {5000, 3000, 2000}, {0, day, 86400000}, {0, 0, 0},
    };
    for (const Case& c : cases) {
        const TDateTime begin = 45000.5 + c.beginMs / day, end = 45000.5 + c.endMs / day;
        EXPECT_EQ(TPerformanceInfo::millisecondsBetween(begin, end), c.expected)
            << c.beginMs << " " << c.endMs;
    }

    core::FakeClock clock;
    TPerformanceInfo info;
    const TDateTime t = 45000.5;
    // addEntry records end minus begin: 10 ms and 30 ms give sum 40 and max 30.
    info.addEntry("setCurrentGPXStep", t, t + 10 / day);
    info.addEntry("setCurrentGPXStep", t, t + 30 / day);
    info.addToolTimerTime(t, t + 7 / day);
    info.addToolTimerDiff(t, t + 1001 / day);
    EXPECT_EQ(info.entry("setCurrentGPXStep").millisecondsSum, 40);
    EXPECT_EQ(info.entry("setCurrentGPXStep").millisecondsMax, 30);
    EXPECT_EQ(info.toolTimerTime().millisecondsSum, 7);
    EXPECT_EQ(info.toolTimerDiff().millisecondsMax, 1001);
    // lastTimerToolTimer starts at 0.0 and holds whatever setLastTimerToolTimer stored, with no
    // conversion.
    EXPECT_EQ(info.lastTimerToolTimer(), 0.0);
    info.setLastTimerToolTimer(t);
    EXPECT_EQ(info.lastTimerToolTimer(), t);
}

TEST(PerformanceInfo, RemoveEntry) {
    core::FakeClock clock;
    TPerformanceInfo info;
    info.addEntryDur("toolTimerTimeRiderDisplay-Timer", 5);
    info.addEntryDur("keep", 5);
    const std::string before = info.getOutput(english());
    // Removing a name that was never recorded leaves the report unchanged.
    info.removeEntry("not-there");
    EXPECT_EQ(info.getOutput(english()), before);
    info.removeEntry("toolTimerTimeRiderDisplay-Timer");
    const std::string after = info.getOutput(english());
    EXPECT_EQ(after.find("toolTimerTimeRiderDisplay-Timer"), std::string::npos);
    EXPECT_NE(after.find("  keep"), std::string::npos);
    info.removeEntry("keep");
    // Once the last named entry is gone, the header goes as well.
    EXPECT_EQ(info.getOutput(english()), "Performance-Info: Overall-Time 0ms");
    // Recording again starts afresh.
    info.addEntryDur("keep", 9);
    EXPECT_EQ(info.entry("keep").counter, 1);
    EXPECT_EQ(info.entry("keep").millisecondsSum, 9);
}

TEST(PerformanceInfo, ExtraLinesAppearOnce) {
    core::FakeClock clock;
    TPerformanceInfo info;
    info.addString("line one");
    info.addString("line two");
    // Added strings follow a blank line. The second call shows that getOutput empties the list of
    // extra lines.
    EXPECT_EQ(info.getOutput(english()), "Performance-Info: Overall-Time 0ms\r\n\r\nline one\r\nline two");
    EXPECT_EQ(info.getOutput(english()), "Performance-Info: Overall-Time 0ms");
}

TEST(PerformanceInfo, TimeStampedNotes) {
    core::FakeClock clock(45000.5);
    TPerformanceInfo info;
    // The clock starts at 45000.5, which is 12:00 on that day. Adding 1 h 2 min 3 s 456 ms gives
    // the stamp 13:02:03.456 in the "hh:mm:ss.zzz" long time format checked below.
    clock.advanceMs(((1 * 60 + 2) * 60 + 3) * 1000 + 456);
    info.addSendLogsEntry("BLE reconnect");
    clock.advanceMs(1);
    info.addSendLogsEntry("second");
    EXPECT_EQ(info.getSendLogsInfo(),
              (std::vector<std::string>{"13:02:03.456 BLE reconnect", "13:02:03.457 second"}));
    // takeSendLogsInfo returns the notes and empties the list, while getSendLogsInfo leaves the
    // list as it is.
    EXPECT_EQ(info.takeSendLogsInfo().size(), 2u);
    EXPECT_TRUE(info.getSendLogsInfo().empty());
    EXPECT_EQ(info.formatSettings().dateSeparator, "-");
    EXPECT_EQ(info.formatSettings().longTimeFormat, "hh:mm:ss.zzz");
}

// 4 threads each make 500 recordings over 50 names. Every name then has 4 × 10 = 40 entries of 2
// ms, so name0's sum is 80. Reports and removals of an absent name run alongside the recordings.
TEST(PerformanceInfo, RecordingsFromSeveralThreads) {
    core::FakeClock clock;
    TPerformanceInfo info;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&info, t] {
            for (int i = 0; i < 500; ++i) {
                info.addEntryDur("name" + std::to_string(i % 50), 2);
                info.addToolTimerTimeDur(1);
                if (i % 100 == 0) info.getOutput(english());
                if (t == 0 && i % 10 == 0) info.removeEntry("other");
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(info.toolTimerTime().counter, 2000);
    std::int64_t total = 0;
    for (int i = 0; i < 50; ++i) total += info.entry("name" + std::to_string(i)).counter;
    EXPECT_EQ(total, 2000);
    EXPECT_EQ(info.entry("name0").millisecondsSum, 80);
}

}  // namespace
