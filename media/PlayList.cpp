/*
 * Holds a playlist of TPlayEntry items, with pauses marked by kPauseFilename, and can total their
 * durations and append entries. It writes and reads the ".pdzp" XML, which carries this list as
 * PlayList 1 and a second list as PlayList 2. On saving, file names are mapped through
 * getSaveFilename, and on reading they are mapped back through searchFilename; pauses keep their
 * marker both ways. autoFillPlaylist adds songs whose beat suits the cadence of each leg not yet
 * covered, and pauses for legs without a cadence.
 */
#include "media/PlayList.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/XMLUtils.h"
#include "model/ExerciseFile.h"
#include "model/Exercises.h"

// Pauses count toward the total, so autoFillPlaylist treats time already covered by a pause as
// filled.
double TPlayList::getDuration() const {
    double sum = 0;
    for (const TPlayEntry* e : *this) sum += e->duration;
    return sum;
}

int TPlayList::getNotPauseCount() const {
    int n = 0;
    for (const TPlayEntry* e : *this)
        if (!e->isPause()) ++n;
    return n;
}

TPlayEntry* TPlayList::addEntry(const std::string& filename, double startPos, double duration, double maxDuration,
                                std::int32_t bpm) {
    auto* e = new TPlayEntry();
    e->filename = filename;
    e->startPos = startPos;
    e->duration = duration;
    e->maxDuration = maxDuration;
    e->bpm = bpm;
    add(e);
    return e;
}

TPlayEntry* TPlayList::addPause(double duration) { return addEntry(kPauseFilename, 0, duration, 86400, 0); }

// ---- The ".pdzp" file

namespace {

// to_chars writes the shortest text that reads back to the same double, independent of the locale,
// so attrNumber restores exactly the saved value.
std::string number(double value) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

// A null list still writes an empty PlayList element with its number.
void writeList(std::vector<std::string>& lines, const TPlayList* list, int nr, const std::string& appPath,
               const std::string& programData, const std::string& ext1, const std::string& ext2) {
    lines.push_back("  <PlayList nr=\"" + std::to_string(nr) + "\">");
    if (list)
        for (const TPlayEntry* e : *list) {
            const std::string file = e->isPause() ? std::string(kPauseFilename)
                                                  : TStringUtils::getSaveFilename(e->filename, appPath, programData,
                                                                                  ext1, ext2);
            lines.push_back("    <Entry file=\"" + file + "\" duration=\"" + number(e->duration) + "\" startPos=\"" +
                            number(e->startPos) + "\" maxDuration=\"" + number(e->maxDuration) + "\" bpm=\"" +
                            std::to_string(e->bpm) + "\"/>");
        }
    lines.push_back("  </PlayList>");
}

// The whole attribute must parse as a finite number. A missing attribute (""), "12.5s" or "inf"
// throws "bad duration ..." or similar, which makes open discard the whole file.
double attrNumber(const pugi::xml_node& node, const char* name) {
    const char* text = node.attribute(name).value();
    double value = 0;
    const char* end = text + std::strlen(text);
    const auto res = std::from_chars(text, end, value);
    if (res.ec != std::errc() || res.ptr != end || !std::isfinite(value))
        throw std::runtime_error(std::string("bad ") + name + " \"" + text + "\"");
    return value;
}

// The start of a file that is a web page instead of XML (a failed download).
bool looksLikeHtml(const std::string& head) {
    // The start is skipped past whitespace and the UTF-8 byte order mark bytes that saveText
    // writes, so a saved file with a leading mark is not mistaken for HTML.
    std::string lower;
    for (char ch : head) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const std::size_t start = lower.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (start == std::string::npos) return false;
    // compare limits the count to what is left, so a short head simply fails to match.
    return lower.compare(start, 9, "<!doctype") == 0 || lower.compare(start, 5, "<html") == 0;
}

}  // namespace

// The text begins with the UTF-8 byte order mark and uses CRLF line ends. Info is written only
// when present, using the first item's translation.
std::string TPlayList::saveText(const std::string& appPath, const std::string& programData,
                                const std::string& externalDevice1, const std::string& externalDevice2,
                                const TPlayList* second) const {
    std::vector<std::string> lines{"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<Pedalzon>"};
    if (!info.empty()) info.writeText(lines, "  ", "Info", info.first()->translation);
    writeList(lines, this, 1, appPath, programData, externalDevice1, externalDevice2);
    writeList(lines, second, 2, appPath, programData, externalDevice1, externalDevice2);
    lines.push_back("</Pedalzon>");
    std::string text = "\xEF\xBB\xBF";
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

void TPlayList::saveAs(const std::string& filename, const std::string& appPath, const std::string& programData,
                       const std::string& externalDevice1, const std::string& externalDevice2,
                       const TPlayList* second) const {
    const std::string text = saveText(appPath, programData, externalDevice1, externalDevice2, second);
    // The text is written and then committed, so an interrupted save does not leave a partly
    // written playlist under the final name.
    TAtomicFileWriter writer(TFileUtils::adjustFilenameToOS(filename));
    writer.write(text);
    writer.commit();
}

// This list, its info and readResult are cleared first, and the second list is always returned,
// empty on any failure. readResult stays empty only when the read succeeds.
std::unique_ptr<TPlayList> TPlayList::open(const std::string& filename, const std::string& appPath,
                                           const std::string& programData, const std::string& externalDevice1,
                                           const std::string& externalDevice2, const std::string& language) {
    auto second = std::make_unique<TPlayList>();
    clear();
    info.clear();
    readResult.clear();
    const std::string path = TFileUtils::adjustFilenameToOS(filename);
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            readResult = "Can´t open file: " + filename;
            return second;
        }
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Only the first 256 bytes are checked. A file that starts like a web page is deleted and
    // reported as "no xml".
    if (looksLikeHtml(text.substr(0, 256))) {
        mlog::info("Playlist-File " + filename + " invalid, no xml, delete the file");
        exercisefile::deleteOwnFile(path);
        readResult = "no xml";
        return second;
    }
    const auto resolve = [&](const std::string& stored) {
        if (stored == kPauseFilename) return stored;
        return TFileUtils::searchFilename(stored, appPath, programData, externalDevice1, externalDevice2);
    };
    try {
        TXMLUtils xml;
        xml.loadFromText(text);
        const TMyXMLNode& root = *xml.documentElement;
        if (root.getName() != "Pedalzon") throw std::runtime_error("no Pedalzon root");
        info.readXML(root, "Info", language);
        // A single Info item without a translation counts as no info.
        if (info.count() == 1 && info.first()->translation.empty()) info.clear();
        for (const TMyXMLNode& node : root.findNodes("PlayList")) {
            // Any nr other than 2, including a missing one (default 1), goes to this list.
            const int nr = node.findIntAttr("nr", 1);
            TPlayList& target = nr == 2 ? *second : *this;
            for (pugi::xml_node e : node.node.children("Entry")) {
                auto* entry = new TPlayEntry();
                // The guard deletes the entry when attrNumber throws before the entry is handed to
                // the list.
                std::unique_ptr<TPlayEntry> guard(entry);
                entry->filename = resolve(e.attribute("file").value());
                entry->duration = attrNumber(e, "duration");
                entry->startPos = attrNumber(e, "startPos");
                entry->maxDuration = attrNumber(e, "maxDuration");
                // A missing or non-numeric bpm gives 0.
                entry->bpm = e.attribute("bpm").as_int(0);
                target.add(guard.release());
            }
        }
    } catch (const std::exception& e) {
        // On any error both lists and the info are emptied, so no half-read playlist remains.
        clear();
        info.clear();
        second->clear();
        readResult = e.what();
        mlog::error("Playlist-File " + filename + " unreadable: " + readResult);
    }
    return second;
}

// ---- Automatic fill

namespace {

// One leg's share of time still to be filled, with that leg's cadence.
struct FillPart {
    double seconds = 0;
    std::int32_t rpm = 0;
};

// Distance of a song's beat to a cadence, the half beat counting as well; -1 when neither
// lies within 5.
double beatDistance(std::int32_t bpm, std::int32_t rpm) {
    // For example, bpm 128 at rpm 65 gives whole 63 and half |64 - 65| = 1, so the distance is 1.
    // bpm 100 at rpm 90 gives 10 and 40, so the result is -1.
    if (bpm <= 0) return -1;
    const double whole = std::abs(static_cast<double>(bpm) - rpm);
    const double half = std::abs(bpm / 2.0 - rpm);
    const double d = std::min(whole, half);
    return d <= 5 ? d : -1;
}

}  // namespace

// All blocks are built before anything is added, so a return of false leaves the list unchanged.
bool TPlayList::autoFillPlaylist(const std::vector<TKnownMedia>& media, const TLegList& legs, int contentType,
                                 bool atBegin, const std::string& sportType, bool importedWorkout, bool longWorkout) {
    mlog::info("autoFillPlaylist: content " + std::to_string(contentType) + " sport " + sportType + " legs " +
               std::to_string(legs.count()) + " songs " + std::to_string(media.size()));
    // The parts of the legs, in the order given, past the time the list covers already.
    const double covered = getDuration();
    std::vector<FillPart> parts;
    double start = 0;
    for (const TLeg* leg : legs) {
        const double end = start + std::max(leg->duration, 0);
        // Only the time past what the list covers is filled. With 300 s covered and three legs of
        // 200 s, the first leg is skipped and the parts are 100 s and 200 s.
        if (end - std::max(start, covered) > 0) parts.push_back({end - std::max(start, covered), leg->rpm});
        start = end;
    }

    // Songs by name, so that equal distances take the first name.
    std::vector<const TKnownMedia*> songs;
    // Songs without a positive length are never chosen.
    for (const TKnownMedia& m : media)
        if (m.seconds > 0) songs.push_back(&m);
    std::stable_sort(songs.begin(), songs.end(), [](const TKnownMedia* a, const TKnownMedia* b) {
        return TFileUtils::removePath(a->file) < TFileUtils::removePath(b->file);
    });
    std::vector<bool> used(songs.size(), false);
    // Songs already in the list start as used and are taken again only through the longWorkout
    // reset.
    for (std::size_t i = 0; i < songs.size(); ++i)
        for (const TPlayEntry* e : *this)
            if (e->filename == songs[i]->file) used[i] = true;

    std::vector<std::vector<TPlayEntry>> blocks;
    for (const FillPart& part : parts) {
        std::vector<TPlayEntry> block;
        // A leg without a cadence becomes a single pause unless the workout is imported. An
        // imported workout fills such a leg with any song.
        if (part.rpm <= 0 && !importedWorkout) {
            block.push_back({kPauseFilename, part.seconds, 0, kMaxPauseSeconds, 0});
            blocks.push_back(std::move(block));
            continue;
        }
        // The songs that fit the cadence, nearest first (any song without cadence).
        std::vector<std::size_t> fitting;
        std::vector<double> distance(songs.size(), 0);
        for (std::size_t i = 0; i < songs.size(); ++i) {
            // Without a cadence every song has distance 0, so the stable sort keeps the name
            // order.
            distance[i] = part.rpm > 0 ? beatDistance(songs[i]->bpm, part.rpm) : 0;
            if (distance[i] >= 0) fitting.push_back(i);
        }
        std::stable_sort(fitting.begin(), fitting.end(),
                         [&](std::size_t a, std::size_t b) { return distance[a] < distance[b]; });
        double rest = part.seconds;
        while (rest > 0) {
            auto next = std::find_if(fitting.begin(), fitting.end(), [&](std::size_t i) { return !used[i]; });
            // When every fitting song is used and longWorkout is set, only the fitting songs
            // become free again, and the nearest one is taken next.
            if (next == fitting.end() && longWorkout && !fitting.empty()) {
                for (std::size_t i : fitting) used[i] = false;
                next = fitting.begin();
            }
            if (next == fitting.end()) {
                mlog::info("autoFillPlaylist: no song left for " + std::to_string(part.rpm) + " rpm, " +
                           std::to_string(static_cast<int>(rest)) + " s open");
                return false;
            }
            const TKnownMedia& song = *songs[*next];
            used[*next] = true;
            // The last song of a part is cut to the time left, while maxDuration keeps the song's
            // full length.
            const double take = std::min<double>(song.seconds, rest);
            block.push_back({song.file, take, 0, static_cast<double>(song.seconds), song.bpm});
            rest -= take;
        }
        blocks.push_back(std::move(block));
    }

    // Without atBegin the entries are appended in the order of the parts and their songs; with
    // atBegin each entry is inserted at index 0.
    for (const std::vector<TPlayEntry>& block : blocks)
        for (const TPlayEntry& e : block) {
            if (atBegin)
                insert(0, new TPlayEntry(e));
            else
                add(new TPlayEntry(e));
        }
    return true;
}
