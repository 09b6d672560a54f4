#include "mainform/FormPart.h"

#include "mainform/PedalzonF.h"

namespace mainform {

ui::Control* FormPart::findControl(std::string_view name) const { return form.findChild(name); }

}  // namespace mainform
