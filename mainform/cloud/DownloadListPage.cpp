// The downloads page's offer grid built from the download list on disk, its media filter,
// and the shared reading arguments of the page and of the workout library.

#include <algorithm>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "mainform/cloud/ContentCloud.h"
#include "mainform/downloads/DownloadsTab.h"
#include "mainform/shell/MyProgressHandler.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"
#include "mainform/shell/ShellControls.h"
#include "online/oauth/PlatformSettings.h"
#include "ui/App.h"
#include "ui/BitmapUtils.h"

namespace {

// Returns -1 when the named combo box is missing, which displayDownloadListImpl treats as no
// selection.
int itemIndexOf(const TPedalzonF& form, const char* name) {
    const auto* box = form.findChildAs<ui::ComboBox>(name);
    return box ? box->itemIndex() : -1;
}

bool checkedBox(const TPedalzonF& form, const char* name) {
    return mainform::isCheckedBox(form.findChild(name));
}

// A missing box and an empty text both give "EN", as in the update check.
std::string chosenLanguage(const TPedalzonF& form) {
    const auto* box = form.findChildAs<ui::ComboBox>("cbConfigLanguage");
    const std::string text = box ? box->selectedText() : std::string();
    return text.empty() ? std::string("EN") : text;
}

}  // namespace

// Each key falls back to 0 when absent or when reading it throws, so a damaged setting only logs
// and then counts as version 0.
void ContentCloud::loadVersionSettings() {
    const auto number = [this](const char* key) {
        try {
            return form.configList.getIntValue(key, 0);
        } catch (const std::exception& e) {
            mlog::info(std::string(key) + " ignored: " + e.what());
            return 0;
        }
    };
    programVersion.setCurrentDownloadVersion(number("DownloadVersion"));
    programVersion.setCurrentStartPageVersion(number("StartPageVersion"));
    programVersion.setCurrentHelpVersion(number("HelpVersion"));
    // The running program's version is copied so the version file can be compared with it.
    programVersion.currentVersion = form.currentVersion;
}

// The defaults file is read once, on the first call, into a function-local static; each account
// value then comes from the configuration, with the file's entry or an empty string as default.
online::DownloadAccount ContentCloud::downloadAccount() const {
    static const std::map<std::string, std::string> defaults =
        online::oauth::PlatformSettings::readDefaults(mainform::resourcesDir() + "/defaults/downloads.json");
    const auto setting = [this](const std::string& key) {
        const auto it = defaults.find(key);
        return form.configList.getStringValue(key, it == defaults.end() ? std::string() : it->second, true);
    };
    online::DownloadAccount account;
    account.user = setting("DownloadServerUser");
    account.password = setting("DownloadServerPassword");
    // The account's server is the combo box's second entry whenever there are at least two,
    // whichever entry is selected.
    if (const auto* box = form.findChildAs<ui::ComboBox>("cbConfigDownloadURL"); box && box->count() > 1)
        account.server = box->items[1].text;
    return account;
}

// Its callbacks only queue work to the UI loop, so a download worker can call them from its own
// thread.
std::unique_ptr<online::DownloadProgress> ContentCloud::makeDownloadProgress() {
    auto progress = std::make_unique<online::DownloadProgress>();
    try {
        // Without a setting the threshold is 5000; if reading throws, the value the progress
        // object was constructed with stays.
        progress->showDownloadDetails = form.configList.getIntValue("ShowDownloadDetails", 5000);
    } catch (const std::exception& e) {
        mlog::info(std::string("ShowDownloadDetails ignored: ") + e.what());
    }
    progress->myFormatSettings = form.myFormatSettings;
    progress->downloadInfo = downloadInfo;
    // Only the label's current text is copied; later changes arrive through setStepText.
    if (const auto* label = form.findChildAs<ui::TextControl>("lDownloadStep")) progress->stepText = label->text;
    TPedalzonF* owner = &form;
    progress->setStepValue = [owner](std::int32_t percent) {
        ui::App::instance().queue([owner, percent] {
            if (owner->myDownloadStepHandler) owner->myDownloadStepHandler->setValue(percent);
        });
    };
    progress->setStepText = [owner](const std::string& text) {
        ui::App::instance().queue([owner, text] {
            // The label is looked up again when the queued call runs, so a label that is gone by
            // then is skipped.
            if (auto* label = owner->findChildAs<ui::TextControl>("lDownloadStep")) label->setText(text);
        });
    };
    return progress;
}

// An empty program data directory falls back to the reference path, as in the update check and
// start page code.
std::string ContentCloud::downloadListFile() const {
    const std::string data = form.programDataDirectory.empty() ? form.appPathRef : form.programDataDirectory;
    return TFileUtils::adjustDir(TFileUtils::adjustDir(data) + "downloads") + "Pedalzon.dlst.zip";
}

std::string ContentCloud::chosenDownloadServer() const {
    const auto* box = form.findChildAs<ui::ComboBox>("cbConfigDownloadURL");
    // Index 0 and no selection both return an empty string, which callers read as "use the default
    // content server".
    if (!box || box->itemIndex() <= 0) return {};
    return box->selectedText();
}

// Collects the fields TDownloadList::read needs from settings and controls;
// displayDownloadListImpl adds the per-listing fields on top.
TDownloadList::ReadArgs ContentCloud::downloadReadArgs() {
    TDownloadList::ReadArgs a;
    a.filename = downloadListFile();
    a.appPath = form.appPath;
    // Here programData is the reference path even when a separate program data directory is set,
    // unlike in downloadListFile.
    a.programData = form.appPathRef;
    a.externalDevice1 = form.externalDevice1;
    a.externalDevice2 = form.externalDevice2;
    const ContentServer server = contentServerOf(form.configList.getStringValue("DefaultContentServer", ""));
    a.httpSuffix = server.httpSuffix;
    a.contentHost = server.host;
    a.downloadURL = chosenDownloadServer();
    a.sportType = form.sportType;
    a.language = chosenLanguage(form);
    a.downloadTypeE = static_cast<int>(form.downloadDeviceE);
    a.downloadTypeM = static_cast<int>(form.downloadDeviceM);
    // Videos are hidden unless the show-videos box is checked; a missing box counts as whatever
    // isCheckedBox returns for null.
    a.hideVideo = !checkedBox(form, "cbConfigShowVideos");
    a.filterExisting = true;
    a.sort = true;
    a.smallUpdates = checkedBox(form, "cbConfigSmallUpdates");
    return a;
}

// With flag false, a stored -1 is turned into the default below; with flag true, -1 is returned as
// is.
int ContentCloud::getDownloadFilter(bool flag) {
    std::string sport;
    if (form.workoutLibrary.getActiveRiderSportType) sport = form.workoutLibrary.getActiveRiderSportType().value_or("");
    // Phone mode or a swimming rider counts as no-video, which makes the default 2 instead of 1.
    const bool noVideo = checkedBox(form, "cbConfigPhoneMode") || sport == "Swim";
    const int def = noVideo ? 2 : 1;
    int value = def;
    try {
        value = form.configList.getIntValue("DownloadFilter", def);
    } catch (const std::exception& e) {
        mlog::info(std::string("DownloadFilter ignored: ") + e.what());
    }
    // In no-video mode the video filters 1 and 3 become 2 and 4, and the new value is written back
    // so the next read already finds it.
    if (noVideo && (value == 1 || value == 3)) {
        ++value;
        form.configList.storeIntValue("DownloadFilter", value);
    }
    if (!flag && value == -1) return def;
    return value;
}

// Resets the grid to one header row of 16 columns: 12 translated headings, two blank icon columns,
// the exercise code, and the position in the exercise list.
void ContentCloud::initDownloadGridHeader() {
    auto* grid = form.findChildAs<ui::Grid>("sgDownloads");
    if (!grid) return;
    DownloadsTab::of(form).clearDownloadsGrid();
    grid->setRowCount(1);
    grid->setColCount(16);
    grid->setColumnWidth(0, grid->defaultColumnWidth);
    const std::pair<int, const char*> headers[] = {{1019, "Name"},   {1117, "Status"},   {1118, "Date"},
                                                   {1119, "MB"},     {1020, "Group"},    {1290, "A/V"},
                                                   {1021, "Author"}, {1022, "Level"},    {1023, "Type"},
                                                   {1024, "Duration"}, {1025, "Comment"}, {1026, "Diagram"}};
    for (int c = 0; c < 12; ++c) grid->setCellText(c, 0, translation::get(headers[c].first, headers[c].second));
    grid->setCellText(12, 0, "");
    grid->setCellText(13, 0, "");
    grid->setCellText(14, 0, "Code");
    grid->setCellText(15, 0, "downloadExerciseListNr");
}

void ContentCloud::fillDownloadGrid() {
    auto* grid = form.findChildAs<ui::Grid>("sgDownloads");
    TDownloadExerciseList& list = DownloadList.downloadExerciseList;
    mlog::info("Found " + std::to_string(list.size()) + " exercises to download");
    // The list is grouped even when there is no grid to fill.
    DownloadList.workGroup();
    if (!grid) return;
    grid->tagString = "DW";
    grid->filter.clear();
    ui::BitmapPtr info;
    if (const auto* button = form.findChildAs<ui::Image>("btDownloadsInfo")) info = button->bitmap;
    // The info button's bitmap is reused when it has one; otherwise the shared "WorkoutInfo"
    // bitmap is used.
    if (!info) info = form.getFNCBitmap("WorkoutInfo");
    const ui::BitmapPtr down = form.getFNCBitmap("Download");
    for (std::size_t i = 0; i < list.size(); ++i) {
        TDownloadExercise& o = *list[i];
        const int row = grid->rowCount();
        grid->setRowCount(row + 1);
        grid->setCellText(0, row, o.name);
        grid->setCellText(1, row, o.statusNew ? "New" : "Update");
        // Only the first ten characters of the formatted date are kept, which drops the time part.
        grid->setCellText(2, row, TStringUtils::myDatetimeToStr(o.getLastUpdate(), form.myFormatSettings).substr(0, 10));
        grid->setCellText(3, row, TStringUtils::getFileSizeString(o.getFileSize(), 1));
        grid->setCellText(4, row, o.group);
        // Audio and video give "A+V", audio only "A", video only "V", neither "-".
        grid->setCellText(5, row, o.containsVideo && o.containsAudio ? "A+V"
                                  : o.containsAudio                  ? "A"
                                  : o.containsVideo                  ? "V"
                                                                     : "-");
        grid->setCellText(6, row, o.author);
        grid->setCellText(7, row, o.getExerciseLevelStr());
        grid->setCellText(8, row, o.getExerciseTypeStrTrans());
        grid->setCellText(9, row, TStringUtils::getDurationStr(o.getDuration()));
        grid->setCellText(10, row, o.comment);
        grid->setCellText(11, row, "");
        // A diagram that fails to decode is logged and leaves the cell blank; the row is still
        // added.
        if (!o.image.empty()) {
            try {
                if (ui::BitmapPtr picture = TBitmapUtils::base64ToFNCBitmap(o.image)) grid->setCellBitmap(11, row, picture);
            } catch (const std::exception& e) {
                mlog::info("No diagram for " + o.code + ": " + e.what());
            }
        }
        grid->setCellText(12, row, "");
        if (info) grid->setCellBitmap(12, row, info);
        grid->setCellText(13, row, "");
        if (down) grid->setCellBitmap(13, row, down);
        grid->setCellText(14, row, o.code);
        // Column 15 keeps the list position i, so a row can be mapped back to its entry in the
        // exercise list.
        grid->setCellText(15, row, std::to_string(i));
        // Size and duration are aligned to the trailing edge; the diagram and both icon columns
        // are centred.
        for (int c : {3, 9}) grid->cell(c, row).style.hAlign = ui::TextAlign::Trailing;
        for (int c : {11, 12, 13}) grid->cell(c, row).style.hAlign = ui::TextAlign::Center;
    }
}

void ContentCloud::displayDownloadListImpl() {
    const auto visible = [this](const char* name) {
        const ui::Control* c = form.findChild(name);
        return c && c->visible;
    };
    // When the download tab, its third panel and the cloud button are all visible, the cloud key
    // is empty or does not start with 'q', and a handler is set, that button's click runs instead
    // and the list is not rebuilt.
    if (visible("tiDownload") && visible("pDownload3") && visible("btDownloadsDownloadFromCloud") &&
        (form.cloudKey.empty() || form.cloudKey[0] != 'q') && btDownloadsDownloadFromCloudClick) {
        btDownloadsDownloadFromCloudClick(form.findChild("btDownloadsDownloadFromCloud"));
        return;
    }
    mlog::info("start displayDownloadList");
    // Every other language in the language box becomes a marker such as ".DE." in the ignore list.
    std::vector<std::string> markers;
    const std::string language = chosenLanguage(form);
    if (const auto* box = form.findChildAs<ui::ComboBox>("cbConfigLanguage"))
        for (const auto& item : box->items)
            if (item.text != language) markers.push_back("." + item.text + ".");
    DownloadList.doClearList();
    // The map is local, so the pointer passed in downloadedFiles is valid only for the read call
    // below.
    std::map<std::string, std::string> times = DownloadsTab::of(form).readDownloadTimes();
    TDownloadList::ReadArgs a = downloadReadArgs();
    a.code = form.rideDisplay.requestText(&RideDisplay::showDownloadCode);
    a.ignoreList = markers;
    a.downloadedFiles = &times;
    // The filter box's index wins; -1 (no box) falls back to the stored filter, with a stored -1
    // replaced by its default.
    a.filterMode = itemIndexOf(form, "btDownloadsUpdateFilter");
    if (a.filterMode == -1) a.filterMode = getDownloadFilter(false);
    a.exerciseMode = itemIndexOf(form, "btDownloadExerciseTypeList");
    a.clearList = true;
    DownloadList.read(a);
    auto* grid = form.findChildAs<ui::Grid>("sgDownloads");
    // The header and the rows are built between beginUpdate and endUpdate, so the grid is
    // refreshed once.
    if (grid) grid->beginUpdate();
    initDownloadGridHeader();
    fillDownloadGrid();
    if (grid) grid->endUpdate();
    DownloadsTab::of(form).sgDownloadsApplyStyleLookup(grid);
    // The header row is not counted; without a grid, the list size is used instead.
    const int offers = grid ? grid->rowCount() - 1 : static_cast<int>(DownloadList.downloadExerciseList.size());
    // While a download record exists, only the overall bar's maximum follows it; the summary text
    // is written only when there is none.
    if (downloadInfo) {
        if (form.myDownloadAllHandler)
            form.myDownloadAllHandler->setMaxValue(static_cast<std::int32_t>(downloadInfo->snapshot().downloadAllValue));
    } else if (auto* label = form.findChildAs<ui::TextControl>("lDownloadAll")) {
        // The summary of an earlier listing is replaced, not repeated.
        std::string text = label->text;
        // E.g. "Downloads: 3 new workouts found." with that suffix stored becomes "Downloads"
        // before the new summary is appended, so repeated listings never stack summaries.
        if (!downloadSummary_.empty() && text.size() >= downloadSummary_.size() &&
            text.compare(text.size() - downloadSummary_.size(), downloadSummary_.size(), downloadSummary_) == 0)
            text.erase(text.size() - downloadSummary_.size());
        // Zero or fewer, exactly one, and more each use their own translated text.
        if (offers <= 0)
            downloadSummary_ = ": " + translation::get(1247, "no new workouts found.");
        else if (offers == 1)
            downloadSummary_ = ": " + translation::get(1248, "one new workout found.");
        else
            downloadSummary_ = ": " + TStringUtils::IntToStrFormated(offers) + " " +
                               translation::get(1249, "new workouts found.");
        label->setText(text + downloadSummary_);
        // The overall bar is filled to mark the listing as done.
        if (form.myDownloadAllHandler) form.myDownloadAllHandler->setToMaxValue();
    }
    mlog::info("displayDownloadList: " + std::to_string(grid ? grid->rowCount() : 0));
}
