/*
 * Keeps one rider's training plan (rider, plan name, start and update times, and the done
 * workouts) and moves it to and from an XML file. createNewRiderPlan starts a plan, and
 * addDoneExercise and removeDoneExercise edit doneList, which owns its entries. writeXML writes
 * every field under Pedalzon/PedalzonRiderPlan, and readXML reads that same layout back. Both file
 * methods first reject a name with leavesItsFolder, and they log failures rather than pass
 * exceptions on. riderPlanFilename builds the per-rider path that callers hand to them.
 */
#include "model/RiderPlan.h"

#include <exception>
#include <optional>
#include <vector>

#include "core/FileUtils.h"
#include "core/MyLog.h"
#include "core/StringUtils.h"
#include "core/XMLUtils.h"

namespace {

// A text fit for one log line: NUL characters shown as "?".
std::string printable(std::string text) {
    // The text is taken by value, so the caller's string is never changed.
    for (char& c : text)
        if (c == '\0') c = '?';
    return text;
}

// True when the name holds NUL or a ".." folder step.
bool leavesItsFolder(const std::string& filename) {
    // NUL is checked first because the step scan below only looks at separators.
    if (filename.find('\0') != std::string::npos) return true;
    // The name is split at "/" and "\" into steps. Each step is tested to see whether it is
    // exactly "..". For "a/../b" the steps are "a", "..", "b", so the result is true. "..." and
    // "." are not flagged.
    std::size_t start = 0;
    // The condition uses <= so that an empty step after a trailing separator is also visited. The
    // loop ends once start passes size() + 1.
    while (start <= filename.size()) {
        std::size_t end = filename.find_first_of("/\\", start);
        if (end == std::string::npos) end = filename.size();
        // The length test makes a longer step such as "..x" fail even though its first two
        // characters compare equal.
        if (filename.compare(start, end - start, "..") == 0 && end - start == 2) return true;
        start = end + 1;
    }
    return false;
}

// Builds one XML line without escaping, so callers escape free text first. For example, element("
// ", "plan", "Base") gives "    <plan>Base</plan>".
std::string element(const std::string& indent, const std::string& name, const std::string& value) {
    return indent + "<" + name + ">" + value + "</" + name + ">";
}

}  // namespace

void TRiderPlan::createNewRiderPlan(const std::string& riderId, const std::string& planName) {
    riderID = riderId;
    plan = planName;
    activatedAt = core::Clock::now();
}

void TRiderPlan::addDoneExercise(const std::string& exerciseCode, const std::string& exerciseFilename,
                                 std::int32_t planDuration, std::int32_t doneDuration, TDateTime doneAt) {
    // lastUpdate is stamped even when an existing entry is only overwritten.
    lastUpdate = core::Clock::now();
    TRiderPlanDoneEntry* match = nullptr;
    for (TRiderPlanDoneEntry* entry : doneList) {
        // With an empty code, matching falls back to the file name. So code-less entries with
        // different files stay separate, while a coded entry is matched by code alone.
        bool same = exerciseCode.empty() ? entry->exerciseFilename == exerciseFilename
                                         : entry->exerciseCode == exerciseCode;
        if (same) {
            match = entry;
            break;
        }
    }
    if (match == nullptr) {
        match = new TRiderPlanDoneEntry();
        doneList.add(match);
    }
    // All five fields are overwritten, so a second call for the same code replaces the earlier
    // durations and time rather than adding to them.
    match->exerciseCode = exerciseCode;
    match->exerciseFilename = exerciseFilename;
    match->planDuration = planDuration;
    match->doneDuration = doneDuration;
    match->doneAt = doneAt;
}

void TRiderPlan::removeDoneExercise(const std::string& exerciseCode) {
    if (exerciseCode.empty()) return;
    // The search runs backwards, so only the last entry with this code goes. Any earlier
    // duplicates stay.
    for (int i = doneList.count() - 1; i >= 0; --i) {
        if (doneList[i]->exerciseCode == exerciseCode) {
            doneList.deleteAt(i);
            return;
        }
    }
}

void TRiderPlan::writeXML(const std::string& filename, const TFormatSettings& myFormatSettings) {
    if (leavesItsFolder(filename)) {
        mlog::info("Can´t write file for Riderplan: " + printable(filename) + " invalid file name");
        return;
    }
    try {
        using TStringUtils::myDatetimeToStr;
        using TStringUtils::replaceSpecialCharactersForXML;
        std::vector<std::string> lines;
        lines.push_back("<?xml version=\"1.0\" ?>");
        lines.push_back("<Pedalzon>");
        lines.push_back("  <PedalzonRiderPlan>");
        lines.push_back(element("    ", "riderId", replaceSpecialCharactersForXML(riderID)));
        lines.push_back(element("    ", "plan", replaceSpecialCharactersForXML(plan)));
        lines.push_back(element("    ", "activatedAt", myDatetimeToStr(activatedAt, myFormatSettings)));
        lines.push_back(element("    ", "lastUpdate", myDatetimeToStr(lastUpdate, myFormatSettings)));
        for (const TRiderPlanDoneEntry* entry : doneList) {
            lines.push_back("    <doneEntry>");
            lines.push_back(
                element("      ", "exerciseCode", replaceSpecialCharactersForXML(entry->exerciseCode)));
            lines.push_back(element("      ", "exerciseFilename",
                                    replaceSpecialCharactersForXML(entry->exerciseFilename)));
            lines.push_back(element("      ", "doneAt", myDatetimeToStr(entry->doneAt, myFormatSettings)));
            lines.push_back(element("      ", "planDuration", std::to_string(entry->planDuration)));
            lines.push_back(element("      ", "doneDuration", std::to_string(entry->doneDuration)));
            lines.push_back("    </doneEntry>");
        }
        lines.push_back("  </PedalzonRiderPlan>");
        lines.push_back("</Pedalzon>");
        TFileUtils::writeFile2(filename, lines);
    } catch (const std::exception& e) {
        // printable is not needed here, because leavesItsFolder has already rejected any name
        // holding NUL.
        mlog::info("Can´t write file for Riderplan: " + filename + " " + e.what());
    }
}

void TRiderPlan::readXML(const std::string& filename, const TFormatSettings& myFormatSettings) {
    if (leavesItsFolder(filename)) {
        mlog::info("Can´t read info for " + printable(filename) + " (invalid file name)");
        return;
    }
    TXMLUtils xml;
    try {
        xml.loadFromFile(filename);
    } catch (const std::exception&) {
        // A thrown load is folded into an empty root, so the single check below handles both a
        // failed load and a file with no root element.
        xml.documentElement.reset();
    }
    if (!xml.documentElement) {
        mlog::info("Can´t read info for " + filename);
        return;
    }
    try {
        TMyXMLNodeList plans = xml.documentElement->findNodes("PedalzonRiderPlan");
        // Zero or several plan elements return without a log entry, and the plan is left
        // unchanged.
        if (plans.size() != 1) return;
        const TMyXMLNode& node = plans.front();
        using TStringUtils::replaceSpecialCharactersFromXML;

        // Everything is read first, so that a broken file leaves the plan as it was.
        std::string newRiderId = replaceSpecialCharactersFromXML(TXMLUtils::getTextForNode(node, "riderId"));
        std::string newPlan = replaceSpecialCharactersFromXML(TXMLUtils::getTextForNode(node, "plan"));
        // A missing or unreadable value takes the 0 passed as the last argument.
        TDateTime newActivatedAt = TXMLUtils::getDateTime(node, "activatedAt", myFormatSettings, 0);
        TDateTime newLastUpdate = TXMLUtils::getDateTime(node, "lastUpdate", myFormatSettings, 0);
        std::vector<TRiderPlanDoneEntry> entries;
        for (const TMyXMLNode& done : node.findNodes("doneEntry")) {
            std::string code = TXMLUtils::getTextForNode(done, "exerciseCode");
            // A done entry with an empty exerciseCode is skipped. Entries recorded by file name
            // alone therefore do not come back from the file.
            if (code.empty()) continue;
            TRiderPlanDoneEntry entry;
            entry.exerciseCode = replaceSpecialCharactersFromXML(code);
            entry.exerciseFilename =
                replaceSpecialCharactersFromXML(TXMLUtils::getTextForNode(done, "exerciseFilename"));
            entry.doneAt = TXMLUtils::getDateTime(done, "doneAt", myFormatSettings, 0);
            entry.planDuration = TXMLUtils::getInt(done, "planDuration", 0);
            entry.doneDuration = TXMLUtils::getInt(done, "doneDuration", 0);
            entries.push_back(std::move(entry));
        }

        // The new values are applied only after every field has been read. Existing doneList
        // entries are kept and the read ones are appended after them.
        riderID = std::move(newRiderId);
        plan = std::move(newPlan);
        activatedAt = newActivatedAt;
        lastUpdate = newLastUpdate;
        for (TRiderPlanDoneEntry& entry : entries) doneList.add(new TRiderPlanDoneEntry(std::move(entry)));
    } catch (const std::exception& e) {
        mlog::info("Can´t read info for " + filename + " " + e.what());
    }
}

std::string TRiderPlan::riderPlanFilename(const std::string& appPathRef, const std::string& riderId) {
    bool unsafe = riderId == "." || riderId == ".." ||
                  riderId.find_first_of(std::string("/\\\0", 3)) != std::string::npos;
    if (unsafe) {
        mlog::info("Invalid rider id for Riderplan: " + printable(riderId));
        return {};
    }
    // No separator is inserted. For example, ("dir/", "r1") gives "dir/RiderPlan_r1.pzrp".
    return appPathRef + "RiderPlan_" + riderId + ".pzrp";
}
