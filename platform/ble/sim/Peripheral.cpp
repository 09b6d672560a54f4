/*
 * Provides the base of every simulated device: a GATT table of services and characteristics, the
 * set of subscribed characteristics, notification and an optional command log. Each public entry
 * point takes mutex_ and then calls an on* hook or *Locked helper, so subclass hooks and those
 * helpers run with the lock already held and must not take it again. connected and disconnected
 * clear subscriptions before calling their hooks, and notifications reach the Link only for
 * subscribed characteristics.
 */
#include "platform/ble/sim/Peripheral.h"

#include <cstdio>

namespace ble::sim {

Peripheral::Peripheral(std::string identifier, std::string name)
    : identifier_(std::move(identifier)), name_(std::move(name)) {}

// Returns the table by value, so the caller's copy stays usable after the lock is released.
std::vector<GattService> Peripheral::gatt() const {
    std::lock_guard lock(mutex_);
    return gatt_;
}

// Returns the first match in table order, copied into out; out is unchanged when nothing matches.
bool Peripheral::findCharacteristic(const Uuid& service, const Uuid& characteristic,
                                    GattCharacteristic& out) const {
    std::lock_guard lock(mutex_);
    for (const auto& s : gatt_) {
        if (s.uuid != service) continue;
        for (const auto& c : s.characteristics) {
            if (c.uuid == characteristic) {
                out = c;
                return true;
            }
        }
    }
    return false;
}

bool Peripheral::isSubscribed(const Uuid& service, const Uuid& characteristic) const {
    std::lock_guard lock(mutex_);
    return subscribedLocked(service, characteristic);
}

void Peripheral::setBatteryLevel(uint8_t percent) {
    std::lock_guard lock(mutex_);
    if (auto* c =
            characteristicLocked(Uuid::fromShort(uuids::kBattery), Uuid::fromShort(uuids::kBatteryLevel)))
        c->value = {static_cast<uint8_t>(percent > 100 ? 100 : percent)};
}

GattStatus Peripheral::read(const Uuid& service, const Uuid& characteristic, Bytes& value) {
    std::lock_guard lock(mutex_);
    return onRead(service, characteristic, value);
}

GattStatus Peripheral::write(const Uuid& service, const Uuid& characteristic, const Bytes& value,
                             Link& link) {
    std::lock_guard lock(mutex_);
    return onWrite(service, characteristic, value, link);
}

void Peripheral::setSubscribed(const Uuid& service, const Uuid& characteristic, bool on) {
    std::lock_guard lock(mutex_);
    if (on)
        subscribed_.insert({service, characteristic});
    else
        subscribed_.erase({service, characteristic});
}

void Peripheral::connected(int64_t nowMs) {
    std::lock_guard lock(mutex_);
    // A new connection starts with no subscriptions; the central must subscribe again.
    subscribed_.clear();
    onConnect(nowMs);
}

void Peripheral::disconnected() {
    std::lock_guard lock(mutex_);
    subscribed_.clear();
    onDisconnect();
}

void Peripheral::tick(int64_t nowMs, Link& link) {
    std::lock_guard lock(mutex_);
    onTick(nowMs, link);
}

GattStatus Peripheral::onRead(const Uuid& service, const Uuid& characteristic, Bytes& value) {
    auto* c = characteristicLocked(service, characteristic);
    // Reads fail with ProtocolError both for unknown characteristics and for those without the
    // Read property.
    if (!c || !hasProperty(c->properties, Property::Read)) return GattStatus::ProtocolError;
    value = c->value;
    return GattStatus::Success;
}

// The default write stores the value on any existing characteristic without checking its write
// properties; subclasses override it for control points.
GattStatus Peripheral::onWrite(const Uuid& service, const Uuid& characteristic, const Bytes& value, Link&) {
    auto* c = characteristicLocked(service, characteristic);
    if (!c) return GattStatus::ProtocolError;
    c->value = value;
    return GattStatus::Success;
}

GattService& Peripheral::addService(const Uuid& uuid, std::string name) {
    gatt_.push_back(GattService{uuid, std::move(name), {}});
    // The returned reference points into gatt_, so adding another service can invalidate it.
    return gatt_.back();
}

void Peripheral::addCharacteristic(GattService& service, const Uuid& uuid, std::string name,
                                   Properties properties, Bytes value) {
    service.characteristics.push_back(
        GattCharacteristic{uuid, std::move(name), properties, std::move(value)});
}

void Peripheral::addCommonServices(const std::string& manufacturer, uint8_t batteryPercent) {
    using namespace uuids;
    // Every device calling this gets a readable and notifiable Battery Level holding
    // batteryPercent and a read-only Manufacturer Name String holding the name's bytes.
    auto& battery = addService(u16(kBattery), "Battery Service");
    addCharacteristic(battery, u16(kBatteryLevel), "Battery Level",
                      propertyBit(Property::Read) | propertyBit(Property::Notify), {batteryPercent});
    auto& info = addService(u16(kDeviceInformation), "Device Information");
    addCharacteristic(info, u16(kManufacturerName), "Manufacturer Name String", propertyBit(Property::Read),
                      Bytes(manufacturer.begin(), manufacturer.end()));
}

// Looks up without locking, so callers must already hold mutex_; the returned pointer is valid
// only until gatt_ or that service's characteristics change.
GattCharacteristic* Peripheral::characteristicLocked(const Uuid& service, const Uuid& characteristic) {
    for (auto& s : gatt_) {
        if (s.uuid != service) continue;
        for (auto& c : s.characteristics)
            if (c.uuid == characteristic) return &c;
    }
    return nullptr;
}

bool Peripheral::subscribedLocked(const Uuid& service, const Uuid& characteristic) const {
    return subscribed_.count({service, characteristic}) > 0;
}

void Peripheral::notifyLocked(Link& link, const Uuid& service, const Uuid& characteristic,
                              const Bytes& value) {
    // Values for unsubscribed characteristics are dropped, not queued.
    if (subscribedLocked(service, characteristic)) link.notify(service, characteristic, value);
}

void Peripheral::setCommandLog(CommandLog log) {
    std::lock_guard lock(mutex_);
    commandLog_ = std::move(log);
}

void Peripheral::logCommandLocked(const std::string& text) const {
    // Each log line is prefixed with the device name, as in "SIM Trainer: text"; with no log set
    // nothing happens.
    if (commandLog_) commandLog_(name_ + ": " + text);
}

std::string commandNumber(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    std::string text = buffer;
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    // assign(1, '0'), not = "0": GCC 12 warns falsely (-Wrestrict) on the inlined copy.
    if (text == "-0") text.assign(1, '0');
    return text;
}

}  // namespace ble::sim
