// The editor selector in the main window: opening it over the dimmed background and
// what its choices ask of the window.

#include "core/MyLog.h"
#include "forms/EditorSelector.h"
#include "mainform/editor/WorkoutEditor.h"
#include "mainform/shell/MyMenuItemList.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"

namespace {

// Creates the editor selector form once, on the first call to showEditorSelector, together with an
// adapter host that passes the selector's requests on to the main window. New exercises go to the
// workout editor, panel names are looked up among the window's children, and the home and wizard
// actions go to the settings help part. Texts and grid bitmaps come from the main window. Each
// call then prepares the selector for the current sport, sizes it to the window in unscaled units,
// translates it, moves its panel onto the dimmed background and brings it to the front.
class EditorSelectorHost : public TEditorSelectorHost {
public:
    explicit EditorSelectorHost(TPedalzonF& form) : form_(form) {}
    ui::Control& root() override { return form_; }
    void createNewExerciseX(bool ratio, bool bpmErg, bool simMode, ui::Control* sender) override {
        form_.workoutEditor.createNewExerciseX(ratio, bpmErg, simMode, sender);
    }
    void showPanel(const std::string& name) override {
        // A panel name that the window does not know does nothing.
        if (ui::Control* panel = form_.findChild(name)) form_.showPanel(panel);
    }
    void tabControlChange() override { form_.tabControlChange(nullptr); }
    void selectHome() override { form_.settingsHelp.selectHome(); }
    void tiWizardClick() override { form_.settingsHelp.tiWizardClick(form_.findChild("tiWizard")); }
    std::string improvedText(const std::string& text) override { return TPedalzonF::getImprovedText2(text); }
    ui::BitmapPtr gridBitmap(const std::string& name) override { return form_.getFNCBitmap(name); }

private:
    TPedalzonF& form_;
};

}  // namespace

void WorkoutEditor::showEditorSelector() {
    if (!editorSelectorForm) {
        // The selector gets only a raw pointer to the host, so the host is kept in a member next
        // to the form.
        editorSelectorHost = std::make_shared<EditorSelectorHost>(form);
        editorSelectorForm = std::make_shared<TFEditorSelector>(mainform::formFile("FEditorSelector"));
        editorSelectorForm->mainForm = editorSelectorHost.get();
        editorSelectorForm->ratioExercise = true;
        // The panel stays hidden until the end of the call, after it has been prepared, sized and
        // reparented.
        if (editorSelectorForm->pEditorSelector) editorSelectorForm->pEditorSelector->visible = false;
        if (form.layout) ui::Form::embedForm(form.layout, editorSelectorForm.get());
    }
    TFEditorSelector& selector = *editorSelectorForm;
    selector.prepare(form.sportType);
    // For example, a window 1200 wide with a layout scale of 1.5 sizes the tab to 800; a zero or
    // negative scale counts as 1.
    const ui::SizeF scale = form.layout ? form.layout->scale() : ui::SizeF{1, 1};
    selector.myResizeTab(form.width / (scale.width > 0 ? scale.width : 1),
                         form.height / (scale.height > 0 ? scale.height : 1));
    selector.translate();
    ui::Control* background = form.rBackground;
    // Without a background, the panel stays where embedForm put it.
    if (background && selector.pEditorSelector) selector.pEditorSelector->setParent(background);
    form.displayBackground();
    if (selector.pEditorSelector) {
        selector.pEditorSelector->visible = true;
        selector.pEditorSelector->bringToFront();
    }
    mlog::info("showEditorSelector: done");
}
