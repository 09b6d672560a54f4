#include <chrono>

#include "platform/ble/Simulator.h"
#include "platform/ble/sim/Devices.h"

namespace ble {

std::unique_ptr<Central> makeSimulator() {
    auto simulator = std::make_unique<Simulator>([] {
        using namespace std::chrono;
        return static_cast<int64_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    });
    simulator->addPeripheral(std::make_unique<sim::FitnessMachineTrainer>(sim::kTrainerId, "SIM Trainer"));
    simulator->addPeripheral(std::make_unique<sim::PowerMeter>(sim::kPowerMeterId, "SIM Power"));
    simulator->addPeripheral(std::make_unique<sim::SpeedCadenceSensor>(sim::kSpeedCadenceId, "SIM Cadence"));
    simulator->addPeripheral(std::make_unique<sim::HeartRateStrap>(sim::kHeartRateId, "SIM HRM"));
    return simulator;
}

}  // namespace ble
