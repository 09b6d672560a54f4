#pragma once
// Builds control trees from form files (JSON) and binds form members by name.
//
// Form file:
//   { "name": "TStatusF", "caption": "Pedalzon - Start", "clientWidth": 418, "clientHeight": 49,
//     "properties": { "borderStyle": "none" },
//     "controls": [
//       { "name": "rBackground", "kind": "rectangle", "parent": "TStatusF",
//         "rect": [0, 0, 418, 49], "style": "", "properties": { "fill": "#FF000000" } } ] }
// Controls come in creation order (later ones in front); "parent" names the form or a
// control listed before. "rect" is x, y, width, height in logical units.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ui/Control.h"

namespace ui {

// Any problem of a form file or a binding; the message names the file and the control.
class FormLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class FormLoader {
public:
    // Creates a control of a kind name ("label", "button", ...), or nothing.
    using Factory = std::function<Control*(const std::string& name)>;

    // Builds the controls of the file into an existing form (form classes derive from
    // ui::Form and call this in their constructor). Throws FormLoadError.
    static void loadInto(Form& form, const std::string& path);
    static void loadIntoFromText(Form& form, std::string_view jsonText, const std::string& origin);
    // A new plain form from a file.
    static std::unique_ptr<Form> load(const std::string& path);

    // Adds or replaces a kind (for controls defined above this layer).
    static void registerKind(const std::string& kindName, Factory factory);
    // The file of a form in the resources folder: <resources>/forms/<formName>.json.
    static std::string formPath(const std::string& resourcesDir, const std::string& formName);
};

// Finds a control of the tree by name and kind; throws FormLoadError naming the control when
// it is missing or of another class.
template <class T>
T* bindControl(Control& root, std::string_view controlName) {
    Control* c = root.name == controlName ? &root : root.findChild(controlName);
    if (!c) throw FormLoadError("Control not found in form " + root.name + ": " + std::string(controlName));
    T* typed = dynamic_cast<T*>(c);
    if (!typed)
        throw FormLoadError("Control " + std::string(controlName) + " of form " + root.name +
                            " is not of the expected class (" + kindName(c->kind()) + ")");
    return typed;
}

// Binds members in a row: Binder(form)(lTitle, "lTitle")(btOk, "btOk");
class Binder {
public:
    explicit Binder(Control& root) : root_(root) {}
    template <class T>
    Binder& operator()(T*& member, std::string_view controlName) {
        member = bindControl<T>(root_, controlName);
        return *this;
    }

private:
    Control& root_;
};

}  // namespace ui
