// Manual power changes: presses of the power controls, remote changes, the deviation text,
// the diagram maximum and the moving target of ramp legs.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/PerformanceInfo.h"
#include "core/StringUtils.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "model/UpdateLists.h"
#include "ride/RideTime.h"
#include "ride/Training.h"
#include "sensors/BluetoothLETrainer.h"
#include "ui/App.h"

namespace {

// Font colour written straight onto a pressed corner button's caption; the button's styled font
// colour flag is cleared first so this value is the one painted.
constexpr ui::Color kPressedCaption = 0xFF00FFFF;

// Every watt, pace, percentage and ceiling derived in this file is rounded through this one
// helper, so they all follow the same rounding rule.
std::int32_t rnd(double v) { return core::roundHalfEvenInt(v); }

// snprintf truncates rather than overruns if the formatted text were longer than the buffer.
std::string oneDecimal(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// The number of a speed text ("10.0", "10,5"); 1 when it is empty, unreadable or below 1.
double speedOf(const std::string& text) {
    std::string t = text;
    // Accepting a decimal comma lets "10,5" parse as 10.5 instead of stopping at the comma and
    // giving 10.
    std::replace(t.begin(), t.end(), ',', '.');
    char* end = nullptr;
    const double v = t.empty() ? 0 : std::strtod(t.c_str(), &end);
    // Writing the test as !(v >= 1) also sends NaN to the fallback; for example "0.5", "abc" and
    // "" all give 1. This keeps the later 3600 / speed divisions away from zero.
    if (t.empty() || end == t.c_str() || !(v >= 1)) return 1;
    return v;
}

// Pace (s/km) of a speed in km/h; a speed of 1 km/h or less counts as 1 km/h.
std::int32_t paceOf(double kmh) { return rnd(3600.0 / std::max(1.0, kmh)); }

}  // namespace

// A rider without a TRider object counts as being in watt mode rather than percent mode.
bool WorkoutRun::wattMode(int rider) const {
    const TRider* r = rider == 1 ? rider1 : rider2;
    return !r || r->wattAdjustMode;
}

// As in wattMode, a missing rider counts as adjusting the current target rather than the
// whole-workout ratio.
bool WorkoutRun::currentScope(int rider) const {
    const TRider* r = rider == 1 ? rider1 : rider2;
    return !r || r->wattAdjustScope;
}

// The exercise's sport type takes priority: "Run" or "RUN" gives true, and any other non-empty
// type gives false even while the run display is on. form.runDisplay decides only when there is no
// exercise or its sport type is empty.
bool WorkoutRun::workoutIsRun() const {
    const TExercise* ex = form.workoutLibrary.exercise.get();
    if (ex && !ex->sportType.empty()) {
        std::string lower = ex->sportType;
        // The cast to unsigned char is needed because std::tolower is undefined for negative char
        // values.
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return lower == "run";
    }
    return form.runDisplay;
}

// The rider is found by checking rider 1's controls (corner buttons, BPM/ERG button, arrows)
// before rider 2's. A null sender or any other control, such as a quick button, falls back to the
// quick-select radio: rider 1 when rbQuick1Checked, otherwise rider 2.
int WorkoutRun::pressRider(ui::Control* sender) const {
    for (int r = 0; r < 2; ++r) {
        if (!sender) break;
        if (sender == m.corner[r][0] || sender == m.corner[r][1] || sender == m.btBPMERG[r]) return r + 1;
        for (ui::Image* arrow : c.riderArrows[r])
            if (arrow && sender == arrow) return r + 1;
    }
    return rbQuick1Checked ? 1 : 2;
}

// Returns the arrow's position 0..3 within that rider's arrow row, or -1 for a null sender, a
// rider outside 1..2, or a control that is not one of the rider's arrows. pressStep and the shift
// table in runManualChangeWatt both index by this value.
int WorkoutRun::arrowIndex(int rider, ui::Control* sender) const {
    if (!sender || rider < 1 || rider > 2) return -1;
    for (int k = 0; k < 4; ++k)
        if (c.riderArrows[rider - 1][k] && sender == c.riderArrows[rider - 1][k]) return k;
    return -1;
}

bool WorkoutRun::isCornerButton(ui::Control* sender) const {
    if (!sender) return false;
    for (auto& pair : m.corner)
        for (ui::TextControl* b : pair)
            if (b && sender == b) return true;
    return false;
}

// Arrows 0 and 3 are the large up and down steps, and arrows 1 and 2 are plus and minus one. In
// the run display the large steps are ±5 in watt mode or on course workouts, otherwise ±3. In the
// bike display they are ±3 while SIM mode is forced without a GPX track, otherwise ±10.
std::int32_t WorkoutRun::pressStep(int rider, ui::Control* sender) const {
    const bool forced = rider == 1 ? forceSIMMode1 : forceSIMMode2;
    const bool watt = wattMode(rider);
    const bool courseWorkout = form.workoutLibrary.exercise && form.containsGPXParts;
    switch (arrowIndex(rider, sender)) {
        case 0:
            if (form.runDisplay) return watt || courseWorkout ? 5 : 3;
            return forced && curGpxData == -1 ? 3 : 10;
        case 1:
            return 1;
        case 2:
            return -1;
        case 3:
            if (form.runDisplay) return watt || curGpxData >= 0 ? -5 : -3;
            return forced && curGpxData == -1 ? -3 : -10;
        default:
            break;
    }
    // Any other sender takes its step from the number in its caption; a control without text gives
    // 0, which changes nothing.
    auto* text = dynamic_cast<ui::TextControl*>(sender);
    return text ? TStringUtils::getNumber(text->text) : 0;
}

// Uses the watt the trainer link reports, and falls back to the training's own current target when
// there is no link or the training is paused. The rider argument is ignored.
std::int32_t WorkoutRun::deviationBase(const std::shared_ptr<TTraining>& training, int) const {
    if (!training) return 0;
    auto link = training->getTrainerLink();
    if (!link || training->isPause) return training->getCurrentWattExt();
    return link->currentWatt();
}

// True for either rider's arrows or BPM/ERG button, for any corner button, and for any entry of
// m.quick.
bool WorkoutRun::isPowerControl(ui::Control* control) const {
    if (!control) return false;
    for (int r = 0; r < 2; ++r) {
        if (arrowIndex(r + 1, control) >= 0 || control == m.btBPMERG[r]) return true;
    }
    if (isCornerButton(control)) return true;
    return std::find(std::begin(m.quick), std::end(m.quick), control) != std::end(m.quick);
}

// lastRemoteChange has the form "<change>|true" or "<change>|false", as written by
// remoteChangeWatt; it is split at the first bar. Without a bar nothing is replayed. The replay
// neither stores the change again nor touches modalResultGiven.
void WorkoutRun::replayRemoteChange() {
    const std::size_t bar = lastRemoteChange.find('|');
    if (bar == std::string::npos) return;
    manualChangeWattRemote(lastRemoteChange.substr(0, bar), lastRemoteChange.substr(bar + 1) == "true");
}

void WorkoutRun::btWattMinus1Click(ui::Control* sender) {
    form.modalResultGiven = -1;
    manualChangeWatt(sender);
}

// currentResistance is shown divided by ten with one decimal, so 45 becomes "4.5%". Nothing is
// written until the trainer link has finished initialising.
void WorkoutRun::writeSlopeInfo(int, TRiderGrid& grid, const std::shared_ptr<TTraining>& training) {
    auto link = training->getTrainerLink();
    if (!link || !link->finishedInitialisation()) return;
    grid.setHeader(TRiderGrid::Header::WattInfo, "\u0245" + oneDecimal(link->currentResistance() / 10.0) + "%");
    grid.hasHeaderChanges = true;
}

void WorkoutRun::runManualChangeWatt(ui::Control* sender) {
    const TDateTime start = core::Clock::now();
    // In the run display, a manual press pushes the next run-display check 10 s into the future.
    if (form.runDisplay) nextCheckRunDisplay = ride::plusMs(start, 10000);
    const int rider = pressRider(sender);
    // Nothing changes unless the rider's training is set and started; the timing entry at the end
    // is logged in every case.
    const bool set = rider == 1 ? trainingRider1Set.load() : trainingRider2Set.load();
    auto training = set ? ride(rider) : nullptr;
    if (training) {
        if (!training->isStarted) return;
        const bool corner = isCornerButton(sender);
        if (corner) {
            if (auto* b = dynamic_cast<ui::TextControl*>(sender)) {
                b->styledSettings &= ~ui::StyledFontColor;
                b->textSettings.fontColor = kPressedCaption;
                b->repaint();
            }
        }
        auto& rd = form.rideDisplay;
        // One start time feeds both the 500 ms recolour deadline and the performance entry, so
        // both measure from the press.
        const TDateTime recolorAt = ride::plusMs(start, 500);
        const bool shifting = rider == 1 ? virtShift1 : virtShift2;
        const int arrow = arrowIndex(rider, sender);
        const bool ownSender = arrow >= 0 || sender == m.corner[rider - 1][0] || sender == m.corner[rider - 1][1] ||
                               (sender && sender == m.btBPMERG[rider - 1]);
        TRiderGrid& grid = rider == 1 ? riderGrid1 : riderGrid2;
        const std::int32_t ftp = rider == 1 ? ftp1 : ftp2;
        // With virtual shifting on, the four arrows shift gears by -2, -1, +1 and +2 instead of
        // changing power, and the returned gear goes to the rider's gear label.
        if (shifting && arrow >= 0) {
            static constexpr std::int32_t kShift[4] = {-2, -1, 1, 2};
            if (auto device = training->getTrainerDevice()) {
                const std::int32_t gear = device->shift(kShift[arrow], training->forceSimMode);
                if (form.updateLabelList && m.lRiderGear[rider - 1])
                    form.updateLabelList->addNewElement(m.lRiderGear[rider - 1], std::to_string(gear));
            }
        } else if (!(shifting && ownSender)) {
            std::int32_t step = pressStep(rider, sender);
            const bool forced = rider == 1 ? forceSIMMode1 : forceSIMMode2;
            const bool watt = wattMode(rider);
            const bool scopeCurrent = currentScope(rider);
            // Speed is read from the grid cell at (3, 0) each time it is needed, and goes through
            // speedOf, so an empty cell counts as 1 km/h.
            const auto speed = [&] { return speedOf(grid.getCell(3, 0).textX); };
            // On a run course workout the target is set to a pace. With a speed cell of "10.0" and
            // a step of 5, the speed becomes 10.5 km/h and the pace rnd(342.86) = 343 s/km.
            if (form.runDisplay && form.workoutLibrary.exercise && form.containsGPXParts) {
                training->setWatt(paceOf(speed() + step / 10.0));
                if (corner) {
                    rd.doRecolorButtons = true;
                    rd.recolorButtons = recolorAt;
                }
            } else {
                // In run watt mode the step becomes a pace difference. At 10 km/h with a step of
                // 5, it is 343 - 360 = -17 s/km.
                if (form.runDisplay && watt) {
                    const double v = speed();
                    step = paceOf(v + step / 10.0) - rnd(3600.0 / v);
                }
                const auto feedback = [&] {
                    if (corner) rd.doRecolorButtons = true;
                    if (simpleExercise)
                        rd.doRedisplaySimpleExercise = true;
                    else
                        rd.recolorButtons = recolorAt;
                };
                if (curGpxData == -1) {
                    if (forced) {
                        // Forced SIM mode changes the trainer resistance by ten units per step,
                        // then rewrites the slope header.
                        training->changeResistance(step * 10);
                        writeSlopeInfo(rider, grid, training);
                        feedback();
                    } else {
                        // In percent mode the change is step percent of the current target: with
                        // 200 and a step of 10 it is +20. The run display negates it because the
                        // value there holds a pace, as set on course workouts.
                        if (simpleExercise || scopeCurrent) {
                            const double p = step / 100.0;
                            const std::int32_t cur = training->getCurrentWattExt();
                            if (watt)
                                training->changeWatt(step, true, true);
                            else if (form.runDisplay)
                                training->changeWatt(-rnd(cur * p), true, true);
                            else
                                training->changeWatt(rnd(cur * p), true, true);
                        } else {
                            // Outside current scope the whole-workout ratio moves instead; the
                            // second argument is true in percent mode.
                            training->changeWattRatio(step, !watt);
                        }
                        feedback();
                        displayWattAdjustInfo(grid, training, ftp, watt, scopeCurrent);
                    }
                } else {
                    // With a GPX track loaded, the step scales the gradient ratio instead of the
                    // power.
                    training->changeGpxRatio(step);
                    curGpxGradient = -1000;
                    if (corner) {
                        rd.doRecolorButtons = true;
                        rd.recolorButtons = recolorAt;
                    }
                }
            }
            // Runs after every non-shifting change, so the diagram and rings can grow to fit a
            // raised target.
            adjustDiagramMaxToTarget(training, ftp, grid);
        }
    }
    if (form.performanceInfo) form.performanceInfo->addEntry("Manual-Change-Watt", start, core::Clock::now());
}

void WorkoutRun::remoteChangeWatt(const std::string& change, bool isRider1) {
    form.modalResultGiven = -1;
    // The change is kept as "<change>|true" or "<change>|false" so replayRemoteChange can reapply
    // it later.
    lastRemoteChange = change + "|" + (isRider1 ? "true" : "false");
    manualChangeWattRemote(change, isRider1);
}

void WorkoutRun::manualChangeWattRemote(const std::string& change, bool isRider1) {
    const TDateTime start = core::Clock::now();
    const int rider = isRider1 ? 1 : 2;
    std::int32_t step = 0;
    try {
        // An unreadable change is only logged and returns before any training is looked up.
        step = TStringUtils::getNumber(change);
    } catch (const std::exception& e) {
        // An unreadable change asks for nothing.
        mlog::info("manualChangeWattRemote: no number in \"" + change + "\" (" + e.what() + ")");
        return;
    }
    const bool set = isRider1 ? trainingRider1Set.load() : trainingRider2Set.load();
    auto training = set ? ride(rider) : nullptr;
    if (training) {
        if (!training->isStarted) return;
        TRiderGrid& grid = isRider1 ? riderGrid1 : riderGrid2;
        const std::int32_t ftp = isRider1 ? ftp1 : ftp2;
        const bool shifting = isRider1 ? virtShift1 : virtShift2;
        if (shifting) {
            if (auto device = training->getTrainerDevice()) {
                // Remote shifts pass the parsed number straight through as the gear step, unlike
                // the fixed ±1/±2 arrow table.
                const std::int32_t gear = device->shift(step, training->forceSimMode);
                if (form.updateLabelList && m.lRiderGear[rider - 1])
                    form.updateLabelList->addNewElement(m.lRiderGear[rider - 1], std::to_string(gear));
            }
        } else if (curGpxData == -1) {
            const bool forced = isRider1 ? forceSIMMode1 : forceSIMMode2;
            const bool watt = wattMode(rider);
            const bool scopeCurrent = currentScope(rider);
            if (forced) {
                training->changeResistance(step * 10);
                writeSlopeInfo(rider, grid, training);
                if (simpleExercise) form.rideDisplay.doRedisplaySimpleExercise = true;
            } else {
                const std::int32_t cur = training->getCurrentWattExt();
                // Example: a current target of 250 and a step of -4 gives d = -10, so the target
                // moves by -10 W, or by +10 in the run display.
                const auto percentChange = [&] {
                    const std::int32_t d = rnd(cur * step / 100.0);
                    training->changeWatt(form.runDisplay ? -d : d, true, true);
                };
                // The branch order differs from the button path. A simple exercise outside current
                // scope always takes the percentage route, even in watt mode.
                if (scopeCurrent) {
                    if (watt)
                        training->changeWatt(step, true, true);
                    else
                        percentChange();
                } else if (!simpleExercise) {
                    training->changeWattRatio(step, !watt);
                } else {
                    percentChange();
                }
                if (simpleExercise) form.rideDisplay.doRedisplaySimpleExercise = true;
                displayWattAdjustInfo(grid, training, ftp, watt, scopeCurrent);
            }
        } else {
            training->changeGpxRatio(step);
            curGpxGradient = -1000;
        }
        // The diagram ceiling is raised to a multiple of ten above the new level. With an FTP of
        // 200 and a target of 274, the level is 137, and rnd(14.2) * 10 = 140.
        TExercise* ex = form.workoutLibrary.exercise.get();
        if (simpleExercise && ex) {
            const std::int32_t target = training->getCurrentWattExt();
            const double level = ftp > 0 ? target * 100.0 / ftp : target;
            if (level > ex->maxLevelRatioDisplay) {
                ex->maxLevelRatioDisplay = rnd((level + 5) / 10.0) * 10;
                form.rideDisplay.displayExercise(ex, true);
            }
        }
    }
    if (form.performanceInfo)
        form.performanceInfo->addEntry("Manual-Change-Watt-Remote", start, core::Clock::now());
}

void WorkoutRun::displayWattAdjustInfo(TRiderGrid& grid, const std::shared_ptr<TTraining>& training,
                                       std::int32_t ftp, bool watt, bool scopeCurrent) {
    if (simpleExercise || !training) return;
    // The rider is recovered from which grid object was passed, so any grid other than riderGrid1
    // counts as rider 2.
    const int rider = &grid == &riderGrid1 ? 1 : 2;
    const std::int32_t b = deviationBase(training, rider);
    std::int32_t r = 0;
    std::int32_t targetWatt = 0;
    {
        // The training's lock is held only while the ratio and the lap target are copied; the text
        // is built afterwards from the copies.
        auto guard = training->lock();
        r = training->wattRatio;
        targetWatt = training->currentLap ? training->currentLap->targetWatt : 0;
    }
    std::string info;
    if (scopeCurrent) {
        // A base of zero clears the header, which also keeps the run-display division by b below
        // from dividing by zero.
        if (b == 0) {
            info.clear();
        } else if (!form.runDisplay) {
            // Bike display examples: a base of 220 against a lap target of 200 shows "110%" in
            // percent mode and "+20w" in watt mode.
            if (!watt)
                // No planned target: no share of it.
                info = targetWatt > 0 ? std::to_string(rnd(static_cast<double>(b) / targetWatt * 100.0)) + "%" : "";
            else
                info = TStringUtils::IntToStrPlusMinus(b - targetWatt) + "w";
        } else {
            // In the run display the share is the planned value (value2 of cell (0, 1)) divided by
            // the base. Because the values are paces, a lower base gives a higher percentage.
            if (!watt) {
                const std::int32_t planned = grid.getCell(0, 1).value2;
                info = std::to_string(rnd(static_cast<double>(planned) / b * 100.0)) + "%";
            } else {
                info = TStringUtils::getInMinSecsPlusMinusRevert(b - targetWatt);
            }
        }
    } else if (!watt) {
        // Outside current scope the header shows the ratio itself; it is hidden at 100% in percent
        // mode and at 0 in watt mode.
        info = r == 100 ? "" : std::to_string(r) + "%";
    } else if (r != 0) {
        info = form.runDisplay ? TStringUtils::getInMinSecsPlusMinusRevert(r) : TStringUtils::IntToStrPlusMinus(r) + "w";
    }
    grid.setHeader(TRiderGrid::Header::WattInfo, info);
    if (!form.runDisplay) {
        TRiderGridCell cell = grid.getCell(0, 1);
        // Bike display example: a base of 220 with an FTP of 200 gives "220-110" followed by the
        // suffix character. Without a positive FTP only the watt is shown.
        cell.textX = ftp <= 0 ? std::to_string(b)
                              : std::to_string(b) + "-" + std::to_string(rnd(b * 100.0 / ftp)) + "\u066A";
        cell.value = b;
        grid.setCell(0, 1, cell);
    }
    grid.hasHeaderChanges = true;
    if (!form.runDisplay) grid.hasRow1Changes = true;
    // When the rider grid is not redrawn on its own, it is redrawn here at once.
    if (!form.rideDisplay.riderGridDisplayEnabled) form.rideDisplay.displayRiderGridVal(rider, true, ui::App::now());
}

void WorkoutRun::adjustDiagramMaxToTarget(const std::shared_ptr<TTraining>& training, std::int32_t ftp,
                                          TRiderGrid& grid) {
    TExercise* ex = form.workoutLibrary.exercise.get();
    // Acts only on simple exercises that have both an exercise and a training.
    if (!simpleExercise || !ex || !training) return;
    const bool run = workoutIsRun();
    const std::int32_t target = training->getCurrentWattExt();
    // For a bike workout the ceiling only ever grows, and only when the level exceeds it. A run
    // workout always resets it to 1.2 times the exercise's maximum level ratio.
    if (!run) {
        const double level = ftp > 0 ? target * 100.0 / ftp : target;
        if (!(level > ex->maxLevelRatioDisplay)) return;
        ex->maxLevelRatioDisplay = rnd((level + 5) / 10.0) * 10;
    } else {
        ex->maxLevelRatioDisplay = rnd(ex->getMaxLevelRatio() * 1.2);
    }
    form.rideDisplay.displayExercise(ex, true);
    // Ring example: a target of 300 with a grid maximum of 280 sets the maximum to 330, and every
    // ring of that rider takes the new value.
    if (grid.maxValue < target) {
        grid.maxValue = rnd(target * 1.1);
        const int r = &grid == &riderGrid1 ? 0 : 1;
        for (ui::ProgressRing* ring : c.riderRings[r])
            if (ring) ring->max = static_cast<float>(grid.maxValue.load());
    }
}

void WorkoutRun::runChangeWattForRamp() {
    // This flag is set on every call, including calls that return early.
    form.rideDisplay.riderGridDisplayEnabled = true;
    // Acts only for a ramp leg (levelRatioEnd >= 0) on a workout without a GPX track.
    if (curGpxData != -1 || !curLeg || curLeg->levelRatioEnd < 0) return;
    const TDateTime now = core::Clock::now();
    const double wait = form.runDisplay ? 20000 : 3000;
    // The clock difference is in days and is converted to milliseconds. Ramp targets move at most
    // every 20 s in the run display and every 3 s otherwise.
    if ((now - lastChangeWattForRamp) * core::kMSecsPerDay < wait) return;
    // The timestamp is updated before the duration check, so a leg without a duration also waits
    // out the full interval.
    lastChangeWattForRamp = now;
    // A ramp without a duration or a start level has no level to move to yet.
    if (curLeg->duration <= 0) return;
    // Linear interpolation along the leg: from 100 to 150 with 30 of 60 s gone gives 125.
    const double e0 =
        curLeg->levelRatio + (curLeg->levelRatioEnd - curLeg->levelRatio) * legDurationGone / curLeg->duration;
    for (int rider = 1; rider <= 2; ++rider) {
        if (!(rider == 1 ? trainingRider1Set.load() : trainingRider2Set.load())) continue;
        auto training = ride(rider);
        if (!training) continue;
        const std::int32_t ftp = rider == 1 ? ftp1 : ftp2;
        TRiderGrid& grid = rider == 1 ? riderGrid1 : riderGrid2;
        double e = e0;
        // In ratio exercises the level becomes an absolute value. A bike level of 125 with an FTP
        // of 200 gives 250 W, and a run gives 100 / level times FTP, so a higher level gives a
        // lower pace value.
        if (ftp > 0 && ratioExercise) {
            if (form.runDisplay) {
                if (e <= 0) continue;
                e = 100.0 / e * ftp;
            } else {
                e = e / 100.0 * ftp;
            }
        }
        const bool scopeCurrent = currentScope(rider);
        std::int32_t g = 0;
        std::int32_t h = 0;
        // In current scope the rider's watt and percentage deviations are taken from the training;
        // otherwise both take the workout-wide ratio.
        if (scopeCurrent) {
            g = training->getCurrentWattDiff();
            h = training->getCurrentWattDiffRatio();
        } else {
            auto guard = training->lock();
            g = h = training->wattRatio;
        }
        std::int32_t rampTarget = 0;
        {
            auto guard = training->lock();
            // continue leaves the scope, which releases the lock guard. A training without a
            // current lap is skipped.
            if (!training->currentLap) continue;
            training->currentLap->targetWattRamp = rnd(e);
            // The lap's average target is the midpoint of the ramp target and the lap's own
            // target.
            training->currentLap->targetWattAverage =
                rnd((training->currentLap->targetWattRamp + training->currentLap->targetWatt) / 2.0);
            rampTarget = training->currentLap->targetWattRamp;
        }
        if (rider == 2) mlog::info("ChangeWattForRamp " + std::to_string(e));
        // The rider's deviation is applied on top of the ramp value. In watt mode it is added. In
        // percent mode an h of 110 multiplies by 1.10, and in the run display by 0.90 (200 - 110).
        if (wattMode(rider))
            e += g;
        else if (h != 100)
            e = form.runDisplay ? e / 100.0 * (200 - h) : e / 100.0 * h;
        const std::int32_t before = training->getCurrentWattExt();
        // Passing the difference from the current target makes the target land on e; the two false
        // flags differ from the manual paths.
        training->changeWatt(rnd(e - before), false, false);
        const std::int32_t now2 = training->getCurrentWattExt();
        TRiderGridCell cell = grid.getCell(0, 1);
        if (form.runDisplay) {
            if (c.lRiderValue3Lap[rider - 1] && rampTarget > 0)
                c.lRiderValue3Lap[rider - 1]->setText(oneDecimal(3600.0 / rampTarget));
        } else {
            cell.textX = ftp > 0 ? std::to_string(now2) + "-" + std::to_string(rnd(now2 * 100.0 / ftp)) + "\u066A"
                                 : std::to_string(now2);
        }
        cell.value = now2;
        // value2 accumulates each ramp step, so it follows the moving planned value that the
        // run-display deviation text reads.
        cell.value2 += now2 - before;
        grid.setCell(0, 1, cell);
        grid.hasRow1Changes = true;
    }
}
