/*
 * Trainers that take vendor-specific control frames, together with the road model that turns their
 * commands into power and speed. The road model either holds a target power (ERG) or derives power
 * from cadence, grade, wind and mass, and it recomputes both on every setter. In lifelike mode it
 * smooths the output toward that power over time and adds a little noise. VendorTrainer routes
 * writes to a subclass's control-frame or other-write parser, counts the frames it accepts and
 * refuses, and on each tick notifies a cycling power measurement and then the subclass's own data.
 * Four subclasses each parse their own framing and map it onto the same road model calls.
 */
#include <algorithm>
#include <cmath>

#include "platform/ble/Simulator.h"
#include "platform/ble/sim/Devices.h"

namespace ble::sim {

namespace {

using namespace uuids;

constexpr double kGravity = 9.81;
constexpr double kDefaultRider = 75.0;  // kg, when a frame marks the weight as not given

// Little-endian unsigned 16-bit read; the caller must make sure at + 1 is in range.
uint32_t u16At(const Bytes& b, size_t at) { return b[at] | (b[at + 1] << 8); }

// XOR of the first count bytes, stopping at the end of the buffer.
uint8_t xorOf(const Bytes& b, size_t count) {
    uint8_t x = 0;
    for (size_t i = 0; i < count && i < b.size(); ++i) x ^= b[i];
    return x;
}

// Does not check bounds; every caller checks the frame length first.
bool zeros(const Bytes& b, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i)
        if (b[i] != 0) return false;
    return true;
}

long toInt(double v) { return std::lrint(v); }  // nearest, ties to even

}  // namespace

// ---------------------------------------------------------------- road model

double RoadModel::powerAtSpeed(double v, double grade, double windMs) const {
    // The force is rolling resistance plus the slope's pull plus drag on the air speed, where a
    // positive windMs is a headwind. For example, 85 kg at 10 m/s on the flat with no wind, crr
    // 0.004 and cw 0.51 gives 3.34 + 51 = 54.3 N, or 543 W.
    const double theta = std::atan(grade / 100.0);
    const double air = v + windMs;
    const double force =
        mass_ * kGravity * (crr_ * std::cos(theta) + std::sin(theta)) + cw_ * air * std::fabs(air);
    return std::max(0.0, force * v);
}

// Every setter recomputes power and speed through update(); invalid masses, distances and
// resistances are ignored but still recompute.
void RoadModel::setCadence(double rpm) {
    cadence_ = std::max(0.0, rpm);
    update();
}
void RoadModel::setMass(double kg) {
    if (kg > 0) mass_ = kg;
    update();
}
void RoadModel::setMetersPerCrankRevolution(double m) {
    if (m > 0) metersPerRev_ = m;
    update();
}
void RoadModel::setTargetPower(int watts) {
    // A target power switches into ERG mode, and any grade switches back out of it.
    targetMode_ = true;
    targetPower_ = std::max(0, watts);
    update();
}
void RoadModel::setGrade(double percent) {
    targetMode_ = false;
    grade_ = percent;
    update();
}
void RoadModel::setRollingResistance(double crr) {
    if (crr >= 0) crr_ = crr;
    update();
}
void RoadModel::setWindResistance(double cw) {
    if (cw >= 0) cw_ = cw;
    update();
}
void RoadModel::setWindSpeed(double ms) {
    windSpeed_ = ms;
    update();
}

void RoadModel::setLifelike(bool on) {
    lifelike_ = on;
    update();
}
void RoadModel::setPowerModel(PowerModel model) {
    powerModel_ = std::move(model);
    update();
}

void RoadModel::update() {
    // With no pedalling there is no power and no speed, whatever the mode.
    if (cadence_ <= 0) {
        power_ = 0;
        speed_ = 0;
        return;
    }
    if (targetMode_) {
        // ERG: the power is held whatever the cadence; the speed is that of a flat road.
        power_ = targetPower_;
        if (lifelike_) {
            // The brake cannot hold the load at a crawl: the power falls with the cadence. Nor
            // does it let the flywheel turn for nothing.
            if (cadence_ < kHoldCadence) power_ = targetPower_ * cadence_ / kHoldCadence;
            // Only in lifelike mode: below kHoldCadence the held power scales down, so half that
            // cadence gives half the target. A floor of kIdleWattsPerRpm per rpm still applies.
            power_ = std::max(power_, kIdleWattsPerRpm * cadence_);
        }
        // Bisection over 0 to 40 m/s. Sixty halvings find the flat-road speed that needs power_,
        // because that power rises with speed when grade and wind are zero.
        double lo = 0, hi = 40;
        for (int i = 0; i < 60; ++i) {
            const double mid = (lo + hi) / 2;
            (powerAtSpeed(mid, 0, 0) < power_ ? lo : hi) = mid;
        }
        speed_ = (lo + hi) / 2;
    } else {
        // In simulation the speed follows the gearing: 90 rpm at 8 m per crank revolution is 12
        // m/s.
        speed_ = cadence_ / 60.0 * metersPerRev_;
        // A custom power model replaces the physics but gets no wind, and its result is floored at
        // 0.
        const double road = powerModel_ ? std::max(0.0, powerModel_(speed_, grade_, mass_))
                                        : powerAtSpeed(speed_, grade_, windSpeed_);
        // Simulated power is capped at the trainer's maximum; ERG power is capped earlier by the
        // frame checks instead.
        power_ = std::min<double>(VendorTrainer::kMaxPower, road);
    }
}

// In lifelike mode this moves the output toward the model's power as time passes and adds noise;
// otherwise it returns the power as it is.
double RoadModel::outputAt(int64_t nowMs) {
    if (!lifelike_) return power_;
    // The first sample, or a clock that went backwards, starts the output at the model's power.
    if (outputMs_ < 0 || nowMs < outputMs_) {
        output_ = power_;
    } else {
        const double dt = static_cast<double>(nowMs - outputMs_);
        // The gap to the target shrinks exponentially: after kSettleMs only about 37 % of it
        // remains.
        output_ = power_ + (output_ - power_) * std::exp(-dt / kSettleMs);
    }
    outputMs_ = nowMs;
    // A small steady wander: a linear congruential step, uniform in [-1, 1].
    noiseState_ = noiseState_ * 1664525u + 1013904223u;
    const double r = static_cast<double>(noiseState_ >> 8) / static_cast<double>(1u << 23) - 1.0;
    // The noise scales the output by up to ±kNoise, and the result never goes below zero.
    return std::max(0.0, output_ * (1.0 + kNoise * r));
}

// ---------------------------------------------------------------- common part

VendorTrainer::VendorTrainer(std::string identifier, std::string name, const Uuid& controlService,
                             const Uuid& controlCharacteristic)
    : Peripheral(std::move(identifier), std::move(name)),
      controlService_(controlService),
      controlCharacteristic_(controlCharacteristic) {}

// The cycling power service that each vendor trainer adds next to its control service; onTick
// notifies its measurement.
GattService& VendorTrainer::addCyclingPower() {
    auto& cp = addService(u16(kCyclingPower), "Cycling Power");
    addCharacteristic(cp, u16(kPowerMeasurement), "Cycling Power Measurement", propertyBit(Property::Notify));
    Bytes feature;
    putU32(feature, 0x00000008);  // crank revolution data
    addCharacteristic(cp, u16(kPowerFeature), "Cycling Power Feature", propertyBit(Property::Read), feature);
    addCharacteristic(cp, u16(kSensorLocation), "Sensor Location", propertyBit(Property::Read), {0x0D});
    return cp;
}

void VendorTrainer::setCadence(double rpm) {
    std::lock_guard lock(mutex_);
    road_.setCadence(rpm);
}
void VendorTrainer::setLifelike(bool on) {
    std::lock_guard lock(mutex_);
    road_.setLifelike(on);
}
void VendorTrainer::setPowerModel(PowerModel model) {
    std::lock_guard lock(mutex_);
    road_.setPowerModel(std::move(model));
}
double VendorTrainer::powerAt(int64_t nowMs) {
    std::lock_guard lock(mutex_);
    return road_.outputAt(nowMs);
}
double VendorTrainer::pedalCadence() const {
    std::lock_guard lock(mutex_);
    return road_.cadence();
}
// A trainer counts as under control once it has accepted any frame, which lets a following power
// meter start taking its values.
bool VendorTrainer::underControl() const { return acceptedFrames() > 0; }
bool VendorTrainer::isStarted() const {
    std::lock_guard lock(mutex_);
    return started_;
}
int VendorTrainer::targetPower() const {
    std::lock_guard lock(mutex_);
    return road_.targetPower();
}
double VendorTrainer::grade() const {
    std::lock_guard lock(mutex_);
    return road_.grade();
}
double VendorTrainer::riderAndBikeMass() const {
    std::lock_guard lock(mutex_);
    return road_.mass();
}
double VendorTrainer::rollingResistance() const {
    std::lock_guard lock(mutex_);
    return road_.rollingResistance();
}
double VendorTrainer::windResistance() const {
    std::lock_guard lock(mutex_);
    return road_.windResistance();
}
double VendorTrainer::windSpeed() const {
    std::lock_guard lock(mutex_);
    return road_.windSpeed();
}
double VendorTrainer::power() const {
    std::lock_guard lock(mutex_);
    return road_.power();
}
double VendorTrainer::speedKmh() const {
    std::lock_guard lock(mutex_);
    return road_.speedMs() * 3.6;
}
int VendorTrainer::acceptedFrames() const {
    std::lock_guard lock(mutex_);
    return accepted_;
}
int VendorTrainer::refusedFrames() const {
    std::lock_guard lock(mutex_);
    return refused_;
}

GattStatus VendorTrainer::onWrite(const Uuid& service, const Uuid& characteristic, const Bytes& value,
                                  Link& link) {
    // Control-characteristic writes go to the subclass's frame parser, and any other write goes to
    // otherWriteLocked.
    const bool control = service == controlService_ && characteristic == controlCharacteristic_;
    const bool ok =
        control ? controlFrameLocked(value, link) : otherWriteLocked(service, characteristic, value);
    // A write to an unknown characteristic fails without being counted. A refused write to one
    // that exists counts as refused.
    if (!control && !ok && characteristicLocked(service, characteristic) == nullptr)
        return GattStatus::ProtocolError;
    ++(ok ? accepted_ : refused_);
    return ok ? GattStatus::Success : GattStatus::ProtocolError;
}

void VendorTrainer::onConnect(int64_t nowMs) {
    lastTickMs_ = nowMs;
    nextNotifyMs_ = nowMs + kNotifyIntervalMs;
}

void VendorTrainer::onTick(int64_t nowMs, Link& link) {
    // Crank revolutions follow the model's cadence on every tick, while power is sampled only when
    // a notification is due.
    crank_.run(lastTickMs_, nowMs, road_.cadence());
    lastTickMs_ = nowMs;
    if (nowMs < nextNotifyMs_) return;
    nextNotifyMs_ += kNotifyIntervalMs;
    if (nextNotifyMs_ <= nowMs) nextNotifyMs_ = nowMs + kNotifyIntervalMs;
    Bytes data;
    putU16(data, 0x0020);  // crank revolution data present
    // The sample is stored in output_ so the vendor data sent after it reports the same power.
    output_ = road_.outputAt(nowMs);
    putS16(data, static_cast<int32_t>(toInt(output_)));
    putU16(data, crank_.revolutions() & 0xFFFF);
    putU16(data, crank_.lastEventTime1024());
    notifyLocked(link, u16(kCyclingPower), u16(kPowerMeasurement), data);
    vendorNotifyLocked(link);
}

// ---------------------------------------------------------------- FE-C over its own service

TacxTrainer::TacxTrainer(std::string identifier, std::string name, bool withAddOn)
    : VendorTrainer(std::move(identifier), std::move(name), kTacxService, kTacxWrite) {
    auto& fec = addService(kTacxService, "FE-C");
    addCharacteristic(fec, kTacxNotify, "FE-C Read", propertyBit(Property::Notify));
    addCharacteristic(fec, kTacxWrite, "FE-C Write",
                      propertyBit(Property::Write) | propertyBit(Property::WriteNoResponse));
    if (withAddOn) {
        auto& uart = addService(kUartService, "Nordic UART");
        addCharacteristic(uart, kUartWrite, "UART RX",
                          propertyBit(Property::Write) | propertyBit(Property::WriteNoResponse));
        addCharacteristic(uart, kUartNotify, "UART TX", propertyBit(Property::Notify));
    }
    addCyclingPower();
    addCommonServices("Pedalzon Sim", 95);
    advertise(kTacxService);
    setManufacturerData(0xFFFF, {0x11, 0x10});
}

std::string TacxTrainer::addOnMode() const {
    std::lock_guard lock(mutex_);
    return addOnMode_;
}
double TacxTrainer::wheelDiameter() const {
    std::lock_guard lock(mutex_);
    return wheelDiameter_;
}
double TacxTrainer::bikeMass() const {
    std::lock_guard lock(mutex_);
    return bikeMass_;
}

// Frame: sync, length 9, acknowledged or broadcast data type, channel, eight page bytes and a
// checksum, 13 bytes in total.
bool TacxTrainer::controlFrameLocked(const Bytes& v, Link&) {
    // ANT message: sync, length 9 (channel and 8 page bytes), acknowledged or
    // broadcast data, channel, page, XOR of all bytes before it.
    if (v.size() != 13 || v[0] != 0xA4 || v[1] != 0x09 || (v[2] != 0x4F && v[2] != 0x4E)) return false;
    // The checksum byte is the XOR of the 12 bytes before it.
    if (xorOf(v, 12) != v[12]) return false;
    const Bytes page(v.begin() + 4, v.begin() + 12);
    switch (page[0]) {
        case 0x31: {  // target power, 0.25 W
            // Quarter watts at page bytes 6 and 7: 840 gives 210 W. The division rounds to
            // nearest.
            const uint32_t quarter = u16At(page, 6);
            if (quarter > 4u * kMaxPower) return false;
            road_.setTargetPower(static_cast<int>(toInt(quarter / 4.0)));
            logCommandLocked("target power " + std::to_string(road_.targetPower()) + " W");
            return true;
        }
        case 0x33: {  // track resistance: grade 0.01 % from -200 %, rolling resistance 5e-5
            const uint32_t grade = u16At(page, 5);
            // Grade is in 0.01 % offset by -200 %, so 20300 is 3 %. 0xFFFF keeps the current grade
            // but still leaves ERG mode, and a rolling resistance byte of 0xFF keeps the current
            // value.
            if (grade != 0xFFFF && grade > 40000) return false;
            if (page[7] != 0xFF) road_.setRollingResistance(page[7] * 0.00005);
            road_.setGrade(grade == 0xFFFF ? road_.grade() : grade * 0.01 - 200.0);
            logCommandLocked("grade " + commandNumber(road_.grade()) + " %");
            return true;
        }
        case 0x37: {  // user configuration
            const uint32_t rider = u16At(page, 1);
            // The bike mass is 12 bits: page byte 5, then the high nibble of byte 4, in 0.05 kg
            // units. 0xFFF means it was not given.
            const uint32_t bike = (static_cast<uint32_t>(page[5]) << 4) | (page[4] >> 4);
            bikeMass_ = bike == 0xFFF ? RoadModel::kBikeMass : bike * 0.05;
            // The wheel diameter byte is in centimetres; 0xFF means not given and is stored as 0.
            wheelDiameter_ = page[6] == 0xFF ? 0 : page[6] * 0.01;
            // The rider mass is in 0.01 kg units (7500 is 75 kg), and 0xFFFF falls back to the
            // default rider. The model's mass is rider plus bike.
            road_.setMass((rider == 0xFFFF ? kDefaultRider : rider * 0.01) + bikeMass_);
            logCommandLocked("mass " + commandNumber(road_.mass()) + " kg");
            return true;
        }
        default:
            return false;
    }
}

bool TacxTrainer::otherWriteLocked(const Uuid& service, const Uuid& characteristic, const Bytes& v) {
    // Only the add-on write characteristic is accepted here; other characteristics are refused.
    if (service != kUartService || characteristic != kUartWrite) return false;
    // mode text followed by the XOR of its bytes
    if (v.size() < 2 || xorOf(v, v.size() - 1) != v.back()) return false;
    const std::string text(v.begin(), v.end() - 1);
    // Only printable ASCII is accepted as a mode.
    if (!std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7F; }))
        return false;
    addOnMode_ = text;
    logCommandLocked("mode " + text);
    return true;
}

void TacxTrainer::vendorNotifyLocked(Link& link) {
    // specific trainer data page: cadence, accumulated and instantaneous power
    const auto watts = static_cast<uint32_t>(std::clamp<long>(toInt(output_), 0, 0xFFF));
    ++eventCount_;
    // Accumulated power wraps at 65536 W, as its 16-bit field does.
    accumulatedPower_ = std::fmod(accumulatedPower_ + watts, 65536.0);
    const auto accumulated = static_cast<uint32_t>(accumulatedPower_);
    // Frame layout: sync, length, broadcast type, channel, page 0x19, event count, cadence clamped
    // to 254, accumulated power, then power low byte, power high nibble, flags and checksum, 13
    // bytes in all.
    Bytes m = {0xA4,
               0x09,
               0x4E,
               0x05,
               0x19,
               eventCount_,
               static_cast<uint8_t>(std::clamp<long>(toInt(road_.cadence()), 0, 254))};
    putU16(m, accumulated);
    putU8(m, watts & 0xFF);
    putU8(m, watts >> 8);  // status bits clear
    putU8(m, 0x30);        // in use
    // The checksum covers every byte before it.
    putU8(m, xorOf(m, m.size()));
    notifyLocked(link, kTacxService, kTacxNotify, m);
}

// ---------------------------------------------------------------- frames inside Cycling Power

WahooTrainer::WahooTrainer(std::string identifier, std::string name)
    : VendorTrainer(std::move(identifier), std::move(name), u16(kCyclingPower), kWahooControl) {
    auto& cp = addCyclingPower();
    addCharacteristic(cp, kWahooControl, "Trainer Control",
                      propertyBit(Property::Write) | propertyBit(Property::Notify));
    addCommonServices("Pedalzon Sim", 95);
    advertise(u16(kCyclingPower));
    setManufacturerData(0xFFFF, {0x12, 0x10});
}

int WahooTrainer::startStopFrames() const {
    std::lock_guard lock(mutex_);
    return startStop_;
}

// The first byte selects the command, and the length must match that command exactly.
bool WahooTrainer::controlFrameLocked(const Bytes& v, Link&) {
    if (v.empty()) return false;
    switch (v[0]) {
        case 0x41:  // start and stop
            if (v.size() != 2) return false;
            ++startStop_;
            // The second byte is ignored; each such frame toggles the started state.
            started_ = !started_;
            logCommandLocked(started_ ? "start" : "stop");
            return true;
        case 0x42: {  // target power, W
            if (v.size() != 3 || u16At(v, 1) > kMaxPower) return false;
            road_.setTargetPower(static_cast<int>(u16At(v, 1)));
            logCommandLocked("target power " + std::to_string(road_.targetPower()) + " W");
            return true;
        }
        case 0x43: {  // simulation: rider weight 0.01 kg, rolling resistance 1e-4, wind resistance 1e-3
            if (v.size() != 7) return false;
            // The rider weight is in 0.01 kg, and the fixed bike mass is added to it.
            road_.setMass(u16At(v, 1) * 0.01 + RoadModel::kBikeMass);
            road_.setRollingResistance(u16At(v, 3) * 0.0001);
            road_.setWindResistance(u16At(v, 5) * 0.001);
            // Setting the grade to its current value leaves ERG mode, so the new resistances take
            // effect in simulation.
            road_.setGrade(road_.grade());
            logCommandLocked("mass " + commandNumber(road_.mass()) + " kg");
            return true;
        }
        case 0x46:  // grade, fraction of 1 in 1/32768 from 32768
            if (v.size() != 3) return false;
            // The grade is offset from 32768 in 1/32768 of a whole: 33751 gives 983 / 32768 ≈ 3.0
            // %.
            road_.setGrade((static_cast<double>(u16At(v, 1)) - 32768.0) / 32768.0 * 100.0);
            logCommandLocked("grade " + commandNumber(road_.grade()) + " %");
            return true;
        case 0x47:  // wind speed, mm/s from 32768
            if (v.size() != 3) return false;
            // Wind is in mm/s offset from 32768: 33768 gives 1 m/s.
            road_.setWindSpeed((static_cast<double>(u16At(v, 1)) - 32768.0) / 1000.0);
            logCommandLocked("wind " + commandNumber(road_.windSpeed()) + " m/s");
            return true;
        default:
            return false;
    }
}

// ---------------------------------------------------------------- ten-byte frames

CycleopsTrainer::CycleopsTrainer(std::string identifier, std::string name)
    : VendorTrainer(std::move(identifier), std::move(name), kCycleopsService, kCycleopsControl) {
    auto& control = addService(kCycleopsService, "Trainer Control");
    addCharacteristic(control, kCycleopsControl, "Control Point",
                      propertyBit(Property::Write) | propertyBit(Property::Notify));
    addCyclingPower();
    addCommonServices("Pedalzon Sim", 95);
    advertise(kCycleopsService);
    setManufacturerData(0xFFFF, {0x13, 0x10});
}

bool CycleopsTrainer::controlFrameLocked(const Bytes& v, Link&) {
    // Every frame is 10 bytes starting 00 10, with the command in byte 2; each command requires
    // its unused bytes to be zero.
    if (v.size() != 10 || v[0] != 0x00 || v[1] != 0x10) return false;
    switch (v[2]) {
        case 0x00:  // start
            if (!zeros(v, 3, 10)) return false;
            started_ = true;
            logCommandLocked("start");
            return true;
        case 0x01:  // target power, W
            if (!zeros(v, 5, 10) || u16At(v, 3) > kMaxPower) return false;
            road_.setTargetPower(static_cast<int>(u16At(v, 3)));
            logCommandLocked("target power " + std::to_string(road_.targetPower()) + " W");
            return true;
        case 0x02:  // mass 0.01 kg, grade 0.1 % (0..25.5)
            if (!zeros(v, 6, 10)) return false;
            // The mass is taken as given, with no bike mass added.
            road_.setMass(u16At(v, 3) * 0.01);
            // One unsigned byte in 0.1 %, so only grades from 0 to 25.5 % can be set.
            road_.setGrade(v[5] / 10.0);
            logCommandLocked("grade " + commandNumber(road_.grade()) + " %");
            return true;
        default:
            return false;
    }
}

// ---------------------------------------------------------------- eight-byte frames

BkoolTrainer::BkoolTrainer(std::string identifier, std::string name)
    : VendorTrainer(std::move(identifier), std::move(name), kBkoolService, kBkoolControl) {
    auto& control = addService(kBkoolService, "Trainer Control");
    addCharacteristic(control, kBkoolControl, "Control Point",
                      propertyBit(Property::Write) | propertyBit(Property::Notify));
    addCyclingPower();
    addCommonServices("Pedalzon Sim", 95);
    advertise(kBkoolService);
    setManufacturerData(0xFFFF, {0x14, 0x10});
}

bool BkoolTrainer::controlFrameLocked(const Bytes& v, Link&) {
    // Every frame is 8 bytes with 0x2D as its second byte, and byte 0 selects the command.
    if (v.size() != 8 || v[1] != 0x2D) return false;
    switch (v[0]) {
        case 0x31: {  // target power, 0.25 W
            if (!zeros(v, 2, 6) || u16At(v, 6) > 4u * kMaxPower) return false;
            // Quarter watts in bytes 6 and 7, rounded to nearest: 840 gives 210 W.
            road_.setTargetPower(static_cast<int>(toInt(u16At(v, 6) / 4.0)));
            logCommandLocked("target power " + std::to_string(road_.targetPower()) + " W");
            return true;
        }
        case 0x33: {  // grade 0.01 % from -200 %, rider weight kg
            const uint32_t grade = u16At(v, 5);
            // The grade is in 0.01 % offset by -200 %, so 20300 is 3 %. The rider weight in byte 7
            // is in whole kilograms and must not be zero.
            if (!zeros(v, 2, 5) || grade > 40000 || v[7] == 0) return false;
            // The bike mass is added to the rider weight before the grade is set, so the new grade
            // is computed with the new mass.
            road_.setMass(v[7] + RoadModel::kBikeMass);
            road_.setGrade(grade * 0.01 - 200.0);
            logCommandLocked("grade " + commandNumber(road_.grade()) + " %");
            return true;
        }
        default:
            return false;
    }
}

}  // namespace ble::sim
