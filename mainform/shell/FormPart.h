#pragma once
// Base of the parts of the main window: each later subsystem owns one part of the form
// (its operations, fields and controls), reached as form.<part>.

#include <string_view>

#include "mainform/shell/Hook.h"
#include "ui/Control.h"

class TPedalzonF;

namespace mainform {

class FormPart {
public:
    explicit FormPart(TPedalzonF& owner) : form(owner) {}
    virtual ~FormPart() = default;
    FormPart(const FormPart&) = delete;
    FormPart& operator=(const FormPart&) = delete;

    TPedalzonF& form;

    // Runs once after the form file is loaded: the part binds its controls by name.
    virtual void bindControls() {}

protected:
    // A control of the form by name and class; null when the form has none of that name
    // and class.
    template <class T>
    T* control(std::string_view name) const {
        return dynamic_cast<T*>(findControl(name));
    }

private:
    ui::Control* findControl(std::string_view name) const;
};

}  // namespace mainform
