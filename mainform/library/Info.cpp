// Clicks on the workout grid, the info rows under a clicked workout and their panel.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "mainform/library/Done.h"
#include "mainform/library/Picture.h"
#include "mainform/library/WorkoutLibrary.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "media/PlayList.h"
#include "ui/Bitmap.h"
#include "ui/GridSort.h"
#include "ui/TextMetrics.h"

namespace {

// Handles clicks on the workout grid and the info panel that opens under a clicked workout. A
// click in column 8 selects a row; a click elsewhere records the row as the info row, or closes
// the open info rows. doSgExercisesCellClickInner fills the panel through readExerciseInfo,
// inserts copies of the clicked row for the panel to cover, and places the panel over them. The
// first inserted row and the count of copies live in sgExercicesLastRow and
// sgExercicesLastRowCount. removeExerciseInfoRows reads them to delete the copies, then sets the
// row to -1. readExerciseInfo sets the text, playlist, picture and button tags for the chosen
// variant, and layoutExerciseInfoPanel stacks the buttons and derives the panel height in whole
// grid rows.
std::string replaceAllOf(std::string text, const std::string& from, const std::string& to) {
    // Searching resumes after the inserted text, so a replacement that contains from is not
    // scanned again; e.g. a|b with | → <br> gives a<br>b.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

bool fileThere(const std::string& name) {
    std::error_code ec;
    // The error_code overload keeps a failed check from throwing; an empty name gives false
    // without touching the file system.
    return !name.empty() && std::filesystem::is_regular_file(TFileUtils::adjustFilenameToOS(name), ec);
}

}  // namespace

TDisplayExercise* WorkoutLibrary::getDisplayExerciseByIndex(const std::string& key) {
    const library::EntryKey k = library::decodeEntryKey(key);
    // Any index outside the list gives nullptr. Only a non-empty key is logged, so an empty key
    // fails quietly.
    if (k.index < 0 || k.index >= displayExerciseList.count()) {
        if (!key.empty()) mlog::info("getDisplayExerciseByIndex: no entry for key " + key);
        return nullptr;
    }
    return displayExerciseList[k.index];
}

TDisplayExercisePtr WorkoutLibrary::getDisplayExerciseByCode(const std::string& key, int purpose) {
    if (key.empty()) return nullptr;
    const library::EntryKey k = library::decodeEntryKey(key);
    // Needs a valid decoded key as well as an index below the list's count.
    if (!k.valid || k.index >= displayExerciseList.count()) {
        mlog::info("getDisplayExerciseByCode: no entry for key " + key);
        return nullptr;
    }
    const TDisplayExercise& entry = *displayExerciseList[k.index];
    // A bare key picks the variant for the current content type; a key with a suffix picks a fixed
    // slot instead.
    if (k.suffix.empty()) return entry.getCurrentExerciseType(static_cast<TDisplayExerciseType>(currContentType), purpose);
    // This method only sets the suppress flags and never clears them.
    if (k.suppressAudio) suppressAudio = true;
    if (k.suppressVideo) suppressVideo = true;
    return library::slotForSuffix(entry, k.suffix);
}

int WorkoutLibrary::getDisplayExerciseDownloadCount(const std::string& key) {
    const TDisplayExercise* entry = getDisplayExerciseByIndex(key);
    // Returns 0 for a key with no entry.
    return entry ? entry->getDownloadCount() : 0;
}

void WorkoutLibrary::sgExercisesCellClick(int col, int row) {
    auto* grid = control<ui::Grid>("sgExercises");
    // Row 0 is the header and is ignored; the key comes from the grid's last column.
    if (!grid || row <= 0) return;
    const std::string key = grid->cellText(grid->colCount() - 1, row);
    // Column 8 selects the row, but only when the row holds a key and is not already selected.
    if (col == 8) {
        if (!key.empty() && row != form.selectSGExercisesRow) {
            mlog::info("Select Exercise (" + std::to_string(row) + ")");
            if (ui::Control* info = control<ui::Control>("lExercisesInfo")) info->visible = false;
            inviteForGroupSession = false;
            grid->selectRow(row);
            form.selectSGExercisesRow = row;
        }
    } else if (row != form.selectSGExercisesInfoRow) {
        // sgExercicesLastRow is the first row under the workout whose info is open, so a click on
        // that workout closes its info rows. Any other keyed row becomes the info row.
        if (row + 1 == sgExercicesLastRow)
            removeExerciseInfoRows(true);
        else if (!key.empty())
            form.selectSGExercisesInfoRow = row;
    }
}

void WorkoutLibrary::doSgExercisesCellClickInner(int rowIn) {
    auto* grid = control<ui::Grid>("sgExercises");
    if (!grid) return;
    int row = rowIn;
    int real = row;
    mlog::info("sgExercisesCellClick: start " + std::to_string(row) + "/" + std::to_string(real));
    // The key is read before any rows move, and the group, ZWO and delete buttons carry it as
    // their tag.
    const std::string key = grid->cellText(grid->colCount() - 1, real);
    for (const char* name : {"sgExercisesGroup", "sgExercisesZWO", "sgExercisesDelete"})
        if (ui::Control* b = control<ui::Control>(name)) b->tagString = key;
    // readExerciseInfo must run first because it sets the panel height, and n below is derived
    // from that height.
    readExerciseInfo(key, true);
    grid->beginUpdate();
    grid->unhideAllRows();
    // The old count is read before removeExerciseInfoRows marks none open. Rows stay unhidden and
    // the update batch stays open until the filter is reapplied below.
    const int oldCount = sgExercicesLastRowCount;
    const int old = removeExerciseInfoRows(false);
    int c = 0;
    // If the old info rows lay above the clicked row, deleting them moved the row up by their
    // count. Info rows at 4 with 3 copies and a click on row 10 leave the workout at row 7.
    if (old > 0 && old < real) {
        c = oldCount;
        row -= c;
        real -= c;
    }
    ui::Control* panel = control<ui::Control>("sgExercisesPanel");
    const float h = grid->defaultRowHeight;
    // layoutExerciseInfoPanel makes the panel a whole number of rows high, so n is that number of
    // rows.
    const int n = panel ? static_cast<int>(std::lround(panel->height / h)) : 0;
    if (real < 1) {
        mlog::info("sgExercisesCellClick-error: " + std::to_string(real) + "/" + std::to_string(old) + "/" +
                   std::to_string(oldCount) + "->" + std::to_string(real) + "/" + std::to_string(c) + "/" +
                   std::to_string(row));
    } else {
        // Each inserted row copies the clicked row's cells, so the reapplied filter treats the
        // copies as it treats the workout, and they keep the place the panel covers.
        grid->insertRows(real + 1, n);
        for (int i = 1; i <= n; ++i) grid->copyRow(real, real + i);
    }
    grid->applyFilter();
    grid->endUpdate();
    if (row > 0 && panel) {
        // Rows hidden by a filter take no place: positions count display rows.
        const int visibleRows = static_cast<int>(grid->height / h);
        const int shownRow = std::max(0, ui::displayRow(*grid, row));
        // Scrolls the clicked row to the top when the panel would reach into the last three
        // visible rows.
        if (shownRow + n + c > ui::topDisplayRow(*grid) + visibleRows - 3) grid->setTopRow(row);
        panel->beginUpdate();
        // The +2 steps over the header and the clicked row: shown row 5, top row 3 and h 30 put
        // the panel at y 120.
        panel->y = static_cast<float>(shownRow - ui::topDisplayRow(*grid) + 2) * h;
        panel->visible = true;
        panel->endUpdate();
    }
    // Only a successful insert records new rows; after the error case sgExercicesLastRow stays
    // below 1.
    if (real > 0) {
        sgExercicesLastRow = real + 1;
        sgExercicesLastRowCount = n;
    }
    mlog::info("sgExercisesCellClick: end (" + std::to_string(sgExercicesLastRow) + ")");
}

int WorkoutLibrary::removeExerciseInfoRows(bool reapply) {
    // A value below 1 means no info rows are open, and -1 is returned.
    if (sgExercicesLastRow < 1) return -1;
    auto* grid = control<ui::Grid>("sgExercises");
    // With reapply false, the caller owns the update batch and the filter pass, as in
    // doSgExercisesCellClickInner.
    if (grid && reapply) {
        grid->beginUpdate();
        grid->unhideAllRows();
    }
    if (grid)
        for (int i = 0; i < sgExercicesLastRowCount; ++i) grid->deleteRow(sgExercicesLastRow);
    const int former = sgExercicesLastRow;
    // The count is left as it is; sgExercicesLastRow below 1 is what marks none open.
    sgExercicesLastRow = -1;
    if (grid && reapply) {
        grid->applyFilter();
        grid->endUpdate();
    }
    if (ui::Control* panel = control<ui::Control>("sgExercisesPanel")) panel->visible = false;
    return former;
}

void WorkoutLibrary::layoutExerciseInfoPanel(bool showMusic, bool showMusicAndVideo, bool showVideo,
                                             bool showExerciseOnly, int textLength) {
    auto* grid = control<ui::Grid>("sgExercises");
    ui::Control* panel = control<ui::Control>("sgExercisesPanel");
    ui::Control* memo = control<ui::Control>("sgExercisesMemo");
    ui::Control* playlist = control<ui::Control>("sgExercisesPlaylist");
    ui::Control* image = control<ui::Control>("sgExercisesImage");
    ui::Control* close = control<ui::Control>("sgExercisesPanelClose");
    ui::Control* closeImage = control<ui::Control>("iExercisesPanelClose");
    ui::Control* only = control<ui::Control>("sgDownloadExerciseOnly");
    ui::Control* del = control<ui::Control>("sgExercisesDelete");
    // Gives up when any of these controls is missing; the close picture is optional.
    if (!grid || !panel || !memo || !playlist || !image || !close || !only || !del) return;
    const bool videos = mainform::isCheckedBox(form.findChild("cbConfigShowVideos"));
    ui::Control* musicAndVideo = control<ui::Control>("sgDownloadMusicAndVideo");
    ui::Control* music = control<ui::Control>("sgDownloadMusic");
    ui::Control* video = control<ui::Control>("sgDownloadVideo");
    // The video buttons also need the show-videos box to be checked.
    musicAndVideo->visible = showMusicAndVideo && videos;
    music->visible = showMusic;
    video->visible = showVideo && videos;
    only->visible = showExerciseOnly;
    const std::vector<ui::Control*> downloads = {musicAndVideo, video, music, only};
    std::vector<ui::Control*> actions;
    for (const char* name : {"sgExercisesZWO", "sgExercisesGroup", "sgExercisesDone", "sgExercisesFavorits"})
        actions.push_back(control<ui::Control>(name));
    const auto visibleCount = [](const std::vector<ui::Control*>& list) {
        return static_cast<int>(std::count_if(list.begin(), list.end(), [](ui::Control* c) { return c && c->visible; }));
    };
    const float h = grid->defaultRowHeight;
    const float margin = memo->y;
    const float b = only->height;
    // room is the grid's whole rows less two, in pixels.
    const float room = h * (std::floor(grid->height / h) - 2);
    int n = visibleCount(downloads) + visibleCount(actions) + (del->visible ? 1 : 0);
    // gapFor spreads count buttons of height b over room less both margins; with one button or
    // none the gap is 20.
    const auto gapFor = [&](int count) { return count > 1 ? (room - 2 * margin - b * count) / (count - 1) : 20.0f; };
    float gap = gapFor(n);
    // A gap under 2 means one column does not fit. The actions and delete then move to a second
    // column left of the download buttons, and n becomes the taller column's count.
    const bool twoColumns = gap < 2;
    if (twoColumns) {
        n = std::max(visibleCount(downloads), visibleCount(actions) + (del->visible ? 1 : 0));
        del->x = only->x - del->width - 5;
        for (ui::Control* a : actions)
            if (a) a->x = del->x;
        // The memo gives up the extra column's width; 55 and 45 are the summed spacings of the two
        // modes.
        memo->width = panel->width - image->width - only->width - del->width - close->width - 55;
        gap = gapFor(n);
    } else {
        memo->width = panel->width - image->width - del->width - close->width - 45;
        del->x = panel->width - del->width - close->width - 15;
        for (ui::Control* a : actions)
            if (a) a->x = del->x;
    }
    playlist->width = memo->width;
    // The height is worked out for at least four buttons with gaps of at most 10, then rounded up
    // to whole rows. With margin 5, b 30, k 4 and gap 10, content is 160; with h 30 that is 5 rows
    // plus one for the remainder, 180 pixels.
    const int k = std::max(n, 4);
    const float content = 2 * margin + b * k + std::min(gap, 10.0f) * (k - 1);
    int rows = static_cast<int>(content / h);
    // Text over 700 characters adds a row while there are fewer than 7, and the remainder check
    // below can add another.
    if (textLength > 700 && rows < 7) ++rows;
    if (std::fabs(content - rows * h) > 0.05f) ++rows;
    panel->height = rows * h;
    // The playlist takes the lower half under the memo; the memo fills the panel when no playlist
    // shows.
    playlist->height = (panel->height - 3 * margin) / 2;
    playlist->y = 2 * margin + playlist->height;
    // The final spacing fits the n buttons into the real panel height, capped at 20.
    const float spacing = n > 1 ? std::min(20.0f, (panel->height - 2 * margin - b * n) / (n - 1)) : 20.0f;
    memo->height = playlist->visible ? playlist->height : panel->height - 2 * margin;
    image->height = panel->height - 2 * image->y;
    close->height = panel->height;
    if (closeImage) {
        closeImage->height = closeImage->width = close->width;
        // The close picture is a square of the button's width, centred vertically.
        closeImage->y = (close->height - close->width) / 2;
    }
    float y = margin;
    for (ui::Control* c : downloads) {
        if (!c->visible) continue;
        c->y = y;
        y += c->height + spacing;
    }
    // In two columns the actions restart at the top; otherwise they continue below the downloads.
    // Delete comes last in its column.
    if (twoColumns) y = margin;
    for (ui::Control* c : actions) {
        if (!c || !c->visible) continue;
        c->y = y;
        y += c->height + spacing;
    }
    if (del->visible) del->y = y;
}

namespace {

// "-" and n more, n from the playlist memo's width less the scroll bar's.
std::string playlistSeparator(const ui::Memo& memo) {
    const ui::TextMetrics& metrics = ui::TextMetrics::current();
    const float dash = std::round(metrics.textWidth("-", memo.textSettings.font));
    const float width = std::round(memo.width - 25);
    // Uses about 70% of the dashes that fit, less two, plus one. A memo width of 325 and dash
    // width 6 give 300/6 = 50, then 35 - 2 = 33, so 34 dashes. A zero dash width or a narrow memo
    // still yields one dash.
    const int n = dash > 0 ? static_cast<int>(std::lround(std::floor(width / dash) * 0.7)) - 2 : 0;
    return std::string(1 + static_cast<std::size_t>(std::max(0, n)), '-');
}

std::string nameOnly(const std::string& file) {
    // Cuts after the last slash or backslash, so both path styles work; a name with neither comes
    // back whole.
    const auto slash = file.find_last_of("/\\");
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

void replaceFirstOf(std::string& text, const std::string& from, const std::string& to) {
    if (const auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
}

// A download's picture: its local file when there, else fetched from the content server.
template <class Load>
void showDownloadPicture(WorkoutLibrary& library, const TDisplayExerciseBase& variant, const std::string& defaultPicture,
                         const Load& loadPicture) {
    const auto* offer = dynamic_cast<const TDownloadExercise*>(&variant);
    // Local exercises, and offers without a start image, show the default picture.
    if (!offer || offer->startImage.empty()) {
        loadPicture(defaultPicture);
        return;
    }
    std::string local = offer->startImage;
    // Each placeholder, trailing backslash included, is replaced once with its base path.
    replaceFirstOf(local, "{appPath}\\", library.form.appPath);
    replaceFirstOf(local, "{programData}\\", library.form.appPathRef);
    replaceFirstOf(local, "{programDataPath}\\", library.form.appPathRef);
    local = TFileUtils::adjustFilenameToOS(local);
    if (fileThere(local)) {
        loadPicture(local);
        return;
    }
    // With no local copy, showOfferPicture gets the unreplaced start image along with the default
    // picture.
    library.showOfferPicture(offer->startImage, TFileUtils::adjustFilenameToOS(defaultPicture));
}

}  // namespace

namespace workoutlibrary {

std::vector<std::string> playlistNames(WorkoutLibrary& library, const TDisplayExercise& entry,
                                       const std::string& separator, std::string& videoNames, bool& ownMedia) {
    std::vector<std::string> names;
    const auto listed = [&names](const std::string& n) {
        return std::find(names.begin(), names.end(), n) != names.end();
    };
    // Works from the highest variant. A local exercise lists the files of its play lists, an offer
    // lists its given names, and anything else gives an empty list.
    const TDisplayExercisePtr best = entry.getHighestExerciseType();
    if (const auto* local = dynamic_cast<const TExercise*>(best.get()); local && !local->playlist.empty()) {
        // Without an openPlayList callback, nothing is listed.
        if (!library.openPlayList) return names;
        TPlayList first;
        // first is filled in place. Entries of the optional second list are also reported as
        // videos.
        std::unique_ptr<TPlayList> second =
            library.openPlayList(first, local->playlist, library.chosenLanguage()).value_or(nullptr);
        for (int i = 0; i < first.count(); ++i) {
            const std::string name = nameOnly(first[i]->filename);
            // Pause entries and repeats are left out; any file outside a freeMedia path marks own
            // media.
            if (name == kPauseFilename || listed(name)) continue;
            names.push_back(name);
            if (first[i]->filename.find("freeMedia") == std::string::npos) ownMedia = true;
        }
        if (second && second->count() > 0) {
            // The separator goes in only when the first list had entries.
            if (first.count() > 0) names.push_back(separator);
            for (int i = 0; i < second->count(); ++i) {
                const std::string& file = (*second)[i]->filename;
                if (file.find("freeMedia") == std::string::npos) ownMedia = true;
                const std::string name = nameOnly(file);
                if (name == kPauseFilename) continue;
                std::string video = name;
                replaceFirstOf(video, ".mp4", "");
                // Every second-list entry is named in videoNames, repeats included, even when
                // names already lists it.
                videoNames += (videoNames.empty() ? "" : ", ") + video;
                if (!listed(name)) names.push_back(name);
            }
        }
    } else if (const auto* offer = dynamic_cast<const TDownloadExercise*>(best.get()); offer && offer->playlist) {
        std::string previous;
        for (const std::string& file : *offer->playlist) {
            const auto endsWith = [](const std::string& t, const char* e) {
                const std::string end = e;
                return t.size() >= end.size() && t.compare(t.size() - end.size(), end.size(), end) == 0;
            };
            // Offers are listed as given, with a separator where an .mp3 is followed by an .mp4;
            // ownMedia stays as it was.
            if (endsWith(file, ".mp4") && endsWith(previous, ".mp3")) names.push_back(separator);
            names.push_back(file);
            previous = file;
        }
    }
    return names;
}

}  // namespace workoutlibrary

void WorkoutLibrary::readExerciseInfo(const std::string& key, bool fromClick) {
    mlog::info("readExerciseInfo: start " + key);
    // An empty key changes nothing. Any other key first clears the memo, playlist and info label,
    // so a key with no entry leaves them empty.
    if (key.empty()) return;
    auto* memo = control<ui::TextControl>("sgExercisesMemo");
    auto* playlist = control<ui::Memo>("sgExercisesPlaylist");
    if (memo) memo->setText("");
    if (playlist) {
        playlist->lines.clear();
        playlist->visible = false;
    }
    if (ui::Control* info = control<ui::Control>("lExercisesInfo")) info->visible = false;
    const TDisplayExercise* entry = getDisplayExerciseByIndex(key);
    if (!entry) return;
    const TDisplayExercisePtr described =
        entry->getCurrentExerciseType(static_cast<TDisplayExerciseType>(currContentType), 0);
    // Purpose 0 asks for the variant of the current content type; inviteForGroupSession is reset
    // even when there is none.
    inviteForGroupSession = false;
    if (!described) return;
    std::string videoNames;
    if (playlist) {
        bool ownMedia = false;
        playlist->lines = workoutlibrary::playlistNames(*this, *entry, playlistSeparator(*playlist), videoNames, ownMedia);
        // Shown only with own media, which playlistNames reports only for local play lists, so
        // offers never show a playlist.
        playlist->visible = ownMedia;
    }

    // setButton stores the key plus a variant suffix as the tag. It colours open buttons pink and
    // offers lila, and writes the title to the control named with Title appended.
    const auto setButton = [&](const char* name, const std::string& title, const std::string& tag, bool open) {
        auto* button = control<ui::Control>(name);
        if (!button) return;
        button->tagString = tag;
        button->setStyleLookup(open ? "ButtonCStyle42_Pink" : "ButtonCStyle42_Lila");
        mainform::setTextOf(control<ui::Control>(std::string(name) + "Title"), title);
    };
    // Offer titles read Download for a new offer, else Update, followed by the size of the needed
    // files; a variant that is not an offer shows size 0.
    const auto offerTitle = [](const TDisplayExercisePtr& v) {
        const auto* d = dynamic_cast<const TDownloadExercise*>(v.get());
        const std::string size = TStringUtils::getFileSizeStringExt2(d ? d->necessaryFileList.getSize() : 0, 1);
        return (d && d->statusNew ? translation::get(1121, "Download") : translation::get(1559, "Update")) + " (" +
               size + ")";
    };
    const std::string open = translation::get(1027, "Open");
    const auto isLocal = [](const TDisplayExercisePtr& v) { return v && isLocalExercise(v.get()); };
    // Audio, video and workout-only buttons open a local variant first, else offer the download.
    if (isLocal(entry->audioExercise)) setButton("sgDownloadMusic", open, key + "-A", true);
    else if (isLocal(entry->audioVideoExercise)) setButton("sgDownloadMusic", open, key + "-A1", true);
    else if (entry->audioExercise) setButton("sgDownloadMusic", offerTitle(entry->audioExercise), key + "-A", false);
    // The audio-and-video button has no fallback: it opens its own local variant or offers its
    // download.
    if (entry->audioVideoExercise)
        setButton("sgDownloadMusicAndVideo", isLocal(entry->audioVideoExercise) ? open : offerTitle(entry->audioVideoExercise),
                  key + "-B", isLocal(entry->audioVideoExercise));
    if (isLocal(entry->videoExercise)) setButton("sgDownloadVideo", open, key + "-V", true);
    else if (isLocal(entry->audioVideoExercise)) setButton("sgDownloadVideo", open, key + "-V1", true);
    else if (entry->videoExercise) setButton("sgDownloadVideo", offerTitle(entry->videoExercise), key + "-V", false);
    // The workout-only button tries the audio-and-video, audio and video local variants in turn,
    // each with its own suffix, before offering a download.
    if (isLocal(entry->exerciseOnly)) setButton("sgDownloadExerciseOnly", open, key + "-E", true);
    else if (isLocal(entry->audioVideoExercise)) setButton("sgDownloadExerciseOnly", open, key + "-E1", true);
    else if (isLocal(entry->audioExercise)) setButton("sgDownloadExerciseOnly", open, key + "-E2", true);
    else if (isLocal(entry->videoExercise)) setButton("sgDownloadExerciseOnly", open, key + "-E3", true);
    else if (entry->exerciseOnly) setButton("sgDownloadExerciseOnly", offerTitle(entry->exerciseOnly), key + "-E", false);

    ui::Control* done = control<ui::Control>("sgExercisesDone");
    ui::Control* favorits = control<ui::Control>("sgExercisesFavorits");
    ui::Control* del = control<ui::Control>("sgExercisesDelete");
    ui::Control* group = control<ui::Control>("sgExercisesGroup");
    ui::Control* zwo = control<ui::Control>("sgExercisesZWO");
    auto* image = control<ui::Image>("sgExercisesImage");
    const std::string defaultPicture = form.appPath + "images/Pedalzon.jpg";
    // loadPicture returns false when there is no image control, the file does not load, or loading
    // throws; errors are logged, not passed on.
    const auto loadPicture = [&](const std::string& file) {
        if (!image) return false;
        try {
            if (auto bitmap = ui::Bitmap::load(TFileUtils::adjustFilenameToOS(file))) {
                image->bitmap = std::make_shared<ui::Bitmap>(std::move(*bitmap));
                return true;
            }
            mlog::info("can´t load bitmap: " + file + " unreadable");
        } catch (const std::exception& e) {
            mlog::info("can´t load bitmap: " + file + " " + e.what());
        }
        return false;
    };
    std::string text;
    // Key 0 is free training: a fixed text, the default picture, and the delete, done, favourites,
    // group and ZWO buttons hidden.
    if (key != "0") {
        workoutlibrary::setDoneAndFavoriteButtons(*this, *described, key);
        text = replaceAllOf(described->comment, "|", "<br>");
        std::string description = described->description;
        // When set, the GPX summary callback may rewrite the description; an empty result keeps
        // the description as it was.
        if (getGpxSummaryText) description = getGpxSummaryText(description).value_or(description);
        if (!text.empty()) text += "<br>";
        text += replaceAllOf(description, "|", "<br>");
        if (described->bpmErg)
            text += "<br>" + translation::get(2608, "This is a heart rate ERG mode workout, so if you have a heart rate "
                                                    "sensor connected, the resistance of the roller is controlled by "
                                                    "heart rate.");
        if (!videoNames.empty()) text += std::string(text.empty() ? "" : "<br>") + "Video: " + videoNames;
        if (!described->code.empty()) text += std::string(text.empty() ? "" : "<br>") + "Code: " + described->code;
        if (const auto* local = dynamic_cast<const TExercise*>(described.get())) {
            std::string start = local->startImage;
            if (fileThere(start)) {
                if (!loadPicture(start)) {
                    mlog::info("Can´t read: " + start);
                    loadPicture(defaultPicture);
                }
            } else {
                loadPicture(defaultPicture);
            }
            // Delete shows only for workouts with a file outside the program's own exercises
            // folder.
            if (del)
                del->visible = !local->filename.empty() &&
                               local->filename.find(form.appPath + "exercises") == std::string::npos;
            if (group) group->visible = true;
            if (zwo) {
                // ZWO export is hidden for workouts with GPX parts; its label depends on
                // isRatioExercise.
                zwo->visible = !local->containsGPXParts();
                mainform::setTextOf(zwo, local->isRatioExercise() ? translation::get(1643, "Export ZWO-file")
                                                                   : translation::get(1652, "Export ERG-file"));
            }
        } else {
            // Offers cannot be deleted, grouped or exported, so those buttons are hidden.
            showDownloadPicture(*this, *described, defaultPicture, loadPicture);
            for (ui::Control* c : {del, group, zwo})
                if (c) c->visible = false;
        }
    } else {
        text = replaceAllOf(translation::get(2311, "You control the resistance by yourself in a free training. The "
                                                   "training starts with the duration of 15 minutes but is extended "
                                                   "by 15 minutes until you stop it."),
                            "|", "<br>");
        for (ui::Control* c : {del, done, favorits, group, zwo})
            if (c) c->visible = false;
        loadPicture(defaultPicture);
    }
    if (memo) memo->setText("<font color=\"#FFFFFF\">" + text + "</font>");
    // Sets the memo height for the current panel. When all its controls exist,
    // layoutExerciseInfoPanel below sets it again from the recomputed panel height.
    if (ui::Control* panel = control<ui::Control>("sgExercisesPanel"); memo && panel)
        memo->height = playlist && playlist->visible ? playlist->height : panel->height - 2 * memo->y;
    (void)fromClick;
    // The text length feeds the 700-character extra row; the workout-only button shows whenever
    // the entry has any variant.
    layoutExerciseInfoPanel(entry->hasAudioEntry(), static_cast<bool>(entry->audioVideoExercise),
                            entry->hasVideoEntry(), entry->getHighestExerciseType() != nullptr,
                            static_cast<int>(described->comment.size() + described->description.size()));
}

bool WorkoutLibrary::doneButtonApplies(const std::string& plan) const {
    // True when either rider has a rider plan and is on this plan; an absent rider is skipped.
    for (const TRider* rider : {form.workoutRun.rider1, form.workoutRun.rider2})
        if (rider && rider->currentPlan == plan && rider->riderPlan) return true;
    return false;
}
