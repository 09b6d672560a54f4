// The media selector in the main window: the free-media videos for the edited workout over
// the dimmed window, and what its OK, its music box and its download ask of the window.

#include <filesystem>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "forms/MediaSelector.h"
#include "mainform/editor/Playlists.h"
#include "mainform/media/Playlists.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"
#include "model/Exercises.h"

namespace {

// Opens the free-media selector for the edited workout and turns what is picked in it into
// playlist changes. showSelectorPanel reads the offers from the free-media list found in the
// program's folders. On first use it builds the selector form and its host and embeds the form;
// later calls reuse them and only refresh the offers and the size. The host sends the selector's
// OK to fillWithVideo, its music box to the auto-music button and its download to the
// content-download hooks. fillWithVideo fills playlist 1 with the video up to the workout's length
// and gives the workout a playlist name.
class MediaSelectorHost : public TMediaSelectorHost {
public:
    explicit MediaSelectorHost(TPedalzonF& form, MediaPlaylists& lists) : form_(form), lists_(lists) {}
    ui::Control& root() override { return form_; }
    void fillWithVideo(const TMediaOffer& video) override { lists_.fillWithVideo(video); }
    void autoMusic() override {
        // As the button does with Ctrl: straight to the music.
        lists_.btEditorAutoMusicClick(form_.findChild("btEditorAutoMusic"), false);
    }
    // An empty result from the hook counts as no download running.
    bool downloadRunning() override { return lists_.contentDownloadRunning().value_or(false); }
    void downloadVideo(const std::vector<std::string>& storedNames) override {
        // A false result from the hook only writes a log line; the selector is told nothing.
        if (!lists_.downloadMediaFiles(storedNames)) mlog::info("MediaSelector: no content download");
    }

private:
    TPedalzonF& form_;
    MediaPlaylists& lists_;
};

// The stored name of the free-media list the selector offers from.
constexpr const char* kFreeMediaList = "{programData}\\downloads\\media\\freeMedia\\freeMedia.pdzf";

}  // namespace

// Without an exercise in the editor, or with no offers, it returns false and leaves the panel and
// the background as they were.
bool MediaPlaylists::showSelectorPanel() {
    const TExercise* exercise = form.workoutEditor.exercise();
    if (!exercise) return false;
    const TPlayListUtils::Folders f = folders();
    // The stored name is looked up in the app path, the program data and both external devices,
    // then adjusted to the OS path form.
    const std::string list = TFileUtils::adjustFilenameToOS(
        TFileUtils::searchFilename(kFreeMediaList, f.appPath, f.programData, f.externalDevice1, f.externalDevice2));
    std::vector<TMediaOffer> offers = readMediaOffers(list, f);
    mlog::info("showMediaSelector: " + std::to_string(offers.size()) + " videos");
    if (offers.empty()) return false;
    // The host is held in selectorHost, so the raw mainForm pointer given to the form stays valid
    // as long as the form exists.
    if (!selectorForm) {
        selectorHost = std::make_shared<MediaSelectorHost>(form, *this);
        selectorForm = std::make_shared<TfMediaSelector>(mainform::formFile("FMediaSelector"));
        selectorForm->mainForm = selectorHost.get();
        selectorForm->freeMediaList = kFreeMediaList;
        // The panel stays hidden until prepare and the resize below have run.
        if (selectorForm->pMediaSelector) selectorForm->pMediaSelector->visible = false;
        if (form.layout) ui::Form::embedForm(form.layout, selectorForm.get());
        form.media.pMediaSelector = selectorForm->pMediaSelector;
    }
    TfMediaSelector& selector = *selectorForm;
    selector.prepare(std::move(offers), exercise->name);
    // The selector is laid out in unscaled units, and a zero or negative scale counts as 1.
    // Example: a 1920*1080 window at scale 1.5 gives 1280*720.
    const ui::SizeF scale = form.layout ? form.layout->scale() : ui::SizeF{1, 1};
    selector.myResizeTab(form.width / (scale.width > 0 ? scale.width : 1),
                         form.height / (scale.height > 0 ? scale.height : 1));
    // Moved onto rBackground so that it lies over the dimmed picture that displayBackground shows
    // next.
    if (form.rBackground && selector.pMediaSelector) selector.pMediaSelector->setParent(form.rBackground);
    form.displayBackground();
    if (selector.pMediaSelector) {
        selector.pMediaSelector->visible = true;
        selector.pMediaSelector->bringToFront();
    }
    return true;
}

void MediaPlaylists::fillWithVideo(const TMediaOffer& video) {
    TExercise* exercise = form.workoutEditor.exercise();
    if (!exercise) return;
    const int added = editor::fillWithVideo(grids.playList1, video.file, video.seconds, exercise->getDuration());
    mlog::info("fillWithVideo " + video.file + ": " + std::to_string(added));
    // When fillWithVideo added nothing, the workout, its playlist name and the grid stay
    // unchanged.
    if (added <= 0) return;
    exercise->containsVideo = true;
    // A playlist name is derived only when the workout has none. The last ".pdzx" becomes ".pdzp",
    // so "ride.pdzx" gives "ride.pdzp"; a name without ".pdzx" is used unchanged.
    if (exercise->playlist.empty() && !exercise->filename.empty()) {
        std::string name = exercise->filename;
        if (const auto at = name.rfind(".pdzx"); at != std::string::npos) name.replace(at, 5, ".pdzp");
        exercise->playlist = name;
    }
    // The timeline scale is updated for the new playlist length before the edit steps and the grid
    // refill.
    form.media.computeTimelineScale();
    afterEdit(0);
    grids.fillPlaylistGrid(1);
}
