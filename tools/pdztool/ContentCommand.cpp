// pdztool content list FILE [options]: reads a download list as the program does and prints
// its version, each offer and the files it still needs. Folders given as options are shown
// as {app}, {data}, {ext1} and {ext2}.
// pdztool content version NEXT INSTALLED [--lang EN]: the version file's fields and text.

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "online/content/DownloadList.h"
#include "online/content/DownloadListText.h"
#include "online/content/ProgramVersion.h"
#include "tools/pdztool/Command.h"

namespace {

// Adds a trailing '/' so a folder can be joined with a file name: "/opt/app" becomes "/opt/app/",
// while "" stays "" so an unset folder stays unset.
std::string withSlash(const std::string& dir) {
    if (dir.empty() || dir.back() == '/') return dir;
    return dir + "/";
}

// Reads "NAME|VALUE" lines into a map, splitting at the first bar so a value may itself hold bars.
// A trailing '\r' and a leading UTF-8 byte-order mark are removed from each line. Lines without a
// bar are skipped, and emplace keeps the first value of a repeated name. A file that can't be
// opened gives an empty map.
std::map<std::string, std::string> readTimes(const std::string& path) {
    std::map<std::string, std::string> times;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        const std::size_t bar = line.find('|');
        if (bar != std::string::npos) times.emplace(line.substr(0, bar), line.substr(bar + 1));
    }
    return times;
}

// args[0] is "list" and args[1] is FILE, so options start at index 2; ReadArgs gets defaults first
// and each option then overrides one field.
int runList(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() < 2) {
        err << "usage: content list FILE [options]\n";
        return pdztool::kUsage;
    }
    TDownloadList::ReadArgs a;
    a.filename = args[1];
    a.sportType = "All";
    a.language = "EN";
    a.httpSuffix = "https:";
    a.contentHost = "content.test";
    std::optional<std::map<std::string, std::string>> times;
    std::string timesFile;
    try {
        for (std::size_t i = 2; i < args.size(); ++i) {
            const std::string& o = args[i];
            // Returns the word after the option and moves i past it, so the loop does not read the
            // value as an option; an option with no value throws, and the catch below turns that
            // into kUsage.
            const auto value = [&]() -> std::string {
                if (i + 1 >= args.size()) throw std::invalid_argument(o + " needs a value");
                return args[++i];
            };
            if (o == "--app") a.appPath = withSlash(value());
            else if (o == "--data") a.programData = withSlash(value());
            else if (o == "--ext1") a.externalDevice1 = withSlash(value());
            else if (o == "--ext2") a.externalDevice2 = withSlash(value());
            else if (o == "--times") timesFile = value();
            else if (o == "--code") a.code = value();
            else if (o == "--sport") a.sportType = value();
            else if (o == "--lang") a.language = value();
            else if (o == "--url") a.downloadURL = value();
            else if (o == "--server") {
                const ContentServer s = contentServerOf(value());
                a.httpSuffix = s.httpSuffix;
                a.contentHost = s.host;
            } else if (o == "--media") a.filterMode = core::strToInt(value());
            else if (o == "--type") a.exerciseMode = core::strToInt(value());
            else if (o == "--type-e") a.downloadTypeE = core::strToInt(value());
            else if (o == "--type-m") a.downloadTypeM = core::strToInt(value());
            else if (o == "--stream") {
                // The whole file goes into xmlStream byte for byte; a file that can't be opened
                // gives an empty text.
                std::ifstream in(value(), std::ios::binary);
                std::ostringstream ss;
                ss << in.rdbuf();
                a.xmlStream = ss.str();
            } else if (o == "--hide-video") a.hideVideo = true;
            else if (o == "--filter-existing") a.filterExisting = true;
            else if (o == "--sort") a.sort = true;
            else if (o == "--small-updates") a.smallUpdates = true;
            else throw std::invalid_argument("unknown option " + o);
        }
    } catch (const std::exception& e) {
        err << e.what() << "\n";
        return pdztool::kUsage;
    }
    // The map is read only when --times was given, so without it the list gets nullptr rather than
    // an empty map.
    if (!timesFile.empty()) times = readTimes(timesFile);
    // Both pointers point into the optional, which lives until this function returns, so read and
    // describe see the same map.
    a.downloadedFiles = times ? &*times : nullptr;
    TDownloadList list;
    const int result = list.read(a);
    list.workGroup();
    out << downloadlist::describe(list, result, a, times ? &*times : nullptr);
    // The description is printed whatever read returned; only a result of 0 gives kOk.
    return result == 0 ? pdztool::kOk : pdztool::kFailed;
}

// args[1] is NEXT and args[2] is INSTALLED; words after them are scanned in pairs, the last
// "--lang X" wins, and other words are ignored, as is a final "--lang" with no value.
int runVersion(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() < 3) {
        err << "usage: content version NEXT INSTALLED [--lang EN]\n";
        return pdztool::kUsage;
    }
    std::string language = "EN";
    for (std::size_t i = 3; i + 1 < args.size(); ++i)
        if (args[i] == "--lang") language = args[i + 1];
    TProgramVersion v;
    v.read(args[1], args[2], language);
    out << "programVersion " << v.programVersion << "\n";
    out << "programDate " << v.programDate << "\n";
    out << "betaProgramVersion " << v.betaProgramVersion << "\n";
    out << "betaProgramDate " << v.betaProgramDate << "\n";
    out << "helpVersion " << v.helpVersion() << "\n";
    out << "downloadVersion " << v.downloadVersion() << "\n";
    out << "startPageVersion " << v.startPageVersion() << "\n";
    out << "getVersionString " << v.getVersionString() << "\n";
    return pdztool::kOk;
}

// The whole argument list, subcommand word included, is passed on, which is why runList and
// runVersion read their files from index 1.
int runContent(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (!args.empty() && args[0] == "list") return runList(args, out, err);
    if (!args.empty() && args[0] == "version") return runVersion(args, out, err);
    err << "usage: content list FILE | content version NEXT INSTALLED\n";
    return pdztool::kUsage;
}

// Runs as a static initialiser; the second and later lines of the usage text continue the "content
// list" line.
const bool registered = pdztool::registerCommand(
    {"content",
     "content list FILE [--app D] [--data D] [--ext1 D] [--ext2 D] [--times F] [--code C] [--sport S] [--lang L]\n"
     "  [--url U] [--server URL] [--media N] [--type N] [--type-e N] [--type-m N] [--stream F] [--hide-video]\n"
     "  [--filter-existing] [--sort] [--small-updates]\n"
     "content version NEXT INSTALLED [--lang EN]",
     &runContent});

}  // namespace
