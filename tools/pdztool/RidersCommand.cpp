// pdztool riders FILE.pzcc [--devices] [--resave]: lists the riders of a
// riders-and-devices file with their filled device slots ("+" in use, "-" not), their
// upload platforms text and download platform;
// --devices also lists the known devices; with --resave writes the file anew
// (configuration section, the device list copied unchanged, the rider list). The
// previous file is kept as ".bak".

#include <strings.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "core/ConfigUtils.h"
#include "core/FormatSettings.h"
#include "mainform/downloads/DownloadsTab.h"
#include "model/RiderList.h"
#include "sensors/Device.h"
#include "tools/pdztool/Command.h"

namespace {

// Reads the file as raw bytes; an unreadable file gives an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Counts only element children of the root whose names match regardless of letter case.
int countRootChildren(const pugi::xml_document& doc, const char* name) {
    int n = 0;
    for (pugi::xml_node child : doc.document_element().children())
        if (child.type() == pugi::node_element && strcasecmp(child.name(), name) == 0) ++n;
    return n;
}

// Lists the platforms for which the rider's token snapshot holds a refresh token or a bearer, in
// table order joined by ", ", or "-" when none does.
std::string platformsWithTokens(const TRider& rider) {
    const TPlatformTokenBlock tokens = rider.tokenSnapshot();
    std::string names;
    for (const TPlatformTokenInfo& info : platformTokenTable()) {
        if ((tokens.*info.refreshToken).empty() && (tokens.*info.bearer).empty()) continue;
        if (!names.empty()) names += ", ";
        names += info.platformName;
    }
    return names.empty() ? "-" : names;
}

// The rider's filled slots, one line each: name, "+" in use or "-" not, identifier.
void printSlots(const TRider& rider, std::ostream& out) {
    const struct {
        const char* name;
        const std::string& id;
        bool used;
    } slots[] = {
        {"BPM", rider.bpmDeviceID, rider.bpmDevice},
        {"RPM", rider.rpmDeviceID, rider.rpmDevice},
        {"RPM-II", rider.rpm2ndDeviceID, rider.rpm2ndDevice},
        {"Power", rider.powerDeviceID, rider.powerDevice},
        {"Power-II", rider.power2ndDeviceID, rider.powerDevice},
        {"Trainer", rider.trainerDeviceID, rider.trainerDevice},
    };
    // Slots with an empty identifier are not printed.
    for (const auto& slot : slots)
        if (!slot.id.empty()) out << "  " << slot.name << (slot.used ? "+" : "-") << " " << slot.id << "\n";
}

// Lists the riders file, optionally its devices, and with --resave rewrites it after refusing
// layouts the rewrite would lose; a read problem makes the exit status failed even when output or
// a write follows.
int runRiders(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    bool resave = false;
    bool listDevices = false;
    bool bad = args.empty();
    // The file must come first: options are read from index 1, so "--devices FILE" takes
    // "--devices" as the file and "FILE" as an unknown option, a usage error.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--resave") resave = true;
        else if (args[i] == "--devices") listDevices = true;
        else bad = true;
    }
    if (bad) {
        err << "usage: pdztool riders FILE.pzcc [--devices] [--resave]\n";
        return pdztool::kUsage;
    }
    const std::string& file = args[0];
    if (!std::filesystem::exists(file)) {
        err << "pdztool riders: no file " << file << "\n";
        return pdztool::kNotFound;
    }

    // The settings store first: it replaces a damaged file by its backup.
    TConfigList config;
    try {
        // A read that throws ends the command as failed.
        config.read(file);
    } catch (const std::exception& e) {
        err << "pdztool riders: " << e.what() << "\n";
        return pdztool::kFailed;
    }

    // The reader takes a file without exactly one rider list for an empty one.
    {
        const std::string text = readFile(file);
        pugi::xml_document doc;
        // Text that does not parse as XML skips this check and is left to the rider reader; only a
        // parsed file with zero or several rider lists is refused.
        if (doc.load_string(text.c_str())) {
            const int lists = countRootChildren(doc, "PedalzonRiderList");
            if (lists != 1) {
                err << "pdztool riders: " << file << " is not a riders-and-devices file ("
                    << (lists == 0 ? "no" : "more than one") << " PedalzonRiderList element)\n";
                return pdztool::kFailed;
            }
        }
    }

    const TFormatSettings fs = core::fileFormatSettings();
    std::string folder = std::filesystem::path(file).parent_path().string();
    // A bare file name has no parent folder, so the folder becomes "./".
    folder += folder.empty() ? "./" : "/";
    TRiderList riders;
    const std::string problem = riders.read(file, folder, fs, true);
    // Only a problem containing the rider-info read message counts as not loaded; other problems
    // are printed and the listing goes on, but the exit status is failed at the end.
    const bool loaded = problem.empty() || problem.find(": Can´t read info for ") == std::string::npos;
    if (!problem.empty()) err << "pdztool riders: " << problem << "\n";
    if (!loaded) return pdztool::kFailed;

    out << riders.count() << " riders\n";
    for (const TRider* rider : riders) {
        out << rider->riderID << "  " << rider->name << "  " << rider->typeStr
            << "  devices: " << (rider->hasAnyDevice() ? "yes" : "no")
            << "  body data: " << (rider->riderDetailsList ? rider->riderDetailsList->count() : 0)
            << "  platforms: " << platformsWithTokens(*rider) << "\n";
        out << "  upload platforms: " << DownloadsTab::uploadPlatformsText(rider->useTrainingDataPlatform)
            << "  download platform: " << rider->getDownloadTrainingDataPlatform() << "\n";
        printSlots(*rider, out);
    }
    if (listDevices) {
        TDeviceList known;
        // Devices come from the same file; any read problem fails the command after the riders
        // were printed.
        const std::string deviceProblem = known.read(file, fs);
        if (!deviceProblem.empty()) {
            err << "pdztool riders: " << deviceProblem << "\n";
            return pdztool::kFailed;
        }
        out << known.count() << " devices\n";
        for (int i = 0; i < known.count(); ++i) {
            const TDevice* d = known.items(i);
            out << d->getDeviceTypeStr() << "  " << d->deviceID << "  " << d->deviceDescription << "\n";
        }
    }
    // Without --resave the command stops here, succeeding only when the riders read without a
    // problem.
    if (!resave) return problem.empty() ? pdztool::kOk : pdztool::kFailed;

    // Refuse what a rewrite would lose: sections not on lines of their own, or a
    // rider list the reader skips.
    const std::string text = readFile(file);
    pugi::xml_document doc;
    // Unlike the earlier check, unparsable XML here refuses the rewrite.
    if (!doc.load_string(text.c_str())) {
        err << "pdztool riders: " << file << " is not readable XML, nothing written\n";
        return pdztool::kFailed;
    }
    if (countRootChildren(doc, "PedalzonRiderList") > 1) {
        err << "pdztool riders: " << file << " holds more than one rider list, nothing written\n";
        return pdztool::kFailed;
    }
    std::optional<model::TKeptSection> devices =
        model::TKeptSection::fromFileText(text, "PedalzonDeviceList");
    // No section result means the device list does not stand on lines of its own; an empty section
    // while the document has a device list element means the same. An empty section with no such
    // element is written without a device list.
    if (!devices || (devices->lines.empty() && countRootChildren(doc, "PedalzonDeviceList") > 0)) {
        err << "pdztool riders: the device list of " << file
            << " does not stand on lines of its own; it would not be kept, nothing written\n";
        return pdztool::kFailed;
    }
    try {
        config.saveAs(file, devices->lines.empty() ? nullptr : &*devices, &riders, fs);
    } catch (const std::exception& e) {
        err << "pdztool riders: " << e.what() << "\n";
        return pdztool::kFailed;
    }
    out << "written " << file << (problem.empty() ? "" : " (the file as read is kept as .bak)") << "\n";
    // Even after a successful write, a read problem keeps the exit status failed.
    return problem.empty() ? pdztool::kOk : pdztool::kFailed;
}

// The usage text here matches the one printed on a usage error.
const bool registered = pdztool::registerCommand({"riders", "riders FILE.pzcc [--devices] [--resave]", &runRiders});

}  // namespace
