// The display options of the result graphs: the boxes from a rider's stored choice or the
// settings, the drop-down panel's size, and where a changed choice is stored.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mainform/history/RideHistoryResult.h"
#include "model/RiderList.h"
#include "ride/Training.h"
#include "tests/mainform/run/RunFixture.h"

namespace runtest {
namespace {

class ResultDisplayOptionsTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        // The trainings tab is made the shown page before each test.
        form->TabControl->visible = true;
        form->TabControl->setActiveTab(&control<ui::TabItem>("tiTrainings"));
    }
    void TearDown() override {
        // The loaded ride is dropped before the fixture's own teardown runs.
        form->rideHistory.loadedTraining.reset();
        RunFixture::TearDown();
    }
    mainform::results::ResultPage& page() { return *form->rideHistory.resultPage; }
    // Sets every box without its handler first.
    void setAll(bool on) {
        for (int i = 0; i < 8; ++i) {
            auto& b = box(i);
            const auto handler = std::move(b.onChange);
            b.onChange = nullptr;
            b.setChecked(on);
            b.onChange = handler;
        }
    }
    ui::CheckBox& box(int i) { return control<ui::CheckBox>(("cbTrainingsDisplayInfo" + std::to_string(i)).c_str()); }
    Log log;
};

TEST_F(ResultDisplayOptionsTest, ARidersStringSetsTheBoxesAsFarAsItGoes) {
    struct Case {
        const char* stored;
        const char* boxes;
    };
    // The stored string is used only when it has seven or eight values, and any box it leaves out
    // is ticked. A single value or nine values are ignored, which ticks all eight boxes. A value
    // other than "true", such as "yes", clears its box.
    const Case cases[] = {
        {"true|true|false|true|true|true|false|false", "true|true|false|true|true|true|false|false"},
        {"true|false|true|true|true|false|true", "true|false|true|true|true|false|true|true"},
        {"false|false|false|false|false|false", "false|false|false|false|false|false|true|true"},
        {"false", "true|true|true|true|true|true|true|true"},
        {"false|false|false|false|false|false|false|false|false", "true|true|true|true|true|true|true|true"},
        {"yes|true|no|true|true|true|true|true", "false|true|false|true|true|true|true|true"},
    };
    int redraws = 0;
    form->rideHistory.displayTrainingRects = [&](const std::shared_ptr<TTraining>&) { ++redraws; };
    for (const Case& c : cases) {
        // The boxes start opposite to the stored first value, so the result cannot come from the
        // state they were in before.
        setAll(c.stored[0] == 't' ? false : true);
        riders[0].displayConfig = c.stored;
        form->rideHistory.setCbTrainingsDisplayInfo(&riders[0]);
        EXPECT_EQ(page().displayInfoString(), c.boxes) << c.stored;
        EXPECT_EQ(page().lastDisplayTrainingInfo, c.boxes) << c.stored;
        EXPECT_EQ(riders[0].displayConfig, c.stored) << "setting the boxes stores nothing";
    }
    EXPECT_EQ(redraws, 0) << "setting the boxes draws nothing";
    EXPECT_TRUE(log.has("setCbTrainingsDisplayInfo: "));
    EXPECT_TRUE(log.has("setCbTrainingsDisplayInfo(done): "));
}

TEST_F(ResultDisplayOptionsTest, WithoutARidersStringTheSettingsDecide) {
    struct Case {
        const char* name;
        const char* old;   // "DisplayTrainingInfo", nullptr: none
        const char* last;  // "DisplayTrainingInfoX", nullptr: none
        const char* boxes;
    };
    // The old key holds seven values and an eighth box is ticked. Seven false values there count
    // as no value, which ticks every box. DisplayTrainingInfoX, when present, is used instead of
    // the old key.
    const Case cases[] = {
        {"old all-false seven counts as none", "false|false|false|false|false|false|false", nullptr,
         "true|true|true|true|true|true|true|true"},
        {"another old value is the default", "true|false|true|false|true|false|true", nullptr,
         "true|false|true|false|true|false|true|true"},
        {"the last choice wins", "true|false|true|false|true|false|true", "false|true|false|true|false|true|false|true",
         "false|true|false|true|false|true|false|true"},
    };
    for (const Case& c : cases) {
        form->configList.deleteValue("DisplayTrainingInfo");
        form->configList.deleteValue("DisplayTrainingInfoX");
        if (c.old) form->configList.storeStringValue("DisplayTrainingInfo", c.old);
        if (c.last) form->configList.storeStringValue("DisplayTrainingInfoX", c.last);
        setAll(false);
        // An empty rider string sends setCbTrainingsDisplayInfo to the settings.
        riders[1].displayConfig.clear();
        form->rideHistory.setCbTrainingsDisplayInfo(&riders[1]);
        EXPECT_EQ(page().displayInfoString(), c.boxes) << c.name;
    }
    EXPECT_TRUE(log.has("setCbTrainingsDisplayInfo empty"));
}

TEST_F(ResultDisplayOptionsTest, ThePanelDropsBelowTheBoxAndClosesAgain) {
    auto& choice = control<ui::Control>("cbTrainingsDisplayInfoY");
    auto& info = control<ui::Control>("pTrainingsInfo");
    auto& panel = control<ui::Control>("rTrainingsDisplayInfo");
    const float tab = form->getTabHeight();
    struct Case {
        float boxTop;
        float want;
    };
    // The box 260 above the tab pages' bottom: (260 - 20 - 22) x 0.9; high up: capped at 340.
    for (const Case c : {Case{tab - 260, 196.2f}, Case{40, 340}}) {
        info.setPosition(info.x, 20);
        choice.setBounds(choice.x, c.boxTop, 200, 22);
        const float want = c.want;
        page().cbTrainingsDisplayInfoYClick(&choice);
        EXPECT_TRUE(panel.visible);
        EXPECT_FALSE(choice.enabled);
        EXPECT_FLOAT_EQ(panel.height, want);
        EXPECT_FLOAT_EQ(panel.width, 300);
        EXPECT_FLOAT_EQ(panel.x, choice.x - 100);
        EXPECT_FLOAT_EQ(panel.y, 20 + c.boxTop + 22 + 1);
        // Eight boxes share the height less 10 in steps of a 8.5th, and each is centred half a
        // step down. At 196.2 the step is 186.2 / 8.5, about 21.9.
        const float boxHeight = (want - 10) / 8.5f;
        EXPECT_FLOAT_EQ(box(0).y, boxHeight / 2);
        EXPECT_FLOAT_EQ(box(7).y, boxHeight / 2 + 7 * boxHeight);
        const auto& exit = control<ui::Control>("rTrainingsDisplayInfoExit");
        EXPECT_FLOAT_EQ(exit.x, 300 - exit.width - 4);
        // A second click closes it.
        page().cbTrainingsDisplayInfoYClick(&choice);
        EXPECT_FALSE(panel.visible);
        EXPECT_TRUE(choice.enabled);
    }
}

TEST_F(ResultDisplayOptionsTest, AChangedChoiceGoesToTheShownRidesRider) {
    form->riderList = std::make_unique<TRiderList>(false);
    form->riderList->add(&riders[0]);
    form->finishedFormActivated = true;
    int redraws = 0;
    form->rideHistory.displayTrainingRects = [&](const std::shared_ptr<TTraining>&) { ++redraws; };
    auto loaded = std::make_shared<TTraining>(std::string("stored.pdzt"));
    form->rideHistory.loadedTraining = loaded;
    // With the loaded-ride button checked, a changed choice belongs to the loaded ride's rider.
    control<ui::RadioButton>("rbTrainingLoadedX").setChecked(true);

    struct Case {
        const char* name;
        const char* riderID;
        const char* logLine;
        bool stored;
    };
    const Case cases[] = {
        {"known rider", "{rider-1}", "new DisplayTrainingInfo(L): ", true},
        {"rider not in the list", "{rider-9}", "new DisplayTrainingInfo(L): rider not found", false},
    };
    for (const Case& c : cases) {
        // The rider is looked up by the ride's riderID in the form's rider list. The settings key
        // DisplayTrainingInfoX gets the new string whether the rider is found or not.
        loaded->riderID = c.riderID;
        riders[0].displayConfig = "untouched";
        setAll(true);
        redraws = 0;
        log.clear();
        // The box's own handler runs here, giving one redraw and storing "true|true|false|..."
        // with box 2 off.
        box(2).setChecked(false);
        EXPECT_EQ(redraws, 1) << c.name;
        EXPECT_TRUE(log.has(c.logLine)) << c.name;
        EXPECT_EQ(riders[0].displayConfig, c.stored ? "true|true|false|true|true|true|true|true" : "untouched")
            << c.name;
        EXPECT_EQ(form->configList.getStringValue("DisplayTrainingInfoX", ""),
                  "true|true|false|true|true|true|true|true")
            << c.name;
        EXPECT_TRUE(box(2).enabled) << c.name;
    }
}

TEST_F(ResultDisplayOptionsTest, ARunShownSwitchesThePowerCaptionsToPace) {
    struct Case {
        const char* sport;
        const char* box;
        const char* prompt;
    };
    // A run, a ride, and a run again: the captions follow each change of kind.
    for (const Case c : {Case{"Run", "  Display Pace", "Pace"}, Case{"BIKE", "  Display Watt", "FTP"},
                         Case{"Run", "  Display Pace", "Pace"}}) {
        auto ride = std::make_shared<TTraining>(std::string());
        ride->sportType = c.sport;
        form->rideHistory.displayTraining(ride, true, false, false, "T");
        EXPECT_EQ(box(1).text, c.box) << c.sport;
        EXPECT_EQ(control<ui::Edit>("eTrainingsFTP").textPrompt, c.prompt) << c.sport;
    }
}

TEST_F(ResultDisplayOptionsTest, ClosingWithoutAChangeStoresNothing) {
    auto& choice = control<ui::Control>("cbTrainingsDisplayInfoY");
    riders[0].displayConfig = "true|true|true|true|true|true|true|true";
    form->rideHistory.setCbTrainingsDisplayInfo(&riders[0]);
    form->configList.deleteValue("DisplayTrainingInfoX");
    form->finishedFormActivated = true;
    int redraws = 0;
    form->rideHistory.displayTrainingRects = [&](const std::shared_ptr<TTraining>&) { ++redraws; };
    // The panel is opened and closed with no box changed, so nothing is drawn and the settings key
    // is not written.
    page().cbTrainingsDisplayInfoYClick(&choice);
    page().rTrainingsDisplayInfoExitClick(nullptr);
    EXPECT_EQ(redraws, 0);
    EXPECT_EQ(form->configList.getStringValue("DisplayTrainingInfoX", "none"), "none");

    // A box changed while the panel is open (its handler off) is stored on closing.
    run().trainingRider1.store(std::make_shared<TTraining>(std::string()));
    run().trainingRider1Set = true;
    control<ui::RadioButton>("rbTrainingRider1X").setChecked(true);
    page().cbTrainingsDisplayInfoYClick(&choice);
    // Box 5 is cleared with its handler off, so the change is stored only by
    // rTrainingsDisplayInfoExitClick.
    auto handler = std::move(box(5).onChange);
    box(5).onChange = nullptr;
    box(5).setChecked(false);
    box(5).onChange = handler;
    page().rTrainingsDisplayInfoExitClick(nullptr);
    EXPECT_EQ(riders[0].displayConfig, "true|true|true|true|true|false|true|true");
    EXPECT_EQ(page().lastDisplayTrainingInfo, "true|true|true|true|true|false|true|true");
}

}  // namespace
}  // namespace runtest
