/*
 * Tests how a TRider starts out and how its achievement list and owned objects behave. A FakeClock
 * set to a chosen year decides which achievement years a new rider receives, and years() flattens
 * a list for comparison. Counted tracks live instances, so model::Owned and TRiderList deletion
 * can be checked for freeing each object exactly once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "model/Rider.h"

namespace {

// Noon in mid-June keeps the date well inside the requested year.
TDateTime dayIn(int year) { return core::encodeDateTime(year, 6, 15, 12, 0, 0, 0); }

std::vector<int> years(const TRiderAchievementList& list) {
    std::vector<int> result;
    for (const TRiderAchievement* a : list) result.push_back(a->year);
    return result;
}

// Counts its live instances.
struct Counted {
    // Holds a reference to the caller's counter, which must outlive every instance. The virtual
    // destructor lets deletion through Counted* run the derived destructor too.
    explicit Counted(int& live) : live_(live) { ++live_; }
    virtual ~Counted() { --live_; }
    int& live_;
};
// Lets the Owned test free a derived object through a base pointer.
struct CountedChild : Counted {
    using Counted::Counted;
};

}  // namespace

TEST(RiderCreate, StartsEmptyExceptAchievementsAndSync) {
    core::FakeClock clock(dayIn(2025));
    TRider rider;
    for (const std::string* text : {&rider.dbID,
                                    &rider.riderID,
                                    &rider.name,
                                    &rider.email,
                                    &rider.bpmDeviceID,
                                    &rider.rpmDeviceID,
                                    &rider.rpm2ndDeviceID,
                                    &rider.powerDeviceID,
                                    &rider.power2ndDeviceID,
                                    &rider.trainerDeviceID,
                                    &rider.typeStr,
                                    &rider.levelStr,
                                    &rider.distStr,
                                    &rider.gender,
                                    &rider.verifiedEmail,
                                    &rider.lastSync,
                                    &rider.syncRider,
                                    &rider.platformZonesStr,
                                    &rider.favorits,
                                    &rider.currentPlan,
                                    &rider.displayConfig,
                                    &rider.workoutOfTheDayID}) {
        EXPECT_EQ(*text, "");
    }
    // The two atomic flags are read with load().
    for (bool flag :
         {rider.bpmDevice, rider.rpmDevice, rider.rpm2ndDevice, rider.powerDevice, rider.trainerDevice,
          rider.autoLap, rider.lastCheckedState, rider.inRequestingWorkoutOfTheDay.load(), rider.updateDisplay,
          rider.requestedToLogin.load(), rider.sendRiderXML, rider.wattAdjustMode, rider.wattAdjustScope,
          rider.syncPlatformTokens, rider.hasSetupDetails}) {
        EXPECT_FALSE(flag);
    }
    // Unlike every flag above, allowSync starts true.
    EXPECT_TRUE(rider.allowSync);
    for (std::int32_t value : {rider.best5sec, rider.best20sec, rider.best1min, rider.best4min,
                               rider.best5min, rider.best20min, rider.fitProductId, rider.tpAccountPremium}) {
        EXPECT_EQ(value, 0);
    }
    EXPECT_EQ(rider.useTrainingDataPlatform, 0);
    EXPECT_EQ(rider.downloadTrainingDataPlatform, 0);
    EXPECT_EQ(rider.creationDate, 0);
    EXPECT_EQ(rider.dateOfBirth, 0);
    EXPECT_EQ(rider.riderPlan, nullptr);
    EXPECT_FALSE(rider.platformZones);
    EXPECT_EQ(rider.riderDetailsList, nullptr);
    EXPECT_EQ(rider.pwrZones, nullptr);
    EXPECT_EQ(rider.bpmZones, nullptr);
    EXPECT_EQ(rider.workoutOfTheDay, nullptr);
    // The achievement list is created up front and owns its records, while the details, zone, plan
    // and workout-of-the-day pointers start null.
    ASSERT_NE(rider.achievementList, nullptr);
    EXPECT_TRUE(rider.achievementList->ownsObjects());

    // platformTokenTable holds member pointers per platform, so this loop checks each platform's
    // refresh token, bearer and lifetime in the snapshot without naming fields, and checks extraId
    // only where the table has one.
    const TPlatformTokenBlock tokens = rider.tokenSnapshot();
    for (const TPlatformTokenInfo& info : platformTokenTable()) {
        SCOPED_TRACE(info.platformName);
        EXPECT_EQ(tokens.*info.refreshToken, "");
        EXPECT_EQ(tokens.*info.bearer, "");
        EXPECT_EQ(tokens.*info.lifetime, 0);
        if (info.extraId) {
            EXPECT_EQ(tokens.*info.extraId, "");
        }
    }
}

TEST(RiderAchievements, NewRiderHoldsOneEmptyRecordPerYearSince2022) {
    struct Case {
        int year;
        std::vector<int> expected;
    };
    // A new rider gets one zeroed record for each year from 2022 up to the clock's year, in
    // ascending order. Before 2022 the list is empty.
    const Case cases[] = {
        {2025, {2022, 2023, 2024, 2025}},
        {2022, {2022}},
        {2021, {}},
        {1990, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        core::FakeClock clock(dayIn(c.year));
        TRider rider;
        EXPECT_EQ(years(*rider.achievementList), c.expected);
        for (const TRiderAchievement* a : *rider.achievementList) {
            EXPECT_EQ(a->meter, 0);
            EXPECT_EQ(a->meterAdd, 0);
            EXPECT_EQ(a->workouts, 0);
            EXPECT_EQ(a->workoutsAdd, 0);
            EXPECT_EQ(a->duration, 0);
            EXPECT_EQ(a->durationAdd, 0);
        }
    }
}

TEST(RiderAchievements, YearIsTakenFromTheLocalDate) {
    // The last moment of 2024 and the first of 2025.
    {
        core::FakeClock clock(core::encodeDateTime(2024, 12, 31, 23, 59, 59, 0));
        TRider rider;
        // The year comes from the clock's local date, so one second before midnight still counts
        // as 2024.
        EXPECT_EQ(years(*rider.achievementList).back(), 2024);
    }
    {
        core::FakeClock clock(core::encodeDateTime(2025, 1, 1, 0, 0, 0, 0));
        TRider rider;
        EXPECT_EQ(years(*rider.achievementList).back(), 2025);
    }
}

TEST(RiderAchievements, MissingYearIsAppendedOnceAndFoundAfterwards) {
    core::FakeClock clock(dayIn(2025));
    TRider rider;
    TRiderAchievementList& list = *rider.achievementList;

    TRiderAchievement* existing = list.getRiderAchievement(2023);
    // The stored record itself is returned, at index 1 because the list starts at 2022, so writes
    // through the pointer persist.
    EXPECT_EQ(existing, list.items(1));
    existing->meter = 12345;
    EXPECT_EQ(list.getRiderAchievement(2023)->meter, 12345);

    // An unknown year is appended as a zeroed record. Asking again returns that same pointer
    // rather than adding a second one.
    TRiderAchievement* added = list.getRiderAchievement(2026);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->year, 2026);
    EXPECT_EQ(added->meter, 0);
    EXPECT_EQ(years(list), (std::vector<int>{2022, 2023, 2024, 2025, 2026}));
    EXPECT_EQ(list.getRiderAchievement(2026), added);
    EXPECT_EQ(list.count(), 5);

    // Not sorted: an earlier year goes to the end.
    list.getRiderAchievement(2019);
    EXPECT_EQ(years(list), (std::vector<int>{2022, 2023, 2024, 2025, 2026, 2019}));
}

TEST(RiderAchievements, BeforeTheFirstYearARecordIsMadeOnDemand) {
    core::FakeClock clock(dayIn(2021));
    TRider rider;
    // In 2021 the list starts empty, so this first request creates the only record.
    TRiderAchievement* record = rider.achievementList->getRiderAchievement(2021);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->year, 2021);
    EXPECT_EQ(rider.achievementList->count(), 1);
}

TEST(RiderOwnedObjects, FreedWithTheRiderAndOnReplacement) {
    int live = 0;
    {
        // Replacing the object through reset, through assignment from a unique_ptr, or through
        // assignment of nullptr deletes the old object at once, so live stays at 1 or drops to 0.
        // release gives up ownership without deleting, and a moved-from Owned is empty.
        model::Owned<Counted> owned(new CountedChild(live));
        EXPECT_EQ(live, 1);
        owned.reset(new Counted(live));
        EXPECT_EQ(live, 1);
        model::Owned<Counted> moved(std::move(owned));
        EXPECT_FALSE(owned);
        EXPECT_TRUE(moved);
        EXPECT_EQ(live, 1);
        moved = std::make_unique<CountedChild>(live);
        EXPECT_EQ(live, 1);
        Counted* released = moved.release();
        EXPECT_FALSE(moved);
        EXPECT_EQ(live, 1);
        delete released;
        EXPECT_EQ(live, 0);
        moved = std::make_unique<Counted>(live);
        moved = nullptr;
        EXPECT_EQ(live, 0);
        // This last object is left held, so the closing brace must delete it for live to return to
        // 0.
        owned.reset(new Counted(live));
    }
    EXPECT_EQ(live, 0);
}

TEST(RiderList, OwnsItsRidersAndStartsWithoutTokenChange) {
    TRiderList list;
    EXPECT_TRUE(list.ownsObjects());
    EXPECT_FALSE(list.changedPlatformToken);
    // Nested lists and a zone are attached, so deleteAt has to free a rider that itself owns
    // objects.
    auto* rider = new TRider();
    rider->riderDetailsList = std::make_unique<TRiderDetailsList>(true);
    rider->pwrZones = std::make_unique<TRiderZoneList>(true);
    rider->pwrZones->add(new TRiderZone());
    list.add(rider);
    EXPECT_EQ(list.count(), 1);
    list.deleteAt(0);
    EXPECT_EQ(list.count(), 0);
}
