// Moving the run position between sequences and legs: the position that follows, one leg
// back, the set-up of a sequence and its course diagram.

#include <gtest/gtest.h>

#include "tests/mainform/run/RunFixture.h"
#include "ui/SimplePolygon.h"

namespace {

using namespace runtest;

// The seq/loop/leg triple that the run tracks as its current and next position. The defaulted
// equality lets EXPECT_EQ compare all three numbers in one check.
struct Position {
    int seq, loop, leg;
    friend bool operator==(const Position&, const Position&) = default;
};

// Prints a position as seq/loop/leg, so a failed EXPECT_EQ shows both positions in readable form.
std::ostream& operator<<(std::ostream& out, const Position& p) {
    return out << p.seq << "/" << p.loop << "/" << p.leg;
}

// Legs A, B, C in three passes, the first leg left out in the first pass, then one leg.
std::unique_ptr<TExercise> skipWorkout(bool skipLast) {
    // Builds sequence 0 with legs of 10, 20 and 30 seconds in three passes, and sequence 1 with
    // one 40 second leg.
    auto ex = workout({{{{10, 50}, {20, 60}, {30, 70}}, 3}, {{{40, 80}}}});
    ex->sequenceList[0]->skipFirstLeg = true;
    ex->sequenceList[0]->skipLastLeg = skipLast;
    return ex;
}

// The expected positions show where each skip flag applies. skipFirstLeg only drops leg 0 of the
// first pass, so 0/0/2 goes on to 0/1/0. skipLastLeg only drops leg 2 of the last pass, so 0/2/1
// goes on to 1/0/0 while 0/1/1 still reaches 0/1/2. The last leg of the last sequence points one
// sequence past the end. With 0 loops the pass number keeps rising (0/4/1 goes to 0/5/0). A
// one-leg sequence keeps its only leg even when skipFirstLeg is set.
TEST_F(RunFixture, NextPositionFollowsPassesSkippedLegsAndSequences) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TExercise>()> make;
        Position current;
        Position expected;
    } cases[] = {
        {"WithinAPass", [] { return skipWorkout(false); }, {0, 0, 1}, {0, 0, 2}},
        {"EndOfFirstPass", [] { return skipWorkout(false); }, {0, 0, 2}, {0, 1, 0}},
        {"EndOfLastPass", [] { return skipWorkout(false); }, {0, 2, 2}, {1, 0, 0}},
        {"LastPassWithoutLastLeg", [] { return skipWorkout(true); }, {0, 2, 1}, {1, 0, 0}},
        {"EarlierPassKeepsLastLeg", [] { return skipWorkout(true); }, {0, 1, 1}, {0, 1, 2}},
        {"EmptySequencesArePassed", [] { return workout({{{{10, 50}}}, {{}}, {{}}, {{{20, 60}}}}); }, {0, 0, 0}, {3, 0, 0}},
        {"LastLegEndsTheWorkout", [] { return workout({{{{10, 50}}}, {{{20, 60}, {30, 70}}}}); }, {1, 0, 1}, {2, 0, 0}},
        {"TrailingEmptySequenceEndsToo", [] { return workout({{{{10, 50}}}, {{}}}); }, {0, 0, 0}, {2, 0, 0}},
        {"NoLoopsRepeats", [] { return workout({{{{10, 50}, {20, 60}}, 0}}); }, {0, 4, 1}, {0, 5, 0}},
        {"NextSequenceSkipsItsFirstLeg",
         [] {
             // The second sequence has two legs, so its skipFirstLeg takes effect and the run
             // enters it at leg 1.
             auto ex = workout({{{{10, 50}}}, {{{20, 60}, {30, 70}}}});
             ex->sequenceList[1]->skipFirstLeg = true;
             return ex;
         },
         {0, 0, 0},
         {1, 0, 1}},
        {"OneLegSequenceIsNotSkipped",
         [] {
             // Here the skipped sequence has one leg, so the expected entry stays at leg 0.
             auto ex = workout({{{{10, 50}}}, {{{20, 60}}}});
             ex->sequenceList[1]->skipFirstLeg = true;
             return ex;
         },
         {0, 0, 0},
         {1, 0, 0}},
    };
    // Each case loads a fresh workout and sets the position by hand. curSeq is set together with
    // curSeqNr so that the two always name the same sequence.
    for (const Case& c : cases) {
        load(c.make());
        run().curSeqNr = c.current.seq;
        run().curSeq = form->workoutLibrary.exercise->sequenceList[c.current.seq];
        run().curLoopNr = c.current.loop;
        run().curLegNr = c.current.leg;
        run().initNextNr();
        EXPECT_EQ((Position{run().nextSeqNr, run().nextLoopNr, run().nextLegNr}), c.expected) << c.name;
    }
}

// Sequence 0 has three passes and both skip flags. The first pass keeps leg 2, so 0/1/0 goes back
// to 0/0/2. The last pass lacks leg 2, so going back from 1/0/0 lands on 0/2/1. Going back from
// 0/0/0 stays where it is.
TEST_F(RunFixture, OneLegBackGoesToThePreviousPassOrSequence) {
    struct Case {
        const char* name;
        Position current;
        Position expected;
    } cases[] = {
        {"WithinAPass", {1, 0, 1}, {1, 0, 0}},
        {"FirstLegOfSecondPass", {0, 1, 0}, {0, 0, 2}},
        {"FirstLegOfASequence", {1, 0, 0}, {0, 2, 1}},
        {"VeryFirstLegStays", {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto ex = workout({{{{10, 50}, {20, 60}, {30, 70}}, 3}, {{{40, 80}, {50, 90}}}});
        ex->sequenceList[0]->skipFirstLeg = true;
        ex->sequenceList[0]->skipLastLeg = true;
        load(std::move(ex));
        run().InitExercise();
        run().curSeqNr = c.current.seq;
        run().curLoopNr = c.current.loop;
        run().curLegNr = c.current.leg;
        // initCurSeq must come first, so that initLastNr starts from the sequence at the current
        // position.
        run().initCurSeq(true);
        run().initLastNr(false);
        EXPECT_EQ((Position{run().curSeqNr, run().curLoopNr, run().curLegNr}), c.expected) << c.name;
        // The position just left becomes the next position, so playing on returns to it.
        EXPECT_EQ((Position{run().nextSeqNr, run().nextLoopNr, run().nextLegNr}), c.current) << c.name;
        ASSERT_NE(run().curLeg, nullptr) << c.name;
        EXPECT_EQ(run().curSeq, form->workoutLibrary.exercise->sequenceList[c.expected.seq]) << c.name;
    }
}

// Going back from leg 1 to the 10 second leg 0 either marks that leg as fully run (keepEnd true:
// 10 gone, 0 rest) or restarts it (keepEnd false: 0 gone, 10 rest).
TEST_F(RunFixture, OneLegBackKeepsTheEndOrTheStartOfThatLeg) {
    load(workout({{{{10, 50}, {20, 60}}}}));
    run().InitExercise();
    for (bool keepEnd : {true, false}) {
        // Each pass of the loop starts again from leg 1, because the previous call moved curLegNr
        // to 0.
        run().curLegNr = 1;
        run().initLastNr(keepEnd);
        EXPECT_EQ(run().curLegNr, 0);
        EXPECT_DOUBLE_EQ(run().legDuration, 10);
        EXPECT_DOUBLE_EQ(run().legDurationGone, keepEnd ? 10 : 0) << keepEnd;
        EXPECT_DOUBLE_EQ(run().legDurationGoneReal, keepEnd ? 10 : 0) << keepEnd;
        EXPECT_DOUBLE_EQ(run().legDurationRest, keepEnd ? 0 : 10) << keepEnd;
    }
}

// Going back from sequence 2 skips the empty sequence 1 and lands on the last leg of sequence 0,
// the 20 second one.
TEST_F(RunFixture, OneLegBackPassesOverAnEmptySequence) {
    load(workout({{{{10, 50}, {20, 60}}}, {{}}, {{{30, 70}}}}));
    run().InitExercise();
    run().curSeqNr = 2;
    run().curLegNr = 0;
    run().initCurSeq(true);
    run().initLastNr(false);
    EXPECT_EQ((Position{run().curSeqNr, run().curLoopNr, run().curLegNr}), (Position{0, 0, 1}));
    ASSERT_NE(run().curLeg, nullptr);
    EXPECT_EQ(run().curLeg->duration, 20);
}

// Sequence 0 runs without a loop limit. The test expects that going back into it leaves curLoopNr
// at -1, not at a real pass number.
TEST_F(RunFixture, OneLegBackIntoASequenceWithoutLoopsKeepsLoopMinusOne) {
    load(workout({{{{10, 50}}, 0}, {{{20, 60}}}}));
    run().InitExercise();
    run().curSeqNr = 1;
    run().curLegNr = 0;
    run().initCurSeq(true);
    run().initLastNr(false);
    EXPECT_EQ(run().curSeqNr, 0);
    EXPECT_EQ(run().curLoopNr, -1);
    EXPECT_EQ(run().curLegNr, 0);
}

// Sequence 0 is a structured sequence and sequence 1 is a course. Starting a new pass with
// initCurSeq(false) logs "initCurSeq " only for the course.
TEST_F(RunFixture, ANewPassSetsUpACourseSequenceButNotAStructuredOne) {
    Log log;
    auto ex = workout({{{{10, 50}}, 3}, {{{20, 60}}, 3}});
    ex->sequenceList[1]->gpxList = course({{100, 10}, {100, 10}});
    load(std::move(ex));
    run().InitExercise();
    for (int seq : {0, 1}) {
        run().curSeqNr = seq;
        run().curLoopNr = 0;
        run().initCurSeq(true);
        // Clearing the log here means only the log of the new-pass call is counted.
        log.clear();
        run().curLoopNr = 1;
        run().initCurSeq(false);
        EXPECT_EQ(log.count("initCurSeq "), seq == 1 ? 1 : 0) << seq;
    }
}

// InitExercise starts on the course, so curGpxData is 0. Moving on to the structured sequence
// calls the ERG/SIM handler once with no sender, because forceSIMMode1 is set. It also puts -1
// back into curGpxData and curGpxDiff.
TEST_F(RunFixture, LeavingACourseReappliesForcedSimAndEmptiesTheCourseValues) {
    auto ex = workout({{{{20, 60}}}, {{{10, 50}}}});
    ex->sequenceList[0]->gpxList = course({{100, 10}, {100, 10}});
    load(std::move(ex));
    int refreshed = 0;
    // This replaces the click handler, so its calls are counted and no real switch happens.
    run().btRider1ERGSIMClick = [&](ui::Control* sender) {
        EXPECT_EQ(sender, nullptr);
        ++refreshed;
    };
    run().forceSIMMode1 = true;
    run().InitExercise();
    EXPECT_EQ(run().curGpxData, 0);
    run().curSeqNr = 1;
    run().initCurSeq(false);
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(run().curGpxData, -1);
    EXPECT_DOUBLE_EQ(run().curGpxDiff, -1);
}

// Three stretches of 1000 give three bars and a line for each of the 3 kilometres. A course of
// length 0 draws nothing. With addDiff and diffHeight at 0, the equal heights give flat bars of
// height 0. Every bar is at least 1 wide.
TEST_F(RunFixture, CourseDiagramHasABarPerStretchAndALinePerKilometre) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> points;
        double addDiff;
        int lines;
        int bars;
        bool flat;
    } cases[] = {
        {"ThreeKilometres", {{1000, 100}, {1000, 100}, {1000, 100}}, 5, 3, 3, false},
        {"NoLength", {{0, 10}, {0, 10}}, 5, 0, 0, false},
        {"FlatWithoutMargin", {{500, 50}, {500, 50}}, 0, 1, 2, true},
    };
    for (const Case& c : cases) {
        auto ex = workout({{{{300, 60}}}});
        auto list = course(c.points, 10);
        list->addDiff = c.addDiff;
        list->diffHeight = 0;
        ex->sequenceList[0]->gpxList = std::move(list);
        load(std::move(ex));
        // Removes what earlier cases drew, so the counts below cover only what this InitExercise
        // draws.
        ui::Control* rect = run().c.gpxRect;
        while (!rect->children().empty()) delete rect->children().back();
        run().InitExercise();
        int lines = 0, bars = 0;
        for (ui::Control* child : rect->children()) {
            if (child->kind() == ui::Kind::Line) ++lines;
            if (auto* bar = dynamic_cast<TSimplePolygon*>(child)) {
                ++bars;
                EXPECT_GE(bar->width, 1.0f) << c.name;
                if (c.flat) {
                    EXPECT_FLOAT_EQ(bar->height, 0) << c.name;
                }
                else EXPECT_GT(bar->height, 0) << c.name;
            }
        }
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_EQ(bars, c.bars) << c.name;
    }
}

// The course sequence has legs of 300, 300 and 600 seconds. Resuming at second 700 passes the
// first two legs, which end at 600, and enters leg 2 with 100 seconds already gone. The 700
// seconds are also kept as the sequence's gpxOffset and as the planned time gone.
TEST_F(RunFixture, ResumingACourseStartsTheLegOfTheResumeSecond) {
    auto ex = workout({{{{60, 50}}}, {{{300, 60}, {300, 70}, {600, 80}}}});
    ex->sequenceList[1]->gpxList = course({{1000, 400}, {1000, 400}, {1000, 400}});
    load(std::move(ex));
    run().InitExercise();
    run().skipCurSeqNr = 1;
    run().skipCurGPXZoom = 1;
    run().skipCurGPXTime = 700;
    run().curSeqNr = 1;
    run().curLegNr = 0;
    run().initCurSeq(true);
    EXPECT_EQ(run().curLegNr, 2);
    EXPECT_DOUBLE_EQ(run().diffLegGone, 100);
    EXPECT_DOUBLE_EQ(run().legDurationRest, -100);
    EXPECT_DOUBLE_EQ(run().skipDistance, 1000);
    EXPECT_TRUE(run().inSkipSeq);
    EXPECT_DOUBLE_EQ(run().exerciseDurationGonePlanned, 700);
    EXPECT_EQ(form->workoutLibrary.exercise->sequenceList[1]->gpxOffset, 700);
}

}  // namespace
