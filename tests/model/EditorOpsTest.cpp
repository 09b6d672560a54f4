// The editor's operations on legs and sequences, with the position and totals they keep.

#include "model/EditorOps.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "model/DisplayExercises.h"
#include "model/Exercises.h"

namespace {

// Describes one sequence for workout(): its loop count, its two skip flags and one duration per
// leg, in order.
struct SeqSpec {
    int loops = 1;
    bool skipFirst = false;
    bool skipLast = false;
    std::vector<int> durations;
};

// Legs are told apart by their comment: "A", "B", ... within a sequence.
std::unique_ptr<TExercise> workout(const std::vector<SeqSpec>& seqs) {
    auto ex = std::make_unique<TExercise>();
    for (const SeqSpec& s : seqs) {
        auto* seq = new TSequence();
        seq->loops = s.loops;
        seq->skipFirstLeg = s.skipFirst;
        seq->skipLastLeg = s.skipLast;
        // The letter restarts at A for each sequence, and name++ hands the next letter to the next
        // leg.
        char name = 'A';
        for (int d : s.durations) {
            auto* leg = new TLeg();
            leg->duration = d;
            leg->comment = std::string(1, name++);
            seq->legList.add(leg);
        }
        ex->sequenceList.add(seq);
    }
    return ex;
}

// Joins the leg comments in list order, so a whole sequence order can be compared as one string,
// such as "BABAB" after unlooping.
std::string comments(const TSequence& seq) {
    std::string out;
    for (const TLeg* leg : seq.legList) out += leg->comment;
    return out;
}

// The edit indexes are written after startFrom, so whatever it puts in those fields is replaced.
// The ride fields and totals it computes are kept, and later checks read exerciseDurationPlanned
// as the baseline before an operation.
editor::EditorPosition startedAt(TExercise& ex, int seq, int leg, int loop = 0) {
    editor::EditorPosition pos;
    pos.startFrom(ex);
    pos.editSeqNr = seq;
    pos.editLegNr = leg;
    pos.editLoopNr = loop;
    return pos;
}

TEST(EditorOps, GridRowsOfLegs) {
    const auto ex = workout({{1, false, false, {60}}, {3, true, false, {60, 120}}});
    struct Case {
        int seq, pass, leg, row;
    };
    // Rows count from 1 for the workout's first leg, and each pass of a looped sequence writes its
    // legs again. For sequence 1 (three loops, skip-first, legs 60 and 120), pass 0 shows only leg
    // 1, in row 2, and the skipped leg 0 of that pass maps to the same row. Pass 1 fills rows 3
    // and 4, and pass 2 fills rows 5 and 6.
    for (const Case& c : std::vector<Case>{{1, 0, 1, 2}, {1, 1, 0, 3}, {1, 2, 1, 6}, {1, 0, 0, 2}, {0, 0, 0, 1}}) {
        EXPECT_EQ(editor::legGridRow(*ex, c.seq, c.pass, c.leg), c.row) << c.seq << "_" << c.pass << "_" << c.leg;
    }
    // A sequence index past the end gives -1.
    EXPECT_EQ(editor::legGridRow(*ex, 2, 0, 0), -1);
    // Three passes of two legs, minus the skipped first leg: 3 × 2 - 1 = 5 rows.
    EXPECT_EQ(editor::sequenceRowCount(*ex->sequenceList[1]), 5);
}

TEST(EditorOps, CountedDurations) {
    const auto ex = workout({{3, true, true, {60, 120, 30}}, {1, true, false, {50}}});
    const TSequence& s = *ex->sequenceList[0];
    // A leg counts its duration once for each pass that plays it. With three loops and both skips,
    // A gives 60 × 2 = 120, B gives 120 × 3 = 360 and C gives 30 × 2 = 60.
    EXPECT_EQ(editor::countedLegDuration(s, 0), 120);
    EXPECT_EQ(editor::countedLegDuration(s, 1), 360);
    EXPECT_EQ(editor::countedLegDuration(s, 2), 60);
    // One loop: the flags do not count.
    EXPECT_EQ(editor::countedLegDuration(*ex->sequenceList[1], 0), 50);
    // A leg index past the end counts 0.
    EXPECT_EQ(editor::countedLegDuration(s, 3), 0);
}

TEST(EditorOps, NewLegAddsItsDurationPerLoop) {
    auto ex = workout({{3, false, false, {60, 120}}});
    auto pos = startedAt(*ex, 0, 1);
    const double before = pos.exerciseDurationPlanned;
    // The new leg, with duration 30, goes after the edited leg 1, so editLegNr moves to 2. Three
    // loops make the planned total grow by 30 × 3 = 90.
    TLeg* leg = editor::newLeg(*ex, pos, false, 30, -1);
    EXPECT_EQ(leg->duration, 30);
    EXPECT_EQ(pos.editLegNr, 2);
    EXPECT_EQ(pos.exerciseDurationPlanned - before, 90);
    // Nothing has been ridden, so the rest grows by the same 90 and ends equal to the planned
    // total.
    EXPECT_EQ(pos.exerciseDurationRest - before, 90);
    // The kept total stays in step with a fresh getDuration of the workout.
    EXPECT_EQ(pos.exerciseDurationPlanned, ex->getDuration());

    // The first leg of an empty workout becomes the current leg.
    auto empty = std::make_unique<TExercise>();
    editor::EditorPosition none;
    // reset puts the position into its no-workout state before newLeg fills it.
    none.reset();
    // With no sequence present, newLeg creates one named "Seq 1". The -1 duration ends up as 180,
    // both in the leg's rest and in the planned total.
    editor::newLeg(*empty, none, false, -1, -1);
    EXPECT_EQ(empty->sequenceList.count(), 1);
    EXPECT_EQ(empty->sequenceList[0]->name, "Seq 1");
    EXPECT_EQ(none.curSeqNr, 0);
    EXPECT_EQ(none.curLegNr, 0);
    EXPECT_EQ(none.legDurationRest, 180);
    EXPECT_EQ(none.exerciseDurationPlanned, 180);
}

TEST(EditorOps, DeleteLeg) {
    // The first leg with three loops and skip-first counts twice.
    auto ex = workout({{3, true, false, {100, 50}}});
    auto pos = startedAt(*ex, 0, 0);
    const double before = pos.exerciseDurationPlanned;
    editor::EditorLog log;
    // A lasts 100 and is counted in two passes, so the planned total falls by 200.
    const auto r = editor::deleteEditedLeg(*ex, pos, log);
    EXPECT_TRUE(r.deleted);
    EXPECT_EQ(before - pos.exerciseDurationPlanned, 200);

    // The only leg: an empty workout.
    auto one = workout({{1, false, false, {60}}});
    auto p1 = startedAt(*one, 0, 0);
    // Deleting the last leg also removes its sequence. It sets the ride and edit indexes to -1 and
    // the totals to 0.
    const auto r1 = editor::deleteEditedLeg(*one, p1, log);
    EXPECT_TRUE(r1.empty);
    EXPECT_EQ(one->sequenceList.count(), 0);
    EXPECT_EQ(p1.curSeqNr, -1);
    EXPECT_EQ(p1.curLegNr, -1);
    EXPECT_EQ(p1.exerciseDurationPlanned, 0);
    EXPECT_EQ(p1.legDurationRest, 0);
    EXPECT_EQ(p1.editSeqNr, -1);
}

TEST(EditorOps, DeletingTheCurrentLegMovesTheRideToTheSequencesFirstLeg) {
    auto ex = workout({{1, false, false, {60, 70, 80}}});
    auto pos = startedAt(*ex, 0, 1);
    pos.curLegNr = 1;
    pos.legDurationGone = 20;
    editor::EditorLog log;
    // The ridden leg was deleted, so the ride restarts at leg 0 of the same sequence. That leg's
    // full 60 becomes the rest, and the 20 already gone is dropped.
    const auto r = editor::deleteEditedLeg(*ex, pos, log);
    EXPECT_TRUE(r.currentMoved);
    EXPECT_EQ(pos.curLegNr, 0);
    EXPECT_EQ(pos.legDurationRest, 60);
    EXPECT_EQ(pos.legDurationGone, 0);

    // A ride in a later sequence keeps its leg when an earlier sequence goes.
    auto two = workout({{1, false, false, {60}}, {1, false, false, {30, 40}}});
    auto p2 = startedAt(*two, 0, 0);
    p2.curSeqNr = 1;
    p2.curLegNr = 1;
    // Removing the only leg of sequence 0 removes that sequence. The ride's sequence index drops
    // from 1 to 0, while its leg index 1, and so leg B, stay.
    editor::deleteEditedLeg(*two, p2, log);
    EXPECT_EQ(p2.curSeqNr, 0);
    EXPECT_EQ(p2.curLegNr, 1);
    EXPECT_EQ(editor::currentLeg(*two, p2)->comment, "B");
}

TEST(EditorOps, BadIndexesChangeNothing) {
    auto ex = workout({{2, false, false, {60, 70}}});
    editor::EditorLog log;
    auto pos = startedAt(*ex, 0, 5, 1);
    const double total = pos.exerciseDurationPlanned;
    // The two-leg sequence has no leg 5, so the call returns deleted false. It logs the edit
    // sequence, leg and loop numbers.
    EXPECT_FALSE(editor::deleteEditedLeg(*ex, pos, log).deleted);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "Strange editLeg-Infos: 0 5 1");

    pos.editSeqNr = 3;
    // Each refused call appends one line, so this check reads log.back().
    EXPECT_FALSE(editor::deleteEditedSequence(*ex, pos, log).deleted);
    EXPECT_EQ(log.back(), "Strange editSeq-Infos: 3 5 1 1");
    pos.editSeqNr = -1;
    // A negative sequence index is refused too. The unchanged leg count and planned total show
    // that none of the three calls changed the workout.
    EXPECT_FALSE(editor::deleteEditedLeg(*ex, pos, log).deleted);
    EXPECT_EQ(ex->getLegCount(), 2);
    EXPECT_EQ(pos.exerciseDurationPlanned, total);
}

TEST(EditorOps, MergeWithAndWithoutAFollowingLeg) {
    auto ex = workout({{1, false, false, {60, 70, 80}}});
    auto pos = startedAt(*ex, 0, 1);
    pos.curLegNr = 2;
    const double total = pos.exerciseDurationPlanned;
    editor::EditorLog log;
    // Merging folds the following leg C (80) into the edited leg B (70). B keeps its comment and
    // grows to 150, C's comment is gone, and the total stays the same.
    EXPECT_TRUE(editor::mergeEditedLeg(*ex, pos, log));
    EXPECT_EQ(comments(*ex->sequenceList[0]), "AB");
    EXPECT_EQ(ex->sequenceList[0]->legList[1]->duration, 150);
    EXPECT_EQ(pos.exerciseDurationPlanned, total);
    // The ride stood in the merged leg: it stands in the edited one now.
    EXPECT_EQ(pos.curLegNr, 1);

    // B is now the last leg, so there is nothing to merge into it. The call returns false, logs a
    // line, and leaves the workout at 60 + 150 = 210.
    EXPECT_FALSE(editor::mergeEditedLeg(*ex, pos, log));
    EXPECT_EQ(log.back(), "merge: no following leg");
    EXPECT_EQ(comments(*ex->sequenceList[0]), "AB");
    EXPECT_EQ(ex->getDuration(), 210);
}

TEST(EditorOps, LoopsAndSkipFlags) {
    auto ex = workout({{3, false, false, {60, 120, 30}}});
    auto pos = startedAt(*ex, 0, 0);
    editor::EditorLog log;
    // One pass lasts 60 + 120 + 30 = 210, so going from 3 to 4 loops moves the sequence from 630
    // to 840 and returns the difference, 210. The two log lines record the old duration with the
    // loop count, then the new duration with the difference.
    EXPECT_EQ(editor::changeLoops(*ex, pos, editor::LoopChange::Plus, false, false, log), 210);
    EXPECT_EQ(pos.exerciseDurationPlanned, 840);
    EXPECT_EQ(log[0], "oldSeqDur 630 3");
    EXPECT_EQ(log[1], "nwSeqDur->diffDur 840->210");
    // Setting skip-first drops A's 60 from one pass, which is returned as -60.
    EXPECT_EQ(editor::changeLoops(*ex, pos, editor::LoopChange::SkipFirst, true, false, log), -60);
    EXPECT_TRUE(ex->sequenceList[0]->skipFirstLeg);

    auto two = workout({{2, true, true, {60, 120}}});
    auto p2 = startedAt(*two, 0, 0);
    // Two loops with both skips last 2 × 180 - 60 - 120 = 180. Minus brings the loops to 1 and
    // clears both flags even though true was passed, so the duration stays 180 and the change is
    // 0.
    EXPECT_EQ(editor::changeLoops(*two, p2, editor::LoopChange::Minus, true, true, log), 180 - 180);
    EXPECT_EQ(two->sequenceList[0]->loops, 1);
    EXPECT_FALSE(two->sequenceList[0]->skipFirstLeg);
    EXPECT_FALSE(two->sequenceList[0]->skipLastLeg);
    // Loops stay at 1.
    editor::changeLoops(*two, p2, editor::LoopChange::Minus, false, false, log);
    EXPECT_EQ(two->sequenceList[0]->loops, 1);
    // Reaching two loops takes the boxes.
    EXPECT_EQ(editor::changeLoops(*two, p2, editor::LoopChange::Plus, false, true, log), 60);
    EXPECT_TRUE(two->sequenceList[0]->skipLastLeg);
}

TEST(EditorOps, Unloop) {
    struct Case {
        bool skipFirst, skipLast;
        const char* order;
    };
    for (const Case& c : std::vector<Case>{{true, false, "BABAB"}, {false, true, "ABABA"}, {false, false, "ABABAB"},
                                           {true, true, "BABA"}}) {
        // Three passes of A (60) and B (120) are written out without the skipped legs. Skip-first
        // drops the leading A and skip-last drops the trailing B, which gives each expected order.
        auto ex = workout({{3, c.skipFirst, c.skipLast, {60, 120}}});
        const std::int32_t total = ex->getDuration();
        TLeg* a = ex->sequenceList[0]->legList[0];
        TLeg* b = ex->sequenceList[0]->legList[1];
        auto pos = startedAt(*ex, 0, 0);
        editor::EditorLog log;
        // Unlooping leaves one pass with no flags and the same total. The existing A and B objects
        // are the first occurrences in the written-out list.
        ASSERT_TRUE(editor::unloopEditedSequence(*ex, pos, log));
        const TSequence& seq = *ex->sequenceList[0];
        EXPECT_EQ(comments(seq), c.order);
        EXPECT_EQ(seq.loops, 1);
        EXPECT_FALSE(seq.skipFirstLeg || seq.skipLastLeg);
        EXPECT_EQ(ex->getDuration(), total);
        // The own objects stand for the first pass.
        if (c.skipFirst) {
            EXPECT_EQ(seq.legList[0], b);
            EXPECT_EQ(seq.legList[1], a);
        } else {
            EXPECT_EQ(seq.legList[0], a);
            EXPECT_EQ(seq.legList[1], b);
        }
    }
}

TEST(EditorOps, UnloopDuringARideKeepsTheRiddenLeg) {
    auto ex = workout({{1, false, false, {30}}, {3, true, false, {60, 120}}});
    auto pos = startedAt(*ex, 1, 0, 1);
    // Riding leg A of pass 2 (order B | A B | A B): index 3 when written out.
    pos.curSeqNr = 1;
    pos.curLoopNr = 2;
    pos.curLegNr = 0;
    editor::EditorLog log;
    ASSERT_TRUE(editor::unloopEditedSequence(*ex, pos, log));
    EXPECT_EQ(pos.curSeqNr, 1);
    EXPECT_EQ(pos.curLoopNr, 0);
    EXPECT_EQ(pos.curLegNr, 3);
    EXPECT_EQ(editor::currentLeg(*ex, pos)->comment, "A");
    // The edit position, leg A of pass 1, becomes index 1 of B A B A B, and its loop becomes 0
    // just as the ride's does.
    EXPECT_EQ(pos.editLoopNr, 0);
    EXPECT_EQ(pos.editLegNr, 1);
}

TEST(EditorOps, SequencesChosenAndDeleted) {
    auto ex = workout({{1, false, false, {60}}, {2, false, false, {30, 40}}, {1, false, false, {90}}});
    auto pos = startedAt(*ex, 1, 1);
    // Stepping forward from sequence 1 reaches 2 and stops there, with the leg index reset to 0.
    // Three steps back stop at 0, so selection does not wrap in either direction.
    editor::selectSequence(*ex, pos, true);
    EXPECT_EQ(pos.editSeqNr, 2);
    editor::selectSequence(*ex, pos, true);
    EXPECT_EQ(pos.editSeqNr, 2);
    EXPECT_EQ(pos.editLegNr, 0);
    editor::selectSequence(*ex, pos, false);
    editor::selectSequence(*ex, pos, false);
    editor::selectSequence(*ex, pos, false);
    EXPECT_EQ(pos.editSeqNr, 0);

    // Deleting the current sequence: the one taking its index is current from its first leg.
    pos.editSeqNr = 1;
    pos.curSeqNr = 1;
    pos.curLegNr = 1;
    pos.curLoopNr = 1;
    const double total = pos.exerciseDurationPlanned;
    editor::EditorLog log;
    // Sequence 1 plays 30 + 40 twice, so 140 leaves the planned total. The former sequence 2
    // slides into index 1, and the ride starts at its leg 0 with that leg's 90 as the rest.
    const auto r = editor::deleteEditedSequence(*ex, pos, log);
    EXPECT_TRUE(r.deleted && r.currentMoved);
    EXPECT_EQ(total - pos.exerciseDurationPlanned, 140);
    EXPECT_EQ(pos.curSeqNr, 1);
    EXPECT_EQ(pos.curLegNr, 0);
    EXPECT_EQ(pos.legDurationRest, 90);

    // The last ones: empty.
    editor::deleteEditedSequence(*ex, pos, log);
    pos.editSeqNr = 0;
    const auto last = editor::deleteEditedSequence(*ex, pos, log);
    EXPECT_TRUE(last.empty);
    EXPECT_EQ(pos.curSeqNr, -1);
    EXPECT_EQ(pos.exerciseDurationPlanned, 0);
}

TEST(EditorOps, ClearEmptiesEverything) {
    auto ex = workout({{1, false, false, {60}}, {2, false, false, {30, 40}}});
    auto pos = startedAt(*ex, 1, 1);
    editor::clearWorkout(*ex, pos);
    EXPECT_TRUE(ex->sequenceList.empty());
    EXPECT_EQ(pos.curSeqNr, -1);
    EXPECT_EQ(pos.editSeqNr, -1);
    EXPECT_EQ(pos.exerciseDurationRest, 0);
}

TEST(EditorOps, TargetConversions) {
    struct Case {
        bool run;
        int threshold, percent, percentEnd, absolute, absoluteEnd;
    };
    // Bike targets are a percent of the threshold: 250 × 90 % = 225, and 200 × 60–80 % = 120–160.
    // Run targets divide instead: 300 × 100 / 80 = 375. A 0 % target stays 0 both ways, and an end
    // value of -1 is left alone.
    for (const Case& c : std::vector<Case>{{false, 250, 90, -1, 225, -1},
                                           {true, 300, 80, -1, 375, -1},
                                           {false, 200, 60, 80, 120, 160},
                                           {true, 300, 0, 0, 0, 0}}) {
        auto ex = workout({{1, false, false, {60}}});
        TLeg& leg = *ex->sequenceList[0]->legList[0];
        leg.levelRatio = c.percent;
        leg.levelRatioEnd = c.percentEnd;
        ex->maxLevelRatioDisplay = 150;
        editor::EditorLog log;
        ASSERT_TRUE(editor::convertLegPercentToAbsolute(*ex, c.threshold, c.run, log));
        EXPECT_EQ(leg.levelRatio, c.absolute);
        EXPECT_EQ(leg.levelRatioEnd, c.absoluteEnd);
        // Converting back restores these percentages exactly. It leaves maxLevelRatioDisplay at
        // 100, in place of the 150 set above.
        ASSERT_TRUE(editor::convertLegAbsoluteToPercent(*ex, c.threshold, c.run, log));
        EXPECT_EQ(leg.levelRatio, c.percent);
        EXPECT_EQ(leg.levelRatioEnd, c.percentEnd);
        EXPECT_EQ(ex->maxLevelRatioDisplay, 100);
    }
    // Halves go to even.
    auto ex = workout({{1, false, false, {60}}});
    ex->sequenceList[0]->legList[0]->levelRatio = 85;
    editor::EditorLog log;
    editor::convertLegPercentToAbsolute(*ex, 250, false, log);
    EXPECT_EQ(ex->sequenceList[0]->legList[0]->levelRatio, 212);  // 212.5

    // No threshold: nothing.
    EXPECT_FALSE(editor::convertLegAbsoluteToPercent(*ex, 0, false, log));
    EXPECT_FALSE(editor::convertLegPercentToAbsolute(*ex, -5, true, log));
    EXPECT_EQ(ex->sequenceList[0]->legList[0]->levelRatio, 212);
    EXPECT_EQ(log.size(), 2u);
}

TEST(EditorOps, ErgSimSwitchMovesTheInclination) {
    TLeg leg;
    leg.levelResistance = 4;
    // Switching to erg (false) moves the resistance 4 into levelResistanceAlt1 and leaves -99 in
    // levelResistance. Switching back reverses the move.
    editor::applySimModeToLeg(leg, false);
    EXPECT_EQ(leg.levelResistance, -99);
    EXPECT_EQ(leg.levelResistanceAlt1, 4);
    editor::applySimModeToLeg(leg, true);
    EXPECT_EQ(leg.levelResistance, 4);
    EXPECT_EQ(leg.levelResistanceAlt1, -99);
    TLeg plain;
    // A leg whose levelResistance reads 0 keeps 0 when switched to sim, and a second call changes
    // nothing.
    editor::applySimModeToLeg(plain, true);
    EXPECT_EQ(plain.levelResistance, 0);
    editor::applySimModeToLeg(plain, true);
    EXPECT_EQ(plain.levelResistance, 0);
}

TEST(EditorOps, CadenceLabelsBySport) {
    struct Case {
        const char* exerciseSport;
        const char* formSport;
        bool runDisplay;
        const char* first;
        const char* last;
        const char* plus;
        bool ergSim;
    };
    // The exercise's own sport decides when it is set, so MTB gives bike cadences and the erg/sim
    // switch even with a run form sport and run display. An empty sport falls back to the form
    // sport and run display, and "swim" shares the rowing labels. Every case has six buttons and a
    // step of +5 or +1.
    for (const Case& c : std::vector<Case>{{"Run", "Road", false, "130", "180", "+5", false},
                                           {"", "Road", true, "130", "180", "+5", false},
                                           {"Rower", "Road", false, "18", "33", "+1", false},
                                           {"", "swim", false, "18", "33", "+1", false},
                                           {"Ski", "Road", false, "30", "55", "+1", false},
                                           {"MTB", "Run", true, "60", "110", "+5", true}}) {
        const auto l = editor::cadenceLabelsForSport(c.exerciseSport, c.formSport, c.runDisplay);
        ASSERT_EQ(l.buttons.size(), 6u);
        EXPECT_EQ(l.buttons.front(), c.first) << c.exerciseSport << "/" << c.formSport;
        EXPECT_EQ(l.buttons.back(), c.last);
        EXPECT_EQ(l.plus, c.plus);
        EXPECT_EQ(l.ergSimSwitch, c.ergSim);
    }
}

TEST(EditorOps, MigrationCountsEachOldWorkoutOnce) {
    // Three version-5 workouts are added: W0 and W1 are ratio-based and W2 is absolute-only. W0's
    // object also sits in the audio slot.
    TDisplayExerciseList list(true);
    std::vector<std::shared_ptr<TExercise>> made;
    for (int i = 0; i < 3; ++i) {
        auto entry = new TDisplayExercise();
        auto ex = std::make_shared<TExercise>();
        ex->versionNr = 5;
        ex->ratioExercise = i != 2;
        ex->name = "W" + std::to_string(i);
        entry->exerciseOnly = ex;
        // The same object in two slots counts once.
        if (i == 0) entry->audioExercise = ex;
        made.push_back(ex);
        list.add(entry);
    }
    EXPECT_EQ(list.getVersionLower6Count(false), 3);
    // Absolute-only old workouts are not counted by the start-up check.
    EXPECT_EQ(list.getVersionLower6Count(true), 2);

    std::vector<std::string> texts;
    std::vector<std::string> saved;
    editor::EditorLog log;
    // The save callback throws for W1. Migration logs the error and goes on, still reporting
    // progress for and counting all three workouts, so n is 3 while only W0 and W2 are saved.
    const int n = editor::migrateExercises(
        list,
        [&](TExercise& ex) {
            if (ex.name == "W1") throw std::runtime_error("disk full");
            saved.push_back(ex.name);
        },
        [&](int count, int total) { texts.push_back(editor::migrationProgressText(count, total)); }, log);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(texts, (std::vector<std::string>{"1 of 3 migrated", "2 of 3 migrated", "3 of 3 migrated"}));
    EXPECT_EQ(saved, (std::vector<std::string>{"W0", "W2"}));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "migrateExerciseToVersion6: ignore error: disk full");
    // The failed save leaves W1 at version 5, so one workout still counts as below 6.
    EXPECT_EQ(made[0]->versionNr, 6);
    EXPECT_EQ(made[1]->versionNr, 5);
    EXPECT_EQ(list.getVersionLower6Count(false), 1);
}

TEST(EditorOps, MigrationRefusesAHalfReadWorkout) {
    TExercise ex;
    ex.versionNr = 5;
    ex.incomplete = true;
    ex.filename = "/nonexistent/half.pdzx";
    editor::EditorLog log;
    // The workout is marked incomplete and its save aims at a path that does not exist. The call
    // returns false and the version stays 5.
    EXPECT_FALSE(editor::migrateExerciseToVersion6(ex, [](TExercise& e) { e.saveAs("", "", "", ""); }, log));
    EXPECT_EQ(ex.versionNr, 5);
    ASSERT_EQ(log.size(), 1u);
    // rfind at position 0 checks only the prefix, so the error text after it is not fixed.
    EXPECT_EQ(log[0].rfind("migrateExerciseToVersion6: ignore error: ", 0), 0u);
}

}  // namespace
