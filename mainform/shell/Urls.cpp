/*
 * Reads resources/defaults/urls.json once, on the first defaultUrl call, into a map from use to
 * address, and answers every later lookup from that map.
 */
#include "mainform/shell/Urls.h"

#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "core/MyLog.h"
#include "mainform/shell/Resources.h"

namespace mainform {

namespace {

std::map<std::string, std::string> readUrls() {
    std::map<std::string, std::string> urls;
    const std::string path = resourcesDir() + "/defaults/urls.json";
    try {
        std::ifstream in(path);
        if (!in) throw std::runtime_error("cannot open the file");
        const nlohmann::json doc = nlohmann::json::parse(in);
        for (const auto& [use, address] : doc.items()) {
            // Only string values are kept. A file that is missing or does not parse is logged and
            // leaves the map empty, so lookups then return empty.
            if (address.is_string()) urls[use] = address.get<std::string>();
        }
    } catch (const std::exception& e) {
        mlog::error("Web addresses " + path + ": " + e.what());
    }
    return urls;
}

}  // namespace

std::string defaultUrl(const std::string& use) {
    // A function-local static, so the file is read once per process even when that first read
    // fails.
    static const std::map<std::string, std::string> urls = readUrls();
    const auto it = urls.find(use);
    if (it != urls.end()) return it->second;
    mlog::error("No web address for " + use);
    return {};
}

}  // namespace mainform
