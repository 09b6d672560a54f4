#pragma once
// Comparison of program version texts ("2.3.48b"): parts between "." compared pairwise,
// as numbers where both have digits, with build letters when asked.

#include <string>

namespace core {

// True when `newer` is a newer version than `older`. Only the parts both texts have are
// compared: the first pair whose numbers differ decides; with compareBuildCharacter equal
// numbers ("48" and "48b") and parts without digits are compared as text.
bool isNewerVersion(const std::string& older, const std::string& newer, bool compareBuildCharacter);

// True when filename2Version equals filename1Version or is newer. The tags
// "<programVersion>" and "</programVersion>" (first of each) and surrounding blanks are
// ignored.
bool hasNewerOrEqualVersionX(const std::string& filename1Version, const std::string& filename2Version,
                             bool compareBuildCharacter);

}  // namespace core
