/*
 * Simulated fitness machine service trainer that a central drives through the control point.
 * Before it sends commands, the central must subscribe to the control point's indications and
 * request control. Each command is checked for op code, control and length, applied to the road
 * model, logged and answered with a response indication. Most commands also notify a machine
 * status that echoes the parameters. Every notify interval, onTick reports speed, cadence and
 * power as indoor bike data, where the power comes from the road model unless a measured value
 * overrides it. Getters and setters lock the device mutex, while the write and tick hooks run with
 * it already held.
 */
#include <algorithm>
#include <cmath>

#include "platform/ble/sim/Devices.h"

namespace ble::sim {

namespace {

using namespace uuids;

// Control point op codes and result codes of the fitness machine service.
constexpr uint8_t kOpRequestControl = 0x00, kOpReset = 0x01, kOpTargetPower = 0x05, kOpStart = 0x07,
                  kOpStop = 0x08, kOpSimulation = 0x11, kOpResponse = 0x80;
constexpr uint8_t kResultSuccess = 0x01, kResultNotSupported = 0x02, kResultInvalidParameter = 0x03,
                  kResultNotPermitted = 0x05;
// Machine status op codes.
constexpr uint8_t kStatusReset = 0x01, kStatusStopped = 0x02, kStatusStarted = 0x04,
                  kStatusTargetPower = 0x08, kStatusSimulation = 0x12;

// Rolling and wind resistance that a reset restores.
constexpr double kDefaultCrr = 0.004;
constexpr double kDefaultCw = 0.51;

// Reads a little-endian signed 16-bit value. The bytes D2 00 give 210 and F6 FF give -10, and the
// caller must make sure at + 1 is in range.
int16_t s16(const Bytes& b, size_t at) { return static_cast<int16_t>(b[at] | (b[at + 1] << 8)); }

long toInt(double v) { return std::lrint(v); }  // nearest, ties to even

}  // namespace

FitnessMachineTrainer::FitnessMachineTrainer(std::string identifier, std::string name)
    : Peripheral(std::move(identifier), std::move(name)) {
    const Properties read = propertyBit(Property::Read);
    // The tables give a power range from 0 to kMaxPower in 1 W steps and a resistance range from 0
    // to 1000 in steps of 10.
    auto& ftms = addService(u16(kFitnessMachine), "");
    Bytes feature;
    putU32(feature, 0x00004002);  // cadence, power measurement
    putU32(feature, 0x00002008);  // power target, indoor bike simulation
    addCharacteristic(ftms, u16(kFitnessMachineFeature), "", read, feature);
    addCharacteristic(ftms, u16(kIndoorBikeData), "", propertyBit(Property::Notify));
    Bytes resistance;
    putS16(resistance, 0);
    putS16(resistance, 1000);
    putU16(resistance, 10);
    addCharacteristic(ftms, u16(kResistanceRange), "", read, resistance);
    Bytes powerRange;
    putS16(powerRange, 0);
    putS16(powerRange, kMaxPower);
    putU16(powerRange, 1);
    addCharacteristic(ftms, u16(kPowerRange), "", read, powerRange);
    addCharacteristic(ftms, u16(kControlPoint), "",
                      propertyBit(Property::Write) | propertyBit(Property::Indicate));
    addCharacteristic(ftms, u16(kMachineStatus), "", propertyBit(Property::Notify));
    addCommonServices("Pedalzon Sim", 90);
    advertise(u16(kFitnessMachine));
    setManufacturerData(0xFFFF, {0x01, 0x10});
    // Setting the cadence to itself makes the road model compute its first power and speed.
    road_.setCadence(road_.cadence());  // starting power and speed
}

void FitnessMachineTrainer::setCadence(double rpm) {
    std::lock_guard lock(mutex_);
    road_.setCadence(rpm);
}

void FitnessMachineTrainer::setRiderMass(double kg) {
    std::lock_guard lock(mutex_);
    road_.setMass(kg);
}

void FitnessMachineTrainer::setMetersPerCrankRevolution(double m) {
    std::lock_guard lock(mutex_);
    road_.setMetersPerCrankRevolution(m);
}

bool FitnessMachineTrainer::hasControl() const {
    std::lock_guard lock(mutex_);
    return control_;
}
bool FitnessMachineTrainer::isStarted() const {
    std::lock_guard lock(mutex_);
    return started_;
}
int FitnessMachineTrainer::targetPower() const {
    std::lock_guard lock(mutex_);
    return road_.targetPower();
}
double FitnessMachineTrainer::grade() const {
    std::lock_guard lock(mutex_);
    return road_.grade();
}
double FitnessMachineTrainer::rollingResistance() const {
    std::lock_guard lock(mutex_);
    return road_.rollingResistance();
}
double FitnessMachineTrainer::windResistance() const {
    std::lock_guard lock(mutex_);
    return road_.windResistance();
}
double FitnessMachineTrainer::windSpeed() const {
    std::lock_guard lock(mutex_);
    return road_.windSpeed();
}
void FitnessMachineTrainer::setMeasuredPower(int watts) {
    std::lock_guard lock(mutex_);
    // Any negative value clears the override, stored as -1; larger values are capped at kMaxPower.
    measuredPower_ = watts < 0 ? -1 : std::min(watts, kMaxPower);
}
double FitnessMachineTrainer::reportedPowerLocked() const {
    // A measured power of 0 or more replaces the modelled one in reports.
    return measuredPower_ >= 0 ? measuredPower_ : road_.power();
}
double FitnessMachineTrainer::power() const {
    std::lock_guard lock(mutex_);
    return reportedPowerLocked();
}
double FitnessMachineTrainer::speedKmh() const {
    std::lock_guard lock(mutex_);
    return road_.speedMs() * 3.6;
}

double FitnessMachineTrainer::powerAtSpeed(double speedMs) const {
    std::lock_guard lock(mutex_);
    // Uses the current grade and wind, so the answer matches the simulation the central last set.
    return road_.powerAtSpeed(speedMs, road_.grade(), road_.windSpeed());
}

GattStatus FitnessMachineTrainer::onWrite(const Uuid& service, const Uuid& characteristic, const Bytes& value,
                                          Link& link) {
    // Writes to anything but the control point are handled by the base class.
    if (service != u16(kFitnessMachine) || characteristic != u16(kControlPoint))
        return Peripheral::onWrite(service, characteristic, value, link);
    // Answers come as indications; without them switched on the write is refused.
    if (value.empty() || !subscribedLocked(service, characteristic)) return GattStatus::ProtocolError;
    controlPoint(value, link);
    return GattStatus::Success;
}

void FitnessMachineTrainer::controlPoint(const Bytes& value, Link& link) {
    // onWrite has already refused an empty value, so value[0] exists.
    const uint8_t op = value[0];
    // Every response repeats the op code it answers, after the response op code.
    auto respond = [&](uint8_t result) {
        notifyLocked(link, u16(kFitnessMachine), u16(kControlPoint), {kOpResponse, op, result});
    };
    // A wrong length is answered as an invalid parameter and the command has no effect.
    auto expectLength = [&](size_t n) {
        if (value.size() == n) return true;
        respond(kResultInvalidParameter);
        return false;
    };
    const bool known = op == kOpRequestControl || op == kOpReset || op == kOpTargetPower || op == kOpStart ||
                       op == kOpStop || op == kOpSimulation;
    if (!known) {
        respond(kResultNotSupported);
        return;
    }
    // Control is checked before length, so a malformed command from a central without control is
    // answered as not permitted.
    if (op != kOpRequestControl && !control_) {
        respond(kResultNotPermitted);
        return;
    }
    switch (op) {
        case kOpRequestControl:
            if (!expectLength(1)) return;
            // Control lasts until disconnection; a repeated request simply succeeds again.
            control_ = true;
            logCommandLocked("request control");
            respond(kResultSuccess);
            return;
        case kOpReset:
            if (!expectLength(1)) return;
            // Reset restores neutral simulation values and stops the trainer. Grade 0 also leaves
            // power target mode, but control is kept.
            road_.setWindSpeed(0);
            road_.setRollingResistance(kDefaultCrr);
            road_.setWindResistance(kDefaultCw);
            road_.setGrade(0);
            started_ = false;
            logCommandLocked("reset");
            respond(kResultSuccess);
            statusLocked(link, {kStatusReset});
            return;
        case kOpTargetPower: {
            if (!expectLength(3)) return;
            // The target power arrives as a little-endian signed value: 05 D2 00 asks for 210 W.
            int watts = s16(value, 1);
            if (watts < 0 || watts > kMaxPower) {
                respond(kResultInvalidParameter);
                return;
            }
            road_.setTargetPower(watts);
            logCommandLocked("target power " + std::to_string(watts) + " W");
            respond(kResultSuccess);
            // The status echoes the raw parameter bytes and not the value that was stored.
            statusLocked(link, {kStatusTargetPower, value[1], value[2]});
            return;
        }
        case kOpStart:
            if (!expectLength(1)) return;
            started_ = true;
            logCommandLocked("start");
            respond(kResultSuccess);
            statusLocked(link, {kStatusStarted});
            return;
        case kOpStop:
            if (!expectLength(2)) return;
            // Parameter 1 stops and 2 pauses; both clear started_.
            if (value[1] != 1 && value[1] != 2) {
                respond(kResultInvalidParameter);
                return;
            }
            started_ = false;
            logCommandLocked(value[1] == 1 ? "stop" : "pause");
            respond(kResultSuccess);
            statusLocked(link, {kStatusStopped, value[1]});
            return;
        case kOpSimulation:
            if (!expectLength(7)) return;
            // Parameters are wind as s16 in 0.001 m/s, grade as s16 in 0.01 %, then one byte each
            // for rolling resistance in 0.0001 and wind resistance in 0.01. A grade of 2C 01 is
            // 300, or 3 %. Setting the grade last leaves power target mode.
            road_.setWindSpeed(s16(value, 1) * 0.001);
            road_.setRollingResistance(value[5] * 0.0001);
            road_.setWindResistance(value[6] * 0.01);
            road_.setGrade(s16(value, 3) * 0.01);
            logCommandLocked("grade " + commandNumber(road_.grade()) + " %");
            respond(kResultSuccess);
            statusLocked(link,
                         {kStatusSimulation, value[1], value[2], value[3], value[4], value[5], value[6]});
            return;
        default:
            return;
    }
}

void FitnessMachineTrainer::statusLocked(Link& link, const Bytes& value) {
    notifyLocked(link, u16(kFitnessMachine), u16(kMachineStatus), value);
}

void FitnessMachineTrainer::onConnect(int64_t nowMs) { nextNotifyMs_ = nowMs + kNotifyIntervalMs; }

// A new connection has to request control again.
void FitnessMachineTrainer::onDisconnect() { control_ = false; }

void FitnessMachineTrainer::onTick(int64_t nowMs, Link& link) {
    // Keeps the same schedule as the sensors: one frame per interval, restarting from now after a
    // late tick.
    if (nowMs < nextNotifyMs_) return;
    nextNotifyMs_ += kNotifyIntervalMs;
    if (nextNotifyMs_ <= nowMs) nextNotifyMs_ = nowMs + kNotifyIntervalMs;
    Bytes data;
    putU16(data, 0x0044);  // speed, cadence and power present
    // Speed is in 0.01 km/h and cadence in 0.5 rpm, both clamped to 16 bits. At 90 rpm the cadence
    // field is 180.
    putU16(data, static_cast<uint32_t>(std::clamp<long>(toInt(road_.speedMs() * 3.6 * 100), 0, 0xFFFF)));
    putU16(data, static_cast<uint32_t>(std::clamp<long>(toInt(road_.cadence() * 2), 0, 0xFFFF)));
    // Power is the measured override when set, otherwise the road model's power.
    putS16(data, static_cast<int32_t>(toInt(reportedPowerLocked())));
    notifyLocked(link, u16(kFitnessMachine), u16(kIndoorBikeData), data);
}

}  // namespace ble::sim
