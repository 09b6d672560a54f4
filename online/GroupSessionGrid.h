#pragma once
// The rows of the group grid as the session worker builds them from the session table:
// one row per shown participant, a separator row and a status row, five cells each (name,
// power, cadence, heart rate or distance, speed or pace). Plain data: the painters of the
// grid and of the race view read copies of them.

#include <cstdint>
#include <string>
#include <vector>

#include "model/RiderGrid.h"

struct TGroupGridRow {
    std::vector<TRiderGridCell> cells;
    // The row's `userStatus` (the status row and the separator keep 0).
    std::int32_t userStatus = 0;
};
using TGroupGridRows = std::vector<TGroupGridRow>;

// Colours of the grid (ARGB).
namespace groupgrid {
inline constexpr TAlphaColor kSilver = 0xFFC0C0C0;
inline constexpr TAlphaColor kLightGreen = 0xFF90EE90;
inline constexpr TAlphaColor kGreen = 0xFF00FF00;
inline constexpr TAlphaColor kWhite = 0xFFFFFFFF;
inline constexpr TAlphaColor kLightYellow = 0xFFFFFFE0;
inline constexpr TAlphaColor kLightCyan = 0xFFE0FFFF;
inline constexpr TAlphaColor kLightCoral = 0xFFF08080;
inline constexpr TAlphaColor kGrey = 0xFF909090;
inline constexpr TAlphaColor kSeparator = 0xFF707070;
inline constexpr TAlphaColor kSkyBlue = 0xFF87CEFA;
// A value cell in this colour takes the colour of its row's first cell.
inline constexpr TAlphaColor kRowColor = 9474192;
}  // namespace groupgrid
