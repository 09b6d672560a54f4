// Rows of settings and support questions: the rating request (57), news (64), the
// reconnect hint (113), all functions (70), the missing ride folder (13) and the local
// help text (90).

#include "core/MyTranslate.h"
#include "mainform/questions/DialogueInternal.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Urls.h"

namespace {

using Answer = TPedalzonF::Answer;

// The rating answer (1 Yes, 2 Later, 3 Never) with today's date, saved with the settings.
void storeRatingAnswer(TPedalzonF& form, int answer) {
    // Each answer, Yes, Later or Never, resets the event count to 0 and stamps today's day number
    // before the settings are saved.
    form.lastRatingQuestionAnswer = answer;
    form.lastRatingQuestionEvents = 0;
    form.lastRatingQuestionDate = mainform::dialogue::todayDayNumber();
    // The save is enabled with 1 right before the save button's click is run with the button
    // itself as sender.
    form.settingsHelp.configSaveEnabled(1);
    form.settingsHelp.btConfigSaveClick(form.findChild("btConfigSave"));
}

}  // namespace

namespace mainform::dialogue {

void registerSettingsAnswers(TPedalzonF& form) {
    // Only Yes opens a page after storing 1; No stores 2 and OK stores 3, with nothing opened.
    form.registerAnswer({57}, Answer::Yes, [&form](ui::Control*, int) {
        storeRatingAnswer(form, 1);
        form.settingsHelp.requestURLinDefaultBrowser(mainform::defaultUrl("rating"));
    });
    form.registerAnswer({57}, Answer::No, [&form](ui::Control*, int) { storeRatingAnswer(form, 2); });
    form.registerAnswer({57}, Answer::OK, [&form](ui::Control*, int) { storeRatingAnswer(form, 3); });
    form.registerAnswer({64}, Answer::Yes, [&form](ui::Control*, int) {
        // The page comes from translation entry 1460, with the default "social" URL as the
        // fallback text.
        form.settingsHelp.requestURLinDefaultBrowser(translation::get(1460, mainform::defaultUrl("social")));
    });
    // No to the news question still opens a page: the newsletter sign-up path appended to the
    // translated web address (entry 1549).
    form.registerAnswer({64}, Answer::No, [&form](ui::Control*, int) {
        form.settingsHelp.requestURLinDefaultBrowser(translation::get(1549, mainform::defaultUrl("web")) +
                                                     "/en/sign-up-for-newsletter/");
    });
    // Yes to 113 stores HideReconnectInfo and saves at once; the save click gets no sender control
    // here.
    form.registerAnswer({113}, Answer::Yes, [&form](ui::Control*, int) {
        form.configList.storeBooleanValue("HideReconnectInfo", true);
        form.settingsHelp.configSaveEnabled(1);
        form.settingsHelp.btConfigSaveClick(nullptr);
    });
    form.registerAnswer({70}, Answer::No, [&form](ui::Control*, int) {
        // A missing check box is skipped without any message.
        if (auto* box = form.findChildAs<ui::CheckBox>("cbWizardActiveAllFunctionalities")) box->setChecked(false);
    });
    form.registerAnswer({13}, Answer::No, [&form](ui::Control*, int) {
        // The setup is selected before the config tab is shown.
        form.settingsHelp.selectSetup();
        form.showTabControl("config", "config", true);
    });
    // Yes and OK to 90 run the same call that the Yes button makes after a full-size dialogue.
    form.registerAnswer({90}, Answer::Yes, [&form](ui::Control*, int) { form.setQuestionMemoHeight(false, false); });
    form.registerAnswer({90}, Answer::OK, [&form](ui::Control*, int) { form.setQuestionMemoHeight(false, false); });
}

}  // namespace mainform::dialogue
