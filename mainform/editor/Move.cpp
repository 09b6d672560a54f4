// Moving legs: the leg grid's row drag and the simple panel's Up and Down.

#include <algorithm>
#include <memory>

#include "mainform/editor/Simple.h"
#include "mainform/editor/WorkoutEditor.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/LegGrid.h"

namespace workouteditor {

// Moves the leg at fromSeq/fromLeg to index toLeg of sequence toSeq. A toSeq below 0 or past the
// end first gets a new sequence at that end. A source outside the lists does nothing. Afterwards
// the edit position is on the moved leg, and the ride totals change only by the workout's duration
// difference.
void moveLeg(WorkoutEditor& ed, int fromSeq, int fromLeg, int toSeq, int toLeg) {
    TExercise* ex = ed.exercise();
    if (!ex || fromSeq < 0 || fromSeq >= ex->sequenceList.count()) return;
    if (fromLeg < 0 || fromLeg >= ex->sequenceList[fromSeq]->legList.count()) return;
    WorkoutRun& run = ed.form.workoutRun;
    const double before = ex->getDuration();
    if (toSeq == fromSeq) {
        TLegList& legs = ex->sequenceList[fromSeq]->legList;
        // Within one sequence the leg object itself is taken out and put back. toLeg is clamped
        // against the shortened list, so a toLeg past the end appends.
        TLeg* leg = legs.extract(fromLeg);
        legs.insert(std::clamp(toLeg, 0, legs.count()), leg);
    } else {
        if (toSeq < 0) {
            // A new first sequence shifts every existing index by one, hence ++fromSeq.
            ex->sequenceList.insert(0, new TSequence());
            toSeq = 0;
            ++fromSeq;
        } else if (toSeq >= ex->sequenceList.count()) {
            ex->sequenceList.add(new TSequence());
            toSeq = ex->sequenceList.count() - 1;
        }
        TSequence* source = ex->sequenceList[fromSeq];
        TSequence* target = ex->sequenceList[toSeq];
        toLeg = std::clamp(toLeg, 0, target->legList.count());
        // Across sequences the target gets a copy and then the source's leg is deleted; the copy
        // is made while the source index is still valid.
        target->legList.insert(toLeg, source->legList[fromLeg]->copyLeg().release());
        source->legList.deleteAt(fromLeg);
        // A sequence left empty is removed, and when it stood before the target, the target's
        // index drops by one. Example: the only leg of sequence 0 moved to sequence 2 ends up in
        // sequence 1.
        if (source->legList.count() == 0) {
            ex->sequenceList.deleteAt(fromSeq);
            if (fromSeq < toSeq) --toSeq;
        }
    }
    ed.setEditPosition(toSeq, 0, toLeg);
    // The lists changed: the ride position is taken anew; a position that names nothing is none.
    run.curSeq = nullptr;
    run.curLeg = nullptr;
    if (run.curSeqNr >= 0 && run.curSeqNr < ex->sequenceList.count()) {
        run.curSeq = ex->sequenceList[run.curSeqNr];
        if (run.curLegNr >= 0 && run.curLegNr < run.curSeq->legList.count()) run.curLeg = run.curSeq->legList[run.curLegNr];
        else run.curSeq = nullptr;
    }
    run.initNextNr();
    ed.refreshEditor(true, true, false, true, true);
    // The leg clocks restart at the full duration of whatever leg is now current, 0 when none is.
    run.legDurationGone = run.legDurationGoneReal = 0;
    run.legDurationRest = run.legDuration = run.curLeg ? run.curLeg->duration : 0;
    // Only the change of the workout's total goes into the three totals, so a move that keeps the
    // total leaves them untouched.
    const double difference = ex->getDuration() - before;
    run.exerciseDurationRest += difference;
    run.exerciseDurationPlanned += difference;
    run.exerciseDurationReal += difference;
    ed.form.rideDisplay.displayLegTimes();
    ed.logDurationLine();
}

void btSEUpClick(WorkoutEditor& ed, ui::Control* sender) {
    TExercise* ex = ed.exercise();
    // Without a selected leg Up and Down do nothing.
    if (!ex || !ed.editLeg || !ed.editSeq || ed.editSeqNr < 0 || ed.editLegNr < 0 || !sender) return;
    // One handler serves both buttons; the sender's name tells Up from Down.
    const bool up = sender->name == "btSEUp";
    int seq = ed.editSeqNr;
    const int leg = ed.editLegNr;
    TSequenceList& list = ex->sequenceList;
    if (up) {
        if (leg > 0) {
            moveLeg(ed, seq, leg, seq, leg - 1);
        } else if (seq == 0 || (list[seq - 1]->loops > 1 && list[seq]->loops > 1)) {
            // The insert pushes the current sequence to seq+1, so seq and editSeqNr follow it
            // before the move.
            list.insert(seq, new TSequence());
            ++seq;
            ed.editSeqNr = seq;
            moveLeg(ed, seq, leg, seq - 1, 0);
        } else {
            moveLeg(ed, seq, leg, seq - 1, list[seq - 1]->legList.count());
        }
    } else {
        if (leg < list[seq]->legList.count() - 1) {
            moveLeg(ed, seq, leg, seq, leg + 1);
        } else {
            // Down mirrors Up. Past the last sequence, or between two repeated ones, a new
            // sequence at seq+1 takes the leg; otherwise it goes to the front of the next
            // sequence.
            if (seq == list.count() - 1 || (list[seq + 1]->loops > 1 && list[seq]->loops > 1))
                list.insert(seq + 1, new TSequence());
            moveLeg(ed, seq, leg, seq + 1, 0);
        }
    }
    // After the move the buttons follow the grid's selection and the edit guard's rules.
    auto* grid = dynamic_cast<ui::Grid*>(ed.form.findChild("sgExercise"));
    const int row = grid ? grid->selectedRow() : -1;
    const editor::EditGuard g = editGuard(ed);
    const bool firstEmpty = list.count() > 1 && list[0]->legList.count() == 0;
    const bool repeats = ed.editSeq && ed.editSeq->loops > 1;
    const auto set = [&ed](const char* name, bool on) {
        if (ui::Control* c = ed.form.findChild(name)) c->enabled = on;
    };
    set("btSEUp", (row > 1 || firstEmpty || repeats) && g.canMoveLegUp());
    set("btSEDown", grid && row + 1 < grid->rowCount() && g.canMoveLegDown());
    set("btLegDelete", g.canDeleteLeg());
    set("btSEDelete", g.canDeleteLeg());
    set("btLegNew", g.canAddLeg());
    set("btSEAdd", g.canAddLeg());
    ed.markExerciseChanged();
}

// Row 0 is never dragged, and no row is while the workout has repeated sequences.
bool sgExerciseCanDragRow(const WorkoutEditor& ed, int row) {
    const TExercise* ex = ed.exercise();
    return row > 0 && ex && !ex->containsLoops();
}

int sgExerciseBeforeRowDrop(const WorkoutEditor& ed, int toRow) {
    const TExercise* ex = ed.exercise();
    if (!ex || ex->containsLoops()) return -1;
    // -1 refuses the drop; a drop above row 1 lands on row 1.
    return toRow < 1 ? 1 : toRow;
}

void sgExerciseRowDragged(WorkoutEditor& ed, int fromRow, int toRow) {
    TExercise* ex = ed.exercise();
    auto* grid = dynamic_cast<ui::Grid*>(ed.form.findChild("sgExercise"));
    if (!ex || !grid) return;
    if (grid->cellText(0, toRow).empty()) {
        // The grid moved the row already; a row without a leg (the help row) goes back.
        grid->moveRow(toRow, fromRow);
        ed.markExerciseChanged();
        return;
    }
    int fromSeq = -1, fromLeg = -1, toSeq = -1, toLeg = -1;
    int row = 0;
    // Grid row r (counted from 1) is the r-th entry of legRowOrder; one pass finds the legs of
    // both the source and the target row.
    for (const editor::LegRowPos& p : editor::legRowOrder(*ex)) {
        ++row;
        if (row == fromRow) {
            fromSeq = p.seq;
            fromLeg = p.leg;
        }
        if (row == toRow) {
            toSeq = p.seq;
            toLeg = p.leg;
        }
    }
    // A target past the last leg means the last leg of the last sequence.
    if (toSeq < 0) toSeq = ex->sequenceList.count() - 1;
    if (toSeq < 0) return;
    if (toLeg < 0) toLeg = ex->sequenceList[toSeq]->legList.count() - 1;
    // Into another sequence, a leg dragged down lands after the target's first leg (index 1), and
    // one dragged up lands before its last leg. Example: with 3 target legs, down gives index 1
    // and up gives index 2.
    if (fromSeq >= 0 && toSeq != fromSeq) {
        const int legs = ex->sequenceList[toSeq]->legList.count();
        if (toSeq > fromSeq)
            toLeg = legs > 0 ? 1 : 0;
        else
            toLeg = legs > 0 ? legs - 1 : 0;
    }
    if (fromSeq >= 0 && fromLeg >= 0) moveLeg(ed, fromSeq, fromLeg, toSeq, toLeg);
}

}  // namespace workouteditor
