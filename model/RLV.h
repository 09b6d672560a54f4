#pragma once
// Real-video course description: a filmed ride whose frames are tied to
// positions along a route, read from its XML lines into raw course points.

#include <cstdint>
#include <string>
#include <vector>

#include "core/StringLists.h"

class TGPXRawList;

class TRLVAltitude {
public:
    std::int32_t distance = 0;  // metres from the start
    double height = 0;
    std::string heightStr;
};

class TRLVMapping {
public:
    std::int32_t distance = 0;  // metres
    std::int32_t frame = 0;
};

class TRLVPosition {
public:
    std::int32_t distance = 0;  // metres
    double lat = 0;
    double lon = 0;
    std::string latStr;
    std::string lonStr;
};

using TRLVAltitudeList = core::ObjectList<TRLVAltitude>;
using TRLVMappingList = core::ObjectList<TRLVMapping>;
using TRLVPositionList = core::ObjectList<TRLVPosition>;

class TRLVContent {
public:
    // Reads the description from its lines and appends the derived raw points
    // to `gpxRawDataList` (may be null). `language` chooses the title and
    // description attribute. A missing or malformed number throws EConvertError.
    // A description that gives no usable time (a frame rate of 0 or less, two
    // neighbouring mapping entries at one distance) throws EConvertError too.
    TRLVContent(const std::vector<std::string>& xml, const std::string& language,
                TGPXRawList* gpxRawDataList);

    double frameRate = 0;
    double minLat = 90;
    double maxLat = -90;
    double minLon = 180;
    double maxLon = -180;
    std::int32_t startFrame = 0;
    std::int32_t endFrame = 0;
    std::string videoFilePath;
    std::string title;
    std::string description;
    TRLVAltitudeList altitudeList;
    TRLVMappingList mappingList;
    TRLVPositionList positionList;
};
