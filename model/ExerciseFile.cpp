/*
 * Reads workouts from their XML files into TExercise objects and writes one workout back into its
 * file. Reading joins the file into UTF-8 text and reads each PedalzonExercise element's fields.
 * It resolves media and course files against the workout's folder and the program folders, and
 * drops workouts whose course is missing or whose ride order is too large. Writing builds the
 * workout's own lines by hand and re-reads the file to keep any other workouts in their places. It
 * repairs text that is not UTF-8 before the file is written. Reader and writer share the -99 and
 * -1 values that mark unset fields.
 */
#include "model/ExerciseFile.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <pugixml.hpp>
#include <sstream>
#include <stdexcept>

#include "core/FileUtils.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StringUtils.h"
#include "core/Utf16.h"
#include "core/XMLUtils.h"
#include "model/Exercises.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kExerciseElement = "PedalzonExercise";
// Course files smaller than this many bytes are taken for failed downloads and deleted when they
// are found.
constexpr std::int64_t kMinCourseFileSize = 200;
// More legs in ride order than a week of one-second legs is no workout: the
// ride order and every walk over it would exhaust memory and time.
constexpr std::int64_t kMaxRideOrderLegs = 7LL * 24 * 3600;

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string upperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Only ASCII letters are folded, so two names that differ in any other byte never match.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// rfind from position 0 can only match at the start, so this is a prefix test.
bool startsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

// Texts stored "as they are": only what would break the XML is escaped, so the
// parser gives the text back unchanged.
std::string escapeMarkup(const std::string& s) {
    // Quotes are left alone; the text is only ever placed between tags by element.
    if (s.find_first_of("&<>") == std::string::npos) return s;
    std::string out;
    out.reserve(s.size() + 16);
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Builds one indented line <name>value</name>; value is placed as given, so callers escape it
// first.
std::string element(const std::string& indent, const std::string& name, const std::string& value) {
    std::string line;
    line.reserve(indent.size() + 2 * name.size() + value.size() + 5);
    line += indent;
    line += '<';
    line += name;
    line += '>';
    line += value;
    line += "</";
    line += name;
    line += '>';
    return line;
}

std::string replaceFirst(const std::string& s, const std::string& from, const std::string& to) {
    // An empty search text would match at position 0, so the text is returned unchanged instead.
    if (from.empty()) return s;
    const std::size_t pos = s.find(from);
    if (pos == std::string::npos) return s;
    std::string out = s;
    out.replace(pos, from.size(), to);
    return out;
}

bool fileExists(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    // The error_code overload makes a missing or unreachable path give false instead of throwing;
    // directories do not count as files.
    const fs::file_status st = fs::status(path, ec);
    return !ec && fs::exists(st) && !fs::is_directory(st);
}

// Playlist: same folder as the workout gives the bare name, otherwise the
// program and program-data folders become placeholders.
std::string playlistText(const TExercise& ex, const exercisefile::MediaFolders& folders) {
    // Comparing the folder parts means a playlist beside the workout file is stored by its bare
    // name.
    if (TFileUtils::getPath(ex.playlist) == TFileUtils::getPath(ex.filename)) {
        return TStringUtils::replaceSpecialCharactersForXML(TFileUtils::removePath(ex.playlist));
    }
    // Only the first occurrence of each folder is replaced, and the result is then escaped for
    // XML.
    std::string name = replaceFirst(ex.playlist, folders.appPath, "{appPath}\\");
    name = replaceFirst(name, folders.programData, "{programData}\\");
    return TStringUtils::replaceSpecialCharactersForXML(name);
}

std::string mediaText(const std::string& path, const TExercise& ex,
                      const exercisefile::MediaFolders& folders) {
    if (TFileUtils::getPath(path) == TFileUtils::getPath(ex.filename)) {
        return TStringUtils::replaceSpecialCharactersForXML(TFileUtils::removePath(path));
    }
    return TStringUtils::getSaveFilename(path, folders.appPath, folders.programData, folders.externalDevice1,
                                         folders.externalDevice2);
}

// A one-leg sequence of which no leg would be ridden.
bool dropsOnlyLeg(const TSequence& seq) {
    // Both skip flags remove two passes of the lone leg and one flag removes one, so loops up to 2
    // or up to 1 respectively leave it unridden. Both reading and writing drop such a sequence.
    if (seq.legList.count() != 1) return false;
    if (seq.skipFirstLeg && seq.skipLastLeg && seq.loops <= 2) return true;
    return (seq.skipFirstLeg || seq.skipLastLeg) && seq.loops <= 1;
}

void appendLegLines(std::vector<std::string>& lines, const TLeg& leg) {
    const std::string in = "        ";
    lines.push_back("      <leg>");
    lines.push_back(element(in, "level", TLeg::legLevelStr(leg.legLevel)));
    lines.push_back(element(in, "levelRatio", std::to_string(leg.levelRatio)));
    // At most one of levelRatioEnd, levelRatio5s and levelRatio1m is written, in that order of
    // precedence; a negative value means unset and is left out.
    const bool endWritten = leg.levelRatioEnd >= 0;
    const bool fiveWritten = !endWritten && leg.levelRatio5s >= 0;
    if (endWritten) lines.push_back(element(in, "levelRatioEnd", std::to_string(leg.levelRatioEnd)));
    if (fiveWritten) lines.push_back(element(in, "levelRatio5s", std::to_string(leg.levelRatio5s)));
    if (!endWritten && !fiveWritten && leg.levelRatio1m >= 0)
        lines.push_back(element(in, "levelRatio1m", std::to_string(leg.levelRatio1m)));
    // Resistances of -99 or below are unset and left out; the reader gives -99 back for a missing
    // element.
    if (leg.levelResistance > -99)
        lines.push_back(element(in, "levelResistance", std::to_string(leg.levelResistance)));
    if (leg.levelResistanceAlt1 > -99)
        lines.push_back(element(in, "levelResistanceAlt1", std::to_string(leg.levelResistanceAlt1)));
    if (leg.levelResistanceAlt2 > -99)
        lines.push_back(element(in, "levelResistanceAlt2", std::to_string(leg.levelResistanceAlt2)));
    if (!leg.displayChange.empty())
        lines.push_back(
            element(in, "displayChange", TStringUtils::replaceSpecialCharactersForXML(leg.displayChange)));
    // Negative durations are stored as 0 by durationText.
    lines.push_back(element(in, "duration", exercisefile::durationText(leg.duration)));
    if (leg.targetMeter > -99) lines.push_back(element(in, "targetMeter", std::to_string(leg.targetMeter)));
    lines.push_back(element(in, "rpm", std::to_string(leg.rpm)));
    lines.push_back(element(in, "bpm", exercisefile::bpmText(leg.bpmMin, leg.bpmMax)));
    lines.push_back(element(in, "bpmDefault", TStringUtils::BoolToStr(leg.bpmDefault)));
    leg.positionTrans.writeText(lines, in, "position", leg.position);
    leg.commentTrans.writeText(lines, in, "comment", leg.comment);
    lines.push_back("      </leg>");
}

void appendSequenceLines(std::vector<std::string>& lines, const TSequence& seq, const TExercise& ex,
                         const exercisefile::MediaFolders& folders) {
    const std::string in = "      ";
    lines.push_back("    <sequence>");
    seq.nameTrans.writeText(lines, in, "name", seq.name);
    seq.commentTrans.writeText(lines, in, "comment", seq.comment);
    lines.push_back(element(in, "loops", std::to_string(seq.loops)));
    // The skip flags are written only when set; the reader defaults both to false.
    if (seq.skipFirstLeg) lines.push_back(element(in, "skipFirstLeg", "true"));
    if (seq.skipLastLeg) lines.push_back(element(in, "skipLastLeg", "true"));
    // Course settings are written only for a sequence with a course file, whose path mediaText
    // turns into a bare name or a saved form.
    if (!seq.gpxFilename.empty()) {
        lines.push_back(element(in, "gpxData", mediaText(seq.gpxFilename, ex, folders)));
        lines.push_back(element(in, "gpxOffset", std::to_string(seq.gpxOffset)));
        if (seq.gpxDisplayAllPoints) lines.push_back(element(in, "gpxDisplayAllPoints", "true"));
        if (seq.minGpxStepDur > 0)
            lines.push_back(element(in, "gpxMinStepDur", std::to_string(seq.minGpxStepDur)));
        if (seq.maxGpxStepDur > 0)
            lines.push_back(element(in, "gpxMaxStepDur", std::to_string(seq.maxGpxStepDur)));
    }
    for (const TLeg* leg : seq.legList) appendLegLines(lines, *leg);
    lines.push_back("    </sequence>");
}

// The workout elements of an existing file other than the one at `skipIndex`,
// each as its lines; `before` receives those in front of it. Empty when the
// file holds at most one workout or cannot be read.
struct OtherWorkouts {
    std::vector<std::vector<std::string>> before;
    std::vector<std::vector<std::string>> after;
};

std::vector<std::string> splitPrinted(const std::string& text) {
    // Trailing empty lines of the printed element are dropped so the blocks join without gaps.
    std::vector<std::string> lines = core::splitTextLines(text);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

OtherWorkouts otherWorkoutsOfFile(const std::string& filename, int skipIndex) {
    OtherWorkouts result;
    // A file that does not exist yet, cannot be read or cannot be parsed yields no other workouts,
    // and the saved file then holds only this one.
    if (!fileExists(filename)) return result;
    std::vector<std::string> lines;
    try {
        lines = TFileUtils::readFileUTF8(filename);
    } catch (const std::exception& e) {
        mlog::info("Can´t read " + filename + " before saving: " + e.what());
        return result;
    }
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    // Character references are repaired by TXMLUtils before pugixml parses the text.
    TXMLUtils::replaceInvalidCharacterReferences(text);
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8)) return result;
    const pugi::xml_node root = doc.document_element();
    std::vector<pugi::xml_node> workouts;
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        // Positions are counted among the root's PedalzonExercise children in any letter case;
        // skipIndex is the workout's nrInFile.
        if (child.type() == pugi::node_element && equalsIgnoreCase(child.name(), kExerciseElement))
            workouts.push_back(child);
    }
    // With one workout or none, the file is rewritten from the saved workout alone.
    if (workouts.size() <= 1) return result;
    for (std::size_t i = 0; i < workouts.size(); ++i) {
        // The workout being saved is skipped, and the others keep their places before and after
        // it.
        if (static_cast<int>(i) == skipIndex) continue;
        std::ostringstream out;
        // Printing at depth 1 with two-space indentation lines the kept elements up with the own
        // element, which opens at two spaces.
        workouts[i].print(out, "  ", pugi::format_indent, pugi::encoding_utf8, 1);
        (static_cast<int>(i) < skipIndex ? result.before : result.after).push_back(splitPrinted(out.str()));
    }
    return result;
}

// ---- Reading ------------------------------------------------------------------------------

TExerciseLevel exerciseLevelOf(const std::string& text) {
    // Case is ignored; an unknown or empty level reads as ALL.
    const std::string upper = upperAscii(text);
    if (upper == "BEGINNER") return TExerciseLevel::BEGINNER;
    if (upper == "ADVANCED") return TExerciseLevel::ADVANCED;
    if (upper == "PRO") return TExerciseLevel::PRO;
    return TExerciseLevel::ALL;
}

TExerciseType exerciseTypeOf(const std::string& text) {
    static constexpr const char* kTypes[] = {"ENDURANCE", "SPEED", "HIIT", "POWER",
                                             "RECOM",     "TEST",  "RACE", "MISC"};
    const std::string upper = upperAscii(text);
    // The position in kTypes is cast to TExerciseType, so the table follows the enum's order; an
    // unknown type reads as ENDURANCE.
    for (std::size_t i = 0; i < std::size(kTypes); ++i)
        if (upper == kTypes[i]) return static_cast<TExerciseType>(i);
    return TExerciseType::ENDURANCE;
}

TLegLevel legLevelOf(const std::string& text) {
    // Every level from the first up to XXXL is tried against its own text, case sensitive; no
    // match gives S.
    for (int i = 0; i <= static_cast<int>(TLegLevel::XXXL); ++i) {
        const auto level = static_cast<TLegLevel>(i);
        if (text == TLeg::legLevelStr(level)) return level;
    }
    return TLegLevel::S;
}

bool isBikeSport(const std::string& sport) {
    return sport == "Road" || sport == "Triathlon" || sport == "MTB";
}

bool passesSportFilter(const std::string& filter, const std::string& sport) {
    // All on either side passes. An empty filter or a cycling filter accepts any cycling sport and
    // a workout with no sport; any other filter needs the same text. Example: filter MTB accepts
    // Road, and filter Run rejects Road.
    if (filter == "All" || sport == "All") return true;
    if (filter.empty() || isBikeSport(filter)) return sport.empty() || isBikeSport(sport);
    return sport == filter;
}

std::string decoded(const TMyXMLNode& node, const std::string& name) {
    return TStringUtils::replaceSpecialCharactersFromXML(node.findStringProperty(name, ""));
}

// A stored playlist or start image: as stored, beside the workout, or found by
// its placeholders; the stored text when none exists.
std::string resolveMedia(const std::string& stored, const std::string& workoutDir,
                         const exercisefile::MediaFolders& folders) {
    // Tried in order: the stored path, the stored name beside the workout, then the program
    // folders through searchFilename. When none of these exists, the stored text is kept.
    if (stored.empty() || fileExists(stored)) return stored;
    const std::string beside = workoutDir + TFileUtils::adjustFilenameToOS(stored);
    if (fileExists(beside)) return beside;
    const std::string found = TFileUtils::searchFilename(stored, folders.appPath, folders.programData,
                                                         folders.externalDevice1, folders.externalDevice2);
    return fileExists(found) ? found : stored;
}

void deleteIfDownloadedWrong(const std::string& path) {
    // deleteOwnFile refuses files outside the program folders, so a small file elsewhere stays.
    if (fileExists(path) && TFileUtils::getFileSize(path) < kMinCourseFileSize) {
        mlog::info("Delete as the file was downloaded wrong: " + path);
        exercisefile::deleteOwnFile(path);
    }
}

// Resolves the course file of a sequence; false when it cannot be found.
bool resolveCourse(std::string& g, const std::string& workoutFile, const std::string& workoutDir,
                   const exercisefile::MediaFolders& folders) {
    // A sequence without a course file is no error.
    if (g.empty()) return true;
    // A bare name is taken relative to the workout's folder.
    if (!fileExists(g) && TFileUtils::getPath(g).empty()) g = workoutDir + g;
    if (fileExists(g)) return true;

    const std::string candidate = workoutDir + TFileUtils::adjustFilenameToOS(g);
    // Each candidate under the size limit is deleted before it is checked, so a failed download is
    // not used and the next place is tried.
    deleteIfDownloadedWrong(candidate);
    if (fileExists(candidate)) {
        g = candidate;
        return true;
    }
    const std::string found = TFileUtils::searchFilename(g, folders.appPath, folders.programData,
                                                         folders.externalDevice1, folders.externalDevice2);
    deleteIfDownloadedWrong(found);
    if (fileExists(found)) {
        g = found;
        return true;
    }
    // Last resort: the workout file's own name with .pdzx replaced by .gpx.
    const std::string sibling = replaceFirst(workoutFile, ".pdzx", ".gpx");
    if (fileExists(sibling)) {
        g = sibling;
        return true;
    }
    mlog::info("Searched " + TFileUtils::adjustFilenameToOS(g) + " in " + workoutDir + " and " + workoutFile);
    return false;
}

void readLeg(TLeg& leg, const TMyXMLNode& node, const std::string& language) {
    leg.legLevel = legLevelOf(node.findStringProperty("level", ""));
    // Missing elements fall back to these defaults: ratio 55, no end ratio, resistances -99,
    // duration 5:00, rpm 80 and bpm 80.
    leg.levelRatio = node.findIntProperty("levelRatio", 55);
    leg.levelRatioEnd = node.findIntProperty("levelRatioEnd", -1);
    leg.levelRatio5s = node.findIntProperty("levelRatio5s", -1);
    // A stored 0 for the 5-second or 1-minute ratio means unset, as does -1 for the first
    // alternative resistance, so the writer leaves them out next time.
    if (leg.levelRatio5s == 0) leg.levelRatio5s = -1;
    leg.levelRatio1m = node.findIntProperty("levelRatio1m", -1);
    if (leg.levelRatio1m == 0) leg.levelRatio1m = -1;
    leg.levelResistance = node.findIntProperty("levelResistance", -99);
    leg.levelResistanceAlt1 = node.findIntProperty("levelResistanceAlt1", -99);
    if (leg.levelResistanceAlt1 == -1) leg.levelResistanceAlt1 = -99;
    leg.levelResistanceAlt2 = node.findIntProperty("levelResistanceAlt2", -99);
    leg.displayChange = node.findStringProperty("displayChange", "");
    // A negative duration is never written (the writer stores 0): it counts as 0
    // instead of taking time off the workout.
    leg.duration = std::max(0, TStringUtils::parseDurationStr(node.findStringProperty("duration", "5:00")));
    leg.targetMeter = node.findIntProperty("targetMeter", -1);
    leg.rpm = node.findIntProperty("rpm", 80);
    // A bpm text such as 120-140 gives both bounds; a single number gives both the same value.
    exercisefile::parseBpmText(node.findStringProperty("bpm", "80"), leg.bpmMin, leg.bpmMax);
    leg.bpmDefault = node.findBooleanProperty("bpmDefault", false);
    leg.position = leg.positionTrans.readXML(node, "position", language);
    leg.comment = leg.commentTrans.readXML(node, "comment", language);
}

// Legs in ride order and their seconds, loops expanded, in 64 bits.
struct RideOrderSize {
    std::int64_t legs = 0;
    std::int64_t seconds = 0;
};

RideOrderSize rideOrderSize(const TExercise& ex) {
    RideOrderSize size;
    for (const TSequence* seq : ex.sequenceList) {
        const std::int64_t count = seq->legList.count();
        std::int64_t pass = 0;
        for (const TLeg* leg : seq->legList) pass += leg->duration;
        // Counts what getAllLegs would produce without building it: below two loops the stored
        // legs, otherwise loops * legs less one per skip flag. Example: 3 legs of 60 s, loops 4
        // and both flags give 10 legs and 720 - 120 = 600 s.
        if (seq->loops < 2 || count == 0) {
            size.legs += count;
            size.seconds += pass;
            continue;
        }
        const std::int64_t loops = seq->loops;
        size.legs += loops * count - (seq->skipFirstLeg ? 1 : 0) - (seq->skipLastLeg ? 1 : 0);
        size.seconds += loops * pass - (seq->skipFirstLeg ? seq->legList.first()->duration : 0) -
                        (seq->skipLastLeg ? seq->legList.last()->duration : 0);
    }
    return size;
}

// Reads the sequences of a workout; false when a course file is missing and
// the workout is to be dropped (`missing` then names the file).
bool readSequences(TExercise& ex, const TMyXMLNode& node, const std::string& language,
                   const exercisefile::MediaFolders& folders, std::string& missing) {
    // Relative course names are resolved against this folder for every sequence.
    const std::string workoutDir = ex.getDirectory();
    for (const TMyXMLNode& seqNode : node.findNodes("sequence")) {
        // The sequence is added to the workout before its fields are read, so on a failure the
        // workout holds it as far as it was read.
        auto* seq = new TSequence();
        ex.sequenceList.add(seq);
        seq->name = seq->nameTrans.readXML(seqNode, "name", language);
        seq->comment = seq->commentTrans.readXML(seqNode, "comment", language);
        seq->loops = seqNode.findIntProperty("loops", 1);
        seq->skipFirstLeg = seqNode.findBooleanProperty("skipFirstLeg", false);
        seq->skipLastLeg = seqNode.findBooleanProperty("skipLastLeg", false);
        seq->gpxFilename = decoded(seqNode, "gpxData");
        seq->gpxOffset = seqNode.findIntProperty("gpxOffset", 0);
        seq->gpxDisplayAllPoints = seqNode.findBooleanProperty("gpxDisplayAllPoints", false);
        seq->minGpxStepDur = seqNode.findIntProperty("gpxMinStepDur", 0);
        seq->maxGpxStepDur = seqNode.findIntProperty("gpxMaxStepDur", 0);
        // A missing course stops the whole workout at once; later sequences are not read.
        if (!resolveCourse(seq->gpxFilename, ex.filename, workoutDir, folders)) {
            missing = seq->gpxFilename;
            return false;
        }
        for (const TMyXMLNode& legNode : seqNode.findNodes("leg")) {
            auto* leg = new TLeg();
            seq->legList.add(leg);
            readLeg(*leg, legNode, language);
        }
        // A one-leg sequence that would never be ridden is removed again right after reading.
        if (dropsOnlyLeg(*seq)) ex.sequenceList.deleteAt(ex.sequenceList.count() - 1);
    }
    return true;
}

}  // namespace

namespace exercisefile {

std::string durationText(std::int32_t seconds) {
    return TStringUtils::getDurationStr(seconds < 0 ? 0 : seconds, true, false, false);
}

std::string bpmText(std::int32_t bpmMin, std::int32_t bpmMax) {
    // -1 stands for no heart-rate target. Example: 120 and 140 give 120-140, 130 and 130 give 130,
    // and -1 and 150 give 150.
    if (bpmMin < 0 && bpmMax < 0) return "-1";
    if (bpmMin == bpmMax) return std::to_string(bpmMin);
    if (bpmMin < 0) return std::to_string(bpmMax);
    return std::to_string(bpmMin) + "-" + std::to_string(bpmMax);
}

void parseBpmText(const std::string& text, std::int32_t& bpmMin, std::int32_t& bpmMax) {
    if (text == "-1") {
        bpmMin = -1;
        bpmMax = -1;
        return;
    }
    // A leading minus belongs to the lower bound.
    const std::size_t dash = text.find('-', 1);
    // Example: -5 has no dash after its first character, so it gives -5 for both bounds.
    if (text.empty() || dash == std::string::npos) {
        bpmMin = core::strToInt(text);
        bpmMax = bpmMin;
        return;
    }
    bpmMin = core::strToInt(std::string_view(text).substr(0, dash));
    bpmMax = core::strToInt(std::string_view(text).substr(dash + 1));
}

std::string lastUpdateText(TDateTime value) {
    return core::formatDateTime("yyyy-mm-dd hh:nn", value, core::fileFormatSettings());
}

TDateTime parseLastUpdate(const std::string& text) {
    // The stored form yyyy-mm-dd hh:nn is 16 characters long; any other length reads as 0.
    if (text.size() != 16) return 0;
    TFormatSettings fs = core::fileFormatSettings();
    fs.shortDateFormat = "YYYY-MM-DD";
    fs.dateSeparator = "-";
    fs.timeSeparator = ":";
    return core::strToDateTime(text, fs);
}

bool deleteOwnFile(const std::string& path) {
    std::error_code kind;
    // Only regular files inside the program folders are removed; everything else is logged and
    // left in place.
    if (!fs::is_regular_file(path, kind)) {
        mlog::info("Not deleted, not a file: " + path);
        return false;
    }
    if (!TFileUtils::isInsideProgramFolders(path)) {
        mlog::info("Not deleted, outside the program folders: " + path);
        return false;
    }
    std::error_code ec;
    const bool removed = fs::remove(path, ec);
    // A failed removal is logged and returns false rather than throwing.
    if (ec) mlog::info("Can´t delete " + path + ": " + ec.message());
    return removed;
}

std::vector<std::string> exerciseLines(const TExercise& ex, const MediaFolders& folders) {
    const std::string in = "    ";
    std::vector<std::string> lines;
    lines.reserve(64);
    lines.push_back(std::string("  <") + kExerciseElement + ">");
    ex.nameTrans.writeText(lines, in, "name", ex.name);
    ex.planTrans.writeText(lines, in, "plan", ex.plan);
    // Codes are lowercased here, as the reader lowercases them too.
    lines.push_back(element(in, "code", escapeMarkup(lowerAscii(ex.code))));
    if (!ex.originalCode.empty())
        lines.push_back(element(in, "originalCode", escapeMarkup(lowerAscii(ex.originalCode))));
    if (!ex.plannedDate.empty()) lines.push_back(element(in, "plannedDate", escapeMarkup(ex.plannedDate)));
    lines.push_back(element(in, "version", std::to_string(ex.versionNr)));
    lines.push_back(element(in, "sportType", escapeMarkup(ex.sportType)));
    lines.push_back(element(in, "exerciseLevel", upperAscii(ex.getExerciseLevelStr())));
    lines.push_back(element(in, "exerciseType", upperAscii(ex.getExerciseTypeStrToStore())));
    // workoutStruct is stored as saveAs last rebuilt it, so calcNP can work from the file's value
    // without the legs.
    lines.push_back(element(in, "workoutStruct", escapeMarkup(ex.workoutStruct)));
    ex.commentTrans.writeText(lines, in, "comment", ex.comment);
    ex.descriptionTrans.writeText(lines, in, "description", ex.description);
    lines.push_back(element("   \t", "playlist", playlistText(ex, folders)));
    lines.push_back(element(in, "lastUpdate", lastUpdateText(ex.lastUpdate)));
    lines.push_back(element(in, "startImage", mediaText(ex.startImage, ex, folders)));
    lines.push_back(element(in, "maxLevelRatioDisplay", std::to_string(ex.maxLevelRatioDisplay)));
    lines.push_back(element(in, "ratioExercise", TStringUtils::BoolToStr(ex.ratioExercise)));
    if (ex.bpmErg) lines.push_back(element(in, "bpmErg", "true"));
    lines.push_back(element(in, "author", TStringUtils::replaceSpecialCharactersForXML(ex.author)));
    lines.push_back(element(in, "image", TStringUtils::replaceSpecialCharactersForXML(ex.image)));
    if (!ex.sendResultTo.empty()) {
        lines.push_back(
            element(in, "sendResultTo", TStringUtils::replaceSpecialCharactersForXML(ex.sendResultTo)));
        if (ex.sendOnlyRatio100Results) lines.push_back(element(in, "sendOnlyRatio100Results", "true"));
    }
    if (!ex.leaderboard.empty())
        lines.push_back(
            element(in, "leaderboard", TStringUtils::replaceSpecialCharactersForXML(ex.leaderboard)));
    lines.push_back(element(in, "containsVideo", TStringUtils::BoolToStr(ex.containsVideo)));
    lines.push_back(element(in, "containsAudio", TStringUtils::BoolToStr(ex.containsAudio)));
    if (ex.addWarmUpCoolDownToGPX) lines.push_back(element(in, "addWarmUpCoolDownToGPX", "true"));
    for (const TSequence* seq : ex.sequenceList) {
        // Empty sequences and those that dropsOnlyLeg rejects are left out.
        if (seq->legList.count() == 0 || dropsOnlyLeg(*seq)) continue;
        appendSequenceLines(lines, *seq, ex, folders);
    }
    lines.push_back(std::string("  </") + kExerciseElement + ">");
    return lines;
}

}  // namespace exercisefile

// ---- TExercise::saveAs ------------------------------------------------------------------------

void TExercise::saveAs(const std::string& appPath, const std::string& programData,
                       const std::string& externalDevice1, const std::string& externalDevice2) {
    // A workout whose read failed part way is never written, so a partial copy cannot replace the
    // file's full text.
    if (incomplete) {
        throw std::runtime_error("Exercise " + filename + " was not read completely and is not saved");
    }
    mlog::info("saveExercise " + filename);
    // The structure text is rebuilt from the current legs before it is written.
    setWorkoutStruct();
    lastUpdate = core::Clock::now();

    const exercisefile::MediaFolders folders{appPath, programData, externalDevice1, externalDevice2};
    // A file holding several workouts keeps the others.
    const OtherWorkouts others = otherWorkoutsOfFile(filename, nrInFile);

    // The file is rebuilt whole: declaration, root, the kept workouts before this one, its own
    // lines, then the kept ones after it.
    std::vector<std::string> lines;
    lines.push_back("<?xml version=\"1.0\" ?>");
    lines.push_back("<Pedalzon>");
    for (const auto& block : others.before) lines.insert(lines.end(), block.begin(), block.end());
    const std::vector<std::string> own = exercisefile::exerciseLines(*this, folders);
    lines.insert(lines.end(), own.begin(), own.end());
    for (const auto& block : others.after) lines.insert(lines.end(), block.begin(), block.end());
    lines.push_back("</Pedalzon>");

    // Text that is not UTF-8 would make the whole file read as Windows-1252 next time.
    for (std::string& line : lines) {
        // A line that is not valid UTF-8 is converted through UTF-16 back to UTF-8 before writing.
        if (core::isValidUtf8(line)) continue;
        mlog::info("Invalid UTF-8 replaced in " + filename + ": " + line);
        line = core::toUtf8(core::toUtf16(line));
    }
    mlog::info("Save exercise to " + filename);
    TFileUtils::writeFile2(filename, lines);
}

// ---- TExerciseList::read ----------------------------------------------------------------------

bool TExerciseList::read(const std::string& filename, const std::string& language, const std::string& appPath,
                         const std::string& programData, const std::string& externalDevice1,
                         const std::string& externalDevice2, const std::string& sportType) {
    const exercisefile::MediaFolders folders{appPath, programData, externalDevice1, externalDevice2};
    std::vector<std::string> lines = TFileUtils::readFileUTF8(filename);

    // Files named myExercises are repaired in place: the text >&|#13, becomes a bare >, and the
    // file is written back once if any line changed.
    if (filename.find("myExercises") != std::string::npos) {
        bool changed = false;
        for (std::string& line : lines) {
            const std::size_t pos = line.find(">&|#13,");
            if (pos == std::string::npos) continue;
            line.replace(pos, 7, ">");
            changed = true;
        }
        if (changed) TFileUtils::writeFile2(filename, lines);
    }

    // An empty file or an HTML page is not a workout file; it is deleted and read returns false.
    if (lines.empty() || lines.front().find("<!DOCTYPE html>") != std::string::npos) {
        mlog::info("Exercise-File " + filename + " invalid, no xml, delete the file");
        exercisefile::deleteOwnFile(filename);
        return false;
    }

    std::string text;
    std::size_t size = 0;
    // The size is summed first so the whole text is allocated once.
    for (const std::string& line : lines) size += line.size() + 1;
    text.reserve(size);
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    lines.clear();
    // The text is UTF-8 now, whatever the file's declaration says.
    TXMLUtils xml;
    xml.loadFromText(std::move(text));

    const std::string fileDir = TFileUtils::getPath(filename);
    const std::string fileName = TFileUtils::removePath(filename);
    bool defaultVideo = false;
    bool defaultAudio = false;
    // Folder words in the path set the defaults for containsVideo and containsAudio when a workout
    // does not state them.
    if (filename.find("freeMedia") != std::string::npos) {
        defaultVideo = true;
        defaultAudio = true;
    } else if (filename.find("freeAudio") != std::string::npos) {
        defaultAudio = true;
    } else if (filename.find("freeVideo") != std::string::npos) {
        defaultVideo = true;
    }

    const TMyXMLNodeList workouts = xml.documentElement->findNodes(kExerciseElement);
    for (std::size_t position = 0; position < workouts.size(); ++position) {
        const TMyXMLNode& node = workouts[position];
        auto exercise = std::make_unique<TExercise>();
        TExercise& ex = *exercise;
        // nrInFile is the workout's position among the file's PedalzonExercise elements, which
        // saveAs uses to keep the others.
        ex.nrInFile = static_cast<std::int32_t>(position);
        ex.filename = filename;

        ex.name = ex.nameTrans.readXML(node, "name", language);
        ex.plan = ex.planTrans.readXML(node, "plan", language);
        ex.code = lowerAscii(node.findStringProperty("code", ""));
        ex.originalCode = lowerAscii(node.findStringProperty("originalCode", ""));
        ex.versionNr = node.findIntProperty("version", 1);
        ex.comment = ex.commentTrans.readXML(node, "comment", language);
        ex.description = ex.descriptionTrans.readXML(node, "description", language);
        ex.author = decoded(node, "author");
        ex.image = decoded(node, "image");
        ex.plannedDate = node.findStringProperty("plannedDate", "");
        ex.sportType = node.findStringProperty("sportType", "Road");
        ex.workoutStruct = node.findStringProperty("workoutStruct", "");
        ex.sendResultTo = decoded(node, "sendResultTo");
        ex.sendOnlyRatio100Results = node.findBooleanProperty("sendOnlyRatio100Results", false);
        ex.leaderboard = decoded(node, "leaderboard");
        ex.addWarmUpCoolDownToGPX = node.findBooleanProperty("addWarmUpCoolDownToGPX", false);

        // Filtered workouts are dropped before they join the list, and the unique_ptr frees them.
        if (!passesSportFilter(sportType, ex.sportType)) continue;

        // release hands the workout to the list; ex stays a valid reference to it.
        add(exercise.release());
        // From here on the workout is in the list; a failure leaves it as far as read.
        try {
            ex.playlist = resolveMedia(decoded(node, "playlist"), fileDir, folders);
            ex.startImage = resolveMedia(decoded(node, "startImage"), fileDir, folders);
            ex.lastUpdate = exercisefile::parseLastUpdate(node.findStringProperty("lastUpdate", ""));
            ex.maxLevelRatioDisplay = node.findIntProperty("maxLevelRatioDisplay", 100);
            ex.ratioExercise = node.findBooleanProperty("ratioExercise", true);
            ex.bpmErg = node.findBooleanProperty("bpmErg", false);
            ex.containsVideo = node.findBooleanProperty("containsVideo", defaultVideo);
            ex.containsAudio = node.findBooleanProperty("containsAudio", defaultAudio);
            ex.exerciseLevel = exerciseLevelOf(node.findStringProperty("exerciseLevel", ""));
            ex.exerciseType = exerciseTypeOf(node.findStringProperty("exerciseType", ""));

            // Filled with the unresolved course name when readSequences gives up.
            std::string missing;
            if (!readSequences(ex, node, language, folders, missing)) {
                mlog::info("Exercise " + ex.name + " dropped, its course file is missing: " +
                           TFileUtils::adjustFilenameToOS(missing));
                // indexOf finds the workout just added, which is then taken out of the list and
                // freed.
                delete extract(indexOf(&ex));
                // A file whose name starts with GP_q is deleted as well when its course is
                // missing.
                if (startsWith(fileName, "GP_q")) exercisefile::deleteOwnFile(filename);
                continue;
            }
            const RideOrderSize size = rideOrderSize(ex);
            // The limits are kMaxRideOrderLegs and the 32-bit duration range; a larger workout is
            // removed from the list.
            if (size.legs > kMaxRideOrderLegs || size.seconds > std::numeric_limits<std::int32_t>::max()) {
                mlog::info("Exercise " + ex.name + " not read, its ride order would hold " +
                           std::to_string(size.legs) + " legs of " + std::to_string(size.seconds) +
                           " s in all");
                delete extract(indexOf(&ex));
            }
        } catch (...) {
            // Any exception marks the workout incomplete, so saveAs refuses it, and is passed on;
            // workouts read before it stay in the list.
            ex.incomplete = true;
            throw;
        }
    }
    return true;
}
