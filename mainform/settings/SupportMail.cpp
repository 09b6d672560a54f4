/*
 * Builds and sends the support log mail and wires the window into the mail sender. initMail runs
 * first: it installs the window's exception handler, loads the mail settings and fills the
 * sender's report hooks and control pointers. SupportState, one hidden child control per window,
 * keeps per-run state, and its destructor removes those hooks again. A log mail goes from
 * btDownloadSendLogsClickInner through collectLogFiles and zipFiles to TEMailUtils::sendEmail.
 * sendLogMail lets other threads start that path on the UI thread.
 */
#include "mainform/settings/SupportMail.h"

#include <zip.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/PerformanceInfo.h"
#include "core/StringUtilsSystem.h"
#include "forms/EmailUtils.h"
#include "forms/HelpForm.h"
#include "mainform/history/RideStorage.h"
#include "mainform/shell/MyProgressHandler.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"
#include "platform/Folders.h"
#include "ui/App.h"
#include "ui/ExceptionHandler.h"

namespace fs = std::filesystem;

namespace mainform::support {

namespace {

// Names in the folder (not below it) that match prefix*suffix, sorted.
std::vector<std::string> matching(const std::string& folder, const std::string& prefix, const std::string& suffix) {
    // Matching uses only the bare file name; the full path is what is collected. A folder that
    // cannot be listed sets ec and yields an empty list instead of throwing.
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        const std::string name = entry.path().filename().string();
        // The size check keeps prefix and suffix from overlapping, so a name like
        // "20_Pedalzon.log" shorter than both together is not taken.
        if (name.size() >= prefix.size() + suffix.size() && name.rfind(prefix, 0) == 0 &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::string logsFolder(TPedalzonF& form) { return TFileUtils::adjustDir(form.appPathRef) + "logs/"; }

std::string emailField(TPedalzonF& form, const char* name) {
    auto* field = form.findChildAs<ui::TextControl>(name);
    return field ? field->text : std::string();
}

void setEnabled(ui::Control* control, bool enabled) {
    if (control) control->enabled = enabled;
}

}  // namespace

void initMail(TPedalzonF& form) {
    SupportState& state = supportState(form);
    // The lambda holds the form by reference, so it must be removed before the form ends; the
    // SupportState destructor does that.
    ui::setExceptionHandler([&form](ui::Control* sender, const std::exception& e) {
        AppException(form, sender, e);
    });
    // Recording the owner lets a later state's destructor leave a handler that another window
    // installed in place.
    SupportState::exceptionHandlerOwner = &state;
    installHelp(form);
    installDebug(form);
    TEMailUtils::settings = MailSettings::load(mainform::resourcesDir() + "/defaults/mail.json",
                                               platform::configFolder() + "mail.json");
    TEMailUtils::reports.showQuestion = [&form](const std::string& text, int followUp) {
        form.showQuestion(text, followUp, followUp);
    };
    TEMailUtils::reports.showInfo = [&form](const std::string& text, int infoType) {
        form.showInfo(text, static_cast<TMsgDlgType>(infoType));
    };
    TEMailUtils::remoteLogsButton = form.findChild("btRemoteLogs");
    TEMailUtils::remoteLogsLabel = form.findChild("lRemoteLogs");
    TEMailUtils::sendLogsButton = nullptr;
    TEMailUtils::sendLogsLabel = nullptr;
    TEMailUtils::sendLogsText =
        translation::get(1531, "Logfiles: Send us your logfile to allow us to analyse a problem");
    TEMailUtils::remoteLogsText = translation::get(2711, "Send logfiles");
    TEMailUtils::sendingText = translation::get(1812, "Send E-Mail");

    SettingsHelp& help = form.settingsHelp;
    // The help part reaches the log mail only through this hook, with the form bound in.
    help.btDownloadSendLogsClickInner = [&form](ui::Control* sender, bool doShowInfo) {
        btDownloadSendLogsClickInner(form, sender, doShowInfo);
    };
    help.sendEmail = [](const mainform::MailRequest& mail, std::function<void(bool, const std::string&)> done) {
        TEMailUtils::sendMail(mail.to, mail.subject, mail.htmlBody, mail.attachmentPaths,
                              mail.sender == mainform::MailRequest::Sender::Invite, mail.replyTo, [done] {
                                  if (done) done(TEMailUtils::mailSent, TEMailUtils::lastErrorMessage);
                              });
    };
}

SupportState::SupportState() : ui::Control("supportState", ui::Kind::Control) {
    visible = false;
    hitTest = false;
}

// Resetting alive first tells the download's closures to do nothing. Joining then keeps the thread
// from outliving the control and the form it points into.
SupportState::~SupportState() {
    alive.reset();
    if (helpDownload.joinable()) helpDownload.join();
    if (exceptionHandlerOwner == this) {
        ui::setExceptionHandler(nullptr);
        exceptionHandlerOwner = nullptr;
    }
    // The static sender hooks captured this window's form, so they are emptied together with the
    // control pointers.
    TEMailUtils::reports = {};
    TEMailUtils::remoteLogsButton = TEMailUtils::remoteLogsLabel = nullptr;
    TEMailUtils::sendLogsButton = TEMailUtils::sendLogsLabel = nullptr;
}

SupportState& supportState(TPedalzonF& form) {
    // A state that already exists is reused, so each window has at most one and
    // automaticLogMailSent lasts for the whole run.
    if (auto* state = form.findChildAs<SupportState>("supportState")) return *state;
    return *form.add<SupportState>();
}

std::string getSenderInformation(TPedalzonF& form) {
    std::string who;
    // Example: only the second field holds "x@y", so who is "x@y" plus " [Windows:" + name + "]".
    // With both fields empty, who starts as "Unknown".
    for (const char* name : {"eConnectionsEmail1", "eConnectionsEmail2"}) {
        const std::string mail = emailField(form, name);
        if (mail.empty()) continue;
        if (!who.empty()) who += " ";
        who += mail;
    }
    if (who.empty()) who = "Unknown";
    return who + " [Windows:" + TStringUtils::getComputerName() + "]";
}

std::vector<std::string> collectLogFiles(TPedalzonF& form, bool fullMail) {
    const std::string folder = logsFolder(form);
    std::vector<std::string> files;
    if (fullMail) {
        // Each group is sorted on its own, so every matching Pedalzon log comes before any remote
        // log in the archive.
        files = matching(folder, "20", "_Pedalzon.log");
        for (const std::string& f : matching(folder, "20", "_PedalzonRemoteBase.log")) files.push_back(f);
    } else {
        std::error_code ec;
        const std::string current = folder + mlog::logFileName();
        // The empty-name check keeps the logs folder itself from being taken as the current log.
        if (!mlog::logFileName().empty() && fs::is_regular_file(current, ec)) files.push_back(current);
    }
    // The crash files go only into a full mail sent while the help form exists, and only those
    // that are present.
    if (fullMail && form.settingsHelp.pHelp) {
        std::error_code ec;
        for (const std::string& f :
             {TFileUtils::adjustDir(form.appPathOrg) + "bugreport.txt", folder + "bugreportLog.txt"})
            if (fs::is_regular_file(f, ec)) files.push_back(f);
    }
    return files;
}

void zipFiles(const std::string& archive, const std::vector<std::string>& files) {
    std::error_code ec;
    fs::remove(archive, ec);
    int error = 0;
    // ZIP_TRUNCATE together with the earlier remove makes sure no entries from an older archive
    // survive.
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const std::string message = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw std::runtime_error("cannot create " + archive + ": " + message);
    }
    for (const std::string& file : files) {
        zip_source_t* source = zip_source_file(zip, file.c_str(), 0, 0);
        const std::string name = fs::path(file).filename().string();
        // A file that cannot be opened gives a null source; index is then -1 and it takes the same
        // error path as a failed add.
        zip_int64_t index = source ? zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // On a successful add the archive owns the source, so it is freed here only when the
            // add failed.
            if (source) zip_source_free(source);
            const std::string message = zip_strerror(zip);
            zip_discard(zip);
            throw std::runtime_error("cannot add " + name + ": " + message);
        }
        // The fastest deflate level: the logs compress well anyway and the UI thread waits.
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
    }
    // zip_close writes the archive. On failure the handle stays open, so it is discarded before
    // throwing.
    if (zip_close(zip) != 0) {
        const std::string message = zip_strerror(zip);
        zip_discard(zip);
        throw std::runtime_error("cannot write " + archive + ": " + message);
    }
    if (files.empty()) {
        // libzip writes no file for an archive without entries: the end record alone.
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        const char end[22] = {'P', 'K', 5, 6};
        out.write(end, sizeof end);
        if (!out) throw std::runtime_error("cannot write " + archive);
    }
}

void btDownloadSendLogsClickInner(TPedalzonF& form, ui::Control* sender, bool doShowInfo) {
    // A reference into the window's state, so setting it below lasts into later calls.
    bool& automaticMailSent = supportState(form).automaticLogMailSent;
    if (!doShowInfo) {
        // Automatic log mails go only with the user's consent, once per run.
        auto* consent = form.findChildAs<ui::CheckBox>("cbConfigAutomatedSendLogs");
        if (!consent || !consent->isChecked()) {
            mlog::info("automatic log mail not sent: not enabled");
            return;
        }
        if (automaticMailSent) {
            mlog::info("automatic log mail not sent: sent once already");
            return;
        }
        // The mark is set before anything is sent, so a failed zip or send still uses up this
        // run's single automatic mail.
        automaticMailSent = true;
    }
    ui::Control* helpButton = form.findChild("btHelpSendLogs");
    const bool helpForm = form.settingsHelp.pHelp != nullptr;
    ui::Control* helpSendButton = helpForm ? form.settingsHelp.pHelp->findChild("btHelpSendLogs") : nullptr;
    ui::Control* helpSendLabel = helpForm ? form.settingsHelp.pHelp->findChild("lHelpSendLogs") : nullptr;
    setEnabled(helpSendButton, false);
    setEnabled(helpSendLabel, false);
    // The full mail needs the main window's btHelpSendLogs as sender, and sendLogMail passes
    // exactly that. "Button" also needs the help form; otherwise the subject says "Exception".
    const bool fullMail = sender != nullptr && sender == helpButton;
    const std::string mode = helpForm && fullMail ? "Button" : "Exception";

    if (form.settingsHelp.getVideoSettingsInfo) form.settingsHelp.getVideoSettingsInfo();
    if (form.performanceInfo) {
        const std::vector<std::string> notes = form.performanceInfo->takeSendLogsInfo();
        if (!notes.empty()) {
            mlog::info("");
            mlog::info("performanceInfo.addSendLogsInfo:");
            mlog::info(std::string(32, '='));
            for (const std::string& note : notes) mlog::info(note);
            mlog::info("");
        }
    }
    std::string senderInfo;
    // If the sender text cannot be built, nothing is logged to the mail and nothing is sent.
    try {
        senderInfo = getSenderInformation(form);
    } catch (const std::exception& e) {
        mlog::exception("log mail", e);
        return;
    }
    mlog::info("Mail/Rider " + senderInfo);
    if (form.uiSleep)
        form.uiSleep(200);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(200));

    const std::string archive = TFileUtils::adjustDir(form.appPathRef) + "LogFiles.zip";
    auto* progress = form.myDownloadAllHandler.get();
    try {
        const std::vector<std::string> files = collectLogFiles(form, fullMail);
        if (progress) progress->setValue(0);
        if (form.updateLabelList)
            form.updateLabelList->addNewElement(form.findChild("lDownloadAll"), "");
        if (progress) {
            // The progress runs over two steps; it is set to 1 after zipping.
            progress->setMaxValue(2);
            progress->setValue(0);
        }
        zipFiles(archive, files);
    } catch (const std::exception& e) {
        // Nothing is sent; the help form's controls stay grey.
        mlog::exception("log mail: zip", e);
        return;
    }
    if (progress) progress->setValue(1);
    const std::string zipped = translation::get(2053, "Logs zipped");
    if (form.updateLabelList) form.updateLabelList->addNewElement(form.findChild("lDownloadStep"), zipped);
    if (auto* label = dynamic_cast<ui::TextControl*>(helpSendLabel)) label->setText(zipped);
    // Lets pending UI messages run so the "Logs zipped" texts are drawn before the send starts.
    ui::App::instance().processMessages();
    ui::App::instance().processMessages();

    // The mail sender gets this path, and the error text shows it, so the user can find the
    // archive for a manual send.
    const std::string copyPath = platform::downloadsFolder() + "Pedalzon_" + fs::path(archive).filename().string();
    TEMailUtils::attachmentCopyPath = copyPath;
    const std::string support = TEMailUtils::settings.supportEmail;
    std::string okText;
    std::string errorText;
    // Without doShowInfo both texts stay empty.
    if (doShowInfo) {
        okText = translation::get(1813, "Logfiles sent to Pedalzon-Support-Team");
        errorText = translation::get(2204, "Can't send mail with logs (perhaps catch from your firewall).|You find "
                                           "this file to send manually to ") +
                    support + " in Download-Folder:" + "\r\n" + copyPath;
    }
    const std::string addOn = form.rideHistory.storage ? form.rideHistory.storage->sendLogsAddOn : std::string();
    // Example: mode "Button", an empty add-on and sender "Unknown [Windows:PC1]" give
    // "Button-Log-Files from Unknown [Windows:PC1] " followed by versionStr and versionBuild.
    const std::string subject =
        mode + addOn + "-Log-Files from " + senderInfo + " " + form.versionStr + form.versionBuild;
    TEMailUtils::sendEmail(support, subject, "Log-Files", archive, false, true, okText, errorText, 0, 119,
                           form.connections.getRider1OrDefaultEmail());
    setEnabled(helpSendButton, true);
    setEnabled(helpSendLabel, true);
}

void sendLogMail(TPedalzonF& form, const std::string& logAddOn) {
    // The add-on is captured by value because the caller's string may be gone when the UI thread
    // runs the closure. Always an automatic mail: doShowInfo is false.
    ui::App::instance().synchronize([&form, logAddOn] {
        if (form.rideHistory.storage) form.rideHistory.storage->sendLogsAddOn = logAddOn;
        btDownloadSendLogsClickInner(form, form.findChild("btHelpSendLogs"), false);
    });
}

}  // namespace mainform::support
