// Reads the input as a TCX file written by the export: the gap-filling and the
// resting-lap copies, and the speed analysis of its trackpoints.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "core/FormatSettings.h"
#include "fuzz/FuzzFile.h"
#include "ride/Training.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::clearFolder();
    const std::string file = fuzz::writeInput(data, size, "ride.tcx");
    const TFormatSettings fs = core::fileFormatSettings();
    for (std::int32_t destination : {0, 4}) {
        try {
            TTraining::reworkTcxFile(file, "", fs, destination);
        } catch (const std::exception&) {
            // A time or distance that does not convert.
        }
    }
    try {
        TTraining::readTCXFile(file, fs);
    } catch (const std::exception&) {
    }
    return 0;
}
