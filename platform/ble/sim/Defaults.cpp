#include <chrono>

#include "platform/ble/Simulator.h"
#include "platform/ble/sim/Devices.h"

namespace ble {

std::unique_ptr<Central> makeSimulator(std::function<int64_t()> clockMs) {
    if (!clockMs) {
        clockMs = [] {
            using namespace std::chrono;
            return static_cast<int64_t>(
                duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
        };
    }
    auto simulator = std::make_unique<Simulator>(std::move(clockMs));
    simulator->addPeripheral(std::make_unique<sim::FitnessMachineTrainer>(sim::kTrainerId, "SIM Trainer"));
    simulator->addPeripheral(std::make_unique<sim::PowerMeter>(sim::kPowerMeterId, "SIM Power"));
    simulator->addPeripheral(std::make_unique<sim::SpeedCadenceSensor>(sim::kSpeedCadenceId, "SIM Cadence"));
    simulator->addPeripheral(std::make_unique<sim::HeartRateStrap>(sim::kHeartRateId, "SIM HRM"));
    return simulator;
}

}  // namespace ble

namespace ble::sim {

void addVendorTrainers(Simulator& simulator) {
    simulator.addPeripheral(std::make_unique<TacxTrainer>(kTacxTrainerId, "SIM FE-C Trainer"));
    simulator.addPeripheral(std::make_unique<WahooTrainer>(kWahooTrainerId, "SIM CP Trainer"));
    simulator.addPeripheral(std::make_unique<CycleopsTrainer>(kCycleopsTrainerId, "SIM Ten Trainer"));
    simulator.addPeripheral(std::make_unique<BkoolTrainer>(kBkoolTrainerId, "SIM Eight Trainer"));
}

}  // namespace ble::sim

namespace ble::sim {

void addSpecialSensors(Simulator& simulator) {
    simulator.addPeripheral(std::make_unique<CoreTemperatureSensor>(kCoreSensorId, "SIM Core"));
    simulator.addPeripheral(std::make_unique<GearShiftUnit>(kGearUnitId, "SIM Gears"));
    simulator.addPeripheral(std::make_unique<ClickRemote>(kClickRemoteId, "SIM Click"));
    simulator.addPeripheral(std::make_unique<MuscleOxygenSensor>(kOxygen16Id, "SIM SmO2",
                                                                 MuscleOxygenSensor::Form::Saturation16));
    simulator.addPeripheral(
        std::make_unique<MuscleOxygenSensor>(kOxygenFloatId, "SIM SmO2 F", MuscleOxygenSensor::Form::Float));
}

}  // namespace ble::sim
