#pragma once
// The start page: its layout, its workout and link buttons, the code field and the switch
// between the simple and the full user interface. The rider tiles and the greeting are in
// StartPageRiders.h.

#include <memory>
#include <string>
#include <vector>

class TPedalzonF;
namespace ui {
class Control;
class Image;
}  // namespace ui

namespace mainform::startpage {

// ---- Rider icon rows
// One tile's icons, one per stored rider; the row frees its icons when rebuilt.
class TRiderSelector {
public:
    ~TRiderSelector();
    void clear();
    std::vector<ui::Image*> items;
};

void showRiderSelector(TPedalzonF& form, int tile);
void chooseRiderFromSelector(TPedalzonF& form, ui::Control* sender);
void showWizardRiderImage(TPedalzonF& form, ui::Control* tile, ui::Control* picture, const std::string& base64);
void iWizardWorkoutChoose2Click(TPedalzonF& form, ui::Control* sender);
// The download filter's item for the riders' profiles, or -1 to keep the current one.
int downloadFilterIndex(TPedalzonF& form);

// ---- Layout
void myResizeWizard(TPedalzonF& form, bool force);
void arrangeWizardRiderTiles(TPedalzonF& form);
void arrangeWizardRider(TPedalzonF& form, int tile);
void arrangeWizardOthers(TPedalzonF& form);
void rearrangeWizardButtons(TPedalzonF& form);
void tiWizardClick(TPedalzonF& form, ui::Control* sender);
void iWizardPicClick(TPedalzonF& form, ui::Control* sender);
// The start picture's link opens only web addresses.
bool isWebAddress(const std::string& link);

// ---- Buttons
void btWizardOpenWeekExerciseXClick(TPedalzonF& form, ui::Control* sender);
void openLastExercise(TPedalzonF& form, bool withCourse);
// The leg a stored course position lies in: the first whose end lies beyond the seconds, and
// the seconds left in it; -1 when the position is past the last leg.
int legAtCourseSeconds(const std::vector<double>& legDurations, double courseSeconds, double& rest);
void btWizardStructuredExercisesClick(TPedalzonF& form, ui::Control* sender);
void btWizardTutorialClick(TPedalzonF& form, ui::Control* sender);
// Question 104's text for the stored course workout and the last workout.
std::string lastWorkoutQuestion(const std::string& courseName, const std::string& exerciseName);
// The address of a link row ("website", "youtube" ...): its translated text, else our default.
std::string linkAddress(const std::string& row);

// ---- Code field
void processCode(TPedalzonF& form, ui::Control* sender, bool forceDownloads, std::string code);
// The field's key handlers and the dispatcher's hook.
void bindCodeField(TPedalzonF& form);

// ---- Simple and full mode
void applyAllFunctionalities(TPedalzonF& form, ui::Control* sender);
void cbWizardActiveAllFunctionalitiesChange(TPedalzonF& form, ui::Control* sender);
void btWizardActivateAllFunctsClick(TPedalzonF& form, bool wasChecked);

// Binds the page's handlers and fills the hooks other parts call; after the question panel.
void bindStartPage(TPedalzonF& form);

}  // namespace mainform::startpage
