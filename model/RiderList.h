#pragma once
// The rider list section of the riders-and-devices file: TRiderList::save and
// TRiderList::read (declared with the rider model in model/Rider.h).
//
// Every text is written escaped. A value that cannot be converted on reading is
// logged and takes its default; read then reports the list as read in part.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ConfigUtils.h"
#include "model/Rider.h"

namespace model {

// Name written for a rider without a name.
inline constexpr const char* kNamelessRider = "Mister/Miss X";

// A section of a settings file that is written back exactly as it was read
// (e.g. the device list when only the riders are handled).
class TKeptSection : public TConfigFileSection {
public:
    // The lines of the element `name` (letter case ignored) of a file's text,
    // from its opening line to its closing line. Empty when the file has no
    // such element; none when it has more than one or when the element does not
    // stand on lines of its own.
    static std::optional<TKeptSection> fromFileText(std::string_view text, std::string_view name);

    void save(std::vector<std::string>& myFile, const TFormatSettings& myFormatSettings) override;

    std::vector<std::string> lines;
};

}  // namespace model
