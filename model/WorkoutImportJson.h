#pragma once
// JSON helpers of the workout readers: every value is read as its text.

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "core/FormatSettings.h"
#include "core/Numbers.h"

namespace workoutimport {

using Json = nlohmann::json;

inline std::string valueText(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return "";
    return v.dump();
}

inline bool has(const Json& obj, const char* key) { return obj.is_object() && obj.contains(key); }

// The text of a required key; throws when it is missing.
inline std::string text(const Json& obj, const char* key) {
    if (!has(obj, key)) throw std::runtime_error(std::string("missing value \"") + key + "\"");
    return valueText(obj.at(key));
}

inline const Json& member(const Json& obj, const char* key) {
    if (!has(obj, key)) throw std::runtime_error(std::string("missing value \"") + key + "\"");
    return obj.at(key);
}

// A number of the key ("." as decimal separator); throws when missing or not a number.
inline double number(const Json& obj, const char* key) {
    return core::strToFloat(text(obj, key), core::fileFormatSettings());
}

inline std::int32_t rounded(const Json& obj, const char* key) { return core::roundHalfEvenInt(number(obj, key)); }

}  // namespace workoutimport
