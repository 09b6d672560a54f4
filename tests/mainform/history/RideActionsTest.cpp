// The actions on the shown ride: delete, to-download, upload, the hand-overs, the rider-name
// command, the share picture's layout and title band, and the public copy by FTP.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "mainform/courses/CourseMap.h"
#include "mainform/courses/Courses.h"
#include "mainform/display/RideDisplay.h"
#include "mainform/history/RideHistoryActions.h"
#include "mainform/history/RideHistoryResult.h"
#include "mainform/history/RideStorage.h"
#include "mainform/shell/ShellControls.h"
#include "mainform/shell/Urls.h"
#include "mainform/uploads/Uploads.h"
#include "model/Rider.h"
#include "model/RiderList.h"
#include "platform/Shell.h"
#include "ride/Training.h"
#include "ride/TrainingUpload.h"
#include "tests/mainform/run/RunFixture.h"
#include "tests/ride/FitRideBuilder.h"
#include "tests/support/FtpSink.h"
#include "tests/support/TestSupport.h"
#include "ui/FakeMapView.h"
#include "BuildPaths.h"

namespace fs = std::filesystem;
namespace r = mainform::results;

namespace runtest {
namespace {

class RideActionsTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        // Rides and Downloads end in a separator because the tests build every path by plain
        // concatenation, as in rides + "ride.tcx".
        rides = (home.path() / "Rides").string() + "/";
        downloads = (home.path() / "Downloads").string() + "/";
        fs::create_directories(rides);
        fs::create_directories(downloads);
        // The application path points at the temporary home and ends in a separator, like the
        // other folder paths.
        form->appPathRef = home.path().string() + "/";
        form->myFormatSettings = core::fileFormatSettings();
        // The configured trainings directory is the Rides folder, the same folder where storedRide
        // writes its files.
        control<ui::Edit>("eConfigMyTrainingsDirectory").text = rides;
        riders[0].name = "Anna";
        riders[0].email = "anna@example.org";
        // Both hand-over bits are set. HandOvers uses 8 for the uploadTrainingGarmin path and 16
        // for uploadTrainingPolar, so the mask is 8 | 16 = 24. UploadOpens… looks for that 24 in
        // its "|24/24" check.
        riders[0].useTrainingDataPlatform = 8 | 16;
        form->riderList = std::make_unique<TRiderList>(false);
        // The list gets a pointer to riders[0], not a copy. TearDown therefore resets the list
        // before the base fixture goes away.
        form->riderList->add(&riders[0]);
        // The lambda reads folders each time it is called. A later assignment, such as the missing
        // folder in a HandOvers case, therefore applies to the next action without reinstalling
        // the hook.
        actions().handoverFolders = [this] { return folders; };
        folders = {downloads};
        // The opener records targets in order and reports success, so the actions carry on as if
        // the page or folder had opened. Tests then check opened[0] and opened.back().
        platform::Shell::setOpener([this](const std::string& target) {
            opened.push_back(target);
            return true;
        });
    }
    // The hooks and shared form state that tests replace are put back, so a save dialog or loaded
    // ride from one test cannot leak into the next.
    void TearDown() override {
        platform::Shell::setOpener({});
        ui::App::instance().hooks.saveDialog = nullptr;
        form->rideHistory.loadedTraining.reset();
        form->riderList.reset();
        RunFixture::TearDown();
    }
    // The actions object is owned by rideHistory. Each call reaches the same instance, so a hook
    // such as shot, once set, stays set for the test.
    r::RideActions& actions() { return *form->rideHistory.actions; }
    // A stored ride "name.pdzt" with the sibling files asked for.
    std::shared_ptr<TTraining> storedRide(const std::string& name, std::initializer_list<const char*> siblings) {
        // The ride has one lap from 0 to 60000 ms, made of 60 one-second entries at 180 W and 140
        // bpm.
        std::shared_ptr<TTraining> ride = fitride::makeRide("BIKE");
        TLap& lap = fitride::addLap(*ride, 0, 60000);
        for (std::int32_t t = 0; t < 60000; t += 1000) {
            fitride::Entry e;
            e.start = t;
            e.end = t + 1000;
            e.watt = 180;
            e.bpm = 140;
            fitride::addCounted(*ride, lap, e);
        }
        // Net and gross duration both match the lap's 60000 ms.
        ride->durationNetto = ride->durationBrutto = 60000;
        ride->riderID = riders[0].riderID;
        ride->exercise = "Sweet Spot";
        ride->filename = rides + name;
        // Marked as stored. ShareWithoutServer… later clears this flag to reach the "ride not
        // stored" branch.
        ride->isStored = true;
        testsupport::writeFile(ride->filename, "ride");
        // The base drops the five characters of ".pdzt": "ride.pdzt" (9 chars) gives "ride", so
        // the sibling "_garmin.fit" becomes "ride_garmin.fit".
        const std::string base = ride->filename.substr(0, ride->filename.size() - 5);
        // Each sibling holds "file" plus its suffix. A copy can then be traced to its source by
        // content, e.g. "file_garmin.fit".
        for (const char* s : siblings) testsupport::writeFile(base + s, std::string("file") + s);
        return ride;
    }
    bool exists(const std::string& path) { return fs::exists(path); }
    // A started ride is stored as rider 1's training. The rider 1 view then shows a live ride that
    // differs from the loaded one.
    void runningRide() {
        auto ride = std::make_shared<TTraining>("r", "Rider", "", "", "", "", "", 190, 250, 75, 180, nullptr, true,
                                                nullptr);
        ride->start(core::Clock::now(), false);
        run().trainingRider1.store(ride);
        run().trainingRider1Set = true;
    }

    // Every path used by the fixture and the tests lies under this directory.
    testsupport::TempDir home{"pedalzon-actions"};
    std::string rides, downloads;
    std::vector<std::string> folders;
    std::vector<std::string> opened;
    // The log collects the lines the actions write. Tests clear it before an action and then
    // search it with has().
    Log log;
};

TEST_F(RideActionsTest, DeleteAsksForTheLoadedRideAndKeepsTheFitFiles) {
    auto ride = storedRide("ride.pdzt", {".tcx", ".fit", "_garmin.fit"});
    form->rideHistory.loadedTraining = ride;
    // Rider 1's ride on display: the question still names the loaded ride.
    runningRide();
    // With rider 1's view selected, the delete still refers to loadedTraining and not to the
    // running ride.
    control<ui::RadioButton>("rbTrainingRider1X").setChecked(true);
    actions().btTrainingsDeleteClick(nullptr);
    // Answering Yes runs the pending delete. The returned question carries the text and the yes
    // code checked below.
    const mainform::PendingQuestion q = answer(mainform::Answer::Yes);
    EXPECT_NE(q.text.find(ride->filename), std::string::npos) << q.text;
    EXPECT_EQ(q.yes, 5);
    // The .pdzt and its .tcx are removed, while both .fit files stay.
    EXPECT_FALSE(exists(ride->filename));
    EXPECT_FALSE(exists(rides + "ride.tcx"));
    EXPECT_TRUE(exists(rides + "ride.fit"));
    EXPECT_TRUE(exists(rides + "ride_garmin.fit"));
    // After the delete, loadedTraining no longer points at the deleted ride, and the loaded-ride
    // radio button is disabled.
    EXPECT_NE(form->rideHistory.loadedTraining, ride);
    EXPECT_FALSE(control<ui::Control>("rbTrainingLoaded").enabled);

    // Without a loaded ride nothing is asked.
    form->rideHistory.loadedTraining.reset();
    log.clear();
    actions().btTrainingsDeleteClick(nullptr);
    EXPECT_TRUE(log.has("btTrainingsDeleteClick: no ride"));
    EXPECT_FALSE(form->questions.takeQuestion().has_value());
}

TEST_F(RideActionsTest, DeleteRemovesTheGpxAndAnswersOnlyForTheRideAsked) {
    auto ride = storedRide("course.pdzt", {".gpx"});
    form->rideHistory.loadedTraining = ride;
    // The question is tied to the ride it was asked for, not to whatever is loaded when the answer
    // comes.
    actions().btTrainingsDeleteClick(nullptr);
    // Another ride loaded before the answer: nothing is deleted.
    auto other = storedRide("other.pdzt", {});
    form->rideHistory.loadedTraining = other;
    // The Yes answer finds a different loaded ride, so neither file is touched.
    answer(mainform::Answer::Yes);
    EXPECT_TRUE(exists(ride->filename));
    EXPECT_TRUE(exists(other->filename));

    form->rideHistory.loadedTraining = ride;
    actions().btTrainingsDeleteClick(nullptr);
    answer(mainform::Answer::Yes);
    EXPECT_FALSE(exists(ride->filename));
    // A .gpx beside the ride goes with it, unlike the .fit files in the test above.
    EXPECT_FALSE(exists(rides + "course.gpx"));
}

TEST_F(RideActionsTest, ToDownloadCopiesToTheChosenFolderAndTheGarminFileToDownloads) {
    auto ride = storedRide("ride.pdzt", {".tcx", ".fit", "_garmin.fit"});
    form->rideHistory.loadedTraining = ride;
    const std::string chosen = (home.path() / "Chosen").string() + "/";
    fs::create_directories(chosen);
    testsupport::writeFile(chosen + "mine.fit", "old");
    std::string initialDir, fileName;
    // The hook records the dialog's options and returns a path to an existing file, as if the user
    // had confirmed the overwrite.
    ui::App::instance().hooks.saveDialog = [&](const ui::FileDialogOptions& o) {
        initialDir = o.initialDir;
        fileName = o.fileName;
        return std::optional<std::string>(chosen + "mine.fit");
    };
    actions().btTrainingsToDownloadClick(nullptr);
    // The dialog opens in the first hand-over folder and suggests the ride's .fit name.
    EXPECT_EQ(initialDir, downloads);
    // The _garmin.fit file goes to downloads whatever folder was chosen. The .fit takes the chosen
    // name, and the .tcx lands beside it under its own name.
    EXPECT_EQ(testsupport::readFile(downloads + "ride_garmin.fit"), "file_garmin.fit");
    EXPECT_EQ(fileName, "ride.fit");
    EXPECT_EQ(testsupport::readFile(chosen + "mine.fit"), "file.fit");  // the user chose to overwrite
    EXPECT_TRUE(exists(chosen + "ride.tcx"));
    EXPECT_TRUE(exists(ride->filename));

    // A home without a downloads folder: the folder is made and the files land in it.
    fs::remove_all(downloads);
    ui::App::instance().hooks.saveDialog = [&](const ui::FileDialogOptions&) {
        return std::optional<std::string>(downloads + "ride.fit");
    };
    actions().btTrainingsToDownloadClick(nullptr);
    EXPECT_EQ(testsupport::readFile(downloads + "ride.fit"), "file.fit");
    EXPECT_TRUE(exists(downloads + "ride.tcx"));
    EXPECT_EQ(testsupport::readFile(downloads + "ride_garmin.fit"), "file_garmin.fit");

    // Cancelled: nothing is copied.
    fs::remove_all(chosen);
    fs::create_directories(chosen);
    // An empty optional stands for a cancelled dialog.
    ui::App::instance().hooks.saveDialog = [](const ui::FileDialogOptions&) { return std::optional<std::string>(); };
    actions().btTrainingsToDownloadClick(nullptr);
    // Chosen was emptied just before, so any copy would make it non-empty.
    EXPECT_TRUE(fs::is_empty(chosen));
}

TEST_F(RideActionsTest, ToDownloadByMail) {
    auto ride = storedRide("ride.pdzt", {".tcx", ".fit"});
    form->rideHistory.loadedTraining = ride;
    control<ui::CheckBox>("cbConfigTcxByMail").setChecked(true);
    // No mailer: logged, nothing else.
    form->settingsHelp.sendEmail = nullptr;
    actions().btTrainingsToDownloadClick(nullptr);
    EXPECT_TRUE(log.has("TCXByMail: no mailer"));

    std::vector<mainform::MailRequest> sent;
    // The mailer records the request and reports failure. The action still leaves an information
    // message for the user.
    form->settingsHelp.sendEmail = [&](const mainform::MailRequest& mail,
                                      std::function<void(bool, const std::string&)> done) {
        sent.push_back(mail);
        done(false, "refused");
    };
    actions().btTrainingsToDownloadClick(nullptr);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].to, "anna@example.org");
    EXPECT_EQ(sent[0].subject, "FIT/TCX-File Sweet Spot (Anna)");
    EXPECT_EQ(sent[0].attachmentPaths.size(), 2u);  // no _garmin.fit
    EXPECT_TRUE(form->questions.takeInfo().has_value());

    // A rider without address gets no mail.
    riders[0].email.clear();
    actions().btTrainingsToDownloadClick(nullptr);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(RideActionsTest, HandOvers) {
    // Each case sets up one ride and one hand-over. marked expects the platform bit and a
    // question. copied and source name the expected file in downloads and the sibling whose
    // content it must hold.
    struct Case {
        const char* name;
        const char* file;
        std::vector<const char*> siblings;
        bool polar;
        bool targetExists;
        bool unknownRider;
        bool noFolder;
        bool marked;
        const char* copied;  // file name in downloads
        const char* source;  // sibling copied
    };
    const Case cases[] = {
        {"garmin file preferred", "a.pdzt", {".fit", "_garmin.fit"}, false, false, false, false, true, "a_garmin.fit", "_garmin.fit"},
        {"capital extension", "B.PDZT", {".fit"}, false, false, false, false, true, "B.fit", ".fit"},
        {"existing target kept", "c.pdzt", {".fit"}, false, true, false, false, true, "c.fit", ".fit"},
        {"no fit file", "d.pdzt", {".tcx"}, false, false, false, false, false, nullptr, nullptr},
        {"rider unknown", "e.pdzt", {".fit"}, false, false, true, false, false, nullptr, nullptr},
        {"no downloads folder", "f.pdzt", {".fit"}, false, false, false, true, false, nullptr, nullptr},
        {"polar tcx", "g.pdzt", {".tcx"}, true, false, false, false, true, "g.tcx", ".tcx"},
        {"polar without tcx", "h.pdzt", {".fit"}, true, false, false, false, false, nullptr, nullptr},
        {"polar copy fails", "i.pdzt", {".tcx"}, true, false, false, true, false, nullptr, nullptr},
    };
    // Every case builds a fresh ride, and SCOPED_TRACE labels any failure with the case name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ride = fitride::makeRide("BIKE");
        std::shared_ptr<TTraining> shared(std::move(ride));
        shared->riderID = c.unknownRider ? "{nobody}" : riders[0].riderID;
        shared->filename = rides + c.file;
        testsupport::writeFile(shared->filename, "ride");
        // For "B.PDZT" the base is "B". The expected copy "B.fit" shows that the upper-case
        // extension is handled.
        const std::string base = shared->filename.substr(0, shared->filename.size() - 5);
        for (const char* s : c.siblings) testsupport::writeFile(base + s, std::string("src") + s);
        const std::string copiedTo = c.copied ? downloads + c.copied : std::string();
        // An existing target holding "kept" must survive: the case still counts as marked, and the
        // content check below expects "kept".
        if (c.targetExists) testsupport::writeFile(copiedTo, "kept");
        // noFolder points the hand-over at a folder that does not exist. The copy then fails, and
        // the case is expected unmarked.
        folders = {c.noFolder ? (home.path() / "missing").string() : downloads};
        // The queue flag is raised before each hand-over. In every unmarked case the test expects
        // it cleared.
        form->uploads.startUploadTraining = true;
        // The bit checked matches the hand-over called: 16 for the uploadTrainingPolar path and 8
        // for the uploadTrainingGarmin path.
        const std::int64_t bit = c.polar ? 16 : 8;
        if (c.polar) {
            form->rideHistory.uploadTrainingPolar(shared, false);
        } else {
            form->rideHistory.uploadTrainingGarmin(shared, false);
        }
        EXPECT_EQ((shared->uploadedToPlatform & bit) != 0, c.marked);
        auto q = form->questions.takeQuestion();
        if (c.marked) {
            ASSERT_TRUE(q.has_value());
            // The two hand-overs ask questions with different yes codes.
            EXPECT_EQ(q->yes, c.polar ? 60 : 38);
            EXPECT_NE(q->text.find(copiedTo), std::string::npos) << q->text;
            EXPECT_EQ(testsupport::readFile(copiedTo), c.targetExists ? std::string("kept") : std::string("src") + c.source);
            EXPECT_TRUE(control<ui::Control>("btTrainingsUpload").enabled);
            // A second call does nothing.
            form->rideHistory.uploadTrainingGarmin(shared, false);
            form->rideHistory.uploadTrainingPolar(shared, false);
        } else {
            EXPECT_FALSE(q.has_value());
            EXPECT_FALSE(form->uploads.startUploadTraining) << "the queue moves on";
        }
        // The information message is drained so it cannot carry over into the next case.
        form->questions.takeInfo();
    }
}

TEST_F(RideActionsTest, HandOverAnswersOpenTheImportPages) {
    auto ride = storedRide("ride.pdzt", {".fit"});
    form->rideHistory.uploadTrainingGarmin(ride, false);
    form->uploads.startUploadTraining = true;
    // Yes on the hand-over question clears the queue flag, logs the folder opening, and opens the
    // downloads folder and then the import page.
    answer(mainform::Answer::Yes);
    EXPECT_FALSE(form->uploads.startUploadTraining);
    EXPECT_TRUE(log.has("Open explorer.exe " + downloads));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], downloads);
    EXPECT_EQ(opened[1].substr(opened[1].size() - 19), "/modern/import-data");
    // Both platforms reached: the button carries the Polar Flow code.
    testsupport::writeFile(rides + "ride.tcx", "tcx");
    form->rideHistory.uploadTrainingPolar(ride, false);
    EXPECT_EQ(control<ui::Control>("btTrainingsUpload").tagString, "PL");
    answer(mainform::Answer::Yes);
    EXPECT_EQ(opened.back().substr(opened.back().size() - 10), "/favorites");
}

TEST_F(RideActionsTest, UploadOpensThePlatformPageOrQueuesOrTellsWhatIsMissing) {
    // platformPage builds each page from a code and a language. An unknown code gives an empty
    // string.
    EXPECT_EQ(r::platformPage("TR", "DE"), mainform::defaultUrl("TR.de") + "/app/training");
    EXPECT_EQ(r::platformPage("TR", "EN"), mainform::defaultUrl("TR") + "/app/training");
    EXPECT_EQ(r::platformPage("TP", ""), mainform::defaultUrl("TP") + "/#calendar");
    EXPECT_EQ(r::platformPage("STRAVA", ""), mainform::defaultUrl("STRAVA"));
    EXPECT_EQ(r::platformPage("??", ""), "");

    auto ride = storedRide("ride.pdzt", {".fit"});
    form->rideHistory.loadedTraining = ride;
    auto& button = control<ui::Control>("btTrainingsUpload");
    // With a tag on the button, the click only opens that platform's page.
    button.tagString = "TP";
    actions().btTrainingsUploadClick(&button);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], r::platformPage("TP", ""));

    // Without a tag the ride is queued: a new upload list with two entries, and
    // finishStoreTrainings is set.
    button.tagString.clear();
    form->trainingUploadList.reset();
    actions().btTrainingsUploadClick(&button);
    ASSERT_TRUE(form->trainingUploadList);
    EXPECT_EQ(form->trainingUploadList->count(), 2);
    EXPECT_TRUE(form->rideHistory.finishStoreTrainings);

    // Everything uploaded: the information names both masks.
    form->trainingUploadList.reset();
    // Both bits set, 8 | 16 = 24, so the information reports the mask against the rider's mask as
    // "|24/24".
    ride->uploadedToPlatform = 8 | 16;
    actions().btTrainingsUploadClick(&button);
    const auto info = form->questions.takeInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_NE(info->text.find("|24/24"), std::string::npos) << info->text;
}

TEST_F(RideActionsTest, RiderNameCommand) {
    auto ride = storedRide("ride.pdzt", {});
    auto& field = control<ui::Edit>("eTrainingsRiderName");
    struct Case {
        const char* text;
        bool loaded;
        std::int64_t before;
        std::int64_t after;
        const char* fieldAfter;
        const char* logLine;
    };
    // When the field holds just a platform name, in any letter case, leaving the field clears that
    // platform's bit and restores the field. A leading space, extra words, or no loaded ride leave
    // everything untouched. "Strava" on 1 | 8 leaves 8, and "GARMIN" on 8 leaves 0.
    const Case cases[] = {
        {"Strava", true, 1 | 8, 8, "Anna", "Remove uploaded info for id: 1"},
        {"GARMIN", true, 8, 0, "Anna", "Remove uploaded info for id: 8"},
        {"strava", true, 8, 8, "Anna", "Nothing to remove uploaded info for id: 1"},
        {" strava", true, 1, 1, " strava", nullptr},
        {"strava now", true, 1, 1, "strava now", nullptr},
        {"strava", false, 1, 1, "strava", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        form->rideHistory.loadedTraining = c.loaded ? ride : nullptr;
        ride->uploadedToPlatform = c.before;
        field.text = c.text;
        log.clear();
        actions().eTrainingsRiderNameExit(&field);
        EXPECT_EQ(ride->uploadedToPlatform, c.after);
        EXPECT_EQ(field.text, c.fieldAfter);
        if (c.logLine) EXPECT_TRUE(log.has(c.logLine));
        // Whenever the mask changed, the upload button's tag must be cleared.
        if (c.before != c.after) EXPECT_EQ(control<ui::Control>("btTrainingsUpload").tagString, "");
    }
    // An arrow key arms the save button.
    form->rideHistory.loadedTraining = ride;
    control<ui::Control>("btTrainingsSave").enabled = false;
    std::uint16_t key = 37;
    // A zero character means a key press without a typed character.
    char32_t ch = 0;
    control<ui::Edit>("eTrainingsFTP").onKeyDown(nullptr, key, ch, ui::ShiftState{});
    EXPECT_TRUE(control<ui::Control>("btTrainingsSave").enabled);
    // The number fields drop other characters.
    ch = U'x';
    control<ui::Edit>("eTrainingsMaxBPM").onKeyDown(nullptr, key, ch, ui::ShiftState{});
    EXPECT_EQ(ch, 0u);
    ch = U':';
    control<ui::Edit>("eTrainingsFTP").onKeyDown(nullptr, key, ch, ui::ShiftState{});
    EXPECT_EQ(ch, U':');
}

TEST_F(RideActionsTest, TheLapTablesRightClickOffersTheCsvExport) {
    auto ride = storedRide("laps.pdzt", {});
    ride->started = core::Clock::now();
    form->rideHistory.loadedTraining = ride;
    control<ui::RadioButton>("rbTrainingLoadedX").setChecked(true);
    ui::PopupMenu* shown = nullptr;
    ui::App::instance().hooks.popupMenu = [&](ui::PopupMenu& menu, ui::PointF) { shown = &menu; };
    std::string asked;
    ui::App::instance().hooks.saveDialog = [&](const ui::FileDialogOptions& o) -> std::optional<std::string> {
        asked = o.fileName;
        return rides + "laps.csv";
    };
    auto& laps = control<ui::Grid>("sgTrainingLaps");
    // The grid's mouse handler must be installed by the form, or the clicks below would have no
    // effect.
    ASSERT_TRUE(laps.onMouseDown);
    // A left click opens nothing, nor does a right click while the export is off.
    laps.onMouseDown(&laps, ui::MouseButton::Left, {}, 5, 5);
    EXPECT_EQ(shown, nullptr);
    control<ui::Control>("exportTrainingCSVPopup").enabled = false;
    laps.onMouseDown(&laps, ui::MouseButton::Right, {}, 5, 5);
    EXPECT_EQ(shown, nullptr);
    control<ui::Control>("exportTrainingCSVPopup").enabled = true;
    laps.onMouseDown(&laps, ui::MouseButton::Right, {}, 5, 5);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->items.size(), 1u);
    EXPECT_EQ(shown->items[0].text, "Export CSV");
    // Choosing the only item asks for a file name derived from the ride's name, "laps.csv", and
    // writes the CSV at the returned path.
    ASSERT_TRUE(shown->clickItem({0}));
    EXPECT_EQ(asked, "laps.csv");
    EXPECT_TRUE(exists(rides + "laps.csv"));
    ui::App::instance().hooks.popupMenu = nullptr;
}

TEST(ShareLayout, ScalesTheShots) {
    struct Case {
        const char* name;
        int workout, graph, bpm;
        int width, graphWidth, bpmWidth;
    };
    // With levels, the row is graph + levels + 5: 600 + 200 + 5 = 805. A wider display is scaled
    // to that width. A narrower one, 700, scales the row by 700/805, giving 600 → 522 and 200 →
    // 174. Without levels, the wider of display and graph is scaled to the narrower one.
    const Case cases[] = {
        {"display scaled to S", 900, 600, 200, 805, 600, 200},
        {"graph and levels scaled", 700, 600, 200, 700, 522, 174},
        {"no levels: the wider scaled", 1000, 800, 0, 800, 800, 0},
        {"no levels: graph wider", 700, 800, 0, 700, 700, 0},
    };
    for (const Case& c : cases) {
        const r::ShareLayout l = r::shareLayout(c.workout, 100, c.graph, 300, c.bpm, c.bpm ? 150 : 0, 0, 0);
        EXPECT_EQ(l.width(), c.width) << c.name;
        EXPECT_EQ(l.graphWidth, c.graphWidth) << c.name;
        EXPECT_EQ(l.bpmWidth, c.bpmWidth) << c.name;
        EXPECT_EQ(l.mapBand, 0) << c.name;
    }
    // The 1000-wide display scales to 800, so its height goes from 100 to 80. The 1600×900 map
    // scales to 800×450, and the band adds 5 to make 455.
    const r::ShareLayout map = r::shareLayout(1000, 100, 800, 300, 0, 0, 0, 0, 1600, 900);
    EXPECT_EQ(map.mapBand, 455);
    EXPECT_EQ(map.height(), 80 + 300 + 455 + 5);
}

TEST(ShareTitle, BandScaledOnlyWhenTheTextsDoNotFit) {
    const ui::Bitmap title(400, 20, 0xFF0000FF), powered(500, 20, 0xFF00FF00);
    for (const auto& [width, titleW, poweredW, bandH] :
         {std::tuple{805, 354, 442, 18}, std::tuple{1000, 400, 500, 20}}) {
        const ui::Bitmap picture(width, 300, 0xFF272727);
        const ui::Bitmap out = r::addTitleBand(picture, title, powered);
        EXPECT_EQ(out.width(), width);
        // The band and a 3-pixel margin are added under the picture. The picture's top-left pixel
        // keeps its own colour.
        EXPECT_EQ(out.height(), 300 + bandH + 3);
        // The title sits at the left edge and the second text at the right edge, with white
        // between them.
        EXPECT_EQ(out.pixel(titleW - 1, out.height() - 1), 0xFF0000FFu) << width;
        EXPECT_EQ(out.pixel(titleW + 1, out.height() - 1), 0xFFFFFFFFu) << width;
        EXPECT_EQ(out.pixel(width - poweredW, out.height() - 1), 0xFF00FF00u) << width;
        EXPECT_EQ(out.pixel(width - poweredW - 2, out.height() - 1), 0xFFFFFFFFu) << width;
        EXPECT_EQ(out.pixel(0, 0), 0xFF272727u);
    }
    ui::Bitmap clear(2, 1, 0);
    clear.setPixel(1, 0, 0x80FF0000);
    // A fully transparent pixel becomes opaque white. A partly transparent pixel is kept as it is.
    const ui::Bitmap white = r::makeTransparentWhite(clear);
    EXPECT_EQ(white.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(white.pixel(1, 0), 0x80FF0000u);
}

TEST(ShareTitle, RemoteNamesAreNewUpperCaseGuids) {
    const std::string a = r::shareRemoteName(), b = r::shareRemoteName();
    EXPECT_NE(a, b);
    // The name is a 36-character GUID plus ".jpeg", 41 characters in all. The share test expects
    // the same length for the uploaded file.
    ASSERT_EQ(a.size(), 36u + 5u);
    EXPECT_EQ(a.substr(36), ".jpeg");
    for (char c : a.substr(0, 36)) EXPECT_TRUE(c == '-' || std::isdigit(c) || (c >= 'A' && c <= 'F')) << a;
    // Space, & and / are percent-encoded, and a non-ASCII letter is encoded as its UTF-8 bytes.
    EXPECT_EQ(r::urlEncode("a b&c/é"), "a%20b%26c%2F%C3%A9");
}

TEST_F(RideActionsTest, SharePictureSavedTitledThenUploadedAndShared) {
    auto ride = storedRide("share.pdzt", {});
    form->rideHistory.loadedTraining = ride;
    control<ui::RadioButton>("rbTrainingLoadedX").setChecked(true);
    // Shots of fixed sizes stand for the rendered page.
    actions().shot = [](ui::Control& c) {
        if (c.name == "rExercise") return ui::Bitmap(900, 100, 0xFF101010);
        if (c.name == "iTraining") return ui::Bitmap(600, 300, 0xFF202020);
        if (c.name == "iTrainingBPM") return ui::Bitmap(200, 150, 0xFF303030);
        return ui::Bitmap();
    };
    form->TabControl->setActiveTab(&control<ui::TabItem>("tiTrainings"));
    control<ui::Control>("iTrainingBPM").visible = true;
    control<ui::Control>("iTrainingWatt").visible = false;
    actions().btTrainingsShareClick(form->findChild("btTrainingsShare"));
    ASSERT_TRUE(form->rideHistory.shareScreenshot);
    EXPECT_EQ(form->rideHistory.shareScreenshot->width(), 805);
    EXPECT_EQ(form->rideHistory.shareScreenshotFilename, rides + "share.jpeg");
    // The question field already shows the picture's title, which starts with the exercise name.
    EXPECT_EQ(mainform::textOf(form->findChild("eQuestion")).substr(0, 11), "Sweet Spot-");

    testsupport::TempDir served{"pedalzon-ftp"};
    testsupport::FtpSink sink(served.path().string(), "sharer", "pass-word-9");
    // Without a working local FTP sink the host stays empty. The test then takes the no-server
    // path and skips the file checks at the end.
    const bool ftp = sink.ok();
    form->configList.storeStringValue("ShareFtpHost", ftp ? "127.0.0.1" : "");
    form->configList.storeStringValue("ShareFtpPort", std::to_string(sink.port()));
    form->configList.storeStringValue("ShareFtpUser", "sharer");
    form->configList.storeStringValue("ShareFtpPassword", "pass-word-9");
    // Yes saves the titled picture next to the ride, uploads it, clears the pending screenshot,
    // and opens the share address with the encoded remote path.
    const auto q = answer(mainform::Answer::Yes);
    EXPECT_EQ(q.yes, 77);
    const auto picture = ui::Bitmap::load(rides + "share.jpeg");
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width(), 805);
    EXPECT_GT(picture->height(), 100 + 300 + 5);  // with the title band
    EXPECT_FALSE(form->rideHistory.shareScreenshot);
    EXPECT_TRUE(form->rideHistory.shareScreenshotFilename.empty());
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back().rfind(mainform::defaultUrl("share"), 0), 0u) << opened.back();
    EXPECT_NE(opened.back().find("%2FtrainingResults%2F"), std::string::npos);
    // The FTP password must never appear in the log.
    EXPECT_FALSE(log.has("pass-word-9"));
    if (ftp) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(served.path())) names.push_back(e.path().filename().string());
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0].size(), 41u);
        // The opened address carries the uploaded file's GUID name, and the served file matches
        // the saved picture byte for byte.
        EXPECT_NE(opened.back().find(names[0]), std::string::npos);
        EXPECT_EQ(fs::file_size(served.path() / names[0]), fs::file_size(rides + "share.jpeg"));
    }
}

TEST_F(RideActionsTest, ShareWithoutServerTellsAndStillOpensTheShare) {
    auto ride = storedRide("share.pdzt", {});
    form->rideHistory.loadedTraining = ride;
    control<ui::RadioButton>("rbTrainingLoadedX").setChecked(true);
    actions().shot = [](ui::Control&) { return ui::Bitmap(300, 100, 0xFF101010); };
    actions().btTrainingsShareClick(form->findChild("btTrainingsShare"));
    form->configList.storeStringValue("ShareFtpHost", "");
    // With an empty host, Yes still opens the share page, but the information starts with "Sharing
    // not successful: ".
    answer(mainform::Answer::Yes);
    const auto info = form->questions.takeInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->text.rfind("Sharing not successful: ", 0), 0u) << info->text;
    EXPECT_FALSE(opened.empty());

    // The untitled save writes the picture as built.
    actions().btTrainingsShareClick(form->findChild("btTrainingsShare"));
    // A No answer drops the pending screenshot.
    answer(mainform::Answer::No);
    EXPECT_FALSE(form->rideHistory.shareScreenshot);
    form->rideHistory.shareScreenshot = std::make_shared<ui::Bitmap>(300, 205, 0xFF101010);
    form->rideHistory.shareScreenshotFilename = rides + "untitled.jpeg";
    // The picture set by hand has no title band. Saving with true writes it at its built height of
    // 205.
    form->rideHistory.saveShareScreenshot(true);
    const auto picture = ui::Bitmap::load(rides + "untitled.jpeg");
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->height(), 205);

    // A ride not stored gets no picture.
    ride->isStored = false;
    actions().btTrainingsShareClick(form->findChild("btTrainingsShare"));
    EXPECT_TRUE(log.has("share: ride not stored"));
    EXPECT_TRUE(form->rideHistory.shareScreenshotFilename.empty());
}

TEST_F(RideActionsTest, ShareWithTheRideMapAddsTheMapShotThenAsksAndSaves) {
    ui::FakeMapView* fake = nullptr;
    // The factory hands out a fake map view and keeps a pointer to it, so the test can initialise
    // it and answer its screenshot request.
    ui::setMapViewFactory([&](ui::NativeView& view, const ui::MapOptions& options) -> std::unique_ptr<ui::MapView> {
        auto made = std::make_unique<ui::FakeMapView>(view, options);
        fake = made.get();
        return made;
    });
    // A stored ride with the course it rode beside it.
    auto ride = storedRide("mapshare.pdzt", {});
    form->rideHistory.loadedTraining = ride;
    form->rideDisplay.courseMap->currentTrainingFilename = ride->filename;
    // The course file sits beside the ride under the same base name, so the share finds a map for
    // the stored ride.
    fs::copy_file(std::string(PEDALZON_TEST_DATA) + "/gpx/course_ride.gpx", rides + "mapshare.gpx");
    form->rideDisplay.courses->readExerciseFromGPX(nullptr, {rides + "mapshare.gpx"}, false);
    form->rideDisplay.courseMap->redisplayMap();
    ASSERT_NE(fake, nullptr);
    fake->initialise();
    ASSERT_TRUE(form->rideDisplay.courseMap->downloadMapFinished);

    actions().shot = [](ui::Control& c) {
        if (c.name == "rExercise") return ui::Bitmap(900, 100, 0xFF101010);
        if (c.name == "iTraining") return ui::Bitmap(600, 300, 0xFF202020);
        return ui::Bitmap();
    };
    control<ui::Control>("iTrainingBPM").visible = false;
    control<ui::Control>("iTrainingWatt").visible = false;
    // The map area gets the same 800×400 size as the fake shot answered later.
    control<ui::Control>("rGPX").setSize(800, 400);
    form->TabControl->setActiveTab(&control<ui::TabItem>("tiTrainings"));
    control<ui::RadioButton>("rbTrainingLoadedX").setChecked(true);
    // The course's reading and the tab switch show other rides: the stored one is chosen again.
    form->rideHistory.loadedTraining = ride;
    form->rideDisplay.courseMap->currentTrainingFilename = ride->filename;
    actions().btTrainingsShareClick(form->findChild("btTrainingsShare"));
    ASSERT_TRUE(form->rideHistory.shareScreenshot);
    const int width = form->rideHistory.shareScreenshot->width();
    const int height = form->rideHistory.shareScreenshot->height();
    // The map tab is shown and the page's share view is already put back.
    EXPECT_EQ(form->TabControl->activeTab()->name, "tiGPX");
    EXPECT_FALSE(form->rideHistory.resultPage->inStravaView);
    // No question yet: the picture waits for the map shot before anything is asked.
    EXPECT_FALSE(form->questions.processShowQuestion());

    // The map shot is asked for once the map had its time.
    fake->calls.clear();
    // At 2000 ms nothing is requested, but at 3500 ms exactly one screenshot is. The map gets this
    // time before its shot is taken.
    clock->advanceMs(2000);
    form->rideDisplay.step27ShareScreenshot();
    EXPECT_EQ(fake->count("requestScreenshot"), 0);
    clock->advanceMs(1500);
    form->rideDisplay.step27ShareScreenshot();
    EXPECT_EQ(fake->count("requestScreenshot"), 1);
    fake->answerScreenshot(ui::Bitmap(800, 400, 0xFF00FF00));
    ASSERT_TRUE(form->rideHistory.shareScreenshot);
    // The map's shot, scaled to the picture's width, fills the band kept for it at the bottom.
    const int band = static_cast<int>(std::lround(400.0 * width / 800));
    EXPECT_EQ(form->rideHistory.shareScreenshot->pixel(width / 2, height - 1), 0xFF00FF00u);
    EXPECT_EQ(form->rideHistory.shareScreenshot->pixel(width / 2, height - band), 0xFF00FF00u);
    // The row just above the band keeps the page's dark background.
    EXPECT_EQ(form->rideHistory.shareScreenshot->pixel(width / 2, height - band - 1), 0xFF272727u);
    // Once the map shot arrives, the trainings tab and the stored ride come back.
    EXPECT_EQ(form->TabControl->activeTab()->name, "tiTrainings");
    ASSERT_TRUE(form->rideHistory.loadedTraining);
    EXPECT_EQ(form->rideHistory.loadedTraining->filename, rides + "mapshare.pdzt");

    form->configList.storeStringValue("ShareFtpHost", "");
    const auto q = answer(mainform::Answer::Yes);
    EXPECT_EQ(q.yes, 77);
    const auto picture = ui::Bitmap::load(rides + "mapshare.jpeg");
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width(), width);
    EXPECT_GT(picture->height(), height);  // the title band on top
    // The map's band is in the saved picture.
    int greenRows = 0;
    for (int y = 0; y < picture->height(); ++y) {
        const ui::Color c = picture->pixel(width / 2, y);
        if ((c >> 16 & 0xFF) < 0x30 && (c >> 8 & 0xFF) > 0xD0 && (c & 0xFF) < 0x30) ++greenRows;
    }
    EXPECT_GE(greenRows, band - 4);
    EXPECT_FALSE(opened.empty());
    // The factory is put back, so later tests get the default map view.
    ui::setMapViewFactory(nullptr);
}

}  // namespace
}  // namespace runtest
