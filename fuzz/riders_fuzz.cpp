// Reads the input as a riders-and-devices file: the settings section, the
// rider list and the device list as a section kept unchanged. Every rider read
// must come back from the file the program writes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "core/ConfigUtils.h"
#include "core/FormatSettings.h"
#include "fuzz/FuzzFile.h"
#include "model/RiderList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::clearFolder();
    const std::string file = fuzz::writeInput(data, size, "riders.pzcc");
    const std::string folder = fuzz::TempFolder::path();
    const TFormatSettings fs = core::fileFormatSettings();

    TConfigList config;
    try {
        // A file the settings reader rejects still goes on to the rider read and to the copy
        // written below.
        config.read(file);
    } catch (const EConfigFileError&) {
    }
    TRiderList riders;
    riders.read(file, folder, fs, true);
    for (const TRider* rider : riders) {
        rider->hasAnyDevice();
        rider->tokenSnapshot();
    }
    // The device list is only parsed from the raw input; nothing it gives is checked.
    model::TKeptSection::fromFileText(std::string_view(reinterpret_cast<const char*>(data), size),
                                      "PedalzonDeviceList");

    const std::string copy = folder + "copy.pzcc";
    // The copy is written from the settings and riders just read, then read into a fresh list for
    // the comparison.
    config.saveAs(copy, nullptr, &riders, fs);
    TRiderList again;
    const std::string problem = again.read(copy, folder, fs, true);
    int written = 0;
    // Empty riders are not expected back, so only non-empty ones count: three riders read with one
    // of them empty must give two read back.
    for (const TRider* rider : riders) written += rider->isEmpty() ? 0 : 1;
    // On a count mismatch both counts and the reader's problem text are printed, and the abort
    // makes the fuzzer keep the input.
    if (again.count() != written) {
        std::fprintf(stderr, "%d riders written, %d read back: %s\n", written, again.count(),
                     problem.c_str());
        std::abort();
    }
    for (int i = 0; i < written; ++i) {
        const TRider& a = *riders[i];
        const TRider& b = *again[i];
        // A field that differs is printed with its label and both values, then the run aborts.
        const auto same = [&](const char* what, const std::string& x, const std::string& y) {
            if (x == y) return;
            std::fprintf(stderr, "rider %d: %s written as [%s], read back as [%s]\n", i, what, x.c_str(),
                         y.c_str());
            std::abort();
        };
        same("id", a.riderID, b.riderID);
        // A rider without a name is written with the name for nameless riders.
        same("name", a.name.empty() ? model::kNamelessRider : a.name, b.name);
        same("e-mail", a.email, b.email);
        same("type", a.typeStr, b.typeStr);
        same("devices", a.trainerDeviceID + "|" + a.powerDeviceID, b.trainerDeviceID + "|" + b.powerDeviceID);
        // Body data is compared by count only, and a missing list counts as zero.
        const int details = a.riderDetailsList ? a.riderDetailsList->count() : 0;
        const int detailsAgain = b.riderDetailsList ? b.riderDetailsList->count() : 0;
        same("body data", std::to_string(details), std::to_string(detailsAgain));
    }
    return 0;
}
