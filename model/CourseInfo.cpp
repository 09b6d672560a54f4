// Course colours, info texts, course workouts and the GPX track export.

#include "model/CourseInfo.h"

#include <cmath>
#include <limits>

#include "core/FileUtils.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/StringUtils.h"
#include "model/Exercises.h"
#include "model/GPX.h"

// ---- Shared texts -------------------------------------------------------------------

std::string TCourseInfo::kmText(double dist, const TFormatSettings& myFormatSettings) {
    // truncToInt64 of dist/100 gives whole hectometres, so the kilometres are cut, not rounded:
    // 12399 m gives 123, then 12.3 km.
    const double km = core::truncToInt64(dist / 100.0) / 10.0;
    return core::floatToStrFixed(km, 4, 1, myFormatSettings);
}

namespace {

// Whole metres, rounded half to even; a height beyond the 64-bit range (read
// from a damaged file) in scientific form.
std::string wholeMetres(double value, const TFormatSettings& fs) {
    // Below 9e18 in magnitude the rounded value fits a 64-bit integer. Example: 123.5 gives 124
    // and 122.5 gives 122, because halves round to the even number.
    if (std::fabs(value) < 9e18) return std::to_string(core::roundHalfEven(value));
    return core::floatToStrFixed(value, 15, 0, fs);
}

}  // namespace

std::string TCourseInfo::heightText(double value, const TFormatSettings& myFormatSettings) {
    return core::floatToStrFixed(value, 4, 1, myFormatSettings);
}

std::string TCourseInfo::durationText(double seconds) {
    // A course whose times span more than the 32-bit seconds shows the longest.
    return TStringUtils::getInHourMinSecs(
        core::roundHalfEvenIntOr(seconds, std::numeric_limits<std::int32_t>::max()));
}

// The start height is written in whole metres and the other heights with one decimal. A bar
// separates the two text lines, and only the exact string "DE" selects German.
std::string TCourseInfo::infoStr(const TCourseFacts& f, const TFormatSettings& fs,
                                 const std::string& language) {
    const std::string start = wholeMetres(f.startHeight, fs);
    const std::string km = kmText(f.dist, fs);
    const std::string dur = durationText(f.duration);
    if (language == "DE") {
        return "Startet auf " + start + "m für " + km + " km in " + dur +
               " min|Höhenmeter (asc): " + heightText(f.hmAsc, fs) +
               " m, (desc): " + heightText(f.hmDesc, fs) + " m, " +
               "min Höhe: " + heightText(f.minHeight, fs) + " m, max: " + heightText(f.maxHeight, fs) + " m";
    }
    return "Starts on " + start + "m for " + km + " km in " + dur +
           " min|Altitude difference (asc): " + heightText(f.hmAsc, fs) +
           " m, (desc): " + heightText(f.hmDesc, fs) + " m, " + "min height: " + heightText(f.minHeight, fs) +
           " m, max: " + heightText(f.maxHeight, fs) + " m";
}

// ---- Colours -----------------------------------------------------------------------

namespace {

// Bands are searched in array order and the first whose limit exceeds the gradient wins, so each
// band covers gradients from the previous limit up to its own.
struct GradientBand {
    double below;  // upper limit (exclusive)
    TAlphaColor full;
    TAlphaColor done;
};

// The last limit is INFINITY, so every finite gradient finds a band. Example: a gradient of 3
// lands in the band with limit 5, and a gradient of exactly -15 lands in the second band.
constexpr GradientBand kGradientBands[] = {
    {-15, 0xFF21C8ED, 0xFF90E3F6}, {-10, 0xFF3A9EE7, 0xFF9CCEF3},      {-5, 0xFF5374E0, 0xFFA9B9EF},
    {-2, 0xFF6C4ADA, 0xFFB5A4EC},  {-1, 0xFF8520D3, 0xFFC28FE9},       {1, 0xFF9C23C2, 0xFFCD91E0},
    {2, 0xFFC92AA0, 0xFFE494CF},   {5, 0xFFE54D73, 0xFFF2A6B9},        {10, 0xFFEB7057, 0xFFF5B7AB},
    {15, 0xFFF8B41F, 0xFFFBD98F},  {INFINITY, 0xFFFED702, 0xFFFEEB80},
};

const GradientBand& bandOf(double gradient) {
    for (const GradientBand& band : kGradientBands) {
        if (gradient < band.below) return band;
    }
    // Reached only when no comparison succeeds, as for a NaN gradient, which then takes the last
    // band.
    return kGradientBands[std::size(kGradientBands) - 1];
}

// Pace bands hold percentages of the pace range, searched in order with inclusive upper limits.
struct PaceBand {
    std::int64_t upTo;  // inclusive
    TAlphaColor color;
};

constexpr PaceBand kPaceBands[] = {
    {19, 0xFF3A9EE7}, {34, 0xFF5374E0}, {49, 0xFF6C4ADA}, {59, 0xFF8520D3}, {66, 0xFF9C23C2},
    {73, 0xFFC92AA0}, {80, 0xFFE54D73}, {87, 0xFFEB7057}, {94, 0xFFF8B41F},
};

}  // namespace

TAlphaColor TGPXData::getGradientColor() const { return bandOf(gradient).full; }

TAlphaColor TGPXData::getGradientColorTrans() const {
    // Keeps the low three bytes of the band colour and replaces the top byte with 0xAF.
    return (bandOf(gradient).full & 0x00FFFFFFu) | 0xAF000000u;
}

TAlphaColor TGPXData::getGradientColorDone() const { return bandOf(gradient).done; }

// Only two line colours, split at a gradient of 5.
TAlphaColor TGPXData::getGradientLineColor() const { return gradient < 5 ? 0xFFFED702 : 0xFF8520D3; }

// A negative pace takes its own colour. Otherwise the pace becomes a percentage of max, rounded
// half to even. Example: pace 3 and max 5 give 60, which falls in the band up to 66. Above 94 the
// last colour applies.
TAlphaColor TGPXData::getPaceColor(float max) const {
    if (pace < 0) return 0x0F21C8ED;
    // Without a pace range every segment is in the lowest band.
    const std::int64_t p = max > 0 ? core::roundHalfEven(pace / max * 100.0) : 0;
    if (p < 0) return 0x0F21C8ED;
    for (const PaceBand& band : kPaceBands) {
        if (p <= band.upTo) return band.color;
    }
    return 0xFFFED702;
}

// ---- TGPXList texts ------------------------------------------------------------------

std::vector<std::string> TGPXList::info(const TFormatSettings& fs) const {
    std::vector<std::string> lines;
    // Start and maximum heights are derived by adding minHeight to the stored values, as in
    // infoStr below.
    if (empty()) return lines;
    const std::string start = wholeMetres(first()->height + minHeight, fs);
    lines.push_back(translation::get(6027, "Starts on") + " " + start + "m " + translation::get(6028, "for") +
                    " " + TCourseInfo::kmText(dist, fs) + " km " + translation::get(6029, "in") + " " +
                    TCourseInfo::durationText(duration) + " min");
    // Builds two separate lines here, while infoStr joins the same facts into one string with a
    // bar.
    lines.push_back(translation::get(6030, "Altitidue difference (asc)") + ": " +
                    TCourseInfo::heightText(hmAsc, fs) + " m, " + translation::get(6031, "(desc)") + ": " +
                    TCourseInfo::heightText(hmDesc, fs) + " m, " + translation::get(6032, "min height") +
                    ": " + TCourseInfo::heightText(minHeight, fs) + " m, " + translation::get(6033, "max") +
                    ": " + TCourseInfo::heightText(minHeight + diffHeight, fs) + " m");
    return lines;
}

// Fills the facts from this single list and hands them to TCourseInfo, so a single course and a
// whole course workout share one format.
std::string TGPXList::infoStr(const TFormatSettings& fs, const std::string& language) const {
    if (empty()) return {};
    TCourseFacts facts;
    facts.startHeight = first()->height + minHeight;
    facts.dist = dist;
    facts.duration = duration;
    facts.hmAsc = hmAsc;
    facts.hmDesc = hmDesc;
    facts.minHeight = minHeight;
    facts.maxHeight = minHeight + diffHeight;
    return TCourseInfo::infoStr(facts, fs, language);
}

// ---- GPX track export ------------------------------------------------------------------

namespace {

// Writes the date, a "T", the time with milliseconds and a "Z"; the value is formatted as given,
// with no time-zone conversion here.
std::string utcText(TDateTime t) {
    const TFormatSettings fs = core::fileFormatSettings();
    return core::formatDateTime("yyyy-mm-dd", t, fs) + "T" + core::formatDateTime("hh:nn:ss.zzz", t, fs) +
           "Z";
}

}  // namespace

void TGPXRawList::writeFile(const std::string& filename) const {
    const TFormatSettings fs = core::fileFormatSettings();
    // Without a name, the track takes the file name minus its path and suffix. The name is escaped
    // because it goes into XML element text.
    std::string trackName = name;
    if (trackName.empty()) trackName = TFileUtils::removeSuffix(TFileUtils::removePath(filename));
    trackName = TStringUtils::replaceSpecialCharactersForXML(trackName);
    std::vector<std::string> lines;
    // Reserves about four lines per point plus the fixed header and footer lines.
    lines.reserve(static_cast<std::size_t>(count()) * 4 + 20);
    lines.push_back("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    lines.push_back(
        "<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v1\" "
        "xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\" "
        "xmlns:gpx_style=\"http://www.topografix.com/GPX/gpx_style/0/2\" "
        "xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd "
        "http://www.garmin.com/xmlschemas/TrackPointExtension/v1 "
        "http://www.garmin.com/xmlschemas/TrackPointExtensionv1.xsd "
        "http://www.garmin.com/xmlschemas/GpxExtensions/v3 "
        "http://www8.garmin.com/xmlschemas/GpxExtensionsv3.xsd "
        "http://www.topografix.com/GPX/gpx_style/0/2 "
        "http://www.topografix.com/GPX/gpx_style/0/2/gpx_style.xsd\" "
        "creator=\"Pedalzon\">");
    lines.push_back("  <metadata>");
    lines.push_back("    <name>" + trackName + "</name>");
    lines.push_back("    <author>");
    lines.push_back("      <name>Pedalzon</name>");
    lines.push_back("    </author>");
    lines.push_back("  </metadata>");
    lines.push_back("  <trk>");
    lines.push_back("    <name>" + trackName + "</name>");
    lines.push_back("    <type>Cycling</type>");
    lines.push_back("    <trkseg>");
    for (const TGPXRawData* p : *this) {
        lines.push_back("      <trkpt lat=\"" + TStringUtils::formatShortDoubleLatLon(p->lat, fs) +
                        "\" lon=\"" + TStringUtils::formatShortDoubleLatLon(p->lon, fs) + "\">");
        // The height is written as its stored text, not reformatted.
        lines.push_back("        <ele>" + p->heightStr + "</ele>");
        // A point without a time stamp gets no time element.
        if (p->time > 0) lines.push_back("        <time>" + utcText(p->time) + "</time>");
        lines.push_back("      </trkpt>");
    }
    lines.push_back("    </trkseg>");
    lines.push_back("  </trk>");
    lines.push_back("</gpx>");
    TFileUtils::writeFile2(filename, lines);
}

// ---- Course workouts ---------------------------------------------------------------------

std::string TExercise::getGPXInfoStr(const TFormatSettings& myFormatSettings, const std::string& language,
                                     std::int32_t startSeq, std::int32_t firstSeqGPX, bool withAltitude) {
    // A value of -1 means "from the start" for either argument.
    if (startSeq == -1) startSeq = 0;
    if (firstSeqGPX == -1) firstSeqGPX = 0;
    bool found = false;
    TCourseFacts facts;
    // std::max also turns any other negative startSeq into 0. Sequences without course points are
    // skipped.
    for (int s = std::max(0, startSeq); s < sequenceList.count(); ++s) {
        const TSequence* seq = sequenceList[s];
        const TGPXList* list = seq->gpxList.get();
        if (list == nullptr || list->empty()) continue;
        // Loop counts below 2 count once. Totals are multiplied by the count, but minimum and
        // maximum heights are not.
        const double mult = seq->loops >= 2 ? seq->loops : 1;
        if (!found) {
            found = true;
            // firstSeqGPX applies only when the first sequence with data is startSeq itself.
            // Example: if startSeq 2 has no points and sequence 3 does, the start height comes
            // from entry 0 of sequence 3.
            const int entry = s == startSeq ? firstSeqGPX : 0;
            facts.startHeight = list->items(entry)->height + list->minHeight;
            facts.minHeight = list->minHeight;
            facts.maxHeight = list->minHeight + list->diffHeight;
        }
        // Example: a 10 km course looped 3 times adds 30 km.
        facts.duration += list->duration * mult;
        facts.dist += list->dist * mult;
        facts.hmAsc += list->hmAsc * mult;
        facts.hmDesc += list->hmDesc * mult;
        facts.minHeight = std::min(facts.minHeight, list->minHeight);
        facts.maxHeight = std::max(facts.maxHeight, list->minHeight + list->diffHeight);
    }
    // No sequence from startSeq on has course points, so there is no text.
    if (!found) return {};
    // The short form "x km in h:mm:ss" is English for every language.
    if (withAltitude) return TCourseInfo::infoStr(facts, myFormatSettings, language);
    return TCourseInfo::kmText(facts.dist, myFormatSettings) + " km in " +
           TCourseInfo::durationText(facts.duration);
}

// True only when the flag is set and at least one sequence lacks course points.
bool TExercise::isRatioExercise() const {
    if (!ratioExercise) return false;
    for (const TSequence* seq : sequenceList) {
        if (!seq->gpxList || seq->gpxList->empty()) return true;
    }
    return false;
}

namespace {

// Builds one sequence with one leg whose level ratio is 75 for "Run" and 55 for other sports. The
// sequence is added to the exercise before readGPX runs.
void addCourseSequence(TExercise& exercise, float rectWidth, const std::string& filename, bool allowOsMap,
                       TMySpeedCalculator* speedCalc, std::int32_t smoothFactor) {
    auto* seq = new TSequence();
    seq->name = translation::get(6026, "GPX-Workouts");
    auto* leg = new TLeg();
    leg->legLevel = TLegLevel::XS;
    leg->levelRatio = exercise.sportType == "Run" ? 75 : 55;
    leg->levelRatio5s = -1;
    leg->levelRatio1m = -1;
    leg->levelRatioEnd = -1;
    leg->rpm = -1;
    leg->bpmMin = -1;
    leg->bpmMax = -1;
    leg->position.clear();
    leg->comment.clear();
    seq->legList.add(leg);
    seq->gpxFilename = filename;
    exercise.sequenceList.add(seq);
    seq->readGPX(exercise.getDuration(), rectWidth, allowOsMap, speedCalc, exercise.sportType, false,
                 smoothFactor);
    // The leg takes the rounded course duration only when readGPX produced a list.
    if (seq->gpxList) leg->duration = core::roundHalfEvenInt(seq->gpxList->duration);
}

}  // namespace

// Resets the exercise to a single course workout: clears the file name, playlist and images, then
// adds one course sequence.
void TExercise::fillForGPXExercise(float rectWidth, const std::string& pfilename, bool allowOsMap,
                                   TMySpeedCalculator* speedCalc, std::int32_t psmoothFactor) {
    smoothFactor = psmoothFactor;
    filename.clear();
    name = translation::get(6026, "GPX-Workouts");
    comment = name;
    author = "Pedalzon";
    playlist.clear();
    image.clear();
    startImage.clear();
    maxLevelRatioDisplay = 100;
    ratioExercise = true;
    exerciseLevel = TExerciseLevel::ALL;
    exerciseType = TExerciseType::ENDURANCE;
    addCourseSequence(*this, rectWidth, pfilename, allowOsMap, speedCalc, psmoothFactor);
}

// Keeps the existing sequences and appends one more course sequence.
void TExercise::addforGPXExercise(float rectWidth, const std::string& pfilename, bool allowOsMap,
                                  TMySpeedCalculator* speedCalc, std::int32_t psmoothFactor) {
    smoothFactor = psmoothFactor;
    addCourseSequence(*this, rectWidth, pfilename, allowOsMap, speedCalc, psmoothFactor);
}

bool TExercise::readGPXData(float rectWidth, bool allowOsMap, TMySpeedCalculator* speedCalc,
                            bool ignoreDuration, std::int32_t psmoothFactor) {
    smoothFactor = psmoothFactor;
    bool result = true;
    double courseDist = 0;
    for (TSequence* seq : sequenceList) {
        if (seq->gpxFilename.empty()) continue;
        // readGPX is called before the && with result, so every sequence is read even after an
        // earlier failure; folding the call into that expression would skip the rest once result
        // turns false.
        const bool ok = seq->readGPX(getDuration(), rectWidth, allowOsMap, speedCalc, sportType,
                                     ignoreDuration, psmoothFactor);
        result = result && ok;
        if (!seq->gpxList) continue;
        const std::int32_t seqDuration = seq->getDuration();
        // The course is cut to the sequence's offset and duration. A sequence with a duration of 0
        // or below then takes its first leg's duration from the course.
        TGPXReader::cutToSequence(*seq->gpxList, seq->gpxOffset, seqDuration);
        if (seqDuration <= 0 && !seq->legList.empty())
            seq->legList.first()->duration = core::roundHalfEvenInt(seq->gpxList->duration);
        courseDist += seq->gpxList->dist;
    }
    // Logs only when at least one sequence holds a course of positive length.
    if (courseDist > 0) {
        mlog::info("Exercise " + name + " has gpx-data for " +
                   TStringUtils::formatShortDouble(courseDist / 1000.0, core::fileFormatSettings()) + " km");
    }
    return result;
}
