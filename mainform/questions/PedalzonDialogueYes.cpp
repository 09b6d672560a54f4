// The Yes answer: its button, the common steps, the dispatch on the Yes number and the Tip
// button that asks the Bluetooth questions again with the search tips.

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/StringUtilsSystem.h"
#include "mainform/questions/DialogueInternal.h"
#include "mainform/shell/PedalzonF.h"
#include "ui/App.h"

using namespace mainform::dialogue;

void TPedalzonF::btQuestionYesClick(ui::Control* sender) {
    // No second answer while this one runs.
    btQuestionOK->enabled = false;
    btQuestionYes->enabled = false;
    btQuestionNo->enabled = false;
    btQuestionNoLabel->enabled = false;
    btQuestionNoLabel->visible = false;
    processAnswerYes(sender);
    if (questionDlgHasFullSize) setQuestionMemoHeight(false, false);
}

void TPedalzonF::processAnswerYes(ui::Control* sender) {
    const int n = modalFollowUpYes;
    mlog::info("Answer Yes: " + std::to_string(n));
    modalResultGiven = 1;
    enablePanels(true);
    if (pExercise) pExercise->enabled = true;
    pQuestion->visible = false;
    if (ui::Control* active = activeMenuPanel(*this)) {
        if (active == pWizard || active->name == "pInvite" || active->name == "pHelp") showPanel(active);
    }
    if (isActiveTab(*this, "tiGPX") && (rideDisplay.allowOSMap || rideDisplay.allowGMap) &&
        !rideDisplay.isMapVisible().value_or(false))
        rideDisplay.redisplayMap();
    if (rehide) rideDisplay.btHideExerciseClick(nullptr);
    if (!menuFolded(*this) && !rBackground->visible) pMenu->bringToFront();
    restoreBrowserAfterQuestion();
    if (groupRemote.sendRemoteInfo) groupRemote.lastRemoteInfo = ui::App::now() - 1000 / core::kMSecsPerDay;
    repaint();
    // Numbers below 1 share the row of 0.
    // A copy: the row may register rows itself.
    if (const AnswerRow* row = answerTable.find(n < 1 ? 0 : n, Answer::Yes)) {
        const AnswerRow run = *row;
        run(sender, n);
    }
}

void TPedalzonF::btQuestionTipClick(ui::Control*) {
    const mainform::PendingQuestion last = questions.lastRecordedQuestion();
    std::string text = last.text;
    if (last.yes == 2 || last.yes == 94) {
        const std::string lf = TStringUtils::getLineFeed();
        text = getBLESearchTips() + lf + lf + lf + last.text;
    }
    showQuestion(text, last.yes, last.no);
}
