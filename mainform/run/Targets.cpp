// One leg's targets for one rider: the target cells of the rider's grid, the correction text
// and mode text, the manual power buttons, the resistance ramp and the targets of the ride,
// which passes them on to the trainer.

#include <algorithm>
#include <cstdint>

#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StringUtils.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "ride/RideTime.h"
#include "ride/Training.h"
#include "ride/WorkoutInfo.h"
#include "sensors/BluetoothLEService.h"
#include "sensors/BluetoothLETrainer.h"
#include "ui/App.h"

namespace {

// Sets one leg's targets for one rider, chosen by whether the grid is riderGrid2. setTargetValues
// derives target heart rate, cadence and power (or pace on the run display) from the leg and the
// rider's FTP values and applies the rider's manual correction. It then fills row 1 of the grid,
// sets the manual power buttons and calls resistanceStep before passing all targets to the
// training with setTargets. resistanceStep keeps per-rider ramp state in the cur/next resistance
// atomics: small changes apply at once, while larger ones set up a ramp, flagged in
// startWithResistance, whose next check comes 2 s later.
constexpr const char* kPercent = "\xd9\xaa";  // the percent sign of the grid cells

// Rounds half to even: 2.5 gives 2, 3.5 gives 4.
std::int32_t nearest(double value) { return static_cast<std::int32_t>(core::roundHalfEven(value)); }

std::string num(double value) { return core::floatToStr(value, core::fileFormatSettings()); }

// Marks a header change only when the text differs.
void setHeader(TRiderGrid& grid, const std::string& text) {
    if (grid.riderHeader == text) return;
    grid.riderHeader = text;
    grid.hasHeaderChanges = true;
}

// Starts from the grid's current cell, so the fields other than the text and the two values keep
// their contents.
TRiderGridCell cell(const std::string& text, std::int32_t value, std::int32_t value2, const TRiderGrid& grid,
                    int column, int row) {
    TRiderGridCell c = grid.getCell(column, row);
    c.textX = text;
    c.value = value;
    c.value2 = value2;
    return c;
}

}  // namespace

void WorkoutRun::setTargetValues(TRiderGrid& grid, const std::shared_ptr<TTraining>& training, const TLeg* leg,
                                 std::int32_t ftp, std::int32_t ftp5s, std::int32_t ftp1m, std::int32_t maxBPM,
                                 bool onlyWhenRunning, bool fromLevels, bool isGPXPart, bool forceSIM) {
    mlog::info("start setTargetValues");
    std::int32_t targetWatt = -1;
    if (!leg) {
        mlog::info("setTargetValues without leg");
        return;
    }
    const TExercise* exercise = form.workoutLibrary.exercise.get();
    const TDateTime now = core::Clock::now();
    // Rider 2 only when the grid is riderGrid2 itself.
    const int rider = &grid == &riderGrid2 ? 2 : 1;
    // In a heart-rate driven workout the next BPM checks wait 60 s, and the ride's correction goes
    // back to neutral: 100 in percent, 0 in watts.
    if (exercise && exercise->bpmErg) {
        nextBPMERGCheck1 = ride::plusMs(now, 60000);
        nextBPMERGCheck2 = ride::plusMs(now, 60000);
        if (training) {
            auto guard = training->lock();
            training->wattRatio = training->isWattRatioInPercent ? 100 : 0;
        }
    }
    // These timers are reset even when the check below exits early.
    if (form.runDisplay) nextCheckRunDisplay = ride::plusMs(now, 10000);
    if (onlyWhenRunning && (!training || !training->isStarted || training->isPause)) {
        mlog::info("exit setTargetValues");
        return;
    }
    mlog::info(std::string("setTargetValues true true ") +
               (training ? training->sportType + " " + TStringUtils::BoolToStr(onlyWhenRunning) + " " +
                               TStringUtils::BoolToStr(fromLevels)
                         : std::string("no training")));

    const bool race = exercise && exercise->exerciseType == TExerciseType::RACE;
    const std::int32_t targetRPM = leg->rpm > 0 ? leg->rpm : -1;
    // The heart-rate target is the middle of the leg's percent range times maxBPM: 60 and 80 with
    // 190 gives 140/200*190 = 133.
    const std::int32_t targetBPM =
        leg->bpmMin > 0 && maxBPM > 0 ? nearest((leg->bpmMin + leg->bpmMax) / 200.0 * maxBPM) : -1;
    if (!race) {
        if (targetRPM < 0)
            grid.setCell(1, 1, cell("-", 0, 0, grid, 1, 1));
        else
            grid.setCell(1, 1, cell(std::to_string(targetRPM), targetRPM, 0, grid, 1, 1));
    }

    // Target power and end power.
    std::int32_t targetWattEnd = -1;
    // Records which rule produced the power, for the text of the power cell.
    enum class Rule { None, Plain, Current, Run, FiveSeconds, OneMinute, Share } rule = Rule::None;
    // The first matching case wins: no power; raw watts without FTP or without a ratio workout;
    // the current power when not from levels; pace on the run display; the 5 s or 1 min share when
    // set; else the FTP share.
    if (leg->levelRatio < 0) {
        rule = Rule::None;
    } else if (ftp < 1 || !ratioExercise) {
        targetWatt = leg->levelRatio;
        targetWattEnd = leg->levelRatioEnd;
        rule = Rule::Plain;
    } else if (!fromLevels) {
        rule = Rule::Current;
        // When paused or without a trainer, the ride's own current power is kept; otherwise the
        // trainer's.
        if (training) {
            auto device = training->getTrainerDevice();
            if (training->isPause || !device)
                targetWatt = training->getCurrentWattExt();
            else
                targetWatt = device->currentWatt;
        }
    } else if (form.runDisplay) {
        rule = Rule::Run;
        // A pace share of 0 is no pace.
        targetWatt = leg->levelRatio > 0 ? nearest(static_cast<double>(ftp) / leg->levelRatio * 100) : -1;
        targetWattEnd = leg->levelRatioEnd > 0 ? nearest(static_cast<double>(ftp) / leg->levelRatioEnd * 100) : -1;
    } else if (leg->levelRatio5s > 0 && ftp5s > 0) {
        rule = Rule::FiveSeconds;
        targetWatt = nearest(ftp5s * leg->levelRatio5s / 100.0);
        targetWattEnd = targetWatt;
    } else if (leg->levelRatio1m > 0 && ftp1m > 0) {
        rule = Rule::OneMinute;
        targetWatt = nearest(ftp1m * leg->levelRatio1m / 100.0);
        targetWattEnd = targetWatt;
    } else {
        rule = Rule::Share;
        // FTP 250 at 90 gives 225.
        targetWatt = nearest(ftp * leg->levelRatio / 100.0);
        // A leg without a ramp has no end power (not a share of its -1).
        targetWattEnd = leg->levelRatioEnd >= 0 ? nearest(ftp * leg->levelRatioEnd / 100.0) : -1;
    }

    // The rider's manual correction; a leg without a target stays without one.
    std::int32_t wattRatio = 0;
    bool inPercent = false;
    if (training) {
        auto guard = training->lock();
        wattRatio = training->wattRatio;
        inPercent = training->isWattRatioInPercent;
    }
    // A resistance of -99 or below marks a leg without a level; the correction then works on the
    // power target.
    if (leg->levelResistance <= -99) {
        // Neutral is 100 in percent mode and 0 in watt mode.
        const bool corrected = training && ((inPercent && wattRatio != 100) || (!inPercent && wattRatio != 0));
        if (corrected) {
            if (inPercent) {
                // In percent, 200 W at 110 gives 220 W; in watts, an offset of -30 on 20 W gives
                // 0, not -10.
                if (targetWatt >= 0) targetWatt = nearest(targetWatt * wattRatio / 100.0);
                if (!forceSIM) grid.wattInfo = std::to_string(wattRatio) + "%";
            } else {
                if (targetWatt >= 0) targetWatt = std::max(0, targetWatt + wattRatio);
                if (!forceSIM) grid.wattInfo = TStringUtils::IntToStrPlusMinus(wattRatio) + "w";
            }
            grid.hasHeaderChanges = true;
        } else if (!forceSIM) {
            grid.wattInfo.clear();
            grid.hasHeaderChanges = true;
        }
    } else {
        // For a leg with a level on the run display, the pace is divided by the share: 300 at 120
        // gives 250, and a share of 0 or less gives 0. Elsewhere the header shows the level with
        // one decimal.
        if (form.runDisplay) {
            if (training) {
                if (inPercent) {
                    if (wattRatio == 100)
                        grid.wattInfo.clear();
                    else if (targetWatt >= 0)
                        targetWatt = wattRatio <= 0 ? 0 : nearest(targetWatt * (100.0 / wattRatio));
                } else if (wattRatio != 0) {
                    if (targetWatt >= 0) targetWatt = std::max(0, targetWatt + wattRatio);
                } else {
                    grid.wattInfo.clear();
                }
            }
        } else {
            grid.wattInfo = "\xc9\x85" + core::floatToStrFixed(leg->levelResistance, 15, 1, core::fileFormatSettings()) + "%";
        }
        grid.hasHeaderChanges = true;
    }

    // The power cell.
    if (!race) {
        // Course parts show no power target here.
        if (leg->levelRatio >= 0 && !isGPXPart) {
            if (form.runDisplay) {
                std::int32_t pace;
                if (ratioExercise)
                    pace = leg->levelRatio > 0 ? nearest(100.0 / leg->levelRatio * ftp) : -1;
                else
                    pace = leg->levelRatio;
                if (pace <= 0 && ratioExercise) {
                    grid.setCell(0, 1, cell("-", 0, 0, grid, 0, 1));
                } else {
                    const std::string text =
                        form.rideDisplay.getDurationWithSlope(pace, static_cast<float>(leg->levelResistance));
                    grid.setCell(0, 1, cell(text, pace, pace, grid, 0, 1));
                    TRiderGridCell speed = grid.getCell(3, 0);
                    speed.value2 = pace;
                    grid.setCell(3, 0, speed);
                    // The rider's lap label shows the speed of the pace, from 3600/pace, and stays
                    // empty for a pace under 1.
                    if (ui::TextControl* lap = c.lRiderValue3Lap[rider - 1])
                        lap->setText(pace < 1 ? std::string()
                                              : form.rideDisplay.getSpeedValue(3600.0 / pace));
                }
            } else if (ftp < 1) {
                grid.setCell(0, 1, cell(std::to_string(leg->levelRatio), leg->levelRatio, 0, grid, 0, 1));
            } else if (!ratioExercise || !fromLevels) {
                // Watts and their FTP share: 225 W at FTP 250 reads 225-90 with the percent sign.
                const std::string text = std::to_string(targetWatt) + "-" +
                                         std::to_string(nearest(static_cast<double>(targetWatt) / ftp * 100)) +
                                         kPercent;
                grid.setCell(0, 1, cell(text, targetWatt, targetWatt, grid, 0, 1));
            } else {
                std::string text = std::to_string(targetWatt) + "-";
                // Ratio targets name the rule used: the 5 s share, the 1 min share or the FTP
                // share.
                if (rule == Rule::FiveSeconds)
                    text += std::to_string(leg->levelRatio5s) + "s";
                else if (rule == Rule::OneMinute)
                    text += std::to_string(leg->levelRatio1m) + "m";
                else
                    text += std::to_string(leg->levelRatio) + kPercent;
                grid.setCell(0, 1, cell(text, targetWatt, targetWatt, grid, 0, 1));
            }
        } else if (isGPXPart && hasCourse(curSeq)) {
            // The course cell shows the gradient of the first course point.
            const double gradient = curSeq->gpxList->items(0)->gradient;
            grid.setCell(0, 1, cell(num(gradient) + kPercent, 0, 0, grid, 0, 1));
        } else {
            grid.setCell(0, 1, cell("-", 0, 0, grid, 0, 1));
        }

        // The heart-rate cell.
        if (leg->bpmMin <= 0) {
            grid.setCell(2, 1, cell("-", 0, 0, grid, 2, 1));
        } else {
            // The middle of the heart-rate range; with maxBPM it follows the target, e.g. 133-70.
            const std::int32_t share = nearest((leg->bpmMin + leg->bpmMax) / 2.0);
            if (maxBPM < 1)
                grid.setCell(2, 1, cell(std::to_string(share) + kPercent, share, 0, grid, 2, 1));
            else
                grid.setCell(2, 1,
                             cell(std::to_string(targetBPM) + "-" + std::to_string(share) + kPercent, targetBPM, 0,
                                  grid, 2, 1));
        }
    }

    // A course part: the service thread brings the course slope to the trainer.
    if (isGPXPart && c.btPause && c.btPause->enabled) TBluetoothLEService::addGpxCheck();

    // The resistance level that applies.
    std::int32_t R = leg->levelResistance;
    // An alternative level above -99 replaces the leg's own one, chosen by useLevelResistanceAlt.
    if (useLevelResistanceAlt == 1 && leg->levelResistanceAlt1 > -99) R = leg->levelResistanceAlt1;
    if (useLevelResistanceAlt == 2 && leg->levelResistanceAlt1 > -99) R = leg->levelResistanceAlt1;
    else if (useLevelResistanceAlt == 2 && leg->levelResistanceAlt2 > -99) R = leg->levelResistanceAlt2;
    // noLevel is power mode from here on; it drives the buttons, the ramp and wattMode.
    const bool noLevel = R <= -99;

    // The manual power buttons follow whether the trainer follows power.
    if (!form.runDisplay) {
        // In power mode the quick buttons are enabled only if their panel was disabled; with a
        // level, they and both riders' arrows go disabled, with grey or shift images depending on
        // virtShift.
        ui::Control* quick[] = {c.btWattMinus1, c.btWattPlus1, c.btWattMinus2, c.btWattPlus2};
        if (noLevel) {
            if (c.pQuick && !c.pQuick->enabled) {
                c.pQuick->enabled = true;
                for (ui::Control* b : quick)
                    if (b) b->enabled = true;
                setRiderArrows(true);
            }
        } else {
            if (c.pQuick) c.pQuick->enabled = false;
            for (ui::Control* b : quick)
                if (b) b->enabled = false;
            for (int r = 0; r < 2; ++r) {
                for (ui::Image* arrow : c.riderArrows[r])
                    if (arrow) arrow->enabled = false;
                const bool shift = r == 0 ? virtShift1 : virtShift2;
                setImage(c.riderArrows[r][0], "WattPPG");
                setImage(c.riderArrows[r][3], "WattMMG");
                setImage(c.riderArrows[r][1], shift ? "ShiftPlusD" : "WattPG");
                setImage(c.riderArrows[r][2], shift ? "ShiftMinusD" : "WattMG");
            }
            form.rideDisplay.showQuickPanel();
        }
    }

    // Moving to power mode outside a course clears both riders' ramp positions.
    if (!isGPXPart && noLevel && (curResistance1 != 0 || curResistance2 != 0)) {
        curResistance1 = 0;
        curResistance2 = 0;
    }

    // Levels go to resistanceStep in tenths; -990 marks power mode.
    const std::int32_t F = noLevel ? -990 : R * 10;
    // resistanceStep may lower R to the first ramp step, which setTargets then receives.
    resistanceStep(rider, grid, F, R, isGPXPart, forceSIM);

    if (training) {
        // Power mode applies only outside a course part.
        const bool wattMode = !isGPXPart && noLevel;
        training->setTargets(targetBPM, targetWatt, targetWattEnd, R, targetRPM, leg->duration,
                             leg->targetMeter, wattMode, false, getWorkoutInfo());
    }
    if (!race) grid.hasRow1Changes = true;
    // With grid display off, the rider's grid values are drawn right away.
    if (!form.rideDisplay.riderGridDisplayEnabled) form.rideDisplay.displayRiderGridVal(rider, true, ui::App::now());
    mlog::info("setTargetValues done");
}

// F is the target level in tenths and R the level in whole steps, passed back changed when a ramp
// starts.
void WorkoutRun::resistanceStep(int rider, TRiderGrid& grid, std::int32_t F, std::int32_t& R, bool isGPXPart,
                                bool forceSIM) {
    // The ramp state of the rider whose targets are set.
    const bool set = rider == 1 ? trainingRider1Set.load() : trainingRider2Set.load();
    // Nothing happens for a rider without a set training or without a trainer.
    if (!set || !trainer(rider)) return;
    std::atomic<std::int32_t>& cur = rider == 1 ? curResistance1 : curResistance2;
    std::atomic<std::int32_t>& next = rider == 1 ? nextResistance1 : nextResistance2;
    const TExercise* exercise = form.workoutLibrary.exercise.get();
    // In power mode outside a course and forced SIM, the ramp stops and the header reads ERG, or
    // BPM for heart-rate workouts. A course part reads SIM, and forced SIM outside a course keeps
    // the header.
    if (F <= -990) {
        if (!isGPXPart && !forceSIM) {
            startWithResistance = false;
            setHeader(grid, exercise && exercise->bpmErg ? "BPM" : "ERG");
        } else if (isGPXPart) {
            setHeader(grid, "SIM");
        }
    } else if (F - cur >= -40 && F - cur <= 20) {
        cur = F;
        setHeader(grid, "SIM");
    } else {
        // Larger changes ramp up by 2 or down by 4 levels per step. From 0 to 10 levels (F 100)
        // the first step is 20, so R becomes 2, while cur already holds the target 100.
        startWithResistanceDiff = F > cur ? 20 : -40;
        next = cur + startWithResistanceDiff;
        R = nearest(next / 10.0);
        mlog::connectionsInfo("Flat step of target " + num(cur / 10.0) + "/" + num(F / 10.0));
        cur = F;
        startWithResistanceFirstSeg = 2;
        nextResistanceCheck = ride::plusMs(core::Clock::now(), 2 * 1000);
        // A release store, so a thread that reads the flag with acquire also sees the ramp values
        // written before it.
        startWithResistance.store(true, std::memory_order_release);
        setHeader(grid, "SIM");
    }
}
