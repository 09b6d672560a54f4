// pdztool ride csv FILE.pdzt [--other FILE2.pdzt] [--riders F.pzcc] -o OUT.csv
// Writes the CSV export of a stored ride as the result page's "Export CSV" does; with --other
// the second ride stands beside it as the other rider's.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/FileUtilsPaths.h"
#include "core/FormatSettings.h"
#include "mainform/history/RideHistoryActionsCsv.h"
#include "model/RiderList.h"
#include "ride/Training.h"
#include "tools/pdztool/Command.h"
#include "tools/pdztool/RideFiles.h"

namespace {

// The same text serves both as the usage message and as the registration help.
constexpr const char* kUsage = "ride csv FILE.pdzt [--other FILE2.pdzt] [--riders F.pzcc] -o OUT.csv";

// Needs one ride file and -o. It loads the optional rider list and the optional second ride, then
// writes the CSV lines. Any failure after parsing returns kFailed with a message.
int runRideCsv(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string source, other, ridersFile, target;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        // An unknown word, an option without a value or a second positional word clears source and
        // target and ends the loop. The check below then prints usage.
        if (a == "--other" && hasValue)
            other = args[++i];
        else if (a == "--riders" && hasValue)
            ridersFile = args[++i];
        else if (a == "-o" && hasValue)
            target = args[++i];
        else if (!a.empty() && a[0] != '-' && source.empty())
            source = a;
        else
            source.clear(), target.clear(), i = args.size();
    }
    if (source.empty() || target.empty()) {
        err << "usage: pdztool " << kUsage << "\n";
        return pdztool::kUsage;
    }
    // Without --riders the list stays empty, and the rider lookups below are made against that
    // empty list.
    TRiderList riders;
    if (!ridersFile.empty()) {
        // The folder of the riders file is passed with a trailing "/". A problem reported by read
        // stops the command.
        const std::string problem = riders.read(ridersFile, std::filesystem::path(ridersFile).parent_path().string() + "/",
                                                core::fileFormatSettings(), true);
        if (!problem.empty()) {
            err << "pdztool ride csv: " << problem << "\n";
            return pdztool::kFailed;
        }
    }
    std::string error;
    const std::unique_ptr<TTraining> ride = pdztool::readRideFile(source, error);
    if (!ride) {
        err << "pdztool ride csv: " << error << "\n";
        return pdztool::kFailed;
    }
    std::unique_ptr<TTraining> second;
    if (!other.empty()) {
        // The same error string is reused, since the first read left it empty.
        second = pdztool::readRideFile(other, error);
        if (!second) {
            err << "pdztool ride csv: " << error << "\n";
            return pdztool::kFailed;
        }
    }
    try {
        // The second rider is looked up only when a second ride was loaded; otherwise both the
        // second ride and its rider are passed as null.
        const std::vector<std::string> lines =
            mainform::results::trainingCSV(*ride, riders.getRider(ride->riderID), second.get(),
                                           second ? riders.getRider(second->riderID) : nullptr, nullptr);
        TFileUtils::writeFile2(target, lines);
        // Any exception from building or writing the lines is caught below and turned into
        // kFailed.
        out << "wrote " << target << " (" << lines.size() << " lines)\n";
    } catch (const std::exception& e) {
        err << "pdztool ride csv: " << e.what() << "\n";
        return pdztool::kFailed;
    }
    return pdztool::kOk;
}

const bool registered = pdztool::registerCommand({"ride csv", kUsage, &runRideCsv});

}  // namespace
