// The simulated devices of a window scenario: values, lost links, added devices and what a
// trainer holds.

#include <cmath>
#include <memory>
#include <string>

#include "core/FormatSettings.h"
#include "core/Numbers.h"
#include "platform/ble/Simulator.h"
#include "platform/ble/sim/Devices.h"
#include "tools/pdztool/WindowRun.h"

namespace windowscenario {

namespace {

namespace sim = ble::sim;

// Reads a decimal number in the file format settings; the result of tryStrToFloat is ignored
// because each line's check has already required a number in this word.
double number(const std::string& word) {
    double v = 0;
    core::tryStrToFloat(word, v, core::fileFormatSettings());
    return v;
}

// Finds the simulated device by the name the scenario gave it, and fails the line with the name
// quoted when no device has that name.
sim::Peripheral& device(Run& run, const std::string& name) {
    sim::Peripheral* p = run.simulator().peripheralNamed(name);
    if (!p) throw LineError("no simulated device named " + quoted(name));
    return *p;
}

// Dispatches on the device's dynamic type. A value the device kind cannot take fails the line
// through refuse rather than being dropped.
void runSim(Run& run, const Step& s) {
    const std::vector<std::string>& w = s.words;
    sim::Peripheral& p = device(run, w[1]);
    const std::string& what = w[2];
    // These two forms have only three words, so this returns before w[3] is read; "return" brings
    // the device back into range and "drop" takes it out.
    if (what == "drop" || what == "return") {
        run.simulator().setInRange(p.identifier(), what == "return");
        return;
    }
    const double v = number(w[3]);
    const auto refuse = [&]() { throw LineError(w[1] + " takes no " + what); };
    if (what == "watt") {
        // Watts are whole numbers rounded half to even, so 150.5 gives 150 and 151.5 gives 152.
        const int watts = static_cast<int>(core::roundHalfEven(v));
        if (auto* pm = dynamic_cast<sim::PowerMeter*>(&p)) pm->setPower(watts);
        else if (auto* t = dynamic_cast<sim::FitnessMachineTrainer*>(&p)) t->setMeasuredPower(watts);
        else refuse();
    } else if (what == "rpm") {
        // Cadence keeps its fraction, unlike watts and beats; the first matching type in this
        // order takes the value.
        if (auto* t = dynamic_cast<sim::FitnessMachineTrainer*>(&p)) t->setCadence(v);
        else if (auto* vt = dynamic_cast<sim::VendorTrainer*>(&p)) vt->setCadence(v);
        else if (auto* pm = dynamic_cast<sim::PowerMeter*>(&p)) pm->setCadence(v);
        else if (auto* cs = dynamic_cast<sim::SpeedCadenceSensor*>(&p)) cs->setCadence(v);
        else refuse();
    } else if (what == "bpm") {
        if (auto* hr = dynamic_cast<sim::HeartRateStrap*>(&p)) hr->setHeartRate(static_cast<int>(core::roundHalfEven(v)));
        else refuse();
    } else if (what == "speed") {
        if (auto* cs = dynamic_cast<sim::SpeedCadenceSensor*>(&p)) cs->setSpeedKmh(v);
        else refuse();
    }
}

// One more device of a kind, with an address of its own.
void runSimAdd(Run& run, const Step& s) {
    ble::Simulator& simulator = run.simulator();
    const std::string& kind = s.words[2];
    const std::string& name = s.words[3];
    // Names must be unique, because every other sim line finds a device by its name.
    if (simulator.peripheralNamed(name)) throw LineError("a simulated device named " + quoted(name) + " is there");
    std::string id;
    // Tries the endings 01 to FF in turn and takes the first address no device holds: with 01 and
    // 02 taken, the new device gets ...:01:03.
    for (int n = 1; n < 256 && id.empty(); ++n) {
        char text[32];
        std::snprintf(text, sizeof text, "5A:17:00:00:01:%02X", n);
        if (!simulator.peripheral(text)) id = text;
    }
    if (id.empty()) throw LineError("no free device address");
    std::unique_ptr<sim::Peripheral> p;
    // Any kind not named here, which the check limits to "cadence", becomes a speed and cadence
    // sensor.
    if (kind == "power") p = std::make_unique<sim::PowerMeter>(id, name);
    else if (kind == "trainer") p = std::make_unique<sim::FitnessMachineTrainer>(id, name);
    else if (kind == "hrm") p = std::make_unique<sim::HeartRateStrap>(id, name);
    else p = std::make_unique<sim::SpeedCadenceSensor>(id, name);
    // The simulator takes ownership of the device; p is empty after this.
    simulator.addPeripheral(std::move(p));
    run.say("simulated " + kind + " " + quoted(name) + " [" + id + "]");
}

void runExpectSim(Run& run, const Step& s) {
    const std::vector<std::string>& w = s.words;
    sim::Peripheral& p = device(run, w[2]);
    const double want = number(w[4]);
    double held = 0;
    // Any word other than "target" reads the grade, since the check allows only target or slope.
    if (auto* t = dynamic_cast<sim::FitnessMachineTrainer*>(&p)) held = w[3] == "target" ? t->targetPower() : t->grade();
    else if (auto* vt = dynamic_cast<sim::VendorTrainer*>(&p)) held = w[3] == "target" ? vt->targetPower() : vt->grade();
    else throw LineError(w[2] + " is not a trainer");
    // Targets are whole watts; slopes are sent in steps of 0.01 %.
    if (std::abs(held - want) > (w[3] == "target" ? 0.5 : 0.005))
        throw LineError(w[2] + " holds " + w[3] + " " + core::floatToStr(held, core::fileFormatSettings()));
}

const std::string kSimUsage = "sim DEVICE watt|rpm|bpm|speed VALUE or sim DEVICE drop|return";

Line simLine() {
    Line line;
    line.pattern = {"sim"};
    line.usage = kSimUsage;
    // Three words must be drop or return; otherwise there must be four words with a numeric value
    // and one of the four quantities.
    line.check = [](const Step& s, const Paths&) {
        const auto& w = s.words;
        if (w.size() == 3) need(isOneOf(w[2], {"drop", "return"}), kSimUsage);
        else need(w.size() == 4 && isOneOf(w[2], {"watt", "rpm", "bpm", "speed"}) && isNumber(w[3]), kSimUsage);
    };
    line.run = runSim;
    return line;
}

Line simAddLine() {
    Line line;
    line.pattern = {"sim", "add"};
    line.usage = "sim add power|trainer|hrm|cadence NAME";
    line.check = [](const Step& s, const Paths&) {
        need(s.words.size() == 4 && isOneOf(s.words[2], {"power", "trainer", "hrm", "cadence"}) && !s.words[3].empty(),
             "sim add power|trainer|hrm|cadence NAME");
    };
    line.run = runSimAdd;
    return line;
}

Line expectSimLine() {
    Line line;
    line.pattern = {"expect", "sim"};
    line.usage = "expect sim DEVICE target|slope VALUE";
    // Only the expectation is marked retried; the sim and sim add lines are not.
    line.retried = true;
    line.check = [](const Step& s, const Paths&) {
        const auto& w = s.words;
        need(w.size() == 5 && isOneOf(w[3], {"target", "slope"}) && isNumber(w[4]), "expect sim DEVICE target|slope VALUE");
    };
    line.run = runExpectSim;
    return line;
}

const bool registered[] = {registerLine(simLine()), registerLine(simAddLine()), registerLine(expectSimLine())};

}  // namespace

}  // namespace windowscenario
