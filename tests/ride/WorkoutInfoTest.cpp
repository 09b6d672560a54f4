/*
 * Round-trips TWorkoutInfo through the pipe-separated line that getWorkoutInfoLine writes and
 * parseWorkoutInfoLine reads. The line holds a first field, six integer counters and eight
 * durations, with decimals written and read using the TFormatSettings passed in. The tests also
 * cover an older fourteen-field line, a first field that is not checked, small negative rest
 * values read as zero, and lines that make parsing throw EConvertError.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "core/Numbers.h"
#include "ride/WorkoutInfo.h"

namespace {

// The leg's gone and rest durations add to its 60 (12.5 + 47.5), and the exercise's add to 3600
// (612.5 + 2987.5).
TWorkoutInfo sample() {
    TWorkoutInfo info;
    info.curLegNr = 3;
    info.curSeqNr = 2;
    info.curLoopNr = 1;
    info.nextLegNr = 4;
    info.nextSeqNr = 2;
    info.nextLoopNr = 1;
    info.legDurationGone = 12.5;
    info.legDurationGoneReal = 12.5;
    info.legDurationRest = 47.5;
    info.legDuration = 60;
    info.exerciseDurationGonePlanned = 612.5;
    info.exerciseDurationReal = 3600;
    info.exerciseDurationGoneReal = 612.5;
    info.exerciseDurationRest = 2987.5;
    return info;
}

// Exact equality works here because each written number reads back as the same double.
void expectSame(const TWorkoutInfo& a, const TWorkoutInfo& b) {
    EXPECT_EQ(a.curLegNr, b.curLegNr);
    EXPECT_EQ(a.curSeqNr, b.curSeqNr);
    EXPECT_EQ(a.curLoopNr, b.curLoopNr);
    EXPECT_EQ(a.nextLegNr, b.nextLegNr);
    EXPECT_EQ(a.nextSeqNr, b.nextSeqNr);
    EXPECT_EQ(a.nextLoopNr, b.nextLoopNr);
    EXPECT_EQ(a.legDurationGone, b.legDurationGone);
    EXPECT_EQ(a.legDurationGoneReal, b.legDurationGoneReal);
    EXPECT_EQ(a.legDurationRest, b.legDurationRest);
    EXPECT_EQ(a.legDuration, b.legDuration);
    EXPECT_EQ(a.exerciseDurationGonePlanned, b.exerciseDurationGonePlanned);
    EXPECT_EQ(a.exerciseDurationReal, b.exerciseDurationReal);
    EXPECT_EQ(a.exerciseDurationGoneReal, b.exerciseDurationGoneReal);
    EXPECT_EQ(a.exerciseDurationRest, b.exerciseDurationRest);
}

TEST(WorkoutInfoLineTest, WritesAndReadsBack) {
    const TFormatSettings fs = core::fileFormatSettings();
    const std::string line = sample().getWorkoutInfoLine(fs);
    EXPECT_EQ(line, "I|3|2|1|4|2|1|12.5|12.5|47.5|60|612.5|3600|612.5|2987.5");
    TWorkoutInfo back;
    back.parseWorkoutInfoLine(line, fs);
    expectSame(back, sample());
}

TEST(WorkoutInfoLineTest, NumbersUseGivenSettings) {
    TFormatSettings fs = core::fileFormatSettings();
    fs.decimalSeparator = ",";
    TWorkoutInfo info = sample();
    // 0.1 puts a value below one next to the changed separator, giving 0,1 in the line.
    info.legDurationGone = 0.1;
    const std::string line = info.getWorkoutInfoLine(fs);
    EXPECT_EQ(line, "I|3|2|1|4|2|1|0,1|12,5|47,5|60|612,5|3600|612,5|2987,5");
    TWorkoutInfo back;
    back.parseWorkoutInfoLine(line, fs);
    expectSame(back, info);
}

// This form lacks the second duration, yet the match requires legDurationGoneReal to come out as
// 12.5, the same as legDurationGone.
TEST(WorkoutInfoLineTest, OlderFourteenFields) {
    TWorkoutInfo info;
    info.parseWorkoutInfoLine("I|3|2|1|4|2|1|12.5|47.5|60|612.5|3600|612.5|2987.5",
                              core::fileFormatSettings());
    expectSame(info, sample());
}

TEST(WorkoutInfoLineTest, FirstFieldIsNotExamined) {
    TWorkoutInfo info;
    info.parseWorkoutInfoLine("X|3|2|1|4|2|1|12.5|12.5|47.5|60|612.5|3600|612.5|2987.5",
                              core::fileFormatSettings());
    expectSame(info, sample());
}

// Values below zero but above -0.5 read as 0, while -0.5 and lower are kept as written.
TEST(WorkoutInfoLineTest, SmallNegativeRestBecomesZero) {
    const std::vector<std::pair<std::string, double>> cases{{"-0.3", 0}, {"-0.49", 0}, {"-0.5", -0.5},
                                                            {"-1", -1},  {"0", 0},     {"0.2", 0.2}};
    for (const auto& [rest, expected] : cases) {
        TWorkoutInfo info;
        info.parseWorkoutInfoLine("I|1|1|1|2|1|1|5|5|" + rest + "|60|5|600|5|595",
                                  core::fileFormatSettings());
        EXPECT_EQ(info.legDurationRest, expected) << rest;
    }
}

// The too-few-fields line has thirteen fields, one fewer than the older form, and every line
// listed must throw EConvertError.
TEST(WorkoutInfoLineTest, BadLinesRaiseConversionError) {
    const std::vector<std::string> lines{
        "I|x|2|1|4|2|1|12.5|12.5|47.5|60|612.5|3600|612.5|2987.5",  // not an integer
        "I|3|2|1|4|2|1|12,5|12.5|47.5|60|612.5|3600|612.5|2987.5",  // wrong separator
        "I|3|2|1|4|2|1|12.5|12.5|47.5|60|612.5|3600|612.5|",        // empty number
        "I|3|2|1|4|2|1|12.5|47.5|60|612.5|3600|612.5",              // too few fields
        ""};
    for (const std::string& line : lines) {
        TWorkoutInfo info;
        EXPECT_THROW(info.parseWorkoutInfoLine(line, core::fileFormatSettings()), EConvertError) << line;
    }
}

}  // namespace
