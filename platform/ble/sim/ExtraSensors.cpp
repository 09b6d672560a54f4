/*
 * Implements the special sensors: core temperature, gear unit, click remote and muscle oxygen,
 * each a Peripheral that builds its GATT table in the constructor and sends notifications from
 * onTick. Setters take mutex_; onTick runs through Peripheral::tick, which already holds it, so it
 * reads fields without locking again. Periodic sensors pace themselves with due() against a
 * deadline set in onConnect, while the gear unit and remote send only when a setter or press has
 * queued a change.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ble/sim/Devices.h"

namespace ble::sim {

namespace {

using namespace uuids;

// Returns true at most once per interval and advances nextMs. A late tick resyncs instead of
// catching up: with nextMs 2000 and nowMs 3500, nextMs becomes 3000, which is still not after
// 3500, so it is set to 4500 and only one notification goes out.
bool due(int64_t nowMs, int64_t& nextMs) {
    if (nowMs < nextMs) return false;
    nextMs += kNotifyIntervalMs;
    if (nextMs <= nowMs) nextMs = nowMs + kNotifyIntervalMs;
    return true;
}

// Copies the float's raw bits into an integer with memcpy and appends them through putU32.
void putFloat(Bytes& b, float v) {
    uint32_t bits = 0;
    static_assert(sizeof bits == sizeof v);
    std::memcpy(&bits, &v, sizeof bits);
    putU32(b, bits);
}

// Clamps into 0..255 before narrowing, so 300 becomes 255 and -1 becomes 0 instead of wrapping.
uint8_t clampByte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

// ---------------------------------------------------------------- core temperature

CoreTemperatureSensor::CoreTemperatureSensor(std::string identifier, std::string name)
    : Peripheral(std::move(identifier), std::move(name)) {
    auto& core = addService(kCoreService, "Core Body Temperature");
    addCharacteristic(core, kCoreTemperature, "Core Body Temperature", propertyBit(Property::Notify));
    addCommonServices("Pedalzon Sim", 60);
    advertise(kCoreService);
    setManufacturerData(0xFFFF, {0x21, 0x10});
}

void CoreTemperatureSensor::setTemperature(double celsius) {
    std::lock_guard lock(mutex_);
    celsius_ = celsius;
}
void CoreTemperatureSensor::setFahrenheit(bool on) {
    std::lock_guard lock(mutex_);
    fahrenheit_ = on;
}
void CoreTemperatureSensor::setHeatStrain(int index) {
    std::lock_guard lock(mutex_);
    // Any negative index becomes -1, meaning none; values above 255 are capped so they fit the
    // single byte sent.
    heatStrain_ = index < 0 ? -1 : std::min(index, 255);
}

void CoreTemperatureSensor::onConnect(int64_t nowMs) { nextNotifyMs_ = nowMs + kNotifyIntervalMs; }

void CoreTemperatureSensor::onTick(int64_t nowMs, Link& link) {
    if (!due(nowMs, nextNotifyMs_)) return;
    // Conversion example: 37.2 °C gives 98.96 °F, sent as 9896 in hundredths.
    const double degrees = fahrenheit_ ? celsius_ * 1.8 + 32.0 : celsius_;
    uint8_t flags = 0;
    if (fahrenheit_) flags |= 0x08;
    if (heatStrain_ >= 0) flags |= 0x20;
    Bytes data = {flags};
    // Rounded hundredths are clamped to 0..0xFFFF, so a negative reading is sent as 0 instead of
    // wrapping.
    putU16(data, static_cast<uint32_t>(std::clamp<long>(std::lrint(degrees * 100), 0, 0xFFFF)));
    data.resize(9, 0);  // skin temperature and the rest are not given
    // The message is 10 bytes: flags, two temperature bytes, zeros up to index 8, and the
    // heat-strain index at byte 9, or 0 when flag 0x20 is clear.
    data.push_back(heatStrain_ >= 0 ? static_cast<uint8_t>(heatStrain_) : 0);
    notifyLocked(link, kCoreService, kCoreTemperature, data);
}

// ---------------------------------------------------------------- gear unit

GearShiftUnit::GearShiftUnit(std::string identifier, std::string name)
    : Peripheral(std::move(identifier), std::move(name)) {
    auto& gear = addService(kGearService, "Gear Shifting");
    addCharacteristic(gear, kGearPosition, "Gear Position", propertyBit(Property::Notify));
    addCharacteristic(gear, kGearButtons, "Buttons", propertyBit(Property::Notify));
    addCommonServices("Pedalzon Sim", 50);
    advertise(kGearService);
    setManufacturerData(0xFFFF, {0x22, 0x10});
}

void GearShiftUnit::setGear(int front, int frontPositions, int rear, int rearPositions) {
    std::lock_guard lock(mutex_);
    front_ = clampByte(front);
    frontPositions_ = clampByte(frontPositions);
    rear_ = clampByte(rear);
    rearPositions_ = clampByte(rearPositions);
    // Setters only mark a change; onTick sends it.
    gearChanged_ = true;
}

void GearShiftUnit::setPatterns(uint16_t front, uint16_t rear) {
    std::lock_guard lock(mutex_);
    frontPattern_ = front;
    rearPattern_ = rear;
    gearChanged_ = true;
}

void GearShiftUnit::pressLeft() {
    std::lock_guard lock(mutex_);
    ++left_;
    buttonsChanged_ = true;
}

void GearShiftUnit::pressRight() {
    std::lock_guard lock(mutex_);
    ++right_;
    buttonsChanged_ = true;
}

// A change flag is cleared only once the message could go to a subscriber, so a change made before
// subscription is still sent; gearChanged_ starts true so the first subscribed tick reports the
// initial gear.
void GearShiftUnit::onTick(int64_t, Link& link) {
    if (gearChanged_ && subscribedLocked(kGearService, kGearPosition)) {
        // Gears and positions at 3-6, the two shift patterns (little-endian) at 13 and 15.
        Bytes data(17, 0);
        data[3] = front_;
        data[4] = frontPositions_;
        data[5] = rear_;
        data[6] = rearPositions_;
        data[13] = static_cast<uint8_t>(frontPattern_);
        data[14] = static_cast<uint8_t>(frontPattern_ >> 8);
        data[15] = static_cast<uint8_t>(rearPattern_);
        data[16] = static_cast<uint8_t>(rearPattern_ >> 8);
        notifyLocked(link, kGearService, kGearPosition, data);
        gearChanged_ = false;
    }
    if (buttonsChanged_ && subscribedLocked(kGearService, kGearButtons)) {
        // Button counters are uint8_t and wrap from 255 to 0.
        notifyLocked(link, kGearService, kGearButtons, {0x00, left_, right_});
        buttonsChanged_ = false;
    }
}

// ---------------------------------------------------------------- click remote

ClickRemote::ClickRemote(std::string identifier, std::string name, bool longMessages)
    : Peripheral(std::move(identifier), std::move(name)), long_(longMessages) {
    auto& uart = addService(kUartService, "Nordic UART");
    addCharacteristic(uart, kUartWrite, "UART RX",
                      propertyBit(Property::Write) | propertyBit(Property::WriteNoResponse));
    addCharacteristic(uart, kUartNotify, "UART TX", propertyBit(Property::Notify));
    addCommonServices("Pedalzon Sim", 85);
    advertise(kUartService);
    setManufacturerData(0xFFFF, {0x23, 0x10});
}

void ClickRemote::pressUp() { press(true); }
void ClickRemote::pressDown() { press(false); }

void ClickRemote::press(bool up) {
    std::lock_guard lock(mutex_);
    if (!long_) {
        pending_.push_back({static_cast<uint8_t>(up ? 0x01 : 0x04)});
        return;
    }
    // Long form: the counter for the pressed button is incremented first, so the first up press
    // sends up count 1 and down count 0.
    ++(up ? upCount_ : downCount_);
    Bytes data(8, 0);
    data[0] = 0x37;
    data.push_back(upCount_);
    data.push_back(downCount_);
    data.push_back(0x00);
    // The queued long message is 11 bytes: 0x37 at byte 0, zeros at 1-7, the up and down counts at
    // 8 and 9, then a trailing 0.
    pending_.push_back(data);
}

void ClickRemote::onTick(int64_t, Link& link) {
    // presses made while nobody listens are lost, as with the device
    for (const auto& m : pending_) notifyLocked(link, kUartService, kUartNotify, m);
    // The queue is cleared every tick whether or not notifyLocked delivered anything.
    pending_.clear();
}

// ---------------------------------------------------------------- muscle oxygen

MuscleOxygenSensor::MuscleOxygenSensor(std::string identifier, std::string name, Form form)
    : Peripheral(std::move(identifier), std::move(name)), form_(form) {
    const bool sixteen = form == Form::Saturation16;
    auto& s = addService(sixteen ? kOxygenService16 : kOxygenServiceFloat, "Muscle Oxygen");
    addCharacteristic(s, sixteen ? kOxygen16 : kOxygenFloat, "Muscle Oxygen", propertyBit(Property::Notify));
    addCommonServices("Pedalzon Sim", 75);
    advertise(sixteen ? kOxygenService16 : kOxygenServiceFloat);
    setManufacturerData(0xFFFF, {static_cast<uint8_t>(sixteen ? 0x24 : 0x25), 0x10});
}

void MuscleOxygenSensor::setSaturation(double percent) {
    std::lock_guard lock(mutex_);
    saturation_ = std::clamp(percent, 0.0, 100.0);
}

void MuscleOxygenSensor::setHaemoglobin(double gramsPerDl) {
    std::lock_guard lock(mutex_);
    haemoglobin_ = std::max(0.0, gramsPerDl);
}

void MuscleOxygenSensor::onConnect(int64_t nowMs) { nextNotifyMs_ = nowMs + kNotifyIntervalMs; }

// counter_ advances on every due tick in both forms, though only the float form sends it.
void MuscleOxygenSensor::onTick(int64_t nowMs, Link& link) {
    if (!due(nowMs, nextNotifyMs_)) return;
    ++counter_;
    Bytes data;
    if (form_ == Form::Saturation16) {
        // Defaults give haemoglobin 12.5 as 1250 in bytes 0-1 and saturation 65.0 % as 650 in
        // bytes 2-3.
        putU16(data, static_cast<uint32_t>(std::lrint(haemoglobin_ * 100)));
        putU16(data, static_cast<uint32_t>(std::lrint(saturation_ * 10)));
        notifyLocked(link, kOxygenService16, kOxygen16, data);
        return;
    }
    // Float layout: saturation, haemoglobin and a zero float at bytes 0-11, a zero byte at 12, and
    // the counter at bytes 13-16, 17 bytes in all.
    putFloat(data, static_cast<float>(saturation_));
    putFloat(data, static_cast<float>(haemoglobin_));
    putFloat(data, 0.0f);
    putU8(data, 0);
    putU32(data, counter_);
    notifyLocked(link, kOxygenServiceFloat, kOxygenFloat, data);
}

}  // namespace ble::sim
