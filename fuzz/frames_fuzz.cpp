// Builds trainer control frames from settings and targets in the ranges the
// program can hand over: targets and ranges as 16-bit values, virtual gears as
// the settings allow them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "sensors/TrainerFrames.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    sensors::TrainerFrameSettings s;
    const std::uint8_t mode = in.byte();
    s.family = static_cast<TProvider>(in.byte() % 5);
    s.isTreadmill = (mode & 0x01) != 0;
    s.useLevelResistanceERG = (mode & 0x02) != 0;
    s.useLevelResistanceSIM = (mode & 0x04) != 0;
    s.virtShift = (mode & 0x08) != 0;
    s.isXplova = (mode & 0x10) != 0;
    s.riderWeight = in.u16();
    s.maxSlope = static_cast<std::int16_t>(in.u16());
    s.treadmillFix = (mode & 0x20) ? in.u16() / 100.0 : -1.0;

    // A, B, C in per cent around the presets (13/5/120 to 18/8/120), gear 1 to 21.
    std::vector<std::int32_t> gears;
    const std::size_t gearCount = in.byte() % 5;
    for (std::size_t i = 0; i < gearCount; ++i) gears.push_back(in.u16() % 151);
    const std::int32_t gear = 1 + in.byte() % 21;
    const std::int32_t watt = in.u16();
    const std::int32_t low = in.u16();
    const std::int32_t high = in.u16();
    const std::int32_t level = in.byte();
    // Grade in 0.1 %.
    const std::int32_t grade = static_cast<std::int16_t>(in.u16()) % 1001;
    const std::int32_t pace = in.u16();

    sensors::wattFrame(s, watt, level);
    sensors::wattFrame(s, pace, level);
    sensors::gradeFrame(s, sensors::virtualGearGrade(gears, gear, grade));
    sensors::gradeFrame(s, grade);
    sensors::levelForWatt(watt, low, high);
    sensors::levelForGrade(grade, s.maxSlope);
    sensors::treadmillSpeed(pace, s.treadmillFix);
    sensors::treadmillInclination(grade, s.treadmillFix);
    sensors::simSwitchFrames(s);
    sensors::initFrames(s);
    sensors::startFrames(s);
    sensors::stopFrames(s);
    sensors::pauseFrames(s);
    sensors::resumeFrames(s);
    return 0;
}
