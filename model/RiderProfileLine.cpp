// The cloud profile line, the workout-plan line and the rider lookup.
#include "model/RiderProfileLine.h"

#include "core/Crypt.h"
#include "core/FormatSettings.h"
#include "core/StringUtils.h"

namespace {

// Writes date and time, used for creation, details and plan times.
std::string dateTimeText(TDateTime value, const TFormatSettings& fs) {
    return TStringUtils::myDatetimeToStr(value, fs);
}

// Writes only shortDateFormat, so dateOfBirth carries no time of day.
std::string dateText(TDateTime value, const TFormatSettings& fs) {
    return core::formatDateTime(fs.shortDateFormat, value, fs);
}

// Forms "key=value|", for example "gender=f|". The value is not escaped here, so callers pass free
// text through profileLineText.
std::string item(std::string_view key, const std::string& value) {
    std::string out(key);
    out += '=';
    out += value;
    out += '|';
    return out;
}

// The value is the escaped device id, a backslash, then the in-use flag from BoolToStr.
std::string deviceItem(std::string_view key, const std::string& deviceID, bool inUse) {
    return item(key, model::profileLineText(deviceID) + "\\" + TStringUtils::BoolToStr(inUse));
}

void appendZones(std::string& line, const char* key, const TRiderZoneList* zones) {
    // A null zone list adds nothing. Keys are numbered from 0 within each list, for example "bpm0"
    // and "bpm1".
    if (!zones) return;
    int number = 0;
    for (const TRiderZone* zone : *zones) {
        std::string name = zone->name;
        for (char& c : name)
            if (c == '\\') c = '/';
        std::string value = model::profileLineText(name) + "\\";
        // Absolute bounds are used when either of them is at least 1. minAbs 120 and maxAbs 140
        // give "Zone\120\140". With both absolutes at 0, min 50 and max 60 give "Zone\50\60%".
        if (zone->minAbs >= 1 || zone->maxAbs >= 1)
            value += std::to_string(zone->minAbs) + "\\" + std::to_string(zone->maxAbs);
        else
            value += std::to_string(zone->min) + "\\" + std::to_string(zone->max) + "%";
        line += item(key + std::to_string(number++), value);
    }
}

}  // namespace

std::string model::profileLineText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '|')
            out += "&#124;";
        else
            out += c;
    }
    return out;
}

std::string TRider::getRiderInfo(const TFormatSettings& myFormatSettings) const {
    using model::profileLineText;
    using TStringUtils::BoolToStr;
    const TFormatSettings& fs = myFormatSettings;
    std::string line;
    line += item("name", profileLineText(name));
    // The e-mail goes through Crypt::encrypt with the profile key instead of profileLineText.
    line += item("email", Crypt::encrypt(email, Crypt::kProfileKey));

    // A device item is written only for a non-empty id. power2Device carries no in-use flag.
    if (!bpmDeviceID.empty()) line += deviceItem("bpmDevice", bpmDeviceID, bpmDevice);
    if (!rpmDeviceID.empty()) line += deviceItem("rpmDevice", rpmDeviceID, rpmDevice);
    if (!rpm2ndDeviceID.empty()) line += deviceItem("rpm2Device", rpm2ndDeviceID, rpm2ndDevice);
    if (!powerDeviceID.empty()) line += deviceItem("powerDevice", powerDeviceID, powerDevice);
    if (!power2ndDeviceID.empty()) line += item("power2Device", profileLineText(power2ndDeviceID));
    if (!trainerDeviceID.empty()) line += deviceItem("trainerDevice", trainerDeviceID, trainerDevice);

    line += item("gender", profileLineText(gender));
    if (achievementList) {
        // Each achievement adds three items keyed by its year, such as "meter" + year, using the
        // stored values without their *Add parts.
        for (const TRiderAchievement* a : *achievementList) {
            const std::string year = std::to_string(a->year);
            line += item("meter" + year, std::to_string(a->meter));
            line += item("duration" + year, std::to_string(a->duration));
            line += item("workouts" + year, std::to_string(a->workouts));
        }
    }
    line += item("useTrainingDataPlatform", std::to_string(useTrainingDataPlatform));
    line += item("downloadTrainingDataPlatform", std::to_string(downloadTrainingDataPlatform));
    line += item("creationDate", dateTimeText(creationDate, fs));
    line += item("typeStr", profileLineText(typeStr));
    line += item("levelStr", profileLineText(levelStr));
    line += item("distStr", profileLineText(distStr));
    line += item("best5sec", std::to_string(best5sec));
    line += item("best20sec", std::to_string(best20sec));
    line += item("best1min", std::to_string(best1min));
    line += item("best4min", std::to_string(best4min));
    line += item("best5min", std::to_string(best5min));
    line += item("best20min", std::to_string(best20min));
    line += item("autoLap", BoolToStr(autoLap));
    line += item("dateOfBirth", dateText(dateOfBirth, fs));
    line += item("controlConfig", BoolToStr(wattAdjustMode) + "/" + BoolToStr(wattAdjustScope));
    line += item("displayConfig", profileLineText(displayConfig));
    line += item("favorits", profileLineText(favorits));

    appendZones(line, "bpm", bpmZones.get());
    appendZones(line, "pwr", pwrZones.get());

    // Only the last details entry is sent. ftp, weight and height use ">" in place of "=", for
    // example "ftp>250|".
    if (riderDetailsList && riderDetailsList->count() > 0) {
        const TRiderDetails* last = riderDetailsList->last();
        line += item("detailsDate", dateTimeText(last->date, fs));
        line += item("maxBPM", std::to_string(last->maxBPM));
        line += "ftp>" + std::to_string(last->ftp) + "|";
        line += "weight>" + std::to_string(last->weight) + "|";
        line += "height>" + std::to_string(last->height) + "|";
    }
    return line;
}

std::string TRider::getWorkoutplanInfo(const TFormatSettings& myFormatSettings) const {
    using model::profileLineText;
    // Without a plan the line is empty.
    if (!riderPlan) return {};
    const TFormatSettings& fs = myFormatSettings;
    std::string line;
    line += item("workoutplan", profileLineText(riderPlan->plan));
    line += item("activatedAt", dateTimeText(riderPlan->activatedAt, fs));
    line += item("lastUpdate", dateTimeText(riderPlan->lastUpdate, fs));
    int number = 0;
    for (const TRiderPlanDoneEntry* entry : riderPlan->doneList) {
        // The entry fields are joined by ";" under entry0, entry1 and so on. profileLineText
        // escapes only "|", so a ";" inside a code or file name is written unchanged.
        line += item("entry" + std::to_string(number++),
                     profileLineText(entry->exerciseCode) + ";" + profileLineText(entry->exerciseFilename) +
                         ";" + dateTimeText(entry->doneAt, fs) + ";" + std::to_string(entry->planDuration) +
                         ";" + std::to_string(entry->doneDuration));
    }
    return line;
}

TRider* TRiderList::getRider(const std::string& riderID) const {
    // A linear search that returns the first rider with an equal id, or null.
    for (TRider* rider : *this)
        if (rider->riderID == riderID) return rider;
    return nullptr;
}
