/*
 * Reads a RealVideo description, given as one XML element per line, into its title, description,
 * frame data and altitude, mapping and position lists, then checks the frame data. It also widens
 * the latitude and longitude bounds over all positions. When a GPX list is given, it appends one
 * point per usable position with distance, height and a time derived from the frame mappings.
 */
#include "model/RLV.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/FormatSettings.h"
#include "core/IntegerUtils.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StringUtils.h"
#include "model/GPX.h"

namespace {

// Matches the marker anywhere in the line, so in the loop below the first matching branch wins.
bool has(const std::string& line, const char* marker) { return line.find(marker) != std::string::npos; }

std::int32_t intAttr(const std::string& line, const char* name) {
    return core::strToInt(TStringUtils::getXMLAttr(line, name));
}

}  // namespace

TRLVContent::TRLVContent(const std::vector<std::string>& xml, const std::string& plang,
                         TGPXRawList* gpxRawDataList) {
    // The first appended point gets this time, and later points get offsets from it.
    const TDateTime startTime = core::Clock::now();
    const TFormatSettings fs = core::fileFormatSettings();
    std::string language = plang;
    for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    // Without "<kwt>" as exactly the second line, it returns with every field untouched and throws
    // nothing.
    if (xml.size() < 2 || xml[1] != "<kwt>") return;
    mlog::info("Read RealVideo-XML");
    for (std::size_t i = 2; i < xml.size(); ++i) {
        const std::string& line = xml[i];
        if (has(line, "<video-file-path>")) {
            videoFilePath = TStringUtils::getXMLValue(line);
        } else if (has(line, "<title ")) {
            title = TStringUtils::fixXMLContent(TStringUtils::getXMLLangAttr(line, language));
        } else if (has(line, "<description1 ")) {
            description = TStringUtils::fixXMLContent(TStringUtils::getXMLLangAttr(line, language));
        } else if (has(line, "<framerate>")) {
            frameRate = core::strToFloat(TStringUtils::getXMLValue(line), fs);
        } else if (has(line, "<start-frame>")) {
            startFrame = core::strToInt(TStringUtils::getXMLValue(line));
        } else if (has(line, "<end-frame>")) {
            endFrame = core::strToInt(TStringUtils::getXMLValue(line));
        } else if (has(line, "<altitude ")) {
            auto altitude = std::make_unique<TRLVAltitude>();
            altitude->distance = intAttr(line, "distance");
            // The text is kept next to the parsed value so the GPX point can carry the height
            // exactly as written.
            altitude->heightStr = TStringUtils::getXMLAttr(line, "height");
            altitude->height = core::strToFloat(altitude->heightStr, fs);
            altitudeList.add(altitude.release());
        } else if (has(line, "<mapping ")) {
            auto mapping = std::make_unique<TRLVMapping>();
            mapping->frame = intAttr(line, "frame");
            mapping->distance = intAttr(line, "distance");
            mappingList.add(mapping.release());
        } else if (has(line, "<position ")) {
            auto position = std::make_unique<TRLVPosition>();
            position->distance = intAttr(line, "distance");
            position->latStr = TStringUtils::getXMLAttr(line, "lat");
            position->lonStr = TStringUtils::getXMLAttr(line, "lon");
            position->lat = core::strToFloat(position->latStr, fs);
            position->lon = core::strToFloat(position->lonStr, fs);
            positionList.add(position.release());
        }
    }
    mlog::info("Readed RealVideo-XML");

    // Times come from frames: both guards keep them finite.
    if (!(frameRate > 0)) throw EConvertError("Real-video description without a frame rate");
    // Two adjacent mappings at the same distance would divide by zero in the interpolation below.
    for (int j = 1; j < mappingList.count(); ++j) {
        if (mappingList[j]->distance == mappingList[j - 1]->distance)
            throw EConvertError("Real-video description with two mappings at " +
                                std::to_string(mappingList[j]->distance) + " m");
    }
    // For example, frames 0 to 1500 at 25 fps give 60000 ms.
    const double totalMs = (endFrame - startFrame) / frameRate * 1000.0;

    for (int p = 0; p < positionList.count(); ++p) {
        const TRLVPosition* position = positionList[p];
        minLat = std::min(minLat, position->lat);
        maxLat = std::max(maxLat, position->lat);
        minLon = std::min(minLon, position->lon);
        maxLon = std::max(maxLon, position->lon);
        // The bounds include every position, even ones that get no point.
        if (gpxRawDataList == nullptr) continue;

        auto point = std::make_unique<TGPXRawData>();
        point->lon = position->lon;
        point->lat = position->lat;
        point->latStr = position->latStr;
        point->lonStr = position->lonStr;
        // This may be a point that was already in the list before this call.
        const TGPXRawData* last = gpxRawDataList->empty() ? nullptr : gpxRawDataList->last();
        if (last) point->horzDist = TIntegerUtils::distance(last->lat, point->lat, last->lon, point->lon);

        const TRLVAltitude* altitude = nullptr;
        // The altitude must have exactly the same distance as the position, and a position without
        // one gets no point.
        for (const TRLVAltitude* a : altitudeList) {
            if (a->distance == position->distance) {
                altitude = a;
                break;
            }
        }
        if (altitude == nullptr) continue;
        point->height = altitude->height;
        point->heightStr = altitude->heightStr;
        if (last) {
            const double dh = point->height - last->height;
            // The distance along the slope, for example a horizontal 30 m and a rise of 4 m give
            // about 30.27 m.
            point->dist = std::sqrt(point->horzDist * point->horzDist + dh * dh);
        }

        if (!last) {
            point->time = startTime;
        } else {
            bool timed = false;
            // The first mapping pair that ends at or beyond the position is used for linear
            // interpolation. For example, mappings at (frame 0, 0 m) and (frame 250, 100 m) and a
            // position at 40 m give frame 100, which is 4000 ms at 25 fps, stored as a fraction of
            // a day.
            for (int j = 1; j < mappingList.count(); ++j) {
                const TRLVMapping* m0 = mappingList[j - 1];
                const TRLVMapping* m1 = mappingList[j];
                if (m1->distance < position->distance) continue;
                const double frame = m0->frame + static_cast<double>(position->distance - m0->distance) /
                                                     (m1->distance - m0->distance) * (m1->frame - m0->frame);
                point->time =
                    startTime + core::roundHalfEven(frame / frameRate * 1000.0) / core::kMSecsPerDay;
                timed = true;
                break;
            }
            if (!timed) {
                // A position past the last mapping is dropped, unless it is the final one, which
                // gets the whole clip duration.
                if (p != positionList.count() - 1) continue;
                point->time = startTime + core::roundHalfEven(totalMs) / core::kMSecsPerDay;
            }
        }
        gpxRawDataList->addPoint(point.release());
    }
}
