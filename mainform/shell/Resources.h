#pragma once
// Where the program's run-time resources (forms, images, styles) are.

#include <string>

namespace mainform {

// The resources folder: $PEDALZON_RESOURCES when set, else "resources" next to the
// executable or one of its parent folders, else the source tree's folder. No trailing "/".
std::string resourcesDir();
// resourcesDir() + "/forms/" + name + ".json"
std::string formFile(const std::string& formName);

}  // namespace mainform
