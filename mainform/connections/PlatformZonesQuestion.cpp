// The question whether a rider takes over the thresholds and zones a training platform gave,
// and the take-over into the rider's fields and zone lists.

#include <algorithm>
#include <cassert>
#include <cctype>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "mainform/connections/Connections.h"
#include "mainform/shell/PedalzonF.h"
#include "model/PlatformZones.h"
#include "model/Rider.h"
#include "model/RiderZones.h"
#include "ui/App.h"

namespace {

// Case-insensitive: "Run" and "RUN" both count.
bool isRunner(const TRider& rider) {
    std::string t = rider.typeStr;
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return t == "run";
}

std::string duration(std::int32_t seconds) { return TStringUtils::getDurationStr(seconds); }

// "name<=max, ..., last>=max(n-2)+1" (runners: durations, middle ">=", last "<=" max(n-2)-1);
// a single zone gives its own bound only.
std::string zoneLine(const TPlatformZoneList& zones, bool runner) {
    // Needs at least one zone, since zones[0] is read unchecked. Non-runner example: maxima 150,
    // 200, 250 give "Z1<=150, Z2<=200, Z3>=201"; the last zone's own max is not shown.
    const int n = zones.count();
    auto value = [runner](std::int32_t v) { return runner ? duration(v) : std::to_string(v); };
    std::string out = zones[0]->name + "<=" + value(zones[0]->max);
    if (n < 2) return out;
    for (int i = 1; i <= n - 2; ++i) out += ", " + zones[i]->name + (runner ? ">=" : "<=") + value(zones[i]->max);
    // Runner values are paces, so the comparisons flip. With maxima 300, 270, 240 the middle zone
    // reads ">=" the duration of 270 and the last "<=" the duration of 269.
    if (runner)
        out += ", " + zones[n - 1]->name + "<=" + value(zones[n - 2]->max - 1);
    else
        out += ", " + zones[n - 1]->name + ">=" + value(zones[n - 2]->max + 1);
    return out;
}

}  // namespace

std::string Connections::platformZonesSummary(const TRider& rider) {
    // Dereferenced without a check; askPlatformZonesImport checks platformZones before calling.
    const TPlatformZones& z = *rider.platformZones;
    const bool runner = isRunner(rider);
    std::string text;
    // Each part starts with "|". Zones without a threshold give "|(...)", and with neither zones
    // nor thresholds the text stays empty.
    if (z.wattZoneList && z.wattZoneList->count() > 0) {
        // Runners see FTPa as a duration, others FTP as a number.
        if (z.ftp >= 1)
            text += (runner ? "|FTPa : " + duration(z.ftp) : "|FTP : " + std::to_string(z.ftp)) + " (";
        else
            text += "|(";
        text += zoneLine(*z.wattZoneList, runner) + ")";
    } else if (z.ftp >= 1) {
        text += runner ? "|FTPa : " + duration(z.ftp) : "|FTP : " + std::to_string(z.ftp);
    }
    if (z.bpmZoneList && z.bpmZoneList->count() > 0) {
        text += z.maxBPM >= 1 ? "|BPM (max.) : " + std::to_string(z.maxBPM) + " (" : std::string("|(");
        text += zoneLine(*z.bpmZoneList, false) + ")";
    } else if (z.maxBPM >= 1) {
        text += "|BPM (max.) : " + std::to_string(z.maxBPM);
    }
    return text;
}

void Connections::askPlatformZonesImport(TRider* rider, const std::string& title) {
    assert(ui::App::instance().isUiThread());
    if (!rider || !rider->platformZones) return;
    const TPlatformZones& z = *rider->platformZones;
    const std::string line = z.toStr();
    // The same zones as last asked about raise no second question.
    if (line == rider->platformZonesStr) return;
    const bool noWatt = !z.wattZoneList || z.wattZoneList->count() == 0;
    const bool noBpm = !z.bpmZoneList || z.bpmZoneList->count() == 0;
    // Nothing to import: no zones, no FTP and no max BPM.
    if (noWatt && noBpm && z.ftp < 1 && z.maxBPM < 1) return;
    std::string text = rider->name + " " + title + ": ";
    // An empty stored string means a first import; otherwise the changed-zones wording is used.
    text += rider->platformZonesStr.empty()
                ? translation::get(3145, "Should we import your Power-/Heartrate-Zones?")
                : translation::get(3144, "Your Power-/Heartrate-Zones has changed. Should we import them?");
    // Stored before the question is queued, so a repeat call with the same zones returns at the
    // check above even while this question is unanswered.
    rider->platformZonesStr = line;
    text += platformZonesSummary(*rider);
    // The rider travels with the queued question as its modal object.
    form.questions.addToQueue(std::make_unique<TQuestionEntry>(text, 125, 125, TModalObject{rider}, ""));
    btConnectionsSaveClick(nullptr);
}

void Connections::takeOverPlatformZones(TRider* rider, bool isRider1, const std::string&) {
    assert(ui::App::instance().isUiThread());
    if (!rider || !rider->platformZones) return;
    const TPlatformZones& z = *rider->platformZones;
    const bool runner = isRunner(*rider);
    // Suffix of the rider's controls, e.g. eConnectionsFTP1.
    const std::string n = isRider1 ? "1" : "2";
    if (z.ftp > 0) {
        if (auto* e = form.findChildAs<ui::Edit>("eConnectionsFTP" + n)) e->setText(std::to_string(z.ftp));
        // Runners also get the threshold pace, the FTP value shown as a duration.
        if (runner)
            if (auto* e = form.findChildAs<ui::Edit>("eConnectionsTPace" + n)) e->setText(duration(z.ftp));
        (isRider1 ? form.workoutRun.ftp1 : form.workoutRun.ftp2) = z.ftp;
    }
    if (z.maxBPM > 0) {
        if (auto* e = form.findChildAs<ui::Edit>("eConnectionsMaxBPM" + n)) e->setText(std::to_string(z.maxBPM));
        (isRider1 ? form.workoutRun.maxBPM1 : form.workoutRun.maxBPM2) = z.maxBPM;
    }
    auto makeList = [&](const TPlatformZoneList& zones, double base, bool pace) {
        auto list = std::make_unique<TRiderZoneList>();
        list->isRunDisplay = pace;
        list->source = z.source + " (" + zones.source + ")";
        for (int i = 0; i < zones.count(); ++i) {
            auto zone = std::make_unique<TRiderZone>();
            zone->name = zones[i]->name;
            zone->maxAbs = zones[i]->max;
            // Pace zones invert the ratio: base 300 and zone max 250 give 1.2, so max 120. Power
            // base 200 and max 150 give 75. A pace max of 0 gives 0.
            const double ratio = pace ? (zones[i]->max != 0 ? base / zones[i]->max : 0) : zones[i]->max / base;
            // Half-even rounding: a ratio giving 62.5 becomes 62.
            zone->max = static_cast<std::int32_t>(core::roundHalfEven(ratio * 100));
            list->add(zone.release());
        }
        list->setMinValue();
        return list;
    };
    if (z.wattZoneList && z.wattZoneList->count() > 0) {
        // Platform FTP first, then the rider's getFTP(0), then 300 for runners or 100, so the
        // power division above never meets 0.
        double base = z.ftp > 0 ? z.ftp : rider->getFTP(0);
        if (base <= 0) base = runner ? 300 : 100;
        rider->pwrZones = makeList(*z.wattZoneList, base, runner);
    }
    if (z.bpmZoneList && z.bpmZoneList->count() > 0) {
        double base = z.maxBPM > 0 ? z.maxBPM : rider->getMaxBPM(0);
        // Platform max BPM first, then the rider's, then 180.
        if (base <= 0) base = 180;
        rider->bpmZones = makeList(*z.bpmZoneList, base, false);
    }
    btConnectionsSaveClick(nullptr);
}
