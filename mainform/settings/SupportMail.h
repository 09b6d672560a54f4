#pragma once
// Mails to support: the log mail with the zipped log files, the sender description, the
// workout list's error report, and the settings part's mail hook on the mail sender.

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ui/Control.h"

class TPedalzonF;
class TFHelp;

namespace mainform::support {

// The support state of one window, held by a hidden control of the window so that it ends
// with it: the help form, whether an automatic log mail went out in this run. Ending, it
// detaches the mail sender's reports and controls from the window.
class SupportState : public ui::Control {
public:
    SupportState();
    ~SupportState() override;
    std::unique_ptr<TFHelp> helpForm;
    bool automaticLogMailSent = false;
    // The state whose window's AppException is the controls' exception handler.
    static inline SupportState* exceptionHandlerOwner = nullptr;
    // The help document's version published by the update check.
    std::atomic<int> helpVersion{0};
    // The help document's download; its closures run only while `alive` does.
    std::thread helpDownload;
    std::atomic<bool> helpDownloadRunning{false};
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    // The maintainer tool's source folder ("--maintainer-dir="); empty: no tool.
    std::string maintainerFolder;
};

// The window's support state (made on first use).
SupportState& supportState(TPedalzonF& form);

// Loads the mail settings, routes the sender's reports into the question panel, hands it the
// send-logs controls and fills the mail hooks of the settings part.
void initMail(TPedalzonF& form);

// The e-mail fields of rider 1 and 2 that are filled, joined by a blank ("Unknown" when none),
// then " [Windows:" + the computer's name + "]".
std::string getSenderInformation(TPedalzonF& form);

// The log files a log mail collects, in order: every day log and remote log of the logs
// folder for the full mail, else the current log; with the help form also the crash files.
std::vector<std::string> collectLogFiles(TPedalzonF& form, bool fullMail);

// Writes the files into a new zip archive (deflated, bare names, in the given order); an
// existing archive is replaced. Throws std::runtime_error on failure.
void zipFiles(const std::string& archive, const std::vector<std::string>& files);

// The log mail; sender btHelpSendLogs selects the full one. Without doShowInfo the user is
// told nothing, and the mail goes only while automated log mails are on, once per run.
void btDownloadSendLogsClickInner(TPedalzonF& form, ui::Control* sender, bool doShowInfo);

// From any thread: the log mail with the add-on, automatic.
void sendLogMail(TPedalzonF& form, const std::string& logAddOn);

// ---- Exceptions thrown by event handlers
// In skip mode (a stored ride being loaded) logged, and for type 1 the ride's page shown with
// the load's error text; else logged with the sender's class and the stack. The program goes on.
void AppException(TPedalzonF& form, ui::Control* sender, const std::exception& e);
// The current call stack below the caller's `skip` frames, one frame a line.
std::vector<std::string> callStack(int skip);
// The control's class name, demangled.
std::string className(const ui::Control& control);

// ---- Help
// Fills the help hooks and the answers of the send-logs question.
void installHelp(TPedalzonF& form);
// Shows the help panel over the start page (made on first use).
void btWizardHelpClick(TPedalzonF& form);
// Opens the local help document: the program-data copy when present, else ours. With a
// sender it first checks whether the document must be downloaded (then opened when done).
void btHelpLocaleClick(TPedalzonF& form, ui::Control* sender);
// Starts the download of the help document on its own thread when it is missing, older than
// the published one, or forced; true when it started one. It goes into "Pedalzon.pdf.part",
// which replaces "Pedalzon.pdf" only after a complete 2xx answer. openWhenFailed: a failed
// download still opens the document at hand.
bool updateDocs(TPedalzonF& form, bool force, bool openWhenFailed = false);
// "Pedalzon.pdf" in the program-data folder.
std::string helpDocumentPath(TPedalzonF& form);
// The local help version, kept in the settings ("HelpVersion").
int currentHelpVersion(TPedalzonF& form);
// A text naming a proxy with the proxy's password shown as "****".
std::string maskedProxy(const std::string& text);
// The release notes ("Pedalzon.txt" of the docs folder) in the full-size question panel.
void btHelpLocaleDblClick(TPedalzonF& form);
// The downloads panel's Help button acts on the entry chosen in its list.
void btHelpClick(TPedalzonF& form);
void btHelpChooseChange(TPedalzonF& form);
// ---- Debug page
void installDebug(TPedalzonF& form);
// The two players' state lines.
void btDebugCheckClick(TPedalzonF& form);
// State word, the player's state text, position/duration (thousands with ".") and file.
std::string playerStateLine(const std::string& stateWord, const std::string& stateText, std::int64_t position,
                            std::int64_t duration, const std::string& file);
// The diagnostic lines of the log mail: the players' flags, the tool timer's interval and the
// performance report; only with info logging on and a media centre.
void getVideoSettingsInfo(TPedalzonF& form);
// Lays the page out; while it is hidden only notes that a layout is due.
void myResizeDebug(TPedalzonF& form);

// ---- Maintainer tool
// Makes the folder the tool's source and shows its button; false (and nothing shown) when the
// folder does not exist.
bool setMaintainerFolder(TPedalzonF& form, const std::string& folder);
// Runs the tool on a source folder holding "freeMedia", "freeAudio", "freeVideo" and
// "noMedia"; returns the download-list entry lines collected. Throws when a file cannot be
// read or written.
std::vector<std::string> adjustExercises(TPedalzonF& form, const std::string& sourceFolder);
void btAdjustExercisesClick(TPedalzonF& form);

// The update entry's text; newer tells whether programVersion is newer than the running one.
std::string updateEntryText(const std::string& programVersion, const std::string& runningVersion, bool& newer);

}  // namespace mainform::support
