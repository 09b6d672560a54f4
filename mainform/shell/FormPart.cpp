/*
 * Each form part looks up its controls by name through the form that owns it.
 */
#include "mainform/shell/FormPart.h"

#include "mainform/shell/PedalzonF.h"

namespace mainform {

ui::Control* FormPart::findControl(std::string_view name) const { return form.findChild(name); }

}  // namespace mainform
