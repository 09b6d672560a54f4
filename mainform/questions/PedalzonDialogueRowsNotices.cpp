// Rows that close the program, close notices and release the context of questions whose
// actions belong elsewhere: no question (0 and below), the restart notices (89, 118), the
// running download on closing (114), notices with only OK, and the No answers that only
// forget or free what the asker handed over.

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/questions/DialogueInternal.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/cloud/ContentDownloads.h"
#include "mainform/shell/Urls.h"
#include "model/Exercises.h"
#include "ui/App.h"

namespace {

using Answer = TPedalzonF::Answer;

// Supplies the translated error text for the close rows below; closeMainForm shows it only when
// the automatic close throws.
std::string closeForRereadText() {
    return translation::get(2340, "Please close Pedalzon to reread the configuration.");
}

}  // namespace

namespace mainform::dialogue {

// Tries to close the main form. If close throws, the exception is logged and errorText is shown as
// an error notice, so the user is told to close by hand and the exception never leaves the answer
// handler.
void closeMainForm(TPedalzonF& form, const std::string& errorText) {
    try {
        form.close();
    } catch (const std::exception& e) {
        mlog::error(std::string("Can´t close automatically: ") + e.what());
        form.showInfo(errorText, mtError);
    }
}

// Each row binds a question number and an answer kind to a lambda that captures the form by
// reference, so the form must outlive every registration made here.
void registerNoticeAnswers(TPedalzonF& form) {
    // No question open (a remote command or a deferred action): the player page is refreshed.
    auto refreshPlayer = [&form](ui::Control* sender, int) {
        // The refresh happens only while the player tab is active; on any other tab the answer
        // does nothing.
        if (isActiveTab(form, "tiPlayer")) form.media.tiPlayerClick(sender);
    };
    // Yes and No share one handler, so with no question open the answer kind makes no difference.
    form.registerAnswer({0}, Answer::Yes, refreshPlayer);
    form.registerAnswer({0}, Answer::No, refreshPlayer);
    // OK on an information.
    form.registerAnswer({0}, Answer::OK, [&form](ui::Control*, int) {
        // The background is hidden only if it is currently visible.
        if (form.rBackground->visible) form.rBackground->visible = false;
    });

    // Closing.
    form.registerAnswer({89}, Answer::Yes, [&form](ui::Control*, int) { closeMainForm(form, closeForRereadText()); });
    // closeMainForm catches its own exceptions, so answerOKEndStep still runs after a failed
    // close.
    form.registerAnswer({89}, Answer::OK, [&form](ui::Control* sender, int) {
        closeMainForm(form, closeForRereadText());
        form.answerOKEndStep(sender);
    });
    form.registerAnswer({118}, Answer::OK, [&form](ui::Control*, int) { closeMainForm(form, closeForRereadText()); });
    // Before the close attempt, the hourglass is shown and both download flags are cleared.
    form.registerAnswer({114}, Answer::Yes, [&form](ui::Control*, int) {
        form.showHourglass();
        form.contentCloud.inDownloadFiles = false;
        form.contentCloud.inEventDownloadFiles = false;
        closeMainForm(form, closeForRereadText());
    });
    // Choosing No keeps the program open and returns to the workouts panel.
    form.registerAnswer({114}, Answer::No, [&form](ui::Control*, int) { form.showPanel(form.pWorkouts); });
    // 53 and 54 No: the ride goes on; nothing to do.
    form.registerAnswer({39}, Answer::No, [&form](ui::Control*, int) {
        // This asks question 89, whose Yes and OK rows above close the program.
        form.showQuestion(translation::get(2341, "Pedalzon will be closed now, please start to reread the "
                                                 "configuration again."),
                          89, 0);
    });

    // Notices and OK choices.
    form.registerAnswer({41}, Answer::OK, [&form](ui::Control*, int) { form.uploads.startUploadTraining = false; });
    form.registerAnswer({105}, Answer::OK, [&form](ui::Control*, int) {
        // OK on 105 chains straight into question 133 instead of ending the dialogue.
        form.showQuestion(translation::get(3154,
                                           "Depending on the quality of the elevation profile, you can change the "
                                           "smoothing of the|Decrease elevation profiles (very good quality, "
                                           "barometric measurement)|or increase (poor quality, clicked together on "
                                           "map."),
                          133, 133);
    });
    form.registerAnswer({109}, Answer::OK, [&form](ui::Control*, int) { form.rBackground->visible = false; });
    // The help browser may not exist, so it is only made visible when present.
    form.registerAnswer({115}, Answer::OK, [&form](ui::Control*, int) {
        if (form.settingsHelp.browser) form.settingsHelp.browser->visible = true;
    });
    form.registerAnswer({116}, Answer::OK, [&form](ui::Control*, int) {
        mlog::info("Reset 116-Login-Info");
        // The pending follow-up is reset to -1.
        form.modalFollowUpYes = -1;
    });
    form.registerAnswer({31}, Answer::No, [&form](ui::Control*, int) { form.contentCloud.downloadICTXFilename.clear(); });
    // If a control named btStop exists and is enabled, the group session is refused with an error.
    // If the control is missing or disabled, the session starts.
    form.registerAnswer({31}, Answer::Yes, [&form](ui::Control*, int) {
        const ui::Control* stop = form.findChild("btStop");
        if (stop && stop->enabled) {
            form.showInfo(translation::get(2011, "Please stop the running trainings first"), mtError);
            return;
        }
        form.groupRemote.startGroupSessionFromCode();
    });
    // 21: the newer program version.
    form.registerAnswer({21}, Answer::Yes, [&form](ui::Control*, int) {
        if (form.rBackground) form.rBackground->visible = false;
        form.settingsHelp.tiWizardClick(nullptr);
        form.contentCloud.btDownloadUpdateToolClick(nullptr);
    });
    form.registerAnswer({21}, Answer::OK, [&form](ui::Control*, int) {
        // The release notes open in the default browser, and the new version and date are copied
        // into the ride display before its update info is switched on.
        form.settingsHelp.requestURLinDefaultBrowser(translation::get(1684, mainform::defaultUrl("releaseNotes")));
        RideDisplay& display = form.rideDisplay;
        display.setRequestText(&RideDisplay::programVersion, form.contentCloud.programVersion.programVersion);
        display.setRequestText(&RideDisplay::programDate, form.contentCloud.programVersion.programDate);
        display.showUpdateInfo = true;
    });
    // 42: download the workout's missing media files.
    form.registerAnswer({42}, Answer::Yes, [&form](ui::Control*, int) {
        mlog::info("ModalResultObject (62)");
        ContentDownloads::of(form).downloadPendingFiles();
    });
    // OK clears the download filename and also turns off askForOpenDownload, while No on 31 clears
    // only the filename.
    form.registerAnswer({31}, Answer::OK, [&form](ui::Control*, int) {
        form.contentCloud.downloadICTXFilename.clear();
        form.contentCloud.askForOpenDownload = false;
    });
    form.registerAnswer({55}, Answer::No, [&form](ui::Control*, int) {
        form.showNextInfoTTL = ui::App::now() + 10000 / core::kMSecsPerDay;
        // The next-info box is shown and raised only if a child with that name is found.
        if (ui::Control* box = form.findChild("mNextInfo")) {
            box->visible = true;
            box->bringToFront();
        }
    });
    // useLevelResistanceAlt is set to -1.
    form.registerAnswer({59}, Answer::No, [&form](ui::Control*, int) { form.workoutRun.useLevelResistanceAlt = -1; });

    // No answers that forget or free the asker's context.
    auto releases = [&form](std::initializer_list<int> numbers, int logNo) {
        form.registerAnswer(numbers, Answer::No,
                            [&form, logNo](ui::Control*, int) { form.questions.clearModalResultObject(logNo); });
    };
    releases({7}, 31);
    releases({40}, 35);
    releases({51}, 38);
    // For 67 the context is released on Yes, not No.
    form.registerAnswer({67}, Answer::Yes, [&form](ui::Control*, int) { form.questions.clearModalResultObject(69); });
    form.registerAnswer({38}, Answer::No, [&form](ui::Control*, int) {
        form.questions.clearModalResultObject(34);
        form.uploads.startUploadTraining = false;
    });
    form.registerAnswer({60}, Answer::No, [&form](ui::Control*, int) {
        form.questions.clearModalResultObject(40);
        form.uploads.startUploadTraining = false;
    });
    form.registerAnswer({42}, Answer::No, [&form](ui::Control*, int) {
        // The clear happens only when a modal result object is actually held.
        if (form.questions.hasModalResultObject()) form.questions.clearModalResultObject(36);
    });
    form.registerAnswer({61}, Answer::No, [&form](ui::Control*, int) {
        form.questions.clearModalResultObject(41);
        // After the context is released, a workout with GPX parts and no structured parts leads to
        // question 55, whose No row above shows the next-info box.
        const auto& exercise = form.workoutLibrary.exercise;
        if (exercise && exercise->containsGPXParts() && !exercise->containsStructuredParts()) {
            form.showQuestion(translation::get(3062, "Do you want to ride a warmup/cooldown before/after the GPX-Part"),
                              55, 55);
        }
    });
    form.registerAnswer({125}, Answer::No, [&form](ui::Control*, int) {
        // Besides releasing the context, this No also leaves the question queue.
        form.questions.clearModalResultObject(45);
        form.questions.setInQuestionQueue(false);
    });
    form.registerAnswer({128}, Answer::No, [&form](ui::Control*, int) { form.questions.setInQuestionQueue(false); });
    // This context is released by a text key instead of a number.
    form.registerAnswer({134}, Answer::No, [&form](ui::Control*, int) { form.questions.clearModalResultObject("134c"); });
}

}  // namespace mainform::dialogue
