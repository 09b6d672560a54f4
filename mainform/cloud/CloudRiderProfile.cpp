// Reading a cloud profile row back into a rider: profile fields, body data, zones, the plan
// and the linked profiles' yearly achievements.

#include <charconv>
#include <memory>
#include <optional>

#include "core/Clock.h"
#include "core/ConfigUtils.h"
#include "core/Crypt.h"
#include "core/FormatSettings.h"
#include "core/StringUtilsDate.h"
#include "mainform/cloud/MyCloudHelper.h"
#include "model/Rider.h"

namespace {

// Trims spaces and accepts one leading '+', and the whole rest must parse as a 32-bit number. "
// +42 " gives 42, while "12a", "", "+" or a value out of range give none.
std::optional<std::int32_t> toInt(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    std::int32_t value = 0;
    const char* first = text.data();
    if (*first == '+') ++first;
    const auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The value of a key; none when the key is missing.
std::optional<std::string> valueOf(const TConfigList& list, std::string_view key) {
    // The first entry with the key wins, so later duplicates are ignored.
    for (const auto& entry : list)
        if (entry->key == key) return entry->value;
    return std::nullopt;
}

// Unlike intOf there is no trimming and no '+': " 5" or a value out of range keeps current.
std::int64_t int64Of(const TConfigList& list, std::string_view key, std::int64_t current) {
    const auto text = valueOf(list, key);
    if (!text) return current;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    return ec == std::errc() && end == text->data() + text->size() ? value : current;
}

// A missing key or text that toInt rejects returns current.
std::int32_t intOf(const TConfigList& list, std::string_view key, std::int32_t current) {
    const auto text = valueOf(list, key);
    if (!text) return current;
    return toInt(*text).value_or(current);
}

// A key that is present with an empty value yields "", not current.
std::string textOf(const TConfigList& list, std::string_view key, const std::string& current) {
    return valueOf(list, key).value_or(current);
}

// The number after a key prefix such as "ftp>" (keys written without "="); -1 when none.
std::int32_t prefixedNumber(const TConfigList& list, std::string_view prefix) {
    for (const auto& entry : list) {
        if (entry->key.size() <= prefix.size() || entry->key.compare(0, prefix.size(), prefix) != 0) continue;
        if (const auto n = toInt(std::string_view(entry->key).substr(prefix.size()))) return *n;
    }
    return -1;
}

// Keeps empty parts: "a;;b" gives {"a", "", "b"}, "" gives {""}, and a trailing separator adds a
// final empty part.
std::vector<std::string> split(const std::string& text, char at) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto next = text.find(at, start);
        parts.push_back(text.substr(start, next == std::string::npos ? std::string::npos : next - start));
        if (next == std::string::npos) return parts;
        start = next + 1;
    }
}

// A missing or empty first key leaves the existing zones untouched. Otherwise the list is cleared,
// and keys 0 to 6 are read until the first empty one. "Z2\60\75%" gives zone Z2 with min 60 and
// max 75 in percent. Without the '%' the numbers go to minAbs and maxAbs. Entries without three
// parts or with a bad number are skipped, and the list is created only for the first valid zone.
void readZones(const TConfigList& list, const char* prefix, std::unique_ptr<TRiderZoneList>& zones) {
    if (textOf(list, std::string(prefix) + "0", "").empty()) return;
    if (zones) zones->clear();
    for (int i = 0; i <= 6; ++i) {
        std::string value = textOf(list, prefix + std::to_string(i), "");
        if (value.empty()) break;
        const bool percent = value.back() == '%';
        if (percent) value.pop_back();
        const auto parts = split(value, '\\');
        if (parts.size() != 3) continue;
        const auto low = toInt(parts[1]);
        const auto high = toInt(parts[2]);
        if (!low || !high) continue;
        auto zone = std::make_unique<TRiderZone>();
        zone->name = parts[0];
        (percent ? zone->min : zone->minAbs) = *low;
        (percent ? zone->max : zone->maxAbs) = *high;
        if (!zones) zones = std::make_unique<TRiderZoneList>(true);
        zones->add(zone.release());
    }
}

}  // namespace

// Fields missing from the profile text keep the rider's values. Body data is added as a dated
// entry only when it changed. The plan is replaced only by a newer one.
void TMyCloudHelper::updateFromRiderInfo(TRider* rider, const std::string& riderInfo,
                                         const std::string& workoutplanInfo, const TFormatSettings& fs,
                                         const std::string& lastSync, bool initialCreate) {
    if (!rider) return;
    TConfigList list;
    list.readFromString(riderInfo);
    rider->lastSync = lastSync;
    rider->updateDisplay = true;

    // The name is taken only when a rider is first created from the cloud.
    if (initialCreate) rider->name = textOf(list, "name", rider->name);
    // A profile without an e-mail keeps the rider's.
    if (const auto email = valueOf(list, "email"); email && !email->empty())
        rider->email = Crypt::decrypt(*email, Crypt::kProfileKey);
    rider->gender = textOf(list, "gender", rider->gender);
    rider->useTrainingDataPlatform = int64Of(list, "useTrainingDataPlatform", rider->useTrainingDataPlatform);
    rider->downloadTrainingDataPlatform = int64Of(list, "downloadTrainingDataPlatform", rider->downloadTrainingDataPlatform);
    rider->typeStr = textOf(list, "typeStr", rider->typeStr);
    rider->levelStr = textOf(list, "levelStr", rider->levelStr);
    rider->distStr = textOf(list, "distStr", rider->distStr);
    rider->best5sec = intOf(list, "best5sec", rider->best5sec);
    rider->best20sec = intOf(list, "best20sec", rider->best20sec);
    rider->best1min = intOf(list, "best1min", rider->best1min);
    rider->best4min = intOf(list, "best4min", rider->best4min);
    rider->best5min = intOf(list, "best5min", rider->best5min);
    rider->best20min = intOf(list, "best20min", rider->best20min);
    rider->autoLap = list.getBooleanValue("autoLap", rider->autoLap);
    // Only a non-empty date is parsed with the given format; a parse exception keeps the old date.
    if (const auto birth = valueOf(list, "dateOfBirth"); birth && !birth->empty()) {
        try {
            rider->dateOfBirth = list.getDateValue("dateOfBirth", rider->dateOfBirth, fs);
        } catch (const std::exception&) {
            // An unreadable date keeps the rider's.
        }
    }
    rider->displayConfig = textOf(list, "displayConfig", rider->displayConfig);
    rider->favorits = textOf(list, "favorits", rider->favorits);
    // "true/false" sets wattAdjustMode on and wattAdjustScope off. Any other number of parts
    // leaves both unchanged.
    if (const auto control = valueOf(list, "controlConfig")) {
        const auto parts = split(*control, '/');
        if (parts.size() == 2) {
            rider->wattAdjustMode = parts[0] == "true";
            rider->wattAdjustScope = parts[1] == "true";
        }
    }

    // Body data: a new dated entry when any value differs from the one valid now.
    const std::int32_t maxBPM = intOf(list, "maxBPM", -1);
    // Absent keys give -1, and the stored entry keeps those -1 values. A current ftp of 250 and
    // "ftp>260" in the profile add an entry dated now.
    const std::int32_t ftp = prefixedNumber(list, "ftp>");
    const std::int32_t weight = prefixedNumber(list, "weight>");
    const std::int32_t height = prefixedNumber(list, "height>");
    if (maxBPM > 0 || ftp > 0 || weight > 0 || height > 0) {
        if (!rider->riderDetailsList) rider->riderDetailsList = std::make_unique<TRiderDetailsList>(true);
        const TDateTime now = core::Clock::now();
        // No entry valid now counts as a change.
        const TRiderDetails* current = rider->getRiderDetails(now);
        if (!current || current->maxBPM != maxBPM || current->ftp != ftp || current->weight != weight ||
            current->height != height) {
            auto details = std::make_unique<TRiderDetails>();
            details->date = now;
            details->maxBPM = maxBPM;
            details->ftp = ftp;
            details->weight = weight;
            details->height = height;
            rider->riderDetailsList->add(details.release());
        }
    }

    readZones(list, "bpm", rider->bpmZones);
    readZones(list, "pwr", rider->pwrZones);

    if (workoutplanInfo.empty()) return;
    TConfigList plan;
    plan.readFromString(workoutplanInfo);
    // Empty or unparsable text gives 0.
    auto dateTime = [&](const std::string& text) -> TDateTime {
        TDateTime value = 0;
        return !text.empty() && core::tryStrToDateTime(text, fs, value) ? value : 0;
    };
    const TDateTime planUpdate = dateTime(textOf(plan, "lastUpdate", ""));
    // An equal date keeps the current plan. A missing lastUpdate gives 0, which doesn't replace a
    // plan dated later.
    if (rider->riderPlan && planUpdate <= rider->riderPlan->lastUpdate) return;
    auto next = std::make_unique<TRiderPlan>();
    next->riderID = rider->riderID;
    next->plan = textOf(plan, "workoutplan", "");
    // The rider's current plan name follows the new plan.
    rider->currentPlan = next->plan;
    next->activatedAt = dateTime(textOf(plan, "activatedAt", ""));
    next->lastUpdate = planUpdate;
    // Reads entry0, entry1 and so on up to the first missing key. "X;f;;1800;1200" gives planned
    // 1800, done 1200 and doneAt 0. Entries without five parts or with bad numbers are skipped,
    // and the loop goes on.
    for (int i = 0;; ++i) {
        const std::string entry = textOf(plan, "entry" + std::to_string(i), "");
        if (entry.empty()) break;
        const auto parts = split(entry, ';');
        if (parts.size() != 5) continue;
        const auto planned = toInt(parts[3]);
        const auto done = toInt(parts[4]);
        if (!planned || !done) continue;
        auto doneEntry = std::make_unique<TRiderPlanDoneEntry>();
        doneEntry->exerciseCode = parts[0];
        doneEntry->exerciseFilename = parts[1];
        doneEntry->doneAt = dateTime(parts[2]);
        doneEntry->planDuration = *planned;
        doneEntry->doneDuration = *done;
        next->doneList.add(doneEntry.release());
    }
    rider->riderPlan = std::move(next);
}

// Nothing happens before 2022. For each year from 2022 to now, keys such as "workouts2023" are
// read. A year counts only when workouts, duration and meters are all positive. The values are
// added to the Add fields of the entry getRiderAchievement returns for that year.
void TMyCloudHelper::addRiderAchievement(TRider* rider, const std::string& riderInfo) {
    if (!rider) return;
    int thisYear = 0, month = 0, day = 0;
    core::decodeDate(core::Clock::now(), thisYear, month, day);
    if (thisYear <= 2021) return;
    TConfigList list;
    list.readFromString(riderInfo);
    if (!rider->achievementList) rider->achievementList = std::make_unique<TRiderAchievementList>(true);
    for (int year = 2022; year <= thisYear; ++year) {
        const std::string y = std::to_string(year);
        const std::int32_t workouts = intOf(list, "workouts" + y, 0);
        const std::int32_t duration = intOf(list, "duration" + y, 0);
        const std::int32_t meter = intOf(list, "meter" + y, 0);
        if (workouts <= 0 || duration <= 0 || meter <= 0) continue;
        TRiderAchievement* a = rider->achievementList->getRiderAchievement(year);
        a->workoutsAdd += workouts;
        a->durationAdd += duration;
        a->meterAdd += meter;
    }
}
