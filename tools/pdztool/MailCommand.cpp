// pdztool mail send TO SUBJECT [FILE]: sends one mail with the program's mail settings
// (resources/defaults/mail.json and the configuration folder's mail.json) and prints the
// exchange's "RequestDone" lines and the outcome.

#include <string>
#include <vector>

#include "core/MyLog.h"
#include "forms/EmailUtils.h"
#include "mainform/shell/Resources.h"
#include "platform/Folders.h"
#include "tools/pdztool/Command.h"
#include "ui/App.h"

namespace {

// Expects TO, SUBJECT and an optional FILE as the single attachment, and returns kUsage for any
// other count. The send's callback sets finished. Results are read only after the mail worker is
// idle and queued UI work has run. Returns kFailed if the mail never finished or was not sent,
// else kOk.
int runMailSend(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() < 2 || args.size() > 3) {
        err << "usage: mail send TO SUBJECT [FILE]\n";
        return pdztool::kUsage;
    }
    ui::App::instance().attachUiThread();
    TEMailUtils::settings = MailSettings::load(mainform::resourcesDir() + "/defaults/mail.json",
                                               platform::configFolder() + "mail.json");
    // The current level is kept so it can be restored after capture; level 2 with memo capture
    // collects the exchange's log lines into the memo buffer.
    const std::int32_t level = mlog::infoLevel.load();
    mlog::infoLevel = 2;
    mlog::memoCapture = true;
    // Draining once before the send discards earlier captured lines, so only this mail's exchange
    // is printed afterwards.
    mlog::drainMemoLines();
    bool finished = false;
    TEMailUtils::sendMail(args[0], args[1], "Mail from pdztool", args.size() == 3 ? std::vector<std::string>{args[2]}
                                                                                  : std::vector<std::string>{},
                          false, "", [&] { finished = true; });
    TEMailUtils::waitIdle();
    // Runs work queued for the UI thread, so anything the send posted there has run before
    // finished and mailSent are read.
    ui::App::instance().runPending();
    for (const std::string& line : mlog::drainMemoLines()) {
        const auto at = line.find("RequestDone ");
        // Prints each line from "RequestDone " onward, dropping whatever precedes it, and skips
        // lines that contain "Can`t".
        if (at != std::string::npos && line.find("Can`t") == std::string::npos) out << line.substr(at) << "\n";
    }
    mlog::memoCapture = false;
    mlog::infoLevel = level;
    // The finished check comes first, because mailSent and lastErrorMessage only describe a send
    // that completed.
    if (!finished) {
        err << "the mail did not finish\n";
        return pdztool::kFailed;
    }
    if (!TEMailUtils::mailSent) {
        err << "not sent: " << TEMailUtils::lastErrorMessage << "\n";
        return pdztool::kFailed;
    }
    out << "sent\n";
    return pdztool::kOk;
}

// The call runs during static initialisation because its result initialises this namespace-scope
// constant.
const bool registered = pdztool::registerCommand(
    {"mail send", "mail send TO SUBJECT [FILE]   sends one mail with the mail settings, prints the exchange",
     runMailSend});

}  // namespace
