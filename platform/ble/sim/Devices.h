#pragma once
// The simulator's virtual sensors and trainer. Setters may be called from any
// thread; values change what the next notification carries.

#include <cstdint>
#include <string>

#include "platform/ble/sim/Peripheral.h"

namespace ble {
class Simulator;
}

namespace ble::sim {

// Counts crank or wheel revolutions at a rate and remembers the exact time of
// the last whole revolution.
class RevolutionCounter {
public:
    // Moves from fromMs to toMs at revolutionsPerMinute.
    void run(int64_t fromMs, int64_t toMs, double revolutionsPerMinute);
    void set(uint32_t revolutions) {
        revolutions_ = revolutions;
        fraction_ = 0;
    }
    uint32_t revolutions() const { return revolutions_; }
    // Time of the last whole revolution in 1/1024 s, wrapping at 16 bits.
    uint16_t lastEventTime1024() const;

private:
    uint32_t revolutions_ = 0;
    double fraction_ = 0;  // part of the running revolution
    double lastEventMs_ = 0;
};

// Road model of the simulated trainers: holds a target power (ERG) or rides a
// slope at the pedalled cadence.
class RoadModel {
public:
    static constexpr double kBikeMass = 8.0;  // kg, added to a rider weight

    // Each setter brings power and speed up to date; values out of range are ignored.
    void setCadence(double rpm);
    void setMass(double kg);
    void setMetersPerCrankRevolution(double m);
    void setTargetPower(int watts);
    void setGrade(double percent);
    void setRollingResistance(double crr);
    void setWindResistance(double cw);
    void setWindSpeed(double ms);

    bool inTargetPower() const { return targetMode_; }
    int targetPower() const { return targetMode_ ? targetPower_ : 0; }
    double grade() const { return grade_; }
    double cadence() const { return cadence_; }
    double mass() const { return mass_; }
    double rollingResistance() const { return crr_; }
    double windResistance() const { return cw_; }
    double windSpeed() const { return windSpeed_; }
    double power() const { return power_; }
    double speedMs() const { return speed_; }
    // Power needed to hold speedMs on grade (%) against windMs (W, not below 0).
    double powerAtSpeed(double speedMs, double grade, double windMs) const;

private:
    void update();

    double cadence_ = 85;
    double mass_ = 83;
    double metersPerRev_ = 6.0;
    bool targetMode_ = false;
    int targetPower_ = 0;
    double grade_ = 0;
    double windSpeed_ = 0;
    double crr_ = 0.004;
    double cw_ = 0.51;
    double power_ = 0;
    double speed_ = 0;
};

// Fitness machine (indoor bike) that follows a target power or a slope.
class FitnessMachineTrainer : public Peripheral {
public:
    // Parameters of the physics model.
    static constexpr double kGravity = 9.81;
    static constexpr int kMaxPower = 2000;

    FitnessMachineTrainer(std::string identifier, std::string name);

    void setCadence(double rpm);
    // Mass of rider and bike together, kg.
    void setRiderMass(double kg);
    // The power the trainer measures and reports, whatever it follows; below 0: its model's.
    void setMeasuredPower(int watts);
    // Distance covered per crank revolution (gear), m.
    void setMetersPerCrankRevolution(double m);

    bool hasControl() const;
    bool isStarted() const;
    // Target power in W, 0 when the trainer follows a slope.
    int targetPower() const;
    double grade() const;
    double rollingResistance() const;
    double windResistance() const;
    double windSpeed() const;
    double power() const;
    double speedKmh() const;

    // Power needed to hold speedMs on the current slope and wind (W, not below 0).
    double powerAtSpeed(double speedMs) const;

protected:
    GattStatus onWrite(const Uuid& service, const Uuid& characteristic, const Bytes& value,
                       Link& link) override;
    void onConnect(int64_t nowMs) override;
    void onDisconnect() override;
    void onTick(int64_t nowMs, Link& link) override;

private:
    void controlPoint(const Bytes& value, Link& link);
    void statusLocked(Link& link, const Bytes& value);

    double reportedPowerLocked() const;

    bool control_ = false;
    bool started_ = false;
    int measuredPower_ = -1;
    RoadModel road_;
    int64_t nextNotifyMs_ = 0;
};

// Cycling power meter with crank revolution data.
class PowerMeter : public Peripheral {
public:
    PowerMeter(std::string identifier, std::string name);
    void setPower(int watts);
    void setCadence(double rpm);
    void setCrankRevolutions(uint32_t revolutions);
    // A meter in the left pedal that measures one leg: it reports the left pedal as its
    // location and half the power, without a balance.
    void setOneSided(bool on);

protected:
    void onConnect(int64_t nowMs) override;
    void onTick(int64_t nowMs, Link& link) override;

private:
    int power_ = 200;
    double cadence_ = 90;
    bool oneSided_ = false;
    RevolutionCounter crank_;
    int64_t lastTickMs_ = 0;
    int64_t nextNotifyMs_ = 0;
};

// Cycling speed and cadence sensor.
class SpeedCadenceSensor : public Peripheral {
public:
    SpeedCadenceSensor(std::string identifier, std::string name);
    void setSpeedKmh(double kmh);
    void setCadence(double rpm);
    void setWheelCircumference(double meters);
    void setRevolutions(uint32_t wheel, uint32_t crank);

protected:
    void onConnect(int64_t nowMs) override;
    void onTick(int64_t nowMs, Link& link) override;

private:
    double speedKmh_ = 30;
    double cadence_ = 90;
    double circumference_ = 2.096;
    RevolutionCounter wheel_;
    RevolutionCounter crank_;
    int64_t lastTickMs_ = 0;
    int64_t nextNotifyMs_ = 0;
};

// Heart-rate strap.
class HeartRateStrap : public Peripheral {
public:
    enum class Contact { NotSupported, NotDetected, Detected };
    HeartRateStrap(std::string identifier, std::string name);
    void setHeartRate(int bpm);
    void setContact(Contact contact);
    // Sends the 16-bit form even for rates below 256.
    void setWideFormat(bool wide);

protected:
    void onConnect(int64_t nowMs) override;
    void onTick(int64_t nowMs, Link& link) override;

private:
    int bpm_ = 120;
    Contact contact_ = Contact::Detected;
    bool wide_ = false;
    int64_t nextNotifyMs_ = 0;
};

// Services and characteristics of the makers' trainer protocols.
namespace uuids {
inline const Uuid kTacxService = *Uuid::parse("6E40FEC1-B5A3-F393-E0A9-E50E24DCCA9E");
inline const Uuid kTacxNotify = *Uuid::parse("6E40FEC2-B5A3-F393-E0A9-E50E24DCCA9E");
inline const Uuid kTacxWrite = *Uuid::parse("6E40FEC3-B5A3-F393-E0A9-E50E24DCCA9E");
inline const Uuid kUartService = *Uuid::parse("6E400001-B5A3-F393-E0A9-E50E24DCCA9E");
inline const Uuid kUartWrite = *Uuid::parse("6E400002-B5A3-F393-E0A9-E50E24DCCA9E");
inline const Uuid kUartNotify = *Uuid::parse("6E400003-B5A3-F393-E0A9-E50E24DCCA9E");
inline const Uuid kWahooControl = *Uuid::parse("A026E005-0A7D-4AB3-97FA-F1500F9FEB8B");
inline const Uuid kCycleopsService = *Uuid::parse("C0F4013A-A837-4165-BAB9-654EF70747C6");
inline const Uuid kCycleopsControl = *Uuid::parse("CA31A533-A858-4DC7-A650-FDEB6DAD4C14");
inline const Uuid kBkoolService = *Uuid::parse("F03EEE01-4910-473C-BE46-960948C2F59C");
inline const Uuid kBkoolControl = *Uuid::parse("F03EE002-4910-473C-BE46-960948C2F59C");
}  // namespace uuids

// A trainer driven by a maker's own control frames. It offers the Cycling
// Power service with crank data for the power and cadence it produces; frames
// it does not understand are refused with a protocol error.
class VendorTrainer : public Peripheral {
public:
    static constexpr int kMaxPower = 2000;

    void setCadence(double rpm);
    bool isStarted() const;
    // Target power in W, 0 when the trainer follows a slope.
    int targetPower() const;
    double grade() const;
    double riderAndBikeMass() const;
    double rollingResistance() const;
    double windResistance() const;
    double windSpeed() const;
    double power() const;
    double speedKmh() const;
    int acceptedFrames() const;
    int refusedFrames() const;

protected:
    VendorTrainer(std::string identifier, std::string name, const Uuid& controlService,
                  const Uuid& controlCharacteristic);
    // Adds the Cycling Power service (measurement, feature, sensor location); the
    // reference is valid until the next service is added.
    GattService& addCyclingPower();
    // Handles a frame written to the control characteristic; false refuses it.
    virtual bool controlFrameLocked(const Bytes& value, Link& link) = 0;
    // Extra handling of writes to other characteristics; false refuses them.
    virtual bool otherWriteLocked(const Uuid& /*service*/, const Uuid& /*characteristic*/,
                                  const Bytes& /*value*/) {
        return false;
    }
    // Sends the maker's own data notification, if any, once a second.
    virtual void vendorNotifyLocked(Link& /*link*/) {}

    GattStatus onWrite(const Uuid& service, const Uuid& characteristic, const Bytes& value,
                       Link& link) override;
    void onConnect(int64_t nowMs) override;
    void onTick(int64_t nowMs, Link& link) override;

    RoadModel road_;
    bool started_ = false;
    Uuid controlService_;
    Uuid controlCharacteristic_;

private:
    RevolutionCounter crank_;
    int accepted_ = 0;
    int refused_ = 0;
    int64_t lastTickMs_ = 0;
    int64_t nextNotifyMs_ = 0;
};

// ANT+ FE-C pages in ANT messages on the maker's FE-C service; optionally the
// add-on on the Nordic UART service that takes a mode text.
class TacxTrainer : public VendorTrainer {
public:
    TacxTrainer(std::string identifier, std::string name, bool withAddOn = false);
    // Mode text the add-on received last (empty: none).
    std::string addOnMode() const;
    // Wheel diameter (m) and bicycle mass (kg) of the last user configuration, 0 when none.
    double wheelDiameter() const;
    double bikeMass() const;

protected:
    bool controlFrameLocked(const Bytes& value, Link& link) override;
    bool otherWriteLocked(const Uuid& service, const Uuid& characteristic, const Bytes& value) override;
    void vendorNotifyLocked(Link& link) override;

private:
    std::string addOnMode_;
    double wheelDiameter_ = 0;
    double bikeMass_ = 0;
    uint8_t eventCount_ = 0;
    double accumulatedPower_ = 0;
};

// Frames on the maker's characteristic inside the Cycling Power service.
class WahooTrainer : public VendorTrainer {
public:
    WahooTrainer(std::string identifier, std::string name);
    int startStopFrames() const;

protected:
    bool controlFrameLocked(const Bytes& value, Link& link) override;

private:
    int startStop_ = 0;
};

// Fixed ten-byte frames: start, target power, grade with the mass.
class CycleopsTrainer : public VendorTrainer {
public:
    CycleopsTrainer(std::string identifier, std::string name);

protected:
    bool controlFrameLocked(const Bytes& value, Link& link) override;
};

// Eight-byte frames: target power in quarter watts, grade with the rider weight.
class BkoolTrainer : public VendorTrainer {
public:
    BkoolTrainer(std::string identifier, std::string name);

protected:
    bool controlFrameLocked(const Bytes& value, Link& link) override;
};

// Core body temperature sensor: flags, temperature in 0.01 degrees (Celsius,
// or Fahrenheit with flag 0x08), heat-strain index in byte 9 (flag 0x20).
class CoreTemperatureSensor : public Peripheral {
public:
    CoreTemperatureSensor(std::string identifier, std::string name);
    void setTemperature(double celsius);
    void setFahrenheit(bool on);
    // Heat-strain index 0..255, or below 0 for none.
    void setHeatStrain(int index);

protected:
    void onConnect(int64_t nowMs) override;
    void onTick(int64_t nowMs, Link& link) override;

private:
    double celsius_ = 37.2;
    bool fahrenheit_ = false;
    int heatStrain_ = -1;
    int64_t nextNotifyMs_ = 0;
};

// Electronic gear unit: gear positions with their chain-ring and cassette
// patterns on one characteristic, button counters on another. Messages go out
// at the next tick after a change.
class GearShiftUnit : public Peripheral {
public:
    static constexpr uint16_t kNoPattern = 0xFFFF;
    GearShiftUnit(std::string identifier, std::string name);
    // Positions count from 1 (smallest chain ring, largest sprocket).
    void setGear(int front, int frontPositions, int rear, int rearPositions);
    void setPatterns(uint16_t front, uint16_t rear);
    void pressLeft();
    void pressRight();

protected:
    void onTick(int64_t nowMs, Link& link) override;

private:
    uint8_t front_ = 2, frontPositions_ = 2, rear_ = 6, rearPositions_ = 11;
    uint16_t frontPattern_ = 4, rearPattern_ = 0;
    uint8_t left_ = 0, right_ = 0;
    bool gearChanged_ = true;
    bool buttonsChanged_ = false;
};

// Two-button remote on the Nordic UART service. Short messages carry the
// button in byte 0 (1 up, 4 down); long ones count presses in bytes 8 and 9.
class ClickRemote : public Peripheral {
public:
    ClickRemote(std::string identifier, std::string name, bool longMessages = false);
    void pressUp();
    void pressDown();

protected:
    void onTick(int64_t nowMs, Link& link) override;

private:
    void press(bool up);
    bool long_;
    uint8_t upCount_ = 0, downCount_ = 0;
    std::vector<Bytes> pending_;
};

// Muscle oxygen sensor in one of two forms: saturation in 0.1 % in bytes 2-3,
// or as a little-endian float (percent) in bytes 0-3 of a 17-byte message.
class MuscleOxygenSensor : public Peripheral {
public:
    enum class Form { Saturation16, Float };
    MuscleOxygenSensor(std::string identifier, std::string name, Form form);
    void setSaturation(double percent);
    void setHaemoglobin(double gramsPerDl);

protected:
    void onConnect(int64_t nowMs) override;
    void onTick(int64_t nowMs, Link& link) override;

private:
    Form form_;
    double saturation_ = 65.0;
    double haemoglobin_ = 12.5;
    uint32_t counter_ = 0;
    int64_t nextNotifyMs_ = 0;
};

namespace uuids {
inline const Uuid kCoreService = *Uuid::parse("00002100-5B1E-4347-B07C-97B514DAE121");
inline const Uuid kCoreTemperature = *Uuid::parse("00002101-5B1E-4347-B07C-97B514DAE121");
inline const Uuid kGearService = *Uuid::parse("000018EF-5348-494D-414E-4F5F424C4500");
inline const Uuid kGearPosition = *Uuid::parse("00002AC1-5348-494D-414E-4F5F424C4500");
inline const Uuid kGearButtons = *Uuid::parse("00002AC2-5348-494D-414E-4F5F424C4500");
inline const Uuid kOxygenService16 = *Uuid::parse("6404D801-4CB9-11E8-B566-0800200C9A66");
inline const Uuid kOxygen16 = *Uuid::parse("6404D804-4CB9-11E8-B566-0800200C9A66");
inline const Uuid kOxygenServiceFloat = *Uuid::parse("00002200-D578-4741-9B5B-7C64E958CFC6");
inline const Uuid kOxygenFloat = *Uuid::parse("00002201-D578-4741-9B5B-7C64E958CFC6");
}  // namespace uuids

// Adds one trainer of each maker's protocol (identifiers below) to simulator.
void addVendorTrainers(Simulator& simulator);
// Adds the special sensors (identifiers below) to simulator.
void addSpecialSensors(Simulator& simulator);

// Identifiers of the default devices of makeSimulator().
// Treadmill (fitness machine): speed, total distance, inclination and heart rate.
class Treadmill : public Peripheral {
public:
    Treadmill(std::string identifier, std::string name);
    void setSpeedKmh(double kmh);
    void setInclinePercent(double percent);
    void setHeartRate(int bpm);

protected:
    void onConnect(int64_t nowMs) override;
    void onTick(int64_t nowMs, Link& link) override;

private:
    double speedKmh_ = 10;
    double incline_ = 0;
    int heartRate_ = 0;
    double distanceM_ = 0;
    int64_t lastTickMs_ = 0;
    int64_t nextNotifyMs_ = 0;
};

constexpr const char* kTrainerId = "5A:17:00:00:00:01";
constexpr const char* kTreadmillId = "5A:17:00:00:00:26";
constexpr const char* kPowerMeterId = "5A:17:00:00:00:02";
constexpr const char* kSpeedCadenceId = "5A:17:00:00:00:03";
constexpr const char* kHeartRateId = "5A:17:00:00:00:04";
constexpr const char* kTacxTrainerId = "5A:17:00:00:00:11";
constexpr const char* kWahooTrainerId = "5A:17:00:00:00:12";
constexpr const char* kCycleopsTrainerId = "5A:17:00:00:00:13";
constexpr const char* kBkoolTrainerId = "5A:17:00:00:00:14";
constexpr const char* kCoreSensorId = "5A:17:00:00:00:21";
constexpr const char* kGearUnitId = "5A:17:00:00:00:22";
constexpr const char* kClickRemoteId = "5A:17:00:00:00:23";
constexpr const char* kOxygen16Id = "5A:17:00:00:00:24";
constexpr const char* kOxygenFloatId = "5A:17:00:00:00:25";

// Measurement notifications are sent this often.
constexpr int64_t kNotifyIntervalMs = 1000;

}  // namespace ble::sim
