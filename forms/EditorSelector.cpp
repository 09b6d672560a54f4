/*
 * Fills, lays out and answers an in-window dialog that asks how a new workout is to be built. The
 * constructor loads the form file, binds the named controls and wires each click to a handler.
 * prepare must run before translate and myResizeTab, because it sets the sport and which of the
 * four choices show, and both later steps read that state (isBike, the BPM label's visibility). A
 * choice click hides the dialog and its background cover, then asks the host window to create the
 * workout and to show or hide the editor's ERG/SIM switch and unit button. The two toggles only
 * change ratioExercise and their check images, which the bike choices pass on.
 */
#include "forms/EditorSelector.h"

#include <algorithm>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "ui/FormLoader.h"

namespace {

// Translated texts mark line breaks with '|'; each one becomes a newline, so "a|b" gives "a\nb".
std::string bars(std::string text) {
    std::replace(text.begin(), text.end(), '|', '\n');
    return text;
}

// Fetches the translation for an id, passing the English text along, and turns its bars into line
// breaks.
std::string tr(int id, const char* text) { return bars(translation::get(id, text)); }

// Only text controls get the text; a null control or one of another kind is left alone.
void setTextOf(ui::Control* c, const std::string& text) {
    if (auto* t = dynamic_cast<ui::TextControl*>(c)) t->setText(text);
}

// A null control is skipped, so a control the form file lacks does not stop the caller.
void setShown(ui::Control* c, bool on) {
    if (c) c->visible = on;
}

// These sports get just two choices (ERG and SIM); every other sport name, an unknown one
// included, counts as a bike and gets all four.
bool twoChoiceSport(const std::string& sport) {
    return sport == "Run" || sport == "Swim" || sport == "Kayak" || sport == "Rower" || sport == "Ski";
}

// Shared by the bike toggles' hints and by the third branch of translate, each under its own
// translation id.
const char* const kRatioHint =
    "In the user profile you have entered your FTP (Functional Threshold Power) in Watt,|and in the editor the load "
    "is controlled as a percentage";
const char* const kWattHint = "You enter the resistance in Watt in the editor,|but the workout only fits for you.";

// Question, first button, gap between rows and top margin of the four-choice layout.
struct RowSizes {
    float question, button, gap, margin;
};
// The first band that matches wins: a 750 high tab gives question 80, button 50, gap 25, margin
// 10; 500 or less gives the smallest set.
RowSizes rowSizesFor(float tabHeight) {
    if (tabHeight > 900) return {80, 60, 30, 15};
    if (tabHeight > 800) return {80, 60, 25, 15};
    if (tabHeight > 700) return {80, 50, 25, 10};
    if (tabHeight > 600) return {75, 50, 20, 10};
    if (tabHeight > 500) return {70, 50, 15, 10};
    return {60, 40, 10, 10};
}

}  // namespace

TFEditorSelector::TFEditorSelector(const std::string& formFile) : ui::Form("TFEditorSelector") {
    ui::FormLoader::loadInto(*this, formFile);
    ui::Binder(*this)(pEditorSelector, "pEditorSelector")(mEditorQuestion, "mEditorQuestion")(
        btEditorERG, "btEditorERG")(lEditorERG, "lEditorERG")(btEditorSIM, "btEditorSIM")(lEditorSIM, "lEditorSIM")(
        btEditorMixed, "btEditorMixed")(lEditorMixed, "lEditorMixed")(btEditorBPM, "btEditorBPM")(
        lEditorBPM, "lEditorBPM")(rbERG_Ratio, "rbERG_Ratio")(rbERG_Watt, "rbERG_Watt")(
        btEditorSelectorToChange, "btEditorSelectorToChange")(btEditorSelectorCancel, "btEditorSelectorCancel");
    // Wires a control's click to a member handler of this form; the lambda keeps the raw form
    // pointer, so the form must outlive its controls' handlers. A null control gets no handler.
    const auto bind = [](ui::Control* c, void (TFEditorSelector::*handler)(ui::Control*), TFEditorSelector* self) {
        if (c) c->onClick = [self, handler](ui::Control* s) { (self->*handler)(s); };
    };
    bind(btEditorERG, &TFEditorSelector::btEditorERGClick, this);
    bind(btEditorSIM, &TFEditorSelector::btEditorSIMClick, this);
    bind(btEditorMixed, &TFEditorSelector::btEditorMixedClick, this);
    bind(btEditorBPM, &TFEditorSelector::btEditorBPMClick, this);
    bind(btEditorSelectorToChange, &TFEditorSelector::btEditorSelectorToChangeClick, this);
    bind(btEditorSelectorCancel, &TFEditorSelector::btEditorSelectorCancelClick, this);
    bind(rbERG_Ratio, &TFEditorSelector::rbERG_RatioClick, this);
    bind(rbERG_Watt, &TFEditorSelector::rbERG_WattClick, this);
}

// ERG and SIM always show, Mixed and BPM only for bikes, and the two ratio/Watt toggles start
// hidden whatever the sport.
void TFEditorSelector::prepare(const std::string& sport) {
    sportType = sport;
    isBike = !twoChoiceSport(sport);
    for (ui::Control* c : {btEditorERG, lEditorERG, btEditorSIM, lEditorSIM}) setShown(c, true);
    for (ui::Control* c : {btEditorMixed, lEditorMixed, btEditorBPM, lEditorBPM}) setShown(c, isBike);
    setShown(rbERG_Ratio, false);
    setShown(rbERG_Watt, false);
}

// Three branches: running, bike, any other two-choice sport. Only the bike branch sets the toggles
// and the Mixed and BPM texts; it reads sportType and isBike, so prepare must come first.
void TFEditorSelector::translate() {
    std::string question;
    if (sportType == "Run") {
        question = tr(2553, "How should your running unit be structured in the editor?");
        setTextOf(btEditorERG, tr(2554, "Pace as FTPa-Ratio"));
        setTextOf(lEditorERG, tr(2556,
                                 "In the user profile you have entered your FTPa (Functional Threshold Pace) in the "
                                 "format 'min:sec',|and in the editor the load is controlled as a percentage"));
        setTextOf(btEditorSIM, tr(2555, "Pace in \"min:sec\""));
        setTextOf(lEditorSIM,
                  tr(2557, "You enter the pace (speed) in the editor in the format 'min:sec',|but the workout only "
                           "fits for you."));
    } else if (isBike) {
        question = tr(2563, "How should your bike workout be structured in the editor?");
        setTextOf(rbERG_Ratio, tr(2564, "Resistance as FTP-Ratio"));
        if (rbERG_Ratio) rbERG_Ratio->hint = tr(2566, kRatioHint);
        setTextOf(rbERG_Watt, tr(2565, "Resistance in Watt"));
        if (rbERG_Watt) rbERG_Watt->hint = tr(2567, kWattHint);
        setTextOf(btEditorERG, tr(2568, "Resistance with ERG-Mode"));
        setTextOf(lEditorERG, tr(2577, "You input the resistance in FTP-Ratio/Watt"));
        setTextOf(btEditorSIM, tr(2569, "Climb in Percent"));
        setTextOf(lEditorSIM, tr(2575,
                                 "You enter the load in the editor as a slope percentage,|and can thus influence the "
                                 "resistance with the circuit"));
        setTextOf(btEditorMixed, tr(2576, "Mix ERG- and SIM-Segments"));
        setTextOf(lEditorMixed, tr(2578, "You can mix ERG- and SIM-Segments in the same workout"));
        setTextOf(btEditorBPM, tr(2580, "Heartrate-ERG-Mode"));
        setTextOf(lEditorBPM, tr(2581,
                                 "You input the target value as heart rate|and the resistance is adjusted from time "
                                 "to time accordingly"));
    } else {
        question = tr(2558, "How should your workout be structured in the editor?");
        setTextOf(btEditorERG, tr(2559, "Resistance as FTP-Ratio"));
        setTextOf(btEditorSIM, tr(2560, "Resistance in Watt"));
        setTextOf(lEditorERG, tr(2561, kRatioHint));
        setTextOf(lEditorSIM, tr(2562, kWattHint));
    }
    // The host may rewrite the question for its question panel; without a host the translated text
    // goes in as it is.
    if (mEditorQuestion) mEditorQuestion->setText(mainForm ? mainForm->improvedText(question) : question);
    setTextOf(btEditorSelectorToChange, tr(1779, "Open Workout to adjust it"));
    setTextOf(btEditorSelectorCancel, tr(1002, "Cancel"));
}

// Two layouts: four rows when the BPM label is visible (a bike), sized by rowSizesFor, with the
// ratio/Watt toggles right-aligned on a row of their own above the choices; otherwise two fixed
// rows. The panel is centred in the tab, and Cancel and Open sit at its bottom right.
void TFEditorSelector::myResizeTab(float tabWidth, float tabHeight) {
    mlog::info("EditorSelector.myResizeTab " + std::to_string(static_cast<int>(tabWidth)) + "x" +
               std::to_string(static_cast<int>(tabHeight)));
    if (!pEditorSelector) return;
    // Tabs wider than 1400 get 80 % of the width, others 90 %; a tab 1000 wide gives a panel 900
    // wide.
    const float panelWidth = (tabWidth > 1400 ? 0.8f : 0.9f) * tabWidth;
    ui::Control* choices[4] = {btEditorERG, btEditorSIM, btEditorMixed, btEditorBPM};
    ui::Control* labels[4] = {lEditorERG, lEditorSIM, lEditorMixed, lEditorBPM};
    float panelHeight, button, margin;
    float choiceTop[4] = {};
    int count;
    if (lEditorBPM && lEditorBPM->visible) {
        const RowSizes s = rowSizesFor(tabHeight);
        panelHeight = (tabHeight > 900 ? 0.8f : 0.9f) * tabHeight;
        button = s.button;
        margin = s.margin;
        count = 4;
        // Width 0 here is a placeholder; the real width is set once the panel has its size below.
        if (mEditorQuestion) mEditorQuestion->setBounds(mEditorQuestion->x, s.margin, 0, s.question);
        const float toggleTop = s.margin + s.question + s.gap;
        float right = panelWidth - 15;
        // Watt goes first, at the right edge less 15, then Ratio to its left with a gap of 15;
        // each keeps its own width.
        for (ui::Control* t : {static_cast<ui::Control*>(rbERG_Watt), static_cast<ui::Control*>(rbERG_Ratio)}) {
            if (!t) continue;
            t->setBounds(right - t->width, toggleTop, t->width, button);
            right = t->x - 15;
        }
        // For a tab 750 high the toggles sit at 10+80+25 = 115 and the choices at 115+50+25 = 190,
        // then 265, 340 and 415.
        choiceTop[0] = toggleTop + button + s.gap;
        for (int i = 1; i < 4; ++i) choiceTop[i] = choiceTop[i - 1] + button + s.gap;
    } else {
        panelHeight = (tabHeight > 900 ? 0.6f : 0.8f) * tabHeight;
        button = 60;
        margin = 15;
        count = 2;
        if (mEditorQuestion) mEditorQuestion->setBounds(mEditorQuestion->x, 15, 0, 80);
        // Fixed two-row layout: the question at 15 with height 80, the first choice at 125 and the
        // second at 125+60+20 = 205.
        choiceTop[0] = 15 + 80 + 30;
        choiceTop[1] = choiceTop[0] + button + 20;
    }
    // A panel taller than the tab would get a negative top, so the top is clamped to 0.
    pEditorSelector->setBounds((tabWidth - panelWidth) / 2, std::max(0.0f, (tabHeight - panelHeight) / 2),
                               panelWidth, panelHeight);
    if (mEditorQuestion) mEditorQuestion->width = panelWidth - 2 * mEditorQuestion->x;
    // The choices keep the left edge that the ERG button has in the form file, or 15 without it.
    // Buttons take 40 % of the panel width, and labels fill the rest up to 5 from the right edge,
    // never below zero width.
    const float left = btEditorERG ? btEditorERG->x : 15;
    const float buttonWidth = 0.4f * panelWidth;
    const float labelLeft = left + buttonWidth + 15;
    for (int i = 0; i < count; ++i) {
        // Corner buttons get radii of half their height, so their ends are fully round.
        if (auto* b = dynamic_cast<ui::CornerButton*>(choices[i])) {
            b->xRadius = button / 2;
            b->yRadius = button / 2;
        }
        if (choices[i]) choices[i]->setBounds(left, choiceTop[i], buttonWidth, button);
        if (labels[i]) labels[i]->setBounds(labelLeft, choiceTop[i], std::max(0.0f, panelWidth - 5 - labelLeft), button);
    }
    // Open is placed 15 to the left of Cancel and only when Cancel exists, because its position is
    // taken from Cancel.
    if (btEditorSelectorCancel) {
        ui::Control& c = *btEditorSelectorCancel;
        c.setBounds(panelWidth - 15 - c.width, panelHeight - margin - c.height, c.width, c.height);
        if (btEditorSelectorToChange) {
            ui::Control& o = *btEditorSelectorToChange;
            o.setBounds(c.x - 15 - o.width, c.y, o.width, o.height);
        }
    }
}

// Hides the panel and the main window's background cover, which it finds by name in the host's
// tree.
void TFEditorSelector::hideDialog() {
    setShown(pEditorSelector, false);
    if (mainForm) setShown(mainForm->root().findChild("rBackground"), false);
}

// The dialog is hidden first, so it goes away even without a host. For the two switches 1 shows, 0
// hides and -1 leaves the control as the editor has it.
void TFEditorSelector::choose(bool ratio, bool bpmErg, bool simMode, int showErgSim, int showUnitButton) {
    hideDialog();
    if (!mainForm) return;
    ui::Control& root = mainForm->root();
    mainForm->createNewExerciseX(ratio, bpmErg, simMode, root.findChild("btExerciseNew"));
    if (showErgSim >= 0) setShown(root.findChild("btEditorERGSIM"), showErgSim == 1);
    if (showUnitButton >= 0) setShown(root.findChild("btSEFTP2Watt"), showUnitButton == 1);
}

// Bikes keep the toggle's ratio/Watt choice and show the unit button; other sports always take a
// ratio workout, with the switch and the unit button hidden.
void TFEditorSelector::btEditorERGClick(ui::Control*) {
    if (isBike)
        choose(ratioExercise, false, false, 0, 1);
    else
        choose(true, false, false, 0, 0);
}

// Bikes take SIM mode with the toggle's ratio choice; other sports get absolute values with SIM
// mode off.
void TFEditorSelector::btEditorSIMClick(ui::Control*) {
    if (isBike)
        choose(ratioExercise, false, true, 0, 0);
    else
        choose(false, false, false, 0, 0);
}

// Mixed is shown only for bikes; it shows both the ERG/SIM switch and the unit button.
void TFEditorSelector::btEditorMixedClick(ui::Control*) { choose(ratioExercise, false, false, 1, 1); }

// Heart-rate mode leaves the unit button as the editor has it.
void TFEditorSelector::btEditorBPMClick(ui::Control*) { choose(ratioExercise, true, false, 0, -1); }

void TFEditorSelector::btEditorSelectorToChangeClick(ui::Control*) {
    hideDialog();
    if (mainForm) mainForm->showPanel("pWorkouts");
}

// Goes back to the wizard through four host calls in this order: tab change, panel switch, home
// selection and wizard click.
void TFEditorSelector::btEditorSelectorCancelClick(ui::Control*) {
    hideDialog();
    if (!mainForm) return;
    mainForm->tabControlChange();
    mainForm->showPanel("pWizard");
    mainForm->selectHome();
    mainForm->tiWizardClick();
}

// A click on the toggle that is already checked does nothing. The flag changes even without a
// host; only the check images need one.
void TFEditorSelector::rbERG_RatioClick(ui::Control*) {
    if (ratioExercise) return;
    ratioExercise = true;
    if (!mainForm) return;
    if (rbERG_Ratio) rbERG_Ratio->bitmap = mainForm->gridBitmap("CheckedL");
    if (rbERG_Watt) rbERG_Watt->bitmap = mainForm->gridBitmap("UncheckedL");
}

// Mirror of rbERG_RatioClick: the flag goes false, and the images follow only when a host exists.
void TFEditorSelector::rbERG_WattClick(ui::Control*) {
    if (!ratioExercise) return;
    ratioExercise = false;
    if (!mainForm) return;
    if (rbERG_Watt) rbERG_Watt->bitmap = mainForm->gridBitmap("CheckedL");
    if (rbERG_Ratio) rbERG_Ratio->bitmap = mainForm->gridBitmap("UncheckedL");
}
