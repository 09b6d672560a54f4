#pragma once
// Speed model: road speed from power on a gradient and altitude, and power
// from speed, for one rider on one bike type.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Clock.h"

class TMySpeedCalculator {
public:
    // Weight in tenths of a kilogram, height in millimetres, FTP in watts. At
    // most one bike flag is set; none means another bike type.
    void setRider(std::int32_t weight, std::int32_t height, bool isRoad, bool isTri, bool isMTB,
                  std::int32_t ftp);
    // Gradient in percent, altitude in metres. Repairs an unset rider with the
    // road defaults first.
    void setGradeHeight(double grade, double height);
    // Speed in km/h for a power in watts (cadence does not enter); unrounded.
    double getSpeedForWattRPM(std::int32_t P, std::int32_t rpm) const;
    // Power in watts for a speed in km/h, rounded half to even.
    std::int32_t getWattForSpeed(double V) const;

    double grade = 0;
    double rho = 0;
    double systemWeight = 0;
    double FRG = 0;
    double CR = 0;
    double CRN = 0;
    double CM = 0;
    double Aup = 0;
    double Anormal = 0;
    double CDA = 0;
    std::int32_t defaultWattFlat = 0;
    std::int32_t defaultWattAscent = 0;
    std::int32_t defaultWattDescent = 0;
};

// One speed sample of a power sensor.
struct TMySpeed {
    double lastDistance = 0;  // metres since the previous sample
    double curKmH = 0;        // one decimal
    std::int32_t millis = 0;  // milliseconds since the previous sample
    bool freeInstance = true;
};

// The power sensor's speed step (the sensor keeps the model and the time of
// its previous sample): no sample for the first call or a negative power, only
// the time is remembered. An error is logged, passed to `showError` (may be
// empty) and gives no sample.
std::unique_ptr<TMySpeed> speedSampleForPower(TMySpeedCalculator& speedCalculator,
                                              TDateTime& lastSpeedTimeExt, TDateTime newDate, std::int32_t P,
                                              std::int32_t rpm,
                                              const std::function<void(const std::string&)>& showError = {});
