// pdztool run WORKOUT.pdzx [--ftp W] [--hrmax BPM] [--weight KG] [--trainer FAMILY]
//                          [--script FILE] [--journal DIR] [--resume]
// Runs a workout on the headless main window with its own clock: rider 1 (and rider 2 when
// the script names it), a simulated trainer of the chosen protocol family in rider 1's
// trainer slot, 100 ms clock ticks and the ride display's steps, until the workout ends.
// Prints one line per event with the run's time in seconds: leg changes with position and
// target, announcements, alarms, journal entries, every command the simulated trainer
// applies, keep-alive writes and the end of the workout. The script takes the ride script's
// rider headers and sample lines (merged into ride values periodically) and
// "<ms> step back|forward|back60|forward60", and the manual trainer control lines
// "<ms> press CONTROL", "<ms> remote TEXT 1|2", "<ms> ergsim N", "<ms> mode N", "<ms> scope N".
// The run's buttons: "<ms> play|pause|stop", "<ms> riderplay N", "<ms> lap N"; the answer to the
// question asked last: "<ms> answer yes|no|ok". "<ms> crash" drops the window without storing
// the rides (their journals stay); "<ms> restart" opens a new window with the same riders that
// looks for journals on its start page and rebuilds the rides from them, paused. With --resume
// no ride is started: the run waits for a restart line, as after a crash. "<ms> hold" prints
// "hold" and waits (at most a minute of real time), so that a test can kill the process there.
// --playlist FILE.pdzp plays the two playlists with the workout ("Media follow the workout"),
// without a media centre: it prints each entry that starts ("media 1|2 entry N FILE") and each
// time the media are moved to the workout position ("sync").

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/FileUtils.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "mainform/history/CrashResume.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "model/RiderDetails.h"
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

// Runs one pdztool subcommand from start to finish. parseOptions fills Options, readTimedLines
// checks the script into time-ordered TimedLines, and runRun builds the window, the riders and a
// simulated BLE trainer behind a TMyBluetoothManager. runRun then advances a FakeClock in 100 ms
// ticks and handles every script line whose time has come before each tick. The window is reached
// only through fp and rp: a crash line sets both to null and a restart line points them at a new
// TPedalzonF. RunBleForm holds a reference to fp, so the sensor layer follows that swap, and each
// step checks fp or rp first. Output comes from small lambdas that either compare state taken
// before a tick with the state after it, or drain queues (log lines, simulator commands,
// questions, journal lines), so each event prints once.
constexpr const char* kUsage =
    "run WORKOUT.pdzx [--ftp W] [--hrmax BPM] [--weight KG] [--trainer FAMILY] [--script FILE] [--journal DIR]\n"
    "      [--resume] [--playlist FILE.pdzp]\n"
    "      FAMILY: standard (default), tacx, wahoo, cycleops, bkool";
// Fixed base instant of the fake clock, in days. Every clock.set adds the run's milliseconds
// converted to days, so a script time of 1500 ms sets kStart + 1500 / core::kMSecsPerDay.
constexpr TDateTime kStart = 45000.5;
// Each loop pass adds this to nowMs. A script line at 250 ms is therefore handled on the pass
// where nowMs reaches 300, but the clock is set to 250 while that line runs.
constexpr std::int64_t kTickMs = 100;

// One selectable trainer family. name is matched against --trainer, provider and id go to the
// TBluetoothLETrainer constructor, id also becomes rider 1's trainerDeviceID, and make builds the
// simulated peripheral that the simulator offers under that id.
struct Family {
    const char* name;
    TProvider provider;
    const char* id;
    std::function<std::unique_ptr<ble::sim::Peripheral>()> make;
};

// Built once, on the first call, as a function-local static. find_if in runRun takes the first
// entry whose name equals the option exactly, so "Tacx" is rejected as unknown.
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
    // The window may be dropped and replaced: the pointer is read at each call.
    explicit RunBleForm(TPedalzonF*& form) : form_(form) {}
    // The intake callbacks do nothing: the run reads ride values from the script and trainer
    // commands from the simulator's log, not from characteristic reads.
    void processBLECharacteristicRead(TDateTime, const std::string&, const std::string&, const std::string&,
                                      const std::string&, const std::string&, const ble::Bytes&, bool) override {}
    void setCurrentGPXStep(TDateTime) override {}
    void processNewDevice(const std::string&, const std::string&, int) override {}
    void checkLastCon(TDateTime, const std::string&) override {}
    void showInfo(const std::string&, int) override {}
    // The four write slots in this order: trainer 1, trainer 2, power 1, power 2. Between a crash
    // and a restart form_ is null, so every slot stays empty and nothing is written.
    std::array<std::shared_ptr<TMyBluetoothLE>, 4> writeTargets() override {
        std::array<std::shared_ptr<TMyBluetoothLE>, 4> targets;
        if (!form_) return targets;
        SensorIntake& s = form_->sensorIntake;
        targets[0] = s.trainer1BLEDevice.load();
        targets[1] = s.trainer2BLEDevice.load();
        targets[2] = s.power1BLEDevice.load();
        targets[3] = s.power2BLEDevice.load();
        return targets;
    }
    // No connections page, known devices, labels or controls exist for the sensor layer; it gets
    // false, empty text or null throughout.
    bool connectionsPageShown() override { return false; }
    bool hasKnownDevice(TDeviceType, const std::string&, bool) override { return false; }
    TUpdateLabelList* updateLabelList() override { return nullptr; }
    TPerformanceInfo* performanceInfo() override { return nullptr; }
    std::string controlText(const ui::Control*) override { return {}; }
    bool isChecked(const ui::Control*) override { return false; }
    ui::Control* connectionsStatusLabel() override { return nullptr; }
    ui::Control* reconnectSomeButton() override { return nullptr; }

private:
    // A reference to the caller's pointer variable, not a copy of the pointer. This object must
    // not outlive fp in runRun.
    TPedalzonF*& form_;
};

// -1 marks an option that was not given. parseOptions rejects values of 0 or below, so a given
// ftp, hrmax or weight is always positive.
struct Options {
    std::string workout;
    std::int32_t ftp = -1;
    std::int32_t hrmax = -1;
    double weightKg = -1;
    std::string family = "standard";
    std::string script;
    std::string journal;
    std::string playlist;
    bool resume = false;
};

bool parseOptions(const std::vector<std::string>& args, Options& o, std::ostream& err) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Checked before args[i + 1] is read, so an option given last never reads past the end.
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
        } else if (a == "--trainer" || a == "--script" || a == "--journal" || a == "--playlist") {
            if (!hasValue) {
                err << "pdztool run: " << a << " needs a value\n";
                return false;
            }
            (a == "--trainer"  ? o.family
             : a == "--script" ? o.script
             : a == "--playlist" ? o.playlist
                                 : o.journal) = args[i + 1];
            ++i;
        } else if (a == "--resume") {
            o.resume = true;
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
    // lineNo is kept for error messages. rider comes from the script line and selects the ride
    // that a sample line feeds. ms is the script time. words holds the line without its leading
    // time.
    std::size_t lineNo = 0;
    std::int32_t rider = 1;
    std::int64_t ms = 0;
    std::vector<std::string> words;
};

// Turns the script into time-ordered commands and throws ScriptError, naming the line, on the
// first bad one. Empty lines and the rider, rider2 and sport header lines are skipped, since
// readRiderSetups reads the headers. Equal times are allowed and keep file order. Each command's
// word count and values are checked here, so the run loop can index words[1] or words[2] without
// testing again.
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
        // Only a decrease fails: 500 then 500 passes, 500 then 400 throws.
        if (t.ms < last) throw ridescript::ScriptError("line " + std::to_string(lineNo) + ": the time goes back: " + first);
        last = t.ms;
        if (line.words.size() < 2)
            throw ridescript::ScriptError("line " + std::to_string(lineNo) + ": a time needs a command");
        // words[0] is now the command and the following words are its values.
        t.words.assign(line.words.begin() + 1, line.words.end());
        const std::string& command = t.words[0];
        const auto fail = [&](const std::string& what) {
            throw ridescript::ScriptError("line " + std::to_string(lineNo) + ": " + what);
        };
        if (command == "step") {
            static const char* kinds[] = {"back", "forward", "back60", "forward60"};
            // The kind must equal one of the four words exactly.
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
        } else if (command == "play" || command == "pause" || command == "stop" || command == "crash" ||
                   command == "restart" || command == "hold") {
            if (t.words.size() != 1) fail(command + " takes no value");
        } else if (command == "riderplay" || command == "lap") {
            if (t.words.size() != 2 || (t.words[1] != "1" && t.words[1] != "2"))
                fail(command + " needs the rider 1 or 2");
        } else if (command == "answer") {
            if (t.words.size() != 2 || (t.words[1] != "yes" && t.words[1] != "no" && t.words[1] != "ok"))
                fail("answer needs yes, no or ok");
        } else if (ridescript::isSampleCommand(command)) {
            if (t.words.size() != 2) fail(command + " needs one value");
        } else {
            fail("unknown command: " + command);
        }
        timed.push_back(std::move(t));
    }
    return timed;
}

// Run time for the start of each output line: one decimal, right-aligned to width 7, so 1500 ms
// prints as "    1.5".
std::string seconds(std::int64_t ms) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(1) << std::setw(7) << static_cast<double>(ms) / 1000.0;
    return s.str();
}

// The run's counters are zero-based and printed one-based: seq 0, loop 2, leg 4 prints "1.3.5".
std::string position(std::int32_t seq, std::int32_t loop, std::int32_t leg) {
    return std::to_string(seq + 1) + "." + std::to_string(loop + 1) + "." + std::to_string(leg + 1);
}

// The leg target the ride's lap holds.
std::string targetText(const std::shared_ptr<TTraining>& ride) {
    // Reads the lap under the ride's lock. A targetResistance of -98 or more is printed as a
    // slope. Lower values fall through to the watt target, and a negative watt target prints "no
    // power target".
    if (!ride) return "no ride";
    auto guard = ride->lock();
    if (!ride->currentLap) return "no lap";
    const TLap& lap = *ride->currentLap;
    if (lap.targetResistance >= -98) return "slope " + std::to_string(lap.targetResistance) + " %";
    if (lap.targetWatt >= 0) return "power " + std::to_string(lap.targetWatt) + " W";
    return "no power target";
}

// A file that cannot be opened yields an empty list, so a journal that is not written yet prints
// nothing. A trailing CR is stripped, so CRLF journals compare the same.
std::vector<std::string> fileLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Returns kUsage, kNotFound or kFailed before the loop on bad input, kFailed on a ScriptError
// during the loop, and kOk otherwise, including when the workout did not end.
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
    // The error_code form does not throw; an unreadable path simply counts as no such file.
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
    // Header and timed-line errors both arrive as ScriptError and end the run before any window
    // exists.
    try {
        setups = ridescript::readRiderSetups(scriptLines);
        timed = readTimedLines(scriptLines);
    } catch (const ridescript::ScriptError& e) {
        err << "pdztool run: " << e.what() << "\n";
        return pdztool::kFailed;
    }
    // A failure to create the directory is ignored here; it shows up later when initCrashFile
    // throws.
    if (!o.journal.empty()) std::filesystem::create_directories(o.journal, ec);

    // clock.set moves this clock, and the run reads its time back through core::Clock::now().
    core::FakeClock clock(kStart);
    // Connection log lines are captured into memory. The drain discards lines from before this
    // run, so flushEvents sees only the run's own lines.
    mlog::connectionsInfoLevel = 1;
    mlog::connectionsMemoCapture = true;
    mlog::drainConnectionsMemoLines();
    // The app is reset and bound to this thread before the first window is created.
    ui::App::instance().reset();
    ui::App::instance().attachUiThread();
    // formOwner owns the window; fp and rp are raw views into it. Both become null together on a
    // crash or with --resume, and every later use tests them.
    auto formOwner = std::make_unique<TPedalzonF>();
    TPedalzonF* fp = formOwner.get();
    WorkoutRun* rp = &fp->workoutRun;

    TExerciseList list(true);
    // A read failure or a file without exercises ends the run. Only the first exercise is used:
    // extract(0) hands it to the library's owning pointer.
    if (!list.read(o.workout, "en", "", "", "", "", "All") || list.count() == 0) {
        err << "pdztool run: " << o.workout << " is not a workout file\n";
        return pdztool::kFailed;
    }
    fp->workoutLibrary.exercise.reset(list.extract(0));
    rp->ratioExercise = fp->workoutLibrary.exercise->isRatioExercise();

    // The riders: the options win over the script's header. They keep their ids, so that a
    // new window finds their journals.
    TRider riders[2];
    // Defaults for a rider slot that the setup loop does not fill.
    std::int32_t ftps[2] = {200, 200};
    std::int32_t hrmaxes[2] = {190, 190};
    const std::int32_t riderCount = static_cast<std::int32_t>(setups.size());
    for (std::int32_t n = 0; n < riderCount; ++n) {
        const ridescript::RiderSetup& s = setups[static_cast<std::size_t>(n)];
        // For rider 1 the option wins, then the script header, then the default; rider 2 never
        // takes the option. Example: --ftp 250 with a header ftp of 0 for rider 2 gives rider 1
        // 250 and rider 2 200.
        ftps[n] = n == 0 && o.ftp > 0 ? o.ftp : s.ftp > 0 ? s.ftp : 200;
        hrmaxes[n] = n == 0 && o.hrmax > 0 ? o.hrmax : s.hrmax > 0 ? s.hrmax : 190;
        const double weight = n == 0 && o.weightKg > 0 ? o.weightKg : s.weightKg > 0 ? s.weightKg : 75;
        TRider& r = riders[n];
        r.riderID = "{rider-" + std::to_string(n + 1) + "}";
        r.name = "Rider " + std::to_string(n + 1);
        r.typeStr = "Road";
        r.riderDetailsList = std::make_unique<TRiderDetailsList>();
        // Weight is passed in tenths of a kilogram, rounded half to even: 72.25 kg gives 722.5,
        // which rounds to 722.
        r.checkForNewRiderDetails(hrmaxes[n], ftps[n], static_cast<std::int32_t>(core::roundHalfEven(weight * 10)),
                                  0);
    }
    // Links rider 1 to the simulated trainer's id, which is the id the trainer object is created
    // with below.
    riders[0].trainerDeviceID = family->id;
    // Stays null until the trainer is created. The first bindRiders call therefore leaves the slot
    // alone, and the store is done explicitly after init. A bind for a restarted window stores the
    // existing trainer.
    std::shared_ptr<TBluetoothLETrainer> trainer;
    // The riders on a window, active on its rider tab and start page, the trainer in its slot.
    const auto bindRiders = [&](TPedalzonF& form) {
        WorkoutRun& run = form.workoutRun;
        for (std::int32_t n = 0; n < riderCount; ++n) {
            (n == 0 ? run.rider1 : run.rider2) = &riders[n];
            (n == 0 ? run.ftp1 : run.ftp2) = ftps[n];
            (n == 0 ? run.maxBPM1 : run.maxBPM2) = hrmaxes[n];
            if (ui::CheckBox* box = run.c.cbConnectionsRider[n]) box->setChecked(true);
            if (auto* box = form.findChildAs<ui::CheckBox>(n == 0 ? "iWizardRider1Check" : "iWizardRider2Check"))
                box->setChecked(true);
        }
        if (ui::CheckBox* box = run.c.cbConnectionsTrainer[0]) box->setChecked(true);
        if (auto* folder = form.findChildAs<ui::Edit>("eConfigMyTrainingsDirectory"))
            folder->setText(o.journal.empty() ? std::string() : TFileUtils::adjustDir(o.journal));
        if (trainer) form.sensorIntake.trainer1BLEDevice.store(trainer);
    };
    bindRiders(*fp);

    // The simulated trainer in manual time; its queue is worked off after each tick.
    auto owned = std::make_unique<ble::Simulator>();
    ble::Simulator* sim = owned.get();
    sim->addPeripheral(family->make());
    // The log callback appends under this mutex and flushEvents swaps the whole vector out under
    // it. Each simulator command is therefore printed exactly once, in log order.
    std::mutex commandsMutex;
    std::vector<std::string> commands;
    sim->setCommandLog([&](const std::string& line) {
        std::lock_guard lock(commandsMutex);
        commands.push_back(line);
    });
    bleServiceInterval = 5;
    // Installed globally so the sensor layer writes into it; settle reads its count to know when
    // the exchange is finished.
    auto queue = std::make_shared<TBluetoothLEValueList>();
    setBleQueue(queue);
    RunBleForm bleForm(fp);
    auto manager = std::make_unique<TMyBluetoothManager>(&bleForm, std::move(owned));
    manager->init();
    manager->enableLE();
    // The service is set after the adapter is on, so that its thread stays off: the run
    // works the queue off itself after each tick, in order.
    auto service = std::make_shared<TBluetoothLEService>(&bleForm);
    setBluetoothLEService(service);
    // Discovery looks for the services of all five simulated families plus cycling power,
    // whichever family was chosen.
    manager->withLists([](TBleManagerLists& l) {
        using namespace ble::sim::uuids;
        l.bluetoothLEDeviceTypeList = {ble::Uuid(),        u16(kFitnessMachine), kTacxService,
                                       u16(kCyclingPower), kCycleopsService,     kBkoolService};
    });
    // Flushing the simulator after discovery lets the peripheral be found before the trainer
    // object is created for its id.
    manager->startDiscovery(ble::Uuid());
    sim->flush();
    // Alternates draining the value queue and flushing the simulator until the queue is empty,
    // with at most 20 rounds so that a peer that keeps answering cannot stall the run.
    const auto settle = [&] {
        for (int i = 0; i < 20; ++i) {
            service->drainQueue();
            sim->flush();
            if (queue->count() == 0) break;
        }
    };
    try {
        // The constructor throwing is reported as the simulated trainer not being found.
        trainer = std::make_shared<TBluetoothLETrainer>(manager.get(), family->id, nullptr, &bleForm,
                                                        family->provider);
    } catch (const std::exception& e) {
        err << "pdztool run: the simulated trainer was not found: " << e.what() << "\n";
        return pdztool::kFailed;
    }
    trainer->riderWeight = static_cast<std::int32_t>(riders[0].getWeight(0));
    // Without the control characteristics the trainer cannot take targets, so the run ends before
    // any ride starts.
    if (!trainer->GetServiceAndCharacteristics()) {
        err << "pdztool run: the simulated trainer offers no control\n";
        return pdztool::kFailed;
    }
    trainer->init();
    fp->sensorIntake.trainer1BLEDevice.store(trainer);
    // Works off the writes that init queued before the first tick.
    settle();

    std::int64_t nowMs = 0;
    // Every output line is prefixed with the current run time, so text printed while a script line
    // runs carries the tick time nowMs, not the line's own time.
    const auto print = [&](const std::string& text) { out << seconds(nowMs) << " " << text << "\n"; };
    // Keep-alive writes are picked from the captured log. Printing from one character before the
    // match keeps its first letter whatever its case: a line containing "Keep alive sent" prints
    // "Keep alive sent". The at > 0 test keeps substr in range.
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
    // Per rider, the number of journal lines already handled. The whole file is re-read on each
    // call and only lines from that count onward are looked at.
    std::size_t journalSeen[2] = {0, 0};
    // Only lines starting with "I|" or "W|" are printed. Taking the maximum means a journal that
    // reads shorter for a moment never causes old lines to be printed again.
    const auto journalEvents = [&] {
        if (!rp) return;
        for (int r = 1; r <= 2; ++r) {
            auto ride = rp->ride(r);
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
    // The question and information the window shows, printed as they come; the question
    // shown last is the one an answer line answers.
    std::optional<mainform::PendingQuestion> shownQuestion;
    // takeInfo and takeQuestion hand each item out once. The question is also kept, so that a
    // later answer line can set the window's follow-ups from it.
    const auto dialogueEvents = [&] {
        if (!fp) return;
        if (auto info = fp->questions.takeInfo()) print("info " + info->text);
        if (auto question = fp->questions.takeQuestion()) {
            print("question " + std::to_string(question->yes) + "/" + std::to_string(question->no) + " " +
                  question->text);
            shownQuestion = question;
        }
    };
    // The run's state after a button: position, the riders' pause, the buttons.
    const auto stateText = [&] {
        WorkoutRun& run = *rp;
        std::string text = position(run.curSeqNr, run.curLoopNr, run.curLegNr) + " gone " +
                           core::floatToStr(run.exerciseDurationGonePlanned, core::fileFormatSettings());
        for (int r = 1; r <= riderCount; ++r) {
            auto ride = run.ride(r);
            if (!ride) continue;
            auto guard = ride->lock();
            text += " rider " + std::to_string(r) + (ride->isPause ? " paused" : " riding") + " laps " +
                    std::to_string(ride->lapList ? ride->lapList->count() : 0) + " ride " +
                    std::to_string(ride->durationBrutto / 1000) + " s";
        }
        // A missing button reads as disabled.
        const auto enabled = [](const ui::Control* c) { return c && c->enabled ? "enabled" : "disabled"; };
        text += std::string(" play ") + enabled(run.c.btPlay) + " stop " + enabled(run.c.btStop);
        return text;
    };
    // The playlists' entries as they start, by the players' indexes.
    std::int32_t shownEntry[2] = {-1, -1};
    // Prints a player's line only when its index changes; shownEntry starts at -1, so a player
    // that never starts prints nothing. A negative index prints "end", and an index beyond the
    // file list prints an empty name.
    const auto mediaEvents = [&] {
        if (!fp || o.playlist.empty()) return;
        const std::int32_t playing[2] = {fp->media.mediaIndex, fp->media.mediaIndex2};
        for (int p = 0; p < 2; ++p) {
            if (playing[p] == shownEntry[p]) continue;
            shownEntry[p] = playing[p];
            const std::vector<std::string> files = fp->media.playListFileNames(p + 1).value_or(std::vector<std::string>{});
            const auto at = static_cast<std::size_t>(playing[p]);
            if (playing[p] < 0)
                print("media " + std::to_string(p + 1) + " end");
            else
                print("media " + std::to_string(p + 1) + " entry " + std::to_string(playing[p]) + " " +
                      (at < files.size() ? TFileUtils::removePath(files[at]) : std::string()));
        }
    };
    // A new window with the same riders; the journals go on where they were.
    const auto newWindow = [&] {
        formOwner = std::make_unique<TPedalzonF>();
        fp = formOwner.get();
        rp = &fp->workoutRun;
        bindRiders(*fp);
    };

    // The start, until the start sequence of the run is there: rides, journal, clock on.
    const std::int64_t limitMs =
        (static_cast<std::int64_t>(rp->exerciseDurationPlanned) + 3600) * 1000 + (timed.empty() ? 0 : timed.back().ms);
    if (o.resume) {
        // As after a crash: no window until a restart line.
        rp = nullptr;
        fp = nullptr;
        formOwner.reset();
        print("waiting for a restart");
    } else {
        WorkoutRun& run = *rp;
        run.InitExercise();
        // The workout is run as read: nothing edited it, so the ride's end must not store it
        // (the window's display of a loaded workout does the same).
        if (ui::Control* save = fp->findChild("btEditorSave")) save->enabled = false;
        // Rides that initTrainings does not create are skipped below through the null check on
        // ride(r).
        run.initTrainings(nullptr);
        const TDateTime startTime = core::Clock::now();
        for (int r = 1; r <= riderCount; ++r) {
            auto ride = run.ride(r);
            if (!ride) continue;
            ride->start(startTime, false);
            if (!o.journal.empty()) {
                try {
                    // Journals are written only when initCrashFile succeeds. A failure is reported
                    // and the ride goes on without a journal, and doWriteCrashFile stays as it
                    // was.
                    ride->initCrashFile(true, run.simpleExercise, TFileUtils::adjustDir(o.journal), run.useOfGPXData,
                                        run.getWorkoutInfo(), "", o.journal, "", "");
                    run.doWriteCrashFile = true;
                } catch (const std::exception& e) {
                    err << "pdztool run: no journal: " << e.what() << "\n";
                }
            }
        }
        // The next journal write is due one minute after the start: 60000 ms converted to days.
        run.nextCrashFileWrite = startTime + 60000.0 / core::kMSecsPerDay;
        // The buttons are left as after a play click: play off, pause and stop on.
        if (run.c.btPlay) run.c.btPlay->enabled = false;
        if (run.c.btPause) run.c.btPause->enabled = true;
        if (run.c.btStop) run.c.btStop->enabled = true;
        run.enabledWardButtons(true);
        run.lastStepTimer = startTime;
        // This flag keeps the loop going and makes each tick call timerTimer; the workout's end
        // turns it off.
        run.form.exerciseTimerEnabled = true;
        fp->rideDisplay.displayLegInfo(run.curSeqNr, run.curLoopNr, run.curLegNr, true, false, false, false, false,
                                       false);
        settle();
        if (!o.playlist.empty()) {
            fp->media.openPlaylistFile(o.playlist);
            if (auto* sync = fp->findChildAs<ui::CheckBox>("cbSync")) sync->setChecked(true);
            // Each move of the media to the workout position is printed before it happens.
            auto inner = fp->media.syncExercise;
            // The wrapper captures print and rp by reference, so the printed position is the one
            // at the moment of the sync. The position is rounded to a tenth: 12.34 prints 12.3. It
            // is printed before inner runs.
            fp->media.syncExercise = [&print, &rp, inner](bool play, bool useCourse) {
                const double gone = std::round(rp->exerciseDurationGonePlanned * 10) / 10;
                print("sync " + core::floatToStr(gone, core::fileFormatSettings()));
                inner(play, useCourse);
            };
            fp->media.startPlayer(run.c.btPlay);
            mediaEvents();
        }
        // Prints the first position and rider 1's target, then anything that the start put into
        // the log, the simulator's commands or the journals.
        print("start " + position(run.curSeqNr, run.curLoopNr, run.curLegNr) + " " + targetText(run.ride(1)));
        flushEvents();
        journalEvents();
    }

    // The run: script lines as their time comes, then a clock tick of 100 ms; it goes on while
    // the workout clock runs or script lines are left.
    std::int64_t lastMerge[2] = {0, 0};
    std::int64_t lastJournal[2] = {0, 0};
    TDateTime lastSpeed[2] = {0, 0};
    std::size_t next = 0;
    try {
        // Ends at limitMs, or once every script line is handled and no window runs the workout
        // timer.
        while (nowMs < limitMs && (next < timed.size() || (rp && rp->form.exerciseTimerEnabled))) {
            nowMs += kTickMs;
            // The position, announcement and alarm are recorded before the tick, so a change
            // during the tick prints once; -1 stands for no window.
            const std::int32_t seq = rp ? static_cast<std::int32_t>(rp->curSeqNr) : -1;
            const std::int32_t loop = rp ? static_cast<std::int32_t>(rp->curLoopNr) : -1;
            const std::int32_t leg = rp ? static_cast<std::int32_t>(rp->curLegNr) : -1;
            const bool announced = fp && fp->showNextInfoTTL > 0;
            const bool alarmed = rp && rp->playedAlarm;
            for (; next < timed.size() && timed[next].ms <= nowMs; ++next) {
                const TimedLine& line = timed[next];
                // The clock is set to the line's own time, so samples and button clicks carry
                // their script time, not the tick time.
                clock.set(kStart + static_cast<double>(line.ms) / core::kMSecsPerDay);
                const std::string& command = line.words[0];
                // Sleeps in real time while the fake clock stands still; the line does nothing
                // else.
                if (command == "hold") {
                    print("hold");
                    out.flush();
                    std::this_thread::sleep_for(std::chrono::seconds(60));
                    continue;
                }
                if (command == "restart") {
                    if (fp) {
                        print("restart: the window still runs");
                        continue;
                    }
                    // A restart while a window exists is only reported; the journals are rebuilt
                    // only after a crash or with --resume.
                    newWindow();
                    // Only what the rebuild and the run add to the journals is printed.
                    for (int r = 1; r <= riderCount && !o.journal.empty(); ++r)
                        journalSeen[r - 1] = std::max(
                            journalSeen[r - 1],
                            fileLines(TFileUtils::adjustDir(o.journal) + "rider-" + std::to_string(r) + ".pdzt.tmp")
                                .size());
                    // The last-workout button is the sign of what the start page found: the
                    // journals are reopened only when its tagString is "CRASH".
                    CrashResume(*fp).checkForCrashFiles();
                    auto* last = fp->findChildAs<ui::TextControl>("btWizardOpenLast");
                    print("restart " + (last ? "\"" + last->text + "\"" : std::string("no last-workout button")));
                    if (last && last->tagString == "CRASH") {
                        CrashResume(*fp).openCrashFiles();
                        // The workout was reopened as read: the ride's end must not store it. Its
                        // editor takes the workout's highest share first, as the first window's
                        // start did, so that the end finds nothing changed.
                        if (TExercise* ex = fp->workoutLibrary.exercise.get();
                            ex && ex->getMaxLevelRatio() >= ex->maxLevelRatioDisplay)
                            fp->workoutEditor.checkLegLevelRatio();
                        if (ui::Control* save = fp->findChild("btEditorSave")) save->enabled = false;
                        settle();
                        print("resumed " + stateText());
                    }
                    // The rebuild's own questions and log lines are printed here as well, so a
                    // restart that finds no journals is still visible.
                    dialogueEvents();
                    flushEvents();
                    continue;
                }
                // Every later command needs a window; between a crash and a restart such a line is
                // dropped without output.
                if (!fp) continue;
                WorkoutRun& run = *rp;
                // The trainer slot and the rides are detached before the window is destroyed, and
                // the shown question is forgotten because it belonged to that window.
                if (command == "crash") {
                    print("crash " + stateText());
                    // The window goes without storing; the rides' journals stay.
                    fp->sensorIntake.trainer1BLEDevice.store(nullptr);
                    run.trainingRider1Set = false;
                    run.trainingRider2Set = false;
                    run.trainingRider1.store(nullptr);
                    run.trainingRider2.store(nullptr);
                    rp = nullptr;
                    fp = nullptr;
                    formOwner.reset();
                    shownQuestion.reset();
                    continue;
                }
                if (command == "play" || command == "pause" || command == "stop" || command == "riderplay" ||
                    command == "lap" || command == "answer") {
                    if (command == "play") {
                        run.btPlayClick(run.c.btPlay);
                    } else if (command == "pause") {
                        run.btPauseClick(run.c.btPause);
                    } else if (command == "stop") {
                        run.btStopClick(run.c.btStop);
                    } else if (command == "riderplay") {
                        if (line.words[1] == "1")
                            run.btRider1PlayClick(run.c.btRiderPlay[0]);
                        else
                            run.btRider2PlayClick(run.c.btRiderPlay[1]);
                    } else if (command == "lap") {
                        if (line.words[1] == "1")
                            run.btLap1Click(nullptr);
                        else
                            run.btLap2Click(nullptr);
                    } else if (!shownQuestion) {
                        print("answer " + line.words[1] + ": no question");
                        continue;
                    } else {
                        // The follow-ups of the question shown last are restored before the answer
                        // handler runs, since the window's own fields may no longer hold them.
                        fp->modalFollowUpYes = shownQuestion->yes;
                        fp->modalFollowUpNo = shownQuestion->no;
                        shownQuestion.reset();
                        if (line.words[1] == "yes")
                            fp->processAnswerYes(nullptr);
                        else if (line.words[1] == "no")
                            fp->processAnswerNo(nullptr);
                        else
                            fp->processAnswerOK(nullptr);
                    }
                    if (!fp) continue;
                    // The button's trainer writes are worked off before the state and any new
                    // question are printed.
                    settle();
                    print(command + (line.words.size() > 1 ? " " + line.words[1] : std::string()) + " " +
                          stateText());
                    dialogueEvents();
                    continue;
                }
                // No line is printed for a step; the position change shows up as a leg line after
                // this tick.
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
                    // press looks the control up by name and asks the run which rider it belongs
                    // to. An unknown name prints that and changes nothing.
                    int rider = 1;
                    if (command == "press") {
                        ui::Control* control = fp->findChild(line.words[1]);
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
                                run.m.btERGSIM[rider - 1] ? run.m.btERGSIM[rider - 1] : fp->findChild("pQuick"));
                        else if (command == "mode")
                            run.changeModeSwitch(rider, run.m.btSetupChangeMode[rider - 1]);
                        else
                            run.scopeSwitch(rider, run.m.btSetupScopeMode[rider - 1]);
                    }
                    // Once the writes are settled, prints the ride's current watt target ("-"
                    // without a ride) and the WattInfo header of that rider's grid.
                    settle();
                    const TRiderGrid& grid = rider == 1 ? run.riderGrid1 : run.riderGrid2;
                    auto pressed = run.ride(rider);
                    print(command + " " + line.words[1] + ": rider " + std::to_string(rider) +
                          " target " + (pressed ? std::to_string(pressed->getCurrentWattExt()) : std::string("-")) +
                          " info \"" + grid.header(TRiderGrid::Header::WattInfo) + "\"");
                    continue;
                }
                // A sample line feeds the ride of its own rider and is dropped when that ride is
                // missing, not started or paused.
                const int r = line.rider;
                auto ride = run.ride(r);
                if (!ride || !ride->isStarted || ride->isPause) continue;
                const TDateTime now = core::Clock::now();
                ridescript::addSample(*ride, command, line.words[1], now, lastSpeed[r - 1], line.lineNo);
                // Values are merged at most once per combineBecauseOfTimeRatio script milliseconds
                // per rider; samples in between are only collected.
                if (line.ms - lastMerge[r - 1] < TTrainingValueList::combineBecauseOfTimeRatio) continue;
                ride->combineValues(false, 4 + r);
                lastMerge[r - 1] = line.ms;
                run.lastTrainingValueCombinationX = now;
                run.doTrainingRefresh = true;
                // At most one journal append per rider per 60000 script ms, and only while
                // journals are on.
                if (line.ms - lastJournal[r - 1] >= 60000 && run.doWriteCrashFile) {
                    ride->appendToCrashFile(run.getWorkoutInfo().get());
                    lastJournal[r - 1] = line.ms;
                }
            }
            // After the lines, the clock moves to the tick time for the timers.
            clock.set(kStart + static_cast<double>(nowMs) / core::kMSecsPerDay);
            if (!fp) continue;
            WorkoutRun& run = *rp;
            const TDateTime now = core::Clock::now();
            const bool running = run.form.exerciseTimerEnabled;
            if (running) run.timerTimer(nullptr);
            // True only on the tick where timerTimer turned the workout timer off.
            const bool finished = running && !run.form.exerciseTimerEnabled;
            if (run.form.playerTimerEnabled) run.form.media.playerTimerTimer(nullptr);
            mediaEvents();
            // The ride display's steps of the run, and the tool tick's end of the next-info box.
            fp->rideDisplay.stepStartRamp(now);
            if (fp->showNextInfoTTL > 0 && now > fp->showNextInfoTTL) {
                if (run.c.mNextInfo) run.c.mNextInfo->visible = false;
                fp->showNextInfoTTL = 0;
            }
            settle();
            // A leg line is printed only when the position changed and this tick did not end the
            // workout.
            if (!finished && seq >= 0 && (seq != run.curSeqNr || loop != run.curLoopNr || leg != run.curLegNr))
                print("leg " + position(run.curSeqNr, run.curLoopNr, run.curLegNr) + " " + targetText(run.ride(1)));
            // Announcements print when the box becomes shown, with its lines joined by " / ".
            if (!announced && fp->showNextInfoTTL > 0 && run.c.mNextInfoT) {
                std::string text;
                for (const std::string& l : run.c.mNextInfoT->lines) text += (text.empty() ? "" : " / ") + l;
                print("announce " + text);
            }
            if (!alarmed && run.playedAlarm) print("alarm");
            journalEvents();
            if (finished) print("finishExercise");
            dialogueEvents();
            flushEvents();
        }
    } catch (const ridescript::ScriptError& e) {
        err << "pdztool run: " << e.what() << "\n";
        return pdztool::kFailed;
    }
    // The loop hit limitMs while the workout timer still ran.
    if (rp && rp->form.exerciseTimerEnabled) print("the workout did not end");

    // The service stops and the global queue and service are cleared first. Then the window's
    // trainer slot and rides are detached, and the trainer is released before the manager that
    // owns the simulator.
    service->terminate();
    setBluetoothLEService(nullptr);
    setBleQueue(nullptr);
    if (fp) {
        fp->sensorIntake.trainer1BLEDevice.store(nullptr);
        rp->trainingRider1Set = false;
        rp->trainingRider2Set = false;
        rp->trainingRider1.store(nullptr);
        rp->trainingRider2.store(nullptr);
    }
    trainer.reset();
    manager.reset();
    // The log capture is switched back off, so later commands in the same process do not collect
    // lines.
    mlog::connectionsMemoCapture = false;
    mlog::connectionsInfoLevel = 0;
    return pdztool::kOk;
}

// Evaluated at static initialization, so the run command is registered before pdztool dispatches
// any command.
const bool registered = pdztool::registerCommand({"run", kUsage, runRun});

}  // namespace
