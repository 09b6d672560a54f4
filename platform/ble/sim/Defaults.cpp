/*
 * Builds the default simulator and offers helpers that extend or tune it. makeSimulator registers
 * one rider's trainer, power meter, cadence sensor and strap plus a second rider's trainer, meter
 * and strap, then links each meter to its bike's trainer. addVendorTrainers and addSpecialSensors
 * add further peripherals to an existing Simulator, and makeTrainersLifelike adjusts whichever of
 * the listed trainers it finds, so call it after the trainers it should reach have been added.
 */
#include <chrono>
#include <utility>

#include "platform/ble/Simulator.h"
#include "platform/ble/sim/Devices.h"

namespace ble {

std::unique_ptr<Central> makeSimulator(std::function<int64_t()> clockMs) {
    // An empty clock falls back to steady_clock milliseconds: monotonic, so tick times never run
    // backwards, but its epoch is unspecified, so only differences between readings mean anything.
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
    // Rider 2's bike.
    simulator->addPeripheral(std::make_unique<sim::FitnessMachineTrainer>(sim::kTrainer2Id, "SIM Trainer 2"));
    simulator->addPeripheral(std::make_unique<sim::PowerMeter>(sim::kPowerMeter2Id, "SIM Power 2"));
    auto strap2 = std::make_unique<sim::HeartRateStrap>(sim::kHeartRate2Id, "SIM HRM 2");
    // The second strap reports 132 bpm instead of the default 120, so the two riders' heart rates
    // differ from the first notification.
    strap2->setHeartRate(132);
    simulator->addPeripheral(std::move(strap2));
    // Each power meter reads what the trainer of its bike makes.
    const std::pair<const char*, const char*> bikes[] = {{sim::kPowerMeterId, sim::kTrainerId},
                                                         {sim::kPowerMeter2Id, sim::kTrainer2Id}};
    // Linking runs after every peripheral is added, because peripheralAs looks each one up by
    // identifier in the simulator.
    for (const auto& [meter, trainer] : bikes)
        simulator->peripheralAs<sim::PowerMeter>(meter)->follow(
            simulator->peripheralAs<sim::FitnessMachineTrainer>(trainer));
    return simulator;
}

}  // namespace ble

namespace ble::sim {

// Each listed identifier is tried first as a FitnessMachineTrainer and then as a VendorTrainer;
// when neither lookup yields a peripheral, for example a vendor trainer that was never added, that
// identifier is skipped.
void makeTrainersLifelike(Simulator& simulator, const PowerModel& model) {
    for (const char* id : {kTrainerId, kTrainer2Id, kTacxTrainerId, kWahooTrainerId, kCycleopsTrainerId,
                           kBkoolTrainerId}) {
        if (auto* t = simulator.peripheralAs<FitnessMachineTrainer>(id)) {
            t->setLifelike(true);
            t->setPowerModel(model);
        } else if (auto* v = simulator.peripheralAs<VendorTrainer>(id)) {
            v->setLifelike(true);
            v->setPowerModel(model);
        }
    }
}

void addVendorTrainers(Simulator& simulator) {
    // Each maker's trainer gets its own fixed identifier from Devices.h, which
    // makeTrainersLifelike uses to find it.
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
    // The two muscle oxygen sensors differ only in Form, which picks the service, characteristic
    // and message layout in their constructor.
    simulator.addPeripheral(std::make_unique<MuscleOxygenSensor>(kOxygen16Id, "SIM SmO2",
                                                                 MuscleOxygenSensor::Form::Saturation16));
    simulator.addPeripheral(
        std::make_unique<MuscleOxygenSensor>(kOxygenFloatId, "SIM SmO2 F", MuscleOxygenSensor::Form::Float));
}

}  // namespace ble::sim
