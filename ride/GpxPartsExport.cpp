// Course parts of a ride: opening a part on the course (with the raw heights
// fitted to the smoothed profile) and writing the recorded parts as GPX files.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "core/StringUtilsText.h"
#include "model/GPX.h"
#include "ride/ExportText.h"
#include "ride/OutputNames.h"
#include "ride/RideTime.h"
#include "ride/Training.h"

namespace {

// Keeps the fitted height and its formatted text together. The text is what the tail walk in
// fitRawHeights tests, and what addNewPartX copies into a part's first point.
void setFitted(TGPXRawData& point, double height, const TFormatSettings& fs) {
    point.heightCalc = height;
    point.heightCalcStr = TStringUtils::formatShortDouble(height, fs);
}

// Fits the raw course heights to the smoothed profile the rider rides: raw
// points at the cumulative distance of a smoothed point (to the nearest metre)
// take its height, points between follow the smoothed slope. Smoothed
// distances lead to the next point, raw ones from the previous point.
void fitRawHeights(const TGPXList* gpxList, TGPXRawList* gpxRawList, const TFormatSettings& fs) {
    if (!gpxRawList) return;
    TGPXRawList& raw = *gpxRawList;
    // Without a usable profile, or with fewer raw points than smoothed ones, every raw point keeps
    // its recorded height and text, and none counts as a fitted point.
    if (!gpxList || gpxList->empty() || raw.empty() || raw.count() < gpxList->count()) {
        for (TGPXRawData* point : raw) {
            if (!point) continue;
            point->heightCalc = point->height;
            point->heightCalcStr = point->heightStr;
            point->calcPoint = false;
        }
        return;
    }
    const TGPXList& smooth = *gpxList;
    const int last = raw.count() - 1;
    // Smoothed heights are added to smooth.minHeight here and at every matched point, so the
    // fitted course starts at the first smoothed point's absolute height.
    setFitted(*raw[0], smooth.minHeight + smooth[0]->height, fs);
    raw[0]->calcPoint = true;
    double sumSmooth = 0;
    double sumRaw = 0;
    // r is the first raw point not yet placed. It carries over between smoothed segments, so each
    // raw point is fitted at most once and in order.
    int r = 1;
    for (int i = 1; i < smooth.count(); ++i) {
        // A segment without horizontal length has no slope to follow.
        const double horz = smooth[i - 1]->horzDist;
        // Slope is in percent: a rise of 3 m over 100 m horizontal gives 3, and a raw point 20 m
        // further along then sits 0.6 m above its fitted predecessor.
        const double slope = horz > 0 ? (smooth[i]->height - smooth[i - 1]->height) / horz * 100 : 0.0;
        // sumSmooth becomes the cumulative distance to smoothed point i, the target that the raw
        // sums are compared against.
        sumSmooth += smooth[i - 1]->dist;
        for (int j = r; j <= last; ++j) {
            // A raw point's distances lead from its predecessor to it.
            sumRaw += raw[j]->dist;
            // Difference in whole metres. With sumRaw 100.4 and sumSmooth 100 it is 0, so this raw
            // point counts as lying on smoothed point i.
            const std::int64_t d = core::roundHalfEven(sumRaw - sumSmooth);
            TGPXRawData& point = *raw[j];
            // A matched point, or the final raw point, takes point i's height exactly. Because
            // each slope step builds on its predecessor's fitted height, this stops slope errors
            // from piling up along the course.
            if (d == 0 || j == last) {
                setFitted(point, smooth.minHeight + smooth[i]->height, fs);
                point.calcPoint = true;
                r = j + 1;
                break;
            }
            setFitted(point, raw[j - 1]->heightCalc + point.horzDist * slope / 100, fs);
            // A raw point that overshot the smoothed point by a metre or more keeps its slope
            // height but still ends the segment and is marked as fitted. sumRaw is not wound back.
            if (d > 0) {
                point.calcPoint = true;
                r = j + 1;
                break;
            }
            point.calcPoint = false;
        }
    }
    // Raw points beyond the last smoothed point are never reached above. Walking back from the
    // end, each point without fitted text takes its own height, until the first one with text
    // stops the walk.
    for (int j = last; j >= 0; --j) {
        TGPXRawData& point = *raw[j];
        if (!point.heightCalcStr.empty()) break;
        setFitted(point, point.height, fs);
    }
}

}  // namespace

void TTrainingGPXValueListList::addNewPartX(double minlat, double maxlat, double minlon, double maxlon,
                                            std::int32_t gpxRatio, double offset, const TGPXList* gpxList,
                                            TGPXRawList* gpxRawList, std::int64_t pfirstTimeInMillis,
                                            TDateTime startTime, bool addInitial,
                                            const TFormatSettings& formatSettings) {
    // Heights are fitted before the ratio check, so the raw list is updated even when no part is
    // added.
    fitRawHeights(gpxList, gpxRawList, formatSettings);
    if (gpxRatio != 100) {
        mlog::info("Won´t add GPX-Part as gpxRatio is " + std::to_string(gpxRatio));
        return;
    }
    auto part = std::make_unique<TTrainingGPXValueList>(true);
    part->maxlat = maxlat;
    part->maxlon = maxlon;
    part->minlat = minlat;
    part->minlon = minlon;
    part->startTime = startTime;
    part->lastTime = startTime;
    // The logged offset uses the program's file format, built once on first call; the dates use
    // the caller's settings.
    static const TFormatSettings programSettings = core::fileFormatSettings();
    mlog::info("Add new GPX-Part to store " + core::floatToStr(offset, programSettings) + " " +
               core::formatDateTime(formatSettings.shortDateFormat, part->lastTime, formatSettings) + " " +
               core::formatDateTime(formatSettings.longTimeFormat, part->lastTime, formatSettings));
    // p stays valid after release because the list now owns the part; the fields below are set on
    // the stored object.
    TTrainingGPXValueList& p = *part;
    add(part.release());

    p.curPos = 0;
    p.firstPos = 0;
    p.doneMillis = 0;
    p.doneMeters = 0;
    p.dist = 0;
    p.doneAsc = 0;
    p.doneDsc = 0;
    p.lastHeight = 0;
    p.updateAscDsc = false;
    p.gpxRawList = gpxRawList;
    if (gpxRawList && !gpxRawList->empty()) {
        const TGPXRawList& raw = *gpxRawList;
        // The loop below skips to the first course point at least offset seconds after this one.
        // Milliseconds are cut to whole seconds first, so with points every second and an offset
        // of 30 the part starts at index 30.
        const std::int64_t t0 = ride::dateTimeToMs(raw[0]->time);
        // The scan stops at the last course point.
        while (p.curPos < raw.count() - 1 &&
               static_cast<double>(std::llabs(ride::dateTimeToMs(raw[p.curPos]->time) - t0) / 1000) < offset)
            ++p.curPos;
        p.firstPos = p.curPos;
        // The seeded point carries distance 0 and -1 for every sensor value, so save() writes it
        // without an extensions block. curPos then moves past it.
        if (addInitial) {
            const TGPXRawData& rawPoint = *raw[p.curPos];
            auto point = std::make_unique<TTrainingGPXValue>();
            point->lat = rawPoint.latStr;
            point->lon = rawPoint.lonStr;
            point->ele = rawPoint.heightCalc;
            point->eleStr = rawPoint.heightCalcStr;
            point->distance = 0;
            point->time = p.startTime;
            point->cadence = point->heartrate = point->power = point->balance = -1;
            point->core = point->coreHsi = point->smo2 = -1;
            p.add(point.release());
            p.lastHeight = rawPoint.height;
            ++p.curPos;
        }
    }
    // These are set whenever a part was added, with or without course points.
    firstTimeInMillis = pfirstTimeInMillis;
    running = true;
}

void TTraining::addNewPart(double minlat, double maxlat, double minlon, double maxlon, std::int32_t pgpxRatio,
                           double offset, const TGPXList* gpxList, TGPXRawList* gpxRawList,
                           std::int64_t firstTimeInMillis, TDateTime startTime, bool addInitial,
                           const TFormatSettings& formatSettings) {
    // The training lock covers both the part list and the journal write.
    auto guard = lock();
    if (!gpxValueListList) return;
    gpxValueListList->addNewPartX(minlat, maxlat, minlon, maxlon, pgpxRatio, offset, gpxList, gpxRawList,
                                  firstTimeInMillis, startTime, addInitial, formatSettings);
    // The journal line names the last part; without any part there is nothing to note.
    if (!getCrashFilename().empty() && gpxValueListList->count() > 0 && gpxValueListList->last())
        writeFirstTimeInMillisToCrashFile(gpxValueListList->last()->startTime, firstTimeInMillis);
}

// Null and empty parts are dropped first, walking backwards so each deletion leaves the indices
// still to visit unchanged. The remaining parts are then written as one file, or one file per
// part.
void TTrainingGPXValueListList::save(const std::string& pfilename, const TFormatSettings& formatSettings) {
    mlog::info("Save GPX-Files for " + std::to_string(count()) + " Parts");
    for (int i = count() - 1; i >= 0; --i) {
        const TTrainingGPXValueList* part = items(i);
        if (!part || part->count() == 0) deleteAt(i);
    }
    const int parts = count();
    if (parts == 0) return;
    // A single part takes the list's name and the ride file name with .pdzt replaced by .gpx.
    if (parts == 1) {
        items(0)->save(name, ride::replaceTrailingExtension(pfilename, ".pdzt", ".gpx"), formatSettings);
        return;
    }
    for (int k = 1; k <= parts; ++k) {
        std::string number;
        // The helper for the number follows the part count: with 3 parts the files end _Part_1 to
        // _Part_3, with 10 to 99 parts IntToStr2 is used, and from 100 parts IntToStr3.
        if (parts < 10)
            number = std::to_string(k);
        else if (parts < 100)
            number = TStringUtils::IntToStr2(k);
        else
            number = TStringUtils::IntToStr3(k);
        items(k - 1)->save(name + "_Part_" + number,
                           ride::replaceTrailingExtension(pfilename, ".pdzt", "_Part_" + number + ".gpx"),
                           formatSettings);
    }
}

void TTrainingGPXValueList::save(const std::string& pname, const std::string& pfilename,
                                 const TFormatSettings& formatSettings) const {
    mlog::info("Save GPX-Data to " + pfilename);
    std::vector<std::string> lines;
    // About 12 lines per point plus header and footer, so the vector rarely grows.
    lines.reserve(static_cast<std::size_t>(count()) * 12 + 16);
    lines.push_back("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    lines.push_back("<gpx creator=\"Pedalzon-Indoor-Cycling-App with Barometer\" version=\"1.1\"");
    lines.push_back("    xmlns=\"http://www.topografix.com/GPX/1/1\"");
    lines.push_back("    xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"");
    lines.push_back(
        "    xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 "
        "http://www.topografix.com/GPX/1/1/gpx.xsd\">");
    lines.push_back("  <metadata>");
    lines.push_back("    <time>" + TStringUtils::getZuluTime(startTime, false) + "</time>");
    lines.push_back("    <bounds maxlat=\"" + core::floatToStr(maxlat, formatSettings) + "\" maxlon=\"" +
                    core::floatToStr(maxlon, formatSettings) + "\" minlat=\"" +
                    core::floatToStr(minlat, formatSettings) + "\" minlon=\"" +
                    core::floatToStr(minlon, formatSettings) + "\" />");
    lines.push_back("  </metadata>");
    lines.push_back("  <trk>");
    lines.push_back("    <name>" + TStringUtils::replaceSpecialCharactersForXML(pname) + "</name>");
    lines.push_back("    <trkseg>");
    for (const TTrainingGPXValue* point : *this) {
        if (!point) continue;
        lines.push_back("      <trkpt lat=\"" + ride::courseNumberText(point->lat) + "\" lon=\"" +
                        ride::courseNumberText(point->lon) + "\">");
        lines.push_back("        <ele>" + ride::courseNumberText(point->eleStr) + "</ele>");
        lines.push_back("        <time>" + TStringUtils::getZuluTime(point->time, true) + "</time>");
        // Extensions are written only when a point has a sensor value of 0 or more or a positive
        // distance. A seeded start point with -1 values and distance 0 gets none.
        if (point->power >= 0 || point->cadence >= 0 || point->heartrate >= 0 || point->distance > 0) {
            lines.push_back("        <extensions>");
            if (point->power >= 0) lines.push_back("          <power>" + std::to_string(point->power) + "</power>");
            if (point->cadence >= 0)
                lines.push_back("          <cadence>" + std::to_string(point->cadence) + "</cadence>");
            if (point->heartrate >= 0)
                lines.push_back("          <heartrate>" + std::to_string(point->heartrate) + "</heartrate>");
            if (point->distance > 0)
                lines.push_back("          <dist>" + core::floatToStr(point->distance, formatSettings) + "</dist>");
            lines.push_back("        </extensions>");
        }
        lines.push_back("      </trkpt>");
    }
    lines.push_back("    </trkseg>");
    lines.push_back("  </trk>");
    lines.push_back("</gpx>");
    // All lines are written in one call after the document is complete.
    TFileUtils::writeFile2(pfilename, lines);
}
