/*
 * Checks btConnectionsSaveClick: how the typed rider fields are parsed into the page's riders, and
 * how riders and devices are written to Pedalzon.pzcc in the program-data folder and read back. It
 * also covers the second save, an unwritable folder, concurrent save requests, and a power meter
 * without a weight. Each test fills edits, labels and check boxes through the helpers, calls
 * save(), then checks the riders, the file, the status label, the save button, and any question or
 * notice taken from form->questions. The inConnectionsSave flag lets only one save run at a time;
 * one test sets it by hand.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "core/FormatSettings.h"
#include "mainform/connections/Connections.h"
#include "tests/mainform/connections/ConnectionsFixture.h"
#include "BuildPaths.h"

namespace {

class ConnectionsSave : public ConnectionsFixture {
protected:
    // Adds a rider with only its ID set; the page's fields supply the rest at save time.
    TRider* addRider(const std::string& id) {
        auto* rider = new TRider();
        rider->riderID = id;
        form->riderList->add(rider);
        return rider;
    }
    void type(const char* edit, const std::string& text) { control<ui::Edit>(edit).setText(text); }
    // Passes no sender.
    void save() { form->connections.btConnectionsSaveClick(nullptr); }
    std::string file() { return form->programDataDirectory + "Pedalzon.pzcc"; }
    std::string read(const std::string& path) { return testsupport::readFile(path); }
};

TEST_F(ConnectionsSave, WritesTheGoldenFileWithTheSecondRiderMovingFirst) {
    // Non-metric input, so the typed height 71 is converted.
    form->metricSystem = false;
    // Values already in the connection list; the golden comparison fixes what the save does with
    // them.
    form->connectionList.storeStringValue("LastRide", "x");
    form->connectionList.storeStringValue("Rider2", "old");
    // Manufacturer entries whose text contains ; and |, written out as the golden file records.
    manager->manufacturerList->set("5A:17:00:00:00:02", "Power;Maker|One");
    manager->manufacturerList->set("5A:17:00:00:00:01", "Trainer Maker");
    addDevice(TDeviceType::TRAINER, "SIM Trainer [5A:17:00:00:00:01]")->hasTrainerServiceStandard = true;
    addDevice(TDeviceType::POWER, "SIM Power [5A:17:00:00:00:02]");
    form->connections.rider1 = addRider("{00000000-0000-0000-0000-00000000000A}");
    form->connections.rider2 = addRider("{00000000-0000-0000-0000-00000000000B}");
    check("cbConnectionsRider1", true);
    check("cbConnectionsRider2", true);
    check("cbConnectionsTrainer2", true);
    check("cbConnectionsPower2", true);
    setLabel("lConnectionsTrainer2", "SIM Trainer [5A:17:00:00:00:01]");
    setLabel("lConnectionsPower2", "SIM Power [5A:17:00:00:00:02]");
    control<ui::ComboEdit>("eConnectionsTrainer2").text = "SIM Trainer";
    control<ui::ComboEdit>("eConnectionsPower2").text = "SIM Power";
    // The [PID:3122] suffix becomes fitProductId and is cut from the name, both in the rider and
    // in the edit.
    type("eConnectionsRider2", "Rider A [PID:3122]");
    type("eConnectionsEmail2", "Rider.A@Example.org");
    // A comma as decimal separator: 72,5 is read as 725.
    type("eConnectionsWeight2", "72,5");
    type("eConnectionsHeight2", "71");
    type("eConnectionsFTP2", "250");
    type("eConnectionsMaxBPM2", "185");
    save();
    EXPECT_TRUE(form->connections.lastSaveError.empty()) << form->connections.lastSaveError;
    EXPECT_EQ(form->connections.rider2->fitProductId, 3122);
    EXPECT_EQ(form->connections.rider2->name, "Rider A");
    EXPECT_EQ(control<ui::Edit>("eConnectionsRider2").text, "Rider A");
    // 71 in non-metric mode gives 1803, matching 71 × 25.4 = 1803.4 without the fraction; 180 in
    // metric mode gives 1800 in a later test.
    EXPECT_EQ(form->connections.rider2->getHeight(0), 1803);
    EXPECT_EQ(form->connections.rider2->getWeight(0), 725);
    // Compared byte for byte with the stored golden file.
    EXPECT_EQ(read(file()), read(std::string(PEDALZON_TEST_DATA) + "/mainform/connections-golden.pzcc"));
    EXPECT_EQ(caption("lConnectionsStatus"), "Saved connections.");
    EXPECT_FALSE(control<ui::Control>("btConnectionsSave").enabled);

    // Read back.
    TDeviceList devices;
    // read returns an empty string on success.
    EXPECT_EQ(devices.read(file(), form->myFormatSettings), "");
    ASSERT_EQ(devices.count(), 2);
    // Looked up by bare identifier; its description comes back as the combo text SIM Trainer.
    const TDevice* trainer = devices.getDevice(TDeviceType::TRAINER, "5A:17:00:00:00:01", true);
    ASSERT_NE(trainer, nullptr);
    EXPECT_EQ(trainer->deviceDescription, "SIM Trainer");
    EXPECT_TRUE(trainer->hasTrainerServiceStandard);
    TRiderList riders;
    EXPECT_EQ(riders.read(file(), form->programDataDirectory, form->myFormatSettings, true), "");
    // One rider comes back: the second, which is now stored as Rider1.
    ASSERT_EQ(riders.count(), 1);
    EXPECT_EQ(riders.items(0)->name, "Rider A");
    EXPECT_EQ(riders.items(0)->trainerDeviceID, "SIM Trainer [5A:17:00:00:00:01]");
    EXPECT_EQ(riders.items(0)->fitProductId, 3122);
    TConfigList list;
    list.read(file());
    EXPECT_EQ(list.getStringValue("Rider1", ""), "{00000000-0000-0000-0000-00000000000B}");
    // RiderOne carries the moved rider's own check box, which was on; RiderTwo is false.
    EXPECT_EQ(list.getStringValue("RiderOne", ""), "true");
    EXPECT_EQ(list.getStringValue("RiderTwo", ""), "false");
}

TEST_F(ConnectionsSave, ProductIdOfTheRiderName) {
    struct Case {
        const char* typed;
        const char* name;
        int productId;
    };
    // One rider serves all cases, so a rejected suffix leaves the earlier product ID 3122 in
    // place.
    auto* rider = addRider("{R1}");
    form->connections.rider1 = rider;
    // Non-digit, too large or empty IDs leave the typed text whole as the name. A missing closing
    // bracket is accepted and the name trimmed, giving D and 7.
    for (const Case& c : {Case{"Rider A [PID:3122]", "Rider A", 3122}, Case{"Rider A [PID:x1]", "Rider A [PID:x1]", 3122},
                          Case{"B [PID:99999999999]", "B [PID:99999999999]", 3122}, Case{"C [PID:]", "C [PID:]", 3122},
                          Case{" D  [PID:7", "D", 7}}) {
        type("eConnectionsRider1", c.typed);
        save();
        EXPECT_EQ(rider->name, c.name) << c.typed;
        EXPECT_EQ(rider->fitProductId, c.productId) << c.typed;
    }
}

TEST_F(ConnectionsSave, EmptyRiderIsStoredEmptyAndMetricHeight) {
    form->connections.rider1 = addRider("{R1}");
    form->connections.rider2 = addRider("{R2}");
    // Rider 1's box is on but its name is empty; rider 2's box stays off.
    check("cbConnectionsRider1", true);
    type("eConnectionsRider2", "Ben");
    type("eConnectionsHeight2", "180");
    save();
    // Metric mode: 180 gives 1800.
    EXPECT_EQ(form->connections.rider2->getHeight(0), 1800);
    EXPECT_EQ(form->connectionList.getStringValue("Rider1", "?"), "{R2}");
    // Rider 1 empty: rider 2 moves first, with its own check box state (off).
    EXPECT_EQ(form->connectionList.getStringValue("RiderOne", "?"), "false");
    // With no entries, the manufacturer list is still written, with an empty value.
    EXPECT_NE(read(file()).find("<ConfigEntry key=\"ManufacturerList\" value=\"\"/>"), std::string::npos);
}

TEST_F(ConnectionsSave, FileModeAndBackupOnTheSecondSave) {
    form->connections.rider1 = addRider("{R1}");
    type("eConnectionsRider1", "Anna");
    save();
    struct stat st {};
    ASSERT_EQ(::stat(file().c_str(), &st), 0);
    // Only the owner may read and write the file: 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600);
    EXPECT_FALSE(std::filesystem::exists(file() + ".bak"));
    const std::string first = read(file());
    type("eConnectionsRider1", "Anna B");
    save();
    // The second save copies the first file's content to .bak before writing the new one.
    EXPECT_EQ(read(file() + ".bak"), first);
    EXPECT_NE(read(file()), first);
}

TEST_F(ConnectionsSave, UnwritableFolderReportsTheErrorWithThePath) {
    // A folder below a plain file cannot be written, whoever runs the test.
    const std::string blocker = form->programDataDirectory + "blocker";
    testsupport::writeFile(blocker, "x");
    form->programDataDirectory = blocker + "/";
    form->connections.rider1 = addRider("{R1}");
    type("eConnectionsRider1", "Anna");
    setLabel("lConnectionsStatus", "before");
    // Enabled beforehand, to show that a failed save also disables it.
    control<ui::Control>("btConnectionsSave").enabled = true;
    save();
    EXPECT_FALSE(form->connections.lastSaveError.empty());
    const auto notice = form->questions.takeNotice();
    ASSERT_TRUE(notice);
    // The notice starts with the message, a |, the full file path and another |.
    EXPECT_EQ(notice->rfind("Pedalzon can´t write configuration file. Please check permissions for:|" + blocker +
                                "/Pedalzon.pzcc|",
                            0),
              0u)
        << *notice;
    // The status label keeps its old text on failure.
    EXPECT_EQ(caption("lConnectionsStatus"), "before");
    EXPECT_FALSE(control<ui::Control>("btConnectionsSave").enabled);
    EXPECT_TRUE(hasLineStarting("can´t write user-profile-config: "));
    // The flag is free again: the next save runs.
    form->programDataDirectory = blocker.substr(0, blocker.size() - 7);
    save();
    EXPECT_TRUE(form->connections.lastSaveError.empty());
}

TEST_F(ConnectionsSave, RequestDuringASaveIsQueuedAndAnotherThreadSavesOnTheUiThread) {
    form->connections.rider1 = addRider("{R1}");
    type("eConnectionsRider1", "Anna");
    // A save in progress: a UI-thread request waits in the queue instead of sleeping.
    ASSERT_FALSE(form->connections.inConnectionsSave.test_and_set());
    save();
    EXPECT_TRUE(hasLine("Wait for other save connections"));
    EXPECT_FALSE(std::filesystem::exists(file()));
    // Clearing the flag and pumping messages runs the queued save, which writes the file.
    form->connections.inConnectionsSave.clear();
    ui::App::instance().processMessages();
    EXPECT_TRUE(std::filesystem::exists(file()));

    // A save asked on another thread runs on the UI thread while the UI thread saves too.
    std::atomic<bool> done{false};
    // The worker's save runs while this thread saves too; this thread then pumps messages until
    // the worker returns.
    std::thread worker([&] {
        form->connections.btConnectionsSaveClick(nullptr);
        done = true;
    });
    save();
    while (!done) ui::App::instance().processMessages();
    worker.join();
    ui::App::instance().processMessages();
    // false here shows that every save released the flag; clear undoes this check's own set.
    EXPECT_FALSE(form->connections.inConnectionsSave.test_and_set());
    form->connections.inConnectionsSave.clear();
}

TEST_F(ConnectionsSave, PowerMeterWithoutWeightWarnsOnceForABikeRider) {
    auto* rider = addRider("{R1}");
    form->connections.rider1 = rider;
    check("cbConnectionsPower1", true);
    // A power meter on rider 1, with no weight typed.
    setLabel("lConnectionsPower1", "SIM Power [5A:17:00:00:00:02]");
    type("eConnectionsRider1", "Anna");
    save();
    auto question = form->questions.takeQuestion();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->yes, 117);
    EXPECT_EQ(question->text.rfind("Anna: You have configured a powermeter", 0), 0u);
    // A second save of the same rider asks nothing.
    save();
    EXPECT_FALSE(form->questions.takeQuestion());
}

}  // namespace
