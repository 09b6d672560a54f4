// The maps-key field: the map provider and key, and the support commands typed into it.

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/Crypt.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "mainform/settings/SettingsSave.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "model/PlatformTokens.h"
#include "model/Rider.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLETrainer.h"

namespace mainform::settings {

namespace {

std::string lower(std::string text) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// A search backwards that starts at position 0 can only match at the start.
bool startsWith(const std::string& text, const char* word) { return text.rfind(word, 0) == 0; }

// Empty parts are kept. For example, "a//b" gives "a", "" and "b", and text without '/' gives one
// part.
std::vector<std::string> slashParts(const std::string& text) {
    std::vector<std::string> parts;
    std::string::size_type from = 0;
    while (true) {
        const auto at = text.find('/', from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return parts;
        from = at + 1;
    }
}

// A part made of digits only that fits an integer; nothing otherwise.
std::optional<std::int32_t> digitsValue(const std::string& part) {
    // Signs, spaces and empty parts are refused here; tryStrToInt then refuses values that do not
    // fit.
    if (part.empty() || !std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    std::int32_t value = 0;
    if (!core::tryStrToInt(part, value)) return std::nullopt;
    return value;
}

struct PlatformReset {
    const char* word;
    ETokenPlatform platform;
    bool zones;  // the downloaded zones text goes too
};

// Commands are matched as substrings in this order. Without "all", only the first matching entry
// is reset.
constexpr PlatformReset kPlatformResets[] = {
    {"strava", ETokenPlatform::Strava, false},
    {"trainerday", ETokenPlatform::TrainerDay, true},
    {"tredict", ETokenPlatform::Tredict, true},
    {"athletica", ETokenPlatform::Athletica, true},
    {"pushing", ETokenPlatform::PushingLimits, true},
    {"trainingpeaks", ETokenPlatform::TP, true},
    {"2peak", ETokenPlatform::TwoPeak, true},
    {"finalsurge", ETokenPlatform::FinalSurge, true},
    {"suunto", ETokenPlatform::Suunto, false},
    {"runalyze", ETokenPlatform::Runalyze, false},
    {"speedville", ETokenPlatform::SpeedVille, true},
    {"todaysplan", ETokenPlatform::TodaysPlan, true},
    {"polar", ETokenPlatform::Polar, false},
    {"garmin", ETokenPlatform::Garmin, false},
    {"intervals", ETokenPlatform::Intervals, true},
    {"wahoo", ETokenPlatform::Wahoo, false},
    {"coros", ETokenPlatform::Coros, false},
    {"humango", ETokenPlatform::Humango, true},
    {"xert", ETokenPlatform::Xert, true},
    {"mapmytracks", ETokenPlatform::MapMyTracks, false},
};

void showStoredKey(TPedalzonF& form, ui::Control* field) {
    setTextOf(field, form.configList.getStringValue("GMapsKey", ""));
}

void saveRiders(TPedalzonF& form) {
    if (form.riderList) form.riderList->changedPlatformToken = true;
    form.connections.btConnectionsSaveClick(nullptr);
}

void resetPlatform(TPedalzonF& form, const PlatformReset& reset) {
    if (!form.riderList) return;
    const TPlatformTokenInfo& info = platformTokenInfo(reset.platform);
    // Ten minutes in the past, as a fraction of a day (600 / 86400), so the token counts as
    // expired.
    const TDateTime past = core::Clock::now() - 600.0 / 86400.0;
    for (TRider* rider : *form.riderList) {
        if (!rider) continue;
        {
            // The braces limit the object that tokens() returns to the token changes.
            auto tokens = rider->tokens();
            (*tokens).*info.refreshToken = std::string();
            (*tokens).*info.bearer = std::string();
            if (info.extraId) (*tokens).*info.extraId = std::string();
            (*tokens).*info.lifetime = past;
        }
        if (reset.zones) rider->platformZonesStr.clear();
    }
}

}  // namespace

void switchSensorTestMode(bool on) {
    if (!on) {
        TBluetoothLEPowerDecoder::testMode = false;
        trainerTestMode = false;
        return;
    }
    TBluetoothLEPowerDecoder::testMode = true;
    trainerTestMode = true;
}

void eConfigGMapsKeyExit(TPedalzonF& form, ui::Control* sender) {
    ui::Control* field = sender ? sender : form.findChild("eConfigGMapsKey");
    const std::string fieldText = textOf(field);
    const std::string text = lower(fieldText);

    if (form.finishedFormActivated) {
        if (startsWith(text, kTestOffWord)) {
            switchSensorTestMode(false);
            mlog::info("Deactivate BluetoothLEPower.testMode");
            setTextOf(field, "");
            return;
        }
        if (startsWith(text, kTestOnWord)) {
            switchSensorTestMode(true);
            // Example: the on-word followed by "/200/x/90/5" sets base watt 200, keeps the watt
            // spread, and sets base RPM 90 and RPM spread 5.
            const std::vector<std::string> parts = slashParts(text);
            std::atomic<std::int32_t>* targets[] = {&TBluetoothLEPowerDecoder::testBaseWatt,
                                                    &TBluetoothLEPowerDecoder::testWattSpread,
                                                    &TBluetoothLEPowerDecoder::testBaseRPM,
                                                    &TBluetoothLEPowerDecoder::testRPMSpread};
            // Missing or non-numeric parts keep the old test value.
            for (std::size_t i = 0; i < 4 && i + 1 < parts.size(); ++i) {
                if (const auto value = digitsValue(parts[i + 1])) *targets[i] = *value;
            }
            mlog::info("Activate/change BluetoothLEPower.testMode " + fieldText);
            // Each command puts the stored key back into the field, so the command text never
            // becomes the map key.
            showStoredKey(form, field);
            return;
        }
        if (startsWith(text, kTestSettingsWord)) {
            form.initTestValues(fieldText);
            showStoredKey(form, field);
            if (sender) form.settingsHelp.configSaveEnabled(1);
            return;
        }
        // Unlike the test words, this one may appear anywhere in the text.
        if (text.find(kCloudIdResetWord) != std::string::npos) {
            showStoredKey(form, field);
            if (form.riderList) {
                for (TRider* rider : *form.riderList)
                    if (rider) rider->dbID.clear();
            }
            mlog::info("Reset cloud ids of all riders");
            saveRiders(form);
            return;
        }
        // With "all", every platform is reset and the riders are saved once after the loop.
        const bool all = text == "all";
        for (const PlatformReset& reset : kPlatformResets) {
            if (!all && text.find(reset.word) == std::string::npos) continue;
            showStoredKey(form, field);
            resetPlatform(form, reset);
            mlog::info(std::string("Reset platform login: ") + platformTokenInfo(reset.platform).platformName);
            if (!all) {
                saveRiders(form);
                return;
            }
        }
        if (all) {
            saveRiders(form);
            return;
        }
    }

    // The map provider and key.
    if (sender) form.settingsHelp.configSaveEnabled(1);
    // Reached when the form is not yet activated or when no command matched. The text is then
    // taken as a provider word or a key.
    const std::string key = trimmed(fieldText);
    if (key.empty()) return;
    const std::string word = lower(key);
    RideDisplay& rd = form.rideDisplay;
    // When the provider chooser does not handle the field, "osm" selects the open map and anything
    // else selects the other provider.
    if (!form.settingsHelp.chooseMapProvider(field)) {
        rd.allowOSMap = word == "osm";
        rd.allowGMap = !rd.allowOSMap;
    }
    // Only the two provider words are logged as typed; any other text is masked as a secret.
    const std::string shown = word == "osm" || word == "googlemaps" ? fieldText : core::maskSecret(fieldText);
    mlog::info("Choose Map implementation: " + shown + " " + (rd.allowOSMap ? "true" : "false") + "/" +
               (rd.allowGMap ? "true" : "false"));
}

}  // namespace mainform::settings
