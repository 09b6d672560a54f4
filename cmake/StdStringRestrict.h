// Forced into every C++ file of a Release build by GCC 12 only (see CMakeLists.txt).
// GCC 12 reports std::string's own copy in char_traits.h as an overlapping copy (-Wrestrict)
// when a short text is assigned or inserted at -O2/-O3: a false positive of that version, fixed in
// GCC 13. The pragma covers only the lines of <string> read here, so a real overlapping copy in
// our code still warns.
#pragma once
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#include <string>
#pragma GCC diagnostic pop
