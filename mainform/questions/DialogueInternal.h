#pragma once
// Helpers shared by the sources of the question panel and its answers.

#include <string>

class TPedalzonF;
namespace ui {
class Control;
}

namespace mainform::dialogue {

// Binds the panel's controls and events, registers the shell's rows and lays the panel
// out until the layout pass lands. Run once by the form's constructor.
void setUpQuestionPanel(TPedalzonF& form);

// The rows of the shell's own follow-up numbers, by group.
void registerStartUpAnswers(TPedalzonF& form);
void registerSettingsAnswers(TPedalzonF& form);
void registerFileAnswers(TPedalzonF& form);
void registerNoticeAnswers(TPedalzonF& form);

// The question panel's layout until the layout pass provides it: width, place and inner
// arrangement, and the height of the panel and its memo.
void standInResizeQuestion(TPedalzonF& form);
void standInSetQuestionMemoHeight(TPedalzonF& form, bool fullSize, bool checkPage);

// The tab of that name is the active tab of the tab control.
bool isActiveTab(const TPedalzonF& form, const char* tabName);
// The side menu's active panel (null while unknown) and whether it is folded.
ui::Control* activeMenuPanel(TPedalzonF& form);
bool menuFolded(TPedalzonF& form);
// Height the memo may take with no input field below it.
float fullMemoHeight(const TPedalzonF& form);
// Hides the input field; the memo takes the field's height back.
void hideQuestionInput(TPedalzonF& form);
// The panel's looks for a question's Yes number: the input field, the captions and the No
// style, the buttons shown.
void prepareQuestionInput(TPedalzonF& form, int yes);
void setQuestionCaptions(TPedalzonF& form, int yes);
void setQuestionButtonsVisible(TPedalzonF& form, int yes);
// " Pedalzon v" + the current version.
std::string captionBase(const TPedalzonF& form);
// Closes the main window; a failing close is logged and the user asked to close it.
void closeMainForm(TPedalzonF& form, const std::string& errorText);
// Today as a whole day number.
int todayDayNumber();

}  // namespace mainform::dialogue
