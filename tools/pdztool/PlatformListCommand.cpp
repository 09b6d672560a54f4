// pdztool platform list P --riders FILE.pzcc --rider NAME [--set K=V]... [--date YYYY-MM-DD]
//   [--range N] [--fetch ID] [--mode 0|2] [--answers yes,no,...]: a platform's planned-workout
// download on a headless main window, as the downloads tab runs it. Prints the log lines
// (secrets masked), the info line, the grid rows, the questions (answered in turn from
// --answers), the token changes and the imported workout. --fetch lists first, then fetches
// the entry as a click on its row does; "entry" lines give the id each row fetches. With
// --mode 2 the call runs on a worker thread as the start page's does, and prints the workout
// of the day (or that there is none; the log says why). Save Connections is shown, never
// written. --layout WxH sizes the grid's columns as the tab does in a window of that size and
// prints their widths ("layout" line, hidden columns as 0).

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/Crypt.h"
#include "mainform/history/RideStorage.h"
#include "mainform/downloads/DownloadsTab.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "online/LogMask.h"
#include "online/oauth/OAuthPlatforms.h"
#include "tools/pdztool/Command.h"
#include "ui/App.h"

namespace {

// Prints "none" for an empty token; otherwise the masked form, so no token is printed in full.
std::string masked(const std::string& value) { return value.empty() ? "none" : core::maskSecret(value); }

// A snapshot of one platform's refresh token, bearer and lifetime, taken before and after the
// download so that only changed tokens are printed.
struct Tokens {
    std::string refresh, bearer;
    TDateTime lifetime = 0;
};

// platformTokenInfo supplies member pointers for the platform, so the same code reads the right
// fields from the rider's tokens for any platform.
Tokens tokensOf(TRider* rider, ETokenPlatform platform) {
    const TPlatformTokenInfo& info = platformTokenInfo(platform);
    auto t = rider->tokens();
    return {(*t).*(info.refreshToken), (*t).*(info.bearer), (*t).*(info.lifetime)};
}

// Parses options and builds a headless main window. It loads the riders file, selects the rider
// and applies --set, date and range. Then it runs the platform's download hook, on a worker thread
// for mode 2, and prints the log, grid rows, layout, entries and questions. An optional fetch
// follows, then token changes and the workout.
int runPlatformList(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const char* usage =
        "usage: pdztool platform list P --riders FILE.pzcc --rider NAME [--set K=V]... [--date YYYY-MM-DD]"
        " [--range N] [--fetch ID] [--mode 0|2] [--answers yes,no,...] [--layout WxH]\n";
    if (args.empty()) {
        err << usage;
        return pdztool::kUsage;
    }
    // platform may be empty for an unknown name; the download lookup below turns that into
    // kNotFound.
    const auto platform = online::oauth::platformByName(args[0]);
    std::string ridersFile, riderName, date, fetch, answers;
    int layoutW = 0, layoutH = 0;
    int range = -1, mode = 0;
    std::vector<std::pair<std::string, std::string>> settings;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Every option takes a value, so an option in last place is a usage error.
        if (i + 1 >= args.size()) {
            err << "pdztool platform list: " << a << " wants a value\n";
            return pdztool::kUsage;
        }
        const std::string& v = args[++i];
        if (a == "--riders") {
            ridersFile = v;
        } else if (a == "--rider") {
            riderName = v;
        } else if (a == "--set") {
            const auto eq = v.find('=');
            if (eq == std::string::npos) {
                err << "pdztool platform list: --set wants KEY=VALUE\n";
                return pdztool::kUsage;
            }
            settings.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else if (a == "--date") {
            date = v;
        } else if (a == "--range") {
            // atoi gives 0 for text that is not a number; only a value of 0 or more sets the range
            // box.
            range = std::atoi(v.c_str());
        } else if (a == "--fetch") {
            fetch = v;
        } else if (a == "--mode") {
            mode = std::atoi(v.c_str());
        } else if (a == "--answers") {
            answers = v;
        } else if (a == "--layout") {
            // Both sides must parse and be at least 200, so "1280x800" passes and "100x800" is
            // refused.
            if (std::sscanf(v.c_str(), "%dx%d", &layoutW, &layoutH) != 2 || layoutW < 200 || layoutH < 200) {
                err << "pdztool platform list: --layout wants WxH\n";
                return pdztool::kUsage;
            }
        } else {
            err << "pdztool platform list: unknown argument " << a << "\n";
            return pdztool::kUsage;
        }
    }
    if (ridersFile.empty() || riderName.empty() || (mode != 0 && mode != 2)) {
        err << usage;
        return pdztool::kUsage;
    }

    ui::App::instance().attachUiThread();
    auto form = std::make_unique<TPedalzonF>();
    form->myFormatSettings = core::fileFormatSettings();
    // The hook is looked up only for a known platform. A null pointer or an empty function means
    // this platform has no download.
    PlanDownloads::Download* method = platform ? form->planDownloads.downloadHook(*platform) : nullptr;
    if (!method || !*method) {
        err << "pdztool platform list: no download for " << args[0] << "\n";
        return pdztool::kNotFound;
    }
    form->riderList = std::make_unique<TRiderList>();
    // The riders file's own folder, made absolute and ending in "/", is passed to read alongside
    // the file.
    const std::string dir = std::filesystem::absolute(ridersFile).parent_path().string() + "/";
    const std::string problem = form->riderList->read(ridersFile, dir, form->myFormatSettings, true);
    // A read problem is reported but does not stop the run; the rider lookup below decides.
    if (!problem.empty()) err << "pdztool platform list: " << problem << "\n";
    TRider* rider = nullptr;
    // If several riders share the name, the last one wins.
    for (TRider* r : *form->riderList)
        if (r->name == riderName) rider = r;
    if (!rider) {
        err << "pdztool platform list: no rider " << riderName << " in " << ridersFile << "\n";
        return pdztool::kNotFound;
    }
    form->workoutRun.rider1 = rider;
    // --set values go into the configuration in the order given, before the download reads them.
    for (const auto& [key, value] : settings) form->configList.storeStringValue(key, value);
    if (auto* field = form->findChildAs<ui::DateEdit>("eDownloadsTPDate")) {
        // The date field defaults to now. --date is parsed with a "yyyy-mm-dd" pattern and a "-"
        // separator, and a text that does not parse is a usage error.
        TDateTime day = core::Clock::now();
        if (!date.empty()) {
            TFormatSettings fs = core::fileFormatSettings();
            fs.shortDateFormat = "yyyy-mm-dd";
            fs.dateSeparator = "-";
            if (!core::tryStrToDate(date, fs, day)) {
                err << "pdztool platform list: --date wants YYYY-MM-DD\n";
                return pdztool::kUsage;
            }
        }
        field->setDate(day);
    }
    if (auto* box = form->findChildAs<ui::ComboBox>("cbDownloadsTPRange"); box && range >= 0) box->setItemIndex(range);
    // The save and send-logs handlers are replaced so a click prints a line instead of writing or
    // sending anything.
    form->connections.btConnectionsSaveClick = [&out](ui::Control*) { out << "save connections\n"; };
    form->settingsHelp.btDownloadSendLogsClickInner = [&out, &form](ui::Control*, bool) {
        out << "send logs " << form->rideHistory.storage->sendLogsAddOn << "\n";
    };
    mlog::infoLevel = 2;
    mlog::memoCapture = true;
    mlog::drainMemoLines();
    // Token snapshot taken before any download call, for the comparison at the end.
    const Tokens before = tokensOf(rider, *platform);

    // For each captured line, removes everything through the first level word found within the
    // first 24 characters, masks secrets and prints it. Then it prints the lDownloadAll label if
    // it has text.
    auto flush = [&] {
        for (std::string line : mlog::drainMemoLines()) {
            // Without the time stamp and level in front.
            for (const char* level : {" INFO ", " ERROR ", " DEBUG "})
                if (const auto at = line.find(level); at != std::string::npos && at < 24) {
                    line.erase(0, at + std::strlen(level));
                    break;
                }
            out << "log " << online::maskSecrets(line) << "\n";
        }
        auto* info = form->findChildAs<ui::TextControl>("lDownloadAll");
        if (info && !info->text.empty()) out << "lDownloadAll " << info->text << "\n";
    };
    std::vector<std::string> answerList;
    // Splits --answers on commas, so "yes,no" gives two answers. date is reused as the buffer
    // here; its value was already applied to the date field.
    for (std::istringstream in(answers); std::getline(in, date, ',');) answerList.push_back(date);
    std::size_t answered = 0;
    // At most 20 turns. Each turn prints pending info, steps the queue and shows the next
    // question, stopping when none is shown or the answers run out. "yes" and "no" press their
    // buttons and any other answer presses OK, then the log is flushed.
    auto questions = [&] {
        for (int turn = 0; turn < 20; ++turn) {
            if (auto i = form->questions.takeInfo()) out << "info " << i->text << "\n";
            form->questions.queueStep(true);
            if (!form->questions.processShowQuestion()) break;
            form->rideDisplay.riderDisplayStep32();
            auto* text = form->findChildAs<ui::Memo>("lQuestion");
            std::string shown = text ? text->text() : std::string();
            // One line: the panel's line breaks as "|".
            for (std::size_t at = shown.find("\r\n"); at != std::string::npos; at = shown.find("\r\n", at))
                shown.replace(at, 2, "|");
            out << "question " << shown << "\n";
            if (answered >= answerList.size()) break;
            const std::string a = answerList[answered++];
            out << "answer " << a << "\n";
            if (a == "yes")
                form->btQuestionYesClick(form->btQuestionYes);
            else if (a == "no")
                form->btQuestionNoClick(form->btQuestionNo);
            else
                form->btQuestionOKClick(form->btQuestionOK);
            flush();
        }
    };

    // The main thread keeps running synchronized UI steps every millisecond while the worker runs
    // the hook. One more pass after join serves steps queued just before done was set.
    if (mode == 2) {
        // As the start page's worker: on a thread of its own, its window steps served here.
        std::atomic<bool> done{false};
        std::thread worker([&] {
            (*method)(rider, "", "", mode);
            done = true;
        });
        while (!done) {
            ui::App::instance().runSynchronized();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        worker.join();
        ui::App::instance().runSynchronized();
    } else {
        (*method)(rider, "", "", mode);
    }
    flush();
    // Grid rows, layout and entries are printed only for mode 0; mode 2 prints the workout of the
    // day instead.
    if (auto* grid = form->findChildAs<ui::Grid>("sgDownloads"); grid && mode < 2) {
        for (int r = 0; r < grid->rowCount(); ++r) {
            out << "row";
            // The text columns and the index, without the two image columns before it.
            const int last = grid->colCount() - 1;
            // With 7 columns, last is 6, so columns 0 to 3 and then column 6 are printed, skipping
            // 4 and 5.
            for (int c = 0; c < last - 2; ++c) out << (c ? " | " : " ") << grid->cellText(c, r);
            out << " | " << grid->cellText(last, r) << "\n";
        }
        if (layoutW > 0) {
            // The size, the stored width and height, firstResizeDone and MyResize come before the
            // tab's click and style lookup, so the columns are sized for the given window.
            form->setClientSize(static_cast<float>(layoutW), static_cast<float>(layoutH));
            form->xwidth = static_cast<float>(layoutW);
            form->xheight = static_cast<float>(layoutH);
            form->firstResizeDone = true;
            form->MyResize(nullptr);
            DownloadsTab::of(*form).tiDownloadClick(form->findChild("btWizardDownloadRider1TP"));
            form->planDownloads.sgDownloadsApplyStyleLookup(grid);
            out << "layout";
            for (int c = 0; c < grid->colCount(); ++c) out << " " << grid->columnWidth(c);
            out << "\n";
        }
        // The id a click on each row fetches.
        if (const auto& entries = form->workoutImport.tpEntryList)
            for (std::size_t i = 0; i < entries->size(); ++i) out << "entry " << i << " " << (*entries)[i].id << "\n";
    }
    questions();
    // The matching entry's day is stored as the import date before the hook runs with the entry id
    // and mode 0, as a click on its row does. The log and questions are then handled again.
    if (!fetch.empty()) {
        if (const auto& entries = form->workoutImport.tpEntryList)
            for (const auto& e : *entries)
                if (e.id == fetch) form->workoutImport.importExerciseDate = e.workoutDay;
        (*method)(rider, fetch, "", 0);
        flush();
        questions();
    }
    const Tokens after = tokensOf(rider, *platform);
    // Only tokens that changed since the snapshot are printed, masked.
    if (after.refresh != before.refresh) out << "refresh token " << masked(after.refresh) << "\n";
    if (after.bearer != before.bearer) out << "bearer " << masked(after.bearer) << "\n";
    const TExercise* workout = form->workoutLibrary.exercise.get();
    // In mode 2 the workout is the rider's workout of the day; the cast gives null if it is not a
    // TExercise.
    if (mode >= 2) workout = dynamic_cast<const TExercise*>(rider->workoutOfTheDay);
    if (mode >= 2) {
        if (workout && !workout->name.empty())
            out << "workout of the day " << workout->name << "\n";
        else
            out << "no workout of the day (see the log)\n";
    }
    if (workout && !workout->name.empty()) {
        out << "workout " << workout->name << "\n";
        out << "file " << workout->filename << "\n";
        out << "description " << workout->description << "\n";
        int legs = 0;
        // Counts each sequence's legs times its loops, with loops below 1 counted as 1, so 3 legs
        // with 4 loops count 12.
        for (const TSequence* s : workout->sequenceList) legs += s->legList.count() * std::max(1, s->loops);
        out << "legs " << legs << "\n";
    }
    // The form is destroyed before the app is reset.
    form.reset();
    ui::App::instance().reset();
    return pdztool::kOk;
}

const bool registered = pdztool::registerCommand(
    {"platform list",
     "platform list P --riders FILE.pzcc --rider NAME [--set K=V]... [--date YYYY-MM-DD] [--range N] [--fetch ID]"
     " [--mode 0|2] [--answers yes,no,...] [--layout WxH]",
     &runPlatformList});

}  // namespace
