#pragma once
// The web addresses the program opens, by use ("contact", ...): our own defaults in
// resources/defaults/urls.json; a translation of the address's text id overrides them.

#include <string>

namespace mainform {

// The default address for a use; empty (logged) when there is none.
std::string defaultUrl(const std::string& use);

}  // namespace mainform
