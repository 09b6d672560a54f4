/*
 * Builds the settings part and opens addresses in the default browser.
 */
#include "mainform/SettingsHelp.h"

#include "core/MyLog.h"
#include "mainform/PedalzonF.h"
#include "platform/Shell.h"

SettingsHelp::SettingsHelp(TPedalzonF& owner) : FormPart(owner) {}

void SettingsHelp::requestURLinDefaultBrowser(const std::string& url) {
    mlog::info("requestURLinDefaultBrowser: " + url);
    // Each error line reported by the open is logged.
    platform::Shell::open(url, [](const std::string& line) { mlog::error(line); });
}
