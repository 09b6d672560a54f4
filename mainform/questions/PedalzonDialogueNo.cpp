// The No answer: its button and the No label on the background, the closing steps, the
// dispatch on the No number, and the start-up dialogue steps the answers continue with.

#include <filesystem>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/questions/DialogueInternal.h"
#include "mainform/shell/PedalzonF.h"
#include "ui/App.h"

using namespace mainform::dialogue;

// All answer buttons are disabled first, so further clicks do nothing while the answer runs.
// showQuestionPanel and showInfoDlg enable them again.
void TPedalzonF::btQuestionNoClick(ui::Control* sender) {
    btQuestionOK->enabled = false;
    btQuestionYes->enabled = false;
    btQuestionNo->enabled = false;
    btQuestionNoLabel->enabled = false;
    btQuestionNoLabel->visible = false;
    hideQuestionInput(*this);
    processAnswerNo(sender);
    // The full-size memo height is reset only after the row has run.
    if (questionDlgHasFullSize) setQuestionMemoHeight(false, false);
}

void TPedalzonF::processAnswerNo(ui::Control* sender) {
    const int n = modalFollowUpNo;
    mlog::info("Answer No: " + std::to_string(n));
    // 0 marks a given No; showQuestionPanel sets -1 while a question is open.
    modalResultGiven = 0;
    enablePanels(true);
    pQuestion->visible = false;
    if (rehide) rideDisplay.btHideExerciseClick(nullptr);
    ui::Control* active = activeMenuPanel(*this);
    // The wizard, invitation and help panels are shown again. Otherwise, on the GPX tab, the map
    // that showQuestionPanel freed is drawn again.
    if (active && (active == pWizard || active->name == "pInvite" || active->name == "pHelp")) {
        showPanel(active);
    } else if (isActiveTab(*this, "tiGPX") && !rideDisplay.isMapVisible().value_or(false)) {
        rideDisplay.redisplayMap();
    }
    if (!menuFolded(*this) && !rBackground->visible) pMenu->bringToFront();
    restoreBrowserAfterQuestion();
    // Sets lastRemoteInfo one second before now, in the day units of ui::App::now.
    if (groupRemote.sendRemoteInfo) groupRemote.lastRemoteInfo = ui::App::now() - 1000 / core::kMSecsPerDay;
    repaint();
    // Numbers of 0 and below share the row of 0; the editor's recalculation questions and the
    // power-match hint are chosen by their Yes number.
    int key = n <= 0 ? 0 : n;
    // Example: Yes 81 with No 5 uses the No row of 81; Yes 10 with No -3 uses the No row of 0.
    if ((modalFollowUpYes >= 80 && modalFollowUpYes <= 83) || modalFollowUpYes == 91) key = modalFollowUpYes;
    // A copy: the row may register rows itself.
    if (const AnswerRow* row = answerTable.find(key, Answer::No)) {
        const AnswerRow run = *row;
        run(sender, n);
    }
}

// Returns true when a question was asked (smartphone mode unless mode is 1, or the first rider),
// and the answer's row continues the start-up. It returns false only after hiding the background.
bool TPedalzonF::checkPhoneModeAndFirstRider(int mode) {
    if (mode != 1 && settingsHelp.isPhoneMode) {
        setFormCaption(captionBase(*this) + ": " + translation::get(1692, "Check Smartphone-Mode"), false);
        showQuestion(translation::get(3115,
                                      "You use Pedalzon on your smartphone, so we hide some elements because of the "
                                      "display size, e.g. the bike videos.|You can change this afterwards in the "
                                      "setup-dialog. Should we use this smartphone-mode?"),
                     99, 99);
        return true;
    }
    // A null rider list counts as an empty one.
    if (!riderList || riderList->empty()) {
        setFormCaption(captionBase(*this) + ": " + translation::get(1693, "Check first user profile"), false);
        askFirstRider();
        return true;
    }
    // The start-up background is taken away only when nothing more is asked.
    if (rBackground->visible) {
        setFormCaption(captionBase(*this), true);
        rBackground->visible = false;
        repaint();
    }
    return false;
}

void TPedalzonF::askFirstRider() { showQuestion(translation::get(3015, "Would configure the first rider?"), 16, 16); }

// The steps are tried in order: an empty config list asks first about the program-data folder, and
// only then is a missing rider checked. True means a step was started and the caller should stop.
bool TPedalzonF::checkFirstStartDialogue() {
    if (emptyCfgListAtStart) {
        mlog::info("Finished FormActivate (0)");
        std::error_code ec;
        // Passing the error_code keeps is_directory from throwing; any error counts as not a
        // directory, which leads to the folder configuration.
        if (!appPathRefInit.empty() && std::filesystem::is_directory(appPathRefInit, ec)) {
            setFormCaption(captionBase(*this) + ": " + translation::get(1698, "Choose program-directory"), false);
            showQuestion(translation::get(3013,
                                          "Should I store all program-data (configurations,downloads,trainings) per "
                                          "default in") +
                             "|" + programDataDirectory + "|" + translation::get(3014, "(Windows-Profile-Path)?"),
                         15, 15);
        } else {
            // Without a usable appPathRefInit, the folder configuration opens directly instead of
            // asking question 15.
            settingsHelp.btConfigProgramDataDirectoryClick(nullptr);
        }
        return true;
    }
    // The rider check runs only while skipConfigureRiderQuestion is at most 2.
    if ((!riderList || riderList->empty()) && skipConfigureRiderQuestion <= 2) {
        mlog::info("Finished FormActivate (1)");
        checkPhoneModeAndFirstRider(0);
        return true;
    }
    return false;
}
