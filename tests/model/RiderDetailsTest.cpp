/*
 * Tests how TRider picks the rider-details entry (maximum heart rate, FTP, weight, height) that is
 * valid at a given moment, and how checkForNewRiderDetails decides whether to append a new entry.
 * The fixture gives the rider an empty details list, and addEntries appends entries in the order
 * given, so list indexes match the test data. Lookups treat a date of zero or below as a request
 * for the latest entry. A moment earlier than every entry also falls back to the latest entry. New
 * entries are stamped from core::FakeClock, so tests can compare their dates with clock.now().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "model/Rider.h"

namespace {

// Seconds and milliseconds are always zero and the minute defaults to 0, so at(..., 10) means
// 10:00 exactly.
TDateTime at(int year, int month, int day, int hour, int minute = 0) {
    return core::encodeDateTime(year, month, day, hour, minute, 0, 0);
}

struct Entry {
    TDateTime date;
    int maxBPM, ftp, weight, height;
};

class RiderDetailsTest : public ::testing::Test {
protected:
    // Every fixture test starts with an empty list rather than no list; the list-less case is
    // covered by the reset in the first test and by the separate test at the end.
    RiderDetailsTest() { rider.riderDetailsList = std::make_unique<TRiderDetailsList>(true); }

    // Entries are appended in vector order, so items(i) is the i-th initializer; the index-based
    // expectations and the equal-date test depend on this.
    void addEntries(const std::vector<Entry>& entries) {
        for (const Entry& e : entries) {
            auto* details = new TRiderDetails();
            details->date = e.date;
            details->maxBPM = e.maxBPM;
            details->ftp = e.ftp;
            details->weight = e.weight;
            details->height = e.height;
            rider.riderDetailsList->add(details);
        }
    }

    TRider rider;
};

}  // namespace

TEST_F(RiderDetailsTest, WithoutEntriesEveryLookupAnswersNone) {
    // Zero and negative dates mean "latest" elsewhere, but with an empty list they must still give
    // 0 and nullptr.
    for (TDateTime date : {0.0, -1.0, at(2024, 5, 1, 12)}) {
        SCOPED_TRACE(date);
        EXPECT_EQ(rider.getMaxBPM(date), 0);
        EXPECT_EQ(rider.getFTP(date), 0);
        EXPECT_EQ(rider.getWeight(date), 0);
        EXPECT_EQ(rider.getHeight(date), 0);
        EXPECT_EQ(rider.getRiderDetails(date), nullptr);
    }
    // With the list pointer null rather than merely empty, the getters must still answer 0 or
    // nullptr instead of dereferencing it.
    rider.riderDetailsList.reset();
    EXPECT_EQ(rider.getMaxBPM(0), 0);
    EXPECT_EQ(rider.getWeight(at(2024, 5, 1, 12)), 0);
    EXPECT_EQ(rider.getHeight(0), 0);
    EXPECT_EQ(rider.getRiderDetails(0), nullptr);
}

TEST_F(RiderDetailsTest, LookupTakesTheEntryValidAtTheAskedMoment) {
    // Entries: 2023-01-10 08:00, 2024-03-05 09:00, 2024-03-06 10:00.
    addEntries({{at(2023, 1, 10, 8), 180, 200, 800, 1800},
                {at(2024, 3, 5, 9), 182, 220, 790, 1801},
                {at(2024, 3, 6, 10), 185, 240, 780, 1802}});
    struct Case {
        const char* what;
        TDateTime date;
        int expectedIndex;
    };
    // Worked trace: asking at 09:59 on the third entry's day is before its 10:00 stamp, so the
    // second entry (index 1) is still valid. Midnight of that day also gives index 1, so the time
    // of day counts, not just the day.
    const Case cases[] = {
        {"zero asks for the latest", 0, 2},
        {"negative asks for the latest", -5, 2},
        {"after every entry", at(2025, 1, 1, 0), 2},
        {"exactly at an entry", at(2024, 3, 5, 9), 1},
        {"just before an entry", at(2024, 3, 6, 9, 59), 1},
        {"same day before its time: the day before's entry", at(2024, 3, 6, 0), 1},
        {"between first and second", at(2023, 6, 1, 12), 0},
        {"earlier than every entry: the latest, not the earliest", at(2020, 1, 1, 0), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The expected entry is taken by index, and each scalar getter is then checked against
        // that same entry so all of them agree with getRiderDetails.
        const TRiderDetails* expected = rider.riderDetailsList->items(c.expectedIndex);
        EXPECT_EQ(rider.getRiderDetails(c.date), expected);
        EXPECT_EQ(rider.getMaxBPM(c.date), expected->maxBPM);
        EXPECT_EQ(rider.getFTP(c.date), expected->ftp);
        EXPECT_EQ(rider.getWeight(c.date), expected->weight);
        EXPECT_EQ(rider.getHeight(c.date), expected->height);
    }
}

TEST_F(RiderDetailsTest, OnlyEntryOfTodayAnswersForEarlierTimesOfToday) {
    addEntries({{at(2024, 3, 6, 10), 185, 240, 780, 1802}});
    // The only entry is stamped 10:00, so midnight is earlier than every entry and falls back to
    // the latest, which is this one (240).
    EXPECT_EQ(rider.getFTP(at(2024, 3, 6, 0)), 240);
}

TEST_F(RiderDetailsTest, TwoEntriesWithTheSameDateTheLaterInTheListWins) {
    // With equal stamps the later list item answers both the exact moment (FTP 250) and any later
    // moment (pointer to item 1).
    addEntries({{at(2024, 3, 6, 10), 185, 240, 780, 1802}, {at(2024, 3, 6, 10), 186, 250, 770, 1803}});
    EXPECT_EQ(rider.getFTP(at(2024, 3, 6, 10)), 250);
    EXPECT_EQ(rider.getRiderDetails(at(2024, 3, 7, 0)), rider.riderDetailsList->items(1));
}

// Zero and negative values are stored and returned unchanged; they are not treated as missing.
TEST_F(RiderDetailsTest, ValuesOfZeroOrLessArePassedOnAsTheyAre) {
    addEntries({{at(2024, 3, 6, 10), -1, 0, 750, -1}});
    EXPECT_EQ(rider.getMaxBPM(0), -1);
    EXPECT_EQ(rider.getFTP(0), 0);
    EXPECT_EQ(rider.getHeight(0), -1);
}

TEST_F(RiderDetailsTest, NewEntryOnlyWhenAValueDiffersFromTheLatestEntry) {
    // Each step advances the fake clock by 60000 ms, so a newly added entry is stamped strictly
    // later than every earlier one.
    core::FakeClock clock(at(2024, 6, 1, 15, 30));
    struct Step {
        const char* what;
        int maxBPM, ftp, weight, height;
        int expectedCount;
    };
    const Step steps[] = {
        {"all zero on an empty list adds nothing", 0, 0, 0, 0, 0},
        {"first values", 180, 250, 750, 1800, 1},
        {"same values again", 180, 250, 750, 1800, 1},
        {"weight changed", 180, 250, 745, 1800, 2},
        {"height changed", 180, 250, 745, 1801, 3},
        {"maximum heart rate changed", 181, 250, 745, 1801, 4},
        {"threshold power changed", 181, 251, 745, 1801, 5},
    };
    int previousCount = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        clock.advanceMs(60000);
        rider.checkForNewRiderDetails(s.maxBPM, s.ftp, s.weight, s.height);
        // ASSERT rather than EXPECT, because last() is dereferenced below and would be invalid on
        // an empty list.
        ASSERT_EQ(rider.riderDetailsList->count(), s.expectedCount);
        if (s.expectedCount == 0) continue;
        const TRiderDetails* last = rider.riderDetailsList->last();
        EXPECT_EQ(last->maxBPM, s.maxBPM);
        EXPECT_EQ(last->ftp, s.ftp);
        EXPECT_EQ(last->weight, s.weight);
        EXPECT_EQ(last->height, s.height);
        // A new entry is dated now; an unchanged one keeps its date.
        if (s.expectedCount > previousCount) {
            EXPECT_DOUBLE_EQ(last->date, clock.now());
        } else {
            EXPECT_LT(last->date, clock.now());
        }
        previousCount = s.expectedCount;
    }
}

TEST_F(RiderDetailsTest, NewEntryComparesWithTheLastEntryWhateverItsDate) {
    core::FakeClock clock(at(2024, 6, 1, 15, 30));
    // The last entry lies in the future; the entry valid now has other values.
    addEntries({{at(2024, 1, 1, 8), 170, 200, 800, 1800}, {at(2030, 1, 1, 8), 190, 300, 700, 1810}});
    // The values equal the future-dated last entry, so nothing is added even though the entry
    // valid now differs.
    rider.checkForNewRiderDetails(190, 300, 700, 1810);
    EXPECT_EQ(rider.riderDetailsList->count(), 2);
    // These values match the entry valid now but not the last one, so a third entry is added.
    rider.checkForNewRiderDetails(170, 200, 800, 1800);
    EXPECT_EQ(rider.riderDetailsList->count(), 3);
}

TEST(RiderDetailsWithoutList, NewValuesAreKeptInANewList) {
    core::FakeClock clock(at(2024, 6, 1, 15, 30));
    TRider rider;
    ASSERT_EQ(rider.riderDetailsList, nullptr);
    // All-zero values on a rider without a list do not create a list; the first nonzero value
    // creates it with one entry.
    rider.checkForNewRiderDetails(0, 0, 0, 0);
    EXPECT_EQ(rider.riderDetailsList, nullptr);
    rider.checkForNewRiderDetails(180, 0, 0, 0);
    ASSERT_NE(rider.riderDetailsList, nullptr);
    EXPECT_EQ(rider.riderDetailsList->count(), 1);
    EXPECT_EQ(rider.getMaxBPM(0), 180);
}
