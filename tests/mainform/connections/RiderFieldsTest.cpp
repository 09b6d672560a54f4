/*
 * Tests how the rider page's edits turn typed text into rider values. Height and weight give the
 * BMI label, the threshold pace gives seconds, and FTP, max BPM and the name are checked on
 * leaving their fields. Each test types text straight into an edit, then calls the matching exit
 * handler of workoutRun. It then reads the edit text, the stored value, the queued label text or
 * the recorded information and question. Both riders are displayed in SetUp, so rider 1 and rider
 * 2 fields start out filled. Key filters and the changed flags are tested separately, because
 * typing through type() sends no key events.
 */
#include <gtest/gtest.h>

#include <string>

#include "mainform/questions/QuestionSlots.h"
#include "model/RiderZones.h"
#include "ride/Training.h"
#include "tests/mainform/connections/RiderPageFixture.h"

namespace {

class RiderFields : public RiderPageFixture {
protected:
    // Anna fills row 0 and Ben row 1; display also applies the queued texts, so the edits hold the
    // riders' values before a test types.
    void SetUp() override {
        RiderPageFixture::SetUp();
        rider1 = addRider("Anna");
        rider2 = addRider("Ben");
        display(rider1, 0);
        display(rider2, 1);
    }
    // A list with one zone is enough for the rider to count as having own power zones, which makes
    // an FTP change ask the question.
    void giveOwnPowerZones(TRider& rider) {
        rider.pwrZones = std::make_unique<TRiderZoneList>();
        rider.pwrZones->add(new TRiderZone());
    }
    // Reads the question recorded by the questions slots, without taking it from the queue.
    std::string pendingQuestion() { return form->questions.lastRecordedQuestion().text; }
    int pendingYes() { return form->questions.lastRecordedQuestion().yes; }
    // Reads the text queued for the label in updateLabelList, not the label itself. The label only
    // changes once the queue is applied, and each case clears the queue first.
    std::string bmi(const char* n) { return form->updateLabelList->getCurrentText(&control<ui::Control>(n)); }
    // A key typed into an edit: the character left after the filter (0: dropped).
    char32_t typeKey(const char* edit, char32_t ch) {
        std::uint16_t key = 0;
        control<ui::Control>(edit).onKeyDown(&control<ui::Control>(edit), key, ch, {});
        return ch;
    }

    TRider* rider1 = nullptr;
    TRider* rider2 = nullptr;
};

TEST_F(RiderFields, HeightAndWeightGiveTheBMI) {
    struct Case {
        bool metric;
        const char* height;
        const char* weight;
        const char* heightAfter;
        const char* bmi;
    };
    // BMI is weight over height squared, for example 75 / 1.80² = 23.15, shown as 23.1. The entry
    // "5\"11" leaves 156 in the edit and gives 75 / 1.56² = 30.8. "1 80" is read as 180, giving 50
    // / 3.24 = 15.4. "90,5" takes the comma as the decimal sign, giving 90.5 / 3.24 = 27.9.
    const Case cases[] = {
        {true, "180", "75", "180", "23.1 (normal weight, WHO [2008])"},
        {false, "71", "75", "71", "23.1 (normal weight, WHO [2008])"},
        {true, "5\"11", "75", "156", "30.8 (very overweight (Adipositas Grad I), WHO [2008])"},
        {true, "1 80", "50", "180", "15.4 (underweight, WHO [2008])"},
        {true, "180", "90,5", "180", "27.9 (overweight, WHO [2008])"},
        {true, "150", "100", "150", "44.4 (extremely overweight (Adipositas Grad III), WHO [2008])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        form->metricSystem = c.metric;
        // The queue is cleared per case, so bmi() sees only this case's text.
        form->updateLabelList->clear();
        type("eConnectionsHeight1", c.height);
        type("eConnectionsWeight1", c.weight);
        // The exit handler rewrites the height edit, as heightAfter records.
        form->workoutRun.eConnectionsHeight1Exit(&control<ui::Control>("eConnectionsHeight1"));
        EXPECT_EQ(editText("eConnectionsHeight1"), c.heightAfter);
        EXPECT_EQ(bmi("lConnectionsBMI1"), c.bmi);
    }
    // Values that cannot be read leave the label as it was.
    control<ui::Label>("lConnectionsBMI2").setText("old");
    form->updateLabelList->clear();
    type("eConnectionsHeight2", "");
    type("eConnectionsWeight2", "75");
    // The rider-1 height handler is called with rider 2's weight edit as sender and acts on row 2,
    // so the row follows the sender. With an empty height, nothing is queued and the label keeps
    // "old".
    form->workoutRun.eConnectionsHeight1Exit(&control<ui::Control>("eConnectionsWeight2"));
    EXPECT_EQ(bmi("lConnectionsBMI2"), "old");
}

TEST_F(RiderFields, BmiNeedsBothValues) {
    form->metricSystem = true;
    // Called with 1800 and 750, bmiText gives the same text as 180 cm and 75 kg. A zero in either
    // argument gives an empty text.
    EXPECT_EQ(form->workoutRun.bmiText(1800, 750), "23.1 (normal weight, WHO [2008])");
    EXPECT_EQ(form->workoutRun.bmiText(0, 750), "");
    EXPECT_EQ(form->workoutRun.bmiText(1800, 0), "");
}

TEST_F(RiderFields, ThresholdPaceBecomesSeconds) {
    struct Case {
        int rider;
        bool metric;
        const char* entry;
        const char* ftp;
        const char* paceAfter;
        int value;
    };
    // In metric mode "4:30" becomes 4 × 60 + 30 = 270 seconds. In imperial mode rider 1 gets 168
    // while rider 2 keeps 270. A plain "300" is taken as seconds and shown again as 5:00. Entries
    // that cannot be read give -1 and an empty FTP edit; an empty entry leaves the pace empty,
    // others show 0:00.
    const Case cases[] = {
        {1, true, "4:30", "270", "4:30", 270},  {1, false, "4:30", "168", "4:30", 168},
        {2, true, "4:30", "270", "4:30", 270},  {2, false, "4:30", "270", "4:30", 270},
        {1, true, "300", "300", "5:00", 300},   {1, true, "", "", "", -1},
        {1, true, "4:", "", "0:00", -1},        {1, true, ":30", "", "0:00", -1},
        {1, true, "1:02:03", "", "0:00", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + (c.metric ? " metric " : " imperial ") + std::to_string(c.rider));
        form->metricSystem = c.metric;
        const std::string n = std::to_string(c.rider);
        // The FTP edit is emptied first, so the expected FTP text comes only from the pace
        // conversion.
        type(("eConnectionsFTP" + n).c_str(), "");
        type(("eConnectionsTPace" + n).c_str(), c.entry);
        form->workoutRun.tPaceExit(c.rider);
        EXPECT_EQ(editText(("eConnectionsFTP" + n).c_str()), c.ftp);
        EXPECT_EQ(editText(("eConnectionsTPace" + n).c_str()), c.paceAfter);
        EXPECT_EQ(c.rider == 1 ? form->workoutRun.ftp1 : form->workoutRun.ftp2, c.value);
    }
}

TEST_F(RiderFields, BadEntriesAreRefusedWithAMessage) {
    // A pace with no seconds is refused with an information naming the field and rider.
    type("eConnectionsTPace1", "4:");
    form->workoutRun.tPaceExit(1);
    auto pace = form->questions.takeInfo();
    ASSERT_TRUE(pace.has_value());
    EXPECT_EQ(pace->text, "T-Pace (Rider 1): \"4:\" is not a duration, please correct this.");
    // An unreadable FTP or max BPM empties its edit and sets the value to -1. Only the max BPM
    // information is checked below.
    type("eConnectionsFTP2", "25x");
    form->workoutRun.ftpExit(2);
    EXPECT_EQ(editText("eConnectionsFTP2"), "");
    EXPECT_EQ(form->workoutRun.ftp2, -1);
    type("eConnectionsMaxBPM1", "1a");
    form->workoutRun.maxBPMExit(1);
    EXPECT_EQ(editText("eConnectionsMaxBPM1"), "");
    EXPECT_EQ(form->workoutRun.maxBPM1, -1);
    const auto info = form->questions.takeInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->text, "MaxBPM (Rider 1): \"1a\" is not a number, please correct this.");
    EXPECT_EQ(info->type, mtError);
}

TEST_F(RiderFields, ThresholdOutsideItsRangeOrWithLettersKeepsTheOldOne) {
    // A running ride for rider 1, so the test can also check that refused entries leave the ride's
    // FTP alone.
    auto ride = std::make_shared<TTraining>("ride.pdzt");
    form->workoutRun.trainingRider1.store(ride);
    form->workoutRun.trainingRider1Set = true;
    type("eConnectionsFTP1", "220");
    form->workoutRun.ftpExit(1);
    ASSERT_EQ(form->workoutRun.ftp1, 220);
    struct Case {
        const char* entry;
        const char* message;
    };
    // The accepted range is 30 to 2000 W inclusive: 29 and 5000 are refused. A letter inside the
    // digits gives the "not a number" text instead.
    const Case cases[] = {
        {"0", "FTP (Rider 1): \"0\" is outside 30-2000 W, please correct this."},
        {"29", "FTP (Rider 1): \"29\" is outside 30-2000 W, please correct this."},
        {"5000", "FTP (Rider 1): \"5000\" is outside 30-2000 W, please correct this."},
        {"2a0", "FTP (Rider 1): \"2a0\" is not a number, please correct this."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        type("eConnectionsFTP1", c.entry);
        form->workoutRun.ftpExit(1);
        const auto info = form->questions.takeInfo();
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->text, c.message);
        EXPECT_EQ(info->type, mtError);
        // On a refusal, the edit, the stored FTP and the ride all keep 220.
        EXPECT_EQ(editText("eConnectionsFTP1"), "220");
        EXPECT_EQ(form->workoutRun.ftp1, 220);
        EXPECT_EQ(ride->ftp, 220);
    }
    // The edges of the range are taken.
    for (const char* edge : {"30", "2000"}) {
        type("eConnectionsFTP1", edge);
        form->workoutRun.ftpExit(1);
        EXPECT_EQ(std::to_string(form->workoutRun.ftp1), edge);
        EXPECT_FALSE(form->questions.takeInfo().has_value());
    }
    // Cleared so the ride is no longer treated as set after this test.
    form->workoutRun.trainingRider1Set = false;
}

TEST_F(RiderFields, EmptiedNameIsRefusedAndTheNameKept) {
    // A name of blanks only counts as empty. It is refused with an error naming rider 1, and the
    // edit gets Anna back.
    type("eConnectionsRider1", "  ");
    form->workoutRun.riderNameExit(1);
    const auto info = form->questions.takeInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->type, mtError);
    EXPECT_NE(info->text.find("Rider 1"), std::string::npos);
    EXPECT_EQ(editText("eConnectionsRider1"), "Anna");
    // A name is taken as it is.
    type("eConnectionsRider1", "Anne");
    form->workoutRun.riderNameExit(1);
    EXPECT_FALSE(form->questions.takeInfo().has_value());
    EXPECT_EQ(editText("eConnectionsRider1"), "Anne");
}

TEST_F(RiderFields, ChangedFtpAsksToDropOwnZonesOnce) {
    // The first change asks nothing, because the rider has no own zones yet.
    type("eConnectionsFTP1", "250");
    form->workoutRun.ftpExit(1);
    EXPECT_EQ(form->workoutRun.ftp1, 250);
    EXPECT_EQ(pendingQuestion(), "");
    giveOwnPowerZones(*rider1);
    type("eConnectionsFTP1", "260");
    form->workoutRun.ftpExit(1);
    // With own zones, a changed FTP queues the question with yes-code 123. dropRiderZones is later
    // called with that code.
    EXPECT_EQ(pendingQuestion(), "Would you input your Power-Zones new again?");
    EXPECT_EQ(pendingYes(), 123);
    ASSERT_TRUE(form->questions.takeQuestion().has_value());
    // Leaving the field again without a change asks nothing.
    form->workoutRun.ftpExit(1);
    EXPECT_FALSE(form->questions.processShowQuestion());
    // Yes drops the rider's own zones.
    form->workoutRun.dropRiderZones(123);
    EXPECT_EQ(rider1->pwrZones, nullptr);
}

TEST_F(RiderFields, RunningRideTakesTheNewValues) {
    auto ride = std::make_shared<TTraining>("ride.pdzt");
    form->workoutRun.trainingRider1.store(ride);
    form->workoutRun.trainingRider1Set = true;
    // With trainingRider1Set, each accepted value is copied into the running ride. An emptied max
    // BPM goes in as -1.
    type("eConnectionsFTP1", "240");
    form->workoutRun.ftpExit(1);
    EXPECT_EQ(ride->ftp, 240);
    type("eConnectionsMaxBPM1", "");
    form->workoutRun.maxBPMExit(1);
    EXPECT_EQ(ride->maxBPM, -1);
    form->workoutRun.trainingRider1Set = false;
}

TEST_F(RiderFields, KeyFiltersDropOtherCharacters) {
    struct Case {
        const char* edit;
        char32_t key;
        bool kept;
    };
    // Height keeps the quote sign and blanks for feet-and-inches entries, weight keeps the comma,
    // and pace keeps the colon. FTP and max BPM keep digits only; the name takes any letter.
    const Case cases[] = {
        {"eConnectionsHeight1", U'"', true}, {"eConnectionsHeight1", U' ', true}, {"eConnectionsHeight1", U'a', false},
        {"eConnectionsWeight1", U',', true}, {"eConnectionsWeight1", U'"', false}, {"eConnectionsTPace2", U':', true},
        {"eConnectionsTPace2", U'.', false}, {"eConnectionsFTP1", U'7', true},    {"eConnectionsFTP1", U'-', false},
        {"eConnectionsMaxBPM2", U'x', false}, {"eConnectionsRider1", U'x', true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " " + static_cast<char>(c.key));
        EXPECT_EQ(typeKey(c.edit, c.key) != 0, c.kept);
    }
    // Keys went to rider 2's pace and max BPM edits, so both rider-2 change flags are now set.
    EXPECT_TRUE(form->workoutRun.ftp2Changed);
    EXPECT_TRUE(form->workoutRun.bpm2Changed);
}

TEST_F(RiderFields, PendingCheckRunsWhenTheTabIsLeft) {
    form->workoutRun.ftp2Changed = true;
    type("eConnectionsFTP2", "280");
    // With ftp2Changed set, the exit handler reads 280, clears the flag and returns true.
    ASSERT_TRUE(form->workoutRun.eConnectionsFTP2Exit(nullptr));
    EXPECT_EQ(form->workoutRun.ftp2, 280);
    EXPECT_FALSE(form->workoutRun.ftp2Changed);
    // The check ran: editing the text without a key leaves the value until the next check.
    type("eConnectionsFTP2", "290");
    EXPECT_EQ(form->workoutRun.ftp2, 280);
}

TEST_F(RiderFields, ChangeHandlersDoNothingWhileThePanelIsFilled) {
    form->workoutRun.ftp1Changed = false;
    // While the panel is being filled, the change handler leaves the flags alone. Otherwise
    // filling in a rider would mark every field as edited.
    form->sensorIntake.inDisplayRider = true;
    form->workoutRun.eConnectionsRider1Change(&control<ui::Control>("eConnectionsFTP1"));
    EXPECT_FALSE(form->workoutRun.ftp1Changed);
    form->sensorIntake.inDisplayRider = false;
    // The rider-1 change handler sets the flag that belongs to its sender, here the FTP edit.
    form->workoutRun.eConnectionsRider1Change(&control<ui::Control>("eConnectionsFTP1"));
    EXPECT_TRUE(form->workoutRun.ftp1Changed);
}

}  // namespace
