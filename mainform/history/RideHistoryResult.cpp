// The result page: the table of the shown ride, its header fields and the upload button, the
// tab click that picks the ride to show.

#include "mainform/history/RideHistoryResult.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/Clock.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/PerformanceInfo.h"
#include "core/StringUtilsDate.h"
#include "ui/DrawUtils.h"
#include "ui/TextMetrics.h"
#include "mainform/history/RideGraphAssembly.h"
#include "mainform/history/RideHistory.h"
#include "mainform/history/RideResultTable.h"
#include "mainform/history/RideStorage.h"
#include "mainform/courses/CourseMap.h"
#include "mainform/shell/MyMenuItemList.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "model/RiderList.h"
#include "model/UpdateLists.h"
#include "ride/Training.h"

namespace mainform::results {

// Returns no size when the text fits, is empty or the column has no room; otherwise it returns a
// smaller size. Example: size 12, room 80 and text width 120 give floor(12*80/120*2)/2 = 8, which
// then steps down by half points while the text still overflows, not below 6.
std::optional<float> cellFontSize(const std::string& text, float columnWidth, float inset, float size) {
    const float room = columnWidth - 2 * inset;
    ui::Font font;
    font.size = size;
    const float width = ui::TextMetrics::current().textWidth(text, font);
    if (text.empty() || width <= room || room <= 0) return std::nullopt;
    // Half points down to the size that fits; 6 keeps it legible.
    float fitted = std::floor(size * room / width * 2) / 2;
    font.size = fitted;
    while (fitted > 6 && ui::TextMetrics::current().textWidth(text, font) > room) font.size = fitted -= 0.5f;
    return std::max(6.0f, fitted);
}

bool writeTable(ui::Grid& grid, const ResultTable& table, TTrainingDisplayCache& cache, bool redisplay) {
    // The first two rows are the fixed header rows.
    grid.fixedRows = 2;
    // A changed column count forces a full rebuild, which clears the rows, sets the widths and
    // resets cache.lastRow.
    if (grid.colCount() != table.colCount) redisplay = true;
    if (redisplay) {
        cache.lastRow = 0;
        grid.clearRows();
        grid.setColCount(table.colCount);
        for (int c = 0; c < table.colCount; ++c) grid.setColumnWidth(c, table.columnWidths[static_cast<std::size_t>(c)]);
    }
    grid.setRowCount(table.rowCount);
    const int laps = table.lapCount;
    // An update rewrites lap rows only from the last lap written before. After 5 laps lastRow is
    // 4, so lap rows 2-5 are skipped and rows from 6 on are written again. Row 0 is written only
    // on a rebuild; row 1 and the rows after the laps are written on every call.
    const int firstLapRow = redisplay ? 2 : cache.lastRow + 2;
    for (int row = 0; row < table.rowCount; ++row) {
        const bool lapRow = row >= 2 && row < laps + 2;
        if (row == 0 && !redisplay) continue;
        if (lapRow && row < firstLapRow) continue;
        const auto& cells = table.rows[static_cast<std::size_t>(row)];
        for (int c = 0; c < table.colCount; ++c) {
            const std::string& text = cells[static_cast<std::size_t>(c)];
            grid.setCellText(c, row, text);
            // Core values are written small; any other text too wide for its column shrinks.
            const float size = c == table.coreCol && row > 0 ? kCoreFontSize : ui::Font{}.size;
            std::optional<float> fitted = cellFontSize(text, grid.columnWidth(c), grid.textInset, size);
            // Core cells keep their small size even when the text fits; other cells that fit get
            // no size, so the grid default applies.
            if (!fitted && size != ui::Font{}.size) fitted = size;
            grid.cell(c, row).style.fontSize = fitted;
        }
    }
    // Remembers the index of the last lap, where the next update starts, and returns whether the
    // table was rebuilt.
    cache.lastRow = laps > 0 ? laps - 1 : 0;
    return redisplay;
}

namespace {

void setEdit(TPedalzonF& form, const char* name, const std::string& text) {
    // A missing control is skipped.
    if (auto* edit = form.findChildAs<ui::Edit>(name)) edit->text = text;
}

void setImage(TPedalzonF& form, const char* control, const std::string& image) {
    if (auto* picture = form.findChildAs<ui::Image>(control)) {
        // The name is set even when getBitmap finds nothing; the previous bitmap then stays.
        picture->bitmapName = image;
        if (ui::BitmapPtr bitmap = form.getBitmap(image)) picture->bitmap = bitmap;
    }
}

void queueLabel(TPedalzonF& form, const char* name, const std::string& text) {
    ui::Control* label = form.findChild(name);
    if (!label) return;
    // When an updateLabelList exists the text is handed to it; otherwise only a ui::Label gets its
    // text set directly.
    if (form.updateLabelList)
        form.updateLabelList->addNewElement(label, text);
    else if (auto* l = dynamic_cast<ui::Label*>(label))
        l->text = text;
}

bool fileExists(const std::string& path) {
    std::error_code ec;
    // An empty path gives false, and the error_code form keeps a file-system error from throwing.
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

void setUploadButton(TPedalzonF& form, const TTraining& ride, const TRider* rider) {
    const std::string fit = fitFileOf(ride.filename);
    const UploadState state = uploadButtonState(ride, rider, fileExists(fit));
    // A state with keep leaves the button and its image untouched.
    if (state.keep) return;
    if (ui::Control* button = form.findChild("btTrainingsUpload")) {
        button->tagString = state.tag;
        button->enabled = state.enabled;
    }
    setImage(form, "iTrainingsUpload", state.image);
}

}  // namespace

void setActionButtons(TPedalzonF& form, const TTraining* ride) {
    const std::string file = ride ? ride->filename : std::string();
    const bool fit = fileExists(fitFileOf(file));
    struct Button {
        const char* button;
        const char* image;
        bool on;
        const char* active;
        const char* disabled;
    };
    // Delete and share need a ride file; download needs the FIT file that belongs to it.
    const Button buttons[] = {{"btTrainingsDelete", "iTrainingsDelete", !file.empty(), "DeleteA", "DeleteD"},
                              {"btTrainingsShare", "iTrainingsShare", !file.empty(), "shareFacebookA", "shareFacebookD"},
                              {"btTrainingsToDownload", "iTrainingsToDownload", fit, "tcxA", "tcxD"}};
    for (const Button& b : buttons) {
        if (ui::Control* c = form.findChild(b.button)) c->enabled = b.on;
        setImage(form, b.image, b.on ? b.active : b.disabled);
    }
    // Without a ride, a file or a FIT file, upload is disabled; otherwise the button stays as
    // setUploadButton left it.
    if (!ride || file.empty() || !fit) {
        if (ui::Control* c = form.findChild("btTrainingsUpload")) c->enabled = false;
        setImage(form, "iTrainingsUpload", "UploadD");
    }
    // The header fields can be edited only for a ride with a file.
    for (const char* name : {"eTrainingsRiderName", "eTrainingsExercise", "eTrainingsFTP", "eTrainingsMaxBPM"})
        if (ui::Control* c = form.findChild(name)) c->enabled = !file.empty();
}

ResultPage::ResultPage(TPedalzonF& form, RideHistory& history) : form_(form), history_(history) {}

void ResultPage::displayTraining(const std::shared_ptr<TTraining>& ride, bool redisplay, bool anyTab, bool afterSave,
                                 const std::string& callerTag) {
    // Does nothing once the form is being destroyed or while skipDisplayTraining is set. With the
    // tabs visible, a ride is shown only on the results or compressed tab, unless anyTab is given.
    if (form_.formDestroyReached || history_.skipDisplayTraining) return;
    ui::TabControl* tabs = form_.TabControl;
    if (tabs && tabs->visible && !anyTab) {
        const ui::Control* active = tabs->activeTab();
        const std::string name = active ? active->name : std::string();
        if (name != "tiTrainings" && name != "tiCompressedView") return;
    }
    // A null ride is logged with the caller tag and reported once through sendLogsOnce.
    if (!ride) {
        mlog::info("Training not assigned (" + callerTag + "): no ride");
        sendLogsOnce("(displayTraining-Nil-Error " + callerTag + ")");
        return;
    }
    // The compressed view does not show a ride that has no start time.
    if (form_.inCompressedView && ride->started <= 0) return;
    if (inDisplayTraining) {
        // A display asked for while one runs (also from within it) runs once at its end.
        if (pending_ && pending_->ride == ride) {
            pending_->redisplay |= redisplay;
            pending_->anyTab |= anyTab;
            pending_->afterSave |= afterSave;
        } else {
            pending_ = Request{ride, redisplay, anyTab, afterSave, callerTag};
        }
        return;
    }
    inDisplayTraining = true;
    // stage is raised through doDisplay, so the exception log shows how far the display got; -1
    // means it finished.
    int stage = 0;
    try {
        stage = 1;
        doDisplay(ride, redisplay, afterSave, callerTag, stage);
        stage = -1;
    } catch (const std::exception& e) {
        mlog::info("displayTraining-ExceptionHelp: " + std::to_string(stage) + " (" + callerTag + ") " + e.what());
        sendLogsOnce("(displayTraining-Error)");
    }
    // Cleared before the waiting request runs, so that request goes through all the checks above
    // again.
    inDisplayTraining = false;
    if (pending_) {
        const Request next = *pending_;
        pending_.reset();
        displayTraining(next.ride, next.redisplay, next.anyTab, next.afterSave, next.callerTag);
    }
}

void ResultPage::sendLogsOnce(const std::string& addOn) {
    // The logs are sent only once per ResultPage, however many errors follow.
    if (sentLogs_) return;
    sentLogs_ = true;
    history_.storage->sendLogsAddOn = addOn;
    form_.settingsHelp.btDownloadSendLogsClickInner(form_.findChild("btHelpSendLogs"), false);
    mlog::info("displayTraining: logs handed over " + addOn);
}

void ResultPage::doDisplay(const std::shared_ptr<TTraining>& ride, bool redisplay, bool afterSave,
                           const std::string& callerTag, int& stage) {
    const std::int64_t startMs = core::Clock::tickMs();
    const TDateTime startTime = core::Clock::now();
    const bool isRun = ride->sportType == "Run";
    // The pace-or-watt display is switched only when the sport type differs from the previous
    // display.
    if (isRun != lastRunDisplay) {
        lastRunDisplay = isRun;
        form_.settingsHelp.displayPaceOrWatt(isRun);
    }
    stage = 4;
    if (form_.rideDisplay.courseMap) form_.rideDisplay.courseMap->currentTrainingFilename = ride->filename;
    if (form_.inCompressedView) {
        // The riding view shows the power curve only: straight on to the graphs.
        stage = 20;
        drawGraphs(ride, afterSave);
        return;
    }

    auto* grid = form_.findChildAs<ui::Grid>("sgTrainingLaps");
    if (!grid) return;
    // A ride replaces the empty page's picture.
    if (auto* image = form_.findChild("iTraining")) image->onPaint = nullptr;
    stage = 5;
    // On a grid lower than 400 the combined-graph option is checked with its onChange detached, so
    // no handler runs for this change.
    if (grid->height < 400) {
        if (auto* combined = form_.findChildAs<ui::CheckBox>("cbTrainingsDisplayInfo0")) {
            const auto handler = std::move(combined->onChange);
            combined->onChange = nullptr;
            combined->setChecked(true);
            combined->onChange = handler;
        }
    }
    stage = 6;
    // The rider may be null; the name field then shows the rider ID.
    const TRider* rider = form_.riderList ? form_.riderList->getRider(ride->riderID) : nullptr;
    TableOptions options;
    options.metricSystem = form_.metricSystem;
    options.shareView = inStravaView;
    options.formatSettings = form_.myFormatSettings;
    stage = 7;
    const ResultTable table = buildResultTable(*ride, rider, options);
    setUploadButton(form_, *ride, rider);

    if (!form_.trainingDisplayCache) {
        form_.trainingDisplayCache = std::make_unique<TTrainingDisplayCache>();
        form_.trainingDisplayCache->emptyCache();
    }
    TTrainingDisplayCache& cache = *form_.trainingDisplayCache;
    std::int32_t ftp = 0;
    std::int32_t maxBPM = 0;
    std::string exercise;
    std::string riderID;
    std::string dateInfo;
    std::string deviceInfo;
    {
        auto guard = ride->lock();
        ftp = ride->ftp;
        maxBPM = ride->maxBPM;
        exercise = ride->exercise;
        riderID = ride->riderID;
        dateInfo = ride->getDateInfo(form_.myShortFormatSettings);
        // This condition equals the final value of redisplay after the next line, so deviceInfo is
        // filled whenever the header is rewritten.
        if (redisplay || cache.weight != table.weight || cache.ftp != ftp || cache.maxBPM != maxBPM)
            deviceInfo = ride->getDeviceInfo(form_.deviceList.get());
    }
    // A weight, FTP or maximum heart rate that differs from the cache forces a full rebuild and a
    // refill of the header fields.
    if (cache.weight != table.weight || cache.ftp != ftp || cache.maxBPM != maxBPM) redisplay = true;
    if (redisplay) {
        cache.emptyCache();
        cache.weight = table.weight;
        cache.ftp = ftp;
        cache.maxBPM = maxBPM;
        setEdit(form_, "eTrainingsRiderName", rider ? rider->name : riderID);
        setEdit(form_, "eTrainingsExercise", exercise);
        if (auto* device = form_.findChildAs<ui::Label>("lTrainingsDeviceInfo")) {
            const std::size_t length = deviceInfo.size();
            // Longer device texts get smaller fonts: 130 characters give 12, and up to 100
            // characters give 16.
            const float size = length > 140 ? 10 : length > 120 ? 12 : length > 100 ? 14 : 16;
            if (device->textSettings.font.size != size) device->textSettings.font.size = size;
        }
        queueLabel(form_, "lTrainingsDeviceInfo", deviceInfo);
        setEdit(form_, "eTrainingsFTP",
                ftp < 1 ? std::string() : (isRun ? TStringUtils::getInMinSecs(ftp) : std::to_string(ftp)));
        setEdit(form_, "eTrainingsMaxBPM", maxBPM < 1 ? std::string() : std::to_string(maxBPM));
    }
    stage = 8;
    queueLabel(form_, "lTrainingsDateInfo", dateInfo);

    stage = 9;
    grid->beginUpdate();
    const float widthBefore = grid->width;
    const bool rebuilt = writeTable(*grid, table, cache, redisplay);
    // Only a rebuilt table with a new width resizes the grid and reruns the trainings layout.
    if (rebuilt && widthBefore != table.width) {
        grid->setSize(table.width, grid->height);
        history_.myResizeTrainings();
    }
    stage = 19;
    // Scrolled to the end: the last row at the bottom of the view.
    const int fit = static_cast<int>(grid->height / std::max(1.0f, grid->defaultRowHeight)) - 2;
    grid->topRow = std::max(2, table.rowCount - std::max(1, fit));
    grid->endUpdate();
    // Every row in view: a swipe on the table switches pages; otherwise the table keeps it.
    float rowsHeight = 0;
    for (int row = 0; row < grid->rowCount(); ++row) rowsHeight += grid->rowHeight(row);
    if (rowsHeight <= grid->height) {
        TPedalzonF* form = &form_;
        // The form pointer is captured, and the handler forwards the gesture to the form's
        // tabControlGesture.
        grid->onGesture = [form](ui::Control* sender, const ui::GestureInfo& info, bool& handled) {
            form->tabControlGesture(sender, info, handled);
        };
    } else {
        grid->onGesture = nullptr;
    }
    // CSV export is offered only for a ride with a start time.
    if (ui::Control* csv = form_.findChild("exportTrainingCSVPopup")) csv->enabled = ride->started > 0;

    stage = 20;
    drawGraphs(ride, afterSave);

    stage = 21;
    // Outside the compressed view, the save button is disabled for a ride that is still running or
    // already stored.
    if (!form_.inCompressedView && (!ride->isStopped || ride->isStored)) {
        if (ui::Control* save = form_.findChild("btTrainingsSave")) save->enabled = false;
        setImage(form_, "iTrainingsSave", "SaveD");
    }
    stage = 22;
    // The timing goes to the debug log only when debugging is on, and to performanceInfo when it
    // exists.
    if (mlog::debugLevel > 0)
        mlog::debug("TrainingDisplay-Performance: " + std::string(redisplay ? "true" : "false") + " " +
                    std::to_string(table.lapCount) + " " +
                    TStringUtils::IntToStrFormated(core::Clock::tickMs() - startMs) + " (" + callerTag + ")");
    if (form_.performanceInfo) form_.performanceInfo->addEntry("Display-Training", startTime, core::Clock::now());
}

void ResultPage::drawGraphs(const std::shared_ptr<TTraining>& ride, bool afterSave) {
    // After a save the graphs are drawn through resultGraphs; otherwise they are drawn through
    // history_.
    if (afterSave && history_.resultGraphs)
        history_.resultGraphs->displayTrainingRects(ride, true);
    else
        displayTrainingRects(ride);
}

void ResultPage::displayTrainingRects(const std::shared_ptr<TTraining>& ride) {
    // The graphs of the ride; without them the graph images stay as they are.
    history_.displayTrainingRects(ride);
}

void ResultPage::tiTrainingsClick(ui::Control* sender) {
    auto* grid = form_.findChildAs<ui::Grid>("sgTrainingLaps");
    ui::Control* riding = form_.pExercise;
    const bool ridingShown = riding && riding->visible;
    const auto num = [](float v) { return core::floatToStrFixed(v, 15, 0, core::fileFormatSettings()); };
    mlog::info("tiTrainingClick " + num(grid ? grid->height : 0) + " " + (ridingShown ? "true" : "false"));
    // The layout is redone when it is flagged, or when the riding panel sits outside the trainings
    // page while not in fullscreen.
    if (form_.needResizeTrainings || (!form_.inFullscreenMode && form_.pExerciseParent != "TRAININGS"))
        history_.myResizeTrainings();
    if (form_.inCompressedView) form_.tiCompressedViewUnclick(nullptr);

    ui::Control* info = form_.findChild("pTrainingsInfo");
    ui::Control* results = form_.findChild("pTrainingResults");
    // When the riding panel is hidden, its height is subtracted, so h is the height left for the
    // table.
    float h = grid ? grid->height : 0;
    if (ridingShown) {
        mlog::info("compareHeight " + num(h));
    } else {
        const float panel = riding ? riding->height : 0;
        mlog::info("compareHeight(2) " + num(h) + " " + num(panel));
        h -= panel;
    }
    // Below 250 pixels the info band is hidden, the results move up to its place and the grid to
    // the top, and the combined option is checked without its handler running.
    if (ridingShown && info && info->visible && results && grid && h < 250) {
        // Too low for the header band: the results take its place, the graphs combined.
        info->visible = false;
        if (auto* combined = form_.findChildAs<ui::CheckBox>("cbTrainingsDisplayInfo0")) {
            const auto handler = std::move(combined->onChange);
            combined->onChange = nullptr;
            combined->setChecked(true);
            combined->onChange = handler;
        }
        results->setPosition(results->x, info->y);
        grid->setPosition(grid->x, 0);
        history_.resizeTrainingResults();
    }

    WorkoutRun& run = form_.workoutRun;
    auto showRider = [&](int nr) {
        const std::shared_ptr<TTraining> ride = nr == 1 ? run.trainingRider1.load() : run.trainingRider2.load();
        const bool set = nr == 1 ? run.trainingRider1Set.load() : run.trainingRider2Set.load();
        const auto* choice = form_.findChildAs<ui::RadioButton>(nr == 1 ? "rbTrainingRider1X" : "rbTrainingRider2X");
        // A rider's ride is shown only when it is set and started and its radio button is checked;
        // rider 1 is tried first, and rider 2 only if rider 1 is not shown.
        if (!set || !ride || !ride->isStarted || !choice || !choice->isChecked()) return false;
        mlog::info(nr == 1 ? "Display TrainingRider 1 true" : "Display TrainingRider2 true");
        form_.tabClickCheck(true, true, false);
        const bool still = ride->isPause || ride->isStopped;
        TMyMenuItemList* menu = form_.sideMenu();
        if (sender && menu && sender == menu->getSwitchItem()) {
            // The time since the last value combination is converted from days to ms. From the
            // side-menu switch item, a stopped or paused ride is redrawn; a running ride is
            // redrawn only after more than 1 s and outside half to twice the refresh interval.
            // With a 2000 ms refresh, 5000 ms redraws and 1500 ms does not.
            const double since =
                (core::Clock::now() - run.lastTrainingValueCombinationX.load()) * 86400000.0;
            const double refresh = run.trainingRefresh.load();
            if (still || (since > 1000 && (since < refresh / 2 || since > refresh * 2)))
                displayTraining(ride, false, false, false, nr == 1 ? "K" : "M");
        } else {
            // The ride's clock first, so the table ends at this moment.
            if (!still) ride->tick();
            displayTraining(ride, false, false, false, nr == 1 ? "L" : "N");
        }
        return true;
    };
    if (showRider(1) || showRider(2)) return;

    if (const std::shared_ptr<TTraining> loaded = history_.loadedTraining) {
        mlog::info(std::string("Display LoadedTraining ") + (loaded->isStarted ? "true" : "false"));
        // The info band comes back when it was hidden and more than 250 pixels are available. The
        // rider buttons and the options box are placed again before the results move below the
        // band.
        if (info && !info->visible && h > 250 && results && grid) {
            info->visible = true;
            form_.rideDisplay.arrangeTrainingRiderButtons();
            ui::Control* options = form_.findChild("cbTrainingsDisplayInfoY");
            const ui::Control* rider1 = form_.findChild("rbTrainingRider1");
            if (options && rider1) options->setPosition(options->x, rider1->y);
            results->setPosition(results->x, info->y + info->height + 3);
            grid->setPosition(grid->x, 0);
            history_.resizeTrainingResults();
        }
        form_.tabClickCheck(true, true, false);
        displayTraining(loaded, false, false, false, "O");
        setActionButtons(form_, loaded.get());
        setLoadedCaption();
        return;
    }
    form_.tabClickCheck(true, true, false);
    // Without any ride the empty page is painted, unless displays are being skipped.
    if (!history_.skipDisplayTraining) showEmptyPage();
}

void drawEmptyPage(ui::Canvas& canvas, float width, float height) {
    constexpr ui::Color kDark = 0xFF272727;
    // Fills the whole area and draws the translated hint at its centre.
    TDrawUtils::drawRect(canvas, 0, 0, width, height, kDark, kDark, ui::DashStyle::Solid);
    TDrawUtils::drawText2(
        canvas, width / 2, height / 2, -1, width - 10, 20, 0xFFFFFFFF, ui::TextAlign::Center, ui::TextAlign::Center,
        translation::get(2255,
                         "This dialog is to display your training results: Currently there is nor a processed "
                         "training neither a workout to start opened and so this display is empty, please open a "
                         "processed training on startpage with \"Open Training\" or open a workout to start (green "
                         "buttons)."));
}

void ResultPage::showEmptyPage() {
    mlog::info("Display EmptyTraining");
    auto* image = form_.findChildAs<ui::Image>("iTraining");
    const auto* grid = form_.findChildAs<ui::Grid>("sgTrainingLaps");
    if (!image || !grid || !form_.TabControl) return;
    // The picture fills the room to the right of the grid, less 10 pixels, at the grid's height;
    // no room means nothing is drawn.
    const float height = std::floor(grid->height);
    const float width = std::floor(form_.TabControl->width - grid->width - 10);
    if (width <= 0 || height <= 0) return;
    // The bitmap is cleared so the onPaint handler draws the page; doDisplay removes that handler
    // when a ride is shown.
    image->bitmap.reset();
    image->bitmapName.clear();
    image->setSize(width, height);
    image->onPaint = [width, height](ui::Control*, ui::Canvas& canvas, const ui::RectF&) {
        drawEmptyPage(canvas, width, height);
    };
    image->visible = true;
    image->repaint();
}

}  // namespace mainform::results
