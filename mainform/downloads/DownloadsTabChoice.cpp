// The riders' platform choice on the connections page, the downloads tab's platform picker
// and the start page's download button.

#include <algorithm>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "mainform/cloud/WorkoutOfTheDayTile.h"
#include "mainform/downloads/DownloadsTab.h"
#include "mainform/downloads/PlanDownloads.h"
#include "mainform/library/Filter.h"
#include "mainform/library/Sort.h"
#include "mainform/shell/PedalzonF.h"
#include "model/DisplayExercises.h"
#include "model/Rider.h"
#include "model/RiderPlan.h"
#include "model/RiderQueries.h"

namespace {

// The boxes of the choice panel in the order of the closing.
struct ChoiceBox {
    // This is the suffix that box() appends to "cbConnectionsStravaX" to find the checkbox. Box 3
    // has no entry here, and showPlatformChoice hides it.
    int box;
    ETokenPlatform platform;
    // This is the platform's bit in rider->useTrainingDataPlatform. Strava's bit 1 is special:
    // when the boxes are filled, either bit 1 or bit 2 ticks it, but closing the panel writes only
    // bit 1 back.
    std::int64_t bit;
};
// showPlatformChoice walks this table to tick the boxes, and the exit click walks it to rebuild
// the mask and to fetch or clear tokens. Bits with no row here, such as 2 or 32, are not carried
// into the rebuilt mask. A stored 3 therefore closes as 1, which counts as a change.
const ChoiceBox kBoxes[] = {
    {0, ETokenPlatform::Strava, 1},          {1, ETokenPlatform::TP, 4},
    {2, ETokenPlatform::Garmin, 8},          {4, ETokenPlatform::Tredict, 64},
    {5, ETokenPlatform::Intervals, 128},     {6, ETokenPlatform::SpeedVille, 512},
    {7, ETokenPlatform::Runalyze, 1024},     {8, ETokenPlatform::PushingLimits, 2048},
    {9, ETokenPlatform::TwoPeak, 4096},      {10, ETokenPlatform::Suunto, 8192},
    {11, ETokenPlatform::FinalSurge, 16384}, {12, ETokenPlatform::TrainerDay, 32768},
    {13, ETokenPlatform::Athletica, 65536},  {14, ETokenPlatform::Wahoo, 131072},
    {15, ETokenPlatform::Coros, 262144},     {16, ETokenPlatform::Humango, 524288},
    {17, ETokenPlatform::Xert, 1048576},     {18, ETokenPlatform::MapMyTracks, 2097152},
};

// Lets go of a workout of the day that no platform of `platforms` gave (the rider's platforms
// changed): its start-page tile empties at once, and the start page, when shown next, asks the
// rider's platform for the new one.
void letGoOfForeignWorkoutOfTheDay(TPedalzonF& form, TRider* rider, std::int64_t platforms) {
    // Returns early when the rider has no workout of the day, or when its platformSource shares a
    // bit with `platforms`. For example, a source of 4 checked against a mask of 4|128 keeps the
    // workout.
    if (!rider->workoutOfTheDay || (rider->workoutOfTheDay->platformSource & platforms)) return;
    // The workoutRun slots are mapped as rider1 to slot 0 and rider2 to slot 1. A rider in neither
    // slot only loses its pointer, and no tile is touched.
    const bool first = rider == form.workoutRun.rider1;
    const bool inSlot = first || rider == form.workoutRun.rider2;
    // The downloaded workout is freed while rider->workoutOfTheDay is still set, and the pointer
    // is cleared only afterwards.
    if (inSlot) form.planDownloads.freeDownloadedWorkoutOfTheDay(first ? 0 : 1, rider);
    rider->workoutOfTheDay = nullptr;
    if (!inSlot) return;
    mainform::clearWorkoutOfTheDayTile(form, first);
    form.doDisplayRiderHello = true;
}

// Column order of the panel: upload only, download and upload, download only.
const int kUploadOnly[] = {15, 2, 7, 10, 0, 14, 18};
// The values are ChoiceBox::box indices, listed top to bottom. The tall layout stacks all nine in
// column 1. The short layout puts the first five in column 1 and the last four at the top of
// column 2.
const int kBoth[] = {13, 11, 16, 5, 8, 1, 4, 17, 9};
// These are always placed in the last column: column 2 when the layout is tall, column 3 when it
// is short.
const int kDownloadOnly[] = {6, 12};

// Holds the downloads-tab texts for one platform that offers workout downloads. entry is the
// picker text, image is the bitmap name for the calendar button, and each id/text pair is passed
// to translation::get with the text as fallback.
struct DialogPlatform {
    std::int64_t bit;
    const char* entry;
    const char* image;
    int listId;
    const char* listText;
    int infoId;
    const char* infoText;
    bool dateShown;
};

// Only platforms listed here count as download platforms. This order is the order in which
// buildPicker adds the rider's other platforms, and the OR of all bits is downloadBits().
const DialogPlatform kDialog[] = {
    {4, "TrainingPeaks", "TrainingPeaks", 1369, "Read TrainingPeaks-Workout-List", 2182,
     "You can download your workouts from TrainingPeaks to ride in Pedalzon. The training results are uploaded "
     "afterwards to TrainingPeaks again. Please choose the date-range to read the TrainingPeaks-plans for:",
     true},
    {32, "Today´s Plan", "TodaysPlan", 1451, "Read Today´s Plan-Workout-List", 2229,
     "You can download your workouts from Today´s Plan to ride in Pedalzon. The training results are uploaded "
     "afterwards to Today´s Plan again. Please choose the date-range to read the Today´s Plan-plans for:",
     true},
    {64, "Tredict", "Tredict", 1454, "Read Tredcit-Workout-List", 2247,
     "You can download your workouts from Tredict to ride in Pedalzon. The training results are uploaded afterwards "
     "to Tredict again. Please choose the date-range to read the Tredict-plans for:",
     true},
    {128, "Intervals", "Intervals", 1556, "Read Intervals-Workout-List", 2295,
     "You can download your workouts from Intervals to ride in Pedalzon. The training results are uploaded "
     "afterwards to Intervals again. Please choose the date-range to read the Intervals-plans for:",
     true},
    {512, "SpeedVille", "SpeedVille", 1678, "Read SpeedVille-Workout-List", 2369,
     "You can download your workouts from SpeedVille to ride in Pedalzon. The training results are uploaded "
     "afterwards to SpeedVille again. Please choose the date-range to read the SpeedVille-plans for:",
     true},
    {2048, "PushingLimits", "PushingLimits", 1781, "Read Pushing-Limits-Workout-List", 2544,
     "You can download your workouts from Pushing-Limits to ride in Pedalzon. The training results are uploaded "
     "afterwards to Pushing-Limits again. Please choose the date-range to read the Pushing-Limits-plans for:",
     true},
    {4096, "2Peak", "2Peak", 1783, "Read 2Peak-Workout-List", 2600,
     "You can download your workouts from 2Peak to ride in Pedalzon. The training results are uploaded afterwards "
     "to 2Peak again. Please choose the date-range to read the 2Peak-plans for:",
     true},
    {16384, "Final Surge", "FinalSurge", 1788, "Read Final Surge-Workout-List", 2618,
     "You can download your workouts from Final Surge to ride in Pedalzon. The training results are uploaded "
     "afterwards to Final Surge again.",
     false},
    {32768, "TrainerDay", "TrainerDay", 1800, "Read TrainerDay-Workout-List", 2631,
     "You can download your workouts from TrainerDay to ride in Pedalzon. The training results are uploaded "
     "afterwards to TrainerDay again. Please choose the date-range to read the TrainerDay-plans for:",
     true},
    {65536, "Athletica", "Athletica", 1801, "Read Athletica-Workout-List", 2641,
     "You can download your workouts from Athletica to ride in Pedalzon. The training results are uploaded "
     "afterwards to Athletica again. Please choose the date-range to read the Athletica-plans for:",
     true},
    {524288, "Humango", "Humango", 1820, "Read Humango-Workout-List", 2676,
     "You can download your workouts from Humango to ride in Pedalzon. The training results are uploaded afterwards "
     "to Humango again. Please choose the date-range to read the Humango-plans for:",
     true},
    {1048576, "Xert", "Xert", 1821, "Read Xert-Workout-List", 2686,
     "You can download your workouts from Xert to ride in Pedalzon. The training results are uploaded afterwards to "
     "Xert again. Please choose the date-range to read the Xert-plans for:",
     false},
};

// Searches the table linearly and returns nullptr for any bit that is not listed. For example, 8
// (Garmin) has no download entry.
const DialogPlatform* dialogPlatform(std::int64_t bit) {
    for (const DialogPlatform& p : kDialog)
        if (p.bit == bit) return &p;
    return nullptr;
}

// The result is the OR of every kDialog bit. btWizardDownloadRider1TPClick uses it to tell whether
// a rider has ticked any download platform at all.
std::int64_t downloadBits() {
    std::int64_t bits = 0;
    for (const DialogPlatform& p : kDialog) bits |= p.bit;
    return bits;
}

// For example, index 3 looks up "cbConnectionsStravaX3". Every caller checks the result for null
// before using it.
ui::Control* box(TPedalzonF& form, int index) {
    return form.findChild("cbConnectionsStravaX" + std::to_string(index));
}

// Empties the refresh token and the bearer through the member pointers that platformTokenInfo
// returns for this platform. extraId is cleared only when the platform defines one.
void clearTokens(TRider& rider, ETokenPlatform platform) {
    const TPlatformTokenInfo& info = platformTokenInfo(platform);
    auto tokens = rider.tokens();
    (*tokens).*(info.refreshToken) = "";
    (*tokens).*(info.bearer) = "";
    if (info.extraId) (*tokens).*(info.extraId) = "";
}

}  // namespace

// ---- Riders' platform choice

std::string DownloadsTab::uploadPlatformsText(std::int64_t mask) {
    // A mask of 0, or one holding only bit 32, gets the prompt text instead. Bit 32 has no name in
    // kNames, so on its own it would otherwise produce an empty string.
    if (mask == 0 || mask == 32) return translation::get(1447, "Choose: Strava,...");
    static const std::pair<std::int64_t, const char*> kNames[] = {
        {4, "TrainingPeaks, "}, {8, "GarminConnect, "},   {16, "Polar, "},       {64, "Tredict, "},
        {128, "Intervals, "},   {512, "SpeedVille, "},    {1024, "Runalyze, "},  {2048, "PushingLimits, "},
        {4096, "2Peak, "},      {8192, "Suunto, "},       {16384, "FinalSurge, "}, {32768, "TrainerDay, "},
        {65536, "Athletica, "}, {131072, "Wahoo, "},      {262144, "Coros, "},   {524288, "Humango, "},
        {1048576, "Xert, "},    {2097152, "MapMyTracks, "}};
    // Strava is named for bit 1 or bit 2, which matches how the choice boxes are ticked.
    std::string text = (mask & 3) ? "Strava, " : "";
    for (const auto& [bit, name] : kNames)
        if (mask & bit) text += name;
    // Removes the trailing ", ". For example, mask 1|8 builds "Strava, GarminConnect, " and
    // returns "Strava, GarminConnect". An empty text stays empty.
    if (text.size() >= 2) text.erase(text.size() - 2);
    return text;
}

// Stores the rider in connectionsStravaXRider, where the exit click reads it back. It disables the
// rider's combo box and any visible connection panels until that click re-enables them, then ticks
// the boxes and lays out the panel under the combo box.
void DownloadsTab::showPlatformChoice(TRider* rider) {
    if (!rider) return;
    const bool first = rider == form.workoutRun.rider1;
    connectionsStravaXRider = rider;
    ui::Control* display = form.findChild(first ? "cbConnectionsStrava1X" : "cbConnectionsStrava2X");
    if (display) display->enabled = false;
    for (const char* name : {"pConnections1", "pConnections2"})
        if (ui::Control* p = form.findChild(name); p && p->visible) p->enabled = false;
    if (ui::Control* tp = box(form, 3)) tp->visible = false;
    for (const ChoiceBox& b : kBoxes)
        if (auto* cb = dynamic_cast<ui::CheckBox*>(box(form, b.box)))
            cb->setChecked(b.bit == 1 ? (rider->useTrainingDataPlatform & 3) != 0
                                      : (rider->useTrainingDataPlatform & b.bit) != 0);
    ui::Control* panel = form.findChild("rConnectionsStravaX");
    ui::Control* page = form.findChild("pConnections");
    if (!panel || !page) return;
    // The panel starts 5 px below the rider's combo box, measured in page coordinates. If that
    // combo box is missing, it starts 40 px from the top.
    const float top = display ? display->absoluteRect().top - page->absoluteRect().top + display->height + 5 : 40;
    // The height is 90% of the space below top, capped at 520. For example, a page 700 high with
    // top at 100 gives min(520, 540) = 520.
    const float h = std::min(520.0f, (page->height - top) * 0.9f);
    const float w = page->width * 0.84f;
    panel->setBounds((page->width - w) / 2, top, w, h);
    if (ui::Control* exit = form.findChild("rConnectionsStravaXExit"))
        exit->setPosition(w - exit->width - 5, 5);
    auto* h1 = form.findChildAs<ui::TextControl>("lConnectionsStravaResultOnly");
    auto* h2 = form.findChildAs<ui::TextControl>("lConnectionsStravaBoth");
    auto* h3 = form.findChildAs<ui::TextControl>("lConnectionsStravaScheduleOnly");
    auto* note = form.findChildAs<ui::TextControl>("lConnectionsStravaLoginInfo");
    if (h1) h1->setText(translation::get(1876, "Upload Training-Results only*"));
    if (h2) h2->setText(translation::get(1877, "Download Workouts and Upload Results"));
    if (h3) h3->setText(translation::get(1878, "Download Workouts only**"));
    if (note) {
        std::string text = translation::get(
            1879, "*Initial login with the first upload|**This platforms download the training-results from "
                  "Strava/GarminConnect/...");
        // The translated note uses '|' as its line break.
        std::replace(text.begin(), text.end(), '|', '\n');
        note->setText(text);
    }
    const float headingH = h1 ? h1->height : 24;
    // At 360 px or more, the layout uses 3 columns with the height divided into 11 steps. Below
    // that, it uses 4 columns and 9 steps, and kBoth is split across two columns.
    const bool tall = h >= 360;
    // The space left after the margins and two heading heights is divided into rows. For example,
    // h = 520 and headingH = 24 give (520 - 28 - 48) / 11 ≈ 40.4 px per row, while each box stays
    // at most 26 px tall.
    const float step = (h - 28 - 2 * headingH) / (tall ? 11.0f : 9.0f);
    const int columns = tall ? 3 : 4;
    const float colW = (w - 20) / static_cast<float>(columns);
    const auto placeColumn = [&](const int* boxes, int count, int column) {
        for (int i = 0; i < count; ++i)
            if (ui::Control* cb = box(form, boxes[i]))
                cb->setBounds(10 + column * colW, 10 + headingH + 4 + i * step, colW - 10, std::min(step, 26.0f));
    };
    ui::Control* headings[] = {h1, h2, h3};
    // Each heading goes over column i, except the third, which goes over the last column so that
    // it sits above kDownloadOnly. In the short layout, column 2 holds the rest of kBoth and has
    // no heading of its own.
    for (int i = 0; i < 3; ++i)
        if (headings[i]) headings[i]->setBounds(10 + (i == 2 ? columns - 1 : i) * colW, 10, colW - 10, headingH);
    placeColumn(kUploadOnly, 7, 0);
    if (tall) {
        placeColumn(kBoth, 9, 1);
    } else {
        placeColumn(kBoth, 5, 1);
        // Entries 5 to 8 of kBoth restart at the top row of column 2.
        for (int i = 5; i < 9; ++i)
            if (ui::Control* cb = box(form, kBoth[i]))
                cb->setBounds(10 + 2 * colW, 10 + headingH + 4 + (i - 5) * step, colW - 10, std::min(step, 26.0f));
    }
    placeColumn(kDownloadOnly, 2, columns - 1);
    // The note takes the bottom two heading heights of the panel, across its full inner width.
    if (note) note->setBounds(10, h - 2 * headingH - 6, w - 20, 2 * headingH);
    panel->visible = true;
    panel->bringToFront();
}

// Rebuilds the mask from the ticked boxes. Newly ticked platforms get setNewPlatformTokens, and
// platforms unticked since opening have their tokens cleared. Only a changed mask is stored, and
// that also resets requestedToLogin, refreshes the combo text, drops a workout of the day from a
// platform no longer ticked and enables saving.
void DownloadsTab::iConnectionsStravaXExitClick(ui::Control*) {
    TRider* rider = connectionsStravaXRider;
    mlog::info("iConnectionsStravaXExitClick: Start");
    ui::Control* panel = form.findChild("rConnectionsStravaX");
    if (rider) {
        std::int64_t mask = 0;
        for (const ChoiceBox& b : kBoxes) {
            const auto* cb = dynamic_cast<const ui::CheckBox*>(box(form, b.box));
            if (cb && cb->isChecked()) {
                mask |= b.bit;
                // New tokens are requested only for a box that was ticked now but whose bit was
                // not set before.
                if (!(rider->useTrainingDataPlatform & b.bit) && form.riderList)
                    form.riderList->setNewPlatformTokens(b.platform, rider);
            } else if (rider->useTrainingDataPlatform & b.bit) {
                // Tokens are cleared only for a bit that was set before and whose box is now
                // unticked.
                clearTokens(*rider, b.platform);
            }
        }
        if (mask != rider->useTrainingDataPlatform) {
            mlog::info("iConnectionsStravaXExitClick: changed");
            rider->useTrainingDataPlatform = mask;
            rider->requestedToLogin = false;
            const bool first = rider == form.workoutRun.rider1;
            if (auto* display = form.findChildAs<ui::ComboBox>(first ? "cbConnectionsStrava1X" : "cbConnectionsStrava2X")) {
                // Makes sure item 0 exists so that its text can be replaced.
                if (display->items.empty()) display->addItem("");
                display->items[0].text = uploadPlatformsText(mask);
                display->setItemIndex(0);
                display->repaint();
            }
            // The whole new mask is passed, so the workout of the day stays as long as its source
            // platform is still ticked.
            letGoOfForeignWorkoutOfTheDay(form, rider, mask);
            form.sensorIntake.enableConnectionsSave();
        }
    }
    // Hiding the panel and re-enabling the controls happens even when no rider was stored.
    if (panel) panel->visible = false;
    if (rider) {
        const bool first = rider == form.workoutRun.rider1;
        if (ui::Control* display = form.findChild(first ? "cbConnectionsStrava1X" : "cbConnectionsStrava2X"))
            display->enabled = true;
    }
    for (const char* name : {"pConnections1", "pConnections2"})
        if (ui::Control* p = form.findChild(name); p && p->visible) p->enabled = true;
    mlog::info("iConnectionsStravaXExitClick: end");
}

// Index 0 is ignored, because buildPicker always puts the current choice there. The chosen index
// is kept for btWizardDownloadRider1TPClick, which reads it when its sender is this picker. The
// picker stays disabled until then.
void DownloadsTab::cbDownloadsChoosePlatformRadioButtonClick(int index) {
    if (index <= 0) return;
    if (ui::Control* picker = form.findChild("cbDownloadsChoosePlatform")) picker->enabled = false;
    doRechoosePlatFormIndex = index;
    form.rideDisplay.doRechoosePlatform = true;
}

// ---- Start page's download button

void DownloadsTab::buildPicker(TRider* rider, std::int64_t chosen) {
    // Item 0 is the chosen platform, shown as the plan name when the own plan is chosen. The own
    // plan comes next when a download platform is chosen, followed by the rider's other download
    // platforms in kDialog order. The picker is shown only when it holds more than one entry.
    auto* picker = form.findChildAs<ui::ComboBox>("cbDownloadsChoosePlatform");
    if (!picker || !rider) return;
    picker->clear();
    // A chosen value that is neither the own plan nor in kDialog, such as 8, adds nothing first.
    // The list then starts with the rider's download platforms.
    if (chosen == model::kOwnPlanPlatform) {
        addPlatformChoice(picker, rider->currentPlan, chosen);
    } else if (const DialogPlatform* p = dialogPlatform(chosen)) {
        addPlatformChoice(picker, p->entry, chosen);
        if (!rider->currentPlan.empty()) addPlatformChoice(picker, rider->currentPlan, model::kOwnPlanPlatform);
    }
    // The chosen bit is skipped so that it does not appear twice.
    for (const DialogPlatform& p : kDialog)
        if (p.bit != chosen && (rider->useTrainingDataPlatform & p.bit)) addPlatformChoice(picker, p.entry, p.bit);
    picker->setItemIndex(0);
    picker->visible = picker->count() > 1;
    picker->setSize(picker->width, 50);
}

// Appends a done mark to column 0 of each sgExercises row whose exercise code is in the rider's
// done list. The row's exercise is found by decoding the key in the last column into an index of
// displayExerciseList. Rows that already contain ✔ are skipped, so calling this again never marks
// a row twice.
void DownloadsTab::markPlanDone(TRider* rider) {
    auto* grid = form.findChildAs<ui::Grid>("sgExercises");
    // Does nothing when the rider has no plan or an empty done list.
    if (!grid || !rider->riderPlan || rider->riderPlan->doneList.count() == 0) return;
    int y = 0, m = 0, d = 0;
    core::decodeDate(core::Clock::now(), y, m, d);
    const std::string year = std::to_string(y);
    const int last = grid->colCount() - 1;
    for (int r = 1; r < grid->rowCount(); ++r) {
        std::string text = grid->cellText(0, r);
        if (text.find("✔") != std::string::npos) continue;
        const library::EntryKey key = library::decodeEntryKey(grid->cellText(last, r));
        if (!key.valid || key.index < 0 || key.index >= form.workoutLibrary.displayExerciseList.count()) continue;
        const TDisplayExercise* entry = form.workoutLibrary.displayExerciseList[key.index];
        if (!entry) continue;
        const TRiderPlanDoneEntry* done = nullptr;
        // Only the first done entry with a matching code is used.
        for (const TRiderPlanDoneEntry* d : rider->riderPlan->doneList)
            if (d->exerciseCode == entry->code) {
                done = d;
                break;
            }
        if (!done) continue;
        std::string duration;
        // A duration is shown only for a partial ride, meaning one where doneDuration is above 0
        // and below planDuration.
        if (done->doneDuration > 0 && done->doneDuration < done->planDuration)
            duration = ": " + TStringUtils::getDurationStr(done->doneDuration);
        std::string date;
        if (done->doneAt > 0) {
            date = TStringUtils::myDateToStr(done->doneAt, form.myFormatSettings);
            // This year's days go without the year (and its separator), wherever the format puts it.
            const std::size_t at = date.find(year);
            // If the year leads the string, it is removed along with one separator (5 characters).
            // If it ends the string, it is removed along with the separator before it. For
            // example, format dd.mm.yyyy becomes dd.mm, while other years stay in full.
            if (at == 0 && date.size() > 5)
                date.erase(0, 5);
            else if (at != std::string::npos && at >= 1 && at + 4 == date.size())
                date.erase(at - 1);
        }
        // This produces " (✔ <date>: <duration>)", or a bare " (✔)" when there is neither a date
        // nor a partial duration.
        text += date.empty() && duration.empty() ? " (✔)" : " (✔ " + date + duration + ")";
        grid->setCellText(0, r, text);
    }
}

// Empties the downloads grid and then works out which rider and platform to use. The own plan
// filters the library by plan name. A click on the workout-of-the-day tile opens that workout
// directly. A download platform gets its labels set and a list download started, which also
// happens when the tile workout is not in the library.
void DownloadsTab::btWizardDownloadRider1TPClick(ui::Control* sender) {
    mlog::info("btWizardDownloadRider1TPClick: start");
    auto* grid = form.findChildAs<ui::Grid>("sgDownloads");
    clearDownloadInfoMessage();
    if (grid) {
        grid->beginUpdate();
        grid->setRowCount(1);
        clearDownloadsGrid();
        grid->endUpdate();
    }
    const std::string who = sender ? sender->name : std::string();
    const bool fromPicker = who == "cbDownloadsChoosePlatform";
    PlatformLogin& login = form.planDownloads.login;
    // A picker click keeps the rider from the earlier click. Any other sender whose name is not
    // rider 1's, including a null sender, is treated as rider 2.
    if (!fromPicker)
        login.riderToDownload = who == "btWizardDownloadRider1TP" || who == "iWizardWorkoutChoose1"
                                    ? form.workoutRun.rider1
                                    : form.workoutRun.rider2;
    TRider* rider = login.riderToDownload;
    if (!rider) {
        mlog::info("btWizardDownloadRider1TPClick: riderToDownload is nil");
        return;
    }
    // A Garmin-only rider (bit 8) with no download platform and no plan gets the Garmin calendar
    // in the browser instead. For example, a mask of 1|8 with no plan opens the browser.
    if (!fromPicker && (rider->useTrainingDataPlatform & 8) && !(rider->useTrainingDataPlatform & downloadBits()) &&
        !rider->riderPlan) {
        form.settingsHelp.requestURLinDefaultBrowser(
            login.settings().host("GarminConnectHost") + "/modern/calendar");
        return;
    }
    if (ui::Control* membership = form.findChild("btDownloadsChangeTPMembership")) membership->visible = false;
    if (ui::Control* info = form.findChild("lDownloadsTPInfo"))
        if (ui::Control* cloud = form.findChild("pDownload3")) info->setSize(cloud->width - 2 * info->x, info->height);
    auto* picker = form.findChildAs<ui::ComboBox>("cbDownloadsChoosePlatform");
    std::int64_t chosen = 0;
    // The index comes from the radio click. If it is out of range in
    // cbDownloadsChoosePlatformValues, chosen stays 0.
    if (fromPicker && doRechoosePlatFormIndex > 0) {
        mlog::info("cbDownloadsChoosePlatform: Choose new entry " + std::to_string(picker ? picker->itemIndex() : -1));
        if (doRechoosePlatFormIndex < static_cast<int>(cbDownloadsChoosePlatformValues.size()))
            chosen = cbDownloadsChoosePlatformValues[static_cast<std::size_t>(doRechoosePlatFormIndex)];
        const std::int64_t before = rider->getDownloadTrainingDataPlatform();
        rider->downloadTrainingDataPlatform = chosen;
        // Switching to another download platform drops a workout of the day that did not come from
        // it. Choosing the own plan keeps it.
        if (chosen != before && chosen != model::kOwnPlanPlatform) letGoOfForeignWorkoutOfTheDay(form, rider, chosen);
        form.sensorIntake.enableConnectionsSave();
        mlog::info("cbDownloadsChoosePlatform: Choosed new entry " + std::to_string(chosen));
    } else {
        chosen = rider->getDownloadTrainingDataPlatform();
        mlog::info("no cbDownloadsChoosePlatform: " + std::to_string(chosen));
    }
    WorkoutLibrary& lib = form.workoutLibrary;
    auto* exercises = form.findChildAs<ui::Grid>("sgExercises");
    if (chosen == model::kOwnPlanPlatform) {
        // Exercises are reread only when the list is marked stale.
        if (lib.updateExerciseList) {
            form.showHourglass();
            lib.readAllExercises(nullptr);
            form.hideHourglass();
        }
        int select = -1;
        if (exercises) {
            exercises->beginUpdate();
            exercises->removeFilter();
            exercises->filter.clear();
            workoutlibrary::resetExerciseFilterButtons(lib);
            // The filter runs on column 1. A column of zero width is first given 100 px.
            if (exercises->columnWidth(1) <= 0) exercises->setColumnWidth(1, 100);
            exercises->filter.push_back(ui::FilterCondition{1, rider->currentPlan, false, true});
            exercises->applyFilter();
            // Done marks are added before the search, so the preselected row is the first visible
            // row without ✔.
            markPlanDone(rider);
            for (int r = 1; r < exercises->rowCount() && select < 0; ++r)
                if (!exercises->isRowHidden(r) && exercises->cellText(0, r).find("✔") == std::string::npos) select = r;
            lib.sgExercisesApplyStyleLookup(nullptr);
            if (ui::Control* clear = form.findChild("btExercisesClearFilter")) clear->enabled = true;
            if (form.needResizeExercises) lib.myResizeExercises();
            exercises->endUpdate();
        }
        currentTrainingPlatform = model::kOwnPlanPlatform;
        buildPicker(rider, chosen);
        if (ui::Control* label = form.findChild("lExercises"); label && picker)
            label->setPosition(label->x, picker->y + picker->height + 3);
        if (form.pWorkouts) form.pWorkouts->visible = true;
        if (select > 0 && exercises) {
            exercises->selectRow(select);
            mlog::info("selectSGExercisesRow for btWizardDownloadRider1TPClick " + std::to_string(select));
            lib.sgExercisesRow = select;
        }
        placeActivatePlanButton(2);
        return;
    }
    // Applies only to clicks on the workout-of-the-day tile. The library is filtered by the
    // offer's code in the second-to-last column.
    if (rider->workoutOfTheDay && (who == "iWizardWorkoutChoose1" || who == "iWizardWorkoutChoose2") && exercises) {
        if (const auto* offer = dynamic_cast<const TDownloadExercise*>(rider->workoutOfTheDay)) {
            exercises->removeFilter();
            exercises->filter.clear();
            exercises->filter.push_back(ui::FilterCondition{exercises->colCount() - 2, offer->code, false, true});
            exercises->unhideAllRows();
            exercises->applyFilter();
            lib.updateExerciseCountHeader();
            if (ui::Control* clear = form.findChild("btExercisesClearFilter")) clear->enabled = true;
            lib.sgExercisesApplyStyleLookup(nullptr);
            // The header row is counted, so a value above 1 means at least one library row
            // matched. Otherwise the click falls through to the normal platform download.
            if (exercises->visibleRowCount() > 1) {
                if (form.needResizeExercises) lib.myResizeExercises();
                lib.freeExercise();
                if (form.pWorkouts) form.pWorkouts->visible = true;
                form.rideDisplay.showDownloadCode.clear();
                form.tiExercisesClick(sender);
                // The last visible row is selected before it is opened.
                for (int r = exercises->rowCount() - 1; r >= 1; --r)
                    if (!exercises->isRowHidden(r)) {
                        exercises->selectRow(r);
                        break;
                    }
                workoutlibrary::sgExercisesDblClickInner(lib, nullptr, true, false);
                return;
            }
        }
    }
    mlog::info("btWizardDownloadRider1TPClick: " + std::to_string(chosen));
    placeActivatePlanButton(1);
    // For a platform outside kDialog, the labels keep their previous texts.
    if (const DialogPlatform* p = dialogPlatform(chosen)) {
        currentTrainingPlatform = chosen;
        if (auto* list = form.findChildAs<ui::TextControl>("btDownloadsTP")) list->setText(translation::get(p->listId, p->listText));
        if (auto* calendar = form.findChildAs<ui::Button>("btDownloadsTPCalendar")) {
            calendar->setText(translation::get(1380, "Calendar"));
            calendar->bitmap = form.getFNCBitmap(p->image);
        }
        if (auto* info = form.findChildAs<ui::TextControl>("lDownloadsTPInfo"))
            info->setText(rider->name + ": " + translation::get(p->infoId, p->infoText));
        buildPicker(rider, chosen);
    }
    // The picker is reset again here, because buildPicker does not run for a platform outside
    // kDialog.
    if (picker) {
        picker->setItemIndex(0);
        picker->visible = picker->count() > 1;
        picker->setSize(picker->width, 50);
    }
    if (auto* date = form.findChildAs<ui::DateEdit>("eDownloadsTPDate"))
        date->setDate(core::Clock::now() - 3.0);
    // 16384 and 1048576 are the Final Surge and Xert bits from kDialog. Both hide the date-range
    // controls.
    const bool dateShown = chosen != 16384 && chosen != 1048576;
    for (const char* name : {"cbDownloadsTPRange", "eDownloadsTPDate", "lDownloadsTPDate"})
        if (ui::Control* c = form.findChild(name)) c->visible = dateShown;
    // tiDownloadClick runs before btDownloadsTPClick.
    form.planDownloads.tiDownloadClick(sender);
    btDownloadsTPClick(sender);
}
