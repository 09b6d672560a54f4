/*
 * Derives an export file name by swapping a known source extension, matched in any ASCII letter
 * case, for the export one, or by appending it.
 */
#include "ride/ExportFilename.h"

namespace {

bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    if (suffix.empty() || suffix.size() > text.size()) return false;
    const std::string_view tail = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        unsigned char a = static_cast<unsigned char>(tail[i]);
        unsigned char b = static_cast<unsigned char>(suffix[i]);
        // Only 'A' to 'Z' are folded (plus 32 gives the lower case); every other byte must match
        // exactly.
        if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a + 32);
        if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b + 32);
        if (a != b) return false;
    }
    return true;
}

}  // namespace

std::string exportFilename(const std::string& filename,
                           std::initializer_list<std::string_view> sourceExtensions,
                           std::string_view extension) {
    // The first match wins: with {".fit", ".tcx"} and ".gpx", "Ride.TCX" becomes "Ride.gpx".
    for (std::string_view source : sourceExtensions) {
        if (endsWithIgnoringCase(filename, source))
            return filename.substr(0, filename.size() - source.size()) + std::string(extension);
    }
    return filename + std::string(extension);
}
