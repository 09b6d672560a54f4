#pragma once
// Names of the files derived from a ride file name (TCX, GPX, FIT, ...).

#include <initializer_list>
#include <string>
#include <string_view>

// `filename` with its trailing source extension (the first of `sourceExtensions`
// that ends the name, any letter case) replaced by `extension`; a name that ends
// in none of them gets `extension` appended, so a derived file never takes the
// name of its source.
std::string exportFilename(const std::string& filename,
                           std::initializer_list<std::string_view> sourceExtensions,
                           std::string_view extension);
