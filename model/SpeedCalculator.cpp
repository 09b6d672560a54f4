/*
 * Models rider and bike as a steady power balance. setRider fixes rolling resistance, the factor
 * CM, the system mass, the frontal areas and default powers. setGradeHeight then sets the air
 * density and gradient terms that getSpeedForWattRPM and getWattForSpeed both use, in opposite
 * directions of the same cubic. speedSampleForPower turns each power reading into a distance step,
 * using the time since the previous reading, which the caller keeps.
 */
#include "model/SpeedCalculator.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/Numbers.h"

namespace {

constexpr double kSeaLevelRho = 1.2047857752004092;

// Rolling and climbing force and the drag area for the model's gradient.
void setGradeTerms(TMySpeedCalculator& m) {
    // The percent gradient becomes a slope angle. At 2% and above, drag uses the Aup area.
    const double angle = std::atan(m.grade / 100.0);
    m.FRG = m.systemWeight * 9.81 * (m.CR * std::cos(angle) + std::sin(angle));
    m.CRN = m.CR * std::cos(angle);
    m.CDA = m.grade < 2 ? 0.825 * m.Anormal : 0.825 * m.Aup;
}

}  // namespace

void TMySpeedCalculator::setRider(std::int32_t weight, std::int32_t height, bool isRoad, bool isTri,
                                  bool isMTB, std::int32_t ftp) {
    if (isMTB) {
        CR = 0.0046;
        CM = 1.06;
    } else if (isRoad || isTri) {
        CR = 0.0033;
        CM = 1.03;
    } else {
        CR = 0.005;
        CM = 1.09;
    }
    if (weight <= 0) weight = 750;
    if (height <= 0) height = 1800;
    std::int32_t bike = 140;
    if (isRoad)
        bike = 75;
    else if (isTri)
        bike = 85;
    else if (isMTB)
        bike = 125;
    // Example with the defaults: 750 tenths of a kilogram on a road bike (75) give 82.5 kg. A
    // height of 1800 mm gives Anormal = 1.8 × 0.24 = 0.432.
    systemWeight = (weight + bike) / 10.0;
    const double meters = height / 1000.0;
    Aup = meters * 0.28;
    if (isMTB)
        Anormal = meters * 0.28;
    else if (isRoad)
        Anormal = meters * 0.24;
    else if (isTri)
        Anormal = meters * 0.21;
    else
        Anormal = meters * 0.28;  // other bikes: upright position
    if (ftp <= 0) ftp = 150;
    // The default FTP of 150 gives 98 (97.5 rounded to even), 105 and 90 watts.
    defaultWattFlat = core::roundHalfEvenInt(ftp * 0.65);
    defaultWattAscent = core::roundHalfEvenInt(ftp * 0.7);
    defaultWattDescent = core::roundHalfEvenInt(ftp * 0.6);
    // The gradient terms follow the new rider at once, on the last gradient and altitude; a
    // rider set before any gradient rides on the flat at sea level (no zero drag giving NaN).
    if (rho <= 0) rho = kSeaLevelRho;
    setGradeTerms(*this);
}

void TMySpeedCalculator::setGradeHeight(double pgrade, double height) {
    grade = pgrade;
    // Any zero mass or area replaces the rider with the default road rider, with FTP 150, before
    // the terms are computed.
    if (systemWeight <= 0 || Anormal <= 0 || Aup <= 0) setRider(0, 0, true, false, false, 150);
    // At height 0 the factor is 1, giving sea-level density.
    rho = std::pow(2.71828, height / 101325.0 * -12.58623) * kSeaLevelRho;
    setGradeTerms(*this);
}

double TMySpeedCalculator::getSpeedForWattRPM(std::int32_t P, std::int32_t rpm) const {
    // Inverts getWattForSpeed, where P/CM = (k/2)v³ + CRN·v² + FRG·v with k = CDA·rho. The shift
    // removes the v² term, and p and q are the scaled coefficients of the reduced cubic in
    // Cardano's form. When D >= 0 there is one real root. Otherwise the trigonometric form takes
    // the largest of three roots, with the cosine argument clamped in case rounding pushes it just
    // outside [-1, 1].
    const double k = CDA * rho;
    const double q =
        -8.0 * CRN * CRN * CRN / (27.0 * k * k * k) + 2.0 * FRG * CRN / (3.0 * k * k) + P / (CM * k);
    const double p = 2.0 * FRG / (3.0 * k) - 4.0 * CRN * CRN / (9.0 * k * k);
    const double shift = 2.0 * CRN / (3.0 * k);
    const double D = q * q + p * p * p;
    double v;
    if (D >= 0) {
        const double r = std::sqrt(D);
        v = std::cbrt(q + r) + std::cbrt(q - r) - shift;
    } else {
        const double arg = std::clamp(q / std::sqrt(-p * -p * -p), -1.0, 1.0);
        v = 2.0 * std::sqrt(-p) * std::cos(std::acos(arg) / 3.0) - shift;
    }
    // Converts m/s to km/h.
    return v * 3.6;
}

std::int32_t TMySpeedCalculator::getWattForSpeed(double V) const {
    const double v = V / 3.6;
    return core::roundHalfEvenInt(CM * v * (CDA * rho / 2.0 * v * v + FRG + CRN * v));
}

namespace {

std::string dateText(TDateTime value) {
    return core::formatDateTime("yyyy-mm-dd hh:nn:ss.zzz", value, core::fileFormatSettings());
}

}  // namespace

std::unique_ptr<TMySpeed> speedSampleForPower(TMySpeedCalculator& speedCalculator,
                                              TDateTime& lastSpeedTimeExt, TDateTime newDate, std::int32_t P,
                                              std::int32_t rpm,
                                              const std::function<void(const std::string&)>& showError) {
    if (lastSpeedTimeExt == 0 || P < 0) {
        lastSpeedTimeExt = newDate;
        return nullptr;
    }
    try {
        auto speed = std::make_unique<TMySpeed>();
        const TFormatSettings fs = core::fileFormatSettings();
        double kmh = speedCalculator.getSpeedForWattRPM(P, rpm);
        // Both times become whole milliseconds before subtracting. For example, samples 1 s apart
        // at 36 km/h give millis 1000 and lastDistance 36·1000·(1000/3600000) = 10 m.
        speed->millis = static_cast<std::int32_t>(core::roundHalfEven(core::kMSecsPerDay * newDate) -
                                                  core::roundHalfEven(core::kMSecsPerDay * lastSpeedTimeExt));
        speed->lastDistance = kmh * 1000.0 * (speed->millis / 3600000.0);
        speed->curKmH = core::roundHalfEven(kmh * 10) / 10.0;
        auto details = [&]() {
            return std::to_string(P) + "/" + std::to_string(rpm) + ": " +
                   core::floatToStr(speed->curKmH, fs) + "km/h " + core::floatToStr(speed->lastDistance, fs) +
                   "m in " + std::to_string(speed->millis) + "ms" + " " + dateText(newDate) + " vs " +
                   dateText(lastSpeedTimeExt) + "/" + core::floatToStr(speedCalculator.grade, fs) + "%";
        };
        // Out-of-range distances and speeds are only logged; the sample is still returned.
        if (speed->lastDistance < 0)
            mlog::info("[XDIST] Speed-Error(-) for " + details());
        else if (speed->lastDistance > 1000)
            mlog::info("[XDIST] Speed-Error(+) for " + details());
        if (speed->curKmH > 90) mlog::info("[XDIST] Speed-Info for " + details());
        lastSpeedTimeExt = newDate;
        return speed;
    } catch (const std::exception& e) {
        // The time moves on even after an error, so the next sample does not span the failed one.
        lastSpeedTimeExt = newDate;
        mlog::connectionsError("getSpeedError: " + std::to_string(P) + "/" + std::to_string(rpm) + " " +
                               e.what());
        if (showError) showError(e.what());
        return nullptr;
    }
}
