/*
 * Reads and stores ride files for the pdztool commands. readRideFile loads a TTraining with the
 * file format settings and keeps it only when the read reports no error and the ride has a lap
 * list. storeRideFiles sets the UTC offset, saves the ride with the program's version, and then
 * reports which of the ride, TCX and FIT names exist on disk.
 */
#include "tools/pdztool/RideFiles.h"

#include <filesystem>
#include <system_error>

#include "core/FormatSettings.h"
#include "ride/OutputNames.h"

namespace pdztool {

std::unique_ptr<TTraining> readRideFile(const std::string& path, std::string& error) {
    auto ride = std::make_unique<TTraining>(path);
    error = ride->read(core::fileFormatSettings(), false, "", "", "", "");
    // A read that reports no error but leaves lapList null is still turned into an error, so
    // callers never get a ride without laps.
    if (error.empty() && !ride->lapList) error = path + " holds no single ride";
    if (!error.empty()) ride.reset();
    return ride;
}

void storeRideFiles(TTraining& ride, const std::string& target, std::ostream& out) {
    // Export times are UTC, as in the program.
    core::initZuluTimeDifference();
    ride.save(target, core::fileFormatSettings(), true, false, PEDALZON_VERSION_MAJOR, PEDALZON_VERSION_MINOR,
              0, "", "", "", "");
    std::error_code ec;
    for (const std::string& name : {target, ride::replaceTrailingExtension(target, ".pdzt", ".tcx"),
                                    TTraining::getFitFilename(target, false)}) {
        if (std::filesystem::exists(name, ec)) out << "written " << name << "\n";
    }
}

}  // namespace pdztool
