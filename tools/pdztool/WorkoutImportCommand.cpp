// pdztool workout import FILE... --out DIR [--riders FILE.pzcc] [--ftp N] [--sport S] [--result NAME]:
// recognises each file (ERG, MRC, ZWO, platform JSON), reads it with its reader and stores
// each workout read in DIR; --result names a JSON result as a download would.
// pdztool workout export FILE.pdzx [--out DIR]: writes the workout as ".zwo" or ".erg".

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/FileUtils.h"
#include "core/FormatSettings.h"
#include "core/Numbers.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "model/RiderList.h"
#include "model/WorkoutExport.h"
#include "model/WorkoutImport.h"
#include "model/WorkoutImportAs.h"
#include "tools/pdztool/Command.h"

namespace {

// The same text is the usage shown by the command list and, after "usage: pdztool ", the error
// printed for any argument problem.
constexpr const char* kImportUsage =
    "workout import FILE... --out DIR [--riders FILE.pzcc] [--ftp N] [--sport S] [--result NAME]";
constexpr const char* kExportUsage = "workout export FILE.pdzx [--out DIR]";

// The end ratio is added only when levelRatioEnd is zero or above, giving "D s at A-B"; otherwise
// the text is "D s at A", and the leg level string always follows.
std::string legText(const TLeg& leg) {
    std::string text = std::to_string(leg.duration) + " s at " + std::to_string(leg.levelRatio);
    if (leg.levelRatioEnd >= 0) text += "-" + std::to_string(leg.levelRatioEnd);
    return text + ", level " + leg.getLegLevelStr();
}

// Each input file is handed to importWorkoutFileAs with a host whose newExercise builds the
// TExercise the reader fills. What was read is printed, and every workout with legs is saved into
// the output folder.
int runImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> files;
    std::string outDir;
    std::string ridersFile;
    std::string sport;
    std::string resultName;
    std::int32_t ftp = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A value option takes the next word only when one follows; a trailing "--out" therefore
        // falls through to the "--" branch below and is reported as a usage error.
        const bool hasValue = i + 1 < args.size();
        if (a == "--out" && hasValue) {
            outDir = args[++i];
        } else if (a == "--riders" && hasValue) {
            ridersFile = args[++i];
        } else if (a == "--sport" && hasValue) {
            sport = args[++i];
        } else if (a == "--result" && hasValue) {
            resultName = args[++i];
        } else if (a == "--ftp") {
            // --ftp is checked on its own so that a missing, non-numeric or non-positive value
            // gets a specific message; after a valid value, ++i skips it.
            if (!hasValue || !core::tryStrToInt(args[i + 1], ftp) || ftp <= 0) {
                err << "pdztool workout import: --ftp needs a number above 0\n";
                return pdztool::kUsage;
            }
            ++i;
        } else if (a.rfind("--", 0) == 0) {
            err << "usage: pdztool " << kImportUsage << "\n";
            return pdztool::kUsage;
        } else {
            files.push_back(a);
        }
    }
    if (files.empty() || outDir.empty()) {
        err << "usage: pdztool " << kImportUsage << "\n";
        return pdztool::kUsage;
    }
    std::error_code ec;
    // A creation error is only recorded in ec; the is_directory check decides whether the folder
    // can be used.
    std::filesystem::create_directories(outDir, ec);
    if (!std::filesystem::is_directory(outDir, ec)) {
        err << "pdztool workout import: cannot use the folder " << outDir << "\n";
        return pdztool::kFailed;
    }

    TRiderList riders;
    TRider* rider1 = nullptr;
    TRider* rider2 = nullptr;
    if (!ridersFile.empty()) {
        // The riders file's own folder is passed with a trailing slash: "cfg/team.pzcc" gives
        // "cfg/", and "team.pzcc" gives an empty parent, hence "./".
        std::string folder = std::filesystem::path(ridersFile).parent_path().string();
        folder += folder.empty() ? "./" : "/";
        const std::string problem = riders.read(ridersFile, folder, core::fileFormatSettings(), true);
        // A read problem is reported but does not stop the import; the first two riders read, if
        // any, are still used.
        if (!problem.empty()) err << "pdztool workout import: " << problem << "\n";
        if (riders.count() > 0) rider1 = riders[0];
        if (riders.count() > 1) rider2 = riders[1];
    }
    // ftpRider lives for the whole function because rider1 may point to it. It is only used when
    // the riders file gave no first rider, so a rider from the file wins over --ftp.
    TRider ftpRider;
    if (ftp > 0) {
        ftpRider.typeStr = sport.empty() ? "Road" : sport;
        ftpRider.checkForNewRiderDetails(0, ftp, 0, 0);
        if (!rider1) rider1 = &ftpRider;
    }

    TWorkoutImportContext context;
    context.myExerciseDirectory = outDir;
    // --sport wins; without it the first rider's sport is used, and with neither the sport stays
    // empty.
    context.sportType = sport.empty() && rider1 ? rider1->typeStr : sport;
    // -1 marks a missing rider's FTP.
    context.ftp1 = rider1 ? rider1->getFTP(0) : -1;
    context.ftp2 = rider2 ? rider2->getFTP(0) : -1;
    std::vector<std::string> messages;
    // Errors raised by a reader are collected instead of shown, then cleared per file and printed
    // under that file's line.
    context.showError = [&messages](const std::string& text) { messages.push_back(text); };

    int failed = 0;
    for (const std::string& file : files) {
        std::unique_ptr<TExercise> workout;
        TWorkoutImportHost host;
        // Each call replaces the previous workout, so if a reader asks for several exercises, only
        // the last one is printed and stored.
        host.newExercise = [&workout]() -> TExercise& {
            workout = std::make_unique<TExercise>();
            return *workout;
        };
        host.rider1 = rider1;
        host.rider2 = rider2;
        // The host's ZWO threshold is only overridden when the first rider has a positive FTP.
        if (rider1 && rider1->getFTP(0) > 0) host.zwoThreshold = rider1->getFTP(0);
        messages.clear();
        const TWorkoutImportOutcome outcome = importWorkoutFileAs(file, resultName, host, context);
        out << TFileUtils::removePath(file) << ": " << workoutFileKindStr(outcome.kind) << ", result "
            << outcome.result << "\n";
        for (const std::string& m : messages) out << "  message: " << m << "\n";
        if (workout) {
            const TLegList legs = workout->getAllLegs();
            out << "  name: " << workout->name << "\n";
            out << "  file: " << TFileUtils::removePath(workout->filename) << "\n";
            out << "  legs: " << legs.count() << ", " << workout->getDuration() << " s\n";
            for (int i = 0; i < legs.count(); ++i) out << "  leg " << i + 1 << ": " << legText(*legs[i]) << "\n";
            out << "  max ratio: " << workout->maxLevelRatioDisplay << "\n";
            for (int i = 0; i < workout->sequenceList.count(); ++i) {
                const TSequence& seq = *workout->sequenceList[i];
                out << "  sequence " << i + 1 << ": \"" << seq.name << "\", loops " << seq.loops << ", "
                    << seq.legList.count() << " legs\n";
            }
        }
        // A file counts as failed when the result is negative, no workout was created or it has no
        // legs. Such a file is not stored, but the loop goes on with the next file.
        if (outcome.result < 0 || !workout || workout->getLegCount() == 0) {
            ++failed;
            continue;
        }
        // A reader's file name is the folder plus a name without separator.
        const std::string target = (std::filesystem::path(outDir) / TFileUtils::removePath(workout->filename)).string();
        // The workout is saved under outDir with the reader's file name.
        workout->filename = target;
        workout->saveAs("", "", "", "");
        out << "  stored: " << target << "\n";
    }
    // One failed file makes the whole command return kFailed, even though the other files were
    // stored.
    return failed == 0 ? pdztool::kOk : pdztool::kFailed;
}

// Only one input file is accepted; a second file or any other "--" word is a usage error.
int runExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string file;
    std::string outDir;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--out" && i + 1 < args.size()) {
            outDir = args[++i];
        } else if (file.empty() && args[i].rfind("--", 0) != 0) {
            file = args[i];
        } else {
            err << "usage: pdztool " << kExportUsage << "\n";
            return pdztool::kUsage;
        }
    }
    if (file.empty()) {
        err << "usage: pdztool " << kExportUsage << "\n";
        return pdztool::kUsage;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        err << "pdztool workout export: no such file " << file << "\n";
        return pdztool::kNotFound;
    }
    TExerciseList list(true);
    // Only the first workout of the file is exported.
    if (!list.read(file, "en", "", "", "", "", "All") || list.count() == 0) {
        err << "pdztool workout export: " << file << " holds no workout\n";
        return pdztool::kFailed;
    }
    const TExercise& workout = *list[0];
    const std::vector<std::string> lines = getExportLines(workout);
    // Without --out, the output goes next to the input file, or to "." when the input path has no
    // folder.
    if (outDir.empty()) outDir = std::filesystem::path(file).parent_path().string();
    if (outDir.empty()) outDir = ".";
    const std::string target = (std::filesystem::path(outDir) / exportFileName(workout, lines)).string();
    TFileUtils::writeFile2(target, lines);
    // The label follows isRatioExercise, while exportFileName gives the stored name from the
    // workout and its lines.
    out << (workout.isRatioExercise() ? "ZWO" : "ERG") << ": " << target << " (" << lines.size() << " lines)\n";
    return pdztool::kOk;
}

// Both commands register during static initialisation, through these otherwise unused constants.
const bool registeredImport = pdztool::registerCommand({"workout import", kImportUsage, &runImport});
const bool registeredExport = pdztool::registerCommand({"workout export", kExportUsage, &runExport});

}  // namespace
