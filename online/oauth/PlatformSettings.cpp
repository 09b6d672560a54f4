/*
 * Builds the platform logins' settings from a JSON defaults file, each value overridden from the
 * configuration list, and answers lookups by key with empty text for keys it does not hold.
 */
#include "online/oauth/PlatformSettings.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/ConfigUtils.h"
#include "core/MyLog.h"

namespace online::oauth {

PlatformSettings PlatformSettings::load(const std::string& defaultsFile, const TConfigList* settings) {
    // Only keys present in the defaults file are looked up in the settings; a key held only by the
    // settings never enters the map.
    std::map<std::string, std::string> values = readDefaults(defaultsFile);
    if (settings) {
        for (auto& [key, value] : values) value = settings->getStringValue(key, value, true);
    }
    return PlatformSettings(std::move(values));
}

std::map<std::string, std::string> PlatformSettings::readDefaults(const std::string& file) {
    std::map<std::string, std::string> values;
    try {
        std::ifstream in(file);
        // Open and parse failures both land in the catch below, so an unreadable or malformed file
        // yields an empty map and one error log line.
        if (!in) throw std::runtime_error("cannot open the file");
        const nlohmann::json doc = nlohmann::json::parse(in);
        for (const auto& [key, value] : doc.items())
            if (value.is_string()) values[key] = value.get<std::string>();
    } catch (const std::exception& e) {
        mlog::error("Platform settings " + file + ": " + e.what());
    }
    return values;
}

std::string PlatformSettings::value(const std::string& key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second;
}

void PlatformSettings::set(const std::string& key, const std::string& value) { values_[key] = value; }

std::string PlatformSettings::host(const std::string& key) const {
    std::string h = value(key);
    while (!h.empty() && h.back() == '/') h.pop_back();
    return h;
}

std::string PlatformSettings::redirectSite() const {
    const std::string site = value("RedirectSite");
    // Logged on each call that finds it empty, not once.
    if (site.empty()) mlog::info("RedirectSite not set");
    return site;
}

std::string PlatformSettings::stravaRedirectSite() const { return value("RedirectSiteStrava2"); }

}  // namespace online::oauth
