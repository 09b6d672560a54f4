// pdztool course step FILE.gpx [--mode time|distance] [--ratio N] [--trainer erg|slope]
//                              [--speeds FILE]
// Steps a course once per second on the headless main window with its own clock: rider 1 with
// the given course ratio, a simulated trainer in rider 1's slot (starting in power mode with
// erg, in slope mode with slope) and, in distance mode, a speed in km/h per second from FILE
// (one number a line; 25 km/h without a file, the last line's speed after its end). Prints
// per step what changed: current point and zoom index, markers with their icon suffix, the
// slope values the trainer applied, the queued label texts, time corrections (applied to the
// planned clock) and pause requests. The resistance ramp of the display tick runs after each step.

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/FileUtils.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/PerformanceInfo.h"
#include "mainform/courses/Courses.h"
#include "mainform/courses/GpxRepair.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "model/SpeedCalculator.h"
#include "model/UpdateLists.h"
#include "platform/ble/Simulator.h"
#include "platform/ble/sim/Devices.h"
#include "ride/RideTime.h"
#include "ride/Training.h"
#include "sensors/BluetoothLEService.h"
#include "sensors/BluetoothLETrainer.h"
#include "sensors/MyBluetoothManager.h"
#include "tools/pdztool/Command.h"
#include "ui/App.h"

namespace {

// Printed on every argument error and used as the registered help text.
constexpr const char* kUsage =
    "course step FILE.gpx [--mode time|distance] [--ratio N] [--trainer erg|slope] [--speeds FILE]";
// A fixed start for the fake clock, so a run does not depend on the wall clock.
constexpr TDateTime kStart = 45000.5;

// When distance is false the course runs in time mode. When erg is true the trainer starts in
// power mode. ratio is handed to the ride's gpxRatio unchanged.
struct StepArgs {
    std::string file;
    bool distance = false;
    std::int32_t ratio = 100;
    bool erg = true;
    std::string speeds;
};

// --mode and --trainer take their value only if it is one of the allowed words, so "--mode fast"
// ends in the usage message. The first argument not starting with "--" is the file; even a lone
// "-" counts as one.
bool parseArgs(const std::vector<std::string>& args, StepArgs& o, std::ostream& err) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--mode" && hasValue && (args[i + 1] == "time" || args[i + 1] == "distance")) {
            o.distance = args[++i] == "distance";
        } else if (a == "--ratio" && hasValue) {
            if (!core::tryStrToInt(args[++i], o.ratio)) {
                err << "pdztool course step: --ratio needs a whole number\n";
                return false;
            }
        } else if (a == "--trainer" && hasValue && (args[i + 1] == "erg" || args[i + 1] == "slope")) {
            o.erg = args[++i] == "erg";
        } else if (a == "--speeds" && hasValue) {
            o.speeds = args[++i];
        } else if (o.file.empty() && a.rfind("--", 0) != 0) {
            o.file = a;
        } else {
            err << "usage: pdztool " << kUsage << "\n";
            return false;
        }
    }
    if (o.file.empty()) {
        err << "usage: pdztool " << kUsage << "\n";
        return false;
    }
    return true;
}

// What the sensor layer asks of the main window; the course step needs none of the intake.
class StepBleForm : public TBleMainForm {
public:
    void processBLECharacteristicRead(TDateTime, const std::string&, const std::string&, const std::string&,
                                      const std::string&, const std::string&, const ble::Bytes&, bool) override {}
    // This is a no-op because the loop below calls the course stepper itself once per second.
    void setCurrentGPXStep(TDateTime) override {}
    void processNewDevice(const std::string&, const std::string&, int) override {}
    void checkLastCon(TDateTime, const std::string&) override {}
    void showInfo(const std::string&, int) override {}
    // The sensor layer gets empty write targets, no label list and no performance info from this
    // form.
    std::array<std::shared_ptr<TMyBluetoothLE>, 4> writeTargets() override { return {}; }
    bool connectionsPageShown() override { return false; }
    bool hasKnownDevice(TDeviceType, const std::string&, bool) override { return false; }
    TUpdateLabelList* updateLabelList() override { return nullptr; }
    TPerformanceInfo* performanceInfo() override { return nullptr; }
    std::string controlText(const ui::Control*) override { return {}; }
    bool isChecked(const ui::Control*) override { return false; }
    ui::Control* connectionsStatusLabel() override { return nullptr; }
    ui::Control* reconnectSomeButton() override { return nullptr; }
};

std::string fixed(double value, int decimals) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(decimals) << value;
    return s.str();
}

int runCourseStep(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    StepArgs o;
    if (!parseArgs(args, o, err)) return pdztool::kUsage;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(o.file, ec)) {
        err << "pdztool course step: " << o.file << " not found\n";
        return pdztool::kNotFound;
    }
    // The speeds file holds one number per line in the file format settings. CR line ends are
    // trimmed, and blank lines and lines starting with '#' are skipped. Any other unreadable line
    // stops the command.
    std::vector<double> speeds;
    if (!o.speeds.empty()) {
        std::ifstream in(o.speeds);
        if (!in) {
            err << "pdztool course step: " << o.speeds << " not found\n";
            return pdztool::kNotFound;
        }
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty() || line[0] == '#') continue;
            double v = 0;
            if (!core::tryStrToFloat(line, v, core::fileFormatSettings())) {
                err << "pdztool course step: not a speed: " << line << "\n";
                return pdztool::kFailed;
            }
            speeds.push_back(v);
        }
    }

    // From here on the program's clock is this fake clock, which the loop advances by exactly 1000
    // ms per step. Connection log lines are captured in memory, and lines left over from before
    // are drained first.
    core::FakeClock clock(kStart);
    mlog::connectionsInfoLevel = 1;
    mlog::connectionsMemoCapture = true;
    mlog::drainConnectionsMemoLines();
    // The UI app is reset and this thread is attached as its UI thread before the form is built.
    // The app is reset again at the end.
    ui::App::instance().reset();
    ui::App::instance().attachUiThread();
    // The form gets its own performance info and label list, so the label texts queued in each
    // step can be drained and printed.
    auto form = std::make_unique<TPedalzonF>();
    form->performanceInfo = std::make_unique<TPerformanceInfo>();
    form->updateLabelList = std::make_unique<TUpdateLabelList>();
    WorkoutRun& run = form->workoutRun;

    TMySpeedCalculator speed;
    // A fixed rider for reading the course: on the scale used by the course command that is 75.0
    // kg, road, with an ftp of 250.
    speed.setRider(750, 0, true, false, false, 250);
    speed.setGradeHeight(0, 0);
    auto exercise = std::make_shared<TExercise>();
    auto* seq = new TSequence();
    exercise->sequenceList.add(seq);
    seq->legList.add(new TLeg());
    seq->gpxFilename = o.file;
    // Both a failed read and a read that leaves no segments end the command before anything is
    // published.
    if (!seq->readGPX(0, 0, true, &speed, "Road", false, 0) || !seq->gpxList || seq->gpxList->count() == 0) {
        err << "pdztool course step: " << o.file << " holds no course\n";
        return pdztool::kFailed;
    }
    form->workoutLibrary.exercise = exercise;
    // After the course is published, the run state is set to the start of the course. Setting the
    // zoom index to -1 makes the first step that sets a real index print a point line.
    Courses::publishCourseSeq(*form, exercise, seq);
    // useOfGPXData is 1 in distance mode and 0 in time mode.
    run.useOfGPXData = o.distance ? 1 : 0;
    run.curGpxData = 0;
    run.curGpxData2 = 0;
    run.curGpxGradient = -1000;
    run.curGPXZoomIndex = -1;

    // The simulated trainer in manual time; its queue is worked off after each step.
    auto owned = std::make_unique<ble::Simulator>();
    ble::Simulator* sim = owned.get();
    // Every command line the simulated trainer logs is appended to commands. This happens under
    // commandsMutex, which the loop also takes when it reads and clears the list.
    sim->addPeripheral(std::make_unique<ble::sim::FitnessMachineTrainer>(ble::sim::kTrainerId, "SIM Trainer"));
    std::mutex commandsMutex;
    std::vector<std::string> commands;
    sim->setCommandLog([&](const std::string& line) {
        std::lock_guard lock(commandsMutex);
        commands.push_back(line);
    });
    // The global queue and service are installed before the manager starts. They are unset again,
    // together with the service, near the end.
    auto queue = std::make_shared<TBluetoothLEValueList>();
    setBleQueue(queue);
    StepBleForm bleForm;
    auto manager = std::make_unique<TMyBluetoothManager>(&bleForm, std::move(owned));
    manager->init();
    manager->enableLE();
    auto service = std::make_shared<TBluetoothLEService>(&bleForm);
    setBluetoothLEService(service);
    // Only the fitness machine entry is put in the device type list before discovery starts.
    manager->withLists([](TBleManagerLists& l) {
        using namespace ble::sim::uuids;
        l.bluetoothLEDeviceTypeList = {ble::Uuid(), u16(kFitnessMachine)};
    });
    manager->startDiscovery(ble::Uuid());
    sim->flush();
    // settle alternates draining the service queue and flushing the simulator until the queue is
    // empty, for at most 20 rounds. This way, work that a flush puts back on the queue is also
    // handled.
    const auto settle = [&] {
        for (int i = 0; i < 20; ++i) {
            service->drainQueue();
            sim->flush();
            if (queue->count() == 0) break;
        }
    };
    // The trainer is bound to the simulated peripheral's id and uses the standard protocol.
    auto trainer = std::make_shared<TBluetoothLETrainer>(manager.get(), ble::sim::kTrainerId, nullptr, &bleForm,
                                                         TProvider::STANDARD);
    trainer->riderWeight = 750;
    // Without found control characteristics nothing could be sent, so the command stops here.
    if (!trainer->GetServiceAndCharacteristics()) {
        err << "pdztool course step: the simulated trainer offers no control\n";
        return pdztool::kFailed;
    }
    trainer->init();
    // Initialisation is marked as finished by hand, and then its queued writes are worked off.
    trainer->finishedInitialisation = true;
    settle();
    trainer->inWattMode = o.erg;
    form->sensorIntake.trainer1BLEDevice.store(trainer);
    {
        std::lock_guard lock(commandsMutex);
        commands.clear();
    }
    // Rider 1's training gets the course ratio from --ratio and starts at the fake clock's start
    // time.
    auto ride = std::make_shared<TTraining>("r", "Rider 1", "", "", "", "", "", 190, 250, 750, 1800, nullptr, true,
                                            nullptr);
    ride->gpxRatio = o.ratio;
    ride->start(core::Clock::now(), false);
    run.trainingRider1.store(ride);
    run.trainingRider1Set = true;

    const TGPXList& list = *seq->gpxList;
    double total = 0;
    // The loop runs until the rider passes the course total. In distance mode that is the sum of
    // segment distances; in time mode it is the sum of segment seconds. Three segments of 60 s end
    // time mode after 180 steps.
    for (const TGPXData* p : list) total += o.distance ? p->dist : p->sec;
    Courses& mk = *form->rideDisplay.courses;
    std::int64_t second = 0;
    double distance = 0;
    double planned = 0;
    // Ten days of seconds cap the loop, e.g. when every speed in the file is 0 and the distance
    // never grows.
    const std::int64_t limit = 10LL * 24 * 3600;
    while (second < limit && (o.distance ? distance : static_cast<double>(second)) < total) {
        std::vector<std::string> line;
        // The zoom index is remembered before the course step, so a point line is printed only
        // when that step changed it.
        const std::int32_t zoom = run.curGPXZoomIndex;
        mk.setCurrentGPXStep();
        if (run.curGPXZoomIndex != zoom)
            line.push_back("point " + std::to_string(run.curGPXZoomIndex) + " zoom " +
                           fixed(run.curGpxZoomIndexDistance, 1));
        // exchange(false) reads and clears each changed flag, so a marker is printed only in the
        // step that moved it.
        if (mk.curGPXChanged.exchange(false))
            line.push_back("marker " + fixed(mk.curGpxLat, 6) + "," + fixed(mk.curGpxLon, 6) + " \"" +
                           gpxDirSuffix(mk.gpxDir) + "\"");
        if (mk.curGPX2Changed.exchange(false))
            line.push_back("marker2 " + fixed(mk.curGpx2Lat, 6) + "," + fixed(mk.curGpx2Lon, 6) + " \"" +
                           gpxDirSuffix(mk.gpxDir2) + "\"");
        // The ramp runs before settle, so the trainer commands it causes are already in commands
        // when they are collected just below.
        form->rideDisplay.stepStartRamp(core::Clock::now());
        settle();
        {
            std::lock_guard lock(commandsMutex);
            for (const std::string& c : commands) line.push_back("trainer " + c);
            commands.clear();
        }
        // A label without a control element prints "?" as its name.
        for (const TUpdateLabel& e : form->updateLabelList->drain())
            line.push_back((e.controlElement ? e.controlElement->name : std::string("?")) + " \"" + e.text + "\"");
        if (run.riderGrid1.hasRow1Changes.exchange(false))
            line.push_back("cell \"" + run.riderGrid1.getCellText(0, 1) + "\" info \"" +
                           run.riderGrid1.header(TRiderGrid::Header::WattInfo) + "\"");
        // The tick hands a correction to the workout clock as a time step.
        if (run.nextTimeDiffSet) {
            line.push_back("correction " + fixed(run.nextTimeDiff, 0));
            // A correction is also added to the planned duration. For example, -5 at second 10
            // leaves planned at 6 while real time is 11 after the step.
            planned += run.nextTimeDiff;
        }
        // Both flags are cleared in every step, so each correction or pause request is reported
        // exactly once.
        run.nextTimeDiffSet = false;
        if (run.autoPauseEnter) line.push_back("pause request");
        run.autoPauseEnter = false;
        // Seconds in which nothing changed print no line.
        if (!line.empty()) {
            out << std::setw(6) << second;
            for (const std::string& part : line) out << " | " << part;
            out << "\n";
        }
        // The next second: the rider's speed and the clocks.
        const double kmh = speeds.empty() ? 25.0
                                          : speeds[std::min(static_cast<std::size_t>(second), speeds.size() - 1)];
        distance += kmh / 3.6;
        ride->distanceInSeq = distance;
        {
            std::lock_guard lock(run.ratioListMutex);
            // The display tick empties the lists; here they keep the last four seconds.
            run.speedRatioList.addValue(kmh > 0 ? 1.0 : -1.0);
            run.wattRatioList.addValue(kmh > 0 ? 150 : 0);
            while (run.speedRatioList.count() > 4) run.speedRatioList.deleteAt(0);
            while (run.wattRatioList.count() > 4) run.wattRatioList.deleteAt(0);
        }
        // The second counter, the clock and the three durations advance together after the step,
        // so the next iteration sees one more second on each.
        ++second;
        clock.advanceMs(1000);
        run.exerciseDurationGoneReal = static_cast<double>(second);
        planned += 1;
        run.exerciseDurationGonePlanned = planned;
        run.legDurationGone = static_cast<double>(second);
    }
    // This is the number of steps taken.
    out << "end after " << second << " s\n";
    // Teardown mirrors setup. The trainer is detached from the form and rider 1 is cleared before
    // the objects are released. Each global is unset before its object is reset.
    settle();
    form->sensorIntake.trainer1BLEDevice.store(nullptr);
    run.trainingRider1Set = false;
    run.trainingRider1.store(nullptr);
    trainer.reset();
    setBluetoothLEService(nullptr);
    service.reset();
    setBleQueue(nullptr);
    queue.reset();
    manager.reset();
    form.reset();
    ui::App::instance().reset();
    mlog::connectionsMemoCapture = false;
    return pdztool::kOk;
}

// Registered under a two-word name with the same usage text as the parse errors.
const bool registered = pdztool::registerCommand({"course step", kUsage, runCourseStep});

constexpr const char* kRepairUsage = "course repair FILE [--elevation OTHER]";

// Both repair tools without dialogs: the time repair, or with --elevation the elevation copy
// from OTHER into FILE.
int runCourseRepair(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // One file and an optional --elevation with its value are accepted; any other argument is a
    // usage error.
    std::string file;
    std::string other;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--elevation" && i + 1 < args.size()) {
            other = args[++i];
        } else if (file.empty() && args[i].rfind("--", 0) != 0) {
            file = args[i];
        } else {
            err << "usage: pdztool " << kRepairUsage << "\n";
            return pdztool::kUsage;
        }
    }
    if (file.empty()) {
        err << "usage: pdztool " << kRepairUsage << "\n";
        return pdztool::kUsage;
    }
    // Either repair returns the path it wrote. Any std::exception from them is reported together
    // with the file and gives kFailed.
    try {
        const std::string written = other.empty() ? mainform::course::repairGpxTimes(file)
                                                  : mainform::course::copyGpxElevation(file, other);
        out << "written " << written << "\n";
        return pdztool::kOk;
    } catch (const std::exception& e) {
        err << "pdztool course repair: " << file << ": " << e.what() << "\n";
        return pdztool::kFailed;
    }
}

const bool registeredRepair = pdztool::registerCommand({"course repair", kRepairUsage, runCourseRepair});

}  // namespace
