#pragma once
// Bluetooth LE central backed by virtual peripherals. Time is the simulator's
// own: either advanced by hand (advance) or following a clock from a thread of
// its own. Events are delivered by a separate event thread.

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ble/Central.h"
#include "platform/ble/EventQueue.h"
#include "platform/ble/sim/Peripheral.h"

namespace ble {

class Simulator : public Central {
public:
    using ClockMs = std::function<int64_t()>;

    // Manual time, starting at 0 ms: only advance() moves it.
    Simulator();
    // Follows clockMs (milliseconds), polled every pollMs by a thread of its own. The default
    // is a common connection interval of real sensors: notifications arrive in its steps.
    explicit Simulator(ClockMs clockMs, int pollMs = kDefaultPollMs);
    static constexpr int kDefaultPollMs = 50;
    ~Simulator() override;
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Adds a device (in range, not paired). Returns it; the simulator owns it.
    sim::Peripheral& addPeripheral(std::unique_ptr<sim::Peripheral> peripheral);
    sim::Peripheral* peripheral(const std::string& identifier) const;
    // The device with this name, nullptr when none.
    sim::Peripheral* peripheralNamed(const std::string& name) const;
    // Every device, present and added later, logs the commands it applies there.
    void setCommandLog(sim::CommandLog log);
    template <class T>
    T* peripheralAs(const std::string& identifier) const {
        return dynamic_cast<T*>(peripheral(identifier));
    }

    // The operating system's adapter. A non-empty error makes adapterState() throw it.
    void setAdapterState(AdapterState state);
    void setAdapterError(const std::string& message);
    void setPaired(const std::string& identifier, bool paired);
    // Out of range a device is not found and its link goes down.
    void setInRange(const std::string& identifier, bool inRange);

    int64_t nowMs() const;
    // Moves the manual time on, running the devices' timers, and returns when
    // the events raised so far are delivered (at once when called from an event).
    void advance(int64_t ms);
    // Returns when every event raised so far is delivered.
    void flush();
    // On a followed clock: runs the devices up to the clock's time now and returns
    // when their events are delivered (the polling thread would do it later).
    void catchUp();

    // The device drops the link now.
    void dropLink(const std::string& identifier);
    // The device drops the link in the middle of the next write: the write is
    // lost, a write with response is answered Unreachable, then the link goes down.
    void dropLinkOnNextWrite(const std::string& identifier);
    // Sends value as a notification of the characteristic, as it stands (also
    // short or malformed). False when the central did not subscribe to it.
    bool sendRaw(const std::string& identifier, const Uuid& service, const Uuid& characteristic,
                 const Bytes& value);

    // Central
    void setEvents(Events events) override;
    AdapterState adapterState() override;
    bool isEnabled() const override;
    bool setEnabled(bool on) override;
    void refreshCache() override;
    bool startDiscovery(int timeoutMs, const std::vector<Uuid>& serviceFilter = {}) override;
    void cancelDiscovery() override;
    bool isDiscovering() const override;
    std::vector<Advertisement> knownDevices() const override;
    std::string deviceName(const std::string& identifier) const override;
    bool isPaired(const std::string& identifier) const override;
    bool connect(const std::string& identifier) override;
    bool disconnect(const std::string& identifier) override;
    bool isConnected(const std::string& identifier) const override;
    bool discoverServices(const std::string& identifier) override;
    std::vector<Service> services(const std::string& identifier) const override;
    bool subscribe(const std::string& identifier, const Uuid& service, const Uuid& characteristic) override;
    bool unsubscribe(const std::string& identifier, const Uuid& service, const Uuid& characteristic) override;
    bool read(const std::string& identifier, const Uuid& service, const Uuid& characteristic) override;
    bool write(const std::string& identifier, const Uuid& service, const Uuid& characteristic,
               const Bytes& value, bool withResponse) override;

private:
    struct Device {
        std::unique_ptr<sim::Peripheral> peripheral;
        bool inRange = true;
        bool paired = false;
        bool seen = false;
        bool connected = false;
        bool servicesKnown = false;
        bool dropOnWrite = false;
    };
    using Event = EventQueue::Event;

    Device* deviceLocked(const std::string& identifier);
    const Device* deviceLocked(const std::string& identifier) const;
    bool usableLocked() const;
    Advertisement advertisementLocked(const Device& device) const;
    bool matchesFilterLocked(const Device& device) const;
    void reportFoundLocked(Device& device);
    void dropLinkLocked(const std::string& identifier, Device& device);
    void dropAllLinksLocked();
    void advanceToLocked(int64_t targetMs);
    bool characteristicLocked(const Device& device, const Uuid& service, const Uuid& characteristic,
                              Characteristic& out) const;
    void post(Event event) { events_.post(std::move(event)); }
    void clockLoop(int pollMs);

    mutable std::mutex mutex_;
    std::map<std::string, Device> devices_;
    std::vector<std::string> order_;
    int64_t now_ = 0;
    AdapterState adapter_ = AdapterState::On;
    std::string adapterError_;
    bool enabled_ = false;
    bool discovering_ = false;
    int64_t discoveryEnd_ = 0;
    std::vector<Uuid> filter_;
    sim::CommandLog commandLog_;

    EventQueue events_;

    ClockMs clock_;
    std::mutex clockMutex_;
    std::condition_variable clockCv_;
    bool clockStop_ = false;
    std::thread clockThread_;
};

}  // namespace ble
