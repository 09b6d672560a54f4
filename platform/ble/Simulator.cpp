/*
 * Simulates a Bluetooth LE central over a map of virtual peripherals guarded by mutex_, with
 * order_ keeping the order in which identifiers were first added for discovery, listings and link
 * drops. Results such as found devices, service lists, reads, write replies, notifications,
 * disconnects and the end of discovery are posted to the EventQueue as closures and delivered
 * later on its thread, so each Central call returns only whether it was accepted. Simulated time
 * moves only through advanceToLocked, driven by advance, catchUp or the clock thread. Methods
 * ending in Locked expect mutex_ to be held already.
 */
#include "platform/ble/Simulator.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <tuple>

namespace ble {

namespace {

// Step of simulated time: advancing from 0 to 25 ms ticks each connected peripheral at 10, 20 and
// 25.
constexpr int64_t kStepMs = 10;

// Gathers what a device sends while it is called, to be posted afterwards.
class Collector : public sim::Link {
public:
    // Only records the value; the caller posts each entry as a notification after the peripheral
    // returns, skipping any characteristic it cannot find.
    void notify(const Uuid& service, const Uuid& characteristic, const Bytes& value) override {
        sent.emplace_back(service, characteristic, value);
    }
    std::vector<std::tuple<Uuid, Uuid, Bytes>> sent;
};

}  // namespace

Simulator::Simulator() = default;

// now_ starts at the clock's current time, so the first poll does not replay the time before
// construction.
Simulator::Simulator(ClockMs clockMs, int pollMs) : clock_(std::move(clockMs)) {
    if (clock_) now_ = clock_();
    // A pollMs of zero or less falls back to kDefaultPollMs; without a clock no thread starts and
    // time stays manual.
    if (clock_) clockThread_ = std::thread([this, pollMs] { clockLoop(pollMs > 0 ? pollMs : kDefaultPollMs); });
}

// The clock thread is stopped in the body, before any member is destroyed, because its polls lock
// mutex_ and post to events_.
Simulator::~Simulator() {
    {
        std::lock_guard lock(clockMutex_);
        clockStop_ = true;
    }
    clockCv_.notify_all();
    if (clockThread_.joinable()) clockThread_.join();
}

// Devices already present get the log here; addPeripheral hands it to later ones.
void Simulator::setCommandLog(sim::CommandLog log) {
    std::lock_guard lock(mutex_);
    commandLog_ = std::move(log);
    for (auto& [id, device] : devices_)
        if (device.peripheral) device.peripheral->setCommandLog(commandLog_);
}

// An identifier already present is replaced with fresh state (in range, unpaired, unseen,
// disconnected) but keeps its original place in order_. During discovery the new device is
// reported found at once.
sim::Peripheral& Simulator::addPeripheral(std::unique_ptr<sim::Peripheral> peripheral) {
    std::lock_guard lock(mutex_);
    std::string id = peripheral->identifier();
    auto& device = devices_[id];
    if (!device.peripheral) order_.push_back(id);
    device = Device{};
    device.peripheral = std::move(peripheral);
    device.peripheral->setCommandLog(commandLog_);
    if (discovering_ && usableLocked() && matchesFilterLocked(device)) reportFoundLocked(device);
    return *device.peripheral;
}

sim::Peripheral* Simulator::peripheral(const std::string& identifier) const {
    std::lock_guard lock(mutex_);
    const Device* d = deviceLocked(identifier);
    return d ? d->peripheral.get() : nullptr;
}

// Searches in order_, so when names repeat the earliest added device wins.
sim::Peripheral* Simulator::peripheralNamed(const std::string& name) const {
    std::lock_guard lock(mutex_);
    for (const auto& id : order_) {
        const Device& d = devices_.at(id);
        if (d.peripheral->name() == name) return d.peripheral.get();
    }
    return nullptr;
}

// Turning the adapter off ends discovery with a discoveryFinished event and drops every link with
// disconnected events. Turning it on restores nothing, and enabled_ is left as it was.
void Simulator::setAdapterState(AdapterState state) {
    std::lock_guard lock(mutex_);
    adapter_ = state;
    if (state == AdapterState::Off) {
        if (discovering_) {
            discovering_ = false;
            post([](const Events& e) {
                if (e.discoveryFinished) e.discoveryFinished();
            });
        }
        dropAllLinksLocked();
    }
}

// An empty message clears the error, since adapterState throws only on a non-empty one.
void Simulator::setAdapterError(const std::string& message) {
    std::lock_guard lock(mutex_);
    adapterError_ = message;
}

void Simulator::setPaired(const std::string& identifier, bool paired) {
    std::lock_guard lock(mutex_);
    if (Device* d = deviceLocked(identifier)) d->paired = paired;
}

// Only a change acts: leaving range drops a live link, and coming back during a usable discovery
// reports the device found again.
void Simulator::setInRange(const std::string& identifier, bool inRange) {
    std::lock_guard lock(mutex_);
    Device* d = deviceLocked(identifier);
    if (!d || d->inRange == inRange) return;
    d->inRange = inRange;
    if (!inRange && d->connected) dropLinkLocked(identifier, *d);
    if (inRange && discovering_ && usableLocked() && matchesFilterLocked(*d)) reportFoundLocked(*d);
}

int64_t Simulator::nowMs() const {
    std::lock_guard lock(mutex_);
    return now_;
}

// A non-positive ms moves no time but still waits for pending events. The flush runs after mutex_
// is released, so handlers that call back into the simulator can take it meanwhile.
void Simulator::advance(int64_t ms) {
    {
        std::lock_guard lock(mutex_);
        if (ms > 0) advanceToLocked(now_ + ms);
    }
    flush();
}

void Simulator::flush() { events_.flush(); }

// The clock is read before mutex_ is taken; a time not past now_ advances nothing. Without a clock
// this only flushes.
void Simulator::catchUp() {
    if (clock_) {
        const int64_t t = clock_();
        std::lock_guard lock(mutex_);
        if (t > now_) advanceToLocked(t);
    }
    flush();
}

void Simulator::dropLink(const std::string& identifier) {
    std::lock_guard lock(mutex_);
    Device* d = deviceLocked(identifier);
    if (d && d->connected) dropLinkLocked(identifier, *d);
}

// The flag is cleared by connect, by any link drop, or by the write it affects.
void Simulator::dropLinkOnNextWrite(const std::string& identifier) {
    std::lock_guard lock(mutex_);
    if (Device* d = deviceLocked(identifier)) d->dropOnWrite = true;
}

// Needs only a live link and an existing subscription, not servicesKnown. The value is posted with
// the last flag true, as the other notifications are, unlike a read reply.
bool Simulator::sendRaw(const std::string& identifier, const Uuid& service, const Uuid& characteristic,
                        const Bytes& value) {
    std::lock_guard lock(mutex_);
    Device* d = deviceLocked(identifier);
    Characteristic info;
    if (!d || !d->connected || !characteristicLocked(*d, service, characteristic, info)) return false;
    if (!d->peripheral->isSubscribed(service, characteristic)) return false;
    post([identifier, info, value](const Events& e) {
        if (e.characteristicRead) e.characteristicRead(identifier, info, GattStatus::Success, value, true);
    });
    return true;
}

void Simulator::setEvents(Events events) { events_.setEvents(std::move(events)); }

// A non-empty error always wins over the stored state.
AdapterState Simulator::adapterState() {
    std::lock_guard lock(mutex_);
    if (!adapterError_.empty()) throw std::runtime_error(adapterError_);
    return adapter_;
}

bool Simulator::isEnabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
}

// Enabling fails only while the adapter is off. Disabling a central that is enabled ends discovery
// and drops links; disabling one already disabled only stores false.
bool Simulator::setEnabled(bool on) {
    std::lock_guard lock(mutex_);
    if (on && adapter_ == AdapterState::Off) return false;
    if (!on && enabled_) {
        if (discovering_) {
            discovering_ = false;
            post([](const Events& e) {
                if (e.discoveryFinished) e.discoveryFinished();
            });
        }
        dropAllLinksLocked();
    }
    enabled_ = on;
    return true;
}

void Simulator::refreshCache() {
    // Every discovery reports each device in range anew; there is no cache to drop.
}

// Calling again while running replaces the deadline and filter and reports every matching device
// in range again. Example: at now_ 1000 with timeoutMs 500, advanceToLocked posts
// discoveryFinished at the first step reaching 1500.
bool Simulator::startDiscovery(int timeoutMs, const std::vector<Uuid>& serviceFilter) {
    std::lock_guard lock(mutex_);
    if (!usableLocked() || timeoutMs <= 0) return false;
    discovering_ = true;
    discoveryEnd_ = now_ + timeoutMs;
    filter_ = serviceFilter;
    for (const auto& id : order_) {
        Device& d = devices_.at(id);
        if (d.inRange && matchesFilterLocked(d)) reportFoundLocked(d);
    }
    return true;
}

// Posts discoveryFinished only if discovery was running, so the event is never doubled.
void Simulator::cancelDiscovery() {
    std::lock_guard lock(mutex_);
    if (!discovering_) return;
    discovering_ = false;
    post([](const Events& e) {
        if (e.discoveryFinished) e.discoveryFinished();
    });
}

bool Simulator::isDiscovering() const {
    std::lock_guard lock(mutex_);
    return discovering_;
}

// Lists every device reported found since it was added, in order_, whether or not it is still in
// range.
std::vector<Advertisement> Simulator::knownDevices() const {
    std::lock_guard lock(mutex_);
    std::vector<Advertisement> list;
    for (const auto& id : order_) {
        const Device& d = devices_.at(id);
        if (d.seen) list.push_back(advertisementLocked(d));
    }
    return list;
}

std::string Simulator::deviceName(const std::string& identifier) const {
    std::lock_guard lock(mutex_);
    const Device* d = deviceLocked(identifier);
    return d ? d->peripheral->name() : std::string();
}

bool Simulator::isPaired(const std::string& identifier) const {
    std::lock_guard lock(mutex_);
    const Device* d = deviceLocked(identifier);
    return d && d->paired;
}

// Needs a usable central and the device in range; pairing is not checked and no event is posted. A
// repeat call on a live link returns true without touching the peripheral. servicesKnown is reset,
// so services must be discovered again on each link.
bool Simulator::connect(const std::string& identifier) {
    std::lock_guard lock(mutex_);
    Device* d = deviceLocked(identifier);
    if (!d || !usableLocked() || !d->inRange) return false;
    if (d->connected) return true;
    d->connected = true;
    d->servicesKnown = false;
    d->dropOnWrite = false;
    d->peripheral->connected(now_);
    return true;
}

// A disconnect asked for by the central posts no disconnected event, unlike dropLinkLocked.
bool Simulator::disconnect(const std::string& identifier) {
    std::lock_guard lock(mutex_);
    Device* d = deviceLocked(identifier);
    if (!d || !d->connected) return false;
    d->connected = false;
    d->servicesKnown = false;
    d->peripheral->disconnected();
    return true;
}

bool Simulator::isConnected(const std::string& identifier) const {
    std::lock_guard lock(mutex_);
    const Device* d = deviceLocked(identifier);
    return d && d->connected;
}

// servicesKnown becomes true at once, but the list reaches handlers only through the posted event.
// It is built under the lock and copied into the closure.
bool Simulator::discoverServices(const std::string& identifier) {
    std::lock_guard lock(mutex_);
    Device* d = deviceLocked(identifier);
    if (!d || !d->connected) return false;
    d->servicesKnown = true;
    const Device& cd = *d;
    auto list = [&] {
        std::vector<Service> services;
        for (const auto& gs : cd.peripheral->gatt()) {
            Service s{gs.uuid, gs.name, {}};
            for (const auto& gc : gs.characteristics)
                s.characteristics.push_back(Characteristic{gc.uuid, gs.uuid, gc.name, gc.properties});
            services.push_back(std::move(s));
        }
        return services;
    }();
    post([identifier, list](const Events& e) {
        if (e.servicesDiscovered) e.servicesDiscovered(identifier, list);
    });
    return true;
}

// Empty until discoverServices has run on the current link.
std::vector<Service> Simulator::services(const std::string& identifier) const {
    std::lock_guard lock(mutex_);
    const Device* d = deviceLocked(identifier);
    std::vector<Service> list;
    if (!d || !d->servicesKnown) return list;
    for (const auto& gs : d->peripheral->gatt()) {
        Service s{gs.uuid, gs.name, {}};
        for (const auto& gc : gs.characteristics)
            s.characteristics.push_back(Characteristic{gc.uuid, gs.uuid, gc.name, gc.properties});
        list.push_back(std::move(s));
    }
    return list;
}

// Subscribing requires Notify or Indicate; unsubscribe checks no property.
bool Simulator::subscribe(const std::string& identifier, const Uuid& service, const Uuid& characteristic) {
    std::lock_guard lock(mutex_);
    Device* d = deviceLocked(identifier);
    Characteristic info;
    if (!d || !d->connected || !d->servicesKnown || !characteristicLocked(*d, service, characteristic, info))
        return false;
    if (!hasProperty(info.properties, Property::Notify) && !hasProperty(info.properties, Property::Indicate))
        return false;
    d->peripheral->setSubscribed(service, characteristic, true);
    return true;
}

bool Simulator::unsubscribe(const std::string& identifier, const Uuid& service, const Uuid& characteristic) {
    std::lock_guard lock(mutex_);
    Device* d = deviceLocked(identifier);
    Characteristic info;
    if (!d || !d->connected || !d->servicesKnown || !characteristicLocked(*d, service, characteristic, info))
        return false;
    d->peripheral->setSubscribed(service, characteristic, false);
    return true;
}

// The peripheral answers under the lock, but its status, failures included, reaches handlers only
// in the event; true only means the read was accepted.
bool Simulator::read(const std::string& identifier, const Uuid& service, const Uuid& characteristic) {
    std::lock_guard lock(mutex_);
    Device* d = deviceLocked(identifier);
    Characteristic info;
    if (!d || !d->connected || !d->servicesKnown ||
        !characteristicLocked(*d, service, characteristic, info) ||
        !hasProperty(info.properties, Property::Read))
        return false;
    Bytes value;
    GattStatus status = d->peripheral->read(service, characteristic, value);
    post([identifier, info, status, value](const Events& e) {
        if (e.characteristicRead) e.characteristicRead(identifier, info, status, value, false);
    });
    return true;
}

// The property checked depends on withResponse: Write when true, WriteNoResponse when false.
bool Simulator::write(const std::string& identifier, const Uuid& service, const Uuid& characteristic,
                      const Bytes& value, bool withResponse) {
    std::lock_guard lock(mutex_);
    Device* d = deviceLocked(identifier);
    Characteristic info;
    if (!d || !d->connected || !d->servicesKnown ||
        !characteristicLocked(*d, service, characteristic, info) ||
        !hasProperty(info.properties, withResponse ? Property::Write : Property::WriteNoResponse))
        return false;
    // A pending drop consumes the write without passing it to the peripheral. Only a write with
    // response gets the Unreachable reply, which is posted before disconnected so handlers see it
    // first.
    if (d->dropOnWrite) {
        d->dropOnWrite = false;
        if (withResponse) {
            post([identifier, info](const Events& e) {
                if (e.characteristicWrite) e.characteristicWrite(identifier, info, GattStatus::Unreachable);
            });
        }
        dropLinkLocked(identifier, *d);
        return true;
    }
    Collector collector;
    GattStatus status = d->peripheral->write(service, characteristic, value, collector);
    // The write reply is posted before any notification the write caused, so handlers receive them
    // in that order.
    if (withResponse) {
        post([identifier, info, status](const Events& e) {
            if (e.characteristicWrite) e.characteristicWrite(identifier, info, status);
        });
    }
    for (auto& [svc, ch, bytes] : collector.sent) {
        Characteristic sentInfo;
        if (!characteristicLocked(*d, svc, ch, sentInfo)) continue;
        post([identifier, sentInfo, bytes](const Events& e) {
            if (e.characteristicRead)
                e.characteristicRead(identifier, sentInfo, GattStatus::Success, bytes, true);
        });
    }
    return true;
}

Simulator::Device* Simulator::deviceLocked(const std::string& identifier) {
    auto it = devices_.find(identifier);
    return it == devices_.end() ? nullptr : &it->second;
}

const Simulator::Device* Simulator::deviceLocked(const std::string& identifier) const {
    auto it = devices_.find(identifier);
    return it == devices_.end() ? nullptr : &it->second;
}

// Both are needed, and enabled_ starts false, so setEnabled(true) must come before discovery or
// connect.
bool Simulator::usableLocked() const { return enabled_ && adapter_ == AdapterState::On; }

Advertisement Simulator::advertisementLocked(const Device& device) const {
    Advertisement ad;
    ad.identifier = device.peripheral->identifier();
    ad.name = device.peripheral->name();
    // Every advertisement reports the same signal strength.
    ad.rssi = -60;
    ad.serviceUuids = device.peripheral->advertisedServices();
    ad.manufacturerData = device.peripheral->manufacturerData();
    // True when the peripheral advertises at least one service or any manufacturer data.
    ad.hasAdvertisementData = !ad.serviceUuids.empty() || !ad.manufacturerData.empty();
    return ad;
}

// An empty filter matches every device; otherwise one advertised service that is also in the
// filter is enough.
bool Simulator::matchesFilterLocked(const Device& device) const {
    if (filter_.empty()) return true;
    const auto& advertised = device.peripheral->advertisedServices();
    return std::any_of(filter_.begin(), filter_.end(), [&](const Uuid& u) {
        return std::find(advertised.begin(), advertised.end(), u) != advertised.end();
    });
}

// seen is what knownDevices lists, and it stays set after the device leaves range.
void Simulator::reportFoundLocked(Device& device) {
    device.seen = true;
    Advertisement ad = advertisementLocked(device);
    post([ad](const Events& e) {
        if (e.deviceFound) e.deviceFound(ad);
    });
}

// Models a drop by the device, so unlike disconnect the handlers get a disconnected event.
void Simulator::dropLinkLocked(const std::string& identifier, Device& device) {
    device.connected = false;
    device.servicesKnown = false;
    device.dropOnWrite = false;
    device.peripheral->disconnected();
    post([identifier](const Events& e) {
        if (e.disconnected) e.disconnected(identifier);
    });
}

void Simulator::dropAllLinksLocked() {
    for (const auto& id : order_) {
        Device& d = devices_.at(id);
        if (d.connected) dropLinkLocked(id, d);
    }
}

// Each step ticks only connected devices, then checks the discovery deadline, so the deadline is
// caught at the first step that reaches it. Events are posted in step order, and within a step in
// order_.
void Simulator::advanceToLocked(int64_t targetMs) {
    while (now_ < targetMs) {
        now_ = std::min(targetMs, now_ + kStepMs);
        for (const auto& id : order_) {
            Device& d = devices_.at(id);
            if (!d.connected) continue;
            Collector collector;
            d.peripheral->tick(now_, collector);
            for (auto& [svc, ch, bytes] : collector.sent) {
                Characteristic info;
                if (!characteristicLocked(d, svc, ch, info)) continue;
                post([id, info, bytes](const Events& e) {
                    if (e.characteristicRead)
                        e.characteristicRead(id, info, GattStatus::Success, bytes, true);
                });
            }
        }
        if (discovering_ && now_ >= discoveryEnd_) {
            discovering_ = false;
            post([](const Events& e) {
                if (e.discoveryFinished) e.discoveryFinished();
            });
        }
    }
}

// The result records the service uuid as requested, with the rest taken from the peripheral's
// entry.
bool Simulator::characteristicLocked(const Device& device, const Uuid& service, const Uuid& characteristic,
                                     Characteristic& out) const {
    sim::GattCharacteristic gc;
    if (!device.peripheral->findCharacteristic(service, characteristic, gc)) return false;
    out = Characteristic{gc.uuid, service, gc.name, gc.properties};
    return true;
}

// Each wait lasts pollMs unless the destructor sets clockStop_, which ends it at once. mutex_ is
// taken inside clockMutex_ here, while the destructor holds clockMutex_ only to set the flag.
void Simulator::clockLoop(int pollMs) {
    std::unique_lock lock(clockMutex_);
    while (!clockCv_.wait_for(lock, std::chrono::milliseconds(pollMs), [this] { return clockStop_; })) {
        int64_t t = clock_();
        std::lock_guard stateLock(mutex_);
        if (t > now_) advanceToLocked(t);
    }
}

}  // namespace ble
