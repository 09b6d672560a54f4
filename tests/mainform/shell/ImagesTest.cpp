/*
 * Checks that the form's named images resolve. The form is loaded from the form file in the
 * resources, and both its bitmap container and its side-menu bitmaps point at one ImageBook filled
 * from the resources' images folder. A decoder that turns every file into a one-pixel bitmap is
 * set before loading, so the tests rest on which images the folder yields, not on decoding them;
 * TearDown clears it again. The tests cover exact-name lookup, every name in kBitmapContainer and
 * menuImageNames, and every image or button bitmap named in the form file.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mainform/shell/PedalzonF.h"
#include "ui/App.h"
#include "ui/Style.h"
#include "BuildPaths.h"

namespace {

// The resources folder is fixed at build time through this macro.
const std::string kResources = PEDALZON_RESOURCES_DIR;

// The window's named images, in container order.
const char* const kBitmapContainer[] = {
    "ContentAudio_Dark",
    "ContentVideo_Dark",
    "ContentAudioVideo_Dark",
    "ContentExerciseOnly_Dark",
    "Choose",
    "Download",
    "CheckedL",
    "UncheckedL",
    "Pedalzon",
    "RemoteOn",
    "RemoteOff",
    "Upload",
    "UploadD",
    "UploadH",
    "PolarFlow",
    "GarminConnect",
    "Strava",
    "TrainingPeaks",
    "TodaysPlan",
    "Tredict",
    "Intervals",
    "SpeedVille",
    "PushingLimits",
    "Runalyze",
    "2Peak",
    "Suunto",
    "TrainerDay",
    "Athletica",
    "Wahoo",
    "Coros",
    "Humango",
    "TrainingPeaksH",
    "StravaH",
    "TredictH",
    "IntervalsH",
    "GarminConnectH",
    "TodaysPlanH",
    "PolarFlowH",
    "SpeedVilleH",
    "PushingLimitsH",
    "RunalyzeH",
    "2PeakH",
    "SuuntoH",
    "TrainerDayH",
    "AthleticaH",
    "WahooH",
    "CorosH",
    "HumangoH",
    "Open",
    "ContentAudio",
    "ContentVideo",
    "ContentAudioVideo",
    "ContentExerciseOnly",
    "CloseLightMode",
    "CloseDarkMode",
    "PlayRound",
    "PlayRoundF",
    "PlayRoundH",
    "PlayRoundG",
    "PauseRound",
    "PauseRoundF",
    "PauseRoundH",
    "PauseRoundG",
    "StopA",
    "StopF",
    "StopH",
    "StopD",
    "ForwardA",
    "ForwardF",
    "ForwardH",
    "ForwardD",
    "BackwardA",
    "BackwardF",
    "BackwardH",
    "BackwardD",
    "StepForwardA",
    "StepForwardF",
    "StepForwardH",
    "StepForwardD",
    "StepBackwardA",
    "StepBackwardF",
    "StepBackwardH",
    "StepBackwardD",
    "WattP",
    "WattPF",
    "WattPH",
    "WattPG",
    "WattPP",
    "WattPPF",
    "WattPPH",
    "WattPPG",
    "WattM",
    "WattMF",
    "WattMH",
    "WattMG",
    "WattMM",
    "WattMMF",
    "WattMMH",
    "WattMMG",
    "StartFacebook",
    "StartFacebook_H",
    "StartYouTube",
    "StartYouTube_H",
    "StartStrava",
    "StartStrava_H",
    "StartShare",
    "StartShare_H",
    "PlayForwardA",
    "PlayForwardH",
    "PlayForwardD",
    "PlayForwardF",
    "PlayBackwardA",
    "PlayBackwardH",
    "PlayBackwardF",
    "PlayBackwardD",
    "SongListFoldA",
    "SongListFoldH",
    "SongListFoldF",
    "SongListFoldD",
    "SongListUnfoldA",
    "SongListUnfoldH",
    "SongListUnfoldF",
    "SongListUnfoldD",
    "PlayListFoldA",
    "PlayListFoldH",
    "PlayListFoldF",
    "PlayListFoldD",
    "PlayListUnfoldA",
    "PlayListUnfoldH",
    "PlayListUnfoldF",
    "PlayListUnfoldD",
    "VolumeMinusA",
    "VolumeMinusH",
    "VolumeMinus2A",
    "VolumeMinus2H",
    "VolumePlusA",
    "VolumePlusH",
    "VolumePlus2A",
    "VolumePlus2H",
    "VolumeMuteA",
    "VolumeMuteH",
    "VolumeUnmuteA",
    "VolumeUnmuteH",
    "VolumePlusD",
    "VolumePlus2D",
    "VolumeMinusD",
    "VolumeMinus2D",
    "VolumeMuteD",
    "VolumeUnmuteD",
    "BrowserFavoritA",
    "BrowserFavoritH",
    "BrowserFavoritF",
    "SaveA",
    "SaveH",
    "SaveF",
    "SaveD",
    "SaveAsA",
    "SaveAsH",
    "SaveAsF",
    "SaveAsD",
    "OpenA",
    "OpenH",
    "OpenF",
    "OpenD",
    "tcxA",
    "tcxH",
    "tcxD",
    "shareFacebookA",
    "shareFacebookH",
    "shareFacebookD",
    "BrowserForwardA",
    "BrowserForwardH",
    "BrowserForwardF",
    "BrowserBackwardA",
    "BrowserBackwardH",
    "BrowserBackwardF",
    "SetupA",
    "SetupH",
    "SetupF",
    "AutoMusicA",
    "AutoMusicH",
    "AutoMusicD",
    "GroupSessionA",
    "GroupSessionH",
    "GroupSessionD",
    "Delete2",
    "Plus2",
    "Minus2",
    "Delete3",
    "ShuffleA",
    "ShuffleH",
    "ShuffleD",
    "ListClearA",
    "ListClearH",
    "ListClearD",
    "Forward2",
    "Backward2",
    "UploadCloudA",
    "UploadCloudH",
    "UploadCloudD",
    "Background",
    "StartPageDefault",
    "StartPageDefault2",
    "Done",
    "Undone",
    "WorkoutInfo",
    "WorkoutInfoH",
    "GPXZoom",
    "GPXZoomH",
    "ClearFilter",
    "ClearFilterD",
    "ClearFilterH",
    "ArrowDown",
    "ArrowDownH",
    "ArrowUp",
    "ArrowUpH",
    "ClosePanel",
    "ClosePanelH",
    "RemoteOK",
    "RemoteKO",
    "RemoteUnknown",
    "ShiftPlus",
    "ShiftPlusH",
    "ShiftPlusF",
    "ShiftPlusD",
    "ShiftMinus",
    "ShiftMinusH",
    "ShiftMinusF",
    "ShiftMinusD",
    "Checked",
    "Unchecked",
    "DeleteA",
    "DeleteH",
    "DeleteF",
    "DeleteD",
    "Add4",
    "Delete4",
    "Minus4",
    "Xert",
    "XertH",
    "SelectorSelected",
    "SelectorUnselected",
    "SelectorUnselectedH",
    "SelectorNotSelectable",
    "Search",
    "FinalSurge",
    "FinalSurgeH",
    "RiderModeSetup",
    "RiderModeSetupA",
    "RiderModeSetupH",
    "ERGSIM_A",
    "ERGSIM_H",
    "SIMERG_A",
    "SIMERG_H",
    "MapMyTracks",
    "MapMyTracksH",
    "HeartO",
    "HeartF",
    "Email",
};

// The side menu's images: every name its items ask for (page, action and switch items,
// normal, hover and selected, dark and light) and the two logos in both variants.
std::vector<std::string> menuImageNames() {
    // Page items put Hover or Selected before the mode, so Action yields ActionDark,
    // ActionHoverLight, ActionSelectedDark and so on: 9 × 3 × 2 = 54 names.
    std::vector<std::string> names;
    for (const char* p :
         {"Action", "Editor", "Home", "Workouts", "Profile", "Setup", "Debug", "Help", "Exit"})
        for (const char* word : {"", "Hover", "Selected"})
            for (const char* mode : {"Dark", "Light"}) names.push_back(std::string(p) + word + mode);
    // These three items have no selected image: 3 × 2 × 2 = 12 names.
    for (const char* p : {"DisplaySwitch", "ZoomIn", "ZoomOut"})
        for (const char* word : {"", "Hover"})
            for (const char* mode : {"Dark", "Light"}) names.push_back(std::string(p) + word + mode);
    // On/off items put Hover before the mode but Selected after it, as in FullscreenOnHoverDark
    // and FullscreenOnDarkSelected: 4 × 2 × 2 × 3 = 48 names, and with the four logos the list
    // holds 118.
    for (const char* p : {"Fullscreen", "Split", "Microfon", "Alarm"})
        for (const char* state : {"On", "Off"})
            for (const char* mode : {"Dark", "Light"}) {
                names.push_back(std::string(p) + state + mode);
                names.push_back(std::string(p) + state + "Hover" + mode);
                names.push_back(std::string(p) + state + mode + "Selected");
            }
    for (const char* logo : {"LogoBigDark", "LogoBigLight", "LogoSmallDark", "LogoSmallLight"})
        names.push_back(logo);
    return names;
}

// The images of the resources folder, each read as a one-pixel stand-in.
class NamedImages : public ::testing::Test {
protected:
    void SetUp() override {
        // Registers the test's thread as the UI thread before any form is made.
        ui::App::instance().attachUiThread();
        // Set before loadFolder so that every file of the folder is read through it.
        ui::ImageBook::setDecoder([](const std::string&) { return std::make_shared<ui::Bitmap>(1, 1); });
        book_.loadFolder(kResources + "/images");
        form_ = std::make_unique<TPedalzonF>(kResources + "/forms/PedalzonF.json");
        // Both pointers share the one book, so getBitmap and menuBitmaps->contains look in the
        // same set of names.
        form_->bitmapContainer = &book_;
        form_->menuBitmaps = &book_;
    }
    // Clearing the decoder keeps it from reaching later tests.
    void TearDown() override { ui::ImageBook::setDecoder(nullptr); }
    ui::ImageBook book_;
    std::unique_ptr<TPedalzonF> form_;
};

}  // namespace

TEST_F(NamedImages, LookupIsByExactName) {
    // Lookup is case-sensitive, trims nothing and matches no prefix: SaveA is found, while savea,
    // SAVEA, Save, SaveA with a trailing space and the empty name are not.
    const struct {
        const char* name;
        bool found;
    } cases[] = {
        {"SaveA", true},
        {"savea", false},
        {"SAVEA", false},
        {"Save", false},
        {"SaveA ", false},
        {"StartPageDefault", true},
        {"ContentAudio_Dark", true},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(form_->getBitmap(c.name) != nullptr, c.found) << c.name;
        // getFNCBitmap is expected to give the very pointer getBitmap gives, for found and missing
        // names alike.
        EXPECT_EQ(form_->getFNCBitmap(c.name), form_->getBitmap(c.name)) << c.name;
    }
}

TEST_F(NamedImages, EveryNameOfTheWindowAndTheSideMenuIsThere) {
    // Container names go through the form's getBitmap, menu names through the book itself.
    for (const char* name : kBitmapContainer) EXPECT_NE(form_->getBitmap(name), nullptr) << name;
    for (const std::string& name : menuImageNames()) EXPECT_TRUE(form_->menuBitmaps->contains(name)) << name;
}

TEST_F(NamedImages, ImagesNamedInTheFormFileExist) {
    // A std::function lets the lambda call itself on each child, so every control below the form
    // is reached.
    std::function<void(ui::Control*)> walk = [&](ui::Control* c) {
        // Only images and buttons with a non-empty bitmap name are checked; controls without one
        // are passed over, but their children are still walked.
        if (auto* image = dynamic_cast<ui::Image*>(c); image && !image->bitmapName.empty()) {
            EXPECT_TRUE(book_.contains(image->bitmapName)) << c->name << ": " << image->bitmapName;
        }
        if (auto* button = dynamic_cast<ui::Button*>(c); button && !button->bitmapName.empty()) {
            EXPECT_TRUE(book_.contains(button->bitmapName)) << c->name << ": " << button->bitmapName;
        }
        for (ui::Control* ch : c->children()) walk(ch);
    };
    walk(form_.get());
}
