#pragma once
// The editor selector: an in-window dialog that asks how a new workout is to be built
// (per cent of threshold, absolute values, slopes, a mix or heart rate) before the editor
// creates it; it can also send the user to the workout list or back to the start page.

#include <string>

#include "ui/Bitmap.h"
#include "ui/Control.h"

// What the dialog needs of the main window.
class TEditorSelectorHost {
public:
    virtual ~TEditorSelectorHost() = default;
    // The main window's control tree (switches, background cover, New button).
    virtual ui::Control& root() = 0;
    virtual void createNewExerciseX(bool thisRatioExercise, bool bpmERG, bool simMode, ui::Control* sender) = 0;
    virtual void showPanel(const std::string& panelName) = 0;
    virtual void tabControlChange() = 0;
    virtual void selectHome() = 0;
    virtual void tiWizardClick() = 0;
    // The question text as the question panel shows it.
    virtual std::string improvedText(const std::string& text) = 0;
    virtual ui::BitmapPtr gridBitmap(const std::string& name) = 0;
};

class TFEditorSelector : public ui::Form {
public:
    // Loads the form file from the resources folder (or the given file).
    explicit TFEditorSelector(const std::string& formFile);

    TEditorSelectorHost* mainForm = nullptr;
    bool isBike = true;
    bool ratioExercise = true;
    std::string sportType;

    ui::Control* pEditorSelector = nullptr;
    ui::Memo* mEditorQuestion = nullptr;
    ui::Control* btEditorERG = nullptr;
    ui::Control* lEditorERG = nullptr;
    ui::Control* btEditorSIM = nullptr;
    ui::Control* lEditorSIM = nullptr;
    ui::Control* btEditorMixed = nullptr;
    ui::Control* lEditorMixed = nullptr;
    ui::Control* btEditorBPM = nullptr;
    ui::Control* lEditorBPM = nullptr;
    ui::Button* rbERG_Ratio = nullptr;
    ui::Button* rbERG_Watt = nullptr;
    ui::Control* btEditorSelectorToChange = nullptr;
    ui::Control* btEditorSelectorCancel = nullptr;

    void prepare(const std::string& sportType);
    void translate();
    void myResizeTab(float tabWidth, float tabHeight);

    void btEditorERGClick(ui::Control* sender);
    void btEditorSIMClick(ui::Control* sender);
    void btEditorMixedClick(ui::Control* sender);
    void btEditorBPMClick(ui::Control* sender);
    void btEditorSelectorToChangeClick(ui::Control* sender);
    void btEditorSelectorCancelClick(ui::Control* sender);
    void rbERG_RatioClick(ui::Control* sender);
    void rbERG_WattClick(ui::Control* sender);

private:
    void hideDialog();
    // Creates the workout and sets the editor's ERG/SIM switch and unit button
    // (-1 leaves a switch as it is).
    void choose(bool ratio, bool bpmErg, bool simMode, int showErgSim, int showUnitButton);
};
