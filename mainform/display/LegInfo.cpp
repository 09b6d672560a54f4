// The leg info panel of the riding screen: the current leg inside the progress circle, the
// upcoming segment beside it, the target texts of a leg and the upcoming panel's layout.

#include <cmath>
#include <cstdio>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/StringUtils.h"
#include "mainform/display/DisplayUnits.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "model/UpdateLists.h"
#include "ride/RideTime.h"
#include "ride/Training.h"
#include "ride/WorkoutInfo.h"

namespace {

// Lowercases byte by byte; the cast to unsigned char keeps std::tolower defined for bytes above
// 127.
std::string lower(std::string text) {
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

std::string num(std::int64_t value) { return std::to_string(value); }

// Every watt, pace, bpm and duration this file rounds goes through core::roundHalfEven, so all of
// them share one rounding rule.
std::int64_t nearest(double value) { return core::roundHalfEven(value); }

constexpr double kMileKm = 1.60973;

// Skips null controls and writes only when the text differs, so a refresh with unchanged values
// does not call setText again.
void setText(ui::TextControl* label, const std::string& text) {
    if (label && label->text != text) label->setText(text);
}

}  // namespace

// ---- Texts of a leg

int RideDisplay::shownRider() const {
    // Picks the rider whose threshold drives the targets. Rider 2 wins only when it has an ftp and
    // its radio button is checked. Otherwise the first rider with an ftp is used, and 0 means
    // neither has one. Example: ftp1 250, ftp2 0, button 2 checked gives 1.
    const WorkoutRun& run = form.workoutRun;
    const ui::RadioButton* choice2 = run.c.rbTrainingRiderX[1];
    const bool rider2Chosen = choice2 && choice2->isChecked();
    if (run.ftp2 > 0 && rider2Chosen) return 2;
    if (run.ftp1 > 0) return 1;
    if (run.ftp2 > 0) return 2;
    return 0;
}

std::string RideDisplay::getCadenceText(std::int32_t rpm, std::int32_t beat) const {
    const TExercise* exercise = form.workoutLibrary.exercise.get();
    if (exercise && exercise->exerciseType == TExerciseType::RACE) return {};
    // The media beat replaces the leg cadence when the leg has none or the two are within 5.
    // Example: rpm 90 and beat 93 gives "93"; rpm 90 and beat 100 gives "90"; rpm 0 and beat -1
    // gives "".
    if (beat > 0 && (rpm <= 0 || std::abs(rpm - beat) <= 5)) return std::to_string(beat);
    if (rpm <= 0) return {};
    return std::to_string(rpm);
}

std::string RideDisplay::getCadenceLabel(std::int32_t rpm, std::int32_t beat) const {
    const std::string text = getCadenceText(rpm, beat);
    // The "rpm " prefix is added only when there is a cadence, so an empty result stays empty.
    return text.empty() ? text : "rpm " + text;
}

// Builds the target text of one leg. Run display gives paces, a set slope gives "Ʌn%",
// alternate-resistance mode gives share or slope, a ratio exercise gives a share with optional
// watts, and otherwise levelRatio is read as absolute watts.
std::string RideDisplay::legTargetText(const TLeg& leg) const {
    const WorkoutRun& run = form.workoutRun;
    const TExercise* exercise = form.workoutLibrary.exercise.get();
    const bool metric = form.metricSystem;
    const int rider = shownRider();
    const std::int32_t threshold = rider == 1 ? run.ftp1 : rider == 2 ? run.ftp2 : 0;
    std::string t;
    if (isRunShown()) {
        const auto pace = [metric](double seconds) {
            // Pace seconds become min:sec; when not metric they are first multiplied by kMileKm.
            return TStringUtils::getInMinSecs(static_cast<std::int32_t>(nearest(metric ? seconds : seconds * kMileKm)));
        };
        // In a ratio run the leg share scales the rider's threshold pace. Example: threshold 300 s
        // and levelRatio 120 give 300/1.2 = 250 s, "4:10".
        if (run.ratioExercise) {
            // A share of 0 would divide the threshold pace by 0: no text, as without a rider.
            if (rider != 0 && leg.levelRatio > 0) t = pace(threshold / (leg.levelRatio / 100.0));
        } else {
            // Outside ratio runs levelRatio holds the pace in seconds itself; an end pace is added
            // when levelRatioEnd is above -1.
            t = pace(leg.levelRatio);
            if (leg.levelRatioEnd > -1) t += "-" + pace(leg.levelRatioEnd);
        }
        // -99 and below means no slope; a set slope is appended to the pace text.
        if (leg.levelResistance > -99) t += "+Ʌ" + num(leg.levelResistance) + "%";
        return t;
    }
    // Off run display, a set slope replaces every other target text.
    if (leg.levelResistance > -99) return "Ʌ" + num(leg.levelResistance) + "%";
    if (leg.levelRatio < 0) return {};
    // When enableCheckBoxList exists, its recorded state for the box is used instead of the box's
    // own checked state.
    const auto boxOn = [this](const ui::CheckBox* box) {
        if (!box) return false;
        return form.enableCheckBoxList ? form.enableCheckBoxList->getCurrentState(box) : box->isChecked();
    };
    const bool box1 = boxOn(run.c.cbConnectionsRider[0]);
    const bool box2 = boxOn(run.c.cbConnectionsRider[1]);
    const std::string share = num(leg.levelRatio) + "%";
    // Alternate-resistance handling applies only when the exercise has such values and a mode
    // other than 0 is selected.
    if (exercise && exercise->containsLevelResistanceAlt() && run.useLevelResistanceAlt != 0) {
        const std::int32_t mode = run.useLevelResistanceAlt;
        const auto shareWithWatt = [&] {
            std::string s = share;
            // Watts are appended only with a connection box on and a rider. Example: threshold 300
            // at 90% gives "90%-270W".
            if ((box1 || box2) && rider != 0) s += "-" + num(nearest(threshold * (leg.levelRatio / 100.0))) + "W";
            return s;
        };
        // Mode -1 shows the share, mode 1 the first alternate slope, and mode 2 the first slope or
        // else the second. Modes 1 and 2 fall back to the share when neither slope is set, and any
        // other mode shows nothing.
        if (mode == -1) return shareWithWatt();
        if (mode == 1 || mode == 2) {
            if (leg.levelResistanceAlt1 > -99) return "Ʌ " + num(leg.levelResistanceAlt1) + "%";
            if (mode == 2 && leg.levelResistanceAlt2 > -99) return "Ʌ " + num(leg.levelResistanceAlt2) + "%";
            return shareWithWatt();
        }
        return {};
    }
    if (exercise && exercise->ratioExercise) {
        // A share range shows as "80-100%" with no watts added.
        if (leg.levelRatioEnd > 0) return num(leg.levelRatio) + "-" + num(leg.levelRatioEnd) + "%";
        // Short-duration shares use only rider 1's 5 s and 1 min values. Example: ftp1s 400 and
        // levelRatio5s 150 give "600W"; without ftp1s the plain share is shown.
        if (leg.levelRatio5s > 0)
            t = run.ftp1s > 0 ? num(nearest(run.ftp1s * (leg.levelRatio5s / 100.0))) + "W" : share;
        else if (leg.levelRatio1m > 0)
            t = run.ftp1m > 0 ? num(nearest(run.ftp1m * (leg.levelRatio1m / 100.0))) + "W" : share;
        else
            t = share;
        // The rider chosen here differs from shownRider: rider 1 also needs its connection box
        // checked, and rider 2 needs only an ftp.
        if (box1 || box2) {
            const ui::RadioButton* choice2 = run.c.rbTrainingRiderX[1];
            const bool rider2Chosen = choice2 && choice2->isChecked();
            int r = 0;
            if (run.ftp1 > 0 && box1 && !(run.ftp2 > 0 && rider2Chosen)) r = 1;
            else if (run.ftp2 > 0) r = 2;
            if (r != 0) {
                const bool rideSet = r == 1 ? run.trainingRider1Set.load() : run.trainingRider2Set.load();
                auto ride = run.ride(r);
                std::int64_t value;
                // In a simple exercise with a set ride, the live currentWatt replaces the value
                // computed from ftp and share.
                if (run.simpleExercise && rideSet && ride) value = ride->currentWatt;
                else value = nearest((r == 1 ? run.ftp1 : run.ftp2) * (leg.levelRatio / 100.0));
                t += "-" + num(value) + "W";
            }
        }
        return t;
    }
    // Plain exercises store absolute watts, for example "200W" or "200-250W".
    t = num(leg.levelRatio) + "W";
    if (leg.levelRatioEnd > -1) t = num(leg.levelRatio) + "-" + num(leg.levelRatioEnd) + "W";
    return t;
}

// ---- The panel

void RideDisplay::displayLegInfo(std::int32_t seqNr, std::int32_t loopNr, std::int32_t legNr, bool isCurrent,
                                 bool isNext, bool doLap, bool applyLegShare, bool setTargets, bool selectForEditor) {
    // Shows either the current leg (ring colour, step button, cadence, target, time, ERG/SIM
    // switches, rider targets) or the upcoming leg through displayUpcomingLeg. Either one can then
    // be handed to the workout editor.
    WorkoutRun& run = form.workoutRun;
    const bool upcoming = !isCurrent && isNext;
    // In a simple exercise, a non-current call for the leg that is already running does nothing.
    if (run.simpleExercise && !isCurrent && seqNr == run.curSeqNr && legNr == run.curLegNr) return;
    const bool withCourse = form.workoutLibrary.exercise && form.workoutLibrary.exercise->containsGPXParts();
    // Course workouts keep their course summary in the info, leg and watt labels (see
    // displayNextSegmentInfo), so only the time labels are cleared for them.
    const auto clearUpcoming = [&] {
        if (!withCourse) {
            for (const char* name : {"lNextInfo", "lNextLegInfo", "lNextLegType", "lNextWattLeg", "lNextWattType"})
                setText(control<ui::TextControl>(name), "");
        }
        setText(control<ui::TextControl>("lNextTimeLeg"), "");
        setText(control<ui::TextControl>("lNextTimeType"), "");
    };
    // -1 in any index marks that there is no leg; only the upcoming panel is blanked.
    if (seqNr == -1 || loopNr == -1 || legNr == -1) {
        if (upcoming) clearUpcoming();
        return;
    }
    if (upcoming) {
        auto* caption = control<ui::TextControl>("lNextInfo");
        // The caption is set only while empty, so a course summary already written there is kept.
        if (caption && caption->text.empty()) caption->setText(translation::get(1598, "upcoming segment"));
    }
    TExercise* exercise = form.workoutLibrary.exercise.get();
    if (!exercise) return;
    if (seqNr < 0 || seqNr >= exercise->sequenceList.count()) {
        // An index past the last sequence clears the upcoming panel only when the remaining
        // exercise time is above 0 and below 1000.
        if (!isCurrent && run.exerciseDurationRest > 0 && run.exerciseDurationRest < 1000) clearUpcoming();
        return;
    }
    TSequence* seq = exercise->sequenceList[seqNr];
    if (legNr < 0 || legNr >= seq->legList.count()) return;
    TLeg* leg = seq->legList[legNr];

    if (isCurrent) {
        if (auto* ring = control<ui::ProgressRing>("pOut")) {
            ring->beginUpdate();
            ring->color = leg->getLegLevelColor();
            ring->endUpdate();
        }
    }
    // Runs for current and upcoming legs alike, before the branches split.
    markSimpleEditorButtons(*leg);

    if (isCurrent) {
        // The step-forward button: off on the workout's very last leg.
        bool laterLegs = false;
        // Any later sequence with at least one leg means the current leg cannot be the last.
        for (int i = seqNr + 1; i < exercise->sequenceList.count(); ++i)
            laterLegs = laterLegs || exercise->sequenceList[i]->legList.count() > 0;
        const int legs = seq->legList.count();
        // The last leg is in the final loop and is either the final leg or, with skipLastLeg and
        // more than one leg, the second to last. Example: with 4 legs and skipLastLeg, leg 2
        // counts as last.
        const bool lastLeg = !laterLegs && loopNr == seq->loops - 1 &&
                             (legNr == legs - 1 || (seq->skipLastLeg && legs > 1 && legNr == legs - 2));
        // Stepping is disabled on the last leg. Otherwise it is enabled only while pause is
        // enabled, outside group sessions or as their host, and not in simple exercises; in other
        // cases the buttons keep their state.
        if (lastLeg) {
            if (run.c.btStepForward) run.c.btStepForward->enabled = false;
            if (run.c.rStepForward) run.c.rStepForward->enabled = false;
            run.setImage(run.c.btStepForward, "StepForwardD");
        } else if (run.c.btPause && run.c.btPause->enabled &&
                   (!form.groupRemote.isGroupSession || form.groupRemote.isGroupSessionHost) && !run.simpleExercise) {
            if (run.c.btStepForward) run.c.btStepForward->enabled = true;
            if (run.c.rStepForward) run.c.rStepForward->enabled = true;
            run.setImage(run.c.btStepForward, "StepForwardA");
        }
    }

    const std::string target = legTargetText(*leg);
    const bool isRun = isRunShown();
    const bool race = exercise->exerciseType == TExerciseType::RACE;
    const TFormatSettings& fs = form.myFormatSettings;

    if (isCurrent) {
        // -1 when the playing media entry has no BPM, so the cadence text falls back to the leg
        // rpm.
        const std::int32_t beat = form.media.playEntryBPM(form.media.mediaIndex).value_or(-1);
        if (run.dynamicDurationDisplay) {
            auto ride = run.trainingRider1Set ? run.ride(1) : run.ride(2);
            // Without a set ride the distance reads 0.
            double metres = 0;
            if (ride) {
                auto guard = ride->lock();
                metres = ride->distanceInSeq;
            }
            // Metres are truncated to tenths of a kilometre. Example: 1549 m gives trunc(15.49)/10
            // = 1.5, shown as "1,5" with a comma separator.
            const double km = std::trunc(metres / 100.0) / 10.0;
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.1f", km);
            std::string text = buffer;
            if (const auto dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, fs.decimalSeparator);
            setText(control<ui::TextControl>("lLegInfo"), text + " -" + getCadenceText(leg->rpm, beat));
        } else {
            setText(control<ui::TextControl>("lLegInfo"), getCadenceLabel(leg->rpm, beat));
        }
        // The watt target is left alone in dynamic display or on a course sequence. It is blanked
        // for races and for simple exercises on run display.
        if (!run.dynamicDurationDisplay && (!run.curSeq || !WorkoutRun::hasCourse(run.curSeq)))
            setText(control<ui::TextControl>("lWattLeg"), (isRun && run.simpleExercise) || race ? "" : target);
        std::string time;
        // Races show no time; target-distance workouts show the leg distance, and others the
        // duration unless the display is dynamic.
        if (race) time.clear();
        else if (run.isTargetDistance) time = TStringUtils::getDistanceStr(leg->targetMeter, fs);
        else if (!run.dynamicDurationDisplay) time = TStringUtils::getDurationStr(leg->duration, true);
        setText(control<ui::TextControl>("lTimeLeg"), time);
        form.zones.tiBPMTextColor(true, leg->bpmMin, leg->bpmMax);

        // The ERG/SIM switches.
        std::int32_t slope = leg->levelResistance;
        // Modes 1 and 2 take the first alternate slope, and mode 2 falls back to the second;
        // otherwise the leg's own slope stays.
        if ((run.useLevelResistanceAlt == 1 || run.useLevelResistanceAlt == 2) && leg->levelResistanceAlt1 > -99)
            slope = leg->levelResistanceAlt1;
        else if (run.useLevelResistanceAlt == 2 && leg->levelResistanceAlt2 > -99)
            slope = leg->levelResistanceAlt2;
        ui::Control* switch1 = control<ui::Control>("btRider1ERGSIM");
        ui::Control* switch2 = control<ui::Control>("btRider2ERGSIM");
        if (switch1) {
            // The switches hide on course sequences, with any slope, or with an alternate mode
            // above 0. Otherwise they show only when a rider is set and the exercise is not
            // bpmErg; with no rider set they keep their visibility.
            if (WorkoutRun::hasCourse(seq) || slope > -99 || run.useLevelResistanceAlt > 0)
                switch1->visible = false;
            else if (run.trainingRider1Set || run.trainingRider2Set)
                switch1->visible = !exercise->bpmErg;
            // The second switch mirrors the first and is updated only when the first control
            // exists.
            if (switch2) switch2->visible = switch1->visible;
        }
        arrangeTrainingRiderButtons();

        if (setTargets) setLegTargets(*seq, *leg, doLap, applyLegShare);
    } else if (isNext) {
        displayUpcomingLeg(*leg, target);
    }

    // Non-current legs are always handed to the editor; the current one only when it matches the
    // run's current sequence, loop and leg.
    if (selectForEditor &&
        (!isCurrent || (seqNr == run.curSeqNr && loopNr == run.curLoopNr && legNr == run.curLegNr))) {
        WorkoutEditor& editor = form.workoutEditor;
        editor.editLeg = leg;
        editor.editSeq = seq;
        editor.editLegNr = legNr;
        editor.editSeqNr = seqNr;
        editor.editLoopNr = loopNr;
        displayEditLeg();
    }
}

// Applies the leg's targets to each rider that is set and has a ride, in the order rider 1 then
// rider 2. A new GPX part is started first when the current sequence carries raw GPX data.
void RideDisplay::setLegTargets(TSequence& seq, TLeg& leg, bool doLap, bool applyLegShare) {
    WorkoutRun& run = form.workoutRun;
    for (int r = 1; r <= 2; ++r) {
        const bool set = r == 1 ? run.trainingRider1Set.load() : run.trainingRider2Set.load();
        auto training = run.ride(r);
        if (!set || !training) continue;
        const ui::CheckBox* autoLapBox = run.c.cbConnectionsAutoLap[r - 1];
        const bool autoLap = autoLapBox && autoLapBox->isChecked();
        const auto b = [](bool v) { return TStringUtils::BoolToStr(v); };
        mlog::info("displayLegInfo with TrainingRider" + std::to_string(r) + "Set " + b(training->isStarted) + "/" +
                   b(training->isPause) + "/" + b(training->isStopped) + "/" + b(training->isStored) + "/" +
                   b(autoLap) + "/" + b(doLap));
        bool& addPart = r == 1 ? run.addPart1 : run.addPart2;
        // A part begins on the first leg of a sequence with raw GPX data, or when addPart was
        // flagged for this rider.
        const bool partBegins = run.curSeq && run.curSeq->gpxRawList && (run.curLegNr == 0 || addPart);
        if (doLap && (autoLap || partBegins)) {
            // The combination timestamp is updated only when lap reports success.
            if (training->lap(false, run.getWorkoutInfo())) run.lastTrainingValueCombinationX = core::Clock::now();
        }
        if (partBegins) {
            // The flag is cleared so the next leg does not start another part.
            addPart = false;
            const TDateTime now = core::Clock::now();
            std::int64_t millis = 0;
            {
                // Under the ride lock, the sequence distance restarts at skipDistance and the
                // elapsed ms since the ride start is taken; millis stays 0 for a ride that has not
                // started.
                auto guard = training->lock();
                training->distanceInSeq = run.skipDistance;
                if (training->started > 0) millis = ride::msBetween(now, training->started);
            }
            const TSequence* cur = run.curSeq;
            // The part bounds come from run.curSeq, not from the seq argument.
            training->addNewPart(cur->minLat, cur->maxLat, cur->minLon, cur->maxLon, training->gpxRatio,
                                 cur->gpxOffset, cur->gpxList.get(), cur->gpxRawList.get(), millis, now, true,
                                 core::fileFormatSettings());
            ui::TabItem* active = form.TabControl ? form.TabControl->activeTab() : nullptr;
            const ui::RadioButton* choice = run.c.rbTrainingRiderX[r - 1];
            // History is redrawn only while the trainings tab is active and this rider's radio
            // button is checked.
            if (active && active == run.c.tiTrainings && choice && choice->isChecked())
                form.rideHistory.displayTraining(training, false, false, false, r == 1 ? "Z" : "a");
        }
        mlog::info("do setTargetValues");
        // Every per-rider value (grid, ftp variants, max BPM, SIM forcing) is picked by r, so both
        // riders go through one call.
        run.setTargetValues(r == 1 ? run.riderGrid1 : run.riderGrid2, training, &leg, r == 1 ? run.ftp1 : run.ftp2,
                            r == 1 ? run.ftp1s : run.ftp2s, r == 1 ? run.ftp1m : run.ftp2m,
                            r == 1 ? run.maxBPM1 : run.maxBPM2, true, applyLegShare, WorkoutRun::hasCourse(&seq),
                            r == 1 ? run.forceSIMMode1 : run.forceSIMMode2);
        mlog::info("done setTargetValues");
    }
}

// Fills the upcoming panel. Cadence and target are shown only for non-course workouts; the time
// labels follow the run's next leg. exercise must be loaded, and displayLegInfo returns before
// calling when it is not.
void RideDisplay::displayUpcomingLeg(const TLeg& leg, const std::string& target) {
    WorkoutRun& run = form.workoutRun;
    TExercise* exercise = form.workoutLibrary.exercise.get();
    const TFormatSettings& fs = form.myFormatSettings;
    if (!exercise->containsGPXParts()) {
        arrangeNextInfoLabels(false);
        setText(control<ui::TextControl>("lNextLegInfo"), getCadenceText(leg.rpm, -1));
        setText(control<ui::TextControl>("lNextLegType"), "rpm");
        if (exercise->bpmErg) {
            // The BPM target is the midpoint of the range, or the minimum alone. Example: 120 and
            // 140 give 130.
            const float b = leg.bpmMax > 0 ? (leg.bpmMin + leg.bpmMax) / 2.0f : static_cast<float>(leg.bpmMin);
            const ui::RadioButton* choice2 = run.c.rbTrainingRiderX[1];
            const bool rider2Chosen = choice2 && choice2->isChecked();
            std::int32_t maxBPM = 0;
            if (run.maxBPM2 > 0 && rider2Chosen) maxBPM = run.maxBPM2;
            else if (run.maxBPM1 > 0) maxBPM = run.maxBPM1;
            else if (run.maxBPM2 > 0) maxBPM = run.maxBPM2;
            std::string text = num(nearest(b));
            // The percent is turned into beats with the chosen rider's max BPM. Example: 130% of
            // 180 gives "130%-234".
            text += maxBPM > 0 ? "%-" + num(nearest(maxBPM * (static_cast<double>(b) / 100.0))) : "%";
            setText(control<ui::TextControl>("lNextWattLeg"), text);
            setText(control<ui::TextControl>("lNextWattType"), lower(translation::get(1081, "bpm")));
        } else {
            setText(control<ui::TextControl>("lNextWattLeg"), target);
            setText(control<ui::TextControl>("lNextWattType"),
                    isRunShown() ? lower(translation::getUnit(1762, form.metricSystem))
                                            : lower(translation::get(1079, "watt")));
        }
    }
    auto* timeLeg = control<ui::TextControl>("lNextTimeLeg");
    auto* timeType = control<ui::TextControl>("lNextTimeType");
    // While GPX data is in use, the time labels stay blank.
    if (run.useOfGPXData > 0) {
        setText(timeLeg, "");
        setText(timeType, "");
        return;
    }
    const auto seqAt = [exercise](std::int32_t nr) -> TSequence* {
        return nr >= 0 && nr < exercise->sequenceList.count() ? exercise->sequenceList[nr] : nullptr;
    };
    const TSequence* nextSeq = seqAt(run.nextSeqNr);
    const TLeg* next = nextSeq && run.nextLegNr >= 0 && run.nextLegNr < nextSeq->legList.count()
                           ? nextSeq->legList[run.nextLegNr]
                           : nullptr;
    const TSequence* curSeq = seqAt(run.curSeqNr);
    const TSequence* following = seqAt(run.curSeqNr + 1);
    // Priority: the next leg's target distance, then the first leg of a following course sequence,
    // then a blank for a course next sequence, then the next leg's duration. When none matches,
    // the labels keep their text.
    if (next && next->targetMeter > 0) {
        setText(timeLeg, TStringUtils::getDistanceStr(next->targetMeter, fs));
        setText(timeType, lower(translation::get(1887, "dist")));
    } else if (curSeq && WorkoutRun::hasCourse(curSeq) && following && WorkoutRun::hasCourse(following) &&
               following->legList.count() > 0) {
        setText(timeLeg, TStringUtils::getDurationStr(following->legList[0]->duration, true));
        setText(timeType, lower(translation::get(1605, "time")));
    } else if (nextSeq && WorkoutRun::hasCourse(nextSeq)) {
        setText(timeLeg, "");
        setText(timeType, "");
    } else if (next) {
        setText(timeLeg, TStringUtils::getDurationStr(next->duration, true));
        setText(timeType, lower(translation::get(1605, "time")));
    }
}

// ---- Upcoming segment of a course workout

void RideDisplay::arrangeNextInfoLabels(bool courseSummary) {
    auto* info = control<ui::Control>("lNextInfo");
    auto* legType = control<ui::Control>("lNextLegType");
    auto* wattType = control<ui::Control>("lNextWattType");
    auto* timeType = control<ui::Control>("lNextTimeType");
    auto* legInfo = control<ui::Control>("lNextLegInfo");
    auto* wattLeg = control<ui::Control>("lNextWattLeg");
    auto* timeLeg = control<ui::Control>("lNextTimeLeg");
    // All seven labels are needed; with any missing the layout is left as it is.
    if (!info || !legType || !wattType || !timeType || !legInfo || !wattLeg || !timeLeg) return;
    const float w = info->width;
    // The type column takes a share of the info width less 5. Example: with width 245, a course
    // summary gives 40, run display gives 72 and otherwise 60.
    float typeWidth = courseSummary ? (w - 5) / 6 : form.runDisplay ? (w - 5) / 4 * 1.2f : (w - 5) / 4;
    if (typeWidth < 0) typeWidth = 0;
    timeType->setSize(typeWidth, timeType->height);
    wattType->setSize(timeType->width, wattType->height);
    legType->setSize(timeType->width, legType->height);
    // The value labels start 5 px right of the type column.
    legInfo->setPosition(legType->x + legType->width + 5, legInfo->y);
    wattLeg->setPosition(legInfo->x, wattLeg->y);
    timeLeg->setPosition(legInfo->x, timeLeg->y);
}

// Writes a summary of a course workout to the upcoming panel: total distance, the timed part,
// ascent and descent. Labels are rearranged and values shown only when target is the riding-screen
// area.
void RideDisplay::displayNextSegmentInfo(TExercise* exercise, ui::Control* target) {
    if (!exercise || !exercise->containsGPXParts()) return;
    ui::Control* area = control<ui::Control>("rExercise");
    const bool onRidingScreen = target && target == area;
    auto* info = control<ui::TextControl>("lNextInfo");
    auto* legInfo = control<ui::TextControl>("lNextLegInfo");
    auto* wattLeg = control<ui::TextControl>("lNextWattLeg");
    auto* wattType = control<ui::TextControl>("lNextWattType");
    if (onRidingScreen) {
        // The caption takes the value labels' font size so the summary matches them.
        if (info && wattLeg) info->textSettings.font.size = wattLeg->textSettings.font.size;
        arrangeNextInfoLabels(true);
        setText(control<ui::TextControl>("lNextLegType"), translation::get(1885, "↑"));
        setText(wattType, translation::get(1886, "↓"));
    }
    if (form.workoutRun.noTextForExerciseTimer) return;
    double ascent = 0, descent = 0, distance = 0, time = 0;
    // GPX sequences add their ascent, descent and distance once per loop; other sequences add only
    // their duration.
    for (int i = 0; i < exercise->sequenceList.count(); ++i) {
        const TSequence* seq = exercise->sequenceList[i];
        if (seq->gpxList) {
            const double factor = seq->loops > 1 ? seq->loops : 1;
            ascent += seq->gpxList->hmAsc * factor;
            descent += seq->gpxList->hmDesc * factor;
            distance += seq->gpxList->dist * factor;
        } else {
            time += seq->getDuration();
        }
    }
    // Off the riding screen the sums are computed but nothing is written.
    if (!onRidingScreen) return;
    const bool metric = form.metricSystem;
    const TFormatSettings& fs = form.myFormatSettings;
    const std::string value = mainform::getDistanceValue(distance, metric, fs);
    // Metric distances below 3000 m are shown in metres.
    const std::string unit = distance < 3000 && metric ? "m" : translation::getUnit(1260, metric);
    std::string text;
    // More than one second of timed sequences gives "distance+min:sec min"; otherwise a "Distance:
    // " text is shown.
    if (time > 1) {
        text = value + unit + "+" + TStringUtils::getInMinSecs(static_cast<std::int32_t>(nearest(time))) + "min ";
    } else {
        text = translation::get(1353, "Distance") + ": " + value + unit;
    }
    setText(info, text);
    SensorIntake& intake = form.sensorIntake;
    // The ascent text is also stored in sensorIntake.
    intake.labelTimeAscDscPart2 =
        mainform::getHeightValue(static_cast<float>(ascent), metric) + translation::getUnit(1706, metric);
    setText(legInfo, intake.labelTimeAscDscPart2);
    // Without descent, the descent labels are blanked and the stored text is cleared.
    if (descent > 0) {
        intake.labelTimeAscDscPart3 =
            mainform::getHeightValue(static_cast<float>(descent), metric) + translation::getUnit(1706, metric);
        setText(wattLeg, intake.labelTimeAscDscPart3);
    } else {
        setText(wattType, "");
        setText(wattLeg, "");
        intake.labelTimeAscDscPart3.clear();
    }
}

bool RideDisplay::isRunShown() const {
    const TExercise* exercise = form.workoutLibrary.exercise.get();
    // A set sport type decides case-insensitively, so "Run" counts; only an empty one falls back
    // to the runDisplay setting.
    if (exercise && !exercise->sportType.empty()) return lower(exercise->sportType) == "run";
    return form.runDisplay;
}
