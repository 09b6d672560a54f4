// The monthly profile refresh at start-up on a prepared home: the riders are written to the
// cloud store, and the page changes that follow save the riders file without losing the
// stored device IDs of devices this window has not found yet.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/Clock.h"
#include "core/StringUtilsDate.h"
#include "mainform/cloud/CloudStorePart.h"
#include "mainform/cloud/ContentCloud.h"
#include "mainform/intake/RiderDeviceText.h"
#include "sensors/Device.h"
#include "model/Rider.h"
#include "online/cloud/CloudStore.h"
#include "tests/mainform/run/RunFixture.h"
#include "tests/mainform/shell/StartUpFixture.h"
#include "BuildPaths.h"

namespace {

namespace oc = online::cloud;

class StartUpProfileRefresh : public StartUpFixture {
protected:
    // Serves the cloud components' answers until all are answered.
    void pump() {
        CloudStorePart& c = cloudStore(form->contentCloud);
        for (int i = 0; i < 500; ++i) {
            c.waitIdle();
            if (ui::App::instance().runPending() > 0) continue;
            c.waitIdle();
            if (ui::App::instance().runPending() == 0) return;
        }
        ADD_FAILURE() << "the cloud answers did not end";
    }
    static int lastMonth() {
        int y = 0, m = 0, d = 0;
        core::decodeDate(core::Clock::now(), y, m, d);
        return m == 1 ? 12 : m - 1;
    }
    std::vector<oc::CloudRow> riderRows() {
        oc::CloudStoreConfig c;
        c.sqliteFile = data + "PedalzonCloud.db";
        c.user = "anna";
        auto s = oc::makeCloudStore(c);
        std::string error;
        EXPECT_EQ(s->connect(error), oc::ConnectResult::connected) << error;
        std::vector<oc::CloudRow> out;
        EXPECT_TRUE(s->query("PedalzonRider", {}, {}, out).success);
        return out;
    }
};

TEST_F(StartUpProfileRefresh, NewMonthWritesTheProfilesAndPageChangesKeepAbsentDevices) {
    runtest::Log log;
    prepareStart();
    // Rider 1 names six devices the window does not know; neither rider has a cloud row yet.
    std::string riders = testsupport::readFile(std::string(PEDALZON_TEST_DATA) + "/riders/two-riders.pzcc");
    riders.erase(riders.find("<dbID2>"), std::string("<dbID2>db-4711</dbID2>").size());
    ASSERT_EQ(riders.find("<dbID2>"), std::string::npos);
    testsupport::writeFile(data + "Pedalzon.pzcc", riders);
    writeSettings({{"LastRiderWriteMonth", std::to_string(lastMonth())},
                   {"CloudUser", "anna"},
                   {"CloudSQLiteFile", data + "PedalzonCloud.db"}});
    TPedalzonF& f = makeForm();
    f.FormActivate();
    pump();
    EXPECT_TRUE(log.has("Need to refresh RiderInfo"));
    EXPECT_EQ(log.count("csRiderDSInsert ("), 2);
    EXPECT_EQ(riderRows().size(), 2u);
    ASSERT_NE(f.riderList, nullptr);
    TRider* first = f.riderList->getRider("{0C6B3A5E-1F7D-4E0A-9B2C-5D8E7F6A1B2C}");
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->dbID.empty());

    // Two page changes: each saves the riders file (the new row ids marked it changed) and
    // writes the marked riders again.
    for (int tab : {1, 0}) {
        f.TabControl->setTabIndex(tab);
        f.tabControlChange(nullptr);
        pump();
    }
    EXPECT_TRUE(log.has("Save Connections"));
    EXPECT_EQ(riderRows().size(), 2u);

    TRiderList saved;
    ASSERT_EQ(saved.read(data + "Pedalzon.pzcc", data, f.myFormatSettings, true), "");
    const TRider* back = saved.getRider("{0C6B3A5E-1F7D-4E0A-9B2C-5D8E7F6A1B2C}");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->dbID, first->dbID);
    EXPECT_EQ(back->bpmDeviceID, "HRM Pro [C1:22:33:44:55:66]");
    EXPECT_EQ(back->rpmDeviceID, "Cadence [D1:22:33:44:55:66]");
    EXPECT_EQ(back->rpm2ndDeviceID, "Cadence 2 [D2:22:33:44:55:66]");
    EXPECT_EQ(back->powerDeviceID, "Pedals [E1:22:33:44:55:66]");
    EXPECT_EQ(back->power2ndDeviceID, "Crank [E2:22:33:44:55:66]");
    EXPECT_EQ(back->trainerDeviceID, "Smart Trainer [F1:22:33:44:55:66]");
}

// A slot that showed a known device and was emptied on the page drops it; a slot that could
// not show its stored device keeps it.
TEST_F(StartUpProfileRefresh, EmptiedSlotOfAKnownDeviceDropsIt) {
    prepareStart();
    std::filesystem::copy_file(std::string(PEDALZON_TEST_DATA) + "/riders/two-riders.pzcc", data + "Pedalzon.pzcc");
    writeSettings({{"CloudSQLiteFile", data + "PedalzonCloud.db"}});
    TPedalzonF& f = makeForm();
    f.FormActivate();
    pump();
    TRider* rider = f.connections.rider1;
    ASSERT_NE(rider, nullptr);
    // The trainer is found; the page shows it.
    f.deviceList->add(new TDevice(TDeviceType::TRAINER, rider->trainerDeviceID, ""));
    ASSERT_FALSE(riderDeviceText(f, TDeviceType::TRAINER, rider->trainerDeviceID).empty());
    EXPECT_TRUE(riderDeviceText(f, TDeviceType::HEARTBEAT, rider->bpmDeviceID).empty());
    f.sensorIntake.displayRider(rider, 0);
    ASSERT_EQ(f.connections.currentText("lConnectionsTrainer1"), rider->trainerDeviceID);
    f.updateLabelList->addNewElement(f.findChild("lConnectionsTrainer1"), "");
    f.updateLabelList->addNewElement(f.findChild("lConnectionsBPM1"), "");
    f.connections.btConnectionsSaveClick(nullptr);
    EXPECT_EQ(rider->trainerDeviceID, "");
    EXPECT_EQ(rider->bpmDeviceID, "HRM Pro [C1:22:33:44:55:66]");
}

}  // namespace
