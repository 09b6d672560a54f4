#pragma once
// Mails to support: the log mail with the zipped log files, the sender description, the
// workout list's error report, and the settings part's mail hook on the mail sender.

#include <string>
#include <vector>

class TPedalzonF;
namespace ui {
class Control;
}

namespace mainform::support {

// Loads the mail settings, routes the sender's reports into the question panel, hands it the
// send-logs controls and fills the mail hooks of the settings part.
void initMail(TPedalzonF& form);

// Detaches the sender's reports and controls from the window (it is going away).
void releaseMail(TPedalzonF& form);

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

}  // namespace mainform::support
