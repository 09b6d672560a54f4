/*
 * Reads a download list, given either as an XML stream or as a file that may be zipped, into the
 * list of offers. Each entry's header tags fill a TDownloadExercise, and its <filelist> lines add
 * a start image, playlist names and necessary files. One recursive listing of the program folder,
 * the program-data folder and the two device folders builds the existence table. That table
 * decides which files count as present, where missing ones go, and, together with the caller's map
 * of recorded download times, which files must be fetched. Each finished offer then passes a chain
 * of filters; with sorting asked for, the list is merge-sorted and secondCheck drops flagged
 * twins.
 */
#include "online/content/DownloadList.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <unordered_set>

#include "core/FileLists.h"
#include "core/FileUtilsPaths.h"
#include "core/MergeSort.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StringUtilsText.h"
#include "online/Http.h"

namespace fs = std::filesystem;

namespace {

// Placeholders at the start of stored file names. The backslash is part of each token, so it is
// replaced along with the token and the substituted folder supplies the separator.
constexpr const char* kAppPath = "{appPath}\\";
constexpr const char* kProgramData = "{programData}\\";
constexpr const char* kProgramDataPath = "{programDataPath}\\";

// Byte-wise case mapping. The cast to unsigned char keeps negative chars, such as UTF-8 bytes, out
// of the range where tolower is undefined.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Only the text is lowered, so the suffix must already be given in lower case.
bool endsWithLower(const std::string& text, const std::string& suffix) { return endsWith(lower(text), suffix); }

// Replaces only the first occurrence, and returns the text unchanged when `from` is missing or
// empty.
std::string replaceFirst(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t pos = text.find(from);
    if (pos == std::string::npos || from.empty()) return text;
    std::string out = text;
    out.replace(pos, from.size(), to);
    return out;
}

// The scan resumes after the inserted text, so a `to` that contains `from` cannot loop forever.
// For example, replacing "a" with "aa" in "a" gives "aa", and the next search starts at 2 and
// finds nothing.
std::string replaceAllText(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
    return text;
}

// Drops every '.', so the caller parses a duration of "1.800" as 1800.
std::string withoutDots(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '.') out += c;
    return out;
}

// The three list codes for media offers; read keeps an offer with one of these codes only when
// that same code is asked for.
bool isMediaCode(const std::string& code) { return code == "metro" || code == "music" || code == "video"; }

// Attribute `name` of a file line: after ` name="` up to the next quote.
std::optional<std::string> attribute(const std::string& line, const std::string& name) {
    const std::string key = " " + name + "=\"";
    const std::size_t pos = line.find(key);
    if (pos == std::string::npos) return std::nullopt;
    const std::size_t start = pos + key.size();
    const std::size_t end = line.find('"', start);
    if (end == std::string::npos) return line.substr(start);
    return line.substr(start, end - start);
}

// Case-insensitive; any other text, including empty, gives BEGINNER.
TExerciseLevel levelOf(const std::string& text) {
    const std::string u = upper(text);
    if (u == "ADVANCED") return TExerciseLevel::ADVANCED;
    if (u == "PRO") return TExerciseLevel::PRO;
    if (u == "ALL") return TExerciseLevel::ALL;
    return TExerciseLevel::BEGINNER;
}

// Case-insensitive; any other text, including empty, gives ENDURANCE.
TExerciseType typeOf(const std::string& text) {
    const std::string u = upper(text);
    if (u == "SPEED") return TExerciseType::SPEED;
    if (u == "HIIT") return TExerciseType::HIIT;
    if (u == "POWER") return TExerciseType::POWER;
    if (u == "RECOM") return TExerciseType::RECOM;
    if (u == "TEST") return TExerciseType::TEST;
    if (u == "RACE") return TExerciseType::RACE;
    return TExerciseType::ENDURANCE;
}

// An empty sport, Road, Triathlon and MTB count as bike sports; every other name is a non-bike
// sport.
bool nonBikeSport(const std::string& sport) {
    return !(sport.empty() || sport == "Road" || sport == "Triathlon" || sport == "MTB");
}

// The table of files present: full paths under the program folder, the program-data folder
// and the two devices, one recursive listing each.
std::unordered_set<std::string> existingFiles(const TDownloadList::ReadArgs& a) {
    std::unordered_set<std::string> table;
    std::vector<std::string> roots{a.appPath};
    // The program-data tree is listed only when it differs from the program folder, so the same
    // tree is not walked twice.
    if (a.programData != a.appPath) roots.push_back(a.programData);
    if (!a.externalDevice1.empty()) roots.push_back(a.externalDevice1);
    if (!a.externalDevice2.empty()) roots.push_back(a.externalDevice2);
    for (const std::string& rootText : roots) {
        if (rootText.empty()) continue;
        const std::string root = TFileUtils::adjustDir(TFileUtils::adjustFilenameToOS(rootText));
        std::error_code ec;
        // A missing root is skipped quietly. A listing error throws instead, which read catches
        // and answers with -1.
        if (!fs::is_directory(root, ec)) continue;
        fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
        if (ec) throw std::runtime_error("Can´t list " + root + ": " + ec.message());
        // increment(ec) reports errors through ec instead of throwing filesystem_error, so both
        // failure paths end in the same runtime_error.
        for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
            if (ec) throw std::runtime_error("Can´t list " + root + ": " + ec.message());
            std::error_code kind;
            // Directories and other non-regular entries are skipped; an error while checking
            // counts as not regular.
            if (!it->is_regular_file(kind)) continue;
            // The listing's paths begin with the root as given (it ends with "/").
            std::string path = it->path().string();
            // Keys are the path strings exactly as the iterator yields them, so lookups match only
            // the same case-sensitive spelling and separators.
            if (!table.insert(path).second) mlog::info("Duplicate entry for: " + path);
        }
    }
    mlog::info("Read Filelists (" + std::to_string(table.size()) + ")");
    return table;
}

// Targets 0, 1 and 2 pick the program-data folder, device 1 and device 2; any other value gives an
// empty folder.
std::string folderOfTarget(const TDownloadList::ReadArgs& a, int target) {
    switch (target) {
        case 0: return a.programData;
        case 1: return a.externalDevice1;
        case 2: return a.externalDevice2;
        default: return {};
    }
}

std::string toTarget(const TDownloadList::ReadArgs& a, const std::string& name, int target) {
    // An out-of-range target leaves the name untouched. Otherwise the first occurrence of each of
    // the three placeholders is replaced by the chosen folder.
    if (target < 0 || target > 2) return name;
    const std::string folder = folderOfTarget(a, target);
    return TFileUtils::adjustFilenameToOS(
        replaceFirst(replaceFirst(replaceFirst(name, kAppPath, folder), kProgramData, folder), kProgramDataPath, folder));
}

// Matches the word only as a whole path segment, with either separator on each side. "x\MTB/y"
// matches, "xMTB\" does not, and a word at the very start or end of the path never matches.
bool underFolder(const std::string& filename, const std::string& word) {
    for (const char* open : {"/", "\\"})
        for (const char* close : {"/", "\\"})
            if (filename.find(open + word + close) != std::string::npos) return true;
    return false;
}

}  // namespace

// ---- TDownloadExerciseList -----------------------------------------------------------------

int TDownloadExerciseList::compareEntries(const TDownloadExercise* a, const TDownloadExercise* b) {
    // Order is the folder of the filename, then name, then duration, then group; every result is
    // reduced to -1, 0 or 1.
    const auto sign = [](int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); };
    if (const int c = TFileUtils::getPath(a->filename).compare(TFileUtils::getPath(b->filename))) return sign(c);
    if (const int c = a->name.compare(b->name)) return sign(c);
    if (a->duration != b->duration) return a->duration < b->duration ? -1 : 1;
    return sign(a->group.compare(b->group));
}

void TDownloadExerciseList::sort(const Compare& compare) {
    // Sorts the list as its vector base, adapting the raw-pointer comparator to the shared
    // pointers.
    core::mergeSort(static_cast<std::vector<std::shared_ptr<TDownloadExercise>>&>(*this),
                    [&compare](const std::shared_ptr<TDownloadExercise>& a, const std::shared_ptr<TDownloadExercise>& b) {
                        return compare(a.get(), b.get());
                    });
}

ContentServer contentServerOf(const std::string& setting) {
    const std::optional<online::UrlParts> url = online::parseUrl(setting);
    if (!url || url->host.empty()) return {};
    const bool defaultPort = (url->scheme == "http" && url->port == 80) || (url->scheme == "https" && url->port == 443);
    return {url->scheme + ":", defaultPort ? url->host : url->host + ":" + std::to_string(url->port)};
}

// ---- Filters -----------------------------------------------------------------------------

namespace downloadlist {

// Words which, found in a file name, drop that file from a video list for the chosen sport. All
// bike sports share one list, and an unknown non-bike sport gets none. The references point to
// function statics, so they stay valid for callers.
const std::vector<std::string>& sportSkipWords(const std::string& sportType) {
    static const std::vector<std::string> bike{"Kayak", "Rower", "Run", "Ski", "Swim"};
    static const std::vector<std::string> rower{"Kayak", "Swim", "Climb", "Road", "Triathlon", "MTB", "Run"};
    static const std::vector<std::string> kayak{"Rower", "Swim", "Climb", "Road", "Triathlon", "MTB", "Run"};
    static const std::vector<std::string> swim{"Kayak", "Rower", "Climb", "Road", "Triathlon", "MTB", "Run"};
    static const std::vector<std::string> ski{"Kayak", "Swim", "Rower", "Climb", "Road", "Triathlon", "MTB", "Run"};
    static const std::vector<std::string> run{"Kayak", "Swim", "Rower", "Climb", "Road", "Triathlon", "MTB", "Ski"};
    static const std::vector<std::string> none;
    if (!nonBikeSport(sportType)) return bike;
    if (sportType == "Rower") return rower;
    if (sportType == "Kayak") return kayak;
    if (sportType == "Swim") return swim;
    if (sportType == "Ski") return ski;
    if (sportType == "Run") return run;
    return none;
}

// Modes below 1 pass everything. Modes 3–9, 10–16 and 17–23 pick the MTB, Road or Tri folder with
// seven steps each, matching the item positions from exerciseTypeItems. Mode 12, for example, is
// Road with p = 2, which needs Beginner and Mid.
bool passesExerciseMode(const std::string& filename, int exerciseMode) {
    if (exerciseMode < 1) return true;
    const bool tri = underFolder(filename, "Tri"), mtb = underFolder(filename, "MTB"),
               road = underFolder(filename, "Road");
    // Files outside the three sport folders, and any file under GPX, pass in every mode.
    if ((!tri && !mtb && !road) || underFolder(filename, "GPX")) return true;
    const char* block = nullptr;
    int p = 0;
    if (exerciseMode >= 3 && exerciseMode <= 9) {
        block = "MTB";
        p = exerciseMode - 3;
    } else if (exerciseMode >= 10 && exerciseMode <= 16) {
        block = "Road";
        p = exerciseMode - 10;
    } else if (exerciseMode >= 17 && exerciseMode <= 23) {
        block = "Tri";
        p = exerciseMode - 17;
    }
    // Modes 1, 2 and those above 23 leave no block, so every sport-folder file fails.
    if (!block || !underFolder(filename, block)) return false;
    const bool beginner = underFolder(filename, "Beginner"), advanced = underFolder(filename, "Advanced");
    const bool shortF = underFolder(filename, "Short"), mid = underFolder(filename, "Mid"),
               longF = underFolder(filename, "Long");
    switch (p) {
        case 0: return beginner;
        case 1: return beginner && shortF;
        case 2: return beginner && mid;
        case 3: return advanced;
        case 4: return advanced && shortF;
        case 5: return advanced && mid;
        // p = 6, the Long step of the Advanced level.
        default: return advanced && longF;
    }
}

// Mode 1 needs both audio and video, 2 audio only, 3 video only, and 4 no playlist content; any
// other mode passes.
bool passesFilterMode(const TDownloadExercise& o, int filterMode) {
    switch (filterMode) {
        case 1: return o.containsAudio && o.containsVideo;
        case 2: return o.containsAudio && !o.containsVideo;
        case 3: return o.containsVideo && !o.containsAudio;
        case 4: return !o.hasPlaylist1Content && !o.hasPlaylist2Content;
        default: return true;
    }
}

bool passesSport(const std::string& askedSport, const std::string& offerSport) {
    // "All" on either side matches. A non-bike request needs the exact sport, while a bike
    // request, even an empty one, accepts any bike offer: asking for "Road" also accepts "MTB" or
    // an empty sport.
    if (askedSport == "All" || offerSport == "All") return true;
    if (nonBikeSport(askedSport)) return offerSport == askedSport;
    return !nonBikeSport(offerSport);
}

}  // namespace downloadlist

// ---- TDownloadList -------------------------------------------------------------------------

TFormatSettings TDownloadList::ReadArgs::defaultFormatSettings() {
    // Fixed formats for the list's date, time and number texts, laid over the file settings.
    TFormatSettings fs = core::fileFormatSettings();
    fs.shortDateFormat = "YYYY-MM-DD";
    fs.dateSeparator = "-";
    fs.timeSeparator = ":";
    fs.shortTimeFormat = "hh:mm";
    fs.decimalSeparator = ".";
    return fs;
}

// Gives 3 fixed items plus 7 sports × 7 steps, 52 in all. Positions 3–23 are the ones
// passesExerciseMode decodes.
std::vector<std::string> TDownloadList::exerciseTypeItems() {
    std::vector<std::string> items{"All Exercise-Types", "Common Exercises", "GPX-Exercises"};
    for (const char* sport : {"MTB", "Road", "Triathlon", "Rower", "Swim", "Kayak", "Ski"})
        for (const char* step : {"-Beginner", "-Beginner (Short)", "-Beginner (Mid)", "-Advanced", "-Advanced (Short)",
                                 "-Advanced (Mid)", "-Advanced (Long)"})
            items.push_back(std::string(sport) + step);
    return items;
}

void TDownloadList::doClearList() { downloadExerciseList.clear(); }

// Linear scan; returns the first offer with an equal code, or null.
std::shared_ptr<TDownloadExercise> TDownloadList::getForCode(const std::string& code) const {
    for (const auto& offer : downloadExerciseList)
        if (offer->code == code) return offer;
    return nullptr;
}

// Exact, case-sensitive filename comparison.
bool TDownloadList::contains(const std::string& filename) const {
    return std::any_of(downloadExerciseList.begin(), downloadExerciseList.end(),
                       [&filename](const auto& offer) { return offer->filename == filename; });
}

// Turns slashes into backslashes and keeps what follows the first "\downloads\media\".
// "C:/x/downloads/media/freeAudio/a.mp3" gives "freeAudio\a.mp3"; without that segment the whole
// normalised text is returned.
std::string TDownloadList::workGroupString(const std::string& value) {
    std::string out = value;
    std::replace(out.begin(), out.end(), '/', '\\');
    const std::string media = "\\downloads\\media\\";
    const std::size_t pos = out.find(media);
    return pos == std::string::npos ? out : out.substr(pos + media.size());
}

void TDownloadList::workGroup() {
    for (const auto& offer : downloadExerciseList) {
        // A non-empty plan replaces the group outright and is never shortened by the later passes.
        if (!offer->plan.empty()) {
            offer->group = offer->plan;
            continue;
        }
        // Strips the first exercises-folder prefix and one trailing backslash.
        offer->group = replaceFirst(offer->group, "downloads\\exercises\\", "");
        if (!offer->group.empty() && offer->group.back() == '\\') offer->group.pop_back();
    }
    for (const auto& offer : downloadExerciseList) {
        if (!offer->plan.empty()) continue;
        // Each token is tried with a slash, then with a backslash, then bare, so its separator
        // leaves with it when present. Each form removes only its first occurrence.
        for (const char* word : {"freeMedia/", "freeMedia\\", "freeMedia", "freeAudio/", "freeAudio\\", "freeAudio",
                                 "freeVideo/", "freeVideo\\", "freeVideo", "noMedia/", "noMedia\\", "noMedia"})
            offer->group = replaceFirst(offer->group, word, "");
    }
    // A common prefix is only looked for when there are at least two offers.
    if (downloadExerciseList.size() < 2) return;
    // Candidate prefixes come from the first offer's group, split on either separator.
    const std::string& first = downloadExerciseList.front()->group;
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= first.size(); ++i)
        if (i == first.size() || first[i] == '\\' || first[i] == '/') {
            parts.push_back(first.substr(start, i - start));
            start = i + 1;
        }
    std::string prefix, common;
    // The last part is never tried, so a group keeps at least its final segment.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        prefix += parts[i] + "\\";
        // Offers with a plan do not limit the shared prefix.
        const bool shared = std::all_of(downloadExerciseList.begin() + 1, downloadExerciseList.end(), [&](const auto& o) {
            return !o->plan.empty() || o->group.compare(0, prefix.size(), prefix) == 0;
        });
        // The loop keeps the longest shared prefix, but never "GPX\" on its own.
        // "Road\Beginner\Short" and "Road\Beginner\Mid" share "Road\Beginner\" and become "Short"
        // and "Mid".
        if (shared && prefix != "GPX\\") common = prefix;
    }
    if (common.empty()) return;
    for (const auto& offer : downloadExerciseList)
        if (offer->plan.empty()) offer->group = replaceFirst(offer->group, common, "");
}

// Returns 0 on success. It returns -1 for an empty stream, a missing zip, an unreadable file, no
// lines, or any exception caught below.
int TDownloadList::read(const ReadArgs& a) {
    clearList = a.clearList;
    downloadExerciseList.ownObjects = a.clearList;
    mlog::info("Read Download-List from " + a.filename + " " + std::to_string(a.filterMode) + " " +
               std::to_string(a.exerciseMode) + " " + (a.hideVideo ? "true" : "false"));
    std::vector<std::string> lines;
    try {
        // The listing comes first; a failure here aborts the whole read through the catch.
        const std::unordered_set<std::string> table = existingFiles(a);
        const auto exists = [&table](const std::string& name) { return table.count(name) > 0; };

        if (a.xmlStream) {
            if (a.xmlStream->empty()) {
                mlog::info("Skip empty stream");
                return -1;
            }
            std::vector<std::string> streamLines = core::splitTextLines(*a.xmlStream);
            // The stream lines, minus ", nil" lines, are joined into one string and then handed in
            // place to prettyXML; its result is the text parsed below.
            if (streamLines.size() >= 2) {
                std::string joined = streamLines[0];
                for (std::size_t i = 1; i < streamLines.size(); ++i)
                    if (streamLines[i] != ", nil") joined += streamLines[i];
                streamLines.assign(1, joined);
            }
            if (!streamLines.empty()) TStringUtils::prettyXML(streamLines);
            lines = std::move(streamLines);
        } else {
            // A name containing ".zip" must exist as a regular file, otherwise -1 is returned
            // without a read attempt.
            if (lower(a.filename).find(".zip") != std::string::npos) {
                std::error_code ec;
                if (!fs::is_regular_file(TFileUtils::adjustFilenameToOS(a.filename), ec)) return -1;
            }
            std::optional<std::vector<std::string>> read = TFileUtils::readFileUTF8FromZip(a.filename);
            if (!read) return -1;
            lines = std::move(*read);
        }
        if (lines.empty()) return -1;

        // Taken only from the third line. It stays -1 unless the attribute is plain signed
        // decimal: version="12" gives 12, "1.2" gives -1.
        versionNr = -1;
        if (lines.size() >= 3) {
            const std::string root = "<PedalzonDownloadlist version=\"";
            const std::size_t pos = lines[2].find(root);
            if (pos != std::string::npos) {
                const std::size_t start = pos + root.size();
                const std::size_t end = lines[2].find('"', start);
                std::int32_t value = 0;
                const std::string text = end == std::string::npos ? std::string() : lines[2].substr(start, end - start);
                const bool decimal = !text.empty() && text.find_first_not_of("-0123456789") == std::string::npos;
                if (decimal && core::tryStrToInt(text, value)) versionNr = value;
            }
        }

        // With language "de", "name.de" is accepted as well as "name"; the later of the two in an
        // entry wins, since both write the same field.
        const std::string langSuffix = "." + a.language;
        const std::vector<std::string>& skipWords = downloadlist::sportSkipWords(a.sportType);
        // Reading past the end throws, so a truncated entry aborts the whole read with -1.
        const auto line = [&lines](std::size_t i) -> const std::string& {
            if (i >= lines.size()) throw std::out_of_range("List index out of bounds (" + std::to_string(i) + ")");
            return lines[i];
        };
        std::size_t i = 0;
        while (i < lines.size()) {
            if (lines[i].find("<entry>") == std::string::npos) {
                ++i;
                continue;
            }
            // The three flags are set false explicitly before the header is parsed.
            auto offer = std::make_shared<TDownloadExercise>();
            offer->containsVideo = false;
            offer->containsAudio = false;
            offer->doSecondCheck = false;
            // One tag per line. The value runs from '>' to the first "</", or to the line end.
            // Lines without a tag and unknown tags are skipped, and the boolean fields are true
            // only for exactly "true". `<duration>3600</duration>` gives tag "duration" and value
            // "3600".
            for (++i; line(i).find("<filelist>") == std::string::npos; ++i) {
                const std::string& l = lines[i];
                const std::size_t lt = l.find('<');
                if (lt == std::string::npos) continue;
                const std::size_t gt = l.find('>', lt);
                if (gt == std::string::npos) continue;
                const std::string tag = l.substr(lt + 1, gt - lt - 1);
                const std::size_t close = l.find("</", gt);
                const std::string value = l.substr(gt + 1, close == std::string::npos ? std::string::npos : close - gt - 1);
                const auto decoded = [&value] { return TStringUtils::replaceSpecialCharactersFromXML(value); };
                if (tag == "name" || tag == "name" + langSuffix) offer->name = decoded();
                else if (tag == "code") offer->code = value;
                else if (tag == "plan" || tag == "plan" + langSuffix) offer->plan = decoded();
                else if (tag == "sportType") offer->sportType = value;
                else if (tag == "filename") {
                    // The first occurrence of each placeholder becomes the real folder before the
                    // OS adjustment.
                    offer->filename = TFileUtils::adjustFilenameToOS(
                        replaceFirst(replaceFirst(decoded(), kProgramData, a.programData), kAppPath, a.appPath));
                } else if (tag == "group") offer->group = decoded();
                else if (tag == "author") offer->author = decoded();
                else if (tag == "comment" || tag == "comment" + langSuffix) offer->comment = decoded();
                else if (tag == "description" || tag == "description" + langSuffix) offer->description = decoded();
                else if (tag == "image") offer->image = decoded();
                else if (tag == "workoutStruct") offer->workoutStruct = value;
                else if (tag == "hasPlaylist1Content") offer->hasPlaylist1Content = value == "true";
                else if (tag == "hasPlaylist2Content") offer->hasPlaylist2Content = value == "true";
                else if (tag == "bpmErg") offer->bpmErg = value == "true";
                else if (tag == "hasGPXData") offer->hasGPXData = value == "true";
                else if (tag == "exerciseLevel") offer->exerciseLevel = levelOf(value);
                else if (tag == "exerciseType") offer->exerciseType = typeOf(value);
                else if (tag == "duration") offer->duration = core::strToInt(value);
            }
            // An empty list may close on the line of its start tag.
            for (i += line(i).find("</filelist>") == std::string::npos ? 1 : 0;
                 line(i).find("</filelist>") == std::string::npos; ++i) {
                const std::string& l = lines[i];
                // Lines without a name attribute, such as the start tag, add nothing.
                const std::optional<std::string> raw = attribute(l, "name");
                if (!raw) continue;
                // The decoded name keeps its placeholders and is the key into downloadedFiles.
                const std::string stored = TStringUtils::replaceSpecialCharactersFromXML(*raw);
                // Substring test on the raw name, so "Run" also drops a name containing "Running".
                if (a.code == "video" && std::any_of(skipWords.begin(), skipWords.end(), [&raw](const std::string& w) {
                        return raw->find(w) != std::string::npos;
                    }))
                    continue;
                // The first image among the files becomes the start image; the extension check is
                // case-sensitive.
                if (offer->startImage.empty() &&
                    (endsWith(stored, ".jpg") || endsWith(stored, ".jpeg") || endsWith(stored, ".png") ||
                     endsWith(stored, ".gif")))
                    offer->startImage = stored;
                if (endsWith(stored, ".mp3") || endsWith(stored, ".mp4")) {
                    // Keeps bare names, deduplicated without regard to case: "A.mp3" then "a.mp3"
                    // leaves the single entry "A.mp3".
                    if (!offer->playlist) offer->playlist = std::make_unique<std::vector<std::string>>();
                    const std::string bare = TFileUtils::removePath(stored);
                    const std::string bareLower = lower(bare);
                    if (std::none_of(offer->playlist->begin(), offer->playlist->end(),
                                     [&bareLower](const std::string& p) { return lower(p) == bareLower; }))
                        offer->playlist->push_back(bare);
                }
                std::string base = a.downloadURL;
                // Falls back to suffix + "//" + host + "/" only when both are set; an empty base
                // leaves ftpFilename empty.
                if (base.empty() && !a.contentHost.empty() && !a.httpSuffix.empty())
                    base = a.httpSuffix + "//" + a.contentHost + "/";
                std::string ftpFilename;
                if (!base.empty())
                    ftpFilename =
                        replaceFirst(replaceAllText(replaceFirst(stored, kProgramData, base), "\\", "/"), "{appPath}/", base);

                std::string local = stored;
                // .pdzf names stay as stored; the others are searched across the four folders
                // using the table.
                if (!endsWith(stored, ".pdzf"))
                    local = TFileUtils::searchFilenameX(stored, a.appPath, a.programData, a.externalDevice1,
                                                        a.externalDevice2, table);
                if (TFileUtils::isVideo(local)) offer->containsVideo = true;
                if (TFileUtils::isAudio(local)) offer->containsAudio = true;
                // A missing .pdzp or .pdzx goes to the downloadTypeE folder. Other files take the
                // program-folder path if that file exists on disk, otherwise the downloadTypeM
                // folder; an out-of-range target keeps the name.
                if (!exists(local)) {
                    if (endsWithLower(local, ".pdzp") || endsWithLower(local, ".pdzx")) {
                        local = toTarget(a, local, a.downloadTypeE);
                    } else {
                        const std::string inProgram = TFileUtils::adjustFilenameToOS(replaceFirst(
                            replaceFirst(replaceFirst(local, kAppPath, a.appPath), kProgramData, a.appPath),
                            kProgramDataPath, a.appPath));
                        std::error_code ec;
                        if (inProgram != local && fs::is_regular_file(inProgram, ec))
                            local = inProgram;
                        else
                            local = toTarget(a, local, a.downloadTypeM);
                    }
                }
                // When an entry lists several .pdzx files, the last one wins.
                if (endsWithLower(local, ".pdzx")) offer->pdzxFilename = local;

                const std::optional<std::string> durationText = attribute(l, "duration");
                // -1 when the attribute is absent.
                const std::int32_t duration = durationText ? core::strToInt(withoutDots(*durationText)) : -1;
                const std::string lastUpdate = attribute(l, "lastUpdate").value_or("2018-01-01 00:00");
                // Without a times map no necessary files are collected, though the start image,
                // playlist and media flags above are still set.
                if (!a.downloadedFiles) continue;
                const std::string size = attribute(l, "size").value_or("0");
                const auto add = [&](const std::string& updateText) {
                    offer->necessaryFileList.add(TNecessaryFile::create(local, ftpFilename, *raw, size, updateText,
                                                                        duration, a.myFormatSettings));
                };
                // A file not present is always needed, dated by the list's lastUpdate.
                if (!exists(local)) {
                    add(lastUpdate);
                    continue;
                }
                // Unknown names get a fixed recorded time written into the caller's map, so later
                // reads find it there.
                auto& times = *a.downloadedFiles;
                auto known = times.find(stored);
                if (known == times.end()) {
                    mlog::info("never downloaded? " + stored);
                    known = times.emplace(stored, "2018-08-01 00:00").first;
                }
                const std::string recorded = known->second;
                // Compared as text. With both in the zero-padded year-first form of the defaults,
                // text order equals time order: "2018-08-01 00:00" < "2020-03-01 10:00" adds the
                // file.
                if (recorded < lastUpdate) {
                    add(lastUpdate);
                    // The log is skipped for .pdzf files and one fixed image path.
                    if (!endsWithLower(stored, ".pdzf") &&
                        stored != "{programData}\\downloads\\media\\freeMedia\\Images\\SpeedVilleCoaching.png")
                        mlog::info("Update found for " + stored + " " + recorded + " " + lastUpdate);
                }
                // Media files recorded before the cutoff get another entry at that date, so one
                // file can be added by both steps.
                if (a.smallUpdates) {
                    const bool media = endsWith(stored, ".mp4") || endsWith(stored, ".gpx.zip") ||
                                       endsWith(stored, ".jpeg") || endsWith(stored, ".jpg") || endsWith(stored, ".png") ||
                                       (endsWith(stored, ".pdzp") && offer->hasPlaylist2Content);
                    if (media && recorded < "2023-08-01 00:00") add("2023-08-01 00:00");
                }
            }
            i += 2;  // "</filelist>" and the line after it

            // An offer is new when its main file is not in the table.
            offer->statusNew = !exists(offer->filename);
            const bool streamed = a.xmlStream.has_value();
            const bool noFiles = offer->necessaryFileList.empty();
            bool drop = false;
            // Media-coded offers stay only when that code is asked for. filterMode and
            // exerciseMode apply only when no code is given. When reading from a file rather than
            // a stream, without a media code, an offer is dropped if it has no needed files while
            // a times map is given. filterExisting also drops one whose only needed file is a
            // .pdzf. A given code keeps only matching offers, and hideVideo drops playlist-2
            // offers.
            if (isMediaCode(offer->code) && offer->code != a.code) drop = true;
            else if (!downloadlist::passesSport(a.sportType, offer->sportType)) drop = true;
            else if (a.filterMode >= 1 && a.code.empty() && !downloadlist::passesFilterMode(*offer, a.filterMode))
                drop = true;
            else if (a.exerciseMode >= 1 && a.code.empty() &&
                     !downloadlist::passesExerciseMode(offer->filename, a.exerciseMode))
                drop = true;
            else if (a.downloadedFiles && !streamed && noFiles && !isMediaCode(a.code)) drop = true;
            else if (a.filterExisting && !streamed && !isMediaCode(a.code) &&
                     (noFiles || (offer->necessaryFileList.count() == 1 &&
                                  offer->necessaryFileList[0]->filename.find(".pdzf") != std::string::npos)))
                drop = true;
            else if (!a.code.empty() && a.code != offer->code) drop = true;
            else if (a.hideVideo && offer->hasPlaylist2Content) drop = true;
            if (drop) continue;
            downloadExerciseList.push_back(std::move(offer));
            // A video list keeps only its first accepted offer.
            if (a.code == "video" && !downloadExerciseList.empty()) break;
        }
        mlog::info("Readed xml-file");
        if (a.sort) {
            // secondCheck runs only together with sorting.
            downloadExerciseList.sort(downloadExerciseList.Comparer);
            secondCheck();
        }
    } catch (const std::exception& e) {
        // For a stream, the whole stream text is logged with the error.
        if (a.xmlStream)
            mlog::info("Can´t read download list: " + std::string(e.what()) + " -> " +
                       TStringUtils::listToString(core::splitTextLines(*a.xmlStream), "\r\n"));
        else
            mlog::info("Can´t read download list for " + a.filename + ": " + e.what());
        // The closing log is written on both exits.
        mlog::info("Readed Download-List");
        return -1;
    }
    mlog::info("Readed Download-List");
    return 0;
}

void TDownloadList::secondCheck() {
    // The key strips every occurrence of the four media tokens, so "x\freeMedia\a.pdzx" and
    // "x\noMedia\a.pdzx" both give "x\\a.pdzx".
    const auto key = [](const std::string& name) {
        std::string k = name;
        for (const char* word : {"noMedia", "freeMedia", "freeAudio", "freeVideo"}) k = replaceAllText(k, word, "");
        return k;
    };
    // Walks backwards, so erasing index i never shifts entries not yet visited.
    for (std::size_t i = downloadExerciseList.size(); i-- > 0;) {
        const auto& flagged = downloadExerciseList[i];
        if (!flagged->doSecondCheck) continue;
        const std::string k = key(flagged->pdzxFilename);
        const bool twin = std::any_of(downloadExerciseList.begin(), downloadExerciseList.end(), [&](const auto& o) {
            return !o->doSecondCheck && key(o->pdzxFilename) == k;
        });
        // A flagged offer is removed only when an unflagged offer has the same key.
        if (twin) downloadExerciseList.erase(downloadExerciseList.begin() + static_cast<std::ptrdiff_t>(i));
    }
}
