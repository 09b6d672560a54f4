// Reads the input as the header of a ride file, as the ride history lists it.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "core/FormatSettings.h"
#include "fuzz/FuzzFile.h"
#include "ride/Training.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TTraining ride(fuzz::writeInput(data, size, "ride.pdzt"));
    const TFormatSettings fs = core::fileFormatSettings();
    try {
        if (!ride.read(fs, true, "", "", "", "").empty()) return 0;
    } catch (const std::exception&) {
        return 0;
    }
    ride.getDateInfo(fs);
    ride.getWattDisplay(ride.wattCount > 0 ? static_cast<std::int32_t>(ride.watt / ride.wattCount) : 0);
    ride.getBPMDisplay(ride.bpmCount > 0 ? static_cast<std::int32_t>(ride.bpm / ride.bpmCount) : 0);
    return 0;
}
