// The downloads grid (sizing, cell look, first display, clearing) and the tab's openings,
// list button, calendar button, filter caption, button states and the platform picker.

#include "mainform/downloads/DownloadsTab.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "mainform/downloads/PlanDownloads.h"
#include "mainform/shell/MyMenuItemList.h"
#include "mainform/shell/MyProgressHandler.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/cloud/ContentDownloads.h"
#include "model/Rider.h"
#include "ride/Training.h"
#include "ui/App.h"
#include "ui/TextMetrics.h"

namespace {

// Grid tags that select the platform-list column layout in sgDownloadsApplyStyleLookup; any other
// tag falls through to the "INFO" or the many-column layout.
const std::set<std::string> kPlatformCodes = {"TP", "TD", "TR", "IT", "SV", "PU",
                                              "2P", "FS", "TX", "AT", "HU", "XE"};

// One platform's entry: the bit that identifies it in currentTrainingPlatform and the picker
// values, the enum handed to the download hook, the log prefix, the settings key of its web host
// and the path appended to that host for its calendar page.
struct PlatformRow {
    std::int64_t bit;
    ETokenPlatform platform;
    const char* logText;
    const char* hostKey;
    const char* path;
};

// Bits are looked up by exact value, so each row needs a distinct bit; a bit with no row (such as
// 0) means no platform in every lookup below.
const PlatformRow kPlatforms[] = {
    {4, ETokenPlatform::TP, "check for TrainingPeaks-Exercises: ", "TrainingPeaksWebHost", "/#calendar"},
    {32, ETokenPlatform::TodaysPlan, "check for Today´s Plan-Exercises: ", "TodaysPlanWebHost", "/en/calendar"},
    {64, ETokenPlatform::Tredict, "check for Tredict-Exercises: ", "TredictWebHost", "/app/training"},
    {128, ETokenPlatform::Intervals, "check for Intervals-Exercises: ", "IntervalsWebHost", ""},
    {512, ETokenPlatform::SpeedVille, "check for SpeedVille-Exercises: ", "SpeedVilleWebHost", "/category/app/"},
    {2048, ETokenPlatform::PushingLimits, "check for PushingLimits-Exercises: ", "PushingLimitsWebHost", ""},
    {4096, ETokenPlatform::TwoPeak, "check for 2Peak-Exercises: ", "2PeakWebHost", "/calendar/#/week"},
    {16384, ETokenPlatform::FinalSurge, "check for Final Surge-Exercises: ", "FinalSurgeWebHost", "/calendar"},
    {32768, ETokenPlatform::TrainerDay, "check for TrainerDay-Exercises: ", "TrainerDayWebHost", "/"},
    {65536, ETokenPlatform::Athletica, "check for Athletica-Exercises: ", "AthleticaWebHost", "/athlete#/dashboard"},
    {524288, ETokenPlatform::Humango, "check for Humango-Exercises: ", "HumangoWebHost", "/home"},
    {1048576, ETokenPlatform::Xert, "check for Xert-Exercises: ", "XertWebHost", "/my-fitness"},
};

// Linear search by exact bit; returns nullptr for unknown bits, so callers must check it before
// reading the row.
const PlatformRow* platformRow(std::int64_t bit) {
    for (const PlatformRow& row : kPlatforms)
        if (row.bit == bit) return &row;
    return nullptr;
}

// Shorthand for a typed child lookup on the form; callers treat a null result as a missing control
// and skip their work.
template <class T = ui::Control>
T* find(TPedalzonF& form, const char* name) {
    return form.findChildAs<T>(name);
}

// Does nothing when no child has that name, so callers can list names that a layout may lack.
void setVisible(TPedalzonF& form, const char* name, bool visible) {
    if (ui::Control* c = form.findChild(name)) c->visible = visible;
}

// A missing control counts as hidden.
bool shown(TPedalzonF& form, const char* name) {
    const ui::Control* c = form.findChild(name);
    return c && c->visible;
}

}  // namespace

// Falls back to "Pedalzon Team" when the setting is absent; the column sizing treats this name
// like "Pedalzon" when deciding whether the author column says anything.
std::string DownloadsTab::makerAuthorName() const {
    return form.configList.getStringValue("MakerAuthorName", "Pedalzon Team");
}

// False when the checkbox is missing, which makes the column sizing drop the info column.
bool DownloadsTab::fullFeatureSet() const {
    const auto* box = form.findChildAs<ui::CheckBox>("cbWizardActiveAllFunctionalities");
    return box && box->isChecked();
}

// ---- Grid

void DownloadsTab::clearDownloadInfoMessage() {
    // Runs only once: the flag is cleared before any grid work, so later calls return at once even
    // if the grid is missing.
    if (!firstDownloadDisplay) return;
    firstDownloadDisplay = false;
    auto* grid = find<ui::Grid>(form, "sgDownloads");
    if (!grid) return;
    grid->beginUpdate();
    clearDownloadsGrid();
    // Row 1 was stretched to hold the first-display message; putting it back to the default height
    // keeps later list rows evenly sized.
    if (grid->rowCount() > 1) grid->setRowHeight(1, grid->defaultRowHeight);
    grid->endUpdate();
}

void DownloadsTab::layoutDownloadInfoMessage() {
    // Only meaningful before the first list arrives; afterwards row 1 is an ordinary data row and
    // must keep its height.
    if (!firstDownloadDisplay) return;
    auto* grid = find<ui::Grid>(form, "sgDownloads");
    // Needs the header row plus the message row that bindControls sets up (two rows).
    if (!grid || grid->rowCount() < 2) return;
    grid->beginUpdate();
    ui::GridCell& cell = grid->cell(0, 1);
    cell.style.hAlign = ui::TextAlign::Center;
    cell.style.vAlign = ui::TextAlign::Center;
    // Row 1 fills the grid below the header with a 20 px margin; for a grid 500 high with a 30 px
    // header it becomes 450.
    grid->setRowHeight(1, grid->height - grid->rowHeight(0) - 20);
    const bool narrow = form.xwidth < 1200;
    // Four sizes by window and grid size: a window under 1200 wide gets 14 (grid under 200 high)
    // or 16, a wider window 16 (grid under 300 high) or 18.
    cell.style.fontSize = narrow ? (grid->height < 200 ? 14.0f : 16.0f) : (grid->height < 300 ? 16.0f : 18.0f);
    grid->wordWrap = true;
    cell.text.clear();
    grid->endUpdate();
}

// Empties every cell's text and picture but leaves the row and column counts and sizes as they
// are.
void DownloadsTab::clearDownloadsGrid() {
    auto* grid = find<ui::Grid>(form, "sgDownloads");
    if (!grid) return;
    grid->beginUpdate();
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->colCount(); ++c) {
            ui::GridCell& cell = grid->cell(c, r);
            cell.text.clear();
            cell.bitmap.reset();
        }
    grid->endUpdate();
}

void DownloadsTab::sgDownloadsApplyStyleLookup(ui::Control*) {
    // Measuring before the form's first resize would use widths that are not final yet.
    if (!form.firstResizeDone) return;
    auto* grid = find<ui::Grid>(form, "sgDownloads");
    // One row or one column is the initial state from bindControls (or an empty list), which has
    // nothing to size.
    if (!grid || grid->rowCount() == 1 || grid->colCount() == 1) return;
    const int n = grid->colCount();
    const float width = grid->width;
    const ui::TextMetrics& metrics = ui::TextMetrics::current();
    ui::Font font;
    font.size = form.xwidth < 1200 ? 12.0f : 14.0f;
    // Widest text of a column over all rows, header included, measured in the same font size the
    // cell layout uses, plus 5 px; e.g. texts of 80 and 120 px give 125.
    const auto autoSize = [&](int col) {
        float w = 0;
        for (int r = 0; r < grid->rowCount(); ++r) w = std::max(w, metrics.textWidth(grid->cellText(col, r), font));
        return w + 5;
    };
    const auto w = [&](int col) { return grid->columnWidth(col); };
    // Widths are clamped at 0, so subtracting a large shortage can hide a column but never make
    // its width negative.
    const auto set = [&](int col, float value) { grid->setColumnWidth(col, std::max(0.0f, value)); };
    grid->beginUpdate();
    const std::string& tag = grid->tagString;
    // Platform lists: the text columns are sized to content, the two icon columns get 70 each and
    // the last column is hidden.
    if (!grid->cellText(0, 0).empty() && grid->rowCount() >= 2 && kPlatformCodes.count(tag)) {
        float sum = 0;
        int wide = -1;
        for (int c = 0; c <= n - 4; ++c) {
            const float cw = autoSize(c);
            set(c, cw);
            sum += cw;
            // Remembers a text column wider than half the grid (the last such one), which then
            // takes any shortage.
            if (cw > width / 2) wide = c;
        }
        set(n - 3, 70);
        set(n - 2, 70);
        set(n - 1, 0);
        // Room left after the text columns, the two 70 px icon columns and 35 px reserve; e.g.
        // width 600 with text columns of 150, 100 and 80 gives 600 - 470 - 35 = 95.
        float spare = width - (sum + 140) - 35;
        if (spare < 0) {
            // Too narrow: the wide column (or column 0) absorbs the whole shortage; width 400 in
            // the same example gives spare -105 and column 0 shrinks from 150 to 45.
            const int col = wide >= 0 ? wide : 0;
            set(col, w(col) + spare);
        } else if (spare > 30) {
            const float k = static_cast<float>(n - 2);
            // Step chosen from how much room there is per column (k = n - 2); with spare 95 and n
            // = 6 (k = 4): 95 is not over 240 or 160 but is over 80, so step = 20.
            const float step = spare > 60 * k ? 60 : spare > 40 * k ? 40 : spare > 20 * k ? 20 : spare > 10 * k ? 10 : 5;
            for (int c = 0; c <= n - 4; ++c) set(c, w(c) + step);
            // The step went to n - 3 columns; in the example 95 - 3 × 20 = 35 is left and goes to
            // column 0.
            spare -= step * static_cast<float>(n - 3);
            if (spare > 0) set(0, w(0) + spare);
        }
    } else if (tag == "INFO") {
        set(0, 40);
        set(n - 1, 0);
        // The "INFO" layout: a 40 px first column, middle columns at least 50 px wide, 70 px icon
        // columns and a hidden last column.
        for (int c = 1; c <= n - 4; ++c) set(c, std::max(50.0f, autoSize(c)));
        set(n - 3, 70);
        set(n - 2, 70);
        float sum = 0;
        for (int c = 0; c < n; ++c) sum += w(c);
        const float spare = width - sum - 35;
        if (spare > 0) {
            // Leftover room is spread over the columns before the icons, at most 20 px each.
            const float share = std::min(20.0f, spare / static_cast<float>(n - 2));
            for (int c = 0; c <= n - 4; ++c) set(c, w(c) + share);
        }
    } else if (n >= 12) {
        const int name = 0, status = 1, date = 2, av = 5, author = 6;
        const int comment = n - 6, diagram = n - 5, info = n - 4, download = n - 3;
        float sum = 0;
        for (int c = 0; c <= comment; ++c) {
            const float cw = autoSize(c);
            set(c, cw);
            sum += cw;
        }
        set(n - 1, 0);
        set(n - 2, 0);
        set(download, 70);
        set(info, 70);
        set(diagram, 180);
        // The fixed widths just set: 70 + 70 + 180.
        sum += 320;
        float spare = width - sum - 35;
        // Hiding a column gives its current width back to the spare room; callers check the width
        // first where a second drop would count it twice.
        const auto drop = [&](int col) {
            spare += w(col);
            set(col, 0);
        };
        // The info column is shown only with the full feature set.
        if (!fullFeatureSet()) drop(info);
        const std::string maker = makerAuthorName();
        bool ownAuthors = true;
        bool sameAV = true;
        bool anyUpdate = false;
        // Row 0 is the header, so the scan starts at row 1: it checks whether every author is
        // empty or the maker, whether all A/V values match row 1, and whether any status is other
        // than "New" or "Downloaded".
        for (int r = 1; r < grid->rowCount(); ++r) {
            const std::string a = grid->cellText(author, r);
            if (!a.empty() && a != "Pedalzon" && a != maker) ownAuthors = false;
            if (grid->cellText(av, r) != grid->cellText(av, 1)) sameAV = false;
            const std::string s = grid->cellText(status, r);
            if (s != "New" && s != "Downloaded") anyUpdate = true;
        }
        // Shortage is removed in order: author (only when all rows are the maker's), A/V (always
        // when it varies in nothing), author again, then date, then name, then comment.
        if (spare < 0 && ownAuthors) drop(author);
        // A list with one data row, or with equal A/V values, gains nothing from that column, so
        // it goes whether space is short or not.
        if (grid->rowCount() - 1 <= 1 || sameAV) drop(av);
        if (spare < 0 && w(author) > 0) drop(author);
        if (spare < 0) drop(date);
        if (spare < 0) {
            // A name wider than a quarter of the grid shrinks to 55 % with word wrap on; e.g. 400
            // px in a 1000 px grid becomes 220 and frees 180 px.
            if (w(name) > width / 4) {
                const float old = w(name);
                set(name, old * 0.55f);
                spare += old - w(name);
                grid->wordWrap = true;
            } else {
                grid->wordWrap = false;
            }
        }
        if (spare < 0) {
            const float missing = -spare;
            // The comment column shrinks by exactly the shortage if it can; below 70 px it is no
            // longer worth the info column beside it.
            if (w(comment) > missing) {
                set(comment, w(comment) - missing);
                spare += missing;
                if (w(comment) < 70) drop(info);
            } else {
                drop(comment);
                // With the comment gone and space still short, the info column goes as well.
                if (spare < 0) drop(info);
            }
        }
        // A status column with only "New" and "Downloaded" shows no pending update, so it is
        // hidden regardless of space.
        if (!anyUpdate) drop(status);
        if (spare > 0) {
            // Leftover room goes to the visible columns up to and including the diagram column, at
            // most 20 px each, e.g. 90 px over 6 visible columns gives 15 each.
            int count = 0;
            for (int c = 0; c <= n - 5; ++c)
                if (w(c) > 0) ++count;
            if (count > 0) {
                const float share = std::min(20.0f, spare / static_cast<float>(count));
                for (int c = 0; c <= n - 5; ++c)
                    if (w(c) > 0) set(c, w(c) + share);
            }
        }
    }
    grid->endUpdate();
}

void DownloadsTab::sgDownloadsGetCellLayout(ui::Grid* sender, int col, int row, ui::CellLayout& layout,
                                           unsigned state) {
    // A cell counts as header when the grid flags it fixed or its row lies within the grid's fixed
    // rows.
    const bool fixed = (state & ui::CellFixed) || (sender && row < sender->fixedRows);
    const int n = sender ? sender->colCount() : 0;
    // Only header cells and the text columns get the window-dependent font size; the last four
    // columns keep their own size.
    if (fixed || col < n - 4) layout.font.size = form.xwidth < 1200 ? 12.0f : 14.0f;
    layout.stroke.thickness = 0;
    if (fixed) {
        layout.fontColor = form.gridHeaderFontColor;
        // Header cells use a gradient between the form's two header colours and skip the row
        // striping below.
        layout.fill = ui::Fill{ui::BrushKind::Gradient, form.gridHeaderColor, form.gridHeaderColor1, false};
        return;
    }
    layout.fontColor = form.gridFontColor;
    // Plain stripes alternate on even rows.
    bool alternate = row % 2 == 0;
    // An unfiltered "CODE" list stripes in pairs, rows 3–4 and 7–8; with a filter the row numbers
    // no longer match those pairs, so plain striping is used.
    if (sender && sender->tagString == "CODE" && !sender->filterActive())
        alternate = row == 3 || row == 4 || row == 7 || row == 8;
    const ui::Color color = alternate ? form.gridAlternateColor : form.gridStandardColor;
    layout.fill = ui::Fill{ui::BrushKind::Solid, color, color, false};
}

// ---- Tab

void DownloadsTab::tiDownloadClick(ui::Control* sender) {
    PlatformLogin& login = form.planDownloads.login;
    // Values 4 and 5 come from the start page for rider 1 and rider 2: the workout of the day is
    // read (if the rider has one) and the value is reset, without laying out or showing the tab.
    if (login.lastFromWizard > 3) {
        if (login.lastFromWizard == 4 && form.workoutRun.rider1 && form.workoutRun.rider1->workoutOfTheDay)
            form.contentCloud.readWorkoutOfTheDay(true, form.workoutRun.rider1);
        else if (login.lastFromWizard == 5 && form.workoutRun.rider2 && form.workoutRun.rider2->workoutOfTheDay)
            form.contentCloud.readWorkoutOfTheDay(false, form.workoutRun.rider2);
        login.lastFromWizard = 0;
        return;
    }
    mlog::info("tiDownloadClick");
    // Both progress handlers start from 0 with no text for the new opening.
    for (TMyProgressHandler* h : {form.myDownloadAllHandler.get(), form.myDownloadStepHandler.get()})
        if (h) h->setValueAndInfo(0, "");
    const std::string who = sender ? sender->name : std::string();
    // The sender's name picks one of three openings: platform bar, cloud panel, or the plain list;
    // a null sender is the plain list.
    const bool platformVariant =
        who == "btWizardDownloadRider1TP" || who == "btWizardDownloadRider2TP" || who == "cbDownloadsChoosePlatform";
    const bool cloudVariant = who == "btWizardDownloadCloud" || who == "btEditorUpload";
    ui::Control* page = form.tiDownload;
    auto* grid = find<ui::Grid>(form, "sgDownloads");
    ui::Control* gridPanel = form.findChild("pDownload2");
    ui::Control* cloud = form.findChild("pDownload3");
    ui::Control* bar = form.findChild("pDownload4");
    const float pageW = page ? page->width : 0;
    const float pageH = page ? page->height : 0;
    for (ui::Control* p : {gridPanel, cloud, bar})
        if (p) p->setSize(pageW, p->height);
    const char* listButtons[] = {"btDownloadCheckForUpdates", "btDownloadsUpdateFilter", "btDownloadExerciseType",
                                 "btDownloadExerciseTypeList"};
    const auto placeGrid = [&] {
        // The grid sits 84 px into its panel, below the progress bars at 8 and 46, with equal side
        // margins and 5 px free at the bottom.
        if (grid && gridPanel) grid->setBounds(grid->x, 84, gridPanel->width - 2 * grid->x, gridPanel->height - 84 - 5);
    };
    if (grid) grid->visible = true;
    if (gridPanel) gridPanel->visible = true;
    if (platformVariant) {
        if (grid) grid->hint = translation::get(7081, "Download the exercise with the cloud symbol and show details for the exercise with the info-symbol");
        if (cloud) cloud->visible = false;
        if (bar) {
            bar->visible = true;
            bar->setPosition(0, 0);
        }
        // The grid panel starts 2 px under the platform bar and takes the rest of the page less 2
        // px.
        if (gridPanel && bar) gridPanel->setBounds(0, bar->height + 2, pageW, pageH - bar->height - 2 - 2);
        placeGrid();
        for (const char* name : listButtons) setVisible(form, name, false);
        ui::Control* list = form.findChild("btDownloadsTP");
        ui::Control* calendar = form.findChild("btDownloadsTPCalendar");
        ui::Control* membership = form.findChild("btDownloadsChangeTPMembership");
        // Kind 0 keeps the picker's parent and only repositions it and the activate-plan button.
        placeActivatePlanButton(0);
        if (list) {
            // Membership goes to the right edge on the list button's line, and the calendar button
            // goes 5 px left of it only while it is visible, otherwise to the right edge itself.
            if (membership) membership->setPosition(pageW - membership->width - 5, list->y);
            if (calendar)
                calendar->setPosition(membership && membership->visible ? membership->x - 5 - calendar->width
                                                                        : pageW - calendar->width - 5,
                                      list->y);
        }
    } else if (cloudVariant) {
        // The same cloud panel serves download and upload; upload adds the admin key and upload
        // button and swaps the download button out.
        const bool upload = who == "btEditorUpload";
        if (ui::Control* key = form.findChild("eDownloadsCloudKey"))
            key->hint = upload ? translation::get(7090, "Input the cloud-key the user can download the workout with after you have uploaded")
                               : translation::get(7089, "Input the cloud-key you get from your coach/friend to download an exercise");
        if (grid) grid->hint = translation::get(7082, "Download the exercise with the cloud symbol and show the files to download with the info-symbol");
        if (bar) bar->visible = false;
        if (cloud) {
            cloud->visible = true;
            cloud->setPosition(0, 0);
        }
        if (gridPanel && cloud) gridPanel->setBounds(0, cloud->height + 2, pageW, pageH - cloud->height - 2 - 2);
        placeGrid();
        for (const char* name : listButtons) setVisible(form, name, false);
        setVisible(form, "lDownloadsCloudKey", true);
        setVisible(form, "eDownloadsCloudKey", true);
        for (const char* name : {"lDownloadsAdminKey", "eDownloadsAdminKey", "btDownloadUploadToCloud"})
            setVisible(form, name, upload);
        // The info button shows for uploads or when an admin key is already known.
        setVisible(form, "btDownloadsInfo", upload || !form.adminKey.empty());
        setVisible(form, "btDownloadsDownloadFromCloud", !upload);
    } else {
        if (grid) grid->hint = translation::get(7082, "Download the exercise with the cloud symbol and show the files to download with the info-symbol");
        if (cloud) cloud->visible = false;
        if (bar) bar->visible = false;
        if (gridPanel) gridPanel->setBounds(0, 0, pageW, pageH - 2);
        // A null sender refreshes the update button caption without marking the settings for
        // saving.
        btDownloadsUpdateFilterChange(nullptr);
        placeGrid();
    }
    // Without either top panel the list buttons stay hidden here too.
    if (!(cloud && cloud->visible) && !(bar && bar->visible))
        for (const char* name : listButtons) setVisible(form, name, false);
    ui::Control* all = form.findChild("pbDownloadAll");
    ui::Control* step = form.findChild("pbDownloadStep");
    // The bars start right of the update button when it shows, otherwise at the panel's left
    // margin.
    const float x = shown(form, "btDownloadCheckForUpdates") ? 248 : 8;
    if (all && gridPanel) {
        // The bars are moved into the grid panel, so fitProgressBars, which sizes only bars
        // parented there, can fit them.
        all->setParent(gridPanel);
        all->setPosition(x, 46);
        all->visible = true;
    }
    if (step && gridPanel) {
        step->setParent(gridPanel);
        step->setPosition(x, 8);
        step->visible = true;
    }
    fitProgressBars();
    layoutDownloadInfoMessage();
    // The room the grid would have if the hidden exercise panel were shown; it decides the last
    // argument of tabClickCheck below.
    float h = grid ? grid->height : 0;
    if (form.pExercise && !form.pExercise->visible) h -= form.pExercise->height;
    if (cloudVariant) {
        form.showExercise(sender);
        form.tabClickCheck(true, true, false);
    } else if (platformVariant) {
        // With more than 200 px of grid room the exercise panel is shown through the ride
        // display's handler before the tab check.
        if (h + 100 > 300 && form.pExercise && !form.pExercise->visible) form.rideDisplay.btHideExerciseClick(sender);
        form.tabClickCheck(true, true, h + 100 < 300);
    } else {
        const auto r1 = form.workoutRun.trainingRider1.load();
        const auto r2 = form.workoutRun.trainingRider2.load();
        // Either rider's training counts as started; both are read once from their atomics.
        const bool started = (r1 && r1->isStarted) || (r2 && r2->isStarted);
        if (form.workoutLibrary.exercise && started)
            form.tabClickCheck(true, true, h < 300);
        else
            form.tabClickCheck(true, true, true);
    }
    if (TMyMenuItemList* menu = form.sideMenu()) menu->unselectAll();
    form.showPanel(form.tiDownload);
}

// Needs the page, the grid panel and the grid; without any of them nothing is resized.
void DownloadsTab::myResizeDownload() {
    ui::Control* page = form.tiDownload;
    ui::Control* gridPanel = form.findChild("pDownload2");
    ui::Control* cloud = form.findChild("pDownload3");
    ui::Control* bar = form.findChild("pDownload4");
    auto* grid = find<ui::Grid>(form, "sgDownloads");
    if (!page || !gridPanel || !grid) return;
    const float w = page->width;
    for (ui::Control* p : {cloud, bar})
        if (p) p->setSize(w, p->height);
    // The grid panel starts under whichever top panel is visible, the platform bar first; none
    // visible puts it at the top.
    const float top = bar && bar->visible ? bar->height + 2 : cloud && cloud->visible ? cloud->height + 2 : 0;
    // The grid panel keeps at least 100 px in height even on a very short page.
    gridPanel->setBounds(0, top, w, std::max(100.0f, page->height - top - 2));
    grid->setBounds(grid->x, 84, gridPanel->width - 2 * grid->x, gridPanel->height - 84 - 5);
    if (ui::Control* info = form.findChild("lDownloadsTPInfo")) info->setSize(w - 2 * info->x, info->height);
    ui::Control* list = form.findChild("btDownloadsTP");
    ui::Control* calendar = form.findChild("btDownloadsTPCalendar");
    ui::Control* membership = form.findChild("btDownloadsChangeTPMembership");
    if (list && membership) membership->setPosition(w - membership->width - 5, list->y);
    if (list && calendar)
        calendar->setPosition(membership && membership->visible ? membership->x - 5 - calendar->width
                                                                : w - calendar->width - 5,
                              list->y);
    // Order matters: the bars and the message row are fitted to the new sizes before the columns
    // are measured against the grid's final width.
    fitProgressBars();
    layoutDownloadInfoMessage();
    sgDownloadsApplyStyleLookup(nullptr);
}

// Fits the two progress bars between their left edge and the Help buttons, which only take part
// while both are parented to the grid panel.
void DownloadsTab::fitProgressBars() {
    ui::Control* gridPanel = form.findChild("pDownload2");
    if (!gridPanel) return;
    // The Help button and its choice keep to the panel's right edge.
    float right = gridPanel->width - 8;
    ui::Control* help = form.findChild("btHelp");
    ui::Control* choose = form.findChild("btHelpChoose");
    if (help && choose && help->parent() == gridPanel && choose->parent() == gridPanel) {
        choose->setPosition(right - choose->width, choose->y);
        help->setPosition(choose->x - 4 - help->width, help->y);
        // A hidden Help button leaves the room to the bars.
        if (help->visible) right = help->x - 8;
    }
    // The bars take the width between "Check for Updates" and Help, so their texts fit.
    for (const auto& [name, handler] : {std::pair{"pbDownloadAll", form.myDownloadAllHandler.get()},
                                        std::pair{"pbDownloadStep", form.myDownloadStepHandler.get()}}) {
        ui::Control* bar = form.findChild(name);
        if (!bar || bar->parent() != gridPanel) continue;
        // Bars keep at least 100 px; e.g. right 700 and a bar at 248 gives 452.
        const float w = std::max(100.0f, right - bar->x);
        // With a handler the handler sizes the bar; only bars without one are sized directly.
        if (handler)
            handler->setWidthAndHeight(w, bar->height);
        else
            bar->setSize(w, bar->height);
    }
}

void DownloadsTab::btDownloadsTPClick(ui::Control* sender) {
    form.showHourglass();
    const std::string who = sender ? sender->name : std::string();
    auto* picker = find<ui::ComboBox>(form, "cbDownloadsChoosePlatform");
    int mode = 0;
    // Mode 1 when the picker triggered the download, or a start-page button did while the picker
    // offers more than one platform; otherwise 0.
    if (who == "cbDownloadsChoosePlatform") mode = 1;
    if ((who == "btWizardDownloadRider1TP" || who == "btWizardDownloadRider2TP") && picker && picker->count() > 1)
        mode = 1;
    // No row for the current bit means no platform: nothing is logged and no download runs, but
    // the controls are still toggled.
    const PlatformRow* row = platformRow(currentTrainingPlatform);
    if (row) {
        const auto* date = find<ui::DateEdit>(form, "eDownloadsTPDate");
        const auto* range = find<ui::ComboBox>(form, "cbDownloadsTPRange");
        mlog::info(std::string(row->logText) + (date ? TStringUtils::myDateToStr(date->date(), form.myFormatSettings) : "") +
                   " + " + (range ? range->selectedText() : ""));
    }
    ui::Control* grid = form.findChild("sgDownloads");
    ui::Control* list = form.findChild("btDownloadsTP");
    // Grid, list button and picker stay disabled during the hook call, which returns before they
    // are enabled again.
    for (ui::Control* c : {grid, list, static_cast<ui::Control*>(picker)})
        if (c) c->enabled = false;
    if (row)
        if (PlanDownloads::Download* download = form.planDownloads.downloadHook(row->platform))
            (*download)(form.planDownloads.login.riderToDownload, "", "", mode);
    for (ui::Control* c : {grid, list, static_cast<ui::Control*>(picker)})
        if (c) c->enabled = true;
    form.hideHourglass();
}

std::string DownloadsTab::calendarAddress(std::int64_t bit) const {
    const PlatformRow* row = platformRow(bit);
    // Unknown bits give an empty address, which the calendar button treats as nothing to open.
    if (!row) return {};
    const online::oauth::PlatformSettings s = form.planDownloads.login.settings();
    const std::string address = s.host(row->hostKey) + row->path;
    // For bit 64 the built address is only the default text of translation 1555, so a translation
    // entry can replace it.
    if (bit == 64) return translation::get(1555, address);
    return address;
}

void DownloadsTab::btDownloadsTPCalendarClick(ui::Control*) {
    const std::string address = calendarAddress(currentTrainingPlatform);
    if (!address.empty()) form.settingsHelp.requestURLinDefaultBrowser(address);
}

void DownloadsTab::btDownloadsUpdateFilterChange(ui::Control* sender) {
    auto* filter = find<ui::ComboBox>(form, "btDownloadsUpdateFilter");
    auto* updates = find<ui::TextControl>(form, "btDownloadCheckForUpdates");
    if (!filter) return;
    // No selection falls back to the saved "DownloadFilter" setting (default 0).
    int index = filter->itemIndex();
    if (index < 0) index = form.configList.getIntValue("DownloadFilter", 0);
    static const char* const kSuffix[] = {" (All)", " (A+V)", " (A)", " (V)", " (E)"};
    // Indices 0–4 pick a suffix; any other index leaves the caption unchanged.
    if (updates && index >= 0 && index <= 4)
        updates->setText(translation::get(1113, "Check for Updates") + kSuffix[index]);
    // Only a real change from the combo box marks the settings for saving.
    if (sender) form.settingsHelp.configSaveEnabled(1);
}

void DownloadsTab::enabledDownloadButtons(bool enabled) {
    mlog::info(std::string("enabledDownloadButtons ") + (enabled ? "true" : "false"));
    // Disabling clears the ride display's re-enable flag; enabling does not set it.
    if (!enabled) form.rideDisplay.doEnableDownloadButtons = false;
    for (const char* name : {"btDownloadCheckForUpdates", "btDownloadExerciseType", "sgDownloads",
                             "btDownloadsDownloadFromCloud", "btDownloadUploadToCloud", "btDownloadsInfo", "btHelp"})
        if (ui::Control* c = form.findChild(name)) c->enabled = enabled;
    // Lets the enabled states reach the screen before the caller goes on.
    TPedalzonF::processMessages();
    mlog::info("enabledDownloadButtons: finished");
}

void DownloadsTab::resetDownloadCode() {
    if (auto* grid = find<ui::Grid>(form, "sgExercises")) {
        // The code filter sits on the second-to-last column of the exercises grid.
        const int codeCol = grid->colCount() - 2;
        const bool onCode = std::any_of(grid->filter.begin(), grid->filter.end(),
                                        [&](const ui::FilterCondition& f) { return f.column == codeCol; });
        // When any condition is on the code column, all filter conditions are cleared, not only
        // that one.
        if (onCode) {
            grid->filter.clear();
            grid->removeFilter();
            grid->applyFilter();
        }
    }
    form.rideDisplay.showDownloadCode.clear();
    if (auto* code = find<ui::Edit>(form, "eWizardCode")) {
        code->setText("#####");
        // Drops the styled font colour so the placeholder's own colour takes effect.
        code->styledSettings &= ~ui::StyledFontColor;
        code->textSettings.fontColor = 0xFFD3D3D3;
    }
}

void DownloadsTab::placeActivatePlanButton(int kind) {
    ui::Control* picker = form.findChild("cbDownloadsChoosePlatform");
    ui::Control* bar = form.findChild("pDownload4");
    if (!picker) return;
    // Kind 1 moves the picker onto the platform bar, kind 2 onto the workouts panel; other kinds
    // keep its parent.
    if (kind == 1 && bar) picker->setParent(bar);
    if (kind == 2 && form.pWorkouts) picker->setParent(form.pWorkouts);
    if (bar && picker->parent() == bar) {
        if (ui::Control* plan = form.findChild("btExercisesActivatePlan"); plan && form.pWorkouts) {
            plan->setPosition(form.pWorkouts->width - plan->width - 5, 5);
            // On the platform bar the picker takes the plan button's role, so the plan button is
            // parked at the workouts panel's top right and hidden.
            plan->visible = false;
        }
        if (ui::Control* list = form.findChild("btDownloadsTP"))
            picker->setPosition(list->x + list->width + 5, list->y + (list->height - picker->height) / 2);
    } else if (form.pWorkouts && picker->parent() == form.pWorkouts) {
        // On the workouts panel the picker sits at the top right with 5 px margins.
        picker->setPosition(form.pWorkouts->width - picker->width - 5, 5);
    }
}

void DownloadsTab::addPlatformChoice(ui::ComboBox* picker, const std::string& name, std::int64_t bit) {
    if (!picker) return;
    // An empty picker starts a new value list, keeping values and items index for index;
    // duplicates are added again.
    if (picker->count() == 0) cbDownloadsChoosePlatformValues.clear();
    picker->addItem(" " + name);
    cbDownloadsChoosePlatformValues.push_back(bit);
}

// ---- Binding

DownloadsTab& DownloadsTab::of(TPedalzonF& form) {
    // Makes the tab on first use; later calls return the same object.
    auto& tab = form.planDownloads.downloadsTab;
    if (!tab) tab = std::make_unique<DownloadsTab>(form);
    return *tab;
}

void DownloadsTab::bind(TPedalzonF& form) {
    // Replaces any earlier tab for this window before filling the hooks with the new one.
    form.planDownloads.downloadsTab = std::make_unique<DownloadsTab>(form);
    form.planDownloads.downloadsTab->bindControls();
}

void DownloadsTab::bindControls() {
    PlanDownloads& d = form.planDownloads;
    if (!downloadFiles)
        downloadFiles = [this](const TNecessaryFileList& files, TDownloadExercise* entry, bool, bool requestList) {
            ContentDownloads::of(form).downloadFiles(files, entry, requestList);
        };
    d.clearDownloadInfoMessage = [this] { clearDownloadInfoMessage(); };
    d.clearDownloadsGrid = [this] { clearDownloadsGrid(); };
    d.sgDownloadsApplyStyleLookup = [this](ui::Control* sender) { sgDownloadsApplyStyleLookup(sender); };
    d.tiDownloadClick = [this](ui::Control* sender) { tiDownloadClick(sender); };
    d.enabledDownloadButtons = [this](bool enabled) { enabledDownloadButtons(enabled); };
    d.resetDownloadCode = [this] { resetDownloadCode(); };
    d.placeActivatePlanButton = [this](int kind, int) { placeActivatePlanButton(kind); };
    d.sgDownloadsCellClick = [this](ui::Grid* grid, int col, int row) { sgDownloadsCellClick(grid, col, row); };
    d.iConnectionsStravaXExitClick = [this](ui::Control* sender) { iConnectionsStravaXExitClick(sender); };
    d.btWizardDownloadRider1TPClick = [this](ui::Control* sender) { btWizardDownloadRider1TPClick(sender); };
    // Set only when no resize hook exists yet.
    if (!form.contentCloud.myResizeDownload) form.contentCloud.myResizeDownload = [this] { myResizeDownload(); };
    form.sensorIntake.getUploadPlatformsText = [](TRider* rider) {
        return uploadPlatformsText(rider ? rider->useTrainingDataPlatform : 0);
    };
    // The grid starts as one column and two rows; row 1 is the message row sized in
    // layoutDownloadInfoMessage and the column sizing leaves this state alone.
    firstDownloadDisplay = true;
    if (auto* grid = find<ui::Grid>(form, "sgDownloads")) {
        grid->setColCount(1);
        grid->setRowCount(2);
        // Clicks go through the part's hook, so whatever that hook holds at click time handles
        // them.
        grid->onCellClick = [this](ui::Grid* g, int col, int row) { form.planDownloads.sgDownloadsCellClick(g, col, row); };
        grid->onGetCellLayout = [this](ui::Grid* g, int col, int row, ui::CellLayout& layout, unsigned state) {
            sgDownloadsGetCellLayout(g, col, row, layout, state);
        };
    }
    for (const char* name : {"btWizardDownloadRider1TP", "btWizardDownloadRider2TP"})
        if (ui::Control* c = form.findChild(name))
            c->onClick = [this](ui::Control* sender) { form.planDownloads.btWizardDownloadRider1TPClick(sender); };
    for (const char* name : {"sgDownloadMusicAndVideo", "sgDownloadMusic", "sgDownloadVideo", "sgDownloadExerciseOnly"})
        if (ui::Control* c = form.findChild(name))
            c->onClick = [this](ui::Control* sender) { sgDownloadMusicAndVideoClick(sender); };
    if (ui::Control* c = form.findChild("btDownloadsTP"))
        c->onClick = [this](ui::Control* sender) { btDownloadsTPClick(sender); };
    if (ui::Control* c = form.findChild("btDownloadsTPCalendar"))
        c->onClick = [this](ui::Control* sender) { btDownloadsTPCalendarClick(sender); };
    if (auto* c = find<ui::ComboBox>(form, "btDownloadsUpdateFilter"))
        c->onChange = [this](ui::Control* sender) { btDownloadsUpdateFilterChange(sender); };
    if (auto* picker = find<ui::ComboBox>(form, "cbDownloadsChoosePlatform"))
        picker->onChange = [this, picker](ui::Control*) { cbDownloadsChoosePlatformRadioButtonClick(picker->itemIndex()); };
    for (int i = 1; i <= 2; ++i)
        if (auto* c = find<ui::ComboBox>(form, i == 1 ? "cbConnectionsStrava1X" : "cbConnectionsStrava2X")) {
            // Opening either combo, by popup or by click, shows the platform choice for its rider.
            const auto open = [this, i](ui::Control*) {
                showPlatformChoice(i == 1 ? form.workoutRun.rider1 : form.workoutRun.rider2);
            };
            c->onPopup = open;
            c->onClick = open;
        }
    for (const char* name : {"rConnectionsStravaXExit", "iConnectionsStravaXExit"})
        if (ui::Control* c = form.findChild(name))
            c->onClick = [this](ui::Control* sender) { form.planDownloads.iConnectionsStravaXExitClick(sender); };
}
