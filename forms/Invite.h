#pragma once
// The invitation panel of a new group session: the host names the friends to invite, a text
// and a start; "Invite" checks the input, turns the text into an HTML mail, stores the
// session's workout in the cloud under the session code, and once the session exists sends
// one mail per receiver, one after another. The main window embeds its panel pInvite.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/Control.h"

class TExercise;

// What the panel needs of the main window.
class TInviteHost {
public:
    virtual ~TInviteHost() = default;
    virtual void showHourglass() = 0;
    virtual void hideHourglass() = 0;
    // An in-window message ("|" breaks lines): an error, else an information.
    virtual void showInfo(const std::string& text, bool error) = 0;
    // The selected item of the settings' language box ("DE" or "EN").
    virtual std::string language() = 0;
    // A link address of the installation by use (urls.json).
    virtual std::string url(const std::string& use) = 0;
    // A control of the main window (editor and downloads fields); nullptr when missing.
    virtual ui::Control* mainControl(const std::string& name) = 0;
    // The workout the session rides; nullptr when none is loaded.
    virtual TExercise* exercise() = 0;
    // The cloud admin key the share uses.
    virtual std::string& adminKey() = 0;
    // Shares the current workout under the cloud key field (the sender tells the share it
    // came from here); the session creation follows its end.
    virtual void uploadToCloud(ui::Control* sender) = 0;
    // Leaves the panel: back to the editor or the workout list, else the start page.
    // `activate` also makes that page the side menu's active panel.
    virtual void leave(bool backToEditor, bool backToExercises, bool activate) = 0;
    // The session creation shows its progress on the downloads page.
    virtual bool sessionDisplaysProgress() = 0;
    // Step bar to 0 with the text; the download buttons come back.
    virtual void sessionProgressFailed(const std::string& text) = 0;
};

class TFInvite : public ui::Form {
public:
    explicit TFInvite(const std::string& formFile);

    TInviteHost* mainForm = nullptr;
    // The session code.
    std::string qCode;
    // Why the session could not be created (set by the cloud and session handlers).
    std::string messageStr;
    bool backToExercises = false;
    bool backToEditor = false;
    // Language of the mail ("DE" or "EN").
    std::string language;
    // The mail's HTML body.
    std::string infoText;
    std::vector<std::string> mailReceiver;
    // One entry per failed mail: receiver, ": ", error.
    std::vector<std::string> unsuccessfulReceiver;
    int sendSuccessful = 0;
    int sendError = 0;
    int index = 0;
    // Date and time texts of the last press (in the mail's language).
    std::string dateText, timeText;

    ui::Control* pInvite = nullptr;
    ui::TextControl* lInviteInfo = nullptr;
    ui::TextControl* lInviteGroupSessionDateTime = nullptr;
    ui::DateEdit* eInviteGroupSessionDateTime = nullptr;
    ui::CheckBox* cbInviteWithVideoChat = nullptr;
    ui::TextControl* lInviteSender = nullptr;
    ui::Edit* eInviteSender = nullptr;
    ui::TextControl* lInviteReceiver = nullptr;
    ui::Memo* mInviteReceiver = nullptr;
    ui::TextControl* lInviteText = nullptr;
    ui::Memo* mInviteText = nullptr;
    ui::Button* btInvite = nullptr;
    ui::Button* btInviteCancel = nullptr;

    void translate();
    void myResizeTab(float tabWidth, float tabHeight, float posX, float posY);
    void btInviteClick(ui::Control* sender);
    void btInviteCancelClick(ui::Control* sender);
    void processInvitationMails();
    void processNextMailReceiver();
    void processResult();
    void displayGroupSessionError(const std::string& message);

    // The checks of a press on the receivers (split in place) and the other fields: the
    // message of the last failing check, empty when all pass.
    std::string checkInput();
    // The mail body of the invitation text for a language, date and time.
    std::string buildInfoText(const std::string& lang, const std::string& date, const std::string& time,
                              bool withVideoChat) const;
    // The session's text before the workout's comment.
    std::string groupSessionPrefix(const std::string& sender) const;
    // Puts the prefix before the comment and its translations (an earlier prefix replaced
    // when the workout's code is a group code).
    void prefixComments(const std::string& prefix);

private:
    void FormCreate();
    void enableButtons(bool on);
    void setInfo(const std::string& text);
    // Gone with the form: a mail that ends after the window closed calls no one.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The HTML form of a text line: markup characters and every character from 128 up as
// character references.
std::string inviteHtmlEscape(const std::string& text);
