/*
 * Implements the BLE central interface on Qt Bluetooth, with every Qt object living on one
 * dedicated QThread. A public method called from another thread hands a closure to that thread
 * through callSync, which queues a Task, posts a QEvent to the Context object and blocks until
 * drainTasks has run it there. Operations whose outcome arrives later through Qt signals (connect,
 * service discovery, subscribe) also register a Waiter that a signal handler finishes, and the
 * caller blocks on it with a timeout. Per-device state lives in Link records keyed by the
 * identifier string, and results and unsolicited changes reach the program as closures posted to
 * the EventQueue. The constructor creates the Qt objects on that thread, and the destructor tears
 * down every link there before stopping it.
 */
#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QBluetoothUuid>
#include <QCoreApplication>
#include <QEvent>
#include <QLowEnergyCharacteristic>
#include <QLowEnergyController>
#include <QLowEnergyDescriptor>
#include <QLowEnergyService>
#include <QObject>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>

#include "platform/ble/Bluez.h"
#include "platform/ble/EventQueue.h"

namespace ble {

namespace {

// How long connect, discoverServices and subscribe/unsubscribe block on their Waiter. After a
// connect timeout the half-open link is closed; the other two simply return false.
constexpr int kConnectTimeoutMs = 15000;
constexpr int kDiscoverTimeoutMs = 20000;
constexpr int kSubscribeTimeoutMs = 10000;

// Copies the 16 RFC 4122 bytes into a Uuid, so byte order matches toQt below and a round trip
// gives back the same UUID. If Qt returns fewer bytes, the rest keep their value-initialised
// contents.
Uuid toUuid(const QBluetoothUuid& q) {
    const QByteArray raw = q.toRfc4122();
    std::array<uint8_t, 16> b{};
    for (int i = 0; i < 16 && i < raw.size(); ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>(raw[i]);
    return Uuid(b);
}

// Inverse of toUuid: builds the 16-byte RFC 4122 array from the Uuid bytes and lets QUuid parse
// it.
QBluetoothUuid toQt(const Uuid& u) {
    QByteArray raw(16, '\0');
    for (int i = 0; i < 16; ++i) raw[i] = static_cast<char>(u.bytes()[static_cast<size_t>(i)]);
    return QBluetoothUuid(QUuid::fromRfc4122(raw));
}

// Byte-for-byte copy of a Qt buffer into the program's byte vector.
Bytes toBytes(const QByteArray& a) { return Bytes(a.begin(), a.end()); }

// Wraps the raw bytes of b in a QByteArray of exactly b.size() bytes.
QByteArray toQt(const Bytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// Translates each Qt property flag into the matching program property bit; any Qt flag not listed
// here is dropped.
Properties toProperties(QLowEnergyCharacteristic::PropertyTypes p) {
    Properties out = 0;
    if (p & QLowEnergyCharacteristic::Broadcasting) out |= propertyBit(Property::Broadcast);
    if (p & QLowEnergyCharacteristic::ExtendedProperty) out |= propertyBit(Property::ExtendedProps);
    if (p & QLowEnergyCharacteristic::Notify) out |= propertyBit(Property::Notify);
    if (p & QLowEnergyCharacteristic::Indicate) out |= propertyBit(Property::Indicate);
    if (p & QLowEnergyCharacteristic::Read) out |= propertyBit(Property::Read);
    if (p & QLowEnergyCharacteristic::Write) out |= propertyBit(Property::Write);
    if (p & QLowEnergyCharacteristic::WriteNoResponse) out |= propertyBit(Property::WriteNoResponse);
    if (p & QLowEnergyCharacteristic::WriteSigned) out |= propertyBit(Property::SignedWrite);
    return out;
}

// Tags the characteristic with the service UUID that the caller passes in, so events can tell
// which service it belongs to.
Characteristic toCharacteristic(const QLowEnergyCharacteristic& c, const Uuid& service) {
    return Characteristic{toUuid(c.uuid()), service, c.name().toStdString(), toProperties(c.properties())};
}

// One waiting caller of an operation that completes on the Qt thread.
struct Waiter {
    // m guards done and ok; cv wakes the thread blocked in wait.
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    bool ok = false;

    void finish(bool result) {
        {
            std::lock_guard lock(m);
            // Only the first finish counts, so a later failure (for example closeLink running
            // after a success) cannot overwrite a result that was already reported.
            if (done) return;
            done = true;
            ok = result;
        }
        cv.notify_all();
    }
    // Returns true only if finish(true) happened within the timeout. On timeout done stays false,
    // and a later finish is recorded harmlessly because the shared_ptr keeps the Waiter alive for
    // the Qt side.
    bool wait(int timeoutMs) {
        std::unique_lock lock(m);
        cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return done; });
        return done && ok;
    }
};
using WaiterPtr = std::shared_ptr<Waiter>;

// Lives on the Qt thread; each posted event makes it run the queued tasks.
class Context : public QObject {
public:
    // drain is the BluezCentral task runner; it is invoked on whatever thread this object lives
    // on.
    explicit Context(std::function<void()> drain) : drain_(std::move(drain)) {}

protected:
    // Each QEvent::User posted by callSync triggers a full drain, so an event can find the queue
    // already emptied by an earlier one; the drain then just returns.
    void customEvent(QEvent*) override { drain_(); }

private:
    std::function<void()> drain_;
};

// A function to run on the Qt thread and the caller waiting for it.
struct Task {
    // Set by callSync; it captures the caller's stack by reference, which is valid only because
    // that caller blocks until done is true.
    std::function<void()> run;
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
};

// Central implementation whose public methods may be called from any thread, while all Qt
// Bluetooth work and all "Qt thread only" state are touched only inside closures run on thread_.
class BluezCentral : public Central {
public:
    // Starts the Qt thread first, then creates the adapter and discovery agent through callSync so
    // they are built on thread_ with context_ as parent. Using context_ as the receiver of each
    // connection makes the lambdas run on thread_.
    BluezCentral() {
        thread_ = new QThread;
        context_ = new Context([this] { drainTasks(); });
        context_->moveToThread(thread_);
        thread_->start();
        callSync<bool>([this] {
            local_ = new QBluetoothLocalDevice(context_);
            agent_ = new QBluetoothDeviceDiscoveryAgent(context_);
            // Updates of a known device go through the same handler, so seen_ and infos_ always
            // hold the latest data.
            QObject::connect(agent_, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, context_,
                             [this](const QBluetoothDeviceInfo& info) { onDeviceSeen(info); });
            QObject::connect(agent_, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, context_,
                             [this](const QBluetoothDeviceInfo& info, QBluetoothDeviceInfo::Fields) {
                                 onDeviceSeen(info);
                             });
            // Finished, canceled and error all end a discovery; onDiscoveryEnded makes sure only
            // one discoveryFinished event results.
            QObject::connect(agent_, &QBluetoothDeviceDiscoveryAgent::finished, context_,
                             [this] { onDiscoveryEnded(); });
            QObject::connect(agent_, &QBluetoothDeviceDiscoveryAgent::canceled, context_,
                             [this] { onDiscoveryEnded(); });
            QObject::connect(agent_, &QBluetoothDeviceDiscoveryAgent::errorOccurred, context_,
                             [this](QBluetoothDeviceDiscoveryAgent::Error) { onDiscoveryEnded(); });
            return true;
        });
    }

    // All teardown runs on the Qt thread. Each link is marked closing and its signals are
    // disconnected before disconnectFromDevice, so no disconnected handler re-enters closeLink or
    // posts an event for a link being destroyed.
    ~BluezCentral() override {
        callSync<bool>([this] {
            agent_->stop();
            for (auto& [id, link] : links_) {
                link.closing = true;
                dropServices(link);
                if (link.controller) {
                    QObject::disconnect(link.controller, nullptr, context_, nullptr);
                    link.controller->disconnectFromDevice();
                    delete link.controller;
                    link.controller = nullptr;
                }
            }
            links_.clear();
            seen_.clear();
            seenOrder_.clear();
            infos_.clear();
            delete agent_;
            delete local_;
            return true;
        });
        // The thread is stopped and joined only after the teardown task has returned; context_ is
        // deleted afterwards from this thread, once nothing else runs on it.
        thread_->quit();
        thread_->wait();
        delete context_;
        delete thread_;
    }

    // Handlers are held by the EventQueue, which delivers every event posted below.
    void setEvents(Events events) override { events_.setEvents(std::move(events)); }

    // The Qt-side closure encodes three outcomes in one int: -1 no valid adapter, 0 powered off, 1
    // on. Only the missing adapter becomes an exception.
    AdapterState adapterState() override {
        const int state = callSync<int>([this] {
            if (!local_->isValid()) return -1;
            return local_->hostMode() == QBluetoothLocalDevice::HostPoweredOff ? 0 : 1;
        });
        if (state < 0) throw std::runtime_error("no Bluetooth adapter found");
        return state == 0 ? AdapterState::Off : AdapterState::On;
    }

    // enabled_ is this object's own switch, separate from adapter power; it is read under
    // flagMutex_ without a hop to the Qt thread.
    bool isEnabled() const override {
        std::lock_guard lock(flagMutex_);
        return enabled_;
    }

    // Turning on requires a valid, powered adapter, otherwise it returns false and enabled_ is
    // left unchanged. Turning off always succeeds: it stops scanning and asks each controller to
    // disconnect. Because closing is not set, each resulting disconnected signal on a connected
    // link still posts a disconnected event and closes the link.
    bool setEnabled(bool on) override {
        if (on) {
            const int state = callSync<int>([this] {
                return local_->isValid() && local_->hostMode() != QBluetoothLocalDevice::HostPoweredOff ? 1
                                                                                                        : 0;
            });
            if (state == 0) return false;
        } else {
            callSync<bool>([this] {
                agent_->stop();
                for (auto& [id, link] : links_)
                    if (link.controller) link.controller->disconnectFromDevice();
                return true;
            });
        }
        std::lock_guard lock(flagMutex_);
        enabled_ = on;
        return true;
    }

    void refreshCache() override {
        // BlueZ reports each device in range to every discovery; nothing is kept here to forget.
    }

    // Refused while disabled or with a non-positive timeout. Any running scan is stopped first,
    // and reported_ is cleared so every matching device is reported once per discovery, even if it
    // was reported by an earlier one.
    bool startDiscovery(int timeoutMs, const std::vector<Uuid>& serviceFilter) override {
        if (!isEnabled() || timeoutMs <= 0) return false;
        return callSync<bool>([this, timeoutMs, serviceFilter] {
            if (agent_->isActive()) agent_->stop();
            filter_ = serviceFilter;
            reported_.clear();
            agent_->setLowEnergyDiscoveryTimeout(timeoutMs);
            agent_->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
            // discovering_ mirrors whether the agent actually started, and it is the value
            // returned.
            discovering_ = agent_->isActive();
            return discovering_;
        });
    }

    // discovering_ is not cleared here; the canceled or finished handler does that through
    // onDiscoveryEnded.
    void cancelDiscovery() override {
        callSync<bool>([this] {
            if (agent_->isActive()) agent_->stop();
            return true;
        });
    }

    // self() drops const only because callSync is non-const; discovering_ is still read on the Qt
    // thread.
    bool isDiscovering() const override {
        return self()->callSync<bool>([this] { return discovering_; });
    }

    // seenOrder_ keeps first-seen order, which the identifier-keyed map would lose. at() cannot
    // throw, because every id in seenOrder_ is also inserted into seen_, and only the destructor
    // clears them, together.
    std::vector<Advertisement> knownDevices() const override {
        return self()->callSync<std::vector<Advertisement>>([this] {
            std::vector<Advertisement> list;
            for (const auto& id : seenOrder_) list.push_back(seen_.at(id));
            return list;
        });
    }

    // Empty for a device never seen, and also for a seen device that advertised no name.
    std::string deviceName(const std::string& identifier) const override {
        return self()->callSync<std::string>([this, identifier] {
            auto it = seen_.find(identifier);
            return it == seen_.end() ? std::string() : it->second.name;
        });
    }

    // A string that does not parse as an address gives a null address and false. Any status other
    // than Unpaired counts as paired.
    bool isPaired(const std::string& identifier) const override {
        return self()->callSync<bool>([this, identifier] {
            QBluetoothAddress address(QString::fromStdString(identifier));
            return !address.isNull() && local_->isValid() &&
                   local_->pairingStatus(address) != QBluetoothLocalDevice::Unpaired;
        });
    }

    // Two phases: startConnect registers the waiter on the Qt thread, then this thread waits
    // outside it so the connected signal can be delivered.
    bool connect(const std::string& identifier) override {
        if (!isEnabled()) return false;
        auto waiter = std::make_shared<Waiter>();
        const bool started =
            callSync<bool>([this, identifier, waiter] { return startConnect(identifier, waiter); });
        if (!started) return false;
        // On timeout, only a link that is still not connected is closed. A connection that
        // completes just after the timeout is kept, but this call still returns false.
        if (waiter->wait(kConnectTimeoutMs)) return true;
        callSync<bool>([this, identifier] {
            auto it = links_.find(identifier);
            if (it != links_.end() && !it->second.connected) closeLink(identifier, it->second, false);
            return true;
        });
        return false;
    }

    // Only an established link can be disconnected here. closeLink sets closing, so the program
    // gets no disconnected event for its own request, and stateGone false makes it call
    // disconnectFromDevice.
    bool disconnect(const std::string& identifier) override {
        return callSync<bool>([this, identifier] {
            auto it = links_.find(identifier);
            if (it == links_.end() || !it->second.connected) return false;
            closeLink(identifier, it->second, false);
            return true;
        });
    }

    bool isConnected(const std::string& identifier) const override {
        return self()->callSync<bool>([this, identifier] {
            auto it = links_.find(identifier);
            return it != links_.end() && it->second.connected;
        });
    }

    // dropServices discards earlier service objects and fails any pending subscriptions, so a
    // rediscovery starts from nothing. The waiter is finished by finishServices, or failed by
    // closeLink if the link drops first.
    bool discoverServices(const std::string& identifier) override {
        auto waiter = std::make_shared<Waiter>();
        const bool started = callSync<bool>([this, identifier, waiter] {
            auto it = links_.find(identifier);
            if (it == links_.end() || !it->second.connected) return false;
            Link& link = it->second;
            dropServices(link);
            link.discoverWaiter = waiter;
            link.controller->discoverServices();
            return true;
        });
        return started && waiter->wait(kDiscoverTimeoutMs);
    }

    // Empty until a discovery has completed on this link, even while one is in progress.
    std::vector<Service> services(const std::string& identifier) const override {
        return self()->callSync<std::vector<Service>>([this, identifier] {
            auto it = links_.find(identifier);
            if (it == links_.end() || !it->second.servicesKnown) return std::vector<Service>{};
            return serviceList(it->second);
        });
    }

    bool subscribe(const std::string& identifier, const Uuid& service, const Uuid& characteristic) override {
        return configure(identifier, service, characteristic, true);
    }

    bool unsubscribe(const std::string& identifier, const Uuid& service,
                     const Uuid& characteristic) override {
        return configure(identifier, service, characteristic, false);
    }

    // True means the request was issued; the value arrives later as a characteristicRead event
    // with the notification flag false. The queued entry lets a read error be reported against the
    // right characteristic.
    bool read(const std::string& identifier, const Uuid& service, const Uuid& characteristic) override {
        return callSync<bool>([this, identifier, service, characteristic] {
            QLowEnergyService* s = nullptr;
            QLowEnergyCharacteristic c;
            if (!find(identifier, service, characteristic, s, c)) return false;
            if (!(c.properties() & QLowEnergyCharacteristic::Read)) return false;
            links_.at(identifier).pendingReads[s].push_back(toCharacteristic(c, service));
            s->readCharacteristic(c);
            return true;
        });
    }

    // The property check must match the write type, e.g. a characteristic with only
    // WriteNoResponse rejects withResponse=true.
    bool write(const std::string& identifier, const Uuid& service, const Uuid& characteristic,
               const Bytes& value, bool withResponse) override {
        return callSync<bool>([this, identifier, service, characteristic, value, withResponse] {
            QLowEnergyService* s = nullptr;
            QLowEnergyCharacteristic c;
            if (!find(identifier, service, characteristic, s, c)) return false;
            const auto needed =
                withResponse ? QLowEnergyCharacteristic::Write : QLowEnergyCharacteristic::WriteNoResponse;
            if (!(c.properties() & needed)) return false;
            // Only writes with response are tracked, because only they produce a completion event;
            // writes without response are never reported.
            if (withResponse) links_.at(identifier).pendingWrites[s].push_back(toCharacteristic(c, service));
            s->writeCharacteristic(c, toQt(value),
                                   withResponse ? QLowEnergyService::WriteWithResponse
                                                : QLowEnergyService::WriteWithoutResponse);
            return true;
        });
    }

private:
    // descriptor is the CCCD being written, used to match the descriptorWritten signal back to
    // this request.
    struct Subscription {
        QLowEnergyDescriptor descriptor;
        WaiterPtr waiter;
    };
    using Pending = std::map<QLowEnergyService*, std::deque<Characteristic>>;
    // Touched on the Qt thread only.
    struct Link {
        // Owned by this link, replaced by each startConnect, and freed in closeLink or the
        // destructor.
        QLowEnergyController* controller = nullptr;
        bool connected = false;
        bool closing = false;  // the program asked for the disconnect
        // True only after every service object has finished its detail discovery; find() refuses
        // to work before that.
        bool servicesKnown = false;
        // Number of service objects whose detail discovery has not yet settled.
        int servicesPending = 0;
        WaiterPtr connectWaiter;
        WaiterPtr discoverWaiter;
        // Owned service objects of the current discovery, disconnected and freed by dropServices.
        std::vector<QLowEnergyService*> services;
        std::map<QLowEnergyService*, std::deque<Subscription>> pendingSubscriptions;
        Pending pendingWrites;
        Pending pendingReads;
    };

    // Lets const accessors reach callSync, which mutates the task queue.
    BluezCentral* self() const { return const_cast<BluezCentral*>(this); }

    // Runs f on the Qt thread and returns its result. The hand-over goes
    // through our own lock so that its order is visible to thread checkers.
    template <class R, class F>
    R callSync(F f) {
        // A call made on the Qt thread itself runs directly; queuing it and waiting would block
        // the very thread that must drain it.
        if (QThread::currentThread() == thread_) return f();
        // R must be default-constructible; it is overwritten by the task before this function
        // returns.
        R result{};
        auto task = std::make_shared<Task>();
        // Capturing by reference is sound only because this function does not return until done is
        // set.
        task->run = [&] { result = f(); };
        {
            std::lock_guard lock(tasksMutex_);
            tasks_.push_back(task);
        }
        // One event per task; whichever event is handled first drains every queued task.
        QCoreApplication::postEvent(context_, new QEvent(QEvent::User));
        std::unique_lock lock(task->m);
        // Waits without a timeout, so a closure that never returns blocks the caller forever.
        task->cv.wait(lock, [&] { return task->done; });
        return result;
    }

    // Pops one task at a time and releases tasksMutex_ while running it, so other threads can keep
    // queuing, and keeps going until the queue is empty.
    void drainTasks() {
        for (;;) {
            std::shared_ptr<Task> task;
            {
                std::lock_guard lock(tasksMutex_);
                if (tasks_.empty()) return;
                task = tasks_.front();
                tasks_.pop_front();
            }
            task->run();
            {
                // done is set under the task mutex before notifying, so the waiting caller cannot
                // miss the wake-up.
                std::lock_guard lock(task->m);
                task->done = true;
            }
            task->cv.notify_all();
        }
    }

    // Devices without the Low Energy core configuration are ignored.
    void onDeviceSeen(const QBluetoothDeviceInfo& info) {
        if (!(info.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration)) return;
        Advertisement ad;
        ad.identifier = info.address().toString().toStdString();
        ad.name = info.name().toStdString();
        ad.rssi = info.rssi();
        for (const auto& u : info.serviceUuids()) ad.serviceUuids.push_back(toUuid(u));
        const auto data = info.manufacturerData();
        for (auto it = data.begin(); it != data.end(); ++it)
            ad.manufacturerData[it.key()] = toBytes(it.value());
        // Set when the advertisement carried either service UUIDs or manufacturer data.
        ad.hasAdvertisementData = !ad.serviceUuids.empty() || !ad.manufacturerData.empty();
        // Each identifier enters seenOrder_ once, the first time it is seen.
        if (!seen_.count(ad.identifier)) seenOrder_.push_back(ad.identifier);
        seen_[ad.identifier] = ad;
        // The full Qt device info is kept so startConnect can connect with what discovery learned.
        infos_[ad.identifier] = info;
        // Updates of a device already reported in this discovery are not reported again.
        if (reported_.count(ad.identifier)) return;
        // An empty filter matches every device; otherwise one advertised UUID is enough, e.g.
        // filter {A, B} and a device advertising only B is reported. A non-matching device is not
        // added to reported_, so a later update that advertises a filter UUID is still reported.
        const bool match = filter_.empty() || std::any_of(filter_.begin(), filter_.end(),
                                                          [&](const Uuid& u) { return ad.advertises(u); });
        if (!match) return;
        reported_.insert(ad.identifier);
        // The advertisement is copied into the closure, so the event does not depend on seen_
        // staying unchanged.
        events_.post([ad](const Events& e) {
            if (e.deviceFound) e.deviceFound(ad);
        });
    }

    // The discovering_ guard turns the agent's finished, canceled and error signals into at most
    // one discoveryFinished per started discovery.
    void onDiscoveryEnded() {
        if (!discovering_) return;
        discovering_ = false;
        events_.post([](const Events& e) {
            if (e.discoveryFinished) e.discoveryFinished();
        });
    }

    // Returns false only for an unparseable identifier, in which case no Link is created. An
    // already connected link finishes the waiter at once with success.
    bool startConnect(const std::string& identifier, const WaiterPtr& waiter) {
        QBluetoothAddress address(QString::fromStdString(identifier));
        if (address.isNull()) return false;
        Link& link = links_[identifier];
        if (link.connected) {
            waiter->finish(true);
            return true;
        }
        // A controller left from an earlier attempt is closed before the new one replaces it.
        if (link.controller) closeLink(identifier, link, false);
        QBluetoothDeviceInfo info;
        auto known = infos_.find(identifier);
        if (known != infos_.end()) {
            info = known->second;
        } else {
            // A device never discovered is still reachable: a Low Energy device info is built from
            // the address alone.
            info = QBluetoothDeviceInfo(address, QString(), 0);
            info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
        }
        // Created with context_ as parent, so it lives on the Qt thread.
        auto* controller = QLowEnergyController::createCentral(info, context_);
        link.controller = controller;
        link.closing = false;
        link.connectWaiter = waiter;
        QObject::connect(controller, &QLowEnergyController::connected, context_,
                         [this, identifier, controller] {
                             auto it = links_.find(identifier);
                             // Each handler checks that the link still uses this controller, so
                             // signals from a replaced controller are ignored.
                             if (it == links_.end() || it->second.controller != controller) return;
                             it->second.connected = true;
                             if (it->second.connectWaiter) it->second.connectWaiter->finish(true);
                             it->second.connectWaiter.reset();
                         });
        QObject::connect(controller, &QLowEnergyController::disconnected, context_,
                         [this, identifier, controller] {
                             auto it = links_.find(identifier);
                             if (it == links_.end() || it->second.controller != controller) return;
                             // Both flags are read before closeLink, which resets connected and
                             // sets closing.
                             const bool wasConnected = it->second.connected;
                             const bool asked = it->second.closing;
                             closeLink(identifier, it->second, true);
                             // The program hears of a disconnect only if the link had been up and
                             // was not closed at its own request.
                             if (wasConnected && !asked) {
                                 events_.post([identifier](const Events& e) {
                                     if (e.disconnected) e.disconnected(identifier);
                                 });
                             }
                         });
        QObject::connect(controller, &QLowEnergyController::errorOccurred, context_,
                         [this, identifier, controller](QLowEnergyController::Error) {
                             auto it = links_.find(identifier);
                             if (it == links_.end() || it->second.controller != controller) return;
                             // An error before the connection fails the connect waiter by closing
                             // the link; an error on an established link leaves it open.
                             if (!it->second.connected) closeLink(identifier, it->second, true);
                         });
        // The controller's discovery signal means the service list is known; details are fetched
        // next in onServicesListed.
        QObject::connect(controller, &QLowEnergyController::discoveryFinished, context_,
                         [this, identifier, controller] {
                             auto it = links_.find(identifier);
                             if (it != links_.end() && it->second.controller == controller)
                                 onServicesListed(identifier, it->second);
                         });
        controller->connectToDevice();
        return true;
    }

    // Ends a link: fails what waits on it, answers pending writes as unreachable
    // and frees its Qt objects. stateGone: the controller already reports the link down.
    void closeLink(const std::string& identifier, Link& link, bool stateGone) {
        // Pending writes are reported as Unreachable, while pending reads are dropped in
        // dropServices without an event and pending subscription waiters fail there.
        link.closing = true;
        for (auto& [service, writes] : link.pendingWrites) {
            for (const auto& c : writes) {
                events_.post([identifier, c](const Events& e) {
                    if (e.characteristicWrite) e.characteristicWrite(identifier, c, GattStatus::Unreachable);
                });
            }
        }
        dropServices(link);
        if (link.connectWaiter) link.connectWaiter->finish(false);
        if (link.discoverWaiter) link.discoverWaiter->finish(false);
        link.connectWaiter.reset();
        link.discoverWaiter.reset();
        link.connected = false;
        if (link.controller) {
            QLowEnergyController* controller = link.controller;
            link.controller = nullptr;
            // Signals are disconnected before disconnectFromDevice, so this controller's own
            // disconnected handler cannot re-enter closeLink.
            QObject::disconnect(controller, nullptr, context_, nullptr);
            if (!stateGone) controller->disconnectFromDevice();
            // deleteLater because closeLink can run inside one of this controller's own signal
            // handlers.
            controller->deleteLater();
        }
    }

    // Fails subscription waiters, discards pending reads and writes without events, and releases
    // every service object. The Link entry itself stays in links_.
    void dropServices(Link& link) {
        for (auto& [service, subs] : link.pendingSubscriptions)
            for (auto& s : subs) s.waiter->finish(false);
        link.pendingSubscriptions.clear();
        link.pendingWrites.clear();
        link.pendingReads.clear();
        for (auto* s : link.services) {
            QObject::disconnect(s, nullptr, context_, nullptr);
            s->deleteLater();
        }
        link.services.clear();
        link.servicesKnown = false;
        link.servicesPending = 0;
    }

    // Clears any earlier service objects first, so a repeated discovery signal replaces them
    // instead of adding duplicates.
    void onServicesListed(const std::string& identifier, Link& link) {
        dropServices(link);
        const auto uuids = link.controller->services();
        for (const auto& uuid : uuids) {
            QLowEnergyService* service = link.controller->createServiceObject(uuid, context_);
            // A UUID for which no service object could be created is skipped and not counted.
            if (!service) continue;
            link.services.push_back(service);
            hookService(identifier, service);
        }
        // The count is set before any discoverDetails call, so detail completions always decrement
        // a settled total.
        link.servicesPending = static_cast<int>(link.services.size());
        // A device with no usable services completes discovery at once.
        if (link.servicesPending == 0) {
            finishServices(identifier, link);
            return;
        }
        // Iterating a copy keeps the loop valid even if a signal handler run meanwhile clears
        // link.services through dropServices.
        const auto services = link.services;
        for (auto* service : services) service->discoverDetails();
    }

    // Ignores service objects from an older discovery and any completion after the discovery has
    // finished. Example: three services give servicesPending 3; the third settled service brings
    // it to 0 and calls finishServices.
    void serviceDetailsDone(const std::string& identifier, QLowEnergyService* service) {
        auto it = links_.find(identifier);
        if (it == links_.end()) return;
        Link& link = it->second;
        if (std::find(link.services.begin(), link.services.end(), service) == link.services.end()) return;
        if (link.servicesKnown || link.servicesPending <= 0) return;
        if (--link.servicesPending == 0) finishServices(identifier, link);
    }

    // Setting servicesKnown is what lets find() accept reads, writes and subscriptions. The event
    // carries a snapshot of the services taken now.
    void finishServices(const std::string& identifier, Link& link) {
        link.servicesKnown = true;
        auto list = serviceList(link);
        events_.post([identifier, list](const Events& e) {
            if (e.servicesDiscovered) e.servicesDiscovered(identifier, list);
        });
        if (link.discoverWaiter) link.discoverWaiter->finish(true);
        link.discoverWaiter.reset();
    }

    // The service UUID is computed once and captured, so notification and read handlers can tag
    // characteristics without asking the service again.
    void hookService(const std::string& identifier, QLowEnergyService* service) {
        const Uuid serviceUuid = toUuid(service->serviceUuid());
        QObject::connect(service, &QLowEnergyService::stateChanged, context_,
                         [this, identifier, service](QLowEnergyService::ServiceState state) {
                             // A service counts as settled when its details are discovered or it
                             // turns invalid; either way it stops holding up the others.
                             if (state == QLowEnergyService::RemoteServiceDiscovered ||
                                 state == QLowEnergyService::InvalidService)
                                 serviceDetailsDone(identifier, service);
                         });
        // Notifications and indications arrive here and are reported as reads with the
        // notification flag true; no pending entry is consumed.
        QObject::connect(
            service, &QLowEnergyService::characteristicChanged, context_,
            [this, identifier, serviceUuid](const QLowEnergyCharacteristic& c, const QByteArray& v) {
                auto info = toCharacteristic(c, serviceUuid);
                auto bytes = toBytes(v);
                events_.post([identifier, info, bytes](const Events& e) {
                    if (e.characteristicRead)
                        e.characteristicRead(identifier, info, GattStatus::Success, bytes, true);
                });
            });
        QObject::connect(
            service, &QLowEnergyService::characteristicRead, context_,
            [this, identifier, service, serviceUuid](const QLowEnergyCharacteristic& c, const QByteArray& v) {
                // Removes the matching pending read so a later read error is not attributed to it;
                // the removed entry itself is not needed.
                takePending(identifier, &Link::pendingReads, service, toUuid(c.uuid()));
                auto info = toCharacteristic(c, serviceUuid);
                auto bytes = toBytes(v);
                events_.post([identifier, info, bytes](const Events& e) {
                    if (e.characteristicRead)
                        e.characteristicRead(identifier, info, GattStatus::Success, bytes, false);
                });
            });
        QObject::connect(service, &QLowEnergyService::characteristicWritten, context_,
                         [this, identifier, service](const QLowEnergyCharacteristic& c, const QByteArray&) {
                             // Matching is by characteristic UUID, so completions that arrive out
                             // of order still find their own entries. The error handler has only
                             // an error code and takes the oldest entry instead.
                             auto info =
                                 takePending(identifier, &Link::pendingWrites, service, toUuid(c.uuid()));
                             if (!info) return;  // a write without response
                             events_.post([identifier, written = *info](const Events& e) {
                                 if (e.characteristicWrite)
                                     e.characteristicWrite(identifier, written, GattStatus::Success);
                             });
                         });
        QObject::connect(service, &QLowEnergyService::descriptorWritten, context_,
                         [this, identifier, service](const QLowEnergyDescriptor& d, const QByteArray&) {
                             auto it = links_.find(identifier);
                             if (it == links_.end()) return;
                             // operator[] creates an empty queue if this service has none, which
                             // then simply finds nothing.
                             auto& subs = it->second.pendingSubscriptions[service];
                             auto sub = std::find_if(subs.begin(), subs.end(), [&](const Subscription& s) {
                                 // Subscribe and unsubscribe requests are both matched by the CCCD
                                 // they wrote.
                                 return s.descriptor == d;
                             });
                             if (sub == subs.end()) return;
                             sub->waiter->finish(true);
                             subs.erase(sub);
                         });
        QObject::connect(service, &QLowEnergyService::errorOccurred, context_,
                         [this, identifier, service](QLowEnergyService::ServiceError error) {
                             onServiceError(identifier, service, error);
                         });
    }

    // Each read, write or descriptor error is charged to the oldest pending request of that kind
    // on this service; an error with nothing pending is ignored.
    void onServiceError(const std::string& identifier, QLowEnergyService* service,
                        QLowEnergyService::ServiceError error) {
        auto it = links_.find(identifier);
        if (it == links_.end()) return;
        Link& link = it->second;
        switch (error) {
            case QLowEnergyService::CharacteristicWriteError: {
                auto& writes = link.pendingWrites[service];
                if (writes.empty()) return;
                Characteristic c = writes.front();
                writes.pop_front();
                events_.post([identifier, c](const Events& e) {
                    if (e.characteristicWrite)
                        e.characteristicWrite(identifier, c, GattStatus::ProtocolError);
                });
                return;
            }
            case QLowEnergyService::CharacteristicReadError: {
                auto& reads = link.pendingReads[service];
                if (reads.empty()) return;
                Characteristic c = reads.front();
                reads.pop_front();
                events_.post([identifier, c](const Events& e) {
                    if (e.characteristicRead)
                        e.characteristicRead(identifier, c, GattStatus::ProtocolError, Bytes{}, false);
                });
                return;
            }
            case QLowEnergyService::DescriptorWriteError: {
                // The oldest subscription on this service fails, and its caller's configure
                // returns false.
                auto& subs = link.pendingSubscriptions[service];
                if (subs.empty()) return;
                subs.front().waiter->finish(false);
                subs.pop_front();
                return;
            }
            default:
                // a service whose details cannot be read does not hold up the others
                if (!link.servicesKnown) serviceDetailsDone(identifier, service);
                return;
        }
    }

    // The pointer to member selects pendingReads or pendingWrites, so one lookup serves both. The
    // first entry with a matching UUID is removed, e.g. two queued reads of the same
    // characteristic are consumed in the order they were issued.
    std::optional<Characteristic> takePending(const std::string& identifier, Pending Link::*list,
                                              QLowEnergyService* service, const Uuid& characteristic) {
        auto it = links_.find(identifier);
        if (it == links_.end()) return std::nullopt;
        auto& pending = (it->second.*list)[service];
        auto p = std::find_if(pending.begin(), pending.end(),
                              [&](const Characteristic& c) { return c.uuid == characteristic; });
        if (p == pending.end()) return std::nullopt;
        Characteristic c = *p;
        pending.erase(p);
        return c;
    }

    // Rebuilt from the live Qt objects on every call, so it reflects whatever details the service
    // objects currently hold.
    std::vector<Service> serviceList(const Link& link) const {
        std::vector<Service> list;
        for (auto* s : link.services) {
            Service service{toUuid(s->serviceUuid()), s->serviceName().toStdString(), {}};
            for (const auto& c : s->characteristics())
                service.characteristics.push_back(toCharacteristic(c, service.uuid));
            list.push_back(std::move(service));
        }
        return list;
    }

    // Works only on connected links with completed service discovery. If several services share
    // the UUID, the first one that has the characteristic wins, and s and c are set only on
    // success.
    bool find(const std::string& identifier, const Uuid& service, const Uuid& characteristic,
              QLowEnergyService*& s, QLowEnergyCharacteristic& c) {
        auto it = links_.find(identifier);
        if (it == links_.end() || !it->second.connected || !it->second.servicesKnown) return false;
        const QBluetoothUuid su = toQt(service);
        for (auto* candidate : it->second.services) {
            if (candidate->serviceUuid() != su) continue;
            QLowEnergyCharacteristic found = candidate->characteristic(toQt(characteristic));
            if (!found.isValid()) continue;
            s = candidate;
            c = found;
            return true;
        }
        return false;
    }

    // Accepts only characteristics that can notify or indicate and that have a CCCD. The caller
    // blocks until the descriptor write is confirmed, fails, or times out.
    bool configure(const std::string& identifier, const Uuid& service, const Uuid& characteristic, bool on) {
        auto waiter = std::make_shared<Waiter>();
        const bool started = callSync<bool>([this, identifier, service, characteristic, on, waiter] {
            QLowEnergyService* s = nullptr;
            QLowEnergyCharacteristic c;
            if (!find(identifier, service, characteristic, s, c)) return false;
            const auto props = c.properties();
            if (!(props & (QLowEnergyCharacteristic::Notify | QLowEnergyCharacteristic::Indicate)))
                return false;
            QLowEnergyDescriptor cccd = c.clientCharacteristicConfiguration();
            if (!cccd.isValid()) return false;
            // Turning off always writes the disable value.
            QByteArray value = QLowEnergyCharacteristic::CCCDDisable;
            // When both are supported, notification is preferred, e.g. Notify|Indicate writes the
            // enable-notification value.
            if (on)
                value = (props & QLowEnergyCharacteristic::Notify)
                            ? QLowEnergyCharacteristic::CCCDEnableNotification
                            : QLowEnergyCharacteristic::CCCDEnableIndication;
            // Queued before the write is issued, so the descriptorWritten and error handlers can
            // find the request.
            links_.at(identifier).pendingSubscriptions[s].push_back(Subscription{cccd, waiter});
            s->writeDescriptor(cccd, value);
            return true;
        });
        return started && waiter->wait(kSubscribeTimeoutMs);
    }

    QThread* thread_ = nullptr;
    Context* context_ = nullptr;
    // Guards tasks_ only; Qt-side state needs no lock because it is touched only on thread_.
    std::mutex tasksMutex_;
    std::deque<std::shared_ptr<Task>> tasks_;
    QBluetoothLocalDevice* local_ = nullptr;
    QBluetoothDeviceDiscoveryAgent* agent_ = nullptr;
    EventQueue events_;

    // mutable so the const isEnabled can lock it.
    mutable std::mutex flagMutex_;
    bool enabled_ = false;

    // Qt thread only.
    bool discovering_ = false;
    // Service filter of the current discovery; empty means report everything.
    std::vector<Uuid> filter_;
    // Identifiers already reported during the current discovery.
    std::set<std::string> reported_;
    // Latest advertisement per identifier across all discoveries; refreshCache leaves it as it is.
    std::map<std::string, Advertisement> seen_;
    std::vector<std::string> seenOrder_;
    // Latest Qt device info per identifier, reused by startConnect.
    std::map<std::string, QBluetoothDeviceInfo> infos_;
    // Entries are created by startConnect and never removed until the destructor; a closed link
    // stays with a null controller.
    std::map<std::string, Link> links_;
};

}  // namespace

// Constructing the object starts its Qt thread and creates the adapter and discovery agent before
// the pointer is returned.
std::unique_ptr<Central> makeBluez() { return std::make_unique<BluezCentral>(); }

}  // namespace ble
