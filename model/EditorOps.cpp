/*
 * Edits the legs and sequences of a TExercise and keeps an EditorPosition in step with each edit.
 * The lookups turn the edit indices (editSeqNr, editLegNr) and the ride indices (curSeqNr,
 * curLegNr) into objects, or null when an index is out of range. Every insert or delete shifts the
 * ride indices so they keep naming the same leg, and changes the three totals by the counted
 * duration that was added or removed. The position must name an edited sequence or leg before most
 * edits; without one they log, return false or an all-false result, or start a new sequence.
 * Target conversion, cadence labels and migration work on the workout alone; migration writes
 * through a caller-supplied save function.
 */
#include "model/EditorOps.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <set>

#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "model/DisplayExercises.h"
#include "model/Exercises.h"

namespace editor {

namespace {

// True only for a valid index into sequenceList, so -1 and indices past the end make every lookup
// below return null.
bool names(const TExercise& ex, int seqIndex) { return seqIndex >= 0 && seqIndex < ex.sequenceList.count(); }

std::string lower(std::string text) {
    // Each byte goes through unsigned char because std::tolower is undefined for negative char
    // values.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// All three totals get the same amount; deletes pass a negative counted duration.
void EditorPosition::addToTotals(double seconds) {
    exerciseDurationRest += seconds;
    exerciseDurationPlanned += seconds;
    exerciseDurationReal += seconds;
}

// Gives the same state as a freshly built EditorPosition: every index -1, every duration 0.
void EditorPosition::reset() {
    exerciseDurationPlanned = exerciseDurationReal = exerciseDurationRest = 0;
    legDurationGone = legDurationGoneReal = legDurationRest = legDuration = 0;
    isTargetDistance = false;
    editSeqNr = editLegNr = editLoopNr = -1;
    curSeqNr = curLegNr = -1;
    curLoopNr = -1;
}

// Sequences without legs are skipped; the ride starts on the first sequence that has one, with the
// whole leg still to go.
void EditorPosition::startFrom(TExercise& exercise) {
    const double total = exercise.getDuration();
    exerciseDurationPlanned = exerciseDurationReal = exerciseDurationRest = total;
    legDurationGone = legDurationGoneReal = 0;
    curSeqNr = curLegNr = curLoopNr = -1;
    legDuration = legDurationRest = 0;
    for (int s = 0; s < exercise.sequenceList.count(); ++s) {
        const TSequence* seq = exercise.sequenceList[s];
        if (seq->legList.empty()) continue;
        curSeqNr = s;
        curLoopNr = 0;
        // Leg 0 is not ridden in pass 0 when looping with skipFirstLeg, so the ride starts on leg
        // 1; e.g. loops 3, skipFirstLeg, 4 legs gives curLegNr 1. A single-leg sequence keeps leg
        // 0.
        curLegNr = seq->loops >= 2 && seq->skipFirstLeg && seq->legList.count() > 1 ? 1 : 0;
        legDuration = legDurationRest = seq->legList[curLegNr]->duration;
        break;
    }
    // An existing edit position is kept; only a missing one follows the ride.
    if (editSeqNr < 0 && curSeqNr >= 0) {
        editSeqNr = curSeqNr;
        editLegNr = curLegNr;
        editLoopNr = 0;
    }
}

TSequence* editedSequence(const TExercise& exercise, const EditorPosition& pos) {
    return names(exercise, pos.editSeqNr) ? exercise.sequenceList[pos.editSeqNr] : nullptr;
}

TLeg* editedLeg(const TExercise& exercise, const EditorPosition& pos) {
    const TSequence* seq = editedSequence(exercise, pos);
    // The leg index is checked against this sequence's legList, so a stale editLegNr gives null.
    if (!seq || pos.editLegNr < 0 || pos.editLegNr >= seq->legList.count()) return nullptr;
    return seq->legList[pos.editLegNr];
}

TSequence* currentSequence(const TExercise& exercise, const EditorPosition& pos) {
    return names(exercise, pos.curSeqNr) ? exercise.sequenceList[pos.curSeqNr] : nullptr;
}

TLeg* currentLeg(const TExercise& exercise, const EditorPosition& pos) {
    const TSequence* seq = currentSequence(exercise, pos);
    if (!seq || pos.curLegNr < 0 || pos.curLegNr >= seq->legList.count()) return nullptr;
    return seq->legList[pos.curLegNr];
}

// ---- Rows and durations ----------------------------------------------------------------

std::int32_t sequenceRowCount(const TSequence& sequence) {
    // Example: 3 legs, 4 loops, both skip flags give 12 - 2 = 10 rows. Below two loops the flags
    // are ignored.
    const std::int32_t legs = sequence.legList.count();
    if (sequence.loops < 2) return legs;
    if (legs == 0) return 0;
    return legs * sequence.loops - (sequence.skipFirstLeg ? 1 : 0) - (sequence.skipLastLeg ? 1 : 0);
}

std::int32_t legGridRow(const TExercise& exercise, int seqIndex, int pass, int legIndex) {
    if (!names(exercise, seqIndex)) return -1;
    // Row 0 is the header.
    std::int32_t row = 1;
    for (int s = 0; s < seqIndex; ++s) row += sequenceRowCount(*exercise.sequenceList[s]);
    const TSequence& seq = *exercise.sequenceList[seqIndex];
    row += std::max(pass, 0) * seq.legList.count() + std::max(legIndex, 0);
    // After a skipped first leg every later slot moves up one row, while slot (0, 0) stays on the
    // first shown row. Example, first sequence, 3 legs, loops 2, skipFirstLeg: (0,1) gives 1 + 1 -
    // 1 = 1 and (1,0) gives 1 + 3 - 1 = 3.
    if (seq.loops >= 2 && seq.skipFirstLeg && !(pass <= 0 && legIndex <= 0)) --row;
    return row;
}

std::int32_t countedLegDuration(const TSequence& sequence, int legIndex) {
    if (legIndex < 0 || legIndex >= sequence.legList.count()) return 0;
    const std::int64_t d = sequence.legList[legIndex]->duration;
    if (sequence.loops < 2) return static_cast<std::int32_t>(d);
    // Multiplied in 64 bits. Example: 300 s, loops 3, leg 0 with skipFirstLeg gives 900 - 300 =
    // 600; a single leg with both flags loses 300 twice and counts 300.
    std::int64_t counted = d * sequence.loops;
    if (legIndex == 0 && sequence.skipFirstLeg) counted -= d;
    if (legIndex == sequence.legList.count() - 1 && sequence.skipLastLeg) counted -= d;
    return static_cast<std::int32_t>(counted);
}

// ---- Legs -----------------------------------------------------------------------------------

TLeg* placeNewLeg(TExercise& exercise, EditorPosition& pos, std::unique_ptr<TLeg> leg, bool newSequence) {
    TSequence* seq = editedSequence(exercise, pos);
    if (!seq || newSequence) {
        auto* created = new TSequence();
        created->loops = 1;
        // The number is the count before the sequence is added.
        created->name = "Seq " + std::to_string(exercise.sequenceList.count() + 1);
        // Appended when no sequence is edited or the edited one is the last; otherwise inserted
        // directly after it.
        if (pos.editSeqNr < 0 || pos.editSeqNr >= exercise.sequenceList.count() - 1) {
            exercise.sequenceList.add(created);
            pos.editSeqNr = exercise.sequenceList.count() - 1;
        } else {
            exercise.sequenceList.insert(pos.editSeqNr + 1, created);
            ++pos.editSeqNr;
            // A ride standing behind the new sequence keeps its sequence.
            if (pos.curSeqNr >= pos.editSeqNr) ++pos.curSeqNr;
        }
        seq = created;
        pos.editLoopNr = 0;
        // -1 makes the leg go to the end of the new, empty sequence.
        pos.editLegNr = -1;
    }
    // The pointer is taken before release() hands ownership to legList.
    TLeg* placed = leg.get();
    if (pos.editLegNr < 0 || pos.editLegNr >= seq->legList.count() - 1) {
        seq->legList.add(leg.release());
        pos.editLegNr = seq->legList.count() - 1;
    } else {
        seq->legList.insert(pos.editLegNr + 1, leg.release());
        ++pos.editLegNr;
        // A ride on a later leg of the same sequence moves down one so it still names its leg.
        if (pos.curSeqNr == pos.editSeqNr && pos.curLegNr >= pos.editLegNr) ++pos.curLegNr;
    }
    if (pos.editLoopNr < 0) pos.editLoopNr = 0;
    // Without a ride position the new leg becomes the ride, with its whole duration still to go.
    if (pos.curSeqNr < 0 || pos.curLegNr < 0) {
        pos.curSeqNr = pos.editSeqNr;
        pos.curLegNr = pos.editLegNr;
        pos.curLoopNr = 0;
        pos.legDurationGone = pos.legDurationGoneReal = 0;
        pos.legDuration = pos.legDurationRest = placed->duration;
    }
    return placed;
}

TLeg* newLeg(TExercise& exercise, EditorPosition& pos, bool newSequence, std::int32_t duration, std::int32_t rpm) {
    std::unique_ptr<TLeg> leg;
    if (const TLeg* edited = editedLeg(exercise, pos)) {
        leg = edited->copyLeg();
        // The copy keeps the edited leg's duration unless duration is 0 or more.
        leg->bpmDefault = true;
        if (duration >= 0) leg->duration = duration;
    } else {
        leg = std::make_unique<TLeg>();
        leg->setStandardLeg();
        leg->duration = duration >= 0 ? duration : 180;
    }
    if (rpm > 0) leg->rpm = rpm;
    // Both the copy and the standard leg start without a comment.
    leg->comment.clear();
    TLeg* placed = placeNewLeg(exercise, pos, std::move(leg), newSequence);
    const TSequence* seq = editedSequence(exercise, pos);
    // Totals grow by the duration times the loops of the sequence it landed in; e.g. 120 s in a
    // sequence of 3 loops adds 360.
    const double loops = seq && seq->loops >= 2 ? seq->loops : 1;
    pos.addToTotals(placed->duration * loops);
    return placed;
}

LegDeleteResult deleteEditedLeg(TExercise& exercise, EditorPosition& pos, EditorLog& log) {
    LegDeleteResult result;
    TSequence* seq = editedSequence(exercise, pos);
    // An edit position that names no leg only logs; the returned result stays all false.
    if (!seq || pos.editLegNr < 0 || pos.editLegNr >= seq->legList.count()) {
        log.push_back("Strange editLeg-Infos: " + std::to_string(pos.editSeqNr) + " " + std::to_string(pos.editLegNr) +
                      " " + std::to_string(pos.editLoopNr));
        return result;
    }
    const int deletedSeq = pos.editSeqNr;
    // Taken before the delete shifts any index.
    bool current = pos.editSeqNr == pos.curSeqNr && pos.editLegNr == pos.curLegNr;
    // Read before the delete, because the skip flags count against this leg's index.
    const std::int32_t counted = countedLegDuration(*seq, pos.editLegNr);
    seq->legList.deleteAt(pos.editLegNr);
    result.deleted = true;
    // A ride behind the deleted leg keeps its leg.
    if (!current && pos.curSeqNr == deletedSeq && pos.curLegNr > pos.editLegNr) --pos.curLegNr;
    // A sequence left without legs is removed as well.
    if (seq->legList.empty()) {
        exercise.sequenceList.deleteAt(deletedSeq);
        // When the removed sequence was the last, the edit moves to the new last one; with none
        // left it becomes -1.
        if (pos.editSeqNr == exercise.sequenceList.count()) --pos.editSeqNr;
        pos.editLoopNr = 0;
        pos.editLegNr = 0;
        // A ride in the removed sequence has lost its leg as well.
        if (pos.curSeqNr == deletedSeq) current = true;
        else if (pos.curSeqNr > deletedSeq) --pos.curSeqNr;
    }
    if (current) {
        result.currentMoved = true;
        pos.curSeqNr = pos.editSeqNr;
        pos.curLegNr = 0;
        pos.curLoopNr = 0;
        // The leg durations are reset only when the new ride sequence exists and has a leg.
        if (const TSequence* now = currentSequence(exercise, pos); now && !now->legList.empty()) {
            pos.legDurationGone = pos.legDurationGoneReal = 0;
            pos.legDuration = pos.legDurationRest = now->legList.first()->duration;
        }
    }
    if (exercise.sequenceList.count() > 0) {
        pos.addToTotals(-counted);
    } else {
        // An empty workout resets instead of subtracting, so the totals return to 0.
        pos.reset();
        result.empty = true;
    }
    return result;
}

bool mergeEditedLeg(TExercise& exercise, EditorPosition& pos, EditorLog& log) {
    TSequence* seq = editedSequence(exercise, pos);
    TLeg* leg = editedLeg(exercise, pos);
    if (!seq || !leg) return false;
    const int next = pos.editLegNr + 1;
    if (next >= seq->legList.count()) {
        log.push_back("merge: no following leg");
        return false;
    }
    // The totals are left as they are. A ride on the following leg, or on any later leg, moves
    // back one; a ride on the merged leg lands on the edited leg.
    leg->duration += seq->legList[next]->duration;
    seq->legList.deleteAt(next);
    if (pos.curSeqNr == pos.editSeqNr && pos.curLegNr >= next) --pos.curLegNr;
    return true;
}

void clearWorkout(TExercise& exercise, EditorPosition& pos) {
    // Walks back to front so the indices still to be visited stay valid after each delete.
    for (int s = exercise.sequenceList.count() - 1; s >= 0; --s) {
        TSequence* seq = exercise.sequenceList[s];
        for (int l = seq->legList.count() - 1; l >= 0; --l) seq->legList.deleteAt(l);
        exercise.sequenceList.deleteAt(s);
    }
    pos.reset();
}

// ---- Sequences ------------------------------------------------------------------------------

double changeLoops(TExercise& exercise, EditorPosition& pos, LoopChange change, bool skipFirstBox, bool skipLastBox,
                   EditorLog& log) {
    TSequence* seq = editedSequence(exercise, pos);
    if (!seq) return 0;
    // Duration read before the change; the difference afterwards goes to the totals, e.g. 600 to
    // 900 adds 300.
    const std::int32_t oldDuration = seq->getDuration();
    log.push_back("oldSeqDur " + std::to_string(oldDuration) + " " + std::to_string(seq->loops));
    switch (change) {
        case LoopChange::SkipFirst:
            seq->skipFirstLeg = skipFirstBox;
            break;
        case LoopChange::SkipLast:
            seq->skipLastLeg = skipLastBox;
            break;
        case LoopChange::Plus:
            ++seq->loops;
            // The boxes set the flags only when a second loop appears; above that the flags stay
            // as they are.
            if (seq->loops == 2) {
                seq->skipFirstLeg = skipFirstBox;
                seq->skipLastLeg = skipLastBox;
            }
            break;
        case LoopChange::Minus:
            // Loops never fall below 1, and at 1 both flags are cleared.
            if (seq->loops > 1) --seq->loops;
            if (seq->loops <= 1) seq->skipFirstLeg = seq->skipLastLeg = false;
            break;
    }
    const std::int32_t newDuration = seq->getDuration();
    const double diff = static_cast<double>(newDuration) - oldDuration;
    log.push_back("nwSeqDur->diffDur " + std::to_string(newDuration) + "->" + std::to_string(static_cast<long long>(diff)));
    pos.addToTotals(diff);
    return diff;
}

void selectSequence(const TExercise& exercise, EditorPosition& pos, bool next) {
    const int count = exercise.sequenceList.count();
    if (count == 0) return;
    // Clamped at both ends, with no wrap; an empty list changes nothing.
    if (next) pos.editSeqNr = std::min(pos.editSeqNr + 1, count - 1);
    else pos.editSeqNr = std::max(pos.editSeqNr - 1, 0);
    pos.editLegNr = 0;
    pos.editLoopNr = 0;
}

SequenceDeleteResult deleteEditedSequence(TExercise& exercise, EditorPosition& pos, EditorLog& log) {
    SequenceDeleteResult result;
    if (!names(exercise, pos.editSeqNr)) {
        log.push_back("Strange editSeq-Infos: " + std::to_string(pos.editSeqNr) + " " + std::to_string(pos.editLegNr) +
                      " " + std::to_string(pos.editLoopNr) + " " + std::to_string(exercise.sequenceList.count()));
        return result;
    }
    const int deleted = pos.editSeqNr;
    TSequence* seq = exercise.sequenceList[deleted];
    // Read before the legs are deleted.
    const std::int32_t duration = seq->getDuration();
    // Legs are deleted back to front before the sequence leaves the list.
    for (int l = seq->legList.count() - 1; l >= 0; --l) seq->legList.deleteAt(l);
    exercise.sequenceList.deleteAt(deleted);
    result.deleted = true;
    if (pos.editSeqNr == exercise.sequenceList.count()) --pos.editSeqNr;
    pos.editLoopNr = 0;
    pos.editLegNr = 0;
    if (pos.curSeqNr == deleted) {
        result.currentMoved = true;
        pos.curSeqNr = pos.editSeqNr;
        pos.curLegNr = 0;
        pos.curLoopNr = 0;
        if (const TSequence* now = currentSequence(exercise, pos); now && !now->legList.empty()) {
            pos.legDurationGone = pos.legDurationGoneReal = 0;
            pos.legDuration = pos.legDurationRest = now->legList.first()->duration;
        }
    } else if (pos.curSeqNr > deleted) {
        // A ride behind the deleted sequence keeps its sequence.
        --pos.curSeqNr;
    }
    if (exercise.sequenceList.count() > 0) {
        pos.addToTotals(-duration);
    } else {
        pos.reset();
        result.empty = true;
    }
    return result;
}

bool unloopEditedSequence(TExercise& exercise, EditorPosition& pos, EditorLog& log) {
    TSequence* seq = editedSequence(exercise, pos);
    if (!seq) {
        log.push_back("unloop: no edited sequence");
        return false;
    }
    const int legs = seq->legList.count();
    const int loops = seq->loops;
    // Nothing to unroll; loops are raised to at least 1 and the flags cleared, and false is
    // returned.
    if (legs == 0 || loops < 2) {
        seq->loops = std::max(seq->loops, 1);
        seq->skipFirstLeg = seq->skipLastLeg = false;
        pos.editLoopNr = 0;
        return false;
    }
    // The ride order of the passes, and where each (pass, leg) lands.
    struct Slot {
        int pass;
        int leg;
    };
    std::vector<Slot> order;
    // Example: 2 legs, 2 loops, skipFirstLeg gives (0,1), (1,0), (1,1), i.e. 3 written legs.
    for (int p = 0; p < loops; ++p)
        for (int k = 0; k < legs; ++k) {
            if (p == 0 && k == 0 && seq->skipFirstLeg) continue;
            if (p == loops - 1 && k == legs - 1 && seq->skipLastLeg) continue;
            order.push_back({p, k});
        }
    // Possible with one leg, two loops and both skip flags: both slots are skipped.
    if (order.empty()) {
        log.push_back("unloop: no leg is ridden");
        return false;
    }
    // The sequence's own leg objects stand for their first appearance.
    std::vector<TLeg*> originals;
    for (int k = 0; k < legs; ++k) originals.push_back(seq->legList[k]);
    std::vector<bool> used(legs, false);
    std::vector<TLeg*> written;
    for (const Slot& slot : order) {
        // The first appearance reuses the leg object and later ones are copies, so no object
        // appears twice in legList.
        if (!used[slot.leg]) {
            used[slot.leg] = true;
            written.push_back(originals[slot.leg]);
        } else {
            written.push_back(originals[slot.leg]->copyLeg().release());
        }
    }
    // The legs are taken out of legList and then put back in ride order.
    for (int k = legs - 1; k >= 0; --k) seq->legList.extract(k);
    for (TLeg* leg : written) seq->legList.add(leg);
    // Index of the first written slot at or after (pass, leg); a skipped slot maps to the next
    // ridden one and anything past the end to the last. In the example above (0,0) gives 0 and
    // (1,1) gives 2.
    const auto indexOf = [&](int pass, int leg) {
        for (std::size_t i = 0; i < order.size(); ++i)
            if (order[i].pass > pass || (order[i].pass == pass && order[i].leg >= leg)) return static_cast<int>(i);
        return static_cast<int>(order.size()) - 1;
    };
    // The ride's pass is curLoopNr; after unrolling, pass 0 is the only one.
    if (pos.curSeqNr == pos.editSeqNr && pos.curLegNr >= 0) {
        pos.curLegNr = indexOf(std::max(pos.curLoopNr, 0), pos.curLegNr);
        pos.curLoopNr = 0;
    }
    if (pos.editLegNr >= 0) pos.editLegNr = indexOf(std::max(pos.editLoopNr, 0), pos.editLegNr);
    seq->loops = 1;
    seq->skipFirstLeg = seq->skipLastLeg = false;
    pos.editLoopNr = 0;
    return true;
}

// ---- Targets --------------------------------------------------------------------------------

namespace {

std::int32_t toAbsolute(std::int32_t value, std::int32_t threshold, bool isRun) {
    // For running the value is inverted, so the same formula serves both directions; 0 stays 0
    // rather than dividing by zero. Example: 80 with threshold 300 gives 375.
    if (isRun) return value == 0 ? 0 : core::roundHalfEvenInt(100.0 / value * threshold);
    // Example: 80 per cent of 250 gives 200.
    return core::roundHalfEvenInt(value / 100.0 * threshold);
}

std::int32_t toPercent(std::int32_t value, std::int32_t threshold, bool isRun) {
    if (isRun) return value == 0 ? 0 : core::roundHalfEvenInt(100.0 / value * threshold);
    // Example: 200 against 250 gives 80.
    return core::roundHalfEvenInt(static_cast<double>(value) / threshold * 100.0);
}

bool convertTargets(TExercise& exercise, std::int32_t threshold, bool isRun, bool toAbs, const char* name,
                    EditorLog& log) {
    // A threshold of 0 or less would divide by zero in toPercent; it is logged and no leg changes.
    if (threshold <= 0) {
        log.push_back(std::string(name) + ": no threshold (" + std::to_string(threshold) + "), nothing converted");
        return false;
    }
    for (TSequence* seq : exercise.sequenceList)
        for (TLeg* leg : seq->legList) {
            leg->levelRatio = toAbs ? toAbsolute(leg->levelRatio, threshold, isRun)
                                    : toPercent(leg->levelRatio, threshold, isRun);
            // A negative levelRatioEnd is left unconverted.
            if (leg->levelRatioEnd >= 0)
                leg->levelRatioEnd = toAbs ? toAbsolute(leg->levelRatioEnd, threshold, isRun)
                                           : toPercent(leg->levelRatioEnd, threshold, isRun);
        }
    return true;
}

}  // namespace

bool convertLegPercentToAbsolute(TExercise& exercise, std::int32_t threshold, bool isRun, EditorLog& log) {
    return convertTargets(exercise, threshold, isRun, true, "convertLegPercentToAbsolute", log);
}

bool convertLegAbsoluteToPercent(TExercise& exercise, std::int32_t threshold, bool isRun, EditorLog& log) {
    if (!convertTargets(exercise, threshold, isRun, false, "convertLegAbsoluteToPercent", log)) return false;
    // After conversion to per cent the display maximum becomes 100.
    exercise.maxLevelRatioDisplay = 100;
    return true;
}

// -99 marks no value. ERG moves levelResistance into levelResistanceAlt1; SIM moves it back, so an
// ERG-then-SIM round trip restores the inclination.
void applySimModeToLeg(TLeg& leg, bool simMode) {
    if (simMode) {
        if (leg.levelResistanceAlt1 != -99) {
            leg.levelResistance = leg.levelResistanceAlt1;
            leg.levelResistanceAlt1 = -99;
        } else if (leg.levelResistance == -99) {
            // In SIM with nothing kept and no inclination set, the inclination becomes 0.
            leg.levelResistance = 0;
        }
    } else if (leg.levelResistance != -99) {
        leg.levelResistanceAlt1 = leg.levelResistance;
        leg.levelResistance = -99;
    }
}

CadenceLabels cadenceLabelsForSport(const std::string& exerciseSport, const std::string& formSport, bool runDisplay) {
    std::string sport;
    bool running;
    // The workout's sport wins; only with it is "run" alone running, and otherwise the window's
    // runDisplay decides.
    if (!exerciseSport.empty()) {
        sport = lower(exerciseSport);
        running = sport == "run";
    } else {
        sport = lower(formSport);
        running = runDisplay;
    }
    const auto labels = [](int first, int step, const char* minus, const char* plus, bool sw) {
        CadenceLabels l;
        // Six buttons from first in steps of step; running gives 130 to 180.
        for (int i = 0; i < 6; ++i) l.buttons.push_back(std::to_string(first + i * step));
        l.minus = minus;
        l.plus = plus;
        l.ergSimSwitch = sw;
        return l;
    };
    if (running) return labels(130, 10, "-5", "+5", false);
    // formSport is compared as passed, without lowering.
    if (sport == "rower" || formSport == "swim") return labels(18, 3, "-1", "+1", false);
    // Every sport other than ski, rower and swim gets 60 to 110 and the ERG/SIM switch.
    if (sport != "ski") return labels(60, 10, "-5", "+5", true);
    // Ski: 30 to 55.
    return labels(30, 5, "-1", "+1", false);
}

// ---- Migration ------------------------------------------------------------------------------

bool migrateExerciseToVersion6(TExercise& exercise, const SaveWorkout& save, EditorLog& log) {
    const std::int32_t old = exercise.versionNr;
    // The version is set before setWorkoutStruct and save; a std::exception from either restores
    // the old number.
    exercise.versionNr = 6;
    try {
        exercise.setWorkoutStruct();
        save(exercise);
        return true;
    } catch (const std::exception& e) {
        exercise.versionNr = old;
        log.push_back(std::string("migrateExerciseToVersion6: ignore error: ") + e.what());
        return false;
    }
}

// The count, a translated word, the total and a second translated word, joined by spaces.
std::string migrationProgressText(int count, int total) {
    return std::to_string(count) + " " + translation::get(1058, "of") + " " + std::to_string(total) + " " +
           translation::get(1597, "migrated");
}

int migrateExercises(TDisplayExerciseList& list, const SaveWorkout& save,
                     const std::function<void(int count, int total)>& progress, EditorLog& log) {
    const int total = list.getVersionLower6Count(false);
    int count = 0;
    // The same exercise can sit in several slots; this set lets each object be tried once.
    std::set<const TExercise*> tried;
    for (TDisplayExercise* entry : list) {
        for (const TDisplayExercisePtr* slot :
             {&entry->audioVideoExercise, &entry->audioExercise, &entry->videoExercise, &entry->exerciseOnly}) {
            auto* ex = dynamic_cast<TExercise*>(slot->get());
            // Skips slots that hold no TExercise, those already at version 6 or above, and objects
            // tried before.
            if (!ex || ex->versionNr >= 6 || !tried.insert(ex).second) continue;
            migrateExerciseToVersion6(*ex, save, log);
            // Counted even when the migration fails.
            ++count;
        }
        // Called once per list entry, even when the entry migrated nothing.
        if (progress) progress(count, total);
    }
    return count;
}

}  // namespace editor
