/*
 * Tests the rest of the start page: the greeting text, the download filter picked from the active
 * riders' profiles, the icon rows under the tiles, layout at several page and window sizes, the
 * code field and the codes it runs, simple and full mode, links, and reopening the last workout.
 * Most tests set controls on the ConnectionsFixture form by name, call a SettingsHelp method such
 * as displayRiderHello, myResizeWizard or processCode, and read the controls back. Collaborators
 * such as the save button, the maps key field and the download pages are replaced by lambdas that
 * count calls or record values. The LastWorkout fixture writes a course workout and a course-only
 * copy of it into the rides folder before each of its tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "mainform/courses/CourseMap.h"
#include "mainform/display/RideDisplay.h"
#include "mainform/history/RideHistoryResult.h"
#include "mainform/library/WorkoutLibrary.h"
#include "mainform/run/WorkoutRun.h"
#include "mainform/settings/SettingsHelp.h"
#include "mainform/shell/ShellControls.h"
#include "mainform/shell/StartPage.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "model/RiderList.h"
#include "tests/mainform/connections/ConnectionsFixture.h"
#include "tests/mainform/shell/FakeXdgOpen.h"
#include "ui/FakeMapView.h"
#include "BuildPaths.h"

namespace sp = mainform::startpage;

namespace {

class StartPage : public ConnectionsFixture {
protected:
    // Besides name and brace-wrapped ID, sets the sport type, which the sport-type test reads, and
    // a fixed birth date so the rider is not empty and its tile shows.
    TRider* storedRider(const std::string& name, const std::string& type = "Road") {
        auto* rider = new TRider;
        rider->name = name;
        rider->riderID = "{" + name + "}";
        rider->typeStr = type;
        rider->dateOfBirth = 30000;
        form->riderList->add(rider);
        return rider;
    }
    void slot(int n, TRider* rider, bool active) {
        (n == 1 ? form->workoutRun.rider1 : form->workoutRun.rider2) = rider;
        (n == 1 ? form->connections.rider1 : form->connections.rider2) = rider;
        const std::string box = "cbConnectionsRider" + std::to_string(n);
        form->enableCheckBoxList->addNewElementStatus(form->findChild(box), active);
        control<ui::Edit>(("eConnectionsRider" + std::to_string(n)).c_str()).setText(rider ? rider->name : "");
    }
    // Selects item indexes in slot n's type, level and distance combo boxes on the rider page;
    // displayRiderHello picks the download filter from these.
    void profile(int n, int type, int level, int dist) {
        const std::string s = std::to_string(n);
        control<ui::ComboBox>(("cbConnectionsRiderType" + s).c_str()).setItemIndex(type);
        control<ui::ComboBox>(("cbConnectionsRiderLevel" + s).c_str()).setItemIndex(level);
        control<ui::ComboBox>(("cbConnectionsRiderDist" + s).c_str()).setItemIndex(dist);
    }
    std::string text(const char* name) { return control<ui::TextControl>(name).text; }
    ui::Control& c(const char* name) { return control<ui::Control>(name); }
    // The page at that size in a window content of that size, laid out with force.
    void layOut(float w, float h, float xw, float xh) {
        form->pWizard->setBounds(form->pWizard->x, 0, w, h);
        form->xwidth = xw;
        form->xheight = xh;
        form->settingsHelp.myResizeWizard(true);
    }
    void click(const char* name) {
        ui::Control& target = c(name);
        // A control without a handler fails the test; the ASSERT only returns from this helper.
        ASSERT_TRUE(target.onClick) << name << " takes no click";
        target.onClick(&target);
    }
};

TEST_F(StartPage, GreetingRowsAndDefaultNames) {
    struct Case {
        const char* what;
        const char* field1;
        const char* field2;
        bool a1, a2;
        const char* greeting;
    };
    // A blank first name drops the name entirely, and names are used untrimmed, so " Bob " keeps
    // his spaces inside the greeting.
    const Case cases[] = {
        {"both", "Anna", "Bob", true, true, "Hello Anna and Bob, what is your next step?"},
        {"one", "Anna", "Bob", true, false, "Hello Anna, what is your next step?"},
        {"rider 2 only", "Anna", "Bob", false, true, "Hello Bob, what is your next step?"},
        {"none active", "Anna", "Bob", false, false, "Hello Pal, what is your next step?"},
        {"blank name field", "   ", "Bob", true, false, "Hello, what is your next step?"},
        {"second name untrimmed", "Anna", " Bob ", true, true, "Hello Anna and  Bob , what is your next step?"},
    };
    TRider* anna = storedRider("Anna");
    TRider* bob = storedRider("Bob");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        slot(1, anna, k.a1);
        slot(2, bob, k.a2);
        // The name fields are overwritten after slot() so the greeting is shown to come from the
        // page's fields, not from the rider records.
        control<ui::Edit>("eConnectionsRider1").setText(k.field1);
        control<ui::Edit>("eConnectionsRider2").setText(k.field2);
        form->settingsHelp.displayRiderHello(nullptr);
        EXPECT_EQ(text("lWizardHelloActiveRider"), k.greeting);
    }
}

TEST_F(StartPage, DownloadFilterFollowsTheActiveBikeRiders) {
    struct Case {
        const char* what;
        bool two;                   // a second active bike rider
        int t1, l1, d1, t2, l2, d2; // sport type, level and distance items
        int expected;               // -1: the list keeps its item
    };
    // Type item 0 is MTB and 1 Road, level 0 beginner and 1 advanced, distance 0 short and 2 long;
    // for example Road, advanced, long is expected to select item 16, "Road-Advanced (Long)". When
    // rider 2's profile differs, item 7 follows from his profile.
    const Case cases[] = {
        {"MTB beginner short", false, 0, 0, 0, 0, 0, 0, 4},
        {"Road advanced long", false, 1, 1, 2, 0, 0, 0, 16},
        {"MTB beginner long gives plain advanced", false, 0, 0, 2, 0, 0, 0, 6},
        {"two equal riders keep it", true, 1, 0, 1, 1, 0, 1, -1},
        {"rider 2 differs: his profile", true, 1, 0, 1, 0, 1, 0, 7},
    };
    TRider* anna = storedRider("Anna");
    TRider* bob = storedRider("Bob");
    auto& list = control<ui::ComboBox>("btDownloadExerciseTypeList");
    // The list holds 52 items, and the three texts checked here pin down which indexes the cases
    // expect.
    ASSERT_EQ(list.count(), 52);
    EXPECT_EQ(list.items[4].text, "MTB-Beginner (Short)");
    EXPECT_EQ(list.items[16].text, "Road-Advanced (Long)");
    EXPECT_EQ(list.items[6].text, "MTB-Advanced");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        slot(1, anna, true);
        slot(2, k.two ? bob : nullptr, k.two);
        profile(1, k.t1, k.l1, k.d1);
        profile(2, k.t2, k.l2, k.d2);
        // Item 2 is set before each call so a case that leaves the list alone shows as 2.
        list.setItemIndex(2);
        form->settingsHelp.displayRiderHello(nullptr);
        EXPECT_EQ(list.itemIndex(), k.expected < 0 ? 2 : k.expected);
    }
}

TEST_F(StartPage, IconRowsSitCentredUnderTheirTile) {
    TRider* anna = storedRider("Anna");
    TRider* bob = storedRider("Bob");
    storedRider("Cleo");
    slot(1, anna, true);
    slot(2, bob, true);
    // Tile 1 spans x 20 to 620 and y 100 to 200; the icons below are expected at y 215, 15 under
    // the tile, and at x 270, 310 and 350, 40 apart.
    c("rWizardRider1").setBounds(20, 100, 600, 100);
    form->settingsHelp.displayRiderHello(nullptr);
    std::vector<float> lefts;
    int selected = 0;
    for (ui::Control* child : form->pWizard->children()) {
        // rfind at position 0 is a prefix test, so only children named iRiderSelector1_ followed
        // by anything count.
        if (child->name.rfind("iRiderSelector1_", 0) != 0) continue;
        lefts.push_back(child->x);
        EXPECT_EQ(child->y, 215);
        // The icon with an empty tag is the rider already in the tile: exactly one is expected,
        // without hit testing or handler, while the others carry a tag and a click handler.
        if (child->tagString.empty()) {
            ++selected;
            EXPECT_FALSE(child->hitTest);
            EXPECT_FALSE(child->onClick);
        } else {
            EXPECT_TRUE(child->onClick);
        }
    }
    std::sort(lefts.begin(), lefts.end());
    EXPECT_EQ(lefts, (std::vector<float>{270, 310, 350}));
    EXPECT_EQ(selected, 1);
    EXPECT_FALSE(c("lWizardExercises").visible);
    // Choosing Cleo for tile 2 hands the profile action to the ride display tick.
    ui::Control* cleo = form->findChild("iRiderSelector2_2");
    ASSERT_NE(cleo, nullptr);
    // After the click the test expects the profile request flagged for the ride display with row 2
    // and column -2, and the profiles grid disabled.
    EXPECT_EQ(cleo->tagString, "2-2");
    cleo->onClick(cleo);
    EXPECT_TRUE(form->rideDisplay.doProcessProfile);
    EXPECT_EQ(form->rideDisplay.doProcessProfileRow, 2);
    EXPECT_EQ(form->rideDisplay.doProcessProfileCol, -2);
    EXPECT_FALSE(c("sgProfiles").enabled);
}

TEST_F(StartPage, SportTypeSetsCourseTilesAndPaceCaptions) {
    struct Case {
        const char* type;
        bool courses;
        const char* display;
    };
    // Swim disables both course buttons; Run enables them, turns runDisplay on and switches the
    // info caption to pace; Road enables them and keeps watts.
    const Case cases[] = {{"Swim", false, "  Display Watt"}, {"Run", true, "  Display Pace"}, {"Road", true, "  Display Watt"}};
    TRider* anna = storedRider("Anna");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        anna->typeStr = k.type;
        slot(1, anna, true);
        // The rider page's box as the queued state leaves it.
        mainform::setCheckedQuietly(form->findChild("cbConnectionsRider1"), true);
        form->settingsHelp.displayRiderHello(nullptr);
        EXPECT_EQ(form->sportType, k.type);
        EXPECT_EQ(c("btWizardGPXExercises").enabled, k.courses);
        EXPECT_EQ(c("btWizardGPXRead").enabled, k.courses);
        EXPECT_EQ(form->runDisplay, std::string(k.type) == "Run");
        EXPECT_EQ(text("cbTrainingsDisplayInfo1"), k.display);
    }
}

TEST_F(StartPage, LayoutFollowsThePageSize) {
    struct Case {
        const char* what;
        float w, h, xw, xh;
        bool phone;
        float T, Y1;
        const char* checkStyle;
    };
    // T is the expected tile height and Y1 the tile's top: a 1200 by 800 page gives 125 and 280,
    // while 700 high gives 112 and 245 and switches the tile check box to the small style.
    const Case cases[] = {
        {"1200 x 800", 1200, 800, 1200, 800, false, 125, 280, "checkboxstyle_big"},
        {"700 high", 1200, 700, 1200, 700, false, 112, 245, "checkboxstyle"},
        {"very wide", 2800, 1000, 3000, 1000, false, 120, 300, "checkboxstyle_big"},
        {"phone", 400, 800, 400, 800, true, 140, 240, "checkboxstyle_big"},
    };
    c("btWizardEvent").visible = false;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        form->settingsHelp.isPhoneMode = k.phone;
        layOut(k.w, k.h, k.xw, k.xh);
        EXPECT_FLOAT_EQ(c("rWizardRider1").height, k.T);
        EXPECT_FLOAT_EQ(c("rWizardRider1").y, k.Y1);
        auto& check = control<ui::CheckBox>("iWizardRider1Check");
        EXPECT_EQ(check.styleLookup(), k.checkStyle);
        const bool big = std::string(k.checkStyle) == "checkboxstyle_big";
        // The big style doubles the check box, 40 by 50 against 20 by 25.
        EXPECT_EQ(check.width, big ? 40 : 20);
        EXPECT_EQ(check.height, big ? 50 : 25);
        // The code field ends 10 before the page's right edge.
        EXPECT_FLOAT_EQ(c("rWizardCode").x + c("rWizardCode").width, k.w - 10);
        const float h = c("btWizardOpenFreeTraining").height;
        // The gap is the space between the bottom of the free-training button and the top of the
        // course-read button in the row below.
        const float gap = c("btWizardGPXRead").y - c("btWizardOpenFreeTraining").y - h;
        // Phone: the gap is limited to 20 and 10 more stand between the rows.
        if (k.phone) {
            EXPECT_NEAR(gap, 30, 0.01);
        }
        EXPECT_EQ(c("lWizardOther1").visible, !k.phone);
        EXPECT_EQ(c("btWizardYouTube").visible, !k.phone);
    }
}

TEST_F(StartPage, LowPageTakesTheSecondFormula) {
    testsupport::LogCapture capture;
    // 1280 / 300 is about 4.27, above 2.5, so the log is expected to report the second formula.
    layOut(1200, 300, 1280, 300);
    EXPECT_TRUE(capture.contains("Wizard(2): "));
    // The window content is more than 2.5 times as wide as high: T = 0.12 H, Y1 = 0.3 H.
    const float A = 300 - (0.3f * 300 + 0.12f * 300) - 54;
    // A = 300 - (90 + 36) - 54 = 120 and 120 / 6 = 20, under the cap of 70, so the button is
    // expected 20 high.
    EXPECT_FLOAT_EQ(c("btWizardOpenFreeTraining").height, std::min(A / 6, 70.0f));
}

TEST_F(StartPage, FewerTilesAndRowPacking) {
    control<ui::CheckBox>("cbConfigLessButtonOnStartPage").setChecked(true);
    layOut(1200, 800, 1280, 800);
    // With the fewer-buttons option on there are three columns and four 20-wide gaps: TW = (1200 -
    // 80) / 3 ≈ 373.3, and column 3 starts at 20 + 2 × (TW + 20) ≈ 806.7.
    const float gH = 20;
    const float TW = (1200 - 4 * gH) / 3;
    EXPECT_FLOAT_EQ(c("btWizardOpenFreeTraining").width, TW);
    EXPECT_FLOAT_EQ(c("btWizardStructuredExercises").x, gH + 2 * (TW + gH));
    EXPECT_EQ(text("btWizardImportERG"), "Import");
    EXPECT_EQ(text("btWizardStructuredExercises"), "Workout");
    // In this mode the course tiles are hidden and the import and workout captions are shortened.
    EXPECT_FALSE(c("btWizardGPXRead").visible);
    EXPECT_FALSE(c("btWizardGPXExercises").visible);
    EXPECT_FLOAT_EQ(c("btWizardOpenNew").x, gH + TW + gH);
    EXPECT_FLOAT_EQ(c("btWizardDownloadCloud").x, gH + 2 * (TW + gH));

    // Row 3 with only the ride tile: it takes column 1.
    control<ui::CheckBox>("cbConfigLessButtonOnStartPage").setChecked(false);
    c("btWizardOpenMy").visible = false;
    c("btWizardOpenLast").visible = false;
    c("btWizardLoadTraining").visible = true;
    layOut(1200, 800, 1280, 800);
    EXPECT_EQ(text("btWizardImportERG"), "Import ERG/MRC/ZWO-file");
    // With only the ride tile left in row 3, it starts where the first column does, at x 20.
    EXPECT_FLOAT_EQ(c("btWizardLoadTraining").x, 20);
    // Four columns: course tiles at column 4.
    EXPECT_FLOAT_EQ(c("btWizardGPXExercises").x, 20 + 3 * ((1200 - 100) / 4.0f + 20));
}

TEST_F(StartPage, AResizeWhileHiddenLaysOutOnceWhenShown) {
    testsupport::LogCapture capture;
    form->pWizard->visible = false;
    form->pWizard->setBounds(form->pWizard->x, 0, 1000, 700);
    // While the page is hidden, a non-forced resize only sets needResizeWizard and logs no layout.
    form->settingsHelp.myResizeWizard(false);
    EXPECT_TRUE(form->needResizeWizard);
    EXPECT_FALSE(capture.contains("MyResizeWizard "));
    // Showing the page through its tab is expected to lay it out exactly once and clear the flag.
    form->settingsHelp.tiWizardClick(form->findChild("tiWizard"));
    int layouts = 0;
    for (const std::string& line : capture.lines())
        if (line.find("MyResizeWizard ") != std::string::npos) ++layouts;
    EXPECT_EQ(layouts, 1);
    EXPECT_FALSE(form->needResizeWizard);
    EXPECT_TRUE(form->pWizard->visible);
}

TEST_F(StartPage, CodeFieldLowersSwallowsEnterAndQueuesFiveCharacters) {
    auto& field = control<ui::Edit>("eWizardCode");
    EXPECT_EQ(field.text, "#####");
    // Calls the key-down handler, passes the field's old text plus the character to userTyped,
    // then calls key-up; a zero character with key 13 is Enter.
    const auto typeKey = [&](char32_t ch, std::uint16_t key) {
        ASSERT_TRUE(field.onKeyDown);
        field.onKeyDown(&field, key, ch, 0);
        // The cast keeps only the low byte, which is enough for the ASCII letters and digits typed
        // here.
        if (ch != 0) field.userTyped(field.text + static_cast<char>(ch));
        std::uint16_t up = key;
        char32_t upCh = ch;
        field.onKeyUp(&field, up, upCh, 0);
    };
    // Capitals are stored lower case, and four characters queue nothing yet.
    for (char32_t ch : std::u32string(U"QMT3")) typeKey(ch, 0);
    EXPECT_EQ(field.text, "qmt3");
    EXPECT_FALSE(form->rideDisplay.doProcessCode);
    // Enter adds no character and does not submit the short code.
    typeKey(0, 13);
    EXPECT_EQ(field.text, "qmt3");
    EXPECT_FALSE(form->rideDisplay.doProcessCode);
    // The fifth character sets doProcessCode and hands the whole field text to the ride display as
    // the code.
    typeKey(U'8', 0);
    EXPECT_EQ(field.text, "qmt38");
    EXPECT_TRUE(form->rideDisplay.doProcessCode);
    EXPECT_EQ(form->rideDisplay.requestText(&RideDisplay::doProcessCodeStr), "qmt38");
}

TEST_F(StartPage, CodesActOnTheirSwitches) {
    int saves = 0;
    std::string mapsKey;
    // Counts saves and reports success so processCode can go on after saving.
    form->settingsHelp.btConfigSaveClick = [&](ui::Control*) {
        ++saves;
        return true;
    };
    form->settingsHelp.eConfigGMapsKeyExit = [&](ui::Control* field) { mapsKey = mainform::textOf(field); };
    int eventForms = 0;
    form->groupRemote.showEventForm = [&] { ++eventForms; };
    struct Case {
        const char* code;
        const char* info;  // the information shown, empty for none
        const char* key;   // the maps field after it
        bool saved;
    };
    // The placeholder "#####" is expected to do nothing; every other code shows its information,
    // sets the maps field where it has one, and saves.
    const Case cases[] = {
        {"#####", "", "", false},
        {"qmt38", "I use OpenStreet-Maps for Map-Display from now on", "osm", true},
        {"k52w7", "I use Google-Maps for Map-Display from now on", "googlemaps", true},
        {"vmqpz", "Video-Chat-Functionality activated", "", true},
        {"wnkbr", "Video-Chat-Functionality deactivated", "", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        saves = 0;
        mapsKey.clear();
        // Drops any information left over from the previous case.
        form->questions.takeInfo();
        form->settingsHelp.processCode(nullptr, 0, k.code);
        const auto info = form->questions.takeInfo();
        EXPECT_EQ(info ? info->text : std::string(), k.info);
        EXPECT_EQ(mapsKey, k.key);
        EXPECT_EQ(saves > 0, k.saved);
    }
    // The last case leaves video chat off; since true is the default passed in, the check only
    // passes if the key was stored as false.
    EXPECT_TRUE(form->configList.getBooleanValue("AllowedForVideoChat", true) == false);
    // "event" shows the event buttons and keeps the code in the field.
    control<ui::Edit>("eWizardCode").setText("event");
    // Here the code comes from the field, with an empty string passed, and the field keeps "event"
    // afterwards.
    form->settingsHelp.processCode(nullptr, 0, "");
    EXPECT_EQ(eventForms, 1);
    EXPECT_TRUE(c("btWizardEvent").visible);
    EXPECT_FALSE(c("lWizardOther1").visible);
    EXPECT_EQ(text("eWizardCode"), "event");
}

TEST_F(StartPage, MapCodesTakeEffectAtOnceOnlyBeforeAMapExists) {
    // Restores the default map view factory when the test ends, also after a failed ASSERT leaves
    // it early.
    struct FactoryReset {
        ~FactoryReset() { ui::setMapViewFactory(nullptr); }
    } factoryReset;
    // The factory builds FakeMapView objects so redisplayMap can create mapY within the test.
    ui::setMapViewFactory([](ui::NativeView& view, const ui::MapOptions& options) -> std::unique_ptr<ui::MapView> {
        return std::make_unique<ui::FakeMapView>(view, options);
    });
    std::string mapsKey;
    form->settingsHelp.btConfigSaveClick = [](ui::Control*) { return true; };
    form->settingsHelp.eConfigGMapsKeyExit = [&](ui::Control* field) { mapsKey = mainform::textOf(field); };
    struct Case {
        const char* code;
        bool mapShown;
        const char* info;
        const char* key;
    };
    const Case cases[] = {
        {"qmt38", false, "I use OpenStreet-Maps for Map-Display from now on", "osm"},
        {"k52w7", false, "I use Google-Maps for Map-Display from now on", "googlemaps"},
        {"qmt38", true, "I use OpenStreet-Maps for Map-Display starting from next app start", "osm"},
        {"k52w7", true, "I use Google-Maps for Map-Display starting from next app start", "googlemaps"},
    };
    ASSERT_TRUE(form->rideDisplay.courseMap);
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.code) + (k.mapShown ? " after a map" : " before a map"));
        // Cases run in order: the first two find no map, and the third creates one, after which
        // both codes only take effect at the next app start.
        if (k.mapShown && !form->rideDisplay.courseMap->mapY) form->rideDisplay.courseMap->redisplayMap();
        ASSERT_EQ(form->rideDisplay.courseMap->mapY != nullptr, k.mapShown);
        control<ui::Edit>("eWizardCode").setText(k.code);
        form->questions.takeInfo();
        form->settingsHelp.processCode(nullptr, 0, k.code);
        const auto info = form->questions.takeInfo();
        EXPECT_EQ(info ? info->text : std::string(), k.info);
        EXPECT_EQ(mapsKey, k.key);
        // The switch resets the code field.
        EXPECT_EQ(text("eWizardCode"), "#####");
    }
}

TEST_F(StartPage, PlatformDownloadIsAPictureThatOpensTheRidersDownloads) {
    // Both riders' download buttons are expected to show the same picture.
    auto& download = control<ui::Image>("btWizardDownloadRider1TP");
    EXPECT_EQ(download.bitmapName, "StartDownloadPlan");
    EXPECT_EQ(control<ui::Image>("btWizardDownloadRider2TP").bitmapName, "StartDownloadPlan");
    std::string clicked;
    // A click on rider 2's picture reaches the rider 1 handler with the sender, so one handler
    // serves both buttons and tells them apart by name.
    form->planDownloads.btWizardDownloadRider1TPClick = [&](ui::Control* sender) { clicked = sender->name; };
    click("btWizardDownloadRider2TP");
    EXPECT_EQ(clicked, "btWizardDownloadRider2TP");
}

TEST_F(StartPage, MediaWordReachesTheDownloadsThoughAWorkoutHasThatCode) {
    auto& grid = control<ui::Grid>("sgExercises");
    grid.setRowCount(2);
    // Puts "music" into the second-to-last column of row 1; the word must still go to the
    // downloads, running the update check and the download page once each.
    grid.setCellText(grid.colCount() - 2, 1, "music");
    int downloads = 0;
    int pages = 0;
    form->contentCloud.btDownloadCheckForUpdatesClick = [&](ui::Control*) { ++downloads; };
    form->planDownloads.tiDownloadClick = [&](ui::Control*) { ++pages; };
    testsupport::LogCapture capture;
    form->settingsHelp.processCode(nullptr, 0, "music");
    EXPECT_TRUE(capture.contains("processCode: music"));
    EXPECT_EQ(downloads, 1);
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(form->rideDisplay.requestText(&RideDisplay::showDownloadCode), "music");
}

TEST_F(StartPage, SimpleAndFullMode) {
    auto& box = control<ui::CheckBox>("cbWizardActiveAllFunctionalities");
    // Marks the form as activated so mode changes count as user changes and reach the save.
    form->finishedFormActivated = true;
    int saves = 0;
    form->settingsHelp.btConfigSaveClick = [&](ui::Control*) {
        ++saves;
        return true;
    };
    c("cbConfigSplitToDown").visible = false;
    // Visibility of the logging box tells full mode from simple mode.
    const auto full = [&] { return c("cbConfigLogging").visible; };
    // Checking: full mode at once and the question.
    box.click();
    EXPECT_TRUE(full());
    EXPECT_FLOAT_EQ(c("cbConfigShowCompressedView").y, 474);
    EXPECT_FLOAT_EQ(c("cbConfigDeactivateNewAutoPause").y, 512);
    EXPECT_FLOAT_EQ(c("cbConfigDeactivateLogging").y, 550);
    auto question = form->questions.takeQuestion();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->yes, 70);
    // No: back to simple.
    form->modalFollowUpNo = 70;
    form->processAnswerNo(nullptr);
    EXPECT_FALSE(box.isChecked());
    EXPECT_FALSE(full());
    EXPECT_FLOAT_EQ(c("cbConfigShowCompressedView").y, c("cbConfigVideoH265").y);
    EXPECT_FLOAT_EQ(c("cbConfigDeactivateNewAutoPause").y, 398);
    EXPECT_FLOAT_EQ(c("cbConfigDeactivateLogging").y, 436);
    // Unchecking: simple at once, no question.
    box.click();
    form->questions.takeQuestion();
    ASSERT_TRUE(box.isChecked());
    box.click();
    EXPECT_FALSE(full());
    EXPECT_FALSE(form->questions.takeQuestion());
    // At least one save happened during the mode changes.
    EXPECT_GT(saves, 0);
}

TEST_F(StartPage, ModeAtStartUpMarksNothing) {
    // With finishedFormActivated false, as at start-up, the mode change is expected to record no
    // config change.
    form->finishedFormActivated = false;
    form->configChanged.clear();
    form->settingsHelp.cbWizardActiveAllFunctionalitiesChange(nullptr);
    EXPECT_TRUE(form->configChanged.empty());
}

TEST_F(StartPage, LinksOpenAsOneArgumentAndLocalPictureLinksAreRefused) {
    {
        // The opener records its arguments; the whole link is expected as a single line, ending in
        // a newline.
        FakeXdgOpen opener;
        click("btWizardStrava");
        const auto args = opener.arguments();
        ASSERT_TRUE(args);
        EXPECT_EQ(*args, sp::linkAddress("club") + "\n");
    }
    struct Case {
        const char* link;
        bool web;
    };
    // isWebAddress is expected to accept http and https in any letter case, spaces included, and
    // to refuse file links, plain paths and script links.
    const Case cases[] = {{"https://pedalzon.example/a b", true}, {"HTTP://pedalzon.example", true},
                          {"file:///etc/passwd", false},          {"/home/x/start.html", false},
                          {"javascript:alert(1)", false}};
    for (const Case& k : cases) EXPECT_EQ(sp::isWebAddress(k.link), k.web) << k.link;
}

TEST_F(StartPage, LastWorkoutQuestionText) {
    // When course and workout names match, the second name is left out of the question.
    EXPECT_EQ(sp::lastWorkoutQuestion("Climb", "Climb"),
              "Do you want to continue the \"Real Route (GPX)\"-Workout\r\n\r\nClimb\r\n\r\nor do you want to open "
              "the workout from the start?");
    EXPECT_EQ(sp::lastWorkoutQuestion("Climb", "Intervals"),
              "Do you want to continue the \"Real Route (GPX)\"-Workout\r\n\r\nClimb\r\n\r\nor do you want to open "
              "the workout\r\n\r\nIntervals\r\n\r\nfrom the start?");
}

TEST_F(StartPage, AltOnlySwitchesToFullScreen) {
    // With Alt held, the free-training button is expected only to switch to full screen, opening
    // nothing and logging no WizardOpen line.
    ui::App::instance().setKeyboardModifiers(ui::AltKey);
    testsupport::LogCapture capture;
    click("btWizardOpenFreeTraining");
    // Modifiers are cleared before the checks so Alt does not stay held for later tests.
    ui::App::instance().setKeyboardModifiers(0);
    EXPECT_EQ(form->windowState, ui::WindowState::FullScreen);
    EXPECT_FALSE(capture.contains("WizardOpen"));
    EXPECT_FALSE(form->workoutLibrary.exercise);
}

TEST_F(StartPage, LastWorkoutDuringARunShowsTheTrainingPage) {
    int item = 0;
    // Records the menu item ID; during a run the Last Workout button is expected to send ID 8002
    // instead of opening anything.
    form->settingsHelp.menuItemClickForTransId = [&](int id, bool) { item = id; };
    ASSERT_NE(form->workoutRun.c.btStop, nullptr);
    form->workoutRun.c.btStop->enabled = true;
    testsupport::LogCapture capture;
    click("btWizardOpenLast");
    EXPECT_EQ(item, 8002);
    EXPECT_FALSE(capture.contains("WizardOpen"));
}

// A warm-up of 60 s, then a course part of two 60 s legs.
const char* const kCourseWorkout = R"(<?xml version="1.0" ?>
<Pedalzon>
  <PedalzonExercise>
    <name>Climb Plan</name>
    <code>cp01</code>
    <version>6</version>
    <sportType>Road</sportType>
    <ratioExercise>true</ratioExercise>
    <sequence>
      <name>Warm up</name>
      <loops>1</loops>
      <leg><level>S</level><levelRatio>50</levelRatio><duration>01:00</duration></leg>
    </sequence>
    <sequence>
      <name>Climb</name>
      <loops>1</loops>
      <gpxData>COURSE</gpxData>
      <gpxOffset>0</gpxOffset>
      <leg><level>M</level><levelRatio>70</levelRatio><duration>01:00</duration></leg>
      <leg><level>L</level><levelRatio>90</levelRatio><duration>01:00</duration></leg>
    </sequence>
  </PedalzonExercise>
</Pedalzon>
)";

class LastWorkout : public StartPage {
protected:
    // Copies the test course into the rides folder, writes the workout pointing at it, then writes
    // a copy without the warm-up.
    void SetUp() override {
        StartPage::SetUp();
        const std::string course = ridesFolder.dir() + "climb.gpx";
        std::filesystem::copy_file(std::string(PEDALZON_TEST_DATA) + "/courses/climb.gpx", course);
        std::string text = kCourseWorkout;
        // 6 is the length of "COURSE", so the marker is replaced by the copied course's path.
        text.replace(text.find("COURSE"), 6, course);
        workoutFile = ridesFolder.write("climb-plan.pdzx", text);
        // The same without the warm-up: the course is the first sequence.
        const std::size_t warmUp = text.find("    <sequence>");
        // The second search starts one past the first sequence tag, so the erase runs from the
        // first sequence up to the second and removes the warm-up.
        text.erase(warmUp, text.find("    <sequence>", warmUp + 1) - warmUp);
        courseFirstFile = ridesFolder.write("climb-only.pdzx", text);
    }
    // Path of the workout with the warm-up first and the course second.
    std::string workoutFile;
    std::string courseFirstFile;
};

TEST(StartPageCourse, ASecondsOnALegEndGoOnInTheNextLeg) {
    struct Case {
        double seconds;
        int leg;
        double rest;
    };
    // Legs of 60 and 60 s: 0 s lies in leg 0 with 60 left, 59.5 leaves 0.5, exactly 60 starts leg
    // 1 with a full 60, 90 leaves 30, and 120, the course end, gives -1 with the rest left
    // unchecked.
    const Case cases[] = {{0, 0, 60}, {59.5, 0, 0.5}, {60, 1, 60}, {90, 1, 30}, {120, -1, 0}};
    for (const Case& k : cases) {
        double rest = 0;
        EXPECT_EQ(sp::legAtCourseSeconds({60, 60}, k.seconds, rest), k.leg) << k.seconds;
        if (k.leg >= 0) EXPECT_DOUBLE_EQ(rest, k.rest) << k.seconds;
    }
}

TEST_F(LastWorkout, TheStoredCoursePositionSetsTheLegAndTheStartMark) {
    // A first open at course point 0 loads the course so the test can read its point list.
    form->configList.storeStringValue("GPXWorkout", courseFirstFile);
    form->configList.storeIntValue("GPXWorkoutSeq", 0);
    form->configList.storeIntValue("GPXWorkoutGPX", 0);
    form->settingsHelp.openLastExercise(true);
    WorkoutRun& run = form->workoutRun;
    ASSERT_TRUE(run.curSeq && run.curSeq->gpxList);
    // The course points up to the first past 60 s: the position lies in the second leg.
    int points = 0;
    double seconds = 0;
    while (points < run.curSeq->gpxList->count() && seconds <= 60) seconds += run.curSeq->gpxList->items(points++)->sec;
    ASSERT_GT(seconds, 60);
    ASSERT_LT(seconds, 120);
    // Storing that point count makes the next open resume at that course position.
    form->configList.storeIntValue("GPXWorkoutGPX", points);
    form->workoutRun.exerciseDurationGonePlanned = 0;
    form->settingsHelp.openLastExercise(true);
    ASSERT_TRUE(form->workoutLibrary.exercise);
    ASSERT_EQ(run.curSeqNr, 0);
    EXPECT_EQ(run.curLegNr, 1);
    // For example, 61.5 s would leave 58.5 s of leg 1 and 1.5 s gone in it.
    EXPECT_NEAR(run.legDurationRest, 120 - seconds, 1e-9);
    EXPECT_NEAR(run.legDurationGone, seconds - 60, 1e-9);
    // The course offset is the position in whole seconds, rounded to the nearest.
    EXPECT_EQ(run.curSeq->gpxOffset, static_cast<int>(std::lround(seconds)));
    EXPECT_TRUE(run.inSkipSeq);
    EXPECT_DOUBLE_EQ(run.skipCurGPXTime, run.exerciseDurationGonePlanned);
    // The start mark counts the time gone twice.
    EXPECT_DOUBLE_EQ(run.exerciseDoneStart, 2 * run.exerciseDurationGonePlanned);
}

TEST_F(LastWorkout, AStoredCourseBehindAWarmUpAddsTheWarmUp) {
    form->configList.storeStringValue("GPXWorkout", workoutFile);
    // Sequence 1 is the course behind the 60 s warm-up, so the warm-up's 60 s count as gone and
    // the start mark, twice that, is 120.
    form->configList.storeIntValue("GPXWorkoutSeq", 1);
    form->configList.storeIntValue("GPXWorkoutGPX", 0);
    form->workoutRun.exerciseDurationGonePlanned = 0;
    form->settingsHelp.openLastExercise(true);
    WorkoutRun& run = form->workoutRun;
    ASSERT_TRUE(form->workoutLibrary.exercise);
    EXPECT_DOUBLE_EQ(run.exerciseDurationGonePlanned, 60);
    EXPECT_DOUBLE_EQ(run.exerciseDoneStart, 120);
}

TEST_F(LastWorkout, TheButtonChoosesBetweenCourseAndWorkout) {
    struct Case {
        const char* what;
        bool course;       // "GPXWorkout" names an existing file
        bool exercise;     // "ExerciseFile" set
        bool readable;     // the exercise file reads
        int question;      // 104 or 0
        bool opened;
        bool error2321;
    };
    // A file whose text is no workout makes the unreadable case fail to open.
    const std::string broken = ridesFolder.write("broken.pdzx", "not a workout");
    const Case cases[] = {
        {"both: the question", true, true, true, 104, false, false},
        {"course file gone: the workout", false, true, true, 0, true, false},
        {"only the course", true, false, true, 0, true, false},
        {"unreadable workout", false, true, false, 0, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        form->workoutLibrary.freeExercise();
        form->questions.takeQuestion();
        form->questions.takeInfo();
        // A missing course is named by a path in the rides folder that is never written.
        form->configList.storeStringValue("GPXWorkout", k.course ? workoutFile : ridesFolder.dir() + "gone.pdzx");
        form->configList.storeStringValue("GPXWorkoutName", "Climb Plan");
        form->configList.storeStringValue("ExerciseName", "Climb Plan");
        form->configList.storeStringValue("ExerciseFile", !k.exercise ? "" : k.readable ? workoutFile : broken);
        click("btWizardOpenLast");
        const auto question = form->questions.takeQuestion();
        EXPECT_EQ(question ? question->yes : 0, k.question);
        if (question) {
            EXPECT_NE(question->text.find("\r\n\r\nClimb Plan\r\n\r\nor do you want to open the workout from"),
                      std::string::npos);
        }
        EXPECT_EQ(form->workoutLibrary.exercise != nullptr, k.opened);
        const auto info = form->questions.takeInfo();
        // The unreadable workout is expected to produce information starting with "Last exercise
        // not available"; the other cases show none.
        EXPECT_EQ(info && info->text.rfind("Last exercise not available", 0) == 0, k.error2321);
    }
}

}  // namespace
