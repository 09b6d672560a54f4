// The ride display tick's steps of the question panel: the display step, which puts one
// pending request on screen per tick (an information before a question), and the timed
// close of an information.

#include "mainform/PedalzonF.h"
#include "mainform/RideDisplay.h"
#include "ui/App.h"

void RideDisplay::riderDisplayStep32() {
    if (auto info = form.questions.takeInfo()) {
        form.showInfoDlg(info->text, info->type);
    } else if (auto question = form.questions.takeQuestion()) {
        form.showQuestionPanel(question->text, question->yes, question->no);
    }
}

void RideDisplay::riderDisplayStep60() {
    if (form.hideInfoAt <= 0 || form.hideInfoAt > ui::App::now()) return;
    // Only an information or a notice with OK alone closes itself.
    if (!form.pQuestion->visible || form.btQuestionYes->visible || form.btQuestionNo->visible) return;
    form.hideInfoAt = 0;
    form.btQuestionOKClick(form.btQuestionOK);
}

