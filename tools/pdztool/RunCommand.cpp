// pdztool run WORKOUT.pdzx [--ftp W] [--hrmax BPM] [--weight KG] [--trainer FAMILY]
//                          [--script FILE] [--journal DIR]
// Runs a workout on the headless main window with its own clock: rider 1 (and rider 2 when
// the script names it), a simulated trainer of the chosen protocol family in rider 1's
// trainer slot, 100 ms clock ticks and the ride display's steps, until the workout ends.
// Prints one line per event with the run's time in seconds: leg changes with position and
// target, announcements, alarms, journal entries, every command the simulated trainer
// applies, keep-alive writes and the end of the workout. The script takes the ride script's
// rider headers and sample lines (merged into ride values periodically) and
// "<ms> step back|forward|back60|forward60", and the manual trainer control lines
// "<ms> press CONTROL", "<ms> remote TEXT 1|2", "<ms> ergsim N", "<ms> mode N", "<ms> scope N".

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/FileUtils.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "mainform/PedalzonF.h"
#include "model/Exercises.h"
#include "model/RiderDetails.h"
#include "model/Rider.h"
#include "platform/ble/Simulator.h"
#include "platform/ble/sim/Devices.h"
#include "ride/Training.h"
#include "ride/WorkoutInfo.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLEService.h"
#include "sensors/BluetoothLETrainer.h"
#include "sensors/MyBluetoothManager.h"
#include "tools/pdztool/Command.h"
#include "tools/pdztool/RideScript.h"
#include "ui/App.h"

namespace {

constexpr const char* kUsage =
    "run WORKOUT.pdzx [--ftp W] [--hrmax BPM] [--weight KG] [--trainer FAMILY] [--script FILE] [--journal DIR]\n"
    "      FAMILY: standard (default), tacx, wahoo, cycleops, bkool";
constexpr TDateTime kStart = 45000.5;
constexpr std::int64_t kTickMs = 100;

struct Family {
    const char* name;
    TProvider provider;
    const char* id;
    std::function<std::unique_ptr<ble::sim::Peripheral>()> make;
};

const std::vector<Family>& families() {
    using namespace ble::sim;
    static const std::vector<Family> list = {
        {"standard", TProvider::STANDARD, kTrainerId,
         [] { return std::make_unique<FitnessMachineTrainer>(kTrainerId, "SIM Trainer"); }},
        {"tacx", TProvider::TACX, kTacxTrainerId,
         [] { return std::make_unique<TacxTrainer>(kTacxTrainerId, "SIM FE-C Trainer"); }},
        {"wahoo", TProvider::WAHOO, kWahooTrainerId,
         [] { return std::make_unique<WahooTrainer>(kWahooTrainerId, "SIM CP Trainer"); }},
        {"cycleops", TProvider::CYCLEOPS, kCycleopsTrainerId,
         [] { return std::make_unique<CycleopsTrainer>(kCycleopsTrainerId, "SIM Ten Trainer"); }},
        {"bkool", TProvider::BKOOL, kBkoolTrainerId,
         [] { return std::make_unique<BkoolTrainer>(kBkoolTrainerId, "SIM Eight Trainer"); }},
    };
    return list;
}

// What the sensor layer asks of the main window; the run needs none of the intake.
class RunBleForm : public TBleMainForm {
public:
    explicit RunBleForm(TPedalzonF& form) : form_(form) {}
    void processBLECharacteristicRead(TDateTime, const std::string&, const std::string&, const std::string&,
                                      const std::string&, const std::string&, const ble::Bytes&, bool) override {}
    void setCurrentGPXStep(TDateTime) override {}
    void processNewDevice(const std::string&, const std::string&, int) override {}
    void checkLastCon(TDateTime, const std::string&) override {}
    void showInfo(const std::string&, int) override {}
    std::array<std::shared_ptr<TMyBluetoothLE>, 4> writeTargets() override {
        SensorIntake& s = form_.sensorIntake;
        std::array<std::shared_ptr<TMyBluetoothLE>, 4> targets;
        targets[0] = s.trainer1BLEDevice.load();
        targets[1] = s.trainer2BLEDevice.load();
        targets[2] = s.power1BLEDevice.load();
        targets[3] = s.power2BLEDevice.load();
        return targets;
    }
    bool connectionsPageShown() override { return false; }
    bool hasKnownDevice(TDeviceType, const std::string&, bool) override { return false; }
    TUpdateLabelList* updateLabelList() override { return nullptr; }
    TPerformanceInfo* performanceInfo() override { return nullptr; }
    std::string controlText(const ui::Control*) override { return {}; }
    bool isChecked(const ui::Control*) override { return false; }
    ui::Control* connectionsStatusLabel() override { return nullptr; }
    ui::Control* reconnectSomeButton() override { return nullptr; }

private:
    TPedalzonF& form_;
};

struct Options {
    std::string workout;
    std::int32_t ftp = -1;
    std::int32_t hrmax = -1;
    double weightKg = -1;
    std::string family = "standard";
    std::string script;
    std::string journal;
};

bool parseOptions(const std::vector<std::string>& args, Options& o, std::ostream& err) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--ftp" || a == "--hrmax") {
            std::int32_t v = 0;
            if (!hasValue || !core::tryStrToInt(args[i + 1], v) || v <= 0) {
                err << "pdztool run: " << a << " needs a number above 0\n";
                return false;
            }
            (a == "--ftp" ? o.ftp : o.hrmax) = v;
            ++i;
        } else if (a == "--weight") {
            double v = 0;
            if (!hasValue || !core::tryStrToFloat(args[i + 1], v, core::fileFormatSettings()) || v <= 0) {
                err << "pdztool run: --weight needs a number above 0\n";
                return false;
            }
            o.weightKg = v;
            ++i;
        } else if (a == "--trainer" || a == "--script" || a == "--journal") {
            if (!hasValue) {
                err << "pdztool run: " << a << " needs a value\n";
                return false;
            }
            (a == "--trainer" ? o.family : a == "--script" ? o.script : o.journal) = args[i + 1];
            ++i;
        } else if (o.workout.empty() && a.rfind("--", 0) != 0) {
            o.workout = a;
        } else {
            err << "usage: pdztool " << kUsage << "\n";
            return false;
        }
    }
    if (o.workout.empty()) {
        err << "usage: pdztool " << kUsage << "\n";
        return false;
    }
    return true;
}

// A script line with its time, for the run.
struct TimedLine {
    std::size_t lineNo = 0;
    std::int32_t rider = 1;
    std::int64_t ms = 0;
    std::vector<std::string> words;
};

std::vector<TimedLine> readTimedLines(const std::vector<std::string>& lines) {
    std::vector<TimedLine> timed;
    std::int64_t last = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t lineNo = i + 1;
        ridescript::ScriptLine line = ridescript::readScriptLine(lines[i], lineNo);
        if (line.words.empty()) continue;
        const std::string& first = line.words[0];
        if (first == "rider" || first == "rider2" || first == "sport") continue;
        TimedLine t;
        t.lineNo = lineNo;
        t.rider = line.rider;
        t.ms = ridescript::scriptNumber(first, lineNo);
        if (t.ms < last) throw ridescript::ScriptError("line " + std::to_string(lineNo) + ": the time goes back: " + first);
        last = t.ms;
        if (line.words.size() < 2)
            throw ridescript::ScriptError("line " + std::to_string(lineNo) + ": a time needs a command");
        t.words.assign(line.words.begin() + 1, line.words.end());
        const std::string& command = t.words[0];
        const auto fail = [&](const std::string& what) {
            throw ridescript::ScriptError("line " + std::to_string(lineNo) + ": " + what);
        };
        if (command == "step") {
            static const char* kinds[] = {"back", "forward", "back60", "forward60"};
            if (t.words.size() != 2 || std::none_of(std::begin(kinds), std::end(kinds),
                                                    [&](const char* k) { return t.words[1] == k; }))
                fail("step needs back, forward, back60 or forward60");
        } else if (command == "press") {
            if (t.words.size() != 2) fail("press needs a control name");
        } else if (command == "remote") {
            if (t.words.size() != 3 || (t.words[2] != "1" && t.words[2] != "2"))
                fail("remote needs a change text and the rider 1 or 2");
        } else if (command == "ergsim" || command == "mode" || command == "scope") {
            if (t.words.size() != 2 || (t.words[1] != "1" && t.words[1] != "2"))
                fail(command + " needs the rider 1 or 2");
        } else if (ridescript::isSampleCommand(command)) {
            if (t.words.size() != 2) fail(command + " needs one value");
        } else {
            fail("unknown command: " + command);
        }
        timed.push_back(std::move(t));
    }
    return timed;
}

std::string seconds(std::int64_t ms) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(1) << std::setw(7) << static_cast<double>(ms) / 1000.0;
    return s.str();
}

std::string position(std::int32_t seq, std::int32_t loop, std::int32_t leg) {
    return std::to_string(seq + 1) + "." + std::to_string(loop + 1) + "." + std::to_string(leg + 1);
}

// The leg target the ride's lap holds.
std::string targetText(const std::shared_ptr<TTraining>& ride) {
    if (!ride) return "no ride";
    auto guard = ride->lock();
    if (!ride->currentLap) return "no lap";
    const TLap& lap = *ride->currentLap;
    if (lap.targetResistance >= -98) return "slope " + std::to_string(lap.targetResistance) + " %";
    if (lap.targetWatt >= 0) return "power " + std::to_string(lap.targetWatt) + " W";
    return "no power target";
}

std::vector<std::string> fileLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

int runRun(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options o;
    if (!parseOptions(args, o, err)) return pdztool::kUsage;
    const auto family = std::find_if(families().begin(), families().end(),
                                     [&](const Family& f) { return o.family == f.name; });
    if (family == families().end()) {
        err << "pdztool run: unknown trainer family " << o.family << "\n";
        return pdztool::kUsage;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(o.workout, ec)) {
        err << "pdztool run: no such file " << o.workout << "\n";
        return pdztool::kNotFound;
    }
    std::vector<std::string> scriptLines;
    if (!o.script.empty()) {
        if (!std::filesystem::is_regular_file(o.script, ec)) {
            err << "pdztool run: no such file " << o.script << "\n";
            return pdztool::kNotFound;
        }
        std::ifstream in(o.script);
        scriptLines = ridescript::scriptLines(in);
    }
    std::vector<ridescript::RiderSetup> setups;
    std::vector<TimedLine> timed;
    try {
        setups = ridescript::readRiderSetups(scriptLines);
        timed = readTimedLines(scriptLines);
    } catch (const ridescript::ScriptError& e) {
        err << "pdztool run: " << e.what() << "\n";
        return pdztool::kFailed;
    }
    if (!o.journal.empty()) std::filesystem::create_directories(o.journal, ec);

    core::FakeClock clock(kStart);
    mlog::connectionsInfoLevel = 1;
    mlog::connectionsMemoCapture = true;
    mlog::drainConnectionsMemoLines();
    ui::App::instance().reset();
    ui::App::instance().attachUiThread();
    TPedalzonF form;
    WorkoutRun& run = form.workoutRun;

    TExerciseList list(true);
    if (!list.read(o.workout, "en", "", "", "", "", "All") || list.count() == 0) {
        err << "pdztool run: " << o.workout << " is not a workout file\n";
        return pdztool::kFailed;
    }
    form.workoutLibrary.exercise.reset(list.extract(0));
    TExercise& exercise = *form.workoutLibrary.exercise;
    run.ratioExercise = exercise.isRatioExercise();

    // The riders: the options win over the script's header.
    TRider riders[2];
    const std::int32_t riderCount = static_cast<std::int32_t>(setups.size());
    for (std::int32_t n = 0; n < riderCount; ++n) {
        const ridescript::RiderSetup& s = setups[static_cast<std::size_t>(n)];
        const std::int32_t ftp = n == 0 && o.ftp > 0 ? o.ftp : s.ftp > 0 ? s.ftp : 200;
        const std::int32_t hrmax = n == 0 && o.hrmax > 0 ? o.hrmax : s.hrmax > 0 ? s.hrmax : 190;
        const double weight = n == 0 && o.weightKg > 0 ? o.weightKg : s.weightKg > 0 ? s.weightKg : 75;
        TRider& r = riders[n];
        r.riderID = "{rider-" + std::to_string(n + 1) + "}";
        r.name = "Rider " + std::to_string(n + 1);
        r.typeStr = "Road";
        r.riderDetailsList = std::make_unique<TRiderDetailsList>();
        r.checkForNewRiderDetails(hrmax, ftp, static_cast<std::int32_t>(core::roundHalfEven(weight * 10)), 0);
        (n == 0 ? run.rider1 : run.rider2) = &r;
        (n == 0 ? run.ftp1 : run.ftp2) = ftp;
        (n == 0 ? run.maxBPM1 : run.maxBPM2) = hrmax;
        if (ui::CheckBox* box = run.c.cbConnectionsRider[n]) box->setChecked(true);
    }
    riders[0].trainerDeviceID = family->id;
    if (ui::CheckBox* box = run.c.cbConnectionsTrainer[0]) box->setChecked(true);

    // The simulated trainer in manual time; its queue is worked off after each tick.
    auto owned = std::make_unique<ble::Simulator>();
    ble::Simulator* sim = owned.get();
    sim->addPeripheral(family->make());
    std::mutex commandsMutex;
    std::vector<std::string> commands;
    sim->setCommandLog([&](const std::string& line) {
        std::lock_guard lock(commandsMutex);
        commands.push_back(line);
    });
    bleServiceInterval = 5;
    auto queue = std::make_shared<TBluetoothLEValueList>();
    setBleQueue(queue);
    RunBleForm bleForm(form);
    auto manager = std::make_unique<TMyBluetoothManager>(&bleForm, std::move(owned));
    manager->init();
    manager->enableLE();
    // The service is set after the adapter is on, so that its thread stays off: the run
    // works the queue off itself after each tick, in order.
    auto service = std::make_shared<TBluetoothLEService>(&bleForm);
    setBluetoothLEService(service);
    manager->withLists([](TBleManagerLists& l) {
        using namespace ble::sim::uuids;
        l.bluetoothLEDeviceTypeList = {ble::Uuid(),        u16(kFitnessMachine), kTacxService,
                                       u16(kCyclingPower), kCycleopsService,     kBkoolService};
    });
    manager->startDiscovery(ble::Uuid());
    sim->flush();
    const auto settle = [&] {
        for (int i = 0; i < 20; ++i) {
            service->drainQueue();
            sim->flush();
            if (queue->count() == 0) break;
        }
    };
    std::shared_ptr<TBluetoothLETrainer> trainer;
    try {
        trainer = std::make_shared<TBluetoothLETrainer>(manager.get(), family->id, nullptr, &bleForm,
                                                        family->provider);
    } catch (const std::exception& e) {
        err << "pdztool run: the simulated trainer was not found: " << e.what() << "\n";
        return pdztool::kFailed;
    }
    trainer->riderWeight = static_cast<std::int32_t>(riders[0].getWeight(0));
    if (!trainer->GetServiceAndCharacteristics()) {
        err << "pdztool run: the simulated trainer offers no control\n";
        return pdztool::kFailed;
    }
    trainer->init();
    form.sensorIntake.trainer1BLEDevice.store(trainer);
    settle();

    std::int64_t nowMs = 0;
    const auto print = [&](const std::string& text) { out << seconds(nowMs) << " " << text << "\n"; };
    const auto flushEvents = [&] {
        for (const std::string& line : mlog::drainConnectionsMemoLines()) {
            const std::size_t at = line.find("eep alive");
            if (at != std::string::npos && at > 0) print(line.substr(at - 1));
        }
        std::vector<std::string> taken;
        {
            std::lock_guard lock(commandsMutex);
            taken.swap(commands);
        }
        for (const std::string& line : taken) print(line);
    };
    std::size_t journalSeen[2] = {0, 0};
    const auto journalEvents = [&] {
        for (int r = 1; r <= 2; ++r) {
            auto ride = run.ride(r);
            if (!ride) continue;
            const std::string path = ride->getCrashFilename();
            if (path.empty()) continue;
            const std::vector<std::string> lines = fileLines(path);
            std::size_t& seen = journalSeen[r - 1];
            for (std::size_t i = seen; i < lines.size(); ++i)
                if (lines[i].rfind("I|", 0) == 0 || lines[i].rfind("W|", 0) == 0)
                    print("journal rider " + std::to_string(r) + " " + lines[i]);
            seen = std::max(seen, lines.size());
        }
    };

    // The start, until the start sequence of the run is there: rides, journal, clock on.
    run.InitExercise();
    // The workout is run as read: nothing edited it, so the ride's end must not store it
    // (the window's display of a loaded workout does the same).
    if (ui::Control* save = form.findChild("btEditorSave")) save->enabled = false;
    run.initTrainings(nullptr);
    const TDateTime startTime = core::Clock::now();
    for (int r = 1; r <= riderCount; ++r) {
        auto ride = run.ride(r);
        if (!ride) continue;
        ride->start(startTime, false);
        if (!o.journal.empty()) {
            try {
                ride->initCrashFile(true, run.simpleExercise, TFileUtils::adjustDir(o.journal), run.useOfGPXData,
                                    run.getWorkoutInfo(), "", o.journal, "", "");
                run.doWriteCrashFile = true;
            } catch (const std::exception& e) {
                err << "pdztool run: no journal: " << e.what() << "\n";
            }
        }
    }
    run.nextCrashFileWrite = startTime + 60000.0 / core::kMSecsPerDay;
    if (run.c.btPlay) run.c.btPlay->enabled = false;
    if (run.c.btPause) run.c.btPause->enabled = true;
    if (run.c.btStop) run.c.btStop->enabled = true;
    run.enabledWardButtons(true);
    run.lastStepTimer = startTime;
    run.exerciseTimerEnabled = true;
    form.rideDisplay.displayLegInfo(run.curSeqNr, run.curLoopNr, run.curLegNr, true, false, false, false, false, false);
    settle();
    print("start " + position(run.curSeqNr, run.curLoopNr, run.curLegNr) + " " + targetText(run.ride(1)));
    flushEvents();
    journalEvents();

    // The run: script lines as their time comes, then a clock tick of 100 ms.
    std::int64_t lastMerge[2] = {0, 0};
    std::int64_t lastJournal[2] = {0, 0};
    TDateTime lastSpeed[2] = {0, 0};
    std::size_t next = 0;
    const std::int64_t limitMs = (static_cast<std::int64_t>(run.exerciseDurationPlanned) + 3600) * 1000;
    try {
        while (run.exerciseTimerEnabled && nowMs < limitMs) {
            nowMs += kTickMs;
            const std::int32_t seq = run.curSeqNr, loop = run.curLoopNr, leg = run.curLegNr;
            const bool announced = form.showNextInfoTTL > 0;
            const bool alarmed = run.playedAlarm;
            for (; next < timed.size() && timed[next].ms <= nowMs; ++next) {
                const TimedLine& line = timed[next];
                clock.set(kStart + static_cast<double>(line.ms) / core::kMSecsPerDay);
                const std::string& command = line.words[0];
                if (command == "step") {
                    const std::string& kind = line.words[1];
                    if (kind == "back")
                        run.btStepBackwardClick(run.c.btStepBackward);
                    else if (kind == "forward")
                        run.btStepForwardClick(run.c.btStepForward);
                    else if (kind == "back60")
                        run.btBackwardClick(run.c.btBackward);
                    else
                        run.btForwardClick(run.c.btForward);
                    continue;
                }
                // Manual trainer control: each prints the rider's new target and deviation text.
                if (command == "press" || command == "remote" || command == "ergsim" || command == "mode" ||
                    command == "scope") {
                    int rider = 1;
                    if (command == "press") {
                        ui::Control* control = form.findChild(line.words[1]);
                        if (!control) {
                            print("press " + line.words[1] + ": no such control");
                            continue;
                        }
                        rider = run.pressRider(control);
                        run.btWattMinus1Click(control);
                    } else if (command == "remote") {
                        rider = line.words[2] == "1" ? 1 : 2;
                        run.remoteChangeWatt(line.words[1], rider == 1);
                    } else {
                        rider = line.words[1] == "1" ? 1 : 2;
                        if (command == "ergsim")
                            (rider == 1 ? run.btRider1ERGSIMClick : run.btRider2ERGSIMClick)(
                                run.m.btERGSIM[rider - 1] ? run.m.btERGSIM[rider - 1] : form.findChild("pQuick"));
                        else if (command == "mode")
                            run.changeModeSwitch(rider, run.m.btSetupChangeMode[rider - 1]);
                        else
                            run.scopeSwitch(rider, run.m.btSetupScopeMode[rider - 1]);
                    }
                    settle();
                    const TRiderGrid& grid = rider == 1 ? run.riderGrid1 : run.riderGrid2;
                    auto pressed = run.ride(rider);
                    print(command + " " + line.words[1] + ": rider " + std::to_string(rider) +
                          " target " + (pressed ? std::to_string(pressed->getCurrentWattExt()) : std::string("-")) +
                          " info \"" + grid.header(TRiderGrid::Header::WattInfo) + "\"");
                    continue;
                }
                const int r = line.rider;
                auto ride = run.ride(r);
                if (!ride || !ride->isStarted || ride->isPause) continue;
                const TDateTime now = core::Clock::now();
                ridescript::addSample(*ride, command, line.words[1], now, lastSpeed[r - 1], line.lineNo);
                if (line.ms - lastMerge[r - 1] < TTrainingValueList::combineBecauseOfTimeRatio) continue;
                ride->combineValues(false, 4 + r);
                lastMerge[r - 1] = line.ms;
                run.lastTrainingValueCombinationX = now;
                run.doTrainingRefresh = true;
                if (line.ms - lastJournal[r - 1] >= 60000 && run.doWriteCrashFile) {
                    ride->appendToCrashFile(run.getWorkoutInfo().get());
                    lastJournal[r - 1] = line.ms;
                }
            }
            clock.set(kStart + static_cast<double>(nowMs) / core::kMSecsPerDay);
            const TDateTime now = core::Clock::now();
            if (run.exerciseTimerEnabled) run.timerTimer(nullptr);
            const bool finished = !run.exerciseTimerEnabled;
            // The ride display's steps of the run, and the tool tick's end of the next-info box.
            form.rideDisplay.stepStartRamp(now);
            if (form.showNextInfoTTL > 0 && now > form.showNextInfoTTL) {
                if (run.c.mNextInfo) run.c.mNextInfo->visible = false;
                form.showNextInfoTTL = 0;
            }
            settle();
            if (!finished && (seq != run.curSeqNr || loop != run.curLoopNr || leg != run.curLegNr))
                print("leg " + position(run.curSeqNr, run.curLoopNr, run.curLegNr) + " " + targetText(run.ride(1)));
            if (!announced && form.showNextInfoTTL > 0 && run.c.mNextInfoT) {
                std::string text;
                for (const std::string& l : run.c.mNextInfoT->lines) text += (text.empty() ? "" : " / ") + l;
                print("announce " + text);
            }
            if (!alarmed && run.playedAlarm) print("alarm");
            journalEvents();
            if (finished) print("finishExercise");
            flushEvents();
        }
    } catch (const ridescript::ScriptError& e) {
        err << "pdztool run: " << e.what() << "\n";
        return pdztool::kFailed;
    }
    if (run.exerciseTimerEnabled) print("the workout did not end");

    service->terminate();
    setBluetoothLEService(nullptr);
    setBleQueue(nullptr);
    form.sensorIntake.trainer1BLEDevice.store(nullptr);
    run.trainingRider1Set = false;
    run.trainingRider2Set = false;
    run.trainingRider1.store(nullptr);
    run.trainingRider2.store(nullptr);
    trainer.reset();
    manager.reset();
    mlog::connectionsMemoCapture = false;
    mlog::connectionsInfoLevel = 0;
    return pdztool::kOk;
}

const bool registered = pdztool::registerCommand({"run", kUsage, runRun});

}  // namespace
