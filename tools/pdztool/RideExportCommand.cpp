// pdztool ride export RIDE.pdzt --out DIR: reads a ride file as the program
// does and stores it again in DIR, with the exports the program writes beside it.

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ride/Training.h"
#include "tools/pdztool/Command.h"
#include "tools/pdztool/RideFiles.h"

namespace {

namespace fs = std::filesystem;

// Unlike the help text given at registration, this message carries the "usage: pdztool" prefix and
// its own newline.
constexpr const char* kUsage = "usage: pdztool ride export RIDE.pdzt --out DIR\n";

int runRideExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string source, outDir;
    // A second positional word, any option other than --out, or --out without a value ends with
    // usage.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--out" && i + 1 < args.size()) {
            outDir = args[++i];
        } else if (source.empty() && !args[i].empty() && args[i][0] != '-') {
            source = args[i];
        } else {
            err << kUsage;
            return pdztool::kUsage;
        }
    }
    if (source.empty() || outDir.empty()) {
        err << kUsage;
        return pdztool::kUsage;
    }
    std::error_code ec;
    // Passing the error_code keeps the check from throwing. A missing path or a path that is not a
    // regular file gives kNotFound.
    if (!fs::is_regular_file(source, ec)) {
        err << "pdztool ride export: no such file " << source << "\n";
        return pdztool::kNotFound;
    }

    std::string error;
    const std::unique_ptr<TTraining> ride = pdztool::readRideFile(source, error);
    if (!ride) {
        err << "pdztool ride export: " << error << "\n";
        return pdztool::kFailed;
    }

    // An existing folder is no error here.
    fs::create_directories(outDir, ec);
    if (ec) {
        err << "pdztool ride export: cannot create " << outDir << ": " << ec.message() << "\n";
        return pdztool::kFailed;
    }
    // The target keeps the source's file name, e.g. "a/ride.pdzt" with --out x gives
    // "x/ride.pdzt".
    const std::string target = (fs::path(outDir) / fs::path(source).filename()).string();
    // When the target does not exist yet, equivalent sets ec and returns false, so the export goes
    // on; only the same file is refused.
    if (fs::equivalent(source, target, ec)) {
        err << "pdztool ride export: " << target << " is the ride file itself\n";
        return pdztool::kUsage;
    }

    // Errors from storing are not caught here and leave the command as exceptions.
    pdztool::storeRideFiles(*ride, target, out);
    return pdztool::kOk;
}

const bool registered =
    pdztool::registerCommand({"ride export", "ride export RIDE.pdzt --out DIR", runRideExport});

}  // namespace
