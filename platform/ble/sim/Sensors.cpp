/*
 * Simulated Bluetooth sensors: a power meter, a treadmill, a speed and cadence sensor and a
 * heart-rate strap. Each builds a fixed GATT table in its constructor and takes setter values
 * under the device mutex. On every simulator tick a device advances its running state, and once
 * per notify interval it encodes a measurement and notifies it. RevolutionCounter turns a rate
 * held over a time span into whole revolutions plus the time of the last one, and carries the
 * unfinished part of a revolution from one call to the next. The power meter can follow a trainer
 * through PowerSource, taking its cadence on each tick and its power at each notification, but
 * only while the trainer reports being under control.
 */
#include <algorithm>
#include <cmath>

#include "platform/ble/sim/Devices.h"

namespace ble::sim {

namespace {

using namespace uuids;

// Slack in milliseconds for comparing summed floating-point times, so that a revolution or a
// 1/1024 s tick landing exactly on a boundary is not lost to rounding.
constexpr double kToleranceMs = 1e-6;

// Returns true once per notify interval and moves nextMs on by one interval. If the tick came so
// late that the new deadline has already passed, the schedule restarts from now and does not fire
// a burst to catch up. With a 1000 ms interval, nextMs 1000 and nowMs 3500, nextMs first becomes
// 2000, which is not after 3500, so it is set to 4500.
bool due(int64_t nowMs, int64_t& nextMs) {
    if (nowMs < nextMs) return false;
    nextMs += kNotifyIntervalMs;
    if (nextMs <= nowMs) nextMs = nowMs + kNotifyIntervalMs;
    return true;
}

}  // namespace

// Starts from fromMs with fraction_ of a revolution already done and counts each revolution
// completed by toMs. For example, at 90 rpm (666.67 ms each) with fraction_ 0.5, running from 0 to
// 1000 counts revolutions at 333.33 and 1000.0. It then leaves fraction_ at 0 and the last event
// at 1000.
void RevolutionCounter::run(int64_t fromMs, int64_t toMs, double revolutionsPerMinute) {
    // Without a positive rate or elapsed time, the count and the carried fraction stay untouched,
    // so a crank that has stopped keeps its partial revolution.
    if (revolutionsPerMinute <= 0 || toMs <= fromMs) return;
    const double msPerRevolution = 60000.0 / revolutionsPerMinute;
    double t = static_cast<double>(fromMs);
    for (;;) {
        const double next = t + (1.0 - fraction_) * msPerRevolution;
        // the tolerance keeps rounding of the summed steps from moving a revolution
        if (next > static_cast<double>(toMs) + kToleranceMs) {
            // What is left after the last whole revolution is carried into the next call. max
            // guards against t lying just past toMs within the tolerance.
            fraction_ += std::max(0.0, static_cast<double>(toMs) - t) / msPerRevolution;
            return;
        }
        t = next;
        ++revolutions_;
        fraction_ = 0;
        // The event time is the exact, fractional millisecond at which the revolution finished,
        // not the time of the tick.
        lastEventMs_ = t;
    }
}

// Converts the last event time from milliseconds into 1/1024 s units and keeps the low 16 bits, so
// it wraps every 64 s. An event at 1000 ms gives 1024.
uint16_t RevolutionCounter::lastEventTime1024() const {
    const auto ticks = static_cast<int64_t>(std::floor(lastEventMs_ * 1024.0 / 1000.0 + kToleranceMs));
    return static_cast<uint16_t>(ticks & 0xFFFF);
}

// ---- power meter

PowerMeter::PowerMeter(std::string identifier, std::string name)
    : Peripheral(std::move(identifier), std::move(name)) {
    // Cycling power service with a measurement to notify and readable feature and location values,
    // plus the shared battery and information services; only cycling power is advertised.
    auto& cp = addService(u16(kCyclingPower), "Cycling Power");
    addCharacteristic(cp, u16(kPowerMeasurement), "Cycling Power Measurement", propertyBit(Property::Notify));
    Bytes feature;
    putU32(feature, 0x00000008);  // crank revolution data
    addCharacteristic(cp, u16(kPowerFeature), "Cycling Power Feature", propertyBit(Property::Read), feature);
    addCharacteristic(cp, u16(kSensorLocation), "Sensor Location", propertyBit(Property::Read), {0x06});
    addCommonServices("Pedalzon Sim", 80);
    advertise(u16(kCyclingPower));
    setManufacturerData(0xFFFF, {0x02, 0x10});
}

void PowerMeter::setPower(int watts) {
    std::lock_guard lock(mutex_);
    power_ = watts;
    // An explicit power stops following the trainer's power, but cadence following stays as it
    // was.
    followPower_ = false;
}

void PowerMeter::setCadence(double rpm) {
    std::lock_guard lock(mutex_);
    cadence_ = std::max(0.0, rpm);
    followCadence_ = false;
}

void PowerMeter::follow(PowerSource* trainer) {
    std::lock_guard lock(mutex_);
    source_ = trainer;
    // A null source stops following of both values. A non-null one follows both until a setter
    // overrides one of them.
    followPower_ = followCadence_ = trainer != nullptr;
}

void PowerMeter::setCrankRevolutions(uint32_t revolutions) {
    std::lock_guard lock(mutex_);
    crank_.set(revolutions);
}

void PowerMeter::setOneSided(bool on) {
    std::lock_guard lock(mutex_);
    oneSided_ = on;
    // The sensor location value switches with the mode, so a later read reflects which mode is
    // active.
    if (auto* c = characteristicLocked(u16(kCyclingPower), u16(kSensorLocation))) c->value = {on ? uint8_t{7} : uint8_t{6}};
}

void PowerMeter::onConnect(int64_t nowMs) {
    // Starting the last tick at the connection time means the time spent disconnected adds no
    // revolutions.
    lastTickMs_ = nowMs;
    nextNotifyMs_ = nowMs + kNotifyIntervalMs;
}

void PowerMeter::onTick(int64_t nowMs, Link& link) {
    // The meter follows only while the trainer reports being under control; before that it keeps
    // its own set values.
    const bool following = source_ && source_->underControl();
    // Cadence is taken before the crank runs, so this tick's revolutions already use it.
    if (following && followCadence_) cadence_ = std::max(0.0, source_->pedalCadence());
    crank_.run(lastTickMs_, nowMs, cadence_);
    lastTickMs_ = nowMs;
    if (!due(nowMs, nextNotifyMs_)) return;
    // Power is sampled only when a notification is due, so the trainer's output model advances
    // once per notification; lrint rounds to nearest.
    if (following && followPower_) power_ = static_cast<int>(std::lrint(source_->powerAt(nowMs)));
    Bytes data;
    putU16(data, 0x0020);  // crank revolution data present
    // One-sided mode reports half the power using integer division, so 211 W is sent as 105.
    putS16(data, oneSided_ ? power_ / 2 : power_);
    putU16(data, crank_.revolutions() & 0xFFFF);
    putU16(data, crank_.lastEventTime1024());
    notifyLocked(link, u16(kCyclingPower), u16(kPowerMeasurement), data);
}

// ---- treadmill

namespace {
constexpr uint16_t kTreadmillData = 0x2ACD;
}  // namespace

Treadmill::Treadmill(std::string identifier, std::string name) : Peripheral(std::move(identifier), std::move(name)) {
    auto& ftms = addService(u16(kFitnessMachine), "Fitness Machine");
    Bytes feature;
    putU32(feature, 0x00000400 | 0x00000008 | 0x00000004);  // heart rate, inclination, total distance
    putU32(feature, 0);
    addCharacteristic(ftms, u16(kFitnessMachineFeature), "Fitness Machine Feature", propertyBit(Property::Read),
                      feature);
    addCharacteristic(ftms, u16(kTreadmillData), "Treadmill Data", propertyBit(Property::Notify));
    addCommonServices("Pedalzon Sim", 100);
    advertise(u16(kFitnessMachine));
    setManufacturerData(0xFFFF, {0x06, 0x10});
}

void Treadmill::setSpeedKmh(double kmh) {
    std::lock_guard lock(mutex_);
    speedKmh_ = std::max(0.0, kmh);
}

void Treadmill::setInclinePercent(double percent) {
    std::lock_guard lock(mutex_);
    incline_ = percent;
}

void Treadmill::setHeartRate(int bpm) {
    std::lock_guard lock(mutex_);
    heartRate_ = std::max(0, bpm);
}

void Treadmill::onConnect(int64_t nowMs) {
    lastTickMs_ = nowMs;
    nextNotifyMs_ = nowMs + kNotifyIntervalMs;
}

void Treadmill::onTick(int64_t nowMs, Link& link) {
    // Distance accumulates from the speed over each tick's elapsed time. At 12 km/h, a 500 ms tick
    // adds 3.333 × 0.5 = 1.67 m.
    distanceM_ += speedKmh_ / 3.6 * static_cast<double>(nowMs - lastTickMs_) / 1000.0;
    lastTickMs_ = nowMs;
    if (!due(nowMs, nextNotifyMs_)) return;
    // flags: total distance (bit 2), inclination and ramp angle (bit 3), heart rate (bit 8)
    Bytes data;
    putU16(data, 0x0004 | 0x0008 | (heartRate_ > 0 ? 0x0100 : 0));
    putU16(data, static_cast<uint32_t>(std::lround(speedKmh_ * 100)));  // 0.01 km/h
    // Total distance is a 24-bit field in whole metres, truncated and written low byte first.
    const auto metres = static_cast<uint32_t>(distanceM_);
    putU8(data, metres & 0xFF);
    putU8(data, (metres >> 8) & 0xFF);
    putU8(data, (metres >> 16) & 0xFF);
    // At a 5 % incline the incline field is 50 and the ramp angle is atan(0.05) in tenths of a
    // degree, 28.6, which is sent as 29.
    putS16(data, static_cast<int32_t>(std::lround(incline_ * 10)));  // 0.1 %
    putS16(data, static_cast<int32_t>(std::lround(std::atan(incline_ / 100.0) * 1800.0 / 3.14159265358979)));
    // The heart-rate byte is appended only when flag bit 8 was set, so the frame length matches
    // the flags.
    if (heartRate_ > 0) putU8(data, static_cast<uint32_t>(heartRate_));
    notifyLocked(link, u16(kFitnessMachine), u16(kTreadmillData), data);
}

// ---- speed and cadence sensor

SpeedCadenceSensor::SpeedCadenceSensor(std::string identifier, std::string name)
    : Peripheral(std::move(identifier), std::move(name)) {
    auto& csc = addService(u16(kSpeedCadence), "Cycling Speed and Cadence");
    addCharacteristic(csc, u16(kCscMeasurement), "CSC Measurement", propertyBit(Property::Notify));
    Bytes feature;
    putU16(feature, 0x0003);  // wheel and crank revolution data
    addCharacteristic(csc, u16(kCscFeature), "CSC Feature", propertyBit(Property::Read), feature);
    addCharacteristic(csc, u16(kSensorLocation), "Sensor Location", propertyBit(Property::Read), {0x0C});
    addCommonServices("Pedalzon Sim", 70);
    advertise(u16(kSpeedCadence));
    setManufacturerData(0xFFFF, {0x03, 0x10});
}

void SpeedCadenceSensor::setSpeedKmh(double kmh) {
    std::lock_guard lock(mutex_);
    speedKmh_ = std::max(0.0, kmh);
}

void SpeedCadenceSensor::setCadence(double rpm) {
    std::lock_guard lock(mutex_);
    cadence_ = std::max(0.0, rpm);
}

void SpeedCadenceSensor::setWheelCircumference(double meters) {
    std::lock_guard lock(mutex_);
    // A non-positive circumference is ignored and the previous one is kept.
    if (meters > 0) circumference_ = meters;
}

void SpeedCadenceSensor::setRevolutions(uint32_t wheel, uint32_t crank) {
    std::lock_guard lock(mutex_);
    wheel_.set(wheel);
    crank_.set(crank);
}

void SpeedCadenceSensor::onConnect(int64_t nowMs) {
    lastTickMs_ = nowMs;
    nextNotifyMs_ = nowMs + kNotifyIntervalMs;
}

void SpeedCadenceSensor::onTick(int64_t nowMs, Link& link) {
    // The wheel rate in rpm is speed in m/s over the circumference, times 60. At 36 km/h on a 2.1
    // m wheel that is 10 / 2.1 × 60 ≈ 285.7 rpm.
    wheel_.run(lastTickMs_, nowMs, speedKmh_ / 3.6 / circumference_ * 60.0);
    crank_.run(lastTickMs_, nowMs, cadence_);
    lastTickMs_ = nowMs;
    if (!due(nowMs, nextNotifyMs_)) return;
    Bytes data;
    putU8(data, 0x03);  // wheel and crank revolution data present
    // The wheel count goes out as a full 32-bit value, and the crank count only as its low 16
    // bits.
    putU32(data, wheel_.revolutions());
    putU16(data, wheel_.lastEventTime1024());
    putU16(data, crank_.revolutions() & 0xFFFF);
    putU16(data, crank_.lastEventTime1024());
    notifyLocked(link, u16(kSpeedCadence), u16(kCscMeasurement), data);
}

// ---- heart-rate strap

HeartRateStrap::HeartRateStrap(std::string identifier, std::string name)
    : Peripheral(std::move(identifier), std::move(name)) {
    auto& hr = addService(u16(kHeartRate), "Heart Rate");
    addCharacteristic(hr, u16(kHeartRateMeasurement), "Heart Rate Measurement",
                      propertyBit(Property::Notify));
    addCharacteristic(hr, u16(kBodySensorLocation), "Body Sensor Location", propertyBit(Property::Read),
                      {0x01});
    addCommonServices("Pedalzon Sim", 60);
    advertise(u16(kHeartRate));
    setManufacturerData(0xFFFF, {0x04, 0x10});
}

void HeartRateStrap::setHeartRate(int bpm) {
    std::lock_guard lock(mutex_);
    // Clamped to what the 16-bit format can carry.
    bpm_ = std::clamp(bpm, 0, 0xFFFF);
}

void HeartRateStrap::setContact(Contact contact) {
    std::lock_guard lock(mutex_);
    contact_ = contact;
}

void HeartRateStrap::setWideFormat(bool wide) {
    std::lock_guard lock(mutex_);
    wide_ = wide;
}

void HeartRateStrap::onConnect(int64_t nowMs) { nextNotifyMs_ = nowMs + kNotifyIntervalMs; }

void HeartRateStrap::onTick(int64_t nowMs, Link& link) {
    if (!due(nowMs, nextNotifyMs_)) return;
    // The 16-bit format is used when it is asked for, or when the rate does not fit in one byte.
    const bool wide = wide_ || bpm_ > 0xFF;
    uint8_t flags = wide ? 0x01 : 0x00;
    // Contact bits: 0x04 means contact sensing is supported but no contact is detected, and 0x06
    // means it is supported and contact is detected. Any other contact value leaves both bits
    // clear.
    if (contact_ == Contact::NotDetected) flags |= 0x04;
    if (contact_ == Contact::Detected) flags |= 0x06;
    Bytes data{flags};
    if (wide)
        putU16(data, static_cast<uint32_t>(bpm_));
    else
        putU8(data, static_cast<uint32_t>(bpm_));
    notifyLocked(link, u16(kHeartRate), u16(kHeartRateMeasurement), data);
}

}  // namespace ble::sim
