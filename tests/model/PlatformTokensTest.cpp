/*
 * Tests the per-platform token table and the rider-list operations that store, share, borrow and
 * hand out platform tokens. The first tests hold the table's names, bits and file order against
 * fixed expected rows. Member pointers from the table then let one loop drive every platform's
 * named setters and getters and compare whole token blocks. A settable clock drives scenarios of
 * sharing by e-mail, borrowing from a donor and syncing after an e-mail change, and also checks
 * bearer expiry. The last tests check the Strava log lines and that a bearer and its lifetime are
 * always read together while several threads write.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/Crypt.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "model/PlatformTokens.h"
#include "model/Rider.h"
#include "tests/support/TestSupport.h"

namespace {

using P = ETokenPlatform;

// Fixed moment that every relative time in these tests counts from, so results do not depend on
// the real clock.
const TDateTime kStart = core::encodeDateTime(2025, 3, 10, 12, 0, 0, 0);

// TDateTime counts in days, so seconds are divided by the seconds in a day; 3590 s becomes kStart
// plus about 0.04155.
TDateTime secondsFromStart(double seconds) { return kStart + seconds / core::kSecsPerDay; }

// ---- The table against the names the stored files and other code rely on ----

struct NamesRow {
    // Platform the row checks; rows must stand in the same order as platformTokenTable(), because
    // the first test pairs them by index.
    P platform;
    const char* stem;
    // Bit that marks the platform in a rider's platform mask; the test expects the 20 bits to be
    // distinct.
    std::int64_t bit;
    // Names of the block members that hold the tokens; their spellings, such as "PlatForm" and
    // "LifeTime", differ from row to row and are checked exactly as they stand.
    const char* refreshField;
    const char* bearerField;
    const char* lifetimeField;
    // Names of the elements in the stored files, which for several platforms differ from the
    // member names above in case or prefix, for example "strava2PlatformBearerLifetime" against
    // "stravaPlatformBearerLifeTime".
    const char* refreshElement;
    const char* bearerElement;
    const char* lifetimeElement;
};

// Follows table order, not bit order: PushingLimits (2048) stands before Runalyze (1024), and
// TwoPeak uses the stem "2Peak" but "peak" names.
const NamesRow kNames[] = {
    {P::Strava, "Strava", 1, "stravaPlatformRefreshToken", "stravaPlatformBearer",
     "stravaPlatformBearerLifeTime", "strava2PlatformRefreshToken", "strava2PlatformBearer",
     "strava2PlatformBearerLifetime"},
    {P::TP, "TP", 4, "tpPlatformRefreshToken", "tpPlatformBearer", "tpPlatformBearerLifeTime",
     "tp2PlatformRefreshToken", "tp2PlatformBearer", "tp2PlatformBearerLifetime"},
    {P::Garmin, "Garmin", 8, "garminPlatFormRefreshToken", "garminPlatFormBearer",
     "garminPlatformBearerLifeTime", "garminPlatformRefreshToken", "garminPlatformBearer",
     "garminPlatformBearerLifetime"},
    {P::Polar, "Polar", 16, "polarPlatformRefreshToken", "polarPlatformBearer", "polarPlatformBearerLifeTime",
     "polarPlatformRefreshToken", "polarPlatformBearer", "polarPlatformBearerLifetime"},
    {P::TodaysPlan, "TodaysPlan", 32, "todaysplanPlatformRefreshToken", "todaysplanPlatformBearer",
     "todaysplanPlatformBearerLifeTime", "todaysplanPlatformRefreshToken", "todaysplanPlatformBearer",
     "todaysplanPlatformBearerLifetime"},
    {P::Tredict, "Tredict", 64, "tredictPlatformRefreshToken", "tredictPlatformBearer",
     "tredictPlatformBearerLifeTime", "tredictPlatformRefreshToken", "tredictPlatformBearer",
     "tredictPlatformBearerLifetime"},
    {P::Intervals, "Intervals", 128, "intervalsAthletToken", "intervalsPlatformBearer",
     "intervalsPlatformBearerLifeTime", "intervalsAthletToken", "intervalsPlatformBearer",
     "intervalsPlatformBearerLifetime"},
    {P::SpeedVille, "SpeedVille", 512, "speedVillePlatformRefreshToken", "speedVillePlatformBearer",
     "speedVillePlatformBearerLifeTime", "speedVillePlatformRefreshToken", "speedVillePlatformBearer",
     "speedVillePlatformBearerLifetime"},
    {P::PushingLimits, "PushingLimits", 2048, "pushingLimitsPlatformRefreshToken",
     "pushingLimitsPlatformBearer", "pushingLimitsPlatformBearerLifeTime",
     "pushingLimitsPlatformRefreshToken", "pushingLimitsPlatformBearer",
     "pushingLimitsPlatformBearerLifetime"},
    {P::Runalyze, "Runalyze", 1024, "runalyzePlatformRefreshToken", "runalyzePlatformBearer",
     "runalyzePlatformBearerLifeTime", "runalyzePlatformRefreshToken", "runalyzePlatformBearer",
     "runalyzePlatformBearerLifetime"},
    {P::TwoPeak, "2Peak", 4096, "peakPlatformRefreshToken", "peakPlatformBearer",
     "peakPlatformBearerLifeTime", "peakPlatformRefreshToken", "peakPlatformBearer",
     "peakPlatformBearerLifetime"},
    {P::Suunto, "Suunto", 8192, "suuntoPlatformRefreshToken", "suuntoPlatformBearer",
     "suuntoPlatformBearerLifetime", "suuntoPlatformRefreshToken", "suuntoPlatformBearer",
     "suuntoPlatformBearerLifetime"},
    {P::FinalSurge, "FinalSurge", 16384, "finalSurgePlatformRefreshToken", "finalSurgePlatformBearer",
     "finalSurgePlatformBearerLifetime", "finalSurgePlatformRefreshToken", "finalSurgePlatformBearer",
     "finalSurgePlatformBearerLifetime"},
    {P::TrainerDay, "TrainerDay", 32768, "trainerDayPlatformRefreshToken", "trainerDayPlatformBearer",
     "trainerDayPlatformBearerLifetime", "trainerDayPlatformRefreshToken", "trainerDayPlatformBearer",
     "trainerDayPlatformBearerLifetime"},
    {P::Athletica, "Athletica", 65536, "athleticaPlatformRefreshToken", "athleticaPlatformBearer",
     "athleticaPlatformBearerLifetime", "athleticaPlatformRefreshToken", "athleticaPlatformBearer",
     "athleticaPlatformBearerLifetime"},
    {P::Wahoo, "Wahoo", 131072, "wahooPlatformRefreshToken", "wahooPlatformBearer",
     "wahooPlatformBearerLifetime", "wahooPlatformRefreshToken", "wahooPlatformBearer",
     "wahooPlatformBearerLifetime"},
    {P::Coros, "Coros", 262144, "corosPlatformRefreshToken", "corosPlatformBearer",
     "corosPlatformBearerLifetime", "corosPlatformRefreshToken", "corosPlatformBearer",
     "corosPlatformBearerLifetime"},
    {P::Humango, "Humango", 524288, "humangoPlatFormRefreshToken", "humangoPlatformBearer",
     "humangoPlatformBearerLifeTime", "humangoPlatformRefreshToken", "humangoPlatformBearer",
     "humangoPlatformBearerLifetime"},
    {P::Xert, "Xert", 1048576, "xertPlatFormRefreshToken", "xertPlatformBearer", "xertPlatformBearerLifeTime",
     "xertPlatformRefreshToken", "xertPlatformBearer", "xertPlatformBearerLifetime"},
    {P::MapMyTracks, "MapMyTracks", 2097152, "mapMyTracksPlatFormRefreshToken", "mapMyTracksPlatformBearer",
     "mapMyTracksPlatformBearerLifeTime", "mapMyTracksPlatformRefreshToken", "mapMyTracksPlatformBearer",
     "mapMyTracksPlatformBearerLifetime"},
};

// Every value of a block, named, so that two blocks can be compared whole.
std::vector<std::pair<std::string, std::string>> allValues(const TPlatformTokenBlock& block) {
    // Pairs each value with its member name in table order, so comparing two vectors shows which
    // named field differs.
    std::vector<std::pair<std::string, std::string>> values;
    for (const TPlatformTokenInfo& info : platformTokenTable()) {
        values.emplace_back(info.refreshTokenField, block.*info.refreshToken);
        values.emplace_back(info.bearerField, block.*info.bearer);
        // The lifetime is turned into text with std::to_string, which keeps six decimals for a
        // floating value, so lifetimes compared through this function agree only to that
        // precision.
        values.emplace_back(info.lifetimeField, std::to_string(block.*info.lifetime));
        // Only rows with a further identifier (Athletica and Coros, as the first test expects) add
        // a fourth value.
        if (info.extraId) values.emplace_back(info.extraIdField, block.*info.extraId);
    }
    return values;
}

}  // namespace

// Checks every row of the table against kNames, and then the few rows with a further identifier or
// a legacy element name.
TEST(PlatformTokenTable, NamesFieldsElementsAndBitsOfEveryPlatform) {
    // Asserted rather than expected, so that the index loop below never reads past either array.
    ASSERT_EQ(std::size(kNames), platformTokenTable().size());
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
        const NamesRow& row = kNames[i];
        const TPlatformTokenInfo& info = platformTokenTable()[i];
        SCOPED_TRACE(row.stem);
        EXPECT_EQ(info.platform, row.platform);
        // Looking a platform up must return the very entry in the table, not a copy, so the
        // addresses are compared.
        EXPECT_EQ(&platformTokenInfo(row.platform), &info);
        EXPECT_STREQ(info.stem, row.stem);
        EXPECT_EQ(info.bit, row.bit);
        EXPECT_STREQ(info.refreshTokenField, row.refreshField);
        EXPECT_STREQ(info.bearerField, row.bearerField);
        EXPECT_STREQ(info.lifetimeField, row.lifetimeField);
        EXPECT_STREQ(info.refreshTokenElement, row.refreshElement);
        EXPECT_STREQ(info.bearerElement, row.bearerElement);
        EXPECT_STREQ(info.lifetimeElement, row.lifetimeElement);
        // Only Athletica and Coros carry a further identifier; every other row must leave extraId
        // null.
        const bool hasExtra = row.platform == P::Athletica || row.platform == P::Coros;
        EXPECT_EQ(info.extraId != nullptr, hasExtra);
        // TodaysPlan alone keeps a second, older refresh-token element name.
        EXPECT_EQ(info.legacyRefreshTokenElement != nullptr, row.platform == P::TodaysPlan);
    }
    const TPlatformTokenInfo& athletica = platformTokenInfo(P::Athletica);
    EXPECT_STREQ(athletica.extraIdField, "athleticaAthletId");
    EXPECT_STREQ(athletica.extraIdElement, "athleticaAthletId");
    // The two platforms with a further identifier differ in this flag: true for Athletica, false
    // for Coros.
    EXPECT_TRUE(athletica.extraIdBeforeRefreshToken);
    const TPlatformTokenInfo& coros = platformTokenInfo(P::Coros);
    EXPECT_STREQ(coros.extraIdField, "corosOpenId");
    EXPECT_STREQ(coros.extraIdElement, "corosOpenId");
    EXPECT_FALSE(coros.extraIdBeforeRefreshToken);
    // The legacy name differs from the current element only by the capital P in "todaysPlan".
    EXPECT_STREQ(platformTokenInfo(P::TodaysPlan).legacyRefreshTokenElement,
                 "todaysPlanPlatformRefreshToken");
}

TEST(PlatformTokenTable, EveryPlatformHasItsOwnFieldsAndBit) {
    // Writing every field of the table once, each with its own value, must
    // leave 62 distinct values: no two rows share a field.
    TPlatformTokenBlock block;
    // Counter that gives each written value a different number, so any two rows sharing a member
    // would overwrite one another and lose a value.
    int n = 0;
    std::set<std::int64_t> bits;
    for (const TPlatformTokenInfo& info : platformTokenTable()) {
        block.*info.refreshToken = "v" + std::to_string(n++);
        block.*info.bearer = "v" + std::to_string(n++);
        // The lifetime gets the plain number, which allValues renders as "n.000000" and so never
        // clashes with the "v" strings.
        block.*info.lifetime = n++;
        if (info.extraId) block.*info.extraId = "v" + std::to_string(n++);
        bits.insert(info.bit);
    }
    std::set<std::string> distinct;
    for (const auto& [name, value] : allValues(block)) distinct.insert(value);
    // 62 is 20 platforms times three values plus the two further identifiers.
    EXPECT_EQ(distinct.size(), 62u);
    // Twenty distinct bits, one for each row of the table.
    EXPECT_EQ(bits.size(), 20u);
}

// The stored files use their own order, which differs from the table order by putting Garmin
// before TP.
TEST(PlatformTokenTable, FileOrderPutsGarminBeforeTrainingPeaks) {
    const auto& order = platformTokenFileOrder();
    const std::vector<P> expected{P::Strava,  P::Garmin,    P::TP,         P::Polar,         P::TodaysPlan,
                                  P::Tredict, P::Intervals, P::SpeedVille, P::PushingLimits, P::Runalyze,
                                  P::TwoPeak, P::Suunto,    P::FinalSurge, P::TrainerDay,    P::Athletica,
                                  P::Wahoo,   P::Coros,     P::Humango,    P::Xert,          P::MapMyTracks};
    // Copied into a vector so the two sequences can be compared whole, whatever container the
    // order is held in.
    EXPECT_EQ(std::vector<P>(order.begin(), order.end()), expected);
}

// The lifetime computed from an expiresIn in seconds must lie ten seconds before now plus
// expiresIn.
TEST(PlatformTokenTable, LifetimeFromExpiresInIsTenSecondsEarly) {
    struct Case {
        std::int32_t expiresIn;
        double expectedSeconds;
    };
    // 3600 gives 3590; 10 gives exactly now; 0 and negative values give moments already past; the
    // 32-bit extremes check that subtracting ten does not wrap around.
    const Case cases[] = {{3600, 3590},
                          {10, 0},
                          {0, -10},
                          {-1, -11},
                          {INT32_MAX, INT32_MAX - 10.0},
                          {INT32_MIN, INT32_MIN - 10.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expiresIn);
        // The tolerance is in days, since both sides are TDateTime values.
        EXPECT_NEAR(model::bearerLifetimeFromExpiresIn(kStart, c.expiresIn),
                    secondsFromStart(c.expectedSeconds), 1e-9);
    }
}

// ---- The named operations reach the right fields ---------------------------

namespace {

// One platform's named operations as member pointers, so a single loop can call the setters and
// getters of every platform.
struct NamedOps {
    P platform;
    void (TRiderList::*setRefresh)(const std::string&, TRider*);
    // Arguments are token, expiresIn, stored lifetime and rider; the scenarios show a nonzero
    // lifetime is kept as given and a zero one is computed from expiresIn.
    void (TRiderList::*setBearer)(const std::string&, std::int32_t, TDateTime, TRider*);
    // Copies the platform's tokens to the rider from another rider of the same e-mail who has the
    // platform bit.
    void (TRiderList::*setNew)(TRider*);
    // Returns the bearer only while its lifetime lies in the future, as the expiry tests check.
    std::string (TRider::*getBearer)();
};

// Intervals has no refresh-token setter of its own; its athlete token fills that member, as the
// table names show.
const NamedOps kOps[] = {
    {P::Strava, &TRiderList::setStravaRefreshToken, &TRiderList::setStravaBearer,
     &TRiderList::setNewStravaTokens, &TRider::getStravaBearer},
    {P::TP, &TRiderList::setTPRefreshToken, &TRiderList::setTPBearer, &TRiderList::setNewTPTokens,
     &TRider::getTPBearer},
    {P::Garmin, &TRiderList::setGarminRefreshToken, &TRiderList::setGarminBearer,
     &TRiderList::setNewGarminTokens, &TRider::getGarminBearer},
    {P::Polar, &TRiderList::setPolarRefreshToken, &TRiderList::setPolarBearer, &TRiderList::setNewPolarTokens,
     &TRider::getPolarBearer},
    {P::TodaysPlan, &TRiderList::setTodaysPlanRefreshToken, &TRiderList::setTodaysPlanBearer,
     &TRiderList::setNewTodaysPlanTokens, &TRider::getTodaysPlanBearer},
    {P::Tredict, &TRiderList::setTredictRefreshToken, &TRiderList::setTredictBearer,
     &TRiderList::setNewTredictTokens, &TRider::getTredictBearer},
    {P::Intervals, &TRiderList::setIntervalsAthletToken, &TRiderList::setIntervalsBearer,
     &TRiderList::setNewIntervalsTokens, &TRider::getIntervalsBearer},
    {P::SpeedVille, &TRiderList::setSpeedVilleRefreshToken, &TRiderList::setSpeedVilleBearer,
     &TRiderList::setNewSpeedVilleTokens, &TRider::getSpeedVilleBearer},
    {P::PushingLimits, &TRiderList::setPushingLimitsRefreshToken, &TRiderList::setPushingLimitsBearer,
     &TRiderList::setNewPushingLimitsTokens, &TRider::getPushingLimitsBearer},
    {P::Runalyze, &TRiderList::setRunalyzeRefreshToken, &TRiderList::setRunalyzeBearer,
     &TRiderList::setNewRunalyzeTokens, &TRider::getRunalyzeBearer},
    {P::TwoPeak, &TRiderList::set2PeakRefreshToken, &TRiderList::set2PeakBearer,
     &TRiderList::setNew2PeakTokens, &TRider::get2PeakBearer},
    {P::Suunto, &TRiderList::setSuuntoRefreshToken, &TRiderList::setSuuntoBearer,
     &TRiderList::setNewSuuntoTokens, &TRider::getSuuntoBearer},
    {P::FinalSurge, &TRiderList::setFinalSurgeRefreshToken, &TRiderList::setFinalSurgeBearer,
     &TRiderList::setNewFinalSurgeTokens, &TRider::getFinalSurgeBearer},
    {P::TrainerDay, &TRiderList::setTrainerDayRefreshToken, &TRiderList::setTrainerDayBearer,
     &TRiderList::setNewTrainerDayTokens, &TRider::getTrainerDayBearer},
    {P::Athletica, &TRiderList::setAthleticaRefreshToken, &TRiderList::setAthleticaBearer,
     &TRiderList::setNewAthleticaTokens, &TRider::getAthleticaBearer},
    {P::Wahoo, &TRiderList::setWahooRefreshToken, &TRiderList::setWahooBearer, &TRiderList::setNewWahooTokens,
     &TRider::getWahooBearer},
    {P::Coros, &TRiderList::setCorosRefreshToken, &TRiderList::setCorosBearer, &TRiderList::setNewCorosTokens,
     &TRider::getCorosBearer},
    {P::Humango, &TRiderList::setHumangoRefreshToken, &TRiderList::setHumangoBearer,
     &TRiderList::setNewHumangoTokens, &TRider::getHumangoBearer},
    {P::Xert, &TRiderList::setXertRefreshToken, &TRiderList::setXertBearer, &TRiderList::setNewXertTokens,
     &TRider::getXertBearer},
    {P::MapMyTracks, &TRiderList::setMapMyTracksRefreshToken, &TRiderList::setMapMyTracksBearer,
     &TRiderList::setNewMapMyTracksTokens, &TRider::getMapMyTracksBearer},
};

// Riders added here are never deleted by the tests, while riders kept out of the list are held in
// unique_ptr by the scenario test.
TRider* addRider(TRiderList& list, const std::string& name, const std::string& email,
                 std::int64_t platforms = 0) {
    // Builds a rider with an e-mail and platform mask and adds it to the list; the mask decides
    // whether it may lend tokens when borrowing.
    auto* rider = new TRider();
    rider->name = name;
    rider->email = email;
    rider->useTrainingDataPlatform = platforms;
    rider->riderDetailsList = std::make_unique<TRiderDetailsList>(true);
    list.add(rider);
    return rider;
}

}  // namespace

// For each platform, the refresh and bearer setters must reach every rider of the e-mail and
// nothing else, and borrowing must copy the donor's current values.
TEST(PlatformTokenOperations, EachNamedOperationChangesOnlyItsPlatform) {
    // Fixed at kStart, so an expiresIn of 3600 gives a lifetime of kStart plus 3590 seconds.
    core::FakeClock clock(kStart);
    for (const NamedOps& ops : kOps) {
        const TPlatformTokenInfo& info = platformTokenInfo(ops.platform);
        SCOPED_TRACE(info.stem);
        TRiderList list;
        TRider* rider = addRider(list, "A", "a@x.org");
        // Shares the e-mail and has the platform bit, so it receives the same tokens and can then
        // serve as the donor.
        TRider* donor = addRider(list, "B", "a@x.org", info.bit);

        (list.*ops.setRefresh)("refresh", rider);
        (list.*ops.setBearer)("bearer", 3600, 0, rider);
        // A block with only this platform's three values set; comparing whole blocks shows that no
        // other platform's member was written.
        TPlatformTokenBlock expected;
        expected.*info.refreshToken = "refresh";
        expected.*info.bearer = "bearer";
        expected.*info.lifetime = secondsFromStart(3590);
        EXPECT_EQ(allValues(rider->tokenSnapshot()), allValues(expected));
        EXPECT_EQ(allValues(donor->tokenSnapshot()), allValues(expected));
        EXPECT_EQ((rider->*ops.getBearer)(), "bearer");
        // The generic getter must give the same result as the named one.
        EXPECT_EQ(rider->getPlatformBearer(ops.platform), "bearer");

        // Changed directly through the token handle so that the value borrowed next can only have
        // come from the donor.
        donor->tokens().get()->*info.bearer = "other";
        (list.*ops.setNew)(rider);
        // Only the bearer differs from before; the borrowed refresh token and lifetime are the
        // same values the donor already held.
        expected.*info.bearer = "other";
        EXPECT_EQ(allValues(rider->tokenSnapshot()), allValues(expected));
    }
}

// The Athletica and Coros identifiers must reach every rider of the e-mail and leave all token
// members empty.
TEST(PlatformTokenOperations, FurtherIdentifiersReachTheirFieldsOnly) {
    TRiderList list;
    TRider* a = addRider(list, "A", "a@x.org");
    TRider* b = addRider(list, "B", "a@x.org");
    list.setAthleticaAthleteID("athlete-7", a);
    list.setCorosOpenId("open-9", b);
    for (TRider* rider : {a, b}) {
        TPlatformTokenBlock expected;
        expected.athleticaAthletId = "athlete-7";
        expected.corosOpenId = "open-9";
        EXPECT_EQ(allValues(rider->tokenSnapshot()), allValues(expected));
    }
    // Setting an identifier marks the list's tokens as changed.
    EXPECT_TRUE(list.changedPlatformToken);
}

// ---- Scenarios against the settable clock ------------------------------------

namespace {

// Initial state of one rider in a scenario, with the values for the scenario's platform only.
struct RiderRow {
    std::string email{};
    std::int64_t platforms = 0;
    std::string refresh{};
    std::string bearer{};
    // A missing value is stored as lifetime 0, which the expiry test shows is never handed out.
    std::optional<double> lifetime{};  // seconds from kStart; none = 0
    std::string extra{};
    // False keeps the rider out of the list while it is still passed to the action, to show that
    // only list members are written.
    bool inList = true;
};

// Tokens one rider must hold after the action.
struct Expected {
    std::string refresh{};
    std::string bearer{};
    std::optional<double> lifetime{};  // seconds from the clock at the action
    std::string extra{};
};

using Action = std::function<void(TRiderList&, const std::vector<TRider*>&)>;

// One case: the platform it concerns, the riders built before the action, the moment the action
// runs, and what every rider must then hold.
struct Scenario {
    const char* what;
    P platform;
    std::vector<RiderRow> riders;
    double clockSeconds;  // moment of the action, seconds from kStart
    Action act;
    std::vector<Expected> expected;
    // Expected value of the list's changedPlatformToken after the action; the borrowing cases
    // expect it to stay false.
    bool changed;
};

// Built once on first call and kept for the rest of the run.
const std::vector<Scenario>& scenarios() {
    // E-mails must match exactly and case-sensitively, and an empty e-mail matches nobody.
    // Borrowing takes the first other list rider in list order whose e-mail matches and whose mask
    // has the bit: in the TP case rider 1 lacks bit 4 and rider 2 has another e-mail, so rider 3
    // lends "r2", "b2" and 200 although rider 4 also qualifies. Borrowing copies empty values too
    // and keeps the rider's own further identifier. After a new e-mail, a donor's bearer wins;
    // otherwise the rider's tokens spread, with an expired TP bearer spread as empty.
    static const std::vector<Scenario> all = {
        {"bearer reaches every rider of the e-mail, 10 s early",
         P::Strava,
         {{"a@x.org"}, {"b@x.org"}, {"a@x.org"}},
         0,
         [](TRiderList& l, const auto& r) { l.setStravaBearer("tok", 3600, 0, r[0]); },
         {{"", "tok", 3590}, {}, {"", "tok", 3590}},
         true},
        {"a stored lifetime is taken as given; expiresIn is ignored",
         P::TP,
         {{"a@x.org"}, {"a@x.org"}},
         0,
         [](TRiderList& l, const auto& r) { l.setTPBearer("tok", -1, secondsFromStart(86400), r[1]); },
         {{"", "tok", 86400}, {"", "tok", 86400}},
         true},
        {"empty e-mail: only the rider itself",
         P::Strava,
         {{""}, {""}},
         0,
         [](TRiderList& l, const auto& r) { l.setStravaRefreshToken("r1", r[0]); },
         {{"r1"}, {}},
         true},
        {"e-mails differing in case are different accounts",
         P::Polar,
         {{"a@x.org"}, {"A@x.org"}},
         0,
         [](TRiderList& l, const auto& r) { l.setPolarRefreshToken("r1", r[0]); },
         {{"r1"}, {}},
         true},
        {"rider outside the list: only the list's riders of its e-mail",
         P::Wahoo,
         {{"a@x.org", 0, "", "", {}, "", false}, {"a@x.org"}, {"b@x.org"}},
         0,
         [](TRiderList& l, const auto& r) { l.setWahooRefreshToken("r1", r[0]); },
         {{}, {"r1"}, {}},
         true},
        {"an empty refresh token is stored like any other",
         P::Xert,
         {{"a@x.org", 0, "old1"}, {"a@x.org", 0, "old2"}},
         0,
         [](TRiderList& l, const auto& r) { l.setXertRefreshToken("", r[1]); },
         {{""}, {""}},
         true},
        {"borrowing takes the first other rider of the e-mail with the platform",
         P::TP,
         {{"a@x.org"},
          {"a@x.org", 1, "no-bit", "no-bit", 100},
          {"b@x.org", 4, "other-mail", "other-mail", 100},
          {"a@x.org", 4 | 1, "r2", "b2", 200},
          {"a@x.org", 4, "r3", "b3", 300}},
         50,
         [](TRiderList& l, const auto& r) { l.setNewTPTokens(r[0]); },
         {{"r2", "b2", 200},
          {"no-bit", "no-bit", 100},
          {"other-mail", "other-mail", 100},
          {"r2", "b2", 200},
          {"r3", "b3", 300}},
         false},
        {"borrowing from a donor without tokens empties the rider's",
         P::Suunto,
         {{"a@x.org", 0, "mine", "mine", 500}, {"a@x.org", 8192}},
         0,
         [](TRiderList& l, const auto& r) { l.setNewSuuntoTokens(r[0]); },
         {{}, {}},
         false},
        {"borrowing with an empty e-mail changes nothing",
         P::Strava,
         {{""}, {"", 1, "r", "b", 100}},
         0,
         [](TRiderList& l, const auto& r) { l.setNewStravaTokens(r[0]); },
         {{}, {"r", "b", 100}},
         false},
        {"borrowing leaves the further identifier alone",
         P::Athletica,
         {{"a@x.org", 0, "", "", {}, "mine"}, {"a@x.org", 65536, "r", "b", 100, "theirs"}},
         0,
         [](TRiderList& l, const auto& r) { l.setNewAthleticaTokens(r[0]); },
         {{"r", "b", 100, "mine"}, {"r", "b", 100, "theirs"}},
         false},
        {"borrowing an expired bearer keeps it as it is",
         P::Intervals,
         {{"a@x.org"}, {"a@x.org", 128, "athlete", "b", 100}},
         200,
         [](TRiderList& l, const auto& r) { l.setNewIntervalsTokens(r[0]); },
         {{"athlete", "b", 100}, {"athlete", "b", 100}},
         false},
        {"new e-mail: a donor's bearer brings its tokens and identifier",
         P::Coros,
         {{"a@x.org", 0, "mine", "", {}, "my-open"}, {"a@x.org", 0, "r", "b", 100, "open"}},
         0,
         [](TRiderList& l, const auto& r) { l.syncTokenForNewEmail(r[0]); },
         {{"r", "b", 100, "open"}, {"r", "b", 100, "open"}},
         false},
        {"new e-mail: without a donor bearer the rider's tokens spread",
         P::Strava,
         {{"a@x.org", 0, "r", "b", 100}, {"a@x.org", 0, "d"}, {"b@x.org"}, {"a@x.org"}},
         0,
         [](TRiderList& l, const auto& r) { l.syncTokenForNewEmail(r[0]); },
         {{"r", "b", 100}, {"r", "b", 100}, {}, {"r", "b", 100}},
         true},
        {"new e-mail: a spread lifetime of 0 is already expired",
         P::Runalyze,
         {{"a@x.org", 0, "r", "b"}, {"a@x.org"}},
         30,
         [](TRiderList& l, const auto& r) { l.syncTokenForNewEmail(r[0]); },
         {{"r", "b", 20}, {"r", "b", 20}},
         true},
        {"new e-mail: an expired TrainingPeaks bearer spreads as empty",
         P::TP,
         {{"a@x.org", 0, "r", "b", 100}, {"a@x.org"}},
         200,
         [](TRiderList& l, const auto& r) { l.syncTokenForNewEmail(r[0]); },
         {{"r", "", 100}, {"r", "", 100}},
         true},
        {"new e-mail: an expired bearer of another platform spreads unchanged",
         P::Polar,
         {{"a@x.org", 0, "r", "b", 100}, {"a@x.org"}},
         200,
         [](TRiderList& l, const auto& r) { l.syncTokenForNewEmail(r[0]); },
         {{"r", "b", 100}, {"r", "b", 100}},
         true},
        {"new e-mail: spreading carries the Athletica identifier",
         P::Athletica,
         {{"a@x.org", 0, "r", "b", 100, "ath"}, {"a@x.org", 0, "", "", {}, "old"}},
         0,
         [](TRiderList& l, const auto& r) { l.syncTokenForNewEmail(r[0]); },
         {{"r", "b", 100, "ath"}, {"r", "b", 100, "ath"}},
         true},
        {"new e-mail: spreading carries the COROS identifier",
         P::Coros,
         {{"a@x.org", 0, "r", "b", 100, "open"}, {"a@x.org"}},
         0,
         [](TRiderList& l, const auto& r) { l.syncTokenForNewEmail(r[0]); },
         {{"r", "b", 100, "open"}, {"r", "b", 100, "open"}},
         true},
        {"new e-mail: no bearer on either side leaves the platform alone",
         P::Garmin,
         {{"a@x.org", 0, "r"}, {"a@x.org", 0, "d"}},
         0,
         [](TRiderList& l, const auto& r) { l.syncTokenForNewEmail(r[0]); },
         {{"r"}, {"d"}},
         false},
        {"new e-mail: without another rider of the e-mail nothing happens",
         P::Strava,
         {{"a@x.org", 0, "r", "b", 100}, {"b@x.org", 0, "d", "e", 100}},
         0,
         [](TRiderList& l, const auto& r) { l.syncTokenForNewEmail(r[0]); },
         {{"r", "b", 100}, {"d", "e", 100}},
         false},
        {"new e-mail: an empty e-mail matches no other rider",
         P::Strava,
         {{"", 0, "", "", {}}, {"", 0, "d", "e", 100}},
         0,
         [](TRiderList& l, const auto& r) { l.syncTokenForNewEmail(r[0]); },
         {{}, {"d", "e", 100}},
         false},
    };
    return all;
}

}  // namespace

// Runs every scenario on a fresh list and a fresh clock, then checks the flag and each rider's
// tokens.
TEST(PlatformTokenScenarios, SharingBorrowingAndAligning) {
    for (const Scenario& s : scenarios()) {
        SCOPED_TRACE(s.what);
        const TPlatformTokenInfo& info = platformTokenInfo(s.platform);
        // Each scenario gets its own clock, starting at kStart while the riders are built.
        core::FakeClock clock(kStart);
        TRiderList list;
        // Owns the riders kept out of the list, which the list itself never receives.
        std::vector<std::unique_ptr<TRider>> outside;
        std::vector<TRider*> riders;
        for (std::size_t i = 0; i < s.riders.size(); ++i) {
            const RiderRow& row = s.riders[i];
            TRider* rider = nullptr;
            if (row.inList) {
                rider = addRider(list, "R" + std::to_string(i), row.email, row.platforms);
            } else {
                outside.push_back(std::make_unique<TRider>());
                rider = outside.back().get();
                rider->email = row.email;
            }
            // Writes go through the rider's token handle, the same way the tests elsewhere reach a
            // rider's tokens.
            auto tokens = rider->tokens();
            tokens.get()->*info.refreshToken = row.refresh;
            tokens.get()->*info.bearer = row.bearer;
            // A missing lifetime is stored as 0, not as kStart.
            tokens.get()->*info.lifetime = row.lifetime ? secondsFromStart(*row.lifetime) : 0;
            if (info.extraId) tokens.get()->*info.extraId = row.extra;
            riders.push_back(rider);
        }
        // Moved only after setup, so that just the action sees the scenario's moment; the Runalyze
        // case runs at 30 s.
        clock.set(secondsFromStart(s.clockSeconds));
        s.act(list, riders);

        // The flag is atomic, so it is read with load().
        EXPECT_EQ(list.changedPlatformToken.load(), s.changed);
        ASSERT_EQ(riders.size(), s.expected.size());
        for (std::size_t i = 0; i < riders.size(); ++i) {
            SCOPED_TRACE("rider " + std::to_string(i));
            const TPlatformTokenBlock block = riders[i]->tokenSnapshot();
            const Expected& e = s.expected[i];
            EXPECT_EQ(block.*info.refreshToken, e.refresh);
            EXPECT_EQ(block.*info.bearer, e.bearer);
            if (e.lifetime) {
                // Expected lifetimes are turned into moments with secondsFromStart, so they count
                // from kStart; in the Runalyze case the action runs at 30 s and the expected 20 is
                // kStart plus 20 s, ten seconds before the action.
                EXPECT_NEAR(block.*info.lifetime, secondsFromStart(*e.lifetime), 1e-9);
            } else {
                EXPECT_EQ(block.*info.lifetime, 0);
            }
            if (info.extraId) {
                EXPECT_EQ(block.*info.extraId, e.extra);
            }
            // Other platforms stay untouched.
            for (const TPlatformTokenInfo& other : platformTokenTable()) {
                // Setup filled only the scenario's platform, so any non-empty value on another
                // platform was written by the action.
                if (other.platform == s.platform) continue;
                EXPECT_EQ(block.*other.refreshToken, "") << other.stem;
                EXPECT_EQ(block.*other.bearer, "") << other.stem;
            }
        }
    }
}

// A bearer is handed out only while now lies strictly before its lifetime, and reading it never
// clears the stored value.
TEST(PlatformTokenExpiry, BearerIsHandedOutOnlyBeforeItsLifetime) {
    struct Case {
        const char* what;
        std::string bearer;
        std::optional<double> lifetime;  // seconds from kStart
        double askAt;                    // seconds from kStart
        bool handedOut;
    };
    // At 99.999 s the bearer is valid; at exactly 100 s it is not; lifetime 0 is never valid; an
    // empty bearer yields empty whatever its lifetime.
    const Case cases[] = {
        {"valid", "b", 100, 99.999, true},
        {"lifetime equals now", "b", 100, 100, false},
        {"after the lifetime", "b", 100, 101, false},
        {"no lifetime", "b", {}, 0, false},
        {"empty bearer with a future lifetime", "", 100, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core::FakeClock clock(secondsFromStart(c.askAt));
        TRider rider;
        // The member is xertPlatformBearerLifeTime with a capital T, matching the table's field
        // name for Xert.
        rider.tokens()->xertPlatformBearer = c.bearer;
        rider.tokens()->xertPlatformBearerLifeTime = c.lifetime ? secondsFromStart(*c.lifetime) : 0;
        EXPECT_EQ(rider.getXertBearer(), c.handedOut ? c.bearer : "");
        // An expired bearer stays stored.
        EXPECT_EQ(rider.tokens()->xertPlatformBearer, c.bearer);
    }
}

// A bearer set with expiresIn stays valid for expiresIn minus ten seconds, and stops being handed
// out at exactly that moment.
TEST(PlatformTokenExpiry, FreshBearerExpiresTenSecondsBeforeThePlatformLimit) {
    struct Case {
        std::int32_t expiresIn;
        double validForSeconds;  // <= 0: never handed out
    };
    // 10 and 5 give lifetimes at or before now and are never handed out; 11 is valid for one
    // second; 3600 for 3590 seconds.
    const Case cases[] = {{10, 0}, {5, 0}, {11, 1}, {3600, 3590}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expiresIn);
        core::FakeClock clock(kStart);
        TRiderList list;
        TRider* rider = addRider(list, "A", "a@x.org");
        list.setGarminBearer("b", c.expiresIn, 0, rider);
        if (c.validForSeconds <= 0) {
            EXPECT_EQ(rider->getGarminBearer(), "");
            continue;
        }
        EXPECT_EQ(rider->getGarminBearer(), "b");
        // One millisecond before the end of validity the bearer is still given; the next
        // millisecond reaches the lifetime and it is not.
        clock.advanceMs(static_cast<std::int64_t>(c.validForSeconds * 1000) - 1);
        EXPECT_EQ(rider->getGarminBearer(), "b");
        clock.advanceMs(1);
        EXPECT_EQ(rider->getGarminBearer(), "");
    }
}

// ---- Log lines -----------------------------------------------------------------

namespace {

// The texts of the info lines captured since the last call.
std::vector<std::string> infoTexts(testsupport::LogCapture& log) {
    // Keeps only the text after the " INFO " marker, whose six characters are skipped.
    std::vector<std::string> texts;
    for (const std::string& line : log.lines()) {
        const auto pos = line.find(" INFO ");
        if (pos != std::string::npos) texts.push_back(line.substr(pos + 6));
    }
    return texts;
}

}  // namespace

// Strava operations log one line per rider of the e-mail, in list order, with the token masked;
// nothing else here logs.
TEST(PlatformTokenLog, StravaNamesEachRiderAndMasksTheToken) {
    testsupport::LogCapture log(1);
    core::FakeClock clock(kStart);
    TRiderList list;
    // Anna and Carl share an e-mail, so each Strava write reaches both and logs twice, while Bert
    // is never named.
    TRider* a = addRider(list, "Anna", "a@x.org");
    addRider(list, "Bert", "b@x.org");
    addRider(list, "Carl", "a@x.org");
    const std::string bearer = "bearer-0123456789abcdef";
    const std::string refresh = "refresh-fedcba9876543210";

    list.setStravaBearer(bearer, 3600, 0, a);
    EXPECT_EQ(infoTexts(log), (std::vector<std::string>{
                                  "setStravaBearer for Anna/a@x.org: " + core::maskSecret(bearer),
                                  "setStravaBearer for Carl/a@x.org: " + core::maskSecret(bearer),
                              }));
    list.setStravaRefreshToken(refresh, a);
    // The refresh-token line is written as "setRefreshToken", without the platform name.
    EXPECT_EQ(infoTexts(log), (std::vector<std::string>{
                                  "setRefreshToken for Anna/a@x.org: " + core::maskSecret(refresh),
                                  "setRefreshToken for Carl/a@x.org: " + core::maskSecret(refresh),
                              }));
    // The masked form must not contain the whole secret.
    EXPECT_EQ(core::maskSecret(bearer).find(bearer), std::string::npos);

    // No other platform and no other token operation logs.
    list.setTPBearer(bearer, 3600, 0, a);
    list.setTPRefreshToken(refresh, a);
    list.setIntervalsAthletToken(refresh, a);
    // No rider here has the Strava bit, so borrowing finds no donor and Anna keeps her bearer, as
    // checked next.
    list.setNewStravaTokens(a);
    // Carl already holds the same tokens, so the sync has nothing to spread.
    list.syncTokenForNewEmail(a);
    EXPECT_EQ(a->getStravaBearer(), bearer);
    const std::vector<std::string> rest = infoTexts(log);
    for (const std::string& line : rest) {
        EXPECT_EQ(line.find(bearer), std::string::npos) << line;
        EXPECT_EQ(line.find(refresh), std::string::npos) << line;
    }
    // Besides the per-line check above, no info line at all may have been logged.
    EXPECT_TRUE(rest.empty());
}

// ---- Several threads ---------------------------------------------------------------

TEST(PlatformTokenThreads, BearerAndLifetimeAreAlwaysSeenTogether) {
    // Both riders share an e-mail, so each write reaches both of them.
    TRiderList list;
    TRider* a = addRider(list, "A", "a@x.org");
    TRider* b = addRider(list, "B", "a@x.org");
    std::atomic<bool> stop{false};
    // Counts snapshots whose lifetime does not match their bearer.
    std::atomic<int> torn{0};
    // Bearer "b<k>" is always stored with lifetime kStart + k.
    auto writer = [&](int offset) {
        for (int k = offset; k < offset + 2000; ++k) {
            // expiresIn is 0 and the lifetime is given, so the result does not depend on the
            // clock; the two writers use disjoint ranges of k, so the number in the bearer names
            // one write.
            list.setWahooBearer("b" + std::to_string(k), 0, kStart + k, k % 2 ? a : b);
        }
    };
    auto reader = [&](TRider* rider) {
        while (!stop) {
            const TPlatformTokenBlock block = rider->tokenSnapshot();
            // Skips snapshots taken before any write has reached this rider.
            if (block.wahooPlatformBearer.empty()) continue;
            const int k = std::stoi(block.wahooPlatformBearer.substr(1));
            // A mismatch means the bearer of one write was read with the lifetime of another.
            if (block.wahooPlatformBearerLifetime != kStart + k) ++torn;
        }
    };
    std::thread r1(reader, a);
    std::thread r2(reader, b);
    std::thread w1(writer, 0);
    std::thread w2(writer, 100000);
    w1.join();
    w2.join();
    // Readers stop only after both writers have finished.
    stop = true;
    r1.join();
    r2.join();
    EXPECT_EQ(torn.load(), 0);
    // Both riders share the e-mail, so they end with the same pair.
    EXPECT_EQ(a->tokenSnapshot().wahooPlatformBearer, b->tokenSnapshot().wahooPlatformBearer);
    EXPECT_TRUE(list.changedPlatformToken);
}
