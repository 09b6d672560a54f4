#pragma once
// The simulator's virtual sensors and trainer. Setters may be called from any
// thread; values change what the next notification carries.

#include <cstdint>
#include <string>

#include "platform/ble/sim/Peripheral.h"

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
    enum class Mode { Slope, TargetPower };
    void updateLocked();
    double powerAtSpeedLocked(double speedMs, double grade, double windMs) const;
    void controlPoint(const Bytes& value, Link& link);
    void statusLocked(Link& link, const Bytes& value);

    double cadence_ = 85;
    double mass_ = 83;
    double metersPerRev_ = 6.0;
    bool control_ = false;
    bool started_ = false;
    Mode mode_ = Mode::Slope;
    int targetPower_ = 0;
    double grade_ = 0;
    double windSpeed_ = 0;
    double crr_ = 0.004;
    double cw_ = 0.51;
    double power_ = 0;
    double speed_ = 0;  // m/s
    int64_t nextNotifyMs_ = 0;
};

// Cycling power meter with crank revolution data.
class PowerMeter : public Peripheral {
public:
    PowerMeter(std::string identifier, std::string name);
    void setPower(int watts);
    void setCadence(double rpm);
    void setCrankRevolutions(uint32_t revolutions);

protected:
    void onConnect(int64_t nowMs) override;
    void onTick(int64_t nowMs, Link& link) override;

private:
    int power_ = 200;
    double cadence_ = 90;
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

// Identifiers of the default devices of makeSimulator().
constexpr const char* kTrainerId = "5A:17:00:00:00:01";
constexpr const char* kPowerMeterId = "5A:17:00:00:00:02";
constexpr const char* kSpeedCadenceId = "5A:17:00:00:00:03";
constexpr const char* kHeartRateId = "5A:17:00:00:00:04";

// Measurement notifications are sent this often.
constexpr int64_t kNotifyIntervalMs = 1000;

}  // namespace ble::sim
