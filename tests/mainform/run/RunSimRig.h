#pragma once
// The Bluetooth LE simulator with a trainer of each protocol and two power meters for the
// workout run's tests and benchmarks; queued frames are worked off on the calling thread.

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ble/Simulator.h"
#include "platform/ble/sim/Devices.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLEService.h"
#include "sensors/BluetoothLETrainer.h"
#include "sensors/MyBluetoothManager.h"

namespace runtest {

// What the sensor layer asks of the main window; the run's tests need none of it. A write's
// result releases the next write only of the targets given (none unless set).
class NullBleForm : public TBleMainForm {
public:
    using Targets = std::array<std::shared_ptr<TMyBluetoothLE>, 4>;
    std::function<Targets()> targets;

    void processBLECharacteristicRead(TDateTime, const std::string&, const std::string&, const std::string&,
                                      const std::string&, const std::string&, const ble::Bytes&, bool) override {}
    void setCurrentGPXStep(TDateTime) override {}
    void processNewDevice(const std::string&, const std::string&, int) override {}
    void checkLastCon(TDateTime, const std::string&) override {}
    void showInfo(const std::string&, int) override {}
    Targets writeTargets() override { return targets ? targets() : Targets{}; }
    bool connectionsPageShown() override { return false; }
    bool hasKnownDevice(TDeviceType, const std::string&, bool) override { return false; }
    TUpdateLabelList* updateLabelList() override { return nullptr; }
    TPerformanceInfo* performanceInfo() override { return nullptr; }
    std::string controlText(const ui::Control*) override { return {}; }
    bool isChecked(const ui::Control*) override { return false; }
    ui::Control* connectionsStatusLabel() override { return nullptr; }
    ui::Control* reconnectSomeButton() override { return nullptr; }
};

// The simulator with a trainer of each protocol and a power meter; frames are worked off
// by settle(), on the calling thread.
class SimRig {
public:
    SimRig() {
        servicesDiscoveredIds.clear();
        auto owned = std::make_unique<ble::Simulator>();
        sim = owned.get();
        sim->addPeripheral(std::make_unique<ble::sim::FitnessMachineTrainer>(ble::sim::kTrainerId, "SIM Trainer"));
        ble::sim::addVendorTrainers(*sim);
        sim->addPeripheral(std::make_unique<ble::sim::PowerMeter>(ble::sim::kPowerMeterId, "SIM Power"));
        sim->addPeripheral(std::make_unique<ble::sim::PowerMeter>("5A:17:00:00:00:31", "SIM Power 2"));
        sim->setCommandLog([this](const std::string& line) {
            std::lock_guard lock(mutex_);
            commands_.push_back(line);
        });
        queue = std::make_shared<TBluetoothLEValueList>();
        setBleQueue(queue);
        manager = std::make_unique<TMyBluetoothManager>(&form, std::move(owned));
        manager->init();
        manager->enableLE();
        // Set after the adapter is on, so that the service thread stays off.
        service = std::make_shared<TBluetoothLEService>(&form);
        setBluetoothLEService(service);
        manager->withLists([](TBleManagerLists& l) {
            using namespace ble::sim::uuids;
            l.bluetoothLEDeviceTypeList = {ble::Uuid(),        u16(kFitnessMachine), kTacxService,
                                           u16(kCyclingPower), kCycleopsService,     kBkoolService};
        });
        manager->startDiscovery(ble::Uuid());
        sim->flush();
    }
    ~SimRig() {
        // The queued writes hold their devices: they go before the manager.
        settle();
        setBluetoothLEService(nullptr);
        service.reset();
        setBleQueue(nullptr);
        queue.reset();
        manager.reset();
        servicesDiscoveredIds.clear();
    }

    std::shared_ptr<TBluetoothLETrainer> trainer(const std::string& id, TProvider family) {
        auto t = std::make_shared<TBluetoothLETrainer>(manager.get(), id, nullptr, &form, family);
        t->riderWeight = 750;
        if (!t->GetServiceAndCharacteristics()) return nullptr;
        t->init();
        t->finishedInitialisation = true;
        settle();
        return t;
    }
    std::shared_ptr<TBluetoothLEPower> power(const std::string& id) {
        auto p = std::make_shared<TBluetoothLEPower>(manager.get(), id, nullptr, &form, TProvider::STANDARD);
        p->finishedInitialisation = true;
        return p;
    }
    void settle() {
        for (int i = 0; i < 20; ++i) {
            service->drainQueue();
            sim->flush();
            if (queue->count() == 0) break;
        }
    }
    // The commands the devices applied since the last call.
    std::vector<std::string> takeCommands() {
        settle();
        std::lock_guard lock(mutex_);
        std::vector<std::string> taken;
        taken.swap(commands_);
        return taken;
    }

    NullBleForm form;
    ble::Simulator* sim = nullptr;
    std::shared_ptr<TBluetoothLEValueList> queue;
    std::shared_ptr<TBluetoothLEService> service;
    std::unique_ptr<TMyBluetoothManager> manager;

private:
    std::mutex mutex_;
    std::vector<std::string> commands_;
};

}  // namespace runtest
