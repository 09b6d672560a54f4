#pragma once
// Threshold values and training zones imported from a training platform, and
// their one-line form kept in the riders file. The readers that fill them are
// members of TRider (model/Rider.h) and live in PlatformZones.cpp.

#include <cstdint>
#include <memory>
#include <string>

#include "core/StringLists.h"

// One imported zone: its upper bound in the list's unit and its name.
class TPlatformZone {
public:
    TPlatformZone() = default;
    // `max` is read as an integer (optional sign, digits); a negative value
    // becomes `maxReplacement` (the open top zone). A text that is no integer
    // throws EConvertError.
    TPlatformZone(const std::string& name, const std::string& max, std::int32_t maxReplacement);

    std::int32_t max = 0;
    std::string name;
};

// Zones in the order the platform delivers them; owns its zones.
class TPlatformZoneList : public core::ObjectList<TPlatformZone> {
public:
    TPlatformZoneList() : core::ObjectList<TPlatformZone>(true) {}
    explicit TPlatformZoneList(std::string psource)
        : core::ObjectList<TPlatformZone>(true), source(std::move(psource)) {}

    // Appends a zone made as TPlatformZone(name, max, maxReplacement).
    void addZone(const std::string& name, const std::string& max, std::int32_t maxReplacement);

    std::string source;  // sport or time stamp of the platform the zones belong to
};

class TPlatformZones {
public:
    // Replacement values of the open top zone.
    static constexpr std::int32_t kBpmReplacement = 250;
    static constexpr std::int32_t kWattReplacement = 9999;
    static constexpr std::int32_t kPaceReplacement = 0;

    // source|ftp|maxBPM|wattSource/name?max/...|bpmSource/name?max/...
    std::string toStr() const;

    std::string source;                               // the platform
    std::int32_t ftp = 0;                             // watts; for runners seconds per kilometre
    std::int32_t maxBPM = 0;                          // maximum heart rate
    std::unique_ptr<TPlatformZoneList> bpmZoneList;   // beats per minute
    std::unique_ptr<TPlatformZoneList> wattZoneList;  // watts, for runners seconds per kilometre
};

namespace model {
// The fixed source text of the records the Intervals reader makes.
inline constexpr const char* kIntervalsZonesSource = "Intervals.icu";
}  // namespace model
