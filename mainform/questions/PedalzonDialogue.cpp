// Recording of questions, information and notices, and the text conventions of the question panel.

#include "core/MyTranslate.h"
#include "core/StringUtilsSystem.h"
#include "core/Utf16.h"
#include "mainform/shell/PedalzonF.h"

namespace {

// Counts occurrences that do not overlap: "a||b" with "|" gives 2, and "aaa" with "aa" gives 1.
std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + part.size())) ++n;
    return n;
}

std::string barsToLineBreaks(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Each bar becomes the platform's line feed, which may be more than one character.
        if (c == '|') out += TStringUtils::getLineFeed();
        else out += c;
    }
    return out;
}

// Line breaks and "|" of a panel text.
std::size_t breakCount(const std::string& text) {
    // Bars and real line feeds both count. With a line feed of "\n", "a|b\nc" gives 2.
    return countOf(text, "|") + countOf(text, TStringUtils::getLineFeed());
}

}  // namespace

void TPedalzonF::showQuestion(const std::string& question, int modalFollowUpYes, int modalFollowUpNo,
                              TModalContext context) {
    questions.showQuestion(question, modalFollowUpYes, modalFollowUpNo, std::move(context));
}

void TPedalzonF::showInfo(const std::string& info, TMsgDlgType infoType) { showInfo2(info, infoType, 0); }

void TPedalzonF::showNotice(const std::string& text) { questions.addNotice(text); }

// No notice at all without a damaged path. The parts are joined with "|", which the panel turns
// into line breaks.
void TPedalzonF::noticeDamagedFile(const TConfigList::Repair& repair) {
    if (repair.damaged.empty()) return;
    std::string text = translation::get(9800, "This file was damaged:") + "|" + repair.damaged + "|";
    if (repair.restoredFromBackup)
        text += translation::get(9801, "It was restored from its backup. The damaged file is kept as:");
    else
        text += translation::get(9802, "It has no usable backup, so Pedalzon starts without it. The damaged file is kept as:");
    // An empty keptAs means the damaged file could not be kept, so the fallback text is shown in
    // its place.
    text += "|" + (repair.keptAs.empty() ? translation::get(9803, "(it could not be kept, see the log)") : repair.keptAs);
    if (!repair.backupKeptAs.empty())
        text += "|" + translation::get(9804, "Its damaged backup is kept as:") + "|" + repair.backupKeptAs;
    showNotice(text);
}

void TPedalzonF::showInfo2(const std::string& info, TMsgDlgType infoType, int thisShowInfoNo) {
    questions.showInfo2(info, infoType, thisShowInfoNo);
}

// The length is counted in UTF-16 units. Under 200 units with at most 3 breaks, the text gets two
// leading line feeds. Under 300 units with fewer than 3 breaks, or while a login is pending, it
// gets one. Example: 250 units with 2 breaks gives one line feed; 150 units with 5 breaks gives
// none, unless a login is pending.
std::string TPedalzonF::getImprovedText(const std::string& text) const {
    const std::size_t count = breakCount(text);
    const std::size_t length = core::utf16Length(text);
    const std::string lineFeed = TStringUtils::getLineFeed();
    std::string prefix;
    if (length < 200 && count <= 3) prefix = lineFeed + lineFeed;
    else if ((length < 300 && count < 3) || isWaitingForPlatformLogin()) prefix = lineFeed;
    return prefix + barsToLineBreaks(text);
}

std::string TPedalzonF::getImprovedText2(const std::string& text) {
    // Short text here means under 200 UTF-16 units and at most 2 breaks; it gets a single leading
    // line feed.
    const bool shortText = core::utf16Length(text) < 200 && breakCount(text) <= 2;
    return (shortText ? TStringUtils::getLineFeed() : std::string()) + barsToLineBreaks(text);
}

// True while any upload or plan-download login is pending. The OK button then re-runs
// tabClickCheck, and getImprovedText always adds at least one leading line feed.
bool TPedalzonF::isWaitingForPlatformLogin() const {
    const PlanDownloads& d = planDownloads;
    const Uploads& u = uploads;
    return u.waitForStravaLogin || d.waitForTrainingPeaksLogin || d.waitForTodaysPlanLogin ||
           d.waitForTredictLogin || d.waitForIntervalsLogin || d.waitForSpeedVilleLogin ||
           d.waitForPushingLimitsLogin || u.waitForRunalyzeLogin || d.waitFor2PeakLogin || u.waitForSuuntoLogin ||
           d.waitForFinalSurgeLogin || d.waitForTrainerDayLogin || d.waitForAthleticaLogin ||
           u.waitForWahooLogin || d.waitForHumangoLogin || d.waitForXertLogin;
}
