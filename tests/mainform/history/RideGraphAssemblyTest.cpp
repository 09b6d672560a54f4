// The result page's pictures on the headless window: which panels are drawn where, the check
// boxes' enabled state, and the fitness-test offer left after saving.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "mainform/history/RideGraphAssembly.h"
#include "mainform/history/RideHistory.h"
#include "mainform/history/RideHistoryResult.h"
#include "mainform/history/RideStorage.h"
#include "forms/EmailUtils.h"
#include "mainform/settings/MailRequest.h"
#include "mainform/library/WorkoutLibrary.h"
#include "model/Exercises.h"
#include "model/UpdateLists.h"
#include "ride/Training.h"
#include "ride/TrainingUpload.h"
#include "ride/TrainingValues.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/support/TestSupport.h"
#include "ui/BitmapUtils.h"

namespace {

using Op = ui::RecordingCanvas::Op;

// Each test lays out the result page's controls at fixed bounds and records every painted bitmap,
// so layout and drawing are checked without a screen.
class ResultGraphsTest : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        // Every picture is painted on a recording canvas; its records are kept per bitmap size.
        TBitmapUtils::setPainter([this](ui::Bitmap& bitmap, const std::function<void(ui::Canvas&)>& draw) {
            auto canvas = std::make_shared<ui::RecordingCanvas>();
            draw(*canvas);
            painted.push_back({bitmap.width(), bitmap.height(), canvas});
        });
        auto& grid = control<ui::Control>("sgTrainingLaps");
        // Bounds used below: the grid spans 10 to 410, the main picture 420 to 920, and two level
        // panels 940 to 1240, stacked at tops 100 and 250 with a height of 150 each.
        grid.setBounds(10, 100, 400, 300);
        control<ui::Control>("iTraining").setBounds(420, 100, 500, 300);
        control<ui::Control>("iTrainingBPM").setBounds(940, 100, 300, 150);
        control<ui::Control>("iTrainingWatt").setBounds(940, 250, 300, 150);
    }
    void TearDown() override {
        // The recording painter is unset again at the end of each test.
        TBitmapUtils::setPainter(nullptr);
        ShellFormFixture::TearDown();
    }

    void check(bool combined, std::vector<int> on) {
        // Box 0 takes combined, and boxes 1 to 7 are checked only when listed in on, so
        // check(false, {1, 5}) checks boxes 1 and 5 alone; in these tests box 1 goes with power
        // and box 5 with heart rate.
        for (int i = 0; i < 8; ++i) {
            bool value = i == 0 ? combined : false;
            for (int k : on) value |= k == i;
            control<ui::CheckBox>(("cbTrainingsDisplayInfo" + std::to_string(i)).c_str()).setChecked(value);
        }
    }

    // A stopped ride of two minutes with power and, when asked, heart rate.
    std::shared_ptr<TTraining> ride(bool withBpm) {
        auto t = std::make_shared<TTraining>(std::string());
        t->sportType = "BIKE";
        t->lapList = std::make_unique<TLapList>();
        auto lap = std::make_unique<TLap>(0, 0);
        // 120 values, one per second, at 200 W and either 130 bpm or -1 for no reading.
        for (int s = 1; s <= 120; ++s) {
            auto* v = new TTrainingValue();
            v->milliseconds = s * 1000;
            v->watt = 200;
            v->bpm = withBpm ? 130 : -1;
            v->toDisplay = true;
            lap->trainingValueList->add(v);
        }
        lap->durationNetto = lap->durationBrutto = 120000;
        // The lap is handed to the list by release.
        t->lapList->add(lap.release());
        t->durationBrutto = t->durationNetto = 120000;
        // watt and bpm hold sums over the 120 seconds, and a bpm sum of 0 goes with a ride without
        // heart rate; ended set to 1 marks the ride as stopped.
        t->watt = 200 * 120;
        t->bpm = withBpm ? 130 * 120 : 0;
        t->ended = 1;
        return t;
    }

    // Three power and three heart-rate levels, each planned for 40 s.
    static void addLevels(TTraining& t) {
        for (auto* list : {&t.targetBPMLevelCounterList, &t.targetWattLevelCounterList}) {
            *list = std::make_unique<TLevelCounterList>();
            for (int i = 0; i < 3; ++i) {
                auto* c = new TLevelCounter();
                // The bounds are 55, 75 and 999 per cent, and each level has a 40 s target.
                c->maxPercentage = i == 2 ? 999 : 55 + 20 * i;
                c->targetSeconds = 40;
                c->longName = "Level" + std::to_string(i + 1);
                c->shortName = "L" + std::to_string(i + 1);
                (*list)->add(c);
            }
        }
    }
    std::string queued(const char* label) {
        // Reads the text queued for a label in the form's update list, not the label's shown text.
        return form->updateLabelList->getCurrentText(&control<ui::Control>(label));
    }

    // Tops and heights of the panel backgrounds drawn into the main picture.
    std::vector<std::pair<float, float>> panels() const {
        std::vector<std::pair<float, float>> out;
        for (const auto& p : painted) {
            // The 300-wide bitmaps are the level panels at the page's right; they are skipped so
            // that only the main picture's panels count.
            if (p.width == 300) continue;
            for (const auto* r : p.canvas->of(Op::FillRect))
                // The panel background takes the grid colour (white or the dark grey).
                if (r->fill.color == form->gridStandardColor && r->rect.left == 0) out.push_back({r->rect.top, r->rect.bottom - r->rect.top});
        }
        return out;
    }

    struct Painted {
        int width, height;
        std::shared_ptr<ui::RecordingCanvas> canvas;
    };
    std::vector<Painted> painted;
};

TEST_F(ResultGraphsTest, StackedPanelsShareTheHeightPowerOnTop) {
    check(false, {1, 5});
    form->rideHistory.resultGraphs->displayTrainingRects(ride(true), false);
    ASSERT_FALSE(painted.empty());
    // 820 wide: from the main picture's left at 420 to the level panels' right edge at 1240.
    EXPECT_EQ(painted[0].width, 940 + 300 - 420);  // no level list: the graphs take the panels' place
    EXPECT_EQ(painted[0].height, 300);
    const auto p = panels();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_FLOAT_EQ(p[0].first, 0);
    // Two panels share 300 with a 3-unit gap: (300 - 3) / 2 = 148.5 each, with the second starting
    // at 151.5.
    EXPECT_FLOAT_EQ(p[0].second, (300 - 3) / 2.0f);
    EXPECT_FLOAT_EQ(p[1].first, (300 - 3) / 2.0f + 3);
    bool wattFirst = false;
    for (const auto* t : painted[0].canvas->of(Op::Text)) {
        // Power counts as drawn first when its label lies above the second panel's top.
        if (t->text == "Watt") wattFirst = t->rect.top < p[1].first;
    }
    EXPECT_TRUE(wattFirst);
    EXPECT_NE(control<ui::Image>("iTraining").bitmap, nullptr);
    EXPECT_FLOAT_EQ(control<ui::Control>("iTraining").width, 940 + 300 - 420);
}

TEST_F(ResultGraphsTest, AKindTheRideLacksIsDisabledAndNotDrawn) {
    check(true, {1, 5});
    form->rideHistory.resultGraphs->displayTrainingRects(ride(false), false);
    // A ride without heart-rate readings disables box 5 even though it was checked, while box 1
    // stays enabled.
    EXPECT_FALSE(control<ui::Control>("cbTrainingsDisplayInfo5").enabled);
    EXPECT_TRUE(control<ui::Control>("cbTrainingsDisplayInfo1").enabled);
    ASSERT_EQ(panels().size(), 1u);
    for (const auto* t : painted[0].canvas->of(Op::Text)) EXPECT_NE(t->text, "BPM");

    // Every kind switched off: no panel at all.
    painted.clear();
    // check(false, {}) leaves all eight boxes unchecked.
    check(false, {});
    form->rideHistory.resultGraphs->displayTrainingRects(ride(true), false);
    EXPECT_TRUE(panels().empty());
}

TEST_F(ResultGraphsTest, ARideWithoutValuesYetLeavesTheGraphSeeThrough) {
    // The first seconds of a ride: no average yet, so no kind is present and nothing is drawn;
    // the page shows through rather than a blank white sheet.
    check(true, {1, 5});
    auto fresh = ride(true);
    fresh->watt = 0;
    fresh->bpm = 0;
    form->rideHistory.resultGraphs->displayTrainingRects(fresh, false);
    EXPECT_TRUE(panels().empty());
    const auto& bitmap = control<ui::Image>("iTraining").bitmap;
    ASSERT_NE(bitmap, nullptr);
    // The pixel at the middle of the bitmap stays fully transparent.
    EXPECT_EQ(bitmap->pixel(bitmap->width() / 2, bitmap->height() / 2), 0x00000000u);
}

TEST_F(ResultGraphsTest, ATestRideLeavesItsOfferOnlyRightAfterSaving) {
    check(true, {1});
    struct Case {
        const char* name;
        const char* code;
        bool afterSave;
        bool upload;
        int offer;  // 0: none
        bool list;
    };
    // Each case gives whether the call comes right after saving, whether an upload is pending, the
    // expected offer value (238 with a 20-minute best of 250, 0 for none), and whether best values
    // come with it as a list.
    const Case cases[] = {
        {"stored ride opened later", "ftpfl", false, false, 0, false},
        {"single value", "ftpfl", true, false, 238, false},
        {"with best values", "ftpad", true, false, 238, true},
        {"no test", "ride1", true, false, 0, false},
        {"pending upload stays", "ftpfl", true, true, 0, false},
    };
    for (const Case& c : cases) {
        RideStorage& storage = *form->rideHistory.storage;
        // The offer is cleared before each case, so a case sees only the offer its own call left.
        storage.modalResultOffer.reset();
        auto t = ride(false);
        t->exerciseOriginalCode = c.code;
        t->max20MinWatt = 250;
        // A pending upload job already holds the modal result slot; no offer is then made and the
        // job stays.
        if (c.upload) form->questions.setModalResultObject(std::make_unique<TTrainingUpload>(t, 1), 0);
        form->rideHistory.resultGraphs->displayTrainingRects(t, c.afterSave);
        EXPECT_EQ(storage.modalResultOffer.has_value(), c.offer > 0) << c.name;
        if (storage.modalResultOffer) {
            EXPECT_EQ(storage.modalResultOffer->value, c.offer) << c.name;
            EXPECT_EQ(storage.modalResultOffer->list, c.list) << c.name;
            // A list offer carries six values.
            EXPECT_EQ(storage.modalResultOffer->values.size(), c.list ? 6u : 0u) << c.name;
        }
        if (c.upload) {
            EXPECT_STREQ(form->questions.modalResultObjectKind(), "upload job") << c.name;
            // The upload job is cleared so the next case starts with an empty slot.
            form->questions.clearModalResultObject(0);
        }
    }
}

TEST_F(ResultGraphsTest, TheShareViewLeavesTheInfoLabelsAlone) {
    check(true, {1, 5});
    // A fresh update list, seeded with "before" for both info labels in each round, shows which
    // labels the call overwrote.
    form->updateLabelList = std::make_unique<TUpdateLabelList>();
    for (const bool share : {false, true}) {
        form->updateLabelList->addNewElement(&control<ui::Control>("lTrainingsWattInfo"), "before");
        form->updateLabelList->addNewElement(&control<ui::Control>("lTrainingsBPMInfo"), "before");
        // The share view is on in the second round, and the level panels are still painted there.
        form->rideHistory.resultPage->inStravaView = share;
        auto t = ride(true);
        t->ftp = 200;
        t->maxBPM = 180;
        addLevels(*t);
        t->exerciseOriginalCode = "ftpfl";
        t->max20MinWatt = 250;
        form->rideHistory.resultGraphs->displayTrainingRects(t, false);
        // The panels are painted either way.
        EXPECT_NE(control<ui::Image>("iTrainingWatt").bitmap, nullptr);
        if (share) {
            EXPECT_EQ(queued("lTrainingsWattInfo"), "before");
            EXPECT_EQ(queued("lTrainingsBPMInfo"), "before");
        } else {
            EXPECT_EQ(queued("lTrainingsWattInfo").rfind("Watt 1: ", 0), 0u) << queued("lTrainingsWattInfo");
            // Outside the share view, the offer value 238 also appears in the power info text.
            EXPECT_NE(queued("lTrainingsWattInfo").find("~238 Watt"), std::string::npos);
            EXPECT_EQ(queued("lTrainingsBPMInfo").rfind("BPM 1: ", 0), 0u);
        }
    }
    // The share view flag is switched off again before the test ends.
    form->rideHistory.resultPage->inStravaView = false;
}

TEST_F(ResultGraphsTest, AFailingInfoTextDropsTheOfferAndReportsOnce) {
    std::vector<mainform::MailRequest> mails;
    // Mail sending is replaced, so the test collects the requests and reports success at once.
    form->settingsHelp.sendEmail = [&mails](const mainform::MailRequest& mail,
                                            std::function<void(bool, const std::string&)> done) {
        mails.push_back(mail);
        if (done) done(true, "");
    };
    const std::string support = TEMailUtils::settings.supportEmail;
    // The support address is swapped for the test and put back at its end.
    TEMailUtils::settings.supportEmail = "support@example.org";
    RideStorage& storage = *form->rideHistory.storage;
    testsupport::LogCapture log;
    for (int round = 0; round < 2; ++round) {
        // Each round starts with an offer in place, so the throwing step has one to drop.
        storage.modalResultOffer = RideStorage::ThresholdOffer{};
        // The failure stays inside the step: the panel goes on.
        EXPECT_NO_THROW(
            form->rideHistory.resultGraphs->runInfoTextStep([] { throw std::runtime_error("no estimate"); }));
        // After the throwing step the offer is gone in both rounds.
        EXPECT_FALSE(storage.modalResultOffer.has_value()) << round;
    }
    const std::string lines = log.text();
    // The log names the step as displayTrainingLevelRect(6) with the exception's message, and it
    // holds a ModalResultObject line tagged 27.
    EXPECT_NE(lines.find("displayTrainingLevelRect(6): no estimate"), std::string::npos) << lines;
    EXPECT_NE(lines.find("ModalResultObject (27)"), std::string::npos) << lines;
    // Two failing rounds send a single mail to support, with the message as its body and with
    // rider 1's address, or the default one, as reply-to.
    ASSERT_EQ(mails.size(), 1u);  // once a run
    EXPECT_EQ(mails[0].to, "support@example.org");
    EXPECT_EQ(mails[0].subject, "displayTrainingLevelRect (6)");
    EXPECT_EQ(mails[0].htmlBody, "no estimate");
    EXPECT_EQ(mails[0].replyTo, form->connections.getRider1OrDefaultEmail());

    // A step that works leaves the offer it made and sends nothing.
    storage.modalResultOffer.reset();
    // A step that succeeds sets its own offer, and that offer survives.
    form->rideHistory.resultGraphs->runInfoTextStep([&] { storage.modalResultOffer = RideStorage::ThresholdOffer{}; });
    EXPECT_TRUE(storage.modalResultOffer.has_value());
    EXPECT_EQ(mails.size(), 1u);
    TEMailUtils::settings.supportEmail = support;
}

TEST_F(ResultGraphsTest, TheRidingRefreshInTheCompressedViewDrawsTheCurveAndLeavesTheTable) {
    check(false, {1});
    // The workout panel measures 644 by 160 in the compressed view.
    control<ui::Control>("iExercise").setBounds(243, 2, 644, 160);
    form->inCompressedView = true;
    // A workout with a planned duration of 300 s is in place, so there is a curve to draw.
    form->workoutRun.exerciseDurationPlanned = 300;
    auto workout = std::make_shared<TExercise>();
    workout->maxLevelRatioDisplay = 300;
    form->workoutLibrary.exercise = workout;
    auto t = ride(true);
    t->started = 46000;  // a running ride; one not started shows nothing in this view
    auto& grid = control<ui::Grid>("sgTrainingLaps");
    const int rows = grid.rowCount();
    // With the third flag set and caller tag I, the compressed view draws into the workout panel;
    // it leaves the main picture without a bitmap and the lap grid's row count unchanged.
    form->rideHistory.resultPage->displayTraining(t, false, true, false, "I");
    // The compressed view is switched off right after the call, before the expectations are
    // checked.
    form->inCompressedView = false;
    EXPECT_NE(control<ui::Image>("iExercise").bitmap, nullptr) << "no curve in the workout panel";
    EXPECT_EQ(control<ui::Image>("iTraining").bitmap, nullptr);
    EXPECT_EQ(grid.rowCount(), rows) << "the hidden table was written";
    ASSERT_FALSE(painted.empty());
    for (const auto& p : painted) EXPECT_EQ(p.width, 644);
}

TEST_F(ResultGraphsTest, TheCompressedViewDrawsPowerIntoTheWorkoutPanelOnly) {
    // Boxes 1 to 7 are all checked, yet the compressed view leaves only power's box enabled.
    check(false, {1, 2, 3, 4, 5, 6, 7});
    control<ui::Control>("iExercise").setBounds(243, 2, 644, 160);
    form->inCompressedView = true;
    form->workoutRun.exerciseDurationPlanned = 300;
    auto workout = std::make_shared<TExercise>();
    workout->maxLevelRatioDisplay = 300;
    form->workoutLibrary.exercise = workout;
    auto t = ride(true);
    t->rpm = 90 * 120;
    addLevels(*t);
    t->exerciseOriginalCode = "ftpfl";
    t->max20MinWatt = 250;
    RideStorage& storage = *form->rideHistory.storage;
    storage.modalResultOffer.reset();
    // Called with afterSave true, so the fitness-test offer can be made.
    form->rideHistory.resultGraphs->displayTrainingRects(t, true);
    form->inCompressedView = false;
    // Only power's box stays enabled.
    EXPECT_TRUE(control<ui::Control>("cbTrainingsDisplayInfo1").enabled);
    for (int i = 2; i < 8; ++i)
        EXPECT_FALSE(control<ui::Control>(("cbTrainingsDisplayInfo" + std::to_string(i)).c_str()).enabled) << i;
    // Pictures of the workout panel's size only (the settled curve and its newest segment); no
    // level panels; the result graph untouched.
    ASSERT_FALSE(painted.empty());
    for (const auto& p : painted) {
        EXPECT_EQ(p.width, 644);
        EXPECT_EQ(p.height, 160);
        // None of these pictures has any text or filled rectangle.
        EXPECT_TRUE(p.canvas->of(Op::Text).empty());
        EXPECT_TRUE(p.canvas->of(Op::FillRect).empty());
    }
    EXPECT_NE(control<ui::Image>("iExercise").bitmap, nullptr);
    EXPECT_EQ(control<ui::Image>("iTraining").bitmap, nullptr);
    EXPECT_EQ(control<ui::Image>("iTrainingWatt").bitmap, nullptr);
    // No panel background, no bpm curve, no texts: the power curve alone.
    EXPECT_FALSE(painted[0].canvas->of(Op::Line).empty());
    // Without the level panels the offer is left by the assembly itself.
    ASSERT_TRUE(storage.modalResultOffer.has_value());
    // The same value of 238 as on the path through the level panels.
    EXPECT_EQ(storage.modalResultOffer->value, 238);
}

}  // namespace
