// pdztool intake replay CAPTURE [--logs]
// Replays captured sensor notifications through the main window's sensor intake, headless,
// with its own clock. The capture's lines:
//   rider<n> ftp W hrmax B sport S     the rider's profile (n 1 or 2)
//   slot NAME KIND                     a real sensor object over the simulator in a slot
//   <ms> start|pause|stop <n>          the rider's ride (start also resumes a paused one)
//   <ms> NAME UUID HEX                 one notification of the slot's sensor
// NAME is a slot of the form (bpm1, rpm2, rpm1II, power1, power2II, trainer1, ...), KIND one of
// hr, csc, power, halfpower, indoorbike, rower, treadmill, core, smo2, di2, click. A power
// slot of kind indoorbike reads the power of a trainer put in the rider's trainer slot.
// After each line: the changed grid cells (column, row, text, colour, value), column flags,
// headers, balance, ride sums, the shown tab, the gear-step requests and the queued labels;
// with --logs the log lines.

#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "mainform/shell/PedalzonBleForm.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "model/RiderDetails.h"
#include "model/RiderGrid.h"
#include "model/UpdateLists.h"
#include "platform/ble/Simulator.h"
#include "platform/ble/sim/Devices.h"
#include "ride/Training.h"
#include "ride/WorkoutInfo.h"
#include "sensors/BluetoothLEHeartbeat.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLERPM.h"
#include "sensors/BluetoothLEService.h"
#include "sensors/BluetoothLETrainer.h"
#include "sensors/Device.h"
#include "sensors/MyBluetoothManager.h"
#include "tools/pdztool/Command.h"
#include "ui/App.h"

namespace {

// Shared between the usage messages and the registered help line.
constexpr const char* kUsage = "intake replay CAPTURE [--logs]";
// The fake clock's fixed starting TDateTime; each event's milliseconds are added to it, so a
// replay runs the same way whenever it is run.
constexpr TDateTime kStart = 45000.5;

namespace sim = ble::sim;

// A separate type so runIntakeReplay can report capture errors while letting other exceptions
// through.
struct CaptureError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(std::size_t lineNo, const std::string& what) {
    throw CaptureError("line " + std::to_string(lineNo) + ": " + what);
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    // Everything from the first '#' on is a comment; a line holding only a comment or blanks
    // yields no words and is skipped.
    std::istringstream in(line.substr(0, line.find('#')));
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Parsed into 32 bits, so a time or value outside the int32 range fails as not a number.
std::int64_t number(const std::string& word, std::size_t lineNo) {
    std::int32_t v = 0;
    if (!core::tryStrToInt(word, v)) fail(lineNo, "not a number: " + word);
    return v;
}

// Turns digit pairs into bytes, "0A1f" giving {0x0A, 0x1F}; "-" stands for an empty payload, and
// an odd length or a non-hex digit fails with the line number.
ble::Bytes hexBytes(const std::string& text, std::size_t lineNo) {
    ble::Bytes bytes;
    if (text == "-") return bytes;
    if (text.size() % 2 != 0) fail(lineNo, "odd number of hex digits: " + text);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i])) || !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
            fail(lineNo, "not hex: " + text);
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// The slot families and the kinds each takes.
enum class Family { Bpm, Rpm, Power, Trainer };

struct SlotName {
    Family family;
    int rider;
    // Only rpm and power slots accept the "II" suffix.
    bool second;  // the "II" slots
};

// Matches the family by prefix, then accepts only rider 1 or 2 with an optional "II". "rpm2II"
// gives {Rpm, 2, true}; "bpm1II" and "trainer3" are rejected, and a word that matches no prefix
// returns false.
bool parseSlotName(const std::string& name, SlotName& slot) {
    static const std::pair<const char*, Family> prefixes[] = {
        {"bpm", Family::Bpm}, {"rpm", Family::Rpm}, {"power", Family::Power}, {"trainer", Family::Trainer}};
    for (const auto& [prefix, family] : prefixes) {
        const std::string p = prefix;
        if (name.rfind(p, 0) != 0) continue;
        const std::string rest = name.substr(p.size());
        const bool canBeSecond = family == Family::Rpm || family == Family::Power;
        if (rest == "1" || rest == "2") {
            slot = {family, rest == "1" ? 1 : 2, false};
            return true;
        }
        if (canBeSecond && (rest == "1II" || rest == "2II")) {
            slot = {family, rest[0] == '1' ? 1 : 2, true};
            return true;
        }
    }
    return false;
}

// Limits the kinds a family accepts; indoorbike is the one kind allowed in both the power and the
// trainer family.
bool kindFits(Family family, const std::string& kind) {
    switch (family) {
        case Family::Bpm: return kind == "hr";
        case Family::Rpm: return kind == "csc" || kind == "core" || kind == "smo2" || kind == "di2" || kind == "click";
        case Family::Power:
            return kind == "power" || kind == "halfpower" || kind == "indoorbike" || kind == "rower" || kind == "treadmill";
        case Family::Trainer: return kind == "indoorbike" || kind == "treadmill";
    }
    return false;
}

// Makes the simulated peripheral for a kind under the slot's address. The heart-rate name ends
// with the address's last two characters, so "...:01" gives "SIM HRM 01". halfpower shares the
// power meter, rower shares the fitness-machine trainer, and every kind not tested earlier gets a
// click remote; readCapture lets only "click" reach that line.
std::unique_ptr<sim::Peripheral> peripheralFor(const std::string& kind, const std::string& id) {
    if (kind == "hr") return std::make_unique<sim::HeartRateStrap>(id, "SIM HRM " + id.substr(id.size() - 2));
    if (kind == "csc") return std::make_unique<sim::SpeedCadenceSensor>(id, "SIM CSC");
    if (kind == "power" || kind == "halfpower") return std::make_unique<sim::PowerMeter>(id, "SIM Power");
    if (kind == "indoorbike" || kind == "rower") return std::make_unique<sim::FitnessMachineTrainer>(id, "SIM Trainer");
    if (kind == "treadmill") return std::make_unique<sim::Treadmill>(id, "SIM Treadmill");
    if (kind == "core") return std::make_unique<sim::CoreTemperatureSensor>(id, "SIM CORE");
    if (kind == "smo2")
        return std::make_unique<sim::MuscleOxygenSensor>(id, "SIM SmO2", sim::MuscleOxygenSensor::Form::Float);
    if (kind == "di2") return std::make_unique<sim::GearShiftUnit>(id, "SIM Di2");
    return std::make_unique<sim::ClickRemote>(id, "SIM Click");
}

// Profile values used for a rider the capture gives no rider line for.
struct RiderLine {
    std::int32_t ftp = 250;
    std::int32_t hrmax = 190;
    std::string sport = "Road";
};

struct SlotLine {
    std::string name;
    SlotName slot;
    std::string kind;
    // The simulated address made by readCapture; it links the peripheral, the sensor object and
    // each notification.
    std::string id;
};

struct EventLine {
    std::size_t lineNo = 0;
    std::int64_t ms = 0;
    std::vector<std::string> words;  // after the time
    std::string text;                // the line as written
};

struct Capture {
    RiderLine riders[2];
    bool riderSet[2] = {false, false};
    std::vector<SlotLine> slots;
    std::vector<EventLine> events;
};

// Checks the whole capture before anything is replayed, so a bad line fails at once with its line
// number. Slot lines and rider lines may appear anywhere, but a notification may name only a slot
// declared on an earlier line.
Capture readCapture(std::istream& in) {
    Capture c;
    std::size_t lineNo = 0;
    std::int64_t last = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        // Drops the carriage return of CRLF files, which are opened in binary mode.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> w = words(line);
        if (w.empty()) continue;
        if (w[0] == "rider1" || w[0] == "rider2") {
            const int n = w[0] == "rider1" ? 0 : 1;
            RiderLine& r = c.riders[n];
            // The keyword plus pairs makes an odd count: "rider1 ftp 300 hrmax 185" has five
            // words.
            if (w.size() % 2 != 1) fail(lineNo, "a rider line takes pairs of word and value");
            for (std::size_t i = 1; i + 1 < w.size(); i += 2) {
                if (w[i] == "ftp")
                    r.ftp = static_cast<std::int32_t>(number(w[i + 1], lineNo));
                else if (w[i] == "hrmax")
                    r.hrmax = static_cast<std::int32_t>(number(w[i + 1], lineNo));
                else if (w[i] == "sport")
                    r.sport = w[i + 1];
                else
                    fail(lineNo, "unknown rider value: " + w[i]);
            }
            c.riderSet[n] = true;
        } else if (w[0] == "slot") {
            if (w.size() != 3) fail(lineNo, "slot needs a name and a kind");
            SlotLine s;
            s.name = w[1];
            s.kind = w[2];
            if (!parseSlotName(s.name, s.slot)) fail(lineNo, "unknown slot: " + s.name);
            if (!kindFits(s.slot.family, s.kind)) fail(lineNo, "slot " + s.name + " cannot take " + s.kind);
            for (const SlotLine& other : c.slots)
                if (other.name == s.name) fail(lineNo, "slot " + s.name + " given twice");
            // The address ends in the slot's 1-based position in two uppercase hex digits, so the
            // third slot gets "5A:17:00:00:01:03" and the sixteenth "...:10".
            std::ostringstream id;
            id << "5A:17:00:00:01:" << std::uppercase << std::hex << std::setw(2) << std::setfill('0')
               << c.slots.size() + 1;
            s.id = id.str();
            c.slots.push_back(s);
        } else {
            EventLine e;
            e.lineNo = lineNo;
            e.ms = number(w[0], lineNo);
            // Times must not fall; equal times are allowed and replay in file order.
            if (e.ms < last) fail(lineNo, "the time goes back: " + w[0]);
            last = e.ms;
            e.words.assign(w.begin() + 1, w.end());
            if (e.words.empty()) fail(lineNo, "a time needs a command");
            const std::string& command = e.words[0];
            if (command == "start" || command == "pause" || command == "stop") {
                if (e.words.size() != 2 || (e.words[1] != "1" && e.words[1] != "2"))
                    fail(lineNo, command + " needs the rider 1 or 2");
            } else {
                bool known = false;
                for (const SlotLine& s : c.slots) known = known || s.name == command;
                if (!known) fail(lineNo, "unknown slot or command: " + command);
                if (e.words.size() != 3) fail(lineNo, "a notification needs the slot, the UUID and the bytes");
                // Called only to reject bad hex now; the bytes are parsed again when the event is
                // replayed.
                hexBytes(e.words[2], lineNo);
            }
            std::string text;
            // The echoed text is rebuilt from the words, so comments are dropped and runs of
            // spaces become one.
            for (const std::string& x : w) text += (text.empty() ? "" : " ") + x;
            e.text = text;
            c.events.push_back(std::move(e));
        }
    }
    return c;
}

// Eight uppercase hex digits with no "#", zero-padded.
std::string hex8(TAlphaColor color) {
    std::ostringstream s;
    s << std::uppercase << std::hex << std::setw(8) << std::setfill('0') << color;
    return s.str();
}

// What the replay last printed of one rider, to print only changes.
struct RiderView {
    // The last printed grid, indexed by column, then row; it is empty until the baseline snapshot
    // is taken.
    std::vector<std::vector<TRiderGridCell>> cells;
    std::string flags;
    std::array<std::string, 4> headers;
    std::int32_t balance = 0;
    std::string ride;
};

// Names of the set column flags joined by spaces, or "-" when none is set, so "no flags" still
// prints as a change.
std::string flagsOf(const TRiderGrid& g) {
    std::string s;
    const std::pair<const char*, bool> flags[] = {{"watt", g.hasWatt},     {"rpm", g.hasRPM},
                                                  {"bpm", g.hasBPM},       {"speed", g.hasSpeed},
                                                  {"coreOrSmo2", g.hasCoreOrSmo2}, {"balance", g.hasBalance}};
    for (const auto& [name, on] : flags)
        if (on) s += (s.empty() ? "" : " ") + std::string(name);
    return s.empty() ? "-" : s;
}

// Empty when the rider has no ride. Otherwise reads under the ride's lock the state and, when a
// lap is current, each count/sum pair of that lap and the distance with one decimal.
std::string rideSums(const std::shared_ptr<TTraining>& ride) {
    if (!ride) return {};
    auto guard = ride->lock();
    std::ostringstream s;
    s << (ride->isPause ? "paused" : ride->isStarted ? "running" : "stopped");
    if (const TLap* lap = ride->currentLap) {
        s << " lap watt " << lap->wattCount << "/" << lap->watt << " rpm " << lap->rpmCount << "/" << lap->rpm
          << " bpm " << lap->bpmCount << "/" << lap->bpm << " balance " << lap->balanceCount << "/" << lap->balance
          << " core " << lap->coreCount << "/" << lap->core << " smo2 " << lap->smo2Count << "/" << lap->smo2
          << " distance " << std::fixed << std::setprecision(1) << lap->distance;
    }
    return s.str();
}

// Builds a headless main window with both riders and one sensor object per slot, feeds each
// capture event to the sensor intake or the rider's ride at its fake time, and after each event
// prints what changed on screen since the last print.
class Replay {
public:
    Replay(const Capture& capture, bool logs, std::ostream& out) : capture_(capture), logs_(logs), out_(out) {}

    int run(std::ostream& err);

private:
    WorkoutRun& workout() { return form_->workoutRun; }
    void printChanges();
    void event(const EventLine& e);
    // Rider 1 gives the first ride; any other number gives the second.
    std::shared_ptr<TTraining> ride(int rider) {
        return (rider == 1 ? workout().trainingRider1 : workout().trainingRider2).load();
    }

    const Capture& capture_;
    bool logs_;
    std::ostream& out_;
    std::unique_ptr<TPedalzonF> form_;
    TRider riders_[2];
    RiderView views_[2];
    std::map<std::string, std::string> slotIds_;
    int tab_ = -1;
    std::string requests_;
};

// Runs the queued UI messages first so the grids show the updates posted by the last event. Each
// rider's cells, flags, headers, balance and ride sums are compared with its RiderView, and only
// differences are printed before the view is updated.
void Replay::printChanges() {
    ui::App::instance().processMessages();
    for (int n = 1; n <= 2; ++n) {
        TRiderGrid& g = n == 1 ? workout().riderGrid1 : workout().riderGrid2;
        RiderView& v = views_[n - 1];
        const std::string r = "  rider" + std::to_string(n) + " ";
        const auto cells = g.snapshot();
        for (std::size_t col = 0; col < cells.size(); ++col)
            for (std::size_t row = 0; row < cells[col].size(); ++row) {
                const TRiderGridCell& c = cells[col][row];
                const TRiderGridCell* before = v.cells.empty() ? nullptr : &v.cells[col][row];
                if (before && before->textX == c.textX && before->color == c.color && before->value == c.value)
                    continue;
                // With no earlier view, blank cells (empty text and value -1) are left out.
                if (!before && c.textX.empty() && c.value == -1) continue;
                out_ << r << "cell " << col << " " << row << " \"" << c.textX << "\" " << hex8(c.color) << " "
                     << c.value << "\n";
            }
        v.cells = cells;
        const std::string flags = flagsOf(g);
        if (flags != v.flags) out_ << r << "flags " << flags << "\n";
        v.flags = flags;
        static const std::pair<TRiderGrid::Header, const char*> headers[] = {
            {TRiderGrid::Header::Watt, "watt"},
            {TRiderGrid::Header::WattInfo, "wattInfo"},
            {TRiderGrid::Header::Speed, "speed"},
            {TRiderGrid::Header::Rider, "rider"}};
        for (std::size_t i = 0; i < 4; ++i) {
            const std::string text = g.header(headers[i].first);
            if (text != v.headers[i]) out_ << r << "header " << headers[i].second << " \"" << text << "\"\n";
            v.headers[i] = text;
        }
        if (g.balanceValue != v.balance) out_ << r << "balance " << g.balanceValue << "\n";
        v.balance = g.balanceValue;
        const std::string sums = rideSums(ride(n));
        // An empty sum, when there is no ride, is not printed but is still stored, so a ride
        // started later prints in full.
        if (sums != v.ride && !sums.empty()) out_ << r << "ride " << sums << "\n";
        v.ride = sums;
    }
    if (form_->TabControl && form_->TabControl->tabIndex() != tab_) {
        tab_ = form_->TabControl->tabIndex();
        out_ << "  tab " << tab_ << "\n";
    }
    const RideDisplay& d = form_->rideDisplay;
    std::string requests;
    const std::pair<const char*, bool> shifts[] = {{"up1", d.doZwiftClickActionUp1},
                                                   {"down1", d.doZwiftClickActionDown1},
                                                   {"up2", d.doZwiftClickActionUp2},
                                                   {"down2", d.doZwiftClickActionDown2}};
    for (const auto& [name, on] : shifts)
        if (on) requests += (requests.empty() ? "" : " ") + std::string(name);
    if (requests != requests_) out_ << "  shift " << (requests.empty() ? "-" : requests) << "\n";
    requests_ = requests;
    // The queued labels are drained, so each one prints once; "?" stands for a label without a
    // control.
    for (const TUpdateLabel& l : form_->updateLabelList->drain()) {
        out_ << "  label " << (l.controlElement ? l.controlElement->name : std::string("?")) << " \"" << l.text
             << "\"";
        if (l.setColor) out_ << " " << hex8(l.color);
        out_ << "\n";
    }
    // Log lines are drained even without --logs so they cannot pile up and appear later.
    for (const std::string& line : mlog::drainConnectionsMemoLines())
        if (logs_) out_ << "  log " << line << "\n";
    for (const std::string& line : mlog::drainMemoLines())
        if (logs_) out_ << "  log " << line << "\n";
}

void Replay::event(const EventLine& e) {
    const std::string& command = e.words[0];
    if (command == "start" || command == "pause" || command == "stop") {
        const int n = e.words[1] == "1" ? 1 : 2;
        auto current = ride(n);
        if (command == "start") {
            // start resumes a paused ride, makes a new ride when there is none or it is not
            // started, and leaves a running ride alone.
            if (current && current->isPause) {
                current->resume(nullptr, false);
            } else if (!current || !current->isStarted) {
                const RiderLine& r = capture_.riders[n - 1];
                // The ride takes the rider's ID, name, hrmax and ftp from the capture, with the
                // same 750 and 1800 that run passes when it sets up the rider's details.
                auto fresh = std::make_shared<TTraining>("{rider-" + std::to_string(n) + "}",
                                                         "Rider " + std::to_string(n), "", "", "", "", "", r.hrmax,
                                                         r.ftp, 750, 1800, nullptr, true, &riders_[n - 1]);
                // Starts at the fake clock's current time, which run has set to this event's
                // moment.
                fresh->start(core::Clock::now(), false);
                (n == 1 ? workout().trainingRider1 : workout().trainingRider2).store(fresh);
                (n == 1 ? workout().trainingRider1Set : workout().trainingRider2Set) = true;
                workout().form.exerciseTimerEnabled = true;
            }
        } else if (current && current->isStarted) {
            // pause acts only on a running ride that is not already paused, and stop on any
            // started ride; for a rider without a started ride both are ignored.
            if (command == "pause" && !current->isPause)
                current->pause(nullptr);
            else if (command == "stop")
                current->stop(nullptr);
        }
        return;
    }
    // at() cannot throw here because readCapture accepts a notification only for a declared slot,
    // and run fills slotIds_ from every slot line before any event.
    const std::string& id = slotIds_.at(command);
    form_->sensorIntake.processBLECharacteristicRead(core::Clock::now(), id, id, e.words[1], "Characteristic", "0",
                                                     hexBytes(e.words[2], e.lineNo), true);
}

// Sets the fake clock and log capture, builds the form, riders, simulator, Bluetooth manager and
// one sensor object per slot, takes a baseline view, replays each event, then tears all of it down
// in the same way whether the replay succeeded or failed.
int Replay::run(std::ostream& err) {
    core::FakeClock clock(kStart);
    // Log capture goes into memo queues that printChanges drains; the levels are put back to 0 at
    // the end.
    mlog::infoLevel = 2;
    mlog::connectionsInfoLevel = 2;
    mlog::memoCapture = true;
    mlog::connectionsMemoCapture = true;
    mlog::connectionsPageShown = true;
    // The intake's summary lines carry the values only at the debug level.
    if (logs_) mlog::connectionsDebugLevel = 1;
    ui::App::instance().reset();
    ui::App::instance().attachUiThread();
    form_ = std::make_unique<TPedalzonF>();
    form_->rideDisplay.takeDebugMemoLines = nullptr;
    form_->rideDisplay.takeConnectionsMemoLines = nullptr;
    form_->bleForm = std::make_unique<TPedalzonBleForm>(*form_);
    form_->updateLabelList = std::make_unique<TUpdateLabelList>(form_->bleForm.get());
    form_->deviceList = std::make_unique<TDeviceList>();
    form_->formActivated = true;
    // Both separators are fixed to "." so numbers print the same whatever the system locale.
    form_->myFormatSettings.decimalSeparator = ".";
    form_->myFormatSettings.thousandSeparator = ".";

    for (int n = 0; n < 2; ++n) {
        const RiderLine& r = capture_.riders[n];
        TRider& rider = riders_[n];
        rider.riderID = "{rider-" + std::to_string(n + 1) + "}";
        rider.name = "Rider " + std::to_string(n + 1);
        rider.typeStr = r.sport;
        rider.riderDetailsList = std::make_unique<TRiderDetailsList>();
        // Gives the rider its details from the capture's hrmax and ftp, with the fixed 750 and
        // 1800 also used for each new ride.
        rider.checkForNewRiderDetails(r.hrmax, r.ftp, 750, 1800);
        (n == 0 ? workout().rider1 : workout().rider2) = &rider;
        (n == 0 ? workout().ftp1 : workout().ftp2) = r.ftp;
        (n == 0 ? workout().maxBPM1 : workout().maxBPM2) = r.hrmax;
    }

    // The simulator with one peripheral per slot; the service thread stays off.
    auto owned = std::make_unique<ble::Simulator>();
    ble::Simulator* simulator = owned.get();
    // Each slot gets its own peripheral under its address, in capture order.
    for (const SlotLine& s : capture_.slots) simulator->addPeripheral(peripheralFor(s.kind, s.id));
    auto queue = std::make_shared<TBluetoothLEValueList>();
    setBleQueue(queue);
    SensorIntake& in = form_->sensorIntake;
    in.bluetoothManager = std::make_unique<TMyBluetoothManager>(form_->bleForm.get(), std::move(owned));
    TMyBluetoothManager& manager = *in.bluetoothManager;
    manager.init();
    manager.enableLE();
    auto service = std::make_shared<TBluetoothLEService>(form_->bleForm.get());
    setBluetoothLEService(service);
    manager.withLists([](TBleManagerLists& l) {
        using namespace ble::sim::uuids;
        // The device types the manager looks for: an empty Uuid first, then each simulated
        // service.
        l.bluetoothLEDeviceTypeList = {ble::Uuid(),          u16(kHeartRate),   u16(kSpeedCadence),
                                       u16(kCyclingPower),   u16(kFitnessMachine), kCoreService,
                                       kGearService, kUartService, kOxygenServiceFloat};
    });
    manager.startDiscovery(ble::Uuid());
    // Handles the simulator's pending discovery results now, because its service thread is off.
    simulator->flush();

    int status = pdztool::kOk;
    try {
        TBleMainForm* ble = form_->bleForm.get();
        for (const SlotLine& s : capture_.slots) {
            slotIds_[s.name] = s.id;
            const int n = s.slot.rider;
            // The null pointer only carries the sensor type; each sensor is built for the slot's
            // address and marked as already initialised.
            const auto make = [&](auto* tag) {
                using T = std::remove_pointer_t<decltype(tag)>;
                auto sensor = std::make_shared<T>(&manager, s.id, nullptr, ble, TProvider::STANDARD);
                sensor->finishedInitialisation = true;
                return sensor;
            };
            // Each sensor learns its services from the simulated peripheral, as when bound.
            const auto discover = [&](TMyBluetoothLE& sensor) {
                if (!sensor.GetServiceAndCharacteristics())
                    throw std::runtime_error("slot " + s.name + ": the simulated " + s.kind + " offers no services");
            };
            switch (s.slot.family) {
                case Family::Bpm: {
                    auto strap = make(static_cast<TBluetoothLEHeartbeat*>(nullptr));
                    discover(*strap);
                    (n == 1 ? in.bpm1BLEDevice : in.bpm2BLEDevice).store(strap);
                    break;
                }
                case Family::Rpm: {
                    auto sensor = make(static_cast<TBluetoothLERPM*>(nullptr));
                    discover(*sensor);
                    sensor->isCoreSensor = s.kind == "core";
                    sensor->isTrainRedSensor = s.kind == "smo2";
                    sensor->isShimanoSensor = s.kind == "di2";
                    sensor->isZwiftClickSensor = s.kind == "click";
                    auto& slot = s.slot.second ? (n == 1 ? in.rpm1IIBLEDevice : in.rpm2IIBLEDevice)
                                               : (n == 1 ? in.rpm1BLEDevice : in.rpm2BLEDevice);
                    slot.store(sensor);
                    break;
                }
                case Family::Trainer: {
                    auto trainer = make(static_cast<TBluetoothLETrainer*>(nullptr));
                    discover(*trainer);
                    trainer->isTreadmill = s.kind == "treadmill";
                    (n == 1 ? in.trainer1BLEDevice : in.trainer2BLEDevice).store(trainer);
                    break;
                }
                case Family::Power: {
                    std::shared_ptr<TBluetoothLEPower> power;
                    // A power slot of kind indoorbike also puts a trainer in the rider's trainer
                    // slot and reads power from it; that trainer replaces one stored by an earlier
                    // trainer line and is replaced by a later one.
                    if (s.kind == "indoorbike") {
                        auto trainer = make(static_cast<TBluetoothLETrainer*>(nullptr));
                        discover(*trainer);
                        (n == 1 ? in.trainer1BLEDevice : in.trainer2BLEDevice).store(trainer);
                        power = std::make_shared<TBluetoothLEPower>(&manager, s.id, *trainer, nullptr, ble,
                                                                    TProvider::STANDARD);
                        power->finishedInitialisation = true;
                    } else {
                        power = make(static_cast<TBluetoothLEPower*>(nullptr));
                    }
                    discover(*power);
                    // A halfpower slot sets halfPowerValue to 1; a rower slot marks the power
                    // sensor as a rower.
                    if (s.kind == "halfpower") power->halfPowerValue = 1;
                    if (s.kind == "rower") power->isRower = true;
                    auto& slot = s.slot.second ? (n == 1 ? in.power1IIBLEDevice : in.power2IIBLEDevice)
                                               : (n == 1 ? in.power1BLEDevice : in.power2BLEDevice);
                    slot.store(power);
                    break;
                }
            }
        }
        // The start-up's log lines and labels are not part of the replay.
        mlog::drainConnectionsMemoLines();
        mlog::drainMemoLines();
        form_->updateLabelList->clear();
        ui::App::instance().processMessages();
        // The baseline snapshot makes the first printChanges show only cells that changed since
        // set-up.
        for (int n = 0; n < 2; ++n)
            views_[n].cells = (n == 0 ? workout().riderGrid1 : workout().riderGrid2).snapshot();
        form_->TabControl->visible = true;
        tab_ = form_->TabControl->tabIndex();
        printChanges();

        for (const EventLine& e : capture_.events) {
            // Moves the fake clock to the event's offset; 1500 ms adds 1500 / kMSecsPerDay of a
            // day to kStart.
            clock.set(kStart + static_cast<double>(e.ms) / core::kMSecsPerDay);
            out_ << e.text << "\n";
            event(e);
            printChanges();
        }
    } catch (const std::exception& e) {
        err << "pdztool intake replay: " << e.what() << "\n";
        status = pdztool::kFailed;
    }

    // Teardown clears every sensor slot and both rides before the manager and form go, then
    // returns the log settings to 0 so a later command starts clean.
    service->terminate();
    for (auto* s : {&in.bpm1BLEDevice, &in.bpm2BLEDevice}) s->store(nullptr);
    for (auto* s : {&in.rpm1BLEDevice, &in.rpm2BLEDevice, &in.rpm1IIBLEDevice, &in.rpm2IIBLEDevice}) s->store(nullptr);
    for (auto* s : {&in.power1BLEDevice, &in.power2BLEDevice, &in.power1IIBLEDevice, &in.power2IIBLEDevice})
        s->store(nullptr);
    for (auto* s : {&in.trainer1BLEDevice, &in.trainer2BLEDevice}) s->store(nullptr);
    workout().trainingRider1Set = false;
    workout().trainingRider2Set = false;
    workout().trainingRider1.store(nullptr);
    workout().trainingRider2.store(nullptr);
    setBluetoothLEService(nullptr);
    service.reset();
    setBleQueue(nullptr);
    in.bluetoothManager.reset();
    form_.reset();
    mlog::connectionsPageShown = false;
    mlog::connectionsDebugLevel = 0;
    mlog::memoCapture = false;
    mlog::connectionsMemoCapture = false;
    mlog::infoLevel = 0;
    mlog::connectionsInfoLevel = 0;
    return status;
}

// Takes one capture path and the optional --logs, reads and checks the capture, then replays it.
int runIntakeReplay(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string path;
    bool logs = false;
    for (const std::string& a : args) {
        if (a == "--logs") {
            logs = true;
        } else if (path.empty() && a.rfind("--", 0) != 0) {
            path = a;
        } else {
            err << "usage: pdztool " << kUsage << "\n";
            return pdztool::kUsage;
        }
    }
    if (path.empty()) {
        err << "usage: pdztool " << kUsage << "\n";
        return pdztool::kUsage;
    }
    std::error_code ec;
    // The error_code form keeps a filesystem error from throwing; any path that is not a regular
    // file is reported as not found.
    if (!std::filesystem::is_regular_file(path, ec)) {
        err << "pdztool intake replay: no such file " << path << "\n";
        return pdztool::kNotFound;
    }
    std::ifstream in(path, std::ios::binary);
    Capture capture;
    try {
        // Only CaptureError is caught here; other exceptions from reading pass to the caller.
        capture = readCapture(in);
    } catch (const CaptureError& e) {
        err << "pdztool intake replay: " << e.what() << "\n";
        return pdztool::kFailed;
    }
    Replay replay(capture, logs, out);
    return replay.run(err);
}

const bool registered = pdztool::registerCommand({"intake replay", kUsage, runIntakeReplay});

}  // namespace
