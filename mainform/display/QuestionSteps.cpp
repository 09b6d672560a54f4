// The ride display tick's steps of the question panel: the queue step, the display step,
// which puts one pending request on screen per tick (an information before a question,
// then a fill of the save/open grid), the update offer and the timed close of an
// information.

#include "core/MyTranslate.h"
#include "mainform/display/RideDisplay.h"
#include "mainform/shell/PedalzonF.h"
#include "ui/App.h"

void RideDisplay::step16QuestionQueue() { form.questions.queueStep(form.workoutLibrary.firstReadExercisesDone); }

void RideDisplay::riderDisplayStep32() {
    // A notice is read first: the requests recorded meanwhile wait until it is closed.
    bool noticeShown = form.questions.noticeOnScreen();
    if (noticeShown && !form.pQuestion->visible) {
        form.questions.noticeClosed();
        noticeShown = false;
    }
    if (!noticeShown && !form.pQuestion->visible) {
        if (auto notice = form.questions.takeNotice()) {
            form.hideInfoAt = 0;  // closed by the user only
            form.showInfoDlg(*notice, mtError);
            return;
        }
    }
    if (noticeShown) {
        // Only the grid fill goes on.
    } else if (auto info = form.questions.takeInfo()) {
        form.showInfoDlg(info->text, info->type);
        return;
    } else if (auto question = form.questions.takeQuestion()) {
        form.showQuestionPanel(question->text, question->yes, question->no);
        return;
    }
    if (processDisplaySaveOpenGrid.exchange(false))
        form.rideHistory.doDisplaySaveOpenGrid(requestText(&RideDisplay::saveOpenGridSelection));
}

void RideDisplay::step57UpdateOffer() {
    // An open question is not replaced: the offer waits until it is answered.
    if (!showUpdateInfo || (form.pQuestion && form.pQuestion->visible)) return;
    if (!showUpdateInfo.exchange(false)) return;
    const std::string text = translation::get(3019, "There is a new program version") + " (" +
                             requestText(&RideDisplay::programVersion) + " " + translation::get(3021, "from") + " " +
                             requestText(&RideDisplay::programDate) + "). " +
                             translation::get(3020, "Should I start the update?");
    form.showQuestion(text, 21, 21);
}

void RideDisplay::riderDisplayStep60() {
    if (form.hideInfoAt <= 0 || form.hideInfoAt > ui::App::now()) return;
    // Only an information with OK alone closes itself; a notice waits for the user.
    if (!form.pQuestion->visible || form.btQuestionYes->visible || form.btQuestionNo->visible) return;
    if (form.questions.noticeOnScreen()) return;
    form.hideInfoAt = 0;
    form.btQuestionOKClick(form.btQuestionOK);
}
