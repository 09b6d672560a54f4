#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "ride/PowerValues.h"
#include "tests/ride/BestPowerWalk.h"

namespace {

constexpr TDateTime kStart = 45000.5;

TDateTime at(std::int64_t ms) { return kStart + static_cast<double>(ms) / core::kMSecsPerDay; }

struct Sample {
    std::int32_t watt;
    std::int64_t ms;
};

std::vector<TPowerValue> toValues(const std::vector<Sample>& samples) {
    std::vector<TPowerValue> values;
    for (const Sample& s : samples) values.emplace_back(s.watt, at(s.ms));
    return values;
}

void fill(TPowerValueList& list, const std::vector<Sample>& samples) {
    for (const Sample& s : samples) list.addAllValues(s.watt, at(s.ms));
}

// ---- current-power window ------------------------------------------------------

struct WindowCase {
    const char* name;
    std::vector<Sample> before;  // added first
    Sample last;
    std::int32_t expected;
    std::int32_t remaining;  // items left in the window
};

class PowerWindowTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(PowerWindowTest, KeepsLastThreeAndAHalfSeconds) {
    const WindowCase& c = GetParam();
    TPowerValueList list;
    for (const Sample& s : c.before) list.addValue(s.watt, at(s.ms));
    EXPECT_EQ(list.addValue(c.last.watt, at(c.last.ms)), c.expected);
    EXPECT_EQ(list.count(), c.remaining);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PowerWindowTest,
    ::testing::Values(
        // The first sample is exactly 3500 ms older than the last: all five stay.
        WindowCase{"ExactlyWindow", {{100, 0}, {200, 1000}, {300, 2000}, {400, 3000}}, {500, 3500}, 300, 5},
        // 3501 ms older: that one and every older one go.
        WindowCase{"OneMsTooOld", {{100, 0}, {200, 1000}, {300, 3000}}, {500, 4501}, 400, 2},
        WindowCase{"AllTooOld", {{100, 0}, {200, 1000}}, {300, 9000}, 300, 1},
        WindowCase{"MissingOnEmpty", {}, {-1, 0}, -1, 0},
        WindowCase{"MissingKeepsWindow", {{200, 0}, {210, 1000}}, {-1, 2000}, 205, 2},
        WindowCase{"MissingAfterWindowEmptied", {{200, 0}}, {-1, 5000}, -1, 0},
        // Rounded half to even.
        WindowCase{"HalfDown", {{200, 0}}, {201, 500}, 200, 2},
        WindowCase{"HalfUp", {{201, 0}}, {202, 500}, 202, 2},
        WindowCase{"ZeroWattIsASample", {{100, 0}}, {0, 500}, 50, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PowerWindowValueTest, MeanDropsFraction) {
    const std::vector<std::pair<std::vector<std::int32_t>, std::int32_t>> cases{
        {{}, 0}, {{200}, 200}, {{200, 201}, 200}, {{100, 100, 101}, 100}, {{0, 5}, 2}};
    for (const auto& [watts, expected] : cases) {
        TPowerValueList list;
        for (std::int32_t w : watts) list.addAllValues(w, kStart);
        EXPECT_EQ(list.getValue(), expected) << watts.size() << " items";
    }
}

TEST(PowerWindowValueTest, DetailedLogLineOnlyWithSwitch) {
    const bool oldDetails = TPowerValueList::logDetails.load();
    const int oldLevel = mlog::connectionsInfoLevel.load();
    const bool oldCapture = mlog::connectionsMemoCapture.load();
    const bool oldShown = mlog::connectionsPageShown.load();
    mlog::connectionsInfoLevel = 2;
    mlog::connectionsMemoCapture = true;
    mlog::connectionsPageShown = true;
    for (bool details : {true, false}) {
        TPowerValueList::logDetails = details;
        mlog::drainConnectionsMemoLines();
        TPowerValueList list;
        list.addValue(200, at(0));
        list.addValue(210, at(1000));
        bool found = false;
        for (const std::string& line : mlog::drainConnectionsMemoLines()) {
            found |= line.find("TPowerValueList.addValue: 410/2") != std::string::npos;
        }
        EXPECT_EQ(found, details);
    }
    TPowerValueList::logDetails = oldDetails;
    mlog::connectionsInfoLevel = oldLevel;
    mlog::connectionsMemoCapture = oldCapture;
    mlog::connectionsPageShown = oldShown;
}

// ---- best mean power -------------------------------------------------------------

struct BestCase {
    const char* name;
    std::vector<Sample> samples;
    std::int32_t millis;
    std::int32_t expected;
    std::int32_t resumeIndex;  // -1: no cache entry
};

class BestPowerTest : public ::testing::TestWithParam<BestCase> {};

TEST_P(BestPowerTest, FindsBestWindowAndCaches) {
    const BestCase& c = GetParam();
    TPowerValueList list;
    fill(list, c.samples);
    EXPECT_EQ(list.getValueForTime(c.millis), c.expected);
    const TPowerValueList::CacheEntry entry = list.cacheFor(c.millis);
    if (c.resumeIndex < 0) {
        EXPECT_FALSE(entry.resumeIndex.has_value());
    } else {
        ASSERT_TRUE(entry.resumeIndex.has_value());
        EXPECT_EQ(*entry.resumeIndex, c.resumeIndex);
    }
    // The reference walk agrees.
    ridetest::WalkCache cache;
    EXPECT_EQ(ridetest::walkBestPower(toValues(c.samples), c.millis, cache), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BestPowerTest,
    ::testing::Values(
        // Only one window: all six samples, the last exactly 5000 ms after the first.
        BestCase{"SixSamplesOneWindow",
                 {{100, 0}, {200, 1000}, {300, 2000}, {400, 3000}, {500, 4000}, {600, 5000}},
                 5000,
                 350,
                 1},
        BestCase{"TooShort", {{100, 0}, {200, 1000}, {300, 4999}}, 5000, 0, -1},
        BestCase{"Empty", {}, 5000, 0, -1},
        BestCase{"MeanDropsFraction", {{100, 0}, {101, 1000}}, 1000, 100, 1},
        // No window holds a pause mark: the windows from 1000 and 2000 ms meet
        // the mark, the search resumes behind it and goes on at 3000 ms.
        BestCase{
            "NoWindowOverAPause",
            {{100, 0}, {100, 1000}, {400, 2000}, {-1, 2500}, {400, 3000}, {0, 4000}, {0, 5000}, {0, 6000}},
            2000,
            200,
            6},
        // The only window meets the mark: none, and the next search starts behind it.
        BestCase{"PauseEndsTheWalk", {{500, 0}, {-1, 1000}, {500, 2000}}, 2000, 0, 2},
        // The last start meets the mark: the resume index lies behind it.
        BestCase{"ResumeBehindAPause",
                 {{300, 0}, {300, 1000}, {300, 1200}, {-1, 1500}, {300, 2500}},
                 1000,
                 300,
                 4},
        // The stop ends the last stretch: five samples a second apart make five seconds.
        BestCase{"StopEndsTheStretch",
                 {{100, 0}, {200, 1000}, {300, 2000}, {400, 3000}, {500, 4000}, {-2, 5000}},
                 5000,
                 300,
                 1},
        // The start opens the first one.
        BestCase{"StartOpensTheStretch",
                 {{-2, 0}, {100, 1000}, {200, 2000}, {300, 3000}, {400, 4000}, {500, 5000}},
                 5000,
                 300,
                 1},
        // A window needs two samples, also between a start and a late sample.
        BestCase{"OneSampleIsNoWindow", {{-2, 0}, {500, 6000}, {-2, 7000}}, 5000, 0, 1},
        // An equal later mean replaces the stored one; the result stays.
        BestCase{"EqualMeans", {{200, 0}, {200, 1000}, {200, 2000}}, 1000, 200, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BestPowerCacheTest, RepeatedSearchResumesBehindItsWindows) {
    TPowerValueList list;
    fill(list, {{100, 0}, {100, 1000}, {100, 2000}, {-1, 2500}, {50, 3000}});
    // The window from 0 ms is complete; the one from 1000 ms meets the pause mark.
    EXPECT_EQ(list.getValueForTime(2000), 100);
    auto entry = list.cacheFor(2000);
    ASSERT_TRUE(entry.resumeIndex && entry.best);
    EXPECT_EQ(*entry.resumeIndex, 4);
    EXPECT_EQ(*entry.best, 100);

    // The search goes on behind the pause: 50 W from 3000 to 5000 ms.
    fill(list, {{50, 4000}, {50, 5000}});
    EXPECT_EQ(list.getValueForTime(2000), 100);
    entry = list.cacheFor(2000);
    EXPECT_EQ(*entry.resumeIndex, 5);
    EXPECT_EQ(*entry.best, 100);
    // Other lengths have their own entries.
    EXPECT_FALSE(list.cacheFor(1000).resumeIndex.has_value());
    // Three seconds fit around the pause, but no stretch lasts three seconds.
    TPowerValueList once;
    fill(once, {{100, 0}, {100, 1000}, {100, 2000}, {-1, 2500}, {50, 3000}, {50, 4000}, {50, 5000}});
    EXPECT_EQ(once.getValueForTime(3000), 0);
    EXPECT_EQ(once.cacheFor(3000).best.value_or(-7), 0);
}

// Samples of a second from a start mark, with or without a pause, ended by a
// stop mark: a window never spans the pause, and the stop ends the last one.
TEST(BestPowerCacheTest, TwentyMinutesAroundAPause) {
    struct Case {
        const char* name;
        std::int64_t firstStretch;  // seconds ridden before the pause
        std::int64_t pause;         // seconds, 0 without a pause
        std::int64_t secondStretch;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"19 min, 2 min pause, 9 min", 19 * 60, 120, 9 * 60, 0},
        {"20 min exactly", 20 * 60, 0, 0, 250},
        {"10 min, 2 min pause, 20 min", 10 * 60, 120, 20 * 60, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPowerValueList list;
        list.addAllValues(TPowerValueList::kStretchMark, at(0));
        std::int64_t ms = 0;
        for (std::int64_t s = 0; s < c.firstStretch; ++s, ms += 1000) list.addAllValues(250, at(ms));
        if (c.pause > 0) {
            list.addAllValues(TPowerValueList::kPauseMark, at(ms));
            ms += c.pause * 1000;
            list.addAllValues(TPowerValueList::kStretchMark, at(ms));
            for (std::int64_t s = 0; s < c.secondStretch; ++s, ms += 1000) list.addAllValues(250, at(ms));
        }
        list.addAllValues(TPowerValueList::kStretchMark, at(ms));
        EXPECT_EQ(list.getValueForTime(1200000), c.expected);
        EXPECT_EQ(list.getValueForTime(60000), 250);
    }
}

TEST(BestPowerCacheTest, GrowingStoreGivesSameBestAsOneSearch) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> watt(50, 450);
    std::vector<Sample> samples;
    for (std::int64_t ms = 0; ms < 20 * 60 * 1000; ms += 1000) samples.push_back({watt(rng), ms});

    TPowerValueList growing;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        growing.addAllValues(samples[i].watt, at(samples[i].ms));
        if (i % 97 == 0) growing.getValueForTime(60000);
    }
    TPowerValueList whole;
    fill(whole, samples);
    const std::int32_t once = whole.getValueForTime(60000);
    EXPECT_GT(once, 0);
    EXPECT_EQ(growing.getValueForTime(60000), once);
}

// The prefix-sum search against the sample walk: same best and same cache after
// every step of growing stores with pauses, irregular spacing and several lengths.
TEST(BestPowerCacheTest, MatchesSampleWalk) {
    const std::vector<std::int32_t> lengths{1000, 2500, 5000, 30000, 60000};
    for (unsigned seed = 1; seed <= 30; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> watt(0, 600);
        std::uniform_int_distribution<int> gap(0, 1800);
        std::uniform_int_distribution<int> event(0, 99);
        const bool unordered = seed % 5 == 0;
        TPowerValueList list;
        std::vector<TPowerValue> values;
        ridetest::WalkCache cache;
        std::int64_t ms = 0;
        for (int step = 0; step < 400; ++step) {
            ms += gap(rng);
            std::int64_t sampleMs = ms;
            if (unordered && event(rng) < 10) sampleMs -= 5000;  // a clock set back
            const int kind = event(rng);  // pause marks and stretch marks among the samples
            const std::int32_t w = kind < 2 ? -1 : kind < 3 ? -2 : watt(rng);
            values.emplace_back(w, at(sampleMs));
            list.addAllValues(w, at(sampleMs));
            if (event(rng) < 15) {
                for (std::int32_t len : lengths) {
                    const std::int32_t expected = ridetest::walkBestPower(values, len, cache);
                    ASSERT_EQ(list.getValueForTime(len), expected) << "seed " << seed << " step " << step;
                    const auto entry = list.cacheFor(len);
                    const std::string key = std::to_string(len);
                    ASSERT_EQ(entry.resumeIndex.has_value(), cache.lastFoundI.count(key) == 1);
                    if (entry.resumeIndex) {
                        ASSERT_EQ(*entry.resumeIndex, cache.lastFoundI[key]);
                    }
                    ASSERT_EQ(entry.best.has_value(), cache.lastFound.count(key) == 1);
                    if (entry.best) {
                        ASSERT_EQ(*entry.best, cache.lastFound[key]);
                    }
                }
            }
        }
    }
}

// Samples at a nearly even pace, as a power meter sends them: the search counts
// window ends from the previous offset; it must still agree with the walk,
// also across pause marks, short lengths and a length of 0.
TEST(BestPowerCacheTest, MatchesSampleWalkOnEvenPace) {
    const std::vector<std::int32_t> lengths{0, 250, 1000, 5000, 20000, 60000, 90000, 120000};
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> watt(0, 900);
        std::uniform_int_distribution<int> jitter(-40 * static_cast<int>(seed % 3),
                                                  40 * static_cast<int>(seed % 3));
        std::uniform_int_distribution<int> event(0, 999);
        TPowerValueList list;
        std::vector<TPowerValue> values;
        ridetest::WalkCache cache;
        for (int step = 0; step < 1500; ++step) {
            const std::int64_t sampleMs = step * 250 + jitter(rng);
            const int kind = event(rng);
            const std::int32_t w = kind < 3 ? -1 : kind < 4 ? -2 : watt(rng);
            values.emplace_back(w, at(sampleMs));
            list.addAllValues(w, at(sampleMs));
            if (event(rng) < 20 || step == 1499) {
                for (std::int32_t len : lengths) {
                    ASSERT_EQ(list.getValueForTime(len), ridetest::walkBestPower(values, len, cache))
                        << "seed " << seed << " step " << step << " length " << len;
                    const auto entry = list.cacheFor(len);
                    const std::string key = std::to_string(len);
                    ASSERT_EQ(entry.resumeIndex.value_or(-7),
                              cache.lastFoundI.count(key) ? cache.lastFoundI[key] : -7);
                    ASSERT_EQ(entry.best.value_or(-7),
                              cache.lastFound.count(key) ? cache.lastFound[key] : -7);
                }
            }
        }
    }
}

TEST(PowerValueListCopyTest, DeepCopyCarriesItemsNotCaches) {
    TPowerValueList list;
    fill(list, {{100, 0}, {-1, 500}, {200, 1000}, {300, 2000}});
    ASSERT_EQ(list.getValueForTime(1000), 250);
    auto copy = list.deepCopy();
    ASSERT_EQ(copy->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(copy->items(i).watt, list.items(i).watt);
        EXPECT_EQ(copy->items(i).time, list.items(i).time);
    }
    EXPECT_FALSE(copy->cacheFor(1000).resumeIndex.has_value());
    copy->addAllValues(900, at(3000));
    EXPECT_EQ(list.count(), 4);
    EXPECT_THROW(list.items(4), std::out_of_range);
}

TEST(PowerValueListConcurrencyTest, SearchWhileSamplesArrive) {
    TPowerValueList all;
    TPowerValueList window;
    std::atomic<bool> done{false};
    std::thread intake([&] {
        for (std::int64_t ms = 0; ms < 4000 * 250; ms += 250) {
            all.addAllValues(200 + static_cast<std::int32_t>(ms % 7), at(ms));
            window.addValue(200, at(ms));
        }
        done = true;
    });
    std::int32_t best = 0;
    while (!done) {
        best = std::max(best, all.getValueForTime(5000));
        window.getValue();
    }
    intake.join();
    const std::int32_t final = all.getValueForTime(5000);
    EXPECT_GE(final, best);
    TPowerValueList fresh;
    for (const TPowerValue& v : all.values()) fresh.addAllValues(v.watt, v.time);
    EXPECT_EQ(fresh.getValueForTime(5000), final);
    EXPECT_LE(window.count(), 15);
}

}  // namespace
