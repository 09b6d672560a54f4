// Leg progression: the one place where the time of a running workout advances and legs
// change; the course end check, the next-info box and the small operations around a leg.

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/StringUtils.h"
#include "core/Utf16.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "ride/RideTime.h"
#include "ride/Training.h"
#include "ride/WorkoutInfo.h"

namespace {

// An index outside its list: the step ends (logged by the step's guard).
class BadIndex : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Returns null for a missing exercise or an index outside the list, so callers test for null and
// no out-of-range access happens.
TSequence* sequenceAt(const TExercise* exercise, std::int32_t index) {
    if (!exercise || index < 0 || index >= exercise->sequenceList.count()) return nullptr;
    return exercise->sequenceList[index];
}

// Same null-on-miss rule as sequenceAt, for the legs of a sequence.
TLeg* legAt(const TSequence* sequence, std::int32_t index) {
    if (!sequence || index < 0 || index >= sequence->legList.count()) return nullptr;
    return sequence->legList[index];
}

// Formats numbers for the log lines with the file format settings, so the output does not depend
// on the user's locale.
std::string num(double value) { return core::floatToStr(value, core::fileFormatSettings()); }

std::int32_t nearest(double value) { return static_cast<std::int32_t>(core::roundHalfEven(value)); }

// Splits at every '|' and keeps empty parts, so "a||b|" gives "a", "", "b", "" and an empty text
// gives one empty part.
std::vector<std::string> splitBars(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = text.find('|', start);
        parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return parts;
}

// A whole number with "." between thousands.
std::string thousands(std::int64_t value) {
    // Inserts a dot every three digits counting from the right, leaving the sign aside. For
    // 1234567, dots go in at 4 and then 1, giving "1.234.567"; at -2 the loop stops.
    std::string digits = std::to_string(value < 0 ? -value : value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ".");
    return value < 0 ? "-" + digits : digits;
}

// True for an empty text or one made only of spaces; the target line starts as two spaces and
// counts as blank until something is added.
bool blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// Lowers only ASCII A to Z; any other byte is left as it is.
std::string lower(std::string text) {
    for (char& ch : text)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return text;
}

}  // namespace

// Builds one workout info and appends it for each rider that has a ride, but only while crash-file
// writing is switched on.
void WorkoutRun::writeCrashFileEntry() {
    if (!doWriteCrashFile) return;
    const auto info = getWorkoutInfo();
    for (int r = 1; r <= 2; ++r)
        if (auto training = ride(r)) training->appendToCrashFile(info.get());
}

// inTimerStep keeps a nested call from running a second step inside this one. isNotGpxEnd clears
// the flag on purpose before its own nested step, and the flags are reset at the end, also after
// an exception has been logged.
void WorkoutRun::processTimerStep(double seconds, bool isJump, bool isPositionChange, bool stopGpxRecording) {
    if (inTimerStep) return;
    inTimerStep = true;
    inTimerStepDistanceChange = isPositionChange;
    try {
        const TDateTime now = core::Clock::now();
        bool legChanged = false;
        // A position change resets the time difference and credits each unpaused ride with the
        // planned seconds since its start mark, before the clocks below move. The elapsed distance
        // is shifted only while a course zoom index is set.
        if (isPositionChange) {
            nextTimeDiff = 0;
            nextTimeDiffSet = false;
            for (int r = 1; r <= 2; ++r) {
                auto training = ride(r);
                if (training && !training->isPause)
                    training->addExerciseDoneSeconds(r == 1 ? exerciseDoneStart1 : exerciseDoneStart2,
                                                     exerciseDurationGonePlanned);
            }
            if (curGPXZoomIndex >= 0) changeElapsedDistance(seconds);
            curGpxDiff2 += seconds;
        }
        // The whole seconds of the leg clock are kept so that the leg times are redrawn only when
        // that part changes. Going from 12.7 to 13.2 redraws; going from 12.2 to 12.7 does not.
        const double wholeGoneBefore = std::trunc(legDurationGone);
        // A jump moves the planned and leg clocks but not the real ones, and it takes the seconds
        // off exerciseDurationReal.
        if (isJump) {
            exerciseDurationReal -= seconds;
            if (isPositionChange && curGpxDiff > -1) curGpxDiff += seconds;
            if (stopGpxRecording) {
                int driving = 0;
                // The first rider whose course recording is running is the one stopped. Its lap is
                // taken, recording is switched off under the ride's lock, and its training is
                // shown only if the trainings tab is active and that rider's radio is checked.
                for (int r = 1; r <= 2 && driving == 0; ++r) {
                    auto training = ride(r);
                    if (!training) continue;
                    auto guard = training->lock();
                    if (training->gpxValueListList && training->gpxValueListList->running) driving = r;
                }
                if (driving != 0) {
                    auto training = ride(driving);
                    mlog::info("Stop gpx-recording as there was a timer step");
                    training->lap(true, getWorkoutInfo());
                    lastTrainingValueCombinationX = now;
                    {
                        auto guard = training->lock();
                        if (training->gpxValueListList) training->gpxValueListList->running = false;
                    }
                    hideNextLegInfo();
                    ui::TabItem* active = form.TabControl ? form.TabControl->activeTab() : nullptr;
                    const ui::RadioButton* choice = c.rbTrainingRiderX[driving - 1];
                    if (active && active == c.tiTrainings && choice && choice->isChecked())
                        form.rideHistory.displayTraining(training, false, false, false, driving == 1 ? "T" : "U");
                }
            }
        } else {
            // The real clocks stand still only when there is at least one ride and every ride is
            // paused; with no ride, or for a group host, they always advance.
            bool anyRide = false;
            bool allPaused = true;
            for (int r = 1; r <= 2; ++r) {
                auto training = ride(r);
                if (!training) continue;
                anyRide = true;
                if (!training->isPause) allPaused = false;
            }
            if (!anyRide || !allPaused || form.groupRemote.isGroupSessionHost) {
                exerciseDurationGoneReal += seconds;
                legDurationGoneReal += seconds;
            }
        }
        // On distance legs the planned clock does not move per step. It catches up by the leg's
        // remaining time when the leg ends.
        if (!isTargetDistance) {
            exerciseDurationGonePlanned += seconds;
            exerciseDurationRest -= seconds;
        }
        // After a position change the start marks move to the new planned time, so later crediting
        // counts only from here.
        if (isPositionChange && !simpleExercise) {
            exerciseDoneStart = exerciseDurationGonePlanned;
            for (int r = 1; r <= 2; ++r) {
                auto training = ride(r);
                if (training && !training->isPause)
                    (r == 1 ? exerciseDoneStart1 : exerciseDoneStart2) = exerciseDurationGonePlanned;
            }
            form.rideDisplay.createProgressLine();
        }
        legDurationGone += seconds;

        // A step back past the start of the leg walks back leg by leg through initLastNr. Each
        // time it adds legDuration as left by initLastNr, until at most half a second before that
        // leg's start. If the numbers did not change, the first leg was reached.
        if (legDurationGone < 0) {
            double g = legDurationGone;
            do {
                const std::int32_t seq = curSeqNr, loop = curLoopNr, leg = curLegNr;
                initLastNr(false);
                if (seq == curSeqNr && loop == curLoopNr && leg == curLegNr) {
                    // The first leg of the workout: the run stands at its start.
                    g = 0;
                    break;
                }
                g += legDuration;
            } while (g < -0.5);
            legDurationGone = g;
            legDurationRest = legDuration - g;
            legChanged = true;
        } else {
            if (isTargetDistance) {
                // In a race without a lane (myRole 0 or less), the leg distance is not taken from
                // the rides.
                const bool raceWithoutLane = !form.groupRemote.eventRaceCode.empty() && form.groupRemote.myRole <= 0;
                if (!raceWithoutLane) {
                    // The leg distance is the largest distance any unpaused ride has covered since
                    // its start. With none it stays -1, so the rest is the target plus one.
                    double gone = -1;
                    for (int r = 1; r <= 2; ++r) {
                        auto training = ride(r);
                        if (training && !training->isPause)
                            gone = std::max(gone, training->distance - (r == 1 ? tr1DistanceAtStart : tr2DistanceAtStart));
                    }
                    legDistanceGone = gone;
                    legDistanceRest = legDistanceTarget - legDistanceGone;
                }
            } else {
                legDurationRest -= seconds;
            }
            // Under 10 m or 5 s left, the next-info box is shown for 10 s, but only if no box is
            // up, the next leg exists and its sequence has no course.
            const bool near = isTargetDistance ? legDistanceRest < 10 : legDurationRest < 5;
            if (near && form.showNextInfoTTL <= 0) {
                const TSequence* next = sequenceAt(form.workoutLibrary.exercise.get(), nextSeqNr);
                if (legAt(next, nextLegNr) && !hasCourse(next)) {
                    form.showNextInfoTTL = ride::plusMs(now, 10000);
                    displayNextInfo(nextSeqNr, nextLegNr, nextLoopNr);
                }
            }
            // The alarm plays once per leg, because playedAlarm is reset at each leg change. Time
            // legs play it between 3 and 5 s left and only without current course data; distance
            // legs play it under 10 m left.
            if (form.alarmOn && !playedAlarm && !simpleExercise &&
                ((!isTargetDistance && legDurationRest < 5 && legDurationRest > 3 && curGpxData == -1) ||
                 (isTargetDistance && legDistanceRest < 10))) {
                mlog::info("Play Alarm");
                playedAlarm = true;
                form.media.playAlarm();
            }
            // The leg-end loop; a nested course-end step may already have processed the step.
            double remaining = seconds;
            for (;;) {
                TExercise* exercise = form.workoutLibrary.exercise.get();
                if (!simpleExercise && exerciseDurationRest <= 0) {
                    // The nested step run by isNotGpxEnd has already reset inTimerStep and
                    // inTimerStepDistanceChange at its end, so returning here leaves both flags
                    // cleared.
                    if (isNotGpxEnd(exerciseDurationRest)) return;
                    finishExercise();
                    break;
                }
                const bool ended = isTargetDistance ? legDistanceRest <= 0 : legDurationRest <= 0;
                if (!ended) break;
                const bool distanceLeg = isTargetDistance;
                double overshoot = 0;
                if (distanceLeg) {
                    mlog::info("Start legDistanceRest<=0");
                    // The planned clock and the exercise rest take up the unused leg time at once,
                    // because they stood still during the distance leg.
                    exerciseDurationGonePlanned += legDurationRest;
                    exerciseDurationRest -= legDurationRest;
                    remaining = -1;
                } else {
                    // A time leg that leads into another sequence is held while the course of the
                    // driving ride is not yet ridden to its end.
                    if (curSeqNr != nextSeqNr && isNotGpxEnd(legDurationRest)) return;
                    overshoot = -legDurationRest;
                    remaining = overshoot;
                }
                TSequence* oldSeq = curSeq;
                curSeqNr = nextSeqNr;
                curLoopNr = nextLoopNr;
                curLegNr = nextLegNr;
                mlog::info("set CurLegNr: " + std::to_string(curLegNr));
                diffLegGone = 0;
                legDurationStart = exerciseDurationGoneReal;
                playedAlarm = false;
                // The leg numbers have already moved on, so a sequence number past the list means
                // the last leg is done and the workout finishes.
                if (!exercise || curSeqNr >= exercise->sequenceList.count()) {
                    writeCrashFileEntry();
                    finishExercise();
                    break;
                }
                TSequence* seq = sequenceAt(exercise, curSeqNr);
                if (!seq) throw BadIndex("sequence " + std::to_string(curSeqNr));
                const bool sequenceChanges = seq != oldSeq;
                // On leaving a course sequence, the driving ride's distance in that sequence is
                // added to the finished distance under its lock. skipSetCurrentGPXStep stays set
                // until the end of this step.
                if (sequenceChanges && useOfGPXData > 0 && hasCourse(oldSeq)) {
                    skipSetCurrentGPXStep = true;
                    if (auto driving = ride(useOfGPXData == 1 ? 1 : 2)) {
                        auto guard = driving->lock();
                        finishedDistanceInSeq += driving->distanceInSeq;
                    }
                }
                // The playlist entry is the one for the new leg, or the last entry when the
                // sequence changes. Media plays only when it is behind that entry, so playback
                // never moves backwards here.
                if (useOfGPXData > 0 && legPlaylist.count() > 0) {
                    const std::int64_t entry =
                        legPlaylist.getValue2For(sequenceChanges ? legPlaylist.count() - 1 : curLegNr);
                    if (form.media.mediaIndex < entry) {
                        mlog::info("PlayMediaX (nextLeg): " + std::to_string(entry));
                        form.media.playMedia(0, static_cast<std::int32_t>(entry), 0);
                    }
                }
                initCurSeq(false);
                curLeg = legAt(curSeq, curLegNr);
                if (!curLeg) throw BadIndex("leg " + std::to_string(curLegNr) + " of sequence " + std::to_string(curSeqNr));
                initNextNr();
                writeCrashFileEntry();
                form.workoutLibrary.updateSimpleEditorButtons();
                form.media.clearHighlightDiagramRect();
                setCurrentLegColor();
                // A new distance leg starts from zero. A new time leg starts with the overshoot
                // already gone, e.g. 3 s gone and 57 s left of a 60 s leg.
                const double duration = curLeg->duration;
                if (distanceLeg) {
                    legDurationGone = 0;
                    legDurationRest = duration;
                } else {
                    legDurationGone = overshoot;
                    legDurationRest = duration - overshoot;
                }
                legDurationGoneReal = legDurationGone;
                legDuration = duration;
                form.workoutLibrary.checkForTargetMeter(0, false);
                // A leg whose start and end ratios differ is a ramp, and its start time is kept
                // for the watt changes.
                if (curLeg->levelRatio != curLeg->levelRatioEnd) lastChangeWattForRamp = now;
                legChanged = true;
                if (remaining <= 0) break;
            }
        }
        // Both the current leg and the next leg are redrawn, with sharing off for simple
        // exercises.
        if (legChanged) {
            const bool share = !simpleExercise;
            form.rideDisplay.displayLegInfo(curSeqNr, curLoopNr, curLegNr, true, false, true, share, true, false);
            form.rideDisplay.displayLegInfo(nextSeqNr, nextLoopNr, nextLegNr, false, true, false, share, true, false);
        }
        if (skipSetCurrentGPXStep) skipSetCurrentGPXStep = false;
        if (std::trunc(legDurationGone) != wholeGoneBefore) form.rideDisplay.displayLegTimes();
    } catch (const std::exception& e) {
        mlog::info(std::string("processTimerStep: ") + e.what());
    }
    inTimerStep = false;
    inTimerStepDistanceChange = false;
}

// Returns true only when a running course ride is still short of its course end; in that case it
// pulls the clocks back by a nested step. The driving ride is chosen by useOfGPXData and needs its
// rider's set flag, and the current sequence must have a course.
bool WorkoutRun::isNotGpxEnd(double rest) {
    std::shared_ptr<TTraining> driving;
    int rider = 0;
    if (useOfGPXData == 1 && trainingRider1Set) {
        driving = ride(1);
        rider = 1;
    } else if (useOfGPXData == 2 && trainingRider2Set) {
        driving = ride(2);
        rider = 2;
    }
    if (!driving || !hasCourse(curSeq)) return false;
    // The ridden distance is the last recorded point, read under the ride's lock. It counts only
    // while the list exists, is not empty and is running.
    const auto ridden = [&](bool& usable) {
        auto guard = driving->lock();
        const auto* parts = driving->gpxValueListList.get();
        usable = parts && parts->count() > 0 && parts->running && parts->last();
        return usable ? parts->last()->dist : 0.0;
    };
    bool usable = false;
    double d = ridden(usable);
    if (!usable) return false;
    const double D = curSeq->gpxList->dist;
    const double s = skipDistance;
    // If the ride is not past the course length (0.0005 tolerance), its values are combined first
    // so the last point is current. A failure is logged and the last point is read again anyway.
    if (d < D + 0.0005) {
        try {
            driving->combineValues(true, 0);
        } catch (const std::exception& e) {
            mlog::info(std::string(rider == 1 ? "isNotGpxEnd(1): " : "isNotGpxEnd(2): ") + e.what());
        }
        d = ridden(usable);
    }
    const double inSeq = [&] {
        auto guard = driving->lock();
        return driving->distanceInSeq.load();
    }();
    if (D + 0.0005 > d + s)
        mlog::info("Check at the end of the gpx-route: " + num(inSeq) + "/" + num(d) + "/" + num(s) + "/" + num(D));
    // Worked example: with rest -2, playDurationStart2 moves by 3000 ms unless endReached2. A
    // nested jump of -3 s adds 3 s to the rests, so -2 becomes 1 and the leg stays open one more
    // second.
    if (D - 0.0005 > d + s) {
        mlog::info("Not at the end of the gpx-route: " + num(inSeq) + "/" + num(d) + "/" + num(s) + "/" + num(D) +
                   "-> " + num(rest) + " " + num(rest - 1));
        inTimerStep = false;
        if (!form.media.endReached2)
            form.media.playDurationStart2 = ride::plusMs(form.media.playDurationStart2, nearest((1 - rest) * 1000));
        processTimerStep(rest - 1, true, false, false);
        return true;
    }
    // Within the tolerance of the course end, the ride is marked as having finished its course.
    if (d + s >= D - 0.0005) driving->finishedGPX = true;
    return false;
}

// Returns no lines when the exercise or the leg is missing. An empty sport type falls back to the
// form's run display setting.
std::vector<std::string> WorkoutRun::nextInfoLines(std::int32_t seqNr, std::int32_t legNr, std::int32_t loopNr) const {
    std::vector<std::string> lines;
    const TExercise* exercise = form.workoutLibrary.exercise.get();
    const TSequence* seq = sequenceAt(exercise, seqNr);
    const TLeg* leg = legAt(seq, legNr);
    if (!exercise || !leg) return lines;
    const std::string sport = lower(exercise->sportType);
    const bool run = sport.empty() ? form.runDisplay : sport == "run";
    // Free training shows only the translated help text with the current level, split at its bars
    // into lines.
    if (simpleExercise) {
        const std::string text =
            run ? translation::get(2546,
                                   "In free training you control the resistance with the buttons or on treadmill "
                                   "yourself|and the training is extended by 15 minutes each until it ends with the "
                                   "stop button.|Current level:")
                : translation::get(2332,
                                   " In free training you control the resistance with the watt buttons yourself "
                                   "and| the training is extended by 15 minutes each until it ends with the stop "
                                   "button.| Current level:");
        for (const std::string& part : splitBars(text + " " + (curLeg ? curLeg->getLegLevelStrX() : std::string("-"))))
            lines.push_back(part);
        return lines;
    }

    // Numbers are shown from 1, so sequence 1, leg 2 reads "2.3 Name: ". Loops read as "Loop 2-4",
    // meaning loop 2 of 4.
    std::string header = std::to_string(seqNr + 1) + "." + std::to_string(legNr + 1) + " " + seq->name + ": ";
    if (seq->loops > 1)
        header += " " + translation::get(1600, "Loop") + " " + std::to_string(loopNr + 1) + "-" +
                  std::to_string(seq->loops);
    std::string legLine;
    // A sequence comment takes the header onto its own line; the leg line then starts without the
    // header.
    if (!seq->comment.empty()) {
        lines.push_back(header + " " + seq->comment);
    } else {
        legLine = header + " ";
    }
    // Imported exercises with a resistance of -99 show no intensity.
    if (!(exercise->importedExercise && leg->levelResistance == -99))
        legLine += translation::get(1599, "Intensity") + " " + leg->getLegLevelStrX() + " ";
    legLine += translation::get(2025, "for") + " ";
    // A meter target of 12500 reads "12.500m"; without one, the duration is shown.
    if (leg->targetMeter >= 1)
        legLine += thousands(leg->targetMeter) + "m";
    else
        legLine += TStringUtils::getDurationStr(leg->duration, true);
    if (!leg->position.empty()) legLine += " " + leg->position;
    lines.push_back(legLine);
    if (!leg->comment.empty())
        for (const std::string& part : splitBars(leg->comment)) lines.push_back(" " + part);
    // Only the very first leg adds the description: 1 to 79 UTF-16 units with no bar. It is
    // replaced by the course summary when one is returned.
    if (seqNr == 0 && legNr == 0 && loopNr == 0) {
        const std::size_t length = core::utf16Length(exercise->description);
        if (length >= 1 && length <= 79 && exercise->description.find('|') == std::string::npos)
            lines.push_back(form.workoutLibrary.getGpxSummaryText(exercise->description).value_or(exercise->description));
    }

    // The target line.
    const bool rider2Chosen = c.rbTrainingRiderX[1] && c.rbTrainingRiderX[1]->isChecked();
    // Rider 2's thresholds are used if rider 1 has none, if rider 2 has one and is chosen, or if a
    // ratio exercise has rider 1's connection box unchecked.
    const bool useRider2 = ftp1 < 1 || (ftp2 > 0 && rider2Chosen) ||
                           (exercise->ratioExercise && c.cbConnectionsRider[0] && !c.cbConnectionsRider[0]->isChecked());
    const std::int32_t threshold = useRider2 ? ftp2 : ftp1;
    const std::int32_t threshold5s = useRider2 ? ftp2s : ftp1s;
    const std::int32_t threshold1m = useRider2 ? ftp2m : ftp1m;
    const auto watts = [&](double percent) {
        // A threshold of 250 at 90 % gives "(225)". Without a threshold the text is empty.
        return threshold > 0 ? "(" + std::to_string(nearest(threshold * percent / 100.0)) + ")" : std::string();
    };
    std::string target = "  ";
    if (run) {
        const bool metric = form.metricSystem;
        // For ratio exercises the pace is the threshold divided by the share: 300 at 120 % gives
        // 250 s. Non-metric values are multiplied by 1.60973. A share of 0 or no threshold gives
        // no pace and so no unit.
        const auto pace = [&](std::int32_t level) -> std::string {
            if (ratioExercise) {
                // A share of 0 has no pace.
                if (level <= 0 || threshold <= 0) return {};
                double seconds = threshold / (level / 100.0);
                if (!metric) seconds *= 1.60973;
                return TStringUtils::getInMinSecs(nearest(seconds));
            }
            return TStringUtils::getInMinSecs(metric ? level : nearest(level * 1.60973));
        };
        const std::string start = pace(leg->levelRatio);
        if (!start.empty()) {
            target += start;
            if (leg->levelRatioEnd >= 0) {
                const std::string end = pace(leg->levelRatioEnd);
                if (!end.empty()) target += "-" + end;
            }
            target += translation::getUnit(1762, metric);
        }
        if (ratioExercise)
            target += " (" + std::to_string(leg->levelRatio) +
                      (leg->levelRatioEnd >= 0 ? "-" + std::to_string(leg->levelRatioEnd) : std::string()) + "%) ";
        // Resistance levels of -98 or more are shown with the fixed symbol string; lower values
        // count as unset.
        if (leg->levelResistance >= -98) target += "+\xc9\x85" + std::to_string(leg->levelResistance) + "%";
    } else if (leg->levelResistance >= -98) {
        target += "\xc9\x85" + std::to_string(leg->levelResistance) + "%";
    } else if (leg->levelRatio >= 0) {
        const std::string plain = "Watt " + std::to_string(leg->levelRatio) + "%" + watts(leg->levelRatio);
        const auto alt = [](std::int32_t level) { return "\xc9\x85" + std::to_string(level) + "%"; };
        // Mode -1 shows watts plus "or" and the first alternate resistance set. Mode 1 shows
        // alternate 1, else watts. Any other non-zero mode shows alternate 1, then alternate 2,
        // then watts.
        if (exercise->containsLevelResistanceAlt() && useLevelResistanceAlt != 0) {
            if (useLevelResistanceAlt == -1) {
                target += plain;
                if (leg->levelResistanceAlt1 >= -98)
                    target += " " + translation::get(1453, "or") + " " + alt(leg->levelResistanceAlt1);
                else if (leg->levelResistanceAlt2 >= -98)
                    target += " " + translation::get(1453, "or") + " " + alt(leg->levelResistanceAlt2);
            } else if (useLevelResistanceAlt == 1) {
                target += leg->levelResistanceAlt1 >= -98 ? alt(leg->levelResistanceAlt1) : plain;
            } else {
                target += leg->levelResistanceAlt1 >= -98   ? alt(leg->levelResistanceAlt1)
                          : leg->levelResistanceAlt2 >= -98 ? alt(leg->levelResistanceAlt2)
                                                            : plain;
            }
        } else if (exercise->ratioExercise) {
            // Ratio exercises show, in this order of preference, a ratio range, a 5 s or 1 min
            // share with its own threshold, or the plain ratio. Each is converted to watts only
            // when the needed thresholds are set.
            if (leg->levelRatioEnd >= 1) {
                target += "Watt " + std::to_string(leg->levelRatio) + "-" + std::to_string(leg->levelRatioEnd) + "%";
                if (threshold > 0)
                    target += "(" + std::to_string(nearest(threshold * leg->levelRatio / 100.0)) + "-" +
                              std::to_string(nearest(threshold * leg->levelRatioEnd / 100.0)) + ")";
            } else if (leg->levelRatio5s >= 1) {
                target += "Watt " + std::to_string(leg->levelRatio) + "/" + std::to_string(leg->levelRatio5s) + "s%";
                if (threshold5s >= 1 && threshold > 0)
                    target += "(" + std::to_string(nearest(threshold5s * leg->levelRatio5s / 100.0)) + ")";
                else
                    target += watts(leg->levelRatio);
            } else if (leg->levelRatio1m >= 1) {
                target += "Watt " + std::to_string(leg->levelRatio) + "/" + std::to_string(leg->levelRatio1m) + "m%";
                if (threshold1m >= 1 && threshold > 0)
                    target += "(" + std::to_string(nearest(threshold1m * leg->levelRatio1m / 100.0)) + ")";
                else
                    target += watts(leg->levelRatio);
            } else {
                target += plain;
            }
        } else {
            // Outside ratio exercises the levels are absolute watts, with no conversion.
            target += "Watt " + std::to_string(leg->levelRatio);
            if (leg->levelRatioEnd >= 0) target += "-" + std::to_string(leg->levelRatioEnd);
        }
    }
    if (leg->rpm > 0) target += (blank(target) ? "RPM " : ", RPM ") + std::to_string(leg->rpm);
    // Heart rate is a share of the maximum, with rider 2 under the same choice rule as above. With
    // a maximum of 190, 80 % reads "80%(152)" and 60 to 70 % reads "60-70%(114-133)". A single
    // value prefers bpmMax when it is set.
    if (leg->bpmMin > 0 || leg->bpmMax > 0) {
        const bool hrRider2 = maxBPM1 < 1 || (maxBPM2 > 0 && rider2Chosen);
        const std::int32_t maxHR = hrRider2 ? maxBPM2 : maxBPM1;
        const auto hr = [&](std::int32_t percent) { return std::to_string(nearest(maxHR * percent / 100.0)); };
        target += blank(target) ? "BPM " : ", BPM ";
        if (leg->bpmMin == leg->bpmMax || leg->bpmMin <= 0 || leg->bpmMax <= 0) {
            const std::int32_t percent = leg->bpmMax > 0 ? leg->bpmMax : leg->bpmMin;
            target += std::to_string(percent) + "%";
            if (maxHR > 0) target += "(" + hr(percent) + ")";
        } else {
            target += std::to_string(leg->bpmMin) + "-" + std::to_string(leg->bpmMax) + "%";
            if (maxHR > 0) target += "(" + hr(leg->bpmMin) + "-" + hr(leg->bpmMax) + ")";
        }
    }
    // The target line is added only if something was written after the two leading spaces.
    if (!blank(target)) lines.push_back(target);
    return lines;
}

void WorkoutRun::displayNextInfo(std::int32_t seqNr, std::int32_t legNr, std::int32_t loopNr) {
    const TExercise* exercise = form.workoutLibrary.exercise.get();
    // The box is not shown during a race background session, and a missing leg is only logged.
    if (!exercise || form.groupRemote.isDisplayRaceBackground) return;
    const TLeg* leg = legAt(sequenceAt(exercise, seqNr), legNr);
    if (!leg) {
        mlog::info("displayNextInfo: no leg at " + std::to_string(seqNr) + "/" + std::to_string(legNr));
        return;
    }
    hidePopupInfo();
    if (c.mNextInfoT) {
        // Lines are added between beginUpdate and endUpdate, and the memo is fitted before
        // endUpdate, so the box is sized to the new lines.
        c.mNextInfoT->beginUpdate();
        c.mNextInfoT->clear();
    }
    setRectStrokeColor(c.mNextInfo, leg->getLegLevelColor());
    const std::vector<std::string> lines = nextInfoLines(seqNr, legNr, loopNr);
    if (c.mNextInfoT) {
        for (const std::string& line : lines) c.mNextInfoT->addLine(line);
    }
    form.fitNextInfoMemo();
    if (c.mNextInfoT) c.mNextInfoT->endUpdate();
    if (c.mNextInfo) {
        c.mNextInfo->visible = true;
        c.mNextInfo->bringToFront();
    }
}

void WorkoutRun::setCurrentLegColor() {
    if (!curLeg || !form.rideDisplay.durationLine) return;
    // XXL and XXXL legs get their own line colour. curDurationLineColor caches the colour so
    // unchanged colours are not set again.
    const std::uint32_t color = curLeg->legLevel == TLegLevel::XXL || curLeg->legLevel == TLegLevel::XXXL
                                    ? 0xFF8520D3
                                    : 0xFFFED702;
    if (color == curDurationLineColor) return;
    form.rideDisplay.durationLine->stroke.color = color;
    if (form.rideDisplay.distanceLine) form.rideDisplay.distanceLine->stroke.color = color;
    curDurationLineColor = color;
}

void WorkoutRun::runHidePopupInfo() {
    if (c.gearRect && c.gearRect->visible) c.gearRect->visible = false;
}

void WorkoutRun::setRectStrokeColor(ui::Control* rect, ui::Color color) {
    // Only the next-info rectangle is recoloured; any other control passed in is ignored.
    if (!rect || rect != c.mNextInfo) return;
    c.mNextInfo->stroke.color = color;
}
