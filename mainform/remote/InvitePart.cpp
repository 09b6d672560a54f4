/*
 * Embeds the invitation form in the main window and gives it its window side. InviteHost
 * implements TInviteHost by forwarding each request to the TPedalzonF it was made for. inviteForm
 * builds the form once and stores an InviteState, holding the host and the form, as a shared_ptr
 * in the panel's tagObject. stateOf finds that state again through GroupRemote::pInvite, so the
 * panel keeps both alive, and everything here that needs the form goes through it. showInvitePanel
 * fills the form for a session code, and displayGroupSessionError routes errors from the session
 * creation to it.
 */
#include "mainform/remote/InvitePart.h"

#include <any>
#include <cmath>
#include <memory>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "forms/Invite.h"
#include "mainform/cloud/SharedWorkouts.h"
#include "mainform/shell/MyMenuItemList.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"
#include "mainform/shell/Urls.h"

class InviteHost : public TInviteHost {
public:
    explicit InviteHost(TPedalzonF& f) : form(f) {}

    void showHourglass() override { form.showHourglass(); }
    void hideHourglass() override { form.hideHourglass(); }
    void showInfo(const std::string& text, bool error) override {
        form.showInfo(text, error ? mtError : mtInformation);
    }
    // Falls back to "EN" when the window has no cbConfigLanguage combo box.
    std::string language() override {
        const auto* box = form.findChildAs<ui::ComboBox>("cbConfigLanguage");
        return box ? box->selectedText() : std::string("EN");
    }
    std::string url(const std::string& use) override { return mainform::defaultUrl(use); }
    ui::Control* mainControl(const std::string& name) override { return form.findChild(name); }
    TExercise* exercise() override { return form.workoutLibrary.exercise.get(); }
    std::string& adminKey() override { return form.adminKey; }
    // Does nothing until the invitation form exists; share fields whose controls are missing keep
    // their defaults.
    void uploadToCloud(ui::Control* sender) override {
        // The share of the workout under the session's code; its end creates the session.
        TFInvite* f = mainform::invite::existingInviteForm(form);
        if (!f) return;
        InvitationShare share;
        if (f->eInviteGroupSessionDateTime) share.sessionTime = f->eInviteGroupSessionDateTime->date();
        share.withVideoChat = f->cbInviteWithVideoChat && f->cbInviteWithVideoChat->isChecked();
        if (f->eInviteSender) share.inviter = f->eInviteSender->text;
        sharedWorkouts(form).downloadUploadToCloudClick(sender, &share);
    }
    // Returning to the editor or workout list hides the invitation panel and, with activate,
    // selects that entry in the side menu; any other leave shows the wizard instead.
    void leave(bool backToEditor, bool backToExercises, bool activate) override {
        TFInvite* f = mainform::invite::existingInviteForm(form);
        if (backToEditor || backToExercises) {
            if (f && f->pInvite) f->pInvite->visible = false;
            if (activate)
                if (TMyMenuItemList* menu = form.sideMenu())
                    menu->activePanel = backToEditor ? static_cast<ui::Control*>(form.findChild("tiEditor"))
                                                     : static_cast<ui::Control*>(form.pWorkouts);
        } else {
            form.showPanel(form.pWizard);
            if (TMyMenuItemList* menu = form.sideMenu()) menu->activePanel = form.pWizard;
        }
        form.repaint();
    }
    // True only while displayGroupSessionError is running; it resets the flag afterwards.
    bool sessionDisplaysProgress() override { return displayProgress; }
    void sessionProgressFailed(const std::string& text) override {
        // Resets the download step bar to zero with the error text and enables the download
        // buttons again.
        if (form.myDownloadStepHandler) form.myDownloadStepHandler->setValueAndInfo(0, text);
        form.planDownloads.enabledDownloadButtons(true);
    }

    TPedalzonF& form;
    // Whether the failing session creation shows its progress (given with its error).
    bool displayProgress = false;
};

namespace {

// The form and its window side, held by the embedded panel.
struct InviteState {
    std::unique_ptr<InviteHost> host;
    std::unique_ptr<TFInvite> form;
};

// The pointer form of any_cast yields null when the tag is empty or holds another type, so this
// returns null until inviteForm has stored its state.
InviteState* stateOf(const TPedalzonF& form) {
    ui::Control* panel = form.groupRemote.pInvite;
    auto* held = panel ? std::any_cast<std::shared_ptr<InviteState>>(&panel->tagObject) : nullptr;
    return held ? held->get() : nullptr;
}

}  // namespace

namespace mainform::invite {

namespace {

// Empty when the window has no text control of that name.
std::string fieldText(TPedalzonF& form, const char* name) {
    const auto* c = form.findChildAs<ui::TextControl>(name);
    return c ? c->text : std::string();
}

// The search resumes after the inserted text, so a replacement that contains `from` is not scanned
// again; replacing "[CODE]" with "'q1234'" continues the search seven characters past the match.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

TFInvite* existingInviteForm(const TPedalzonF& form) {
    const InviteState* s = stateOf(form);
    return s ? s->form.get() : nullptr;
}

// The host is made before the form so that mainForm can point to it. The panel is hidden before
// the form is embedded, so it does not appear early.
TFInvite& inviteForm(TPedalzonF& form) {
    if (TFInvite* f = existingInviteForm(form)) return *f;
    auto s = std::make_shared<InviteState>();
    s->host = std::make_unique<InviteHost>(form);
    s->form = std::make_unique<TFInvite>(mainform::formFile("FInvite"));
    TFInvite& f = *s->form;
    f.mainForm = s->host.get();
    // Throws before anything is registered, so the half-built state is released and the next call
    // tries again.
    if (!f.pInvite) throw std::runtime_error("The invitation form has no panel pInvite");
    f.pInvite->visible = false;
    if (form.layout) ui::Form::embedForm(form.layout, &f);
    form.groupRemote.pInvite = f.pInvite;
    // From here on, stateOf and existingInviteForm find this form, and the panel's tag owns the
    // state.
    f.pInvite->tagObject = s;
    f.translate();
    return f;
}

void displayGroupSessionError(TPedalzonF& form, const std::string& message, bool displayProgress) {
    InviteState* s = stateOf(form);
    if (!s) {
        mlog::error("Error during create Group-Session (Entry): " + message);
        return;
    }
    // The flag is set only around the form's call, so sessionDisplaysProgress reports it just for
    // this error.
    s->host->displayProgress = displayProgress;
    s->form->displayGroupSessionError(message);
    s->host->displayProgress = false;
}

void showInvitePanel(TPedalzonF& form, const std::string& code) {
    mlog::info("Activate tab");
    form.lastActiveTab = form.pWorkouts;
    TFInvite& f = inviteForm(form);
    if (f.lInviteInfo) {
        f.lInviteInfo->setText(translation::get(1385, "You can invite for a group exercise-session:"));
        // Readable on the panel's dark ground.
        f.lInviteInfo->styledSettings &= ~(ui::StyledFontColor | ui::StyledStyle);
        f.lInviteInfo->textSettings.fontColor = 0xFFFFFFFF;
        f.lInviteInfo->textSettings.font.bold = false;
    }
    if (ui::CheckBox* box = f.cbInviteWithVideoChat) {
        // Shown only when video chat is allowed (default false here), and ticked only when visible
        // and the last choice was on.
        box->visible = form.configList.getBooleanValue("AllowedForVideoChat", false);
        if (const auto* micro = form.findChildAs<ui::CheckBox>("cbConfigMicroEnabled")) {
            box->styledSettings &= ~ui::StyledFontColor;
            // Takes the microphone box's font colour so both check boxes look alike.
            box->textSettings.fontColor = micro->effectiveFontColor();
        }
        box->setChecked(box->visible && form.configList.getBooleanValue("LastVideoChat", true));
    }
    if (f.lInviteGroupSessionDateTime) f.lInviteGroupSessionDateTime->visible = true;
    if (f.eInviteGroupSessionDateTime) {
        f.eInviteGroupSessionDateTime->visible = true;
        // Midnight today plus one day plus 1080/1440 of a day gives tomorrow at 18:00; a Clock
        // value of 45000.7 becomes 45001.75.
        f.eInviteGroupSessionDateTime->setDate(std::floor(core::Clock::now()) + 1 + 1080.0 / 1440.0);
    }
    const float fold = form.settingsHelp.getFoldWidth().value_or(0.0f);
    ui::Control* area = form.pWorkouts && form.pWorkouts->visible ? static_cast<ui::Control*>(form.pWorkouts)
                                                                   : form.findChild("tiEditor");
    if (area) {
        // The workout list keeps its own width; the editor uses the window width minus the fold,
        // with top and height taken from the wizard when there is one.
        const float width = area == form.pWorkouts ? area->width : form.xwidth - fold;
        const float top = form.pWizard ? form.pWizard->y : 0;
        const float height = form.pWizard ? form.pWizard->height : area->height;
        f.myResizeTab(width, height, fold, top);
    }
    if (f.mInviteReceiver) f.mInviteReceiver->clear();
    f.qCode = code;
    const std::string mails[] = {fieldText(form, "eConnectionsEmail1"), fieldText(form, "eConnectionsEmail2"),
                                 form.settingsHelp.toolEmailAddress};
    std::string sender;
    bool isMail = false;
    // The first non-empty address among the two connection e-mails and the tool e-mail becomes the
    // sender and the first receiver; a rider name is used only when all three are empty, and is
    // never added as a receiver.
    for (const std::string& m : mails)
        if (sender.empty() && !m.empty()) sender = m, isMail = true;
    for (const char* name : {"eConnectionsRider1", "eConnectionsRider2"})
        if (sender.empty()) sender = fieldText(form, name);
    if (f.eInviteSender) f.eInviteSender->setText(sender);
    if (isMail && f.mInviteReceiver) f.mInviteReceiver->addLine(sender);
    const bool videoChat = form.configList.getBooleanValue("AllowedForVideoChat", true);
    // The program's web address, a setting.
    const std::string site = form.configList.getStringValue("ProgramWebAddress", mainform::defaultUrl("websiteEn"));
    const std::string start =
        "Hi,||let´s ride together the Indoor-Cycling-workout [NAME]. The exercise-code is [CODE], you can input "
        "this code on startpage|and we start on [DATE] at [TIME]. ";
    const std::string end = "|You find more info for this app on " + site + ".||Best regards";
    std::string text =
        videoChat ? translation::get(3111, start + "There is a video-chat in the embedded browser also." + end)
                  : translation::get(3051, start + "We can skype to have a conversation also." + end);
    // [DATE] and [TIME] are left in the text here.
    replaceAll(text, "[CODE]", "'" + code + "'");
    replaceAll(text, "[NAME]", "'" + fieldText(form, "eEditorName") + "'");
    if (f.mInviteText) {
        f.mInviteText->clear();
        std::size_t from = 0;
        // Each '|' starts a new line, so "Hi,||let" gives "Hi,", an empty line and "let".
        for (std::size_t bar = text.find('|'); ; bar = text.find('|', from)) {
            f.mInviteText->addLine(text.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
            if (bar == std::string::npos) break;
            from = bar + 1;
        }
    }
    form.hideHourglass();
    // Tells leave() where to return: the workout list when it was visible, otherwise the editor.
    f.backToExercises = form.pWorkouts && form.pWorkouts->visible;
    f.backToEditor = !f.backToExercises;
    form.showPanel(f.pInvite);
}

void bindInvite(TPedalzonF& form) {
    // Resizes only after the form exists; before that the hook does nothing.
    form.groupRemote.inviteMyResizeTab = [&form](float width, float height, float left, float top) {
        if (TFInvite* f = existingInviteForm(form)) f->myResizeTab(width, height, left, top);
    };
}

}  // namespace mainform::invite
