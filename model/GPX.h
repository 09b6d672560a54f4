#pragma once
// Courses: raw course points as read, the smoothed segment list, the map data
// of a course and the course reader (GPX, zipped GPX, real-video descriptions).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "core/StringLists.h"

// 32-bit ARGB colour, alpha in the top byte.
using TAlphaColor = std::uint32_t;

// ---- Raw course points ----------------------------------------------------------

class TGPXRawData {
public:
    double height = 0;      // metres
    double heightCalc = 0;  // computed elevation; not set by reading
    double horzDist = 0;    // metres from the previous point (ellipsoid); 0 for the first
    double lon = 0;         // longitude, degrees
    double lat = 0;         // latitude, degrees
    double dist = 0;        // slope distance from the previous point; 0 for the first
    bool calcPoint = false;
    std::string latStr;  // as read
    std::string lonStr;  // as read
    std::string heightStr;
    std::string heightCalcStr;
    TDateTime time = -1;  // UTC; -1 none
};

class TGPXData;
class TGPXList;

class TGPXRawList : public core::ObjectList<TGPXRawData> {
public:
    TGPXRawList() = default;

    // Adds the point and widens minHeight/maxHeight.
    int addPoint(TGPXRawData* point);
    // The segment list for a segment length of `diff` seconds, filled up to
    // `sequenceDur` seconds (0 or less: none). The caller owns it.
    std::unique_ptr<TGPXList> getGPXList(std::int32_t diff, std::int32_t sequenceDur) const;
    // Writes the points as a GPX 1.1 track named after the course (`name`, else
    // the new file's name). Throws on a write failure.
    void writeFile(const std::string& filename) const;

    double minHeight = 10000;
    double maxHeight = -10000;
    // The course's name: the course file's name without folder and suffix.
    std::string name;
};

// ---- Smoothed course ------------------------------------------------------------

// One segment, from its start point to the start of the next one.
class TGPXData {
public:
    double height = 0;    // start height above the list's minHeight
    double horzDist = 0;  // metres
    double vertDist = 0;  // end minus start, metres
    double dist = 0;      // slope length, metres
    double gradient = 0;  // percent, one decimal
    double lat = 0;
    double lon = 0;
    double sec = 0;   // duration in seconds
    double pace = 0;  // dist / sec (m/s) less the list's minPace

    // km/h; defined for sec above 0 (0 otherwise).
    double calcKmH() const;

    TAlphaColor getGradientColor() const;
    TAlphaColor getGradientColorTrans() const;
    TAlphaColor getGradientColorDone() const;
    TAlphaColor getGradientLineColor() const;
    // `max` is the list's pace range (diffPace).
    TAlphaColor getPaceColor(float max) const;
};

class TGPXList : public core::ObjectList<TGPXData> {
public:
    TGPXList() = default;

    // Height range, pace range and ascent/descent over all entries.
    void recalcAscDesc();
    // Derived values after entries were removed; totals count from `startPos`.
    void recalcProperties(std::int32_t startPos);

    // Two translated lines describing the course (none for an empty course).
    std::vector<std::string> info(const TFormatSettings& myFormatSettings) const;
    // The same facts in one text, "|" between the lines; German for "DE".
    std::string infoStr(const TFormatSettings& myFormatSettings, const std::string& language) const;

    double minHeight = 0;
    double diffHeight = 0;
    double dist = 0;
    double hmAsc = 0;
    double hmDesc = 0;
    double minPace = 0;
    double diffPace = 0;
    double addDiff = 0;
    double duration = 0;
};

// ---- Map data -------------------------------------------------------------------

// 1 AID, 2 WC, 3 TURN, 4 POINT, 5 AIDWC, 0 other.
class TGPXWaypoint {
public:
    std::int32_t wpType = 0;
    std::string name;
    double lat = 0;
    double lon = 0;
    std::int32_t meters = -1;  // course distance; -1 not given
};
using TGPXWaypointList = core::ObjectList<TGPXWaypoint>;

class TGPXLine {
public:
    double lat = 0;
    double lon = 0;
};
using TGPXLineList = core::ObjectList<TGPXLine>;

class TGPXCircle {
public:
    double lat = 0;
    double lon = 0;
    std::string text;  // kilometre number
};
using TGPXCircleList = core::ObjectList<TGPXCircle>;

// A coordinate of the map component; only longitude and latitude are set.
struct TMapCoordinate {
    double longitude = 0;
    double latitude = 0;
    double elevation = 0;
    TDateTime timeStamp = 0;
    bool hasElevation = false;
};

class TGPXBounds {
public:
    TMapCoordinate neBound;
    TMapCoordinate swBound;
    TGPXWaypointList gpxWaypointList;
    TGPXLineList gpxLineList;
    TGPXCircleList gpxCircleList;
    double latMiddle = 0;
    double lonMiddle = 0;
    double widthDist = 0;   // metres
    double heightDist = 0;  // metres
    bool displayed = false;
};

// ---- Reader ---------------------------------------------------------------------
// The reading itself is TSequence::readGPX and TExercise::readGPXData
// (model/Exercises.h); these are its shared pieces.

class TGPXReader {
public:
    // Cuts a read course to its sequence: drops the first `gpxOffset` seconds,
    // then keeps `sequenceDuration` seconds (0 or less: all). At least one entry
    // is kept.
    static void cutToSequence(TGPXList& list, std::int32_t gpxOffset, std::int32_t sequenceDuration);

    // The current language of the workout and course model ("de", "en"); the
    // real-video reader uses "de" while it is empty.
    static void setCurrentLanguage(const std::string& language);
    static std::string currentLanguage();

    // Reads an ISO 8601 date-time ("2024-05-01T06:30:00.250Z", an offset
    // "+02:00" is taken off) as UTC; false when the text is no such date-time.
    static bool parseUtcTime(const std::string& text, TDateTime& out);
};
