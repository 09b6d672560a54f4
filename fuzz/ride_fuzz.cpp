// Reads the input as a ride file, whole, computes the ride's statistics, and
// stores the ride again.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "core/FormatSettings.h"
#include "fuzz/FuzzFile.h"
#include "fuzz/RideStats.h"
#include "fuzz/RideStore.h"
#include "ride/Training.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::clearFolder();
    TTraining ride(fuzz::writeInput(data, size, "ride.pdzt"));
    try {
        if (!ride.read(core::fileFormatSettings(), false, "", "", "", "").empty()) return 0;
    } catch (const std::exception&) {
        // A value that does not convert.
        return 0;
    }
    if (!ride.lapList) return 0;
    fuzz::rideStatistics(ride);
    fuzz::storeAndReadBack(ride);
    return 0;
}
