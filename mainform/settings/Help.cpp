// The help panel over the start page, its entries and the local help document.

#include <algorithm>
#include <filesystem>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/VersionCompare.h"
#include "forms/EmailUtils.h"
#include "forms/HelpForm.h"
#include "mainform/history/RideStorage.h"
#include "mainform/settings/SupportMail.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"

namespace fs = std::filesystem;

namespace mainform::support {

namespace {

const char* const kSendLogsQuestion =
    "Send us your logfile to allow us to analyse a problem. There aren\u00b4t any secret information in this "
    "logfile.|You should explain us your issue here via our contact form to help us to understand it.|Should I "
    "send it?";

// Opens the manual, the FAQ page under the translated site address, the contact form, the
// send-logs question or the tutorial; other entries are only logged.
void entryClick(TPedalzonF& form, TFHelp::Entry entry, ui::Control* sender) {
    SettingsHelp& help = form.settingsHelp;
    switch (entry) {
        case TFHelp::Manual:
            help.btHelpLocaleClick(sender);
            break;
        case TFHelp::FAQs:
            help.requestURLinDefaultBrowser(translation::get(1528, "https://www.pedalzon.example") + "/en/faqs/");
            break;
        case TFHelp::Contact:
            form.btContactClick(sender);
            break;
        case TFHelp::SendLogs:
            form.showQuestion(translation::get(3090, kSendLogsQuestion), 73, 73);
            break;
        case TFHelp::Tutorial:
            form.connections.btWizardTutorialClick(sender);
            break;
        default:
            mlog::info("help entry " + std::to_string(static_cast<int>(entry)) + " has no target here");
            break;
    }
}

// Yes (and "Yes + Open Contact form") of the send-logs question.
void sendLogsAnswer(TPedalzonF& form, bool openContact) {
    // The typed reason counts only when it differs from the prompt, and is stored with a leading
    // "-" when ride storage exists.
    const std::string prompt = translation::get(1657, "Reason to send the logfile?");
    if (auto* field = form.findChildAs<ui::TextControl>("eQuestion")) {
        const std::string reason = field->text;
        if (reason != prompt) {
            mlog::info("sendLogs reason: " + reason);
            if (form.rideHistory.storage) form.rideHistory.storage->sendLogsAddOn = "-" + reason;
        }
    }
    // Logs are sent before the contact form opens.
    btDownloadSendLogsClickInner(form, form.findChild("btHelpSendLogs"), true);
    if (openContact) form.btContactClick(nullptr);
}

}  // namespace

// Newer only for a known version, neither empty nor "Unknown", that isNewerVersion ranks above the
// running one; the text then puts that version on its own line.
std::string updateEntryText(const std::string& programVersion, const std::string& runningVersion, bool& newer) {
    newer = !programVersion.empty() && programVersion != "Unknown" &&
            core::isNewerVersion(runningVersion, programVersion, true);
    if (newer) return translation::get(2318, "Update available") + ": \r\n" + programVersion;
    return translation::get(2319, "No update available");
}

void btWizardHelpClick(TPedalzonF& form) {
    SupportState& state = supportState(form);
    SettingsHelp& help = form.settingsHelp;
    // Built once and kept in the support state; later calls only resize it, refresh the update
    // entry and show it.
    if (!state.helpForm) {
        state.helpForm = std::make_unique<TFHelp>(mainform::formFile("FHelp"));
        TFHelp& f = *state.helpForm;
        auto* wizard = form.findChildAs<ui::Shape>("pWizard");
        if (auto* panel = dynamic_cast<ui::Shape*>(f.pHelp); panel && wizard) panel->fill = wizard->fill;
        // The send-logs button and label are handed to TEMailUtils.
        TEMailUtils::sendLogsButton = f.buttons[TFHelp::SendLogs];
        TEMailUtils::sendLogsLabel = f.labels[TFHelp::SendLogs];
        if (f.pHelp) f.pHelp->visible = false;
        f.pWizardPanel = wizard;
        f.onEntryClick = [&form](TFHelp::Entry entry, ui::Control* sender) { entryClick(form, entry, sender); };
        if (form.layout) ui::Form::embedForm(form.layout, &f);
        // Below the question panel and the other overlays, as the start page it covers.
        if (f.pHelp) f.pHelp->sendToBack();
        f.translate(form.appPath + "exercises/webMedia/");
        // The update entry stays hidden while windowsStore is set.
        for (ui::Control* c : {f.buttons[TFHelp::Update], static_cast<ui::Control*>(f.labels[TFHelp::Update])})
            if (c) c->visible = !form.windowsStore;
        if (f.lHelpDownloadVersion) f.lHelpDownloadVersion->visible = false;
        help.pHelp = f.pHelp;
    }
    TFHelp& f = *state.helpForm;
    if (ui::Control* wizard = f.pWizardPanel) {
        // Falls back to 14 when lWizardExercises is absent.
        float fontSize = 14;
        if (auto* l = form.findChildAs<ui::TextControl>("lWizardExercises")) fontSize = l->textSettings.font.size;
        f.myResizeTab(wizard->width, wizard->height, wizard->x, wizard->y, fontSize, 0xFFFFFFFF);
    }
    bool newer = false;
    const std::string text =
        updateEntryText(form.rideDisplay.programVersion, form.versionStr + form.versionBuild, newer);
    if (ui::TextControl* label = f.labels[TFHelp::Update]) {
        if (newer) label->textSettings.fontColor = 0xFFA95DE4;
        label->setText(text);
    }
    // Enabled only for a newer version and while no download runs; under windowsStore the button
    // is left untouched.
    if (ui::Control* update = f.buttons[TFHelp::Update]; update && !form.windowsStore)
        update->enabled = newer && !form.contentCloud.inDownloadFiles;
    form.showPanel(f.pHelp);
}

void btHelpChooseChange(TPedalzonF& form) {
    auto* choose = form.findChildAs<ui::ComboBox>("btHelpChoose");
    auto* button = form.findChildAs<ui::TextControl>("btHelp");
    // Nothing changes without both controls or with an empty list; no choice takes the first
    // item's text.
    if (!choose || !button || choose->items.empty()) return;
    button->setText(choose->items[static_cast<std::size_t>(std::max(choose->itemIndex(), 0))].text);
}

void btHelpClick(TPedalzonF& form) {
    auto* choose = form.findChildAs<ui::ComboBox>("btHelpChoose");
    // 1 opens the local help as a double-click does, 2 the online PDF, 3 updates the documents; 0,
    // no choice or a missing list open the local help.
    switch (choose ? choose->itemIndex() : -1) {
        case 1:
            btHelpLocaleDblClick(form);
            break;
        case 2:
            form.settingsHelp.requestURLinDefaultBrowser(
                translation::get(1543, "https://www.pedalzon.example/pdf/Pedalzon_EN.pdf"));
            break;
        case 3:
            updateDocs(form, true);
            break;
        default:
            btHelpLocaleClick(form, form.findChild("btHelp"));
            break;
    }
}

void installHelp(TPedalzonF& form) {
    if (auto* choose = form.findChildAs<ui::ComboBox>("btHelpChoose")) {
        choose->onChange = [&form](ui::Control*) { btHelpChooseChange(form); };
        // Opening the list with nothing chosen chooses the first entry.
        choose->onClick = [choose](ui::Control*) {
            if (choose->itemIndex() < 0 && choose->count() > 0) choose->setItemIndex(0);
        };
        btHelpChooseChange(form);
    }
    if (ui::Control* button = form.findChild("btHelp"))
        button->onClick = [&form](ui::Control*) { btHelpClick(form); };
    SettingsHelp& help = form.settingsHelp;
    help.btWizardHelpClick = [&form](ui::Control*) { btWizardHelpClick(form); };
    help.btHelpLocaleClick = [&form](ui::Control* sender) { btHelpLocaleClick(form, sender); };
    // Question 73's Yes sends the logs; its OK also opens the contact form afterwards.
    form.registerAnswer({73}, mainform::Answer::Yes, [&form](ui::Control*, int) { sendLogsAnswer(form, false); });
    form.registerAnswer({73}, mainform::Answer::OK, [&form](ui::Control*, int) { sendLogsAnswer(form, true); });
    // Question 119's Yes and No get empty handlers, so answering does nothing further here.
    form.registerAnswer({119}, mainform::Answer::Yes, [](ui::Control*, int) {});
    form.registerAnswer({119}, mainform::Answer::No, [](ui::Control*, int) {});
}

}  // namespace mainform::support
