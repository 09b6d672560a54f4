#pragma once
// Names of files derived from another file's name (exports beside a ride file).

#include <string>
#include <string_view>

namespace ride {

// True when `text` ends with `ending`, compared ignoring ASCII letter case.
bool endsWithIgnoringCase(std::string_view text, std::string_view ending);

// `filename` with a trailing `extension` (compared ignoring ASCII letter case)
// replaced by `replacement`; a name without that ending gets `replacement`
// appended, so the result never names the source file itself.
std::string replaceTrailingExtension(const std::string& filename, std::string_view extension,
                                     std::string_view replacement);

}  // namespace ride
