/*
 * Builds the selector's offers from the free-media list and runs the panel. prepare fills the grid
 * with a header row and one row per offer, so grid row r shows offers[r-1]. A video row and the
 * automatic music exclude each other: clicking a row unchecks the music box, and checking the box
 * clears the row selection. updateOK enables OK only for a selected video that is on disk, or for
 * the music with no row selected. Clicking a row whose file is missing asks the host to download
 * it together with the free-media list; OK and Cancel both hide the panel and the window's
 * background.
 */
#include "forms/MediaSelector.h"

#include <algorithm>
#include <filesystem>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "media/MediaInfo.h"
#include "ui/FormLoader.h"

namespace {

// Sets the text only when the control is a text control; any other control, or nullptr, is left
// untouched.
void setTextOf(ui::Control* c, const std::string& text) {
    if (auto* t = dynamic_cast<ui::TextControl*>(c)) t->setText(text);
}

// Grid column indexes; row 0 of the grid is the header.
constexpr int kNameCol = 0, kDurationCol = 1, kOnDiskCol = 2;

}  // namespace

std::vector<TMediaOffer> readMediaOffers(const std::string& listPath, const TPlayListUtils::Folders& folders) {
    std::vector<TMediaOffer> offers;
    for (const TKnownMedia& m : TPlayListUtils::readKnownMedia(listPath, folders)) {
        // Entries that are not video files, and those without a positive length, are never
        // offered.
        if (!media::isVideoFile(m.file) || m.seconds <= 0) continue;
        TMediaOffer o;
        o.file = m.file;
        o.storedName = TStringUtils::getSaveFilename(m.file, folders.appPath, folders.programData,
                                                     folders.externalDevice1, folders.externalDevice2);
        o.seconds = m.seconds;
        o.title = m.title;
        // The error_code overload does not throw; when the check fails, the offer counts as not on
        // disk.
        std::error_code ec;
        o.onDisk = std::filesystem::is_regular_file(TFileUtils::adjustFilenameToOS(m.file), ec);
        offers.push_back(std::move(o));
    }
    return offers;
}

TfMediaSelector::TfMediaSelector(const std::string& formFile) : ui::Form("TfMediaSelector") {
    ui::FormLoader::loadInto(*this, formFile);
    ui::Binder(*this)(pMediaSelector, "pMediaSelector")(lMediaSelectorTitle, "lMediaSelectorTitle")(
        sgMediaSelectorVideos, "sgMediaSelectorVideos")(cbMediaSelectorAutoMusic, "cbMediaSelectorAutoMusic")(
        btMediaSelectorOK, "btMediaSelectorOK")(btMediaSelectorCancel, "btMediaSelectorCancel");
    // Each handler is hooked only when the form file provided its control, so a missing control
    // leaves that event unbound.
    if (sgMediaSelectorVideos)
        sgMediaSelectorVideos->onCellClick = [this](ui::Grid*, int col, int row) {
            sgMediaSelectorVideosCellClick(col, row);
        };
    if (cbMediaSelectorAutoMusic)
        cbMediaSelectorAutoMusic->onChange = [this](ui::Control* s) { cbMediaSelectorAutoMusicChange(s); };
    if (btMediaSelectorOK) btMediaSelectorOK->onClick = [this](ui::Control* s) { btMediaSelectorOKClick(s); };
    if (btMediaSelectorCancel)
        btMediaSelectorCancel->onClick = [this](ui::Control* s) { btMediaSelectorCancelClick(s); };
}

void TfMediaSelector::prepare(std::vector<TMediaOffer> videos, const std::string& workoutName) {
    offers = std::move(videos);
    std::string title = std::string("Choose a video or music for");
    if (!workoutName.empty()) title += " " + workoutName;
    setTextOf(lMediaSelectorTitle, title);
    setTextOf(cbMediaSelectorAutoMusic,
              std::string("Auto-fill the Music-Playlist (songs meeting the target-RPM only)"));
    setTextOf(btMediaSelectorOK, translation::get(1013, "OK"));
    setTextOf(btMediaSelectorCancel, translation::get(1002, "Cancel"));
    if (ui::Grid* g = sgMediaSelectorVideos) {
        g->beginUpdate();
        g->setColCount(3);
        // One row more than there are offers, for the header.
        g->setRowCount(static_cast<int>(offers.size()) + 1);
        g->setCellText(kNameCol, 0, std::string("Video"));
        g->setCellText(kDurationCol, 0, std::string("Duration"));
        g->setCellText(kOnDiskCol, 0, std::string("On disk"));
        for (std::size_t i = 0; i < offers.size(); ++i) {
            const TMediaOffer& o = offers[i];
            const int row = static_cast<int>(i) + 1;
            // Without a title, the row shows the file name without its folder.
            g->setCellText(kNameCol, row, o.title.empty() ? TFileUtils::removePath(o.file) : o.title);
            g->setCellText(kDurationCol, row, TStringUtils::getInMinSecs(o.seconds));
            g->setCellText(kOnDiskCol, row,
                           o.onDisk ? std::string("yes") : std::string("download"));
        }
        // No row is selected, so the panel opens with the music as the choice.
        g->selectRow(-1);
        g->endUpdate();
    }
    if (cbMediaSelectorAutoMusic) cbMediaSelectorAutoMusic->setChecked(true);
    // Runs after the box is checked, so OK starts enabled whenever the music box exists.
    updateOK();
}

void TfMediaSelector::myResizeTab(float tabWidth, float tabHeight) {
    if (!pMediaSelector) return;
    // The panel takes 90% of the tab, at most 900 by 600, centred; e.g. a 1000 by 500 tab gives
    // 900 by 450 at 50, 25.
    const float width = std::min(900.0f, 0.9f * tabWidth);
    const float height = std::min(600.0f, 0.9f * tabHeight);
    pMediaSelector->setBounds((tabWidth - width) / 2, std::max(0.0f, (tabHeight - height) / 2), width, height);
    const float margin = 15;
    if (lMediaSelectorTitle) lMediaSelectorTitle->setBounds(margin, margin, width - 2 * margin, 40);
    // Laid out bottom up: buttons 40 high at the bottom margin, the music box 32 high above them;
    // with a height of 450 the buttons sit at 395 and the box at 348.
    const float buttonTop = height - margin - 40;
    const float boxTop = buttonTop - margin - 32;
    if (cbMediaSelectorAutoMusic) cbMediaSelectorAutoMusic->setBounds(margin, boxTop, width - 2 * margin, 32);
    if (ui::Grid* g = sgMediaSelectorVideos) {
        const float top = margin + 40 + 10;
        // The grid fills the space between the title and the box but keeps at least 60; with the
        // numbers above it starts at 65 and is 268 high.
        g->setBounds(margin, top, width - 2 * margin, std::max(60.0f, boxTop - margin - top));
        const float duration = 90, onDisk = 110;
        // The name column takes what the duration and on-disk columns leave, minus 4, never below
        // 80.
        g->setColumnWidth(kNameCol, std::max(80.0f, g->width - duration - onDisk - 4));
        g->setColumnWidth(kDurationCol, duration);
        g->setColumnWidth(kOnDiskCol, onDisk);
    }
    float right = width - margin;
    // Placed right to left: Cancel at the right edge, OK 15 to its left; with a width of 900,
    // Cancel starts at 725 and OK at 550.
    for (ui::Control* b : {btMediaSelectorCancel, btMediaSelectorOK}) {
        if (!b) continue;
        b->setBounds(right - 160, buttonTop, 160, 40);
        right = b->x - margin;
    }
}

const TMediaOffer* TfMediaSelector::selectedVideo() const {
    if (!sgMediaSelectorVideos) return nullptr;
    const int row = sgMediaSelectorVideos->selectedRow();
    // Row 0 is the header, and any row past the offers counts as no selection.
    if (row < 1 || row > static_cast<int>(offers.size())) return nullptr;
    return &offers[static_cast<std::size_t>(row - 1)];
}

void TfMediaSelector::updateOK() {
    const TMediaOffer* video = selectedVideo();
    const bool music = cbMediaSelectorAutoMusic && cbMediaSelectorAutoMusic->isChecked();
    // A selected video that still has to be downloaded keeps OK disabled.
    if (btMediaSelectorOK) btMediaSelectorOK->enabled = (video && video->onDisk) || (!video && music);
}

void TfMediaSelector::sgMediaSelectorVideosCellClick(int, int row) {
    // Header clicks and rows beyond the offers change nothing, not even the music box.
    if (row < 1 || row > static_cast<int>(offers.size())) return;
    // A video takes the place of the music.
    if (cbMediaSelectorAutoMusic) cbMediaSelectorAutoMusic->setChecked(false);
    const TMediaOffer& video = offers[static_cast<std::size_t>(row - 1)];
    // A missing file starts a download only when none is running; otherwise only a log line is
    // written.
    if (!video.onDisk && mainForm) {
        if (mainForm->downloadRunning()) {
            mlog::info("MediaSelector: a download runs, " + video.storedName + " waits");
        } else {
            mlog::info("MediaSelector: download " + video.storedName);
            // The free-media list's stored name goes first, then the video's.
            mainForm->downloadVideo({freeMediaList, video.storedName});
        }
    }
    updateOK();
}

void TfMediaSelector::cbMediaSelectorAutoMusicChange(ui::Control*) {
    // Only checking the box clears the selection; unchecking it keeps whatever row is selected.
    if (cbMediaSelectorAutoMusic && cbMediaSelectorAutoMusic->isChecked() && sgMediaSelectorVideos)
        sgMediaSelectorVideos->selectRow(-1);
    updateOK();
}

void TfMediaSelector::hideDialog() {
    if (pMediaSelector) pMediaSelector->visible = false;
    if (mainForm)
        if (ui::Control* background = mainForm->root().findChild("rBackground")) background->visible = false;
}

void TfMediaSelector::btMediaSelectorOKClick(ui::Control*) {
    const TMediaOffer* video = selectedVideo();
    const bool music = cbMediaSelectorAutoMusic && cbMediaSelectorAutoMusic->isChecked();
    // The press itself is guarded by the same rule as updateOK: a video not on disk, or neither a
    // video nor the music, does nothing.
    if (video && !video->onDisk) return;
    if (!video && !music) return;
    // The panel is hidden before the host acts, even when no host is set.
    hideDialog();
    if (!mainForm) return;
    if (video) {
        mlog::info("MediaSelector: video " + video->storedName);
        mainForm->fillWithVideo(*video);
    } else {
        mlog::info("MediaSelector: auto-music");
        mainForm->autoMusic();
    }
}

void TfMediaSelector::btMediaSelectorCancelClick(ui::Control*) { hideDialog(); }
