// pdztool ride table FILE.pdzt|SCRIPT [--riders F.pzcc] [--share-view] [--imperial] [--after-save]
// The result table of a ride as the result page shows it: the header fields, then one line
// per row (cells joined by " | "), the upload button's tag and image, the level panels' info
// texts, the fitness-test estimate and the offer a display right after saving leaves. A ride script prints
// the table of each of its rides.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "mainform/history/RideLevels.h"
#include "mainform/history/RideResultTable.h"
#include "ride/TrainingValues.h"
#include "model/Rider.h"
#include "model/RiderList.h"
#include "ride/OutputNames.h"
#include "ride/Training.h"
#include "tools/pdztool/Command.h"
#include "tools/pdztool/RideFiles.h"
#include "tools/pdztool/RideScript.h"

namespace {

// Takes the fitness-test evaluation before fillActualSeconds runs, then prints the heart-rate
// levels against maxBPM and the watt levels against FTP, shown as pace for a run.
void printLevels(TTraining& ride, bool afterSave, std::ostream& out) {
    namespace r = mainform::results;
    const r::TestEvaluation eval = r::evaluateFitnessTest(ride);
    ride.fillActualSeconds();
    const bool run = ride.sportType == "Run";
    if (const TLevelCounterList* bl = ride.targetBPMLevelCounterList.get())
        out << "levels bpm " << r::levelTexts(*bl, r::shownLevels(*bl), r::LevelVariant::HeartRate, ride.maxBPM).longText
            << "\n";
    if (const TLevelCounterList* wl = ride.targetWattLevelCounterList.get()) {
        r::LevelTexts t = r::levelTexts(*wl, r::shownLevels(*wl), run ? r::LevelVariant::Pace : r::LevelVariant::Power, ride.ftp);
        // The estimate is appended to the watt levels' text only, formatted as pace for a run.
        r::appendEstimate(t, eval.estimate, run);
        out << "levels watt " << t.longText << "\n";
    }
    out << "estimate " << (eval.estimate > 0 ? std::to_string(eval.estimate) : "none") << "\n";
    // No offer unless --after-save was given and there is a positive estimate; an empty offer list
    // offers the estimate itself, for example "offer 250", otherwise every listed value is
    // printed.
    if (!afterSave || eval.estimate <= 0) {
        out << "offer none\n";
    } else if (eval.offer.empty()) {
        out << "offer " << eval.estimate << "\n";
    } else {
        out << "offer list";
        for (int v : eval.offer) out << " " << v;
        out << "\n";
    }
}

// Builds the table first, then reads the ride's header fields under the ride's lock; the guard is
// released at the end of its block, before the rows are printed.
void printTable(TTraining& ride, const TRider* rider, const mainform::results::TableOptions& options,
                std::ostream& out, bool afterSave) {
    namespace r = mainform::results;
    const r::ResultTable table = r::buildResultTable(ride, rider, options);
    std::string name;
    {
        auto guard = ride.lock();
        // The rider's name when a rider is given, else the ride's rider ID.
        name = rider ? rider->name : ride.riderID;
        out << "rider " << name << "\n";
        out << "workout " << ride.exercise << "\n";
        // Values below 1 print as empty, so an FTP of 0 with max BPM 180 prints "ftp  maxbpm 180".
        out << "ftp " << (ride.ftp >= 1 ? std::to_string(ride.ftp) : "") << " maxbpm "
            << (ride.maxBPM >= 1 ? std::to_string(ride.maxBPM) : "") << "\n";
    }
    // The width is cast to int, so a fractional width is truncated.
    out << "columns " << table.colCount << " width " << static_cast<int>(table.width) << "\n";
    for (const auto& row : table.rows) {
        for (std::size_t c = 0; c < row.size(); ++c) out << (c ? " | " : "") << row[c];
        out << "\n";
    }
    std::error_code ec;
    const std::string fit = r::fitFileOf(ride.filename);
    // An empty FIT path counts as no FIT file without touching the file system; a kept button
    // state prints only "upload unchanged".
    const r::UploadState upload =
        r::uploadButtonState(ride, rider, !fit.empty() && std::filesystem::is_regular_file(fit, ec));
    if (upload.keep)
        out << "upload unchanged\n";
    else
        out << "upload tag \"" << upload.tag << "\" image " << upload.image << (upload.enabled ? " enabled" : " disabled")
            << "\n";
    printLevels(ride, afterSave, out);
}

int runRideTable(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string source;
    std::string ridersFile;
    mainform::results::TableOptions options;
    bool afterSave = false;
    options.formatSettings = core::fileFormatSettings();
    // The first argument not starting with "-" is the source. Unknown flags, a second source, and
    // "--riders" with no value (it starts with "-") are usage errors.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--riders" && i + 1 < args.size()) {
            ridersFile = args[++i];
        } else if (a == "--share-view") {
            options.shareView = true;
        } else if (a == "--imperial") {
            options.metricSystem = false;
        } else if (a == "--after-save") {
            afterSave = true;
        } else if (!a.empty() && a[0] != '-' && source.empty()) {
            source = a;
        } else {
            err << "usage: pdztool ride table FILE.pdzt|SCRIPT [--riders F.pzcc] [--share-view] [--imperial] [--after-save]\n";
            return pdztool::kUsage;
        }
    }
    std::error_code ec;
    // A missing source reports not found with an empty name.
    if (source.empty() || !std::filesystem::is_regular_file(source, ec)) {
        err << "pdztool ride table: no such file " << source << "\n";
        return pdztool::kNotFound;
    }
    TRiderList riders;
    if (!ridersFile.empty()) {
        const std::string dir = std::filesystem::path(ridersFile).parent_path().string() + "/";
        // Unlike the ride store command, a riders read problem here ends the command.
        const std::string problem = riders.read(ridersFile, dir, options.formatSettings, true);
        if (!problem.empty()) {
            err << "pdztool ride table: " << problem << "\n";
            return pdztool::kFailed;
        }
    }
    try {
        // A ".pdzt" name in any letter case is read as a stored ride; anything else is replayed as
        // a script. The rider lookup may yield null.
        if (ride::endsWithIgnoringCase(source, ".pdzt")) {
            std::string error;
            const std::unique_ptr<TTraining> ride = pdztool::readRideFile(source, error);
            if (!ride) {
                err << "pdztool ride table: " << error << "\n";
                return pdztool::kFailed;
            }
            printTable(*ride, riders.getRider(ride->riderID), options, out, afterSave);
            return pdztool::kOk;
        }
        std::ifstream in(source);
        const ridescript::Result result = ridescript::runRideScript(in, ridescript::Options{});
        for (std::size_t i = 0; i < result.rides.size(); ++i) {
            // A blank line separates the tables of consecutive rides.
            if (i) out << "\n";
            TTraining& ride = *result.rides[i];
            // Without a riders file the script's header stands for the rider.
            TRider scripted;
            const TRider* rider = riders.getRider(ride.riderID);
            if (ridersFile.empty()) {
                scripted.riderID = ride.riderID;
                scripted.name = ride.riderName;
                scripted.checkForNewRiderDetails(ride.maxBPM, ride.ftp, ride.weight, 0);
                rider = &scripted;
            }
            printTable(ride, rider, options, out, afterSave);
        }
    } catch (const std::exception& e) {
        err << "pdztool ride table: " << e.what() << "\n";
        return pdztool::kFailed;
    }
    return pdztool::kOk;
}

const bool registered = pdztool::registerCommand(
    {"ride table", "ride table FILE.pdzt|SCRIPT [--riders F.pzcc] [--share-view] [--imperial] [--after-save]", &runRideTable});

}  // namespace
