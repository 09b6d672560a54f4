// The OK answer: its button (also pressed by code: logins, connected devices, timed
// information, the folder chooser, the side menu, the remote), the closing steps, the
// dispatch on the Yes number and the end step.

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "mainform/questions/DialogueInternal.h"
#include "mainform/shell/PedalzonF.h"
#include "ui/App.h"

using namespace mainform::dialogue;

void TPedalzonF::btQuestionOKClick(ui::Control* sender) {
    btQuestionOK->enabled = false;
    btQuestionYes->enabled = false;
    btQuestionNo->enabled = false;
    btQuestionNoLabel->enabled = false;
    btQuestionNoLabel->visible = false;
    questions.setShowInfoNo(0);
    processAnswerOK(sender);
    if (questionDlgHasFullSize) {
        setQuestionMemoHeight(false, false);
    } else if (isWaitingForPlatformLogin()) {
        // Asked as (no sender, true, true); the first of the three flags takes the empty sender.
        tabClickCheck(false, true, true);
    }
}

void TPedalzonF::processAnswerOK(ui::Control* sender) {
    const int n = modalFollowUpYes;
    mlog::info("Answer OK " + std::to_string(n));
    enablePanels(true);
    pQuestion->visible = false;
    if (rehide) rideDisplay.btHideExerciseClick(nullptr);
    ui::Control* active = activeMenuPanel(*this);
    if (active && active == pWizard) {
        showPanel(pWizard);
    } else if (active && active->name == "pInvite") {
        if (!active->visible) {
            showPanel(active);
        } else {
            // The invitation page is laid out again below the closed panel.
            const float fold = settingsHelp.getFoldWidth().value_or(0);
            ui::Control* dateTime = findChild("eInviteGroupSessionDateTime");
            ui::Control* page = dateTime && dateTime->visible ? pWorkouts : pWizard;
            groupRemote.inviteMyResizeTab(xwidth - fold, page->height, fold, page->y);
        }
    } else if (active && active->name == "pHelp") {
        showPanel(active);
    } else if (isActiveTab(*this, "tiGPX") && (rideDisplay.allowOSMap || rideDisplay.allowGMap) &&
               !rideDisplay.isMapVisible().value_or(false)) {
        rideDisplay.redisplayMap();
    }
    if (!menuFolded(*this) && !rBackground->visible) pMenu->bringToFront();
    restoreBrowserAfterQuestion();
    if (groupRemote.sendRemoteInfo) groupRemote.lastRemoteInfo = ui::App::now() - 1000 / core::kMSecsPerDay;
    repaint();
    // A copy: the row may register rows itself.
    if (const AnswerRow* row = answerTable.find(n, Answer::OK)) {
        const AnswerRow run = *row;
        run(sender, n);
    } else {
        answerOKEndStep(sender);
    }
}

void TPedalzonF::answerOKEndStep(ui::Control* sender) {
    if (isActiveTab(*this, "tiPlayer")) media.tiPlayerClick(sender);
}
