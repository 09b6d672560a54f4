/*
 * Queues pending BLE work (writes, init writes, read results and GPX-step ticks) in a list held in
 * a process-wide slot, and runs it on one worker thread. The worker wakes every bleServiceInterval
 * ms or on terminate. Producers call writeValue, writeValueInit, readValue or addGpxCheck; these
 * append under the list's mutex and only log when no queue is installed. The worker drains the
 * list head by head: beginHead marks the front entry, processEntry sends it to the trainer or the
 * main form, and deleteHead removes it even after an error. Plain writes first wait on the
 * trainer's nextWritePossible gate, which a write with response can close.
 */
#include "sensors/BluetoothLEService.h"

#include <chrono>
#include <exception>

#include "core/MyLog.h"
#include "core/PerformanceInfo.h"
#include "core/StringUtils.h"
#include "sensors/MyBluetoothLE.h"

namespace {

// One mutex guards both slots, and the getters return a shared_ptr copy, so a caller keeps its
// queue or service alive while the slot is replaced.
std::mutex slotMutex;
std::shared_ptr<TBluetoothLEValueList> queueSlot;
std::shared_ptr<TBluetoothLEService> serviceSlot;

// Throws when no queue is installed; every caller catches and logs this, so the entry is dropped.
void appendEntry(std::unique_ptr<TBluetoothLEValue> entry) {
    auto queue = bleQueue();
    if (!queue) throw std::runtime_error("queue not existing");
    queue->add(std::move(entry));
}

void queueWrite(const ble::Bytes& value, bool setWritePossible, std::shared_ptr<IBluetoothLETrainer> trainer,
                std::int32_t kind) {
    try {
        auto entry = std::make_unique<TBluetoothLEValue>();
        entry->queueType = kind;
        entry->aValue = value;
        entry->setWritePossible = setWritePossible;
        entry->trainer = std::move(trainer);
        appendEntry(std::move(entry));
    } catch (const std::exception& e) {
        mlog::info(std::string("Ignore write-error: ") + e.what());
    }
}

// A missing characteristic, or one with neither write property, makes processWrite skip the write.
bool canWrite(const std::optional<ble::Characteristic>& c) {
    return c && (ble::hasProperty(c->properties, ble::Property::Write) ||
                 ble::hasProperty(c->properties, ble::Property::WriteNoResponse));
}

}  // namespace

// ---------------------------------------------------------------- queue

void TBluetoothLEValueList::add(std::unique_ptr<TBluetoothLEValue> value) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(value));
}

int TBluetoothLEValueList::count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(entries_.size());
}

// Returns the front entry without removing it, so it can be processed outside the lock. Entries
// are held by unique_ptr, so the pointer stays valid while other threads append, until deleteHead
// pops it.
TBluetoothLEValue* TBluetoothLEValueList::beginHead() {
    std::lock_guard lock(mutex_);
    if (entries_.empty()) return nullptr;
    entries_.front()->inWork = true;
    return entries_.front().get();
}

void TBluetoothLEValueList::deleteHead() {
    std::unique_ptr<TBluetoothLEValue> head;
    {
        std::lock_guard lock(mutex_);
        if (entries_.empty()) return;
        head = std::move(entries_.front());
        entries_.pop_front();
    }
    // freed outside the lock: the entry may hold the last reference to a sensor
}

// Copies each entry under the lock, so the result can be read while the worker keeps changing the
// list.
std::vector<TBluetoothLEValue> TBluetoothLEValueList::snapshot() const {
    std::lock_guard lock(mutex_);
    std::vector<TBluetoothLEValue> result;
    result.reserve(entries_.size());
    for (const auto& e : entries_) result.push_back(*e);
    return result;
}

std::shared_ptr<TBluetoothLEValueList> bleQueue() {
    std::lock_guard lock(slotMutex);
    return queueSlot;
}

// old is declared before the guard, so it is destroyed after the lock is released and the previous
// queue is freed outside it.
void setBleQueue(std::shared_ptr<TBluetoothLEValueList> queue) {
    std::shared_ptr<TBluetoothLEValueList> old;
    std::lock_guard lock(slotMutex);
    old.swap(queueSlot);
    queueSlot = std::move(queue);
}

std::shared_ptr<TBluetoothLEService> bluetoothLEService() {
    std::lock_guard lock(slotMutex);
    return serviceSlot;
}

// The old service is destroyed outside the lock. Its destructor joins the worker, which takes
// slotMutex through bleQueue, so destroying it under the lock could deadlock.
void setBluetoothLEService(std::shared_ptr<TBluetoothLEService> service) {
    std::shared_ptr<TBluetoothLEService> old;
    {
        std::lock_guard lock(slotMutex);
        old.swap(serviceSlot);
        serviceSlot = std::move(service);
    }
}

// ---------------------------------------------------------------- appending

void TBluetoothLEService::writeValue(const ble::Bytes& AValue, bool setWritePossible,
                                     std::shared_ptr<IBluetoothLETrainer> trainer) {
    queueWrite(AValue, setWritePossible, std::move(trainer), TBluetoothLEValue::kWrite);
}

void TBluetoothLEService::writeValueInit(const ble::Bytes& AValue, bool setWritePossible,
                                         std::shared_ptr<IBluetoothLETrainer> trainer) {
    queueWrite(AValue, setWritePossible, std::move(trainer), TBluetoothLEValue::kWriteInit);
}

void TBluetoothLEService::readValue(const std::string& Sender, const std::string& identifier,
                                    const std::string& serviceUUID, const std::string& serviceUUIDName,
                                    const std::string& status, const ble::Bytes& value, bool success) {
    try {
        auto entry = std::make_unique<TBluetoothLEValue>();
        entry->queueType = TBluetoothLEValue::kRead;
        entry->date = core::Clock::now();
        entry->sender = Sender;
        entry->identifier = identifier;
        entry->serviceUUID = serviceUUID;
        entry->serviceUUIDName = serviceUUIDName;
        entry->status = status;
        entry->aValue = value;
        entry->success = success;
        appendEntry(std::move(entry));
    } catch (const std::exception& e) {
        mlog::info(std::string("Ignore read-error: ") + e.what());
    }
}

void TBluetoothLEService::addGpxCheck() {
    try {
        auto entry = std::make_unique<TBluetoothLEValue>();
        entry->queueType = TBluetoothLEValue::kGpxStep;
        appendEntry(std::move(entry));
    } catch (const std::exception& e) {
        mlog::info(std::string("Ignore write-error: ") + e.what());
    }
}

// ---------------------------------------------------------------- thread

TBluetoothLEService::TBluetoothLEService(TBleMainForm* mainForm) : mainForm_(mainForm) {}

TBluetoothLEService::~TBluetoothLEService() { terminate(); }

// compare_exchange lets only the first call start the thread, and any later call returns without
// starting another.
void TBluetoothLEService::startWork() {
    bool expected = false;
    if (!started.compare_exchange_strong(expected, true)) return;
    forceTerminate = false;
    thread_ = std::thread([this] { execute(); });
}

void TBluetoothLEService::terminate() {
    {
        // Setting the flag under sleepMutex_ keeps the waiting predicate in execute from missing
        // the notify.
        std::lock_guard lock(sleepMutex_);
        forceTerminate = true;
    }
    sleepCv_.notify_all();
    if (!thread_.joinable()) return;
    // A std::thread cannot join itself, so when the last owner drops the service on the worker
    // thread, the thread is detached instead.
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();  // released from its own thread: the loop ends by itself
    else
        thread_.join();
}

void TBluetoothLEService::execute() {
    while (!forceTerminate) {
        drainQueue();
        try {
            std::unique_lock lock(sleepMutex_);
            // A negative interval is clamped to 0, so the loop then polls without sleeping, and
            // terminate wakes the wait early.
            sleepCv_.wait_for(lock, std::chrono::milliseconds(std::max(0, bleServiceInterval.load())),
                              [this] { return forceTerminate.load(); });
        } catch (const std::exception& e) {
            mlog::info(std::string("Ignore error in sleep: ") + e.what());
        }
    }
}

void TBluetoothLEService::drainQueue() {
    try {
        for (;;) {
            // Once terminating, the loop stops between entries and leaves the rest of the queue.
            if (forceTerminate && started) return;
            auto queue = bleQueue();
            if (!queue) return;
            TBluetoothLEValue* entry = queue->beginHead();
            if (!entry) return;
            // An entry that throws is logged and still removed, so a failing entry is not retried
            // forever.
            try {
                processEntry(*entry);
            } catch (const std::exception& e) {
                try {
                    mlog::info(std::string("Can´t execute: ") + e.what() + " " +
                               std::to_string(entry->queueType) + " " +
                               TStringUtils::BoolToStr(entry->trainer != nullptr));
                } catch (const std::exception& e2) {
                    mlog::info(std::string("Can´t execute and log: ") + e2.what());
                }
            }
            try {
                queue->deleteHead();
            } catch (const std::exception& e) {
                mlog::info(std::string("Ignore queue.delete(0)-error: ") + e.what());
            }
        }
    } catch (const std::exception& e) {
        mlog::info(std::string("Ignore error in queue.loop: ") + e.what());
    }
}

void TBluetoothLEService::processEntry(TBluetoothLEValue& entry) {
    switch (entry.queueType) {
        case TBluetoothLEValue::kWrite:
            // Write entries without a trainer are dropped.
            if (entry.trainer) processWrite(entry, false);
            break;
        case TBluetoothLEValue::kWriteInit:
            if (entry.trainer) processWrite(entry, true);
            break;
        case TBluetoothLEValue::kRead:
            try {
                if (mainForm_)
                    mainForm_->processBLECharacteristicRead(entry.date, entry.sender, entry.identifier,
                                                            entry.serviceUUID, entry.serviceUUIDName,
                                                            entry.status, entry.aValue, entry.success);
            } catch (const std::exception& e) {
                mlog::info("Can´t process processBLECharacteristicRead for " + entry.identifier + "/" +
                           entry.serviceUUID + "/" + entry.serviceUUIDName + "/" + entry.status + ": " +
                           e.what());
            }
            break;
        case TBluetoothLEValue::kGpxStep:
            if (mainForm_) mainForm_->setCurrentGPXStep(core::Clock::now());
            break;
        default:
            break;
    }
}

void TBluetoothLEService::processWrite(TBluetoothLEValue& entry, bool init) {
    IBluetoothLETrainer& target = *entry.trainer;
    // Only plain writes wait for the gate; init writes go out at once.
    if (!init) waitForNextWritePossible(target);
    const auto characteristic = init ? target.writeCharacteristicInit() : target.writeCharacteristic();
    if (!canWrite(characteristic)) return;
    if (init) mlog::info("execute write (Init)");
    if (target.isBLETrainer()) target.setLastWriteStr(TMyBluetoothLE::getValueString(entry.aValue));
    // A write with response closes the gate when the entry asks for it and waiting is enabled. The
    // next plain write then waits until the flag is set again or waitForNextWritePossible gives
    // up. With bleMaxWaitSteps at 0 the gate stays open.
    if (entry.setWritePossible && ble::hasProperty(characteristic->properties, ble::Property::Write) &&
        bleMaxWaitSteps > 0)
        target.nextWritePossible = false;
    if (init)
        target.writeValueInit(entry.aValue);
    else
        target.writeValue(entry.aValue);
}

void TBluetoothLEService::addPerformance(const std::string& text, const std::string& errorPrefix) {
    try {
        if (!mainForm_) return;
        if (TPerformanceInfo* info = mainForm_->performanceInfo()) info->addSendLogsEntry(text);
    } catch (const std::exception& e) {
        mlog::info(errorPrefix + e.what());
    }
}

void TBluetoothLEService::waitForNextWritePossible(IBluetoothLETrainer& target) {
    // Polls every 50 ms. After bleMaxWaitSteps polls (20 steps is about 1 s), or on terminate, it
    // gives up and forces the gate open, so writes do not stall for good.
    if (target.nextWritePossible) return;
    const bool trainer = target.isBLETrainer();
    const std::string x = trainer ? ": " : " (power): ";
    addPerformance("Wait for nextWritePossible" + x + "start",
                   trainer ? "can´t use addSendLogsInfo (0): " : "can´t use addSendLogsInfo (2): ");
    int steps = 0;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ++steps;
        if (target.nextWritePossible) break;
        if (steps >= bleMaxWaitSteps || forceTerminate) {
            addPerformance(trainer ? "Wait for nextWritePossible: ignore next write possible"
                                   : "Wait for nextWritePossible(power): ignore next write possible",
                           trainer ? "can´t use addSendLogsInfo (1): " : "can´t use addSendLogsInfo (3): ");
            mlog::info(trainer ? "ignore next write possible" : "ignore next write possible (power)");
            target.nextWritePossible = true;
            break;
        }
    }
    addPerformance("Wait for nextWritePossible" + x + "end",
                   trainer ? "can´t use addSendLogsInfo (2): " : "can´t use addSendLogsInfo (2): ");
}
