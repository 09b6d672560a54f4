/*
 * Turns a read download list into fixed text lines: the result, versionNr, one "offer" line per
 * offer with its A/V marks, an indented "file" line for each needed file, and then the times
 * table. Folder prefixes in file names are swapped for placeholders, so the same list gives the
 * same text whatever folders the machine uses.
 */
#include "online/content/DownloadListText.h"

#include <sstream>
#include <utility>
#include <vector>

#include "core/FormatSettings.h"
#include "core/StringUtilsDate.h"

namespace downloadlist {

namespace {

std::string replacedAll(std::string text, const std::string& from, const std::string& to) {
    // An empty pattern would match at every position and never move on, so the text comes back
    // unchanged.
    if (from.empty()) return text;
    // The search resumes after the inserted text, so a replacement that contains the pattern is
    // not scanned again.
    for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
    return text;
}

}  // namespace

std::string describe(const TDownloadList& list, int result, const TDownloadList::ReadArgs& a,
                     const std::map<std::string, std::string>* times) {
    const auto shown = [&a](std::string text) {
        // The folders are replaced in the order listed, and an empty folder is skipped. When one
        // folder lies inside another, the one earlier in this list wins for the paths under it,
        // because the later prefix no longer matches.
        for (const auto& [dir, name] : std::vector<std::pair<std::string, std::string>>{
                 {a.externalDevice1, "{ext1}/"}, {a.externalDevice2, "{ext2}/"}, {a.programData, "{data}/"},
                 {a.appPath, "{app}/"}})
            if (!dir.empty()) text = replacedAll(text, dir, name);
        return text;
    };
    std::ostringstream out;
    out << "result " << result << "\n";
    out << "versionNr " << list.versionNr << "\n";
    for (const auto& o : list.downloadExerciseList) {
        const std::string av = o->containsAudio && o->containsVideo ? "A+V"
                               : o->containsAudio                   ? "A"
                               : o->containsVideo                   ? "V"
                                                                    : "-";
        out << "offer " << o->name << " | " << o->code << " | " << o->group << " | " << (o->statusNew ? "New" : "Update")
            << " | " << TStringUtils::getDurationStr(o->getDuration()) << " | "
            << TStringUtils::getFileSizeString(o->getFileSize(), 1) << " MB | " << av << "\n";
        for (const TNecessaryFile* f : o->necessaryFileList)
            out << "  file " << shown(f->filename) << " | " << f->ftpFilename << " | " << f->filesize << " | "
                << (f->lastUpdate == 0 ? std::string("-")
                                       : core::formatDateTime("yyyy-mm-dd hh:nn", f->lastUpdate, core::fileFormatSettings()))
                << "\n";
    }
    // The times table is optional. A std::map yields its names in sorted order, so the lines keep
    // the same order on every run.
    if (times)
        for (const auto& [name, time] : *times) out << "time " << name << " | " << time << "\n";
    return out.str();
}

}  // namespace downloadlist
