// The ride display tick's side of the panel: queued questions one at a time, one pending
// request per tick (an information first), and the information that closes itself.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "model/Rider.h"
#include "tests/mainform/questions/QuestionPanelFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using Answer = TPedalzonF::Answer;

// The panel text as read, without leading line breaks.
std::string shownText(TPedalzonF& form) {
    // Without the leading line breaks that push short texts down.
    std::string t = form.lQuestion->text();
    while (!t.empty() && (t.front() == '\r' || t.front() == '\n')) t.erase(0, 1);
    return t;
}

TEST_F(QuestionPanelFixture, QueuedQuestionsShowOneAfterAnotherOnceTheListWasRead) {
    testsupport::LogCapture log(1);
    TRider anna, ben, cleo;
    anna.name = "Anna";
    ben.name = "Ben";
    cleo.name = "Cleo";
    // Each entry carries its rider as context and a platform value as string. The platform text
    // keeps a space before its full stop, which the panel is expected to remove.
    for (auto [rider, platform, bit] : {std::tuple{&anna, " TrainingPeaks .", "4"},
                                         std::tuple{&ben, " Xert .", "1048576"},
                                         std::tuple{&cleo, " Intervals .", "128"}}) {
        form->questions.addToQueue(std::make_unique<TQuestionEntry>(
            rider->name + ": You need to login once for" + platform + "|Should we do this now? Yes . No", 128, 128,
            rider, bit));
    }
    std::vector<std::string> riders;
    // Collects the rider of every Yes to 128, read back from the question's context.
    form->registerAnswer({128}, Answer::Yes, [this, &riders](ui::Control*, int n) {
        if (TRider* r = form->questions.modalResultObjectAs<TRider>(n)) riders.push_back(r->name);
    });
    // Not before the workout list has been read.
    form->rideDisplay.riderDisplayTimer(nullptr);
    EXPECT_FALSE(form->pQuestion->visible);
    form->workoutLibrary.firstReadExercisesDone = true;
    // Drops earlier log lines so each step sees only its own.
    log.lines();

    struct Step {
        const char* text;
        const char* platformBit;
        const char* logged;
    };
    // The | becomes CR LF and the space before the full stop disappears. The log number counts
    // down 3, 2, 1 as the queue empties, and the string context is the entry's platform value.
    const Step steps[] = {
        {"Anna: You need to login once for TrainingPeaks.\r\nShould we do this now? Yes . No", "4",
         "show Question from Queue (3)"},
        {"Ben: You need to login once for Xert.\r\nShould we do this now? Yes . No", "1048576",
         "show Question from Queue (2)"},
        {"Cleo: You need to login once for Intervals.\r\nShould we do this now? Yes . No", "128",
         "show Question from Queue (1)"},
    };
    bool first = true;
    for (const Step& s : steps) {
        form->rideDisplay.riderDisplayTimer(nullptr);
        EXPECT_TRUE(log.contains(s.logged)) << s.logged;
        EXPECT_EQ(shownText(*form), s.text);
        EXPECT_EQ(form->questions.modalResultString(), s.platformBit);
        // It stays until answered.
        form->rideDisplay.riderDisplayTimer(nullptr);
        // A shown queued question blocks the queue, so a second tick takes nothing.
        EXPECT_FALSE(log.contains("show Question from Queue"));
        // No clears the queue's block; Yes leaves that to the platform's download.
        if (first) {
            // Yes keeps the queue blocked for the platform's login, so the block is lifted by hand
            // before the next entry.
            yesButton().click();
            EXPECT_TRUE(form->questions.inQuestionQueue());
            form->rideDisplay.riderDisplayTimer(nullptr);
            EXPECT_FALSE(log.contains("show Question from Queue"));
            form->questions.setInQuestionQueue(false);
            first = false;
        } else {
            noButton().click();
            EXPECT_FALSE(form->questions.inQuestionQueue());
        }
    }
    // Only the first answer was Yes.
    EXPECT_EQ(riders, (std::vector<std::string>{"Anna"}));
    EXPECT_EQ(form->questions.queueCount(), 0);
}

TEST_F(QuestionPanelFixture, InformationAndQuestionOfOneTickShowOverTwoTicks) {
    // Both are recorded before a tick; the information wins the first tick.
    form->showQuestion("Do you really want to stop the workout or do you want to pause only?", 100, 100);
    form->showInfo("Please stop the running trainings first", mtError);
    form->rideDisplay.riderDisplayStep32();
    EXPECT_EQ(shownText(*form), "Please stop the running trainings first");
    // An information has no follow-up and no Yes button.
    EXPECT_EQ(form->modalFollowUpYes, 0);
    EXPECT_FALSE(yesButton().visible);
    form->rideDisplay.riderDisplayStep32();
    EXPECT_EQ(shownText(*form), "Do you really want to stop the workout or do you want to pause only?");
    EXPECT_EQ(form->modalFollowUpYes, 100);
    EXPECT_TRUE(yesButton().visible);
    // Nothing pending: the panel keeps what it shows.
    form->rideDisplay.riderDisplayStep32();
    EXPECT_EQ(form->modalFollowUpYes, 100);
}

// Notices wait for a free panel and are read one after another; while one is on screen
// the information and questions recorded meanwhile wait, and none replaces it.
TEST_F(QuestionPanelFixture, NoticesAreReadBeforeAnythingReplacesThem) {
    // One millisecond expressed in days, the clock's unit.
    const double ms = 1 / core::kMSecsPerDay;
    core::FakeClock clock(45000.5);
    form->showInfo("Saved", mtInformation);
    form->rideDisplay.riderDisplayStep32();
    form->showNotice("Not written: a.tcx");
    form->showNotice("Not written: b.fit");
    // A notice already waiting is not queued a second time, so the count stays at 2.
    form->showNotice("Not written: a.tcx");  // waiting already: not twice
    EXPECT_EQ(form->questions.noticeCount(), 2);
    // What is on screen is closed first.
    form->rideDisplay.riderDisplayStep32();
    EXPECT_EQ(shownText(*form), "Saved");
    okButton().click();

    form->rideDisplay.riderDisplayStep32();
    EXPECT_EQ(shownText(*form), "Not written: a.tcx");
    form->showInfo("Can´t connect all devices:", mtError);
    form->showQuestion("Would configure the first rider?", 16, 16);
    // The timed close was due 10 ms ago, yet notice a.tcx must survive three rounds of both ticks,
    // with an information and a question waiting behind it.
    form->hideInfoAt = clock.now() + 10 * ms;
    clock.set(clock.now() + 20 * ms);
    for (int tick = 0; tick < 3; ++tick) {
        form->rideDisplay.riderDisplayStep32();
        form->rideDisplay.riderDisplayStep60();
        EXPECT_EQ(shownText(*form), "Not written: a.tcx") << tick;
    }
    okButton().click();
    form->rideDisplay.riderDisplayStep32();
    EXPECT_EQ(shownText(*form), "Not written: b.fit");
    okButton().click();
    // The read notices leave the count at 1 here; it reaches 0 only at the next tick.
    EXPECT_EQ(form->questions.noticeCount(), 1);
    // Then what waited, an information before a question.
    form->rideDisplay.riderDisplayStep32();
    EXPECT_EQ(form->questions.noticeCount(), 0);
    EXPECT_EQ(shownText(*form), "Can´t connect all devices:");
    form->rideDisplay.riderDisplayStep32();
    EXPECT_EQ(shownText(*form), "Would configure the first rider?");
    EXPECT_EQ(form->modalFollowUpYes, 16);
}

TEST_F(QuestionPanelFixture, TimedInformationClosesAtTheFirstTickAtOrAfterItsTime) {
    testsupport::LogCapture log(1);
    core::FakeClock clock(45000.5);
    const double ms = 1 / core::kMSecsPerDay;
    struct Case {
        const char* name;
        int number;  // 0: an information; else a question with that number
        std::int64_t tickAfterMs;
        bool closed;
    };
    // The information closes at 15000 ms and not at 14999. A notice with only OK and the
    // buttonless hint 116 close too. The question 100 stays even 5 s past its time.
    for (const Case c : {Case{"InformationBefore", 0, 14999, false}, Case{"InformationAt", 0, 15000, true},
                         Case{"InformationAfter", 0, 15100, true}, Case{"NoticeWithOnlyOK", 41, 15000, true},
                         Case{"Question", 100, 20000, false}, Case{"HintWithoutAnyButton", 116, 20000, true}}) {
        if (c.number == 0) {
            form->showInfo("If the resistance of your indoor training is too high in ERG-Modus permanently,|you "
                           "should shift in an easier gear.",
                           mtInformation);
        } else {
            form->showQuestion("Question", c.number, c.number);
        }
        form->rideDisplay.riderDisplayStep32();
        // Set after the tick that shows the panel, so showing does not reset it.
        form->hideInfoAt = clock.now() + 15000 * ms;
        const TDateTime start = clock.now();
        clock.set(start + c.tickAfterMs * ms);
        // The pages are disabled first, so the close can be seen enabling them again.
        form->enablePanels(false);
        log.lines();
        form->rideDisplay.riderDisplayStep60();
        EXPECT_EQ(!form->pQuestion->visible, c.closed) << c.name;
        EXPECT_EQ(form->hideInfoAt == 0, c.closed) << c.name;
        // The close is an OK answer: it makes the pages usable again.
        EXPECT_EQ(log.contains("Answer OK " + std::to_string(c.number)), c.closed) << c.name;
        EXPECT_EQ(panelsEnabled(), c.closed) << c.name;
        // Reset so the next case starts with nothing shown and no timer.
        form->hideInfoAt = 0;
        form->pQuestion->visible = false;
    }
}

TEST_F(QuestionPanelFixture, NoTimedCloseWhileNothingIsSet) {
    // Without hideInfoAt set, that is with 0, no tick closes the information.
    form->showInfo("Saved", mtInformation);
    form->rideDisplay.riderDisplayStep32();
    form->rideDisplay.riderDisplayStep60();
    EXPECT_TRUE(form->pQuestion->visible);
}

}  // namespace
