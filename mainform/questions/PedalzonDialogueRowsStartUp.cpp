// Rows of the start-up dialogue: the program-data folder (15), the update question's No
// (21), the smartphone mode (99) and the first rider (16, 135, 136).

#include <filesystem>
#include <stdexcept>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/questions/DialogueInternal.h"
#include "mainform/shell/PedalzonF.h"
#include "platform/Folders.h"

namespace {

using Answer = TPedalzonF::Answer;

// An unknown name finds no box, and then nothing changes.
void setChecked(TPedalzonF& form, const char* name, bool checked) {
    if (auto* box = form.findChildAs<ui::CheckBox>(name)) box->setChecked(checked);
}

// The text of question 15 is two translated parts around the program-data folder, joined by the
// separator; the No row of 21 passes a single space.
std::string programDataQuestion(const TPedalzonF& form, const std::string& separator) {
    return translation::get(3013,
                            "Should I store all program-data (configurations,downloads,trainings) per default in") +
           separator + form.programDataDirectory + separator + translation::get(3014, "(Windows-Profile-Path)?");
}

// Yes to 15: the settings go into the proposed folder. When that is the shared documents
// folder and the save cannot write there, the user's own data folder takes its place.
void keepProposedProgramDataFolder(TPedalzonF& form) {
    // The save is enabled with 2 here, and the save's result then decides which branch runs.
    form.settingsHelp.configSaveEnabled(2);
    // A save that gives no result counts as success through value_or(true), so only an explicit
    // false leads to the fallback. After a good save the content cloud checks for updates.
    if (form.settingsHelp.btConfigSaveClick(form.findChild("btConfigSave")).value_or(true)) {
        form.contentCloud.btDownloadCheckForUpdatesClick(nullptr);
    } else {
        const std::string shared = platform::documentsFolder() + "Pedalzon/";
        // The fallback applies only when the adjusted app path equals the shared documents folder
        // plus "Pedalzon/"; any other folder is left as it is.
        if (TFileUtils::adjustDir(form.appPathRef) == shared) {
            const std::string own = platform::xdgDataHome() + "Pedalzon/";
            mlog::info("Can´t use " + shared + ", using " + own);
            std::error_code ec;
            // The error_code overload does not throw, and it creates any missing parent folders
            // too.
            std::filesystem::create_directories(own, ec);
            // The app path, the form's program-data field and the settings all receive the same
            // folder, so the three agree.
            form.appPathRef = own;
            form.programDataDirectory = own;
            form.settingsHelp.changeProgramDataDirectory(own);
        }
    }
    // Both branches end in step 0 of the phone-mode and first-rider check, as the No row of 21
    // does without question 15.
    form.checkPhoneModeAndFirstRider(0);
}

}  // namespace

namespace mainform::dialogue {

void registerStartUpAnswers(TPedalzonF& form) {
    form.registerAnswer({15}, Answer::Yes, [&form](ui::Control*, int) { keepProposedProgramDataFolder(form); });
    form.registerAnswer({15}, Answer::No, [&form](ui::Control*, int) {
        form.settingsHelp.configSaveEnabled(2);
        form.settingsHelp.btConfigSaveClick(nullptr);
        // modalFollowUpYes is read only after the chooser has run, so the chooser's own follow-up
        // 118 stops the next step.
        form.settingsHelp.btConfigProgramDataDirectoryClick(nullptr);
        // The chooser may have asked to restart already.
        if (form.modalFollowUpYes != 118) form.checkPhoneModeAndFirstRider(0);
    });
    form.registerAnswer({16, 135}, Answer::Yes, [&form](ui::Control*, int) {
        // A true result ends the answer here; only a false one hides the background and repaints.
        if (form.connections.inputFirstUserProfile(nullptr)) return;
        // Without the rider page the start page stays usable.
        mlog::info("inputFirstUserProfile not available");
        form.rBackground->visible = false;
        form.repaint();
    });
    form.registerAnswer({16, 135, 136}, Answer::No, [&form](ui::Control*, int) {
        form.setFormCaption(captionBase(form), true);
        if (form.rBackground->visible) form.rBackground->visible = false;
        // The counter grows by one for each refusal, from any of the three questions.
        ++form.skipConfigureRiderQuestion;
        form.settingsHelp.configSaveEnabled(1);
        form.settingsHelp.btConfigSaveClick(form.findChild("btConfigSave"));
        // The wizard tab click follows the save, so it runs with the settings already written.
        form.settingsHelp.tiWizardClick(nullptr);
        form.repaint();
    });
    form.registerAnswer({21}, Answer::No, [&form](ui::Control*, int) {
        // Question 15 is asked only when the config list was empty at start. Both its follow-up
        // numbers are 15, so Yes and No land in the two rows for 15 above.
        if (form.emptyCfgListAtStart) {
            form.showQuestion(programDataQuestion(form, " "), 15, 15);
        } else {
            form.checkPhoneModeAndFirstRider(0);
        }
    });
    form.registerAnswer({99}, Answer::Yes, [&form](ui::Control*, int) {
        // Yes turns all controls off and the compressed view on, stores PhoneModeNew and refreshes
        // the editor before step 1.
        setChecked(form, "cbConfigShowAllControls", false);
        setChecked(form, "cbConfigShowCompressedView", true);
        form.configList.storeBooleanValue("PhoneModeNew", true);
        form.settingsHelp.cbConfigShowEditorClick(nullptr);
        form.checkPhoneModeAndFirstRider(1);
    });
    form.registerAnswer({99}, Answer::No, [&form](ui::Control*, int) {
        // No only unchecks the phone mode box before the same step 1.
        setChecked(form, "cbConfigPhoneMode", false);
        form.checkPhoneModeAndFirstRider(1);
    });
}

}  // namespace mainform::dialogue
