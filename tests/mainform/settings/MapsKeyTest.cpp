/*
 * Checks the commands typed into the map-key settings field on a fully started main window.
 * started() writes a stored key, starts the form and adds two riders holding tokens for every
 * platform; enter() types text and runs the field's exit handler with the field as sender. Each
 * test then reads what the handler changed: the sensor test mode, the test flags and their saved
 * value, platform logins and cloud ids, or the map provider. Sensor test mode lives in static
 * state that outlives the form, so TearDown resets it for the next test.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/Clock.h"
#include "core/ConfigUtils.h"
#include "core/Crypt.h"
#include "mainform/settings/SettingsSave.h"
#include "mainform/shell/ShellControls.h"
#include "model/PlatformTokens.h"
#include "model/Rider.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLETrainer.h"
#include "tests/mainform/shell/StartUpFixture.h"

using testsupport::LogCapture;

namespace {

class MapsKeyTest : public StartUpFixture {
protected:
    void TearDown() override {
        TBluetoothLEPowerDecoder::resetTestMode();
        trainerTestMode = false;
        StartUpFixture::TearDown();
    }

    // The rider-save button is replaced by a counter. Every token gets a lifetime of now + 1, so
    // nothing is reset before a command runs. configChanged is cleared so tests see only their own
    // marks.
    TPedalzonF& started() {
        writeSettings({{"GMapsKey", "stored-key-123456"}});
        prepareStart();
        TPedalzonF& f = makeForm();
        f.FormActivate();
        f.connections.btConnectionsSaveClick = [this](ui::Control*) { ++riderSaves; };
        for (int i = 0; i < 2; ++i) {
            auto* rider = new TRider();
            rider->name = "Rider " + std::to_string(i);
            rider->dbID = "db" + std::to_string(i);
            rider->platformZonesStr = "zones";
            {
                auto tokens = rider->tokens();
                // The table's member pointers fill each platform's fields, and extraId is filled
                // only for platforms whose entry has one.
                for (const TPlatformTokenInfo& info : platformTokenTable()) {
                    (*tokens).*info.refreshToken = "refresh";
                    (*tokens).*info.bearer = "bearer";
                    (*tokens).*info.lifetime = core::Clock::now() + 1;
                    if (info.extraId) (*tokens).*info.extraId = "id";
                }
            }
            f.riderList->add(rider);
        }
        f.configChanged.clear();
        return f;
    }

    // Types the text into the field and leaves it.
    void enter(TPedalzonF& f, const std::string& text) {
        auto& field = control<ui::Control>("eConfigGMapsKey");
        mainform::setTextOf(&field, text);
        f.settingsHelp.eConfigGMapsKeyExit(&field);
    }

    // The platforms whose tokens are gone for every rider.
    std::vector<std::string> resetPlatforms(TPedalzonF& f) {
        std::vector<std::string> names;
        for (const TPlatformTokenInfo& info : platformTokenTable()) {
            // all starts true and is and-ed over the riders, so a platform counts as reset only
            // when its tokens are gone for every rider.
            bool all = true;
            for (TRider* rider : *f.riderList) {
                auto tokens = rider->tokens();
                all = all && ((*tokens).*info.bearer).empty() && ((*tokens).*info.refreshToken).empty() &&
                      (*tokens).*info.lifetime < core::Clock::now() - 500.0 / 86400.0;
            }
            if (all) names.emplace_back(info.platformName);
        }
        return names;
    }

    int riderSaves = 0;
};

TEST_F(MapsKeyTest, SensorTestModeCommands) {
    TPedalzonF& f = started();
    const struct {
        const char* text;
        bool on;
        int watt, wattSpread, rpm, rpmSpread;
        const char* fieldAfter;
        const char* log;
    } cases[] = {
        {"fake/150", true, 150, 20, 70, 10, "stored-key-123456", "Activate/change BluetoothLEPower.testMode fake/150"},
        {"fake/x/30", true, 150, 30, 70, 10, "stored-key-123456", "Activate/change BluetoothLEPower.testMode"},
        {"FAKE/1/2/3/4", true, 1, 2, 3, 4, "stored-key-123456", "testMode FAKE/1/2/3/4"},
        {"fake/99999999999/7", true, 1, 7, 3, 4, "stored-key-123456", "Activate/change"},
        {"nofake", false, 1, 7, 3, 4, "", "Deactivate BluetoothLEPower.testMode"},
    };
    // The cases run in order on one form, so values carry over. "fake/x/30" keeps 150 watts and
    // changes only the spread, the oversized number leaves the watts at 1 and still takes 7, and
    // "nofake" switches off and empties the field while leaving the numbers as they were.
    for (const auto& c : cases) {
        LogCapture log;
        enter(f, c.text);
        EXPECT_EQ(TBluetoothLEPowerDecoder::testMode.load(), c.on) << c.text;
        EXPECT_EQ(trainerTestMode.load(), c.on) << c.text;
        EXPECT_EQ(TBluetoothLEPowerDecoder::testBaseWatt, c.watt) << c.text;
        EXPECT_EQ(TBluetoothLEPowerDecoder::testWattSpread, c.wattSpread) << c.text;
        EXPECT_EQ(TBluetoothLEPowerDecoder::testBaseRPM, c.rpm) << c.text;
        EXPECT_EQ(TBluetoothLEPowerDecoder::testRPMSpread, c.rpmSpread) << c.text;
        EXPECT_EQ(mainform::textOf(&control<ui::Control>("eConfigGMapsKey")), c.fieldAfter) << c.text;
        EXPECT_TRUE(log.contains(c.log)) << c.text;
    }
    // The emptied field saves no key: the map services take the built-in one.
    f.settingsHelp.configSaveEnabled(1);
    f.settingsHelp.btConfigSaveClick(nullptr);
    TConfigList saved;
    saved.read(data + "Pedalzon.pdzc");
    EXPECT_EQ(saved.getStringValue("GMapsKey", "absent"), "absent");
}

TEST_F(MapsKeyTest, TestSettingsCommandSetsTheFlagsAndMarksTheSave) {
    TPedalzonF& f = started();
    const struct {
        const char* text;
        bool t1, t2, t3;
        int t4;
        const char* stored;
    } cases[] = {
        {"tick/true", true, false, false, 5, "tick/true/false/false/5"},
        {"tick/x/x/true/50", false, false, true, 50, "tick/false/false/true/50"},
        {"TICK/false/TRUE/x/abc", false, true, false, 50, "tick/false/true/false/50"},
        {"tick", false, false, false, 50, ""},
    };
    for (const auto& c : cases) {
        f.configChanged.clear();
        enter(f, c.text);
        EXPECT_EQ(f.test1, c.t1) << c.text;
        EXPECT_EQ(f.test2, c.t2) << c.text;
        EXPECT_EQ(f.test3, c.t3) << c.text;
        EXPECT_EQ(f.test4, c.t4) << c.text;
        EXPECT_EQ(f.configChanged, (std::set<int>{1})) << c.text;
        EXPECT_EQ(mainform::textOf(&control<ui::Control>("eConfigGMapsKey")), "stored-key-123456");
        f.settingsHelp.btConfigSaveClick(nullptr);
        TConfigList saved;
        saved.read(data + "Pedalzon.pdzc");
        EXPECT_EQ(saved.getStringValue("TestValue", ""), c.stored) << c.text;
    }
}

TEST_F(MapsKeyTest, ResetCommandsClearLoginsAndCloudIds) {
    const struct {
        const char* text;
        std::vector<std::string> reset;
        bool dbIdsCleared;
    } cases[] = {
        {"garmin", {"Garmin Connect"}, false},
        {"xert strava", {"Strava"}, false},
        {"please reset intervals", {"Intervals"}, false},
        {"cloudid", {}, true},
    };
    // Each case builds a fresh form, so resets from one case cannot show up in the next. Only the
    // named platform is reset, even in "xert strava", and "cloudid" clears the database ids but no
    // tokens.
    for (const auto& c : cases) {
        TPedalzonF& f = started();
        riderSaves = 0;
        enter(f, c.text);
        EXPECT_EQ(riderSaves, 1) << c.text;
        EXPECT_EQ(resetPlatforms(f), c.reset) << c.text;
        for (TRider* rider : *f.riderList) EXPECT_EQ(rider->dbID.empty(), c.dbIdsCleared) << c.text;
        EXPECT_EQ(mainform::textOf(&control<ui::Control>("eConfigGMapsKey")), "stored-key-123456") << c.text;
        EXPECT_TRUE(f.riderList->changedPlatformToken) << c.text;
        // The form is dropped so the next started() builds a new one.
        form.reset();
    }
}

TEST_F(MapsKeyTest, AllResetsEveryPlatformWithOneSave) {
    TPedalzonF& f = started();
    enter(f, "all");
    EXPECT_EQ(riderSaves, 1);
    // Every platform in the table is reset, yet the riders are saved only once.
    EXPECT_EQ(resetPlatforms(f).size(), platformTokenTable().size());
    // The zones text goes with the planning platforms.
    for (TRider* rider : *f.riderList) EXPECT_TRUE(rider->platformZonesStr.empty());
}

TEST_F(MapsKeyTest, MapKeyChoosesTheProviderAndLogsSecretsMasked) {
    TPedalzonF& f = started();
    const std::string longKey = "AbCdEfGhIjKlMnOpQrStUvWxYz0123456789";
    const struct {
        std::string text;
        bool osm;
        std::string log;
    } cases[] = {
        {"osm", true, "Choose Map implementation: osm true/false"},
        {"OSM", true, "Choose Map implementation: OSM true/false"},
        {"googlemaps", false, "Choose Map implementation: googlemaps false/true"},
        {longKey, false, "Choose Map implementation: " + core::maskSecret(longKey) + " false/true"},
    };
    // Only "osm", in any letter case, selects the open map, and any other text selects Google. The
    // logged key is masked, and the full key must never appear in the log.
    for (const auto& c : cases) {
        LogCapture log;
        f.configChanged.clear();
        enter(f, c.text);
        EXPECT_EQ(f.rideDisplay.allowOSMap, c.osm) << c.text;
        EXPECT_EQ(f.rideDisplay.allowGMap, !c.osm) << c.text;
        const std::string lines = log.text();
        EXPECT_NE(lines.find(c.log), std::string::npos) << c.text << "\n" << lines;
        EXPECT_EQ(f.configChanged, (std::set<int>{1})) << c.text;
        EXPECT_EQ(lines.find(longKey), std::string::npos) << "key in clear";
    }
    // Without a sender (the start-up) nothing is marked; an empty field changes no flag.
    f.configChanged.clear();
    mainform::setTextOf(&control<ui::Control>("eConfigGMapsKey"), "  ");
    f.settingsHelp.eConfigGMapsKeyExit(nullptr);
    EXPECT_TRUE(f.configChanged.empty());
    EXPECT_FALSE(f.rideDisplay.allowOSMap);
}

TEST_F(MapsKeyTest, BeforeTheStartEndsOnlyTheMapIsChosen) {
    TPedalzonF& f = started();
    // Until the start has finished, every command is ignored and stays as plain text in the field,
    // and Google maps stays allowed.
    f.finishedFormActivated = false;
    for (const char* text : {"fake/200", "garmin", "all", "cloudid"}) {
        riderSaves = 0;
        enter(f, text);
        EXPECT_FALSE(TBluetoothLEPowerDecoder::testMode) << text;
        EXPECT_EQ(riderSaves, 0) << text;
        EXPECT_TRUE(resetPlatforms(f).empty()) << text;
        EXPECT_TRUE(f.rideDisplay.allowGMap) << text;
        EXPECT_EQ(mainform::textOf(&control<ui::Control>("eConfigGMapsKey")), text);
    }
}

}  // namespace
