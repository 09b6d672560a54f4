// The event panel against a recording host: pass-code entry, the lists it shows (events,
// roles, runs, athletes), its size for many lanes, the lane's wait and the next-run answers.

#include "forms/EventForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/MyLog.h"
#include "ui/App.h"
#include "BuildPaths.h"

namespace {

// The form layout comes from the application's resources folder, not from test data.
const std::string kForm = std::string(PEDALZON_TEST_DATA) + "/../../resources/forms/FEvent.json";

// Records each call the form makes: lookups, opens, sessions and runs as strings, the rest as
// counters. The tests steer the form through canned answers: runAnswer, loaded, downloading and
// choose. polls is atomic because the lane wait calls getNextRunID from its own thread.
class Host : public TEventFHost {
public:
    void getCloudRaceEvents(const std::string& p) override { lookups.push_back(p); }
    std::unique_ptr<TRaceEvent> openCloudRaceEvent(const std::string& id) override {
        // The role is read at open time, so each entry shows the role setEventTmp stored before
        // it; -1 means none stored yet.
        opened.push_back(id + "/" + std::to_string(role));
        // Returns an empty event; the tests assign seededEvent to the form themselves.
        return std::make_unique<TRaceEvent>();
    }
    void setEventTmp(int r, bool refresh, TDateTime) override {
        role = r;
        fromRefresh = refresh;
    }
    int eventTmpRole() const override { return role; }
    bool eventTmpFromRefresh() const override { return fromRefresh; }
    void getNextRunID() override { ++polls; }
    void resetNextRaceID(std::int64_t id) override { resets.push_back(id); }
    void preparePrepareRace() override { ++prepared; }
    void refreshStartPage() override {}
    void eventRidingScreen() override {}
    void showHourglass() override {}
    void hideHourglass() override {}
    void displayBackground() override {}
    void hideBackground() override { backgroundHidden = true; }
    float backgroundWidth() const override { return 1280; }
    float backgroundHeight() const override { return 800; }
    void saveActiveEventInfo(const std::string& info) override { saved = info; }
    void setWizardEventCaption(const std::string& c) override { wizardCaption = c; }
    void showWizardEventButtons() override {}
    void organizerChosen() override { ++organizer; }
    void hidePlayPanel() override {}
    void createRaceSession(const std::string& code) override { sessions.push_back(code); }
    std::string openRaceRun(const std::string& code) override {
        runs.push_back(code);
        return runAnswer;
    }
    bool inEventDownloadFiles() const override { return downloading; }
    void setDoDisplayRaceBackground() override { doDisplay = true; }
    std::string loadedExerciseCode() const override { return loaded; }
    void displayRaceBackground() override { ++raceViews; }
    void backToStartPage() override { ++startPage; }
    void organizerPlayOff() override {}
    void leaveEvent() override { ++left; }
    ui::BitmapPtr chooseBitmap() override { return choose; }
    void eventStateChanged() override {}

    std::vector<std::string> lookups, opened, sessions, runs;
    std::vector<std::int64_t> resets;
    std::atomic<int> polls{0};
    int role = -1, prepared = 0, organizer = 0, raceViews = 0, startPage = 0, left = 0;
    bool fromRefresh = false, downloading = false, doDisplay = false, backgroundHidden = false;
    std::string saved, wizardCaption, runAnswer, loaded;
    // A 4x4 bitmap used only for identity: tests compare cell bitmaps against this pointer.
    ui::BitmapPtr choose = std::make_shared<ui::Bitmap>(4, 4, 0xFF00FF00);
};

// Event 12 with two runs: run 31 (mixed) with lanes 1, 2 and 4 of 6, run 32 without athletes.
std::unique_ptr<TRaceEvent> seededEvent(int lanes = 6) {
    auto ev = std::make_unique<TRaceEvent>();
    ev->id = 12;
    ev->eventName = "Lake Sprint";
    ev->eventDate = "2026-06-01";
    ev->maxLanes = lanes;
    ev->lastRefresh = "2026-06-01 08:00:00";
    ev->raceCategoryList = {};
    ev->raceCategoryList.push_back({1, "Men"});
    ev->raceCategoryList.push_back({2, "Women"});
    ev->raceRunList.push_back({31, 0, 0, "Heat 1", "k500", "09:00"});
    ev->raceRunList.push_back({32, 1, 0, "Final", "k500", "11:00"});
    ev->raceAthleteList.push_back({101, 31, 1, 1, "Tom", "Berg", "KC Nord", "M", "7", "80", ""});
    ev->raceAthleteList.push_back({102, 31, 2, 2, "", "Lind", "", "F", "", "61", ""});
    ev->raceAthleteList.push_back({103, 31, 2, 4, "Ana", "", "", "F", "9", "", ""});
    // Called after all athletes are added, so each of them is linked to the event's runs.
    ev->linkAthletes();
    return ev;
}

class EventForm : public ::testing::Test {
protected:
    // Resets the App singleton and loads the form. It sets a 20 ms lane poll interval so the wait
    // test sees polls quickly, and lays the form out for a 1280x800 background.
    void SetUp() override {
        ui::App::instance().reset();
        form = std::make_unique<TEventF>(kForm);
        form->init(&host);
        form->laneWaitIntervalMs = 20;
        form->translation(1280, 800);
        form->reset();
    }
    void TearDown() override {
        form.reset();
        ui::App::instance().runPending();
    }
    // Opens the seeded event as the host's role asks.
    void openSeeded(int role, int lanes = 6) {
        host.role = role;
        form->openEvent("12", role, false);
        // openEvent asked the host, whose empty event is replaced here by the seeded one before
        // step 2 builds the lists.
        form->raceEvent = seededEvent(lanes);
        form->openEventStep2();
    }
    std::string info() const { return form->lEventInfo->text; }
    // Collects column c from row 1 down, leaving out row 0.
    std::vector<std::string> column(int c) const {
        std::vector<std::string> out;
        for (int r = 1; r < form->sgEvent->rowCount(); ++r) out.push_back(form->sgEvent->cellText(c, r));
        return out;
    }
    Host host;
    std::unique_ptr<TEventF> form;
};

// A key is rejected when the form clears ch. Enter trims the text and looks it up, disabling Open
// until the answer comes. A blank code shows a prompt and makes no lookup.
TEST_F(EventForm, PassCodeTakesOnlyItsCharactersAndEnterLooksItUp) {
    struct Case {
        char32_t ch;
        bool kept;
    };
    // The kept § and [ next to the rejected ä and / show that the filter is not plain letters and
    // digits.
    for (const Case c : {Case{U'K', true}, Case{U'5', true}, Case{U'§', true}, Case{U'[', true}, Case{U'ä', false},
                         Case{U'/', false}, Case{U'_', false}, Case{U'"', false}}) {
        std::uint16_t key = 0;
        char32_t ch = c.ch;
        form->eEventPassCodeKeyDown(key, ch);
        EXPECT_EQ(ch != 0, c.kept) << static_cast<std::uint32_t>(c.ch);
    }
    form->eEventPassCode->setText("  K500PASS ");
    std::uint16_t enter = 13;
    char32_t none = 0;
    form->eEventPassCodeKeyDown(enter, none);
    EXPECT_EQ(host.lookups, (std::vector<std::string>{"K500PASS"}));
    EXPECT_FALSE(form->btEventOpen->enabled);  // until the answer comes

    form->eEventPassCode->setText("   ");
    form->btEventOpenClick();
    EXPECT_EQ(info(), "Please input a Passcode.");
    EXPECT_TRUE(form->btEventOpen->enabled);
    EXPECT_EQ(host.lookups.size(), 1u);
}

// A null answer means the list could not be read and an empty list means no match. A single
// id|name|date|lanes entry opens that event at once with role -1. Two or more fill the EVENT grid,
// with the id column hidden and a choose image in column 4.
TEST_F(EventForm, LookupAnswersShowAnErrorOpenTheEventOrListTheEvents) {
    form->displayEventQueryResult(nullptr);
    EXPECT_EQ(info(), "Can´t open event-list.");
    const std::vector<std::string> none;
    form->displayEventQueryResult(&none);
    EXPECT_EQ(info(), "Can´t find an event for this pass-code.");
    EXPECT_TRUE(host.opened.empty());

    const std::vector<std::string> one{"12|Lake Sprint|2026-06-01|6"};
    form->displayEventQueryResult(&one);
    EXPECT_EQ(host.opened, (std::vector<std::string>{"12/-1"}));
    EXPECT_EQ(form->eventID, 12);

    const std::vector<std::string> two{"12|Lake Sprint|2026-06-01|6", "14|Lake Sprint B|2026-06-02|8"};
    form->displayEventQueryResult(&two);
    ui::Grid& g = *form->sgEvent;
    EXPECT_EQ(g.tagString, "EVENT");
    EXPECT_TRUE(g.visible);
    ASSERT_EQ(g.rowCount(), 3);
    EXPECT_EQ(g.columnWidth(3), 0);  // the id column is hidden
    EXPECT_EQ(column(0), (std::vector<std::string>{"Lake Sprint", "Lake Sprint B"}));
    EXPECT_EQ(column(2), (std::vector<std::string>{"6", "8"}));
    EXPECT_EQ(g.cell(4, 2).bitmap, host.choose);
    // Clicking column 4 of row 2 opens the second entry, event 14.
    form->sgEventCellClick(4, 2);
    EXPECT_EQ(host.opened.back(), "14/-1");
    EXPECT_FALSE(form->btEventOpen->enabled);  // while the event is read
    EXPECT_TRUE(form->sgEvent->enabled);
}

// With role -1 the grid lists Organizer and then one row per lane, so row r picks lane r-1 (row 4
// is Lane 3). Picking a lane stores "event-lane" through saveActiveEventInfo, shows the wait
// message and starts polling for the next run.
TEST_F(EventForm, RolesAreListedAndAChosenLaneIsStoredAndWaits) {
    openSeeded(-1);
    ui::Grid& g = *form->sgEvent;
    EXPECT_EQ(g.tagString, "ROLE");
    EXPECT_EQ(info(), "Lake Sprint(2026-06-01) with 6 lanes.");
    EXPECT_EQ(column(0), (std::vector<std::string>{"Organizer", "Lane 1", "Lane 2", "Lane 3", "Lane 4", "Lane 5",
                                                   "Lane 6"}));
    EXPECT_FALSE(form->btEventOpen->visible);
    EXPECT_EQ(form->rEvent->height, 615);  // ten lanes or fewer keep the panel's size

    form->sgEventCellClick(1, 4);  // Lane 3
    EXPECT_EQ(form->myRole, 3);
    EXPECT_FALSE(form->isOrganizer);
    EXPECT_EQ(host.saved, "12-3");
    EXPECT_EQ(info(), "Lane 3: Lake Sprint(2026-06-01)");
    EXPECT_EQ(host.wizardCaption, "Enter Event\r\n(Lane 3)");
    EXPECT_EQ(g.tagString, "SHOWRUNS");
    EXPECT_EQ(g.cellText(0, 0), "Wait for next race!");
    EXPECT_EQ(form->btEventOpen->tagString, "LEAVE");
    // A lane is offered no run to choose.
    EXPECT_EQ(g.cell(4, 1).bitmap, nullptr);
    EXPECT_TRUE(form->laneWaitThreadIsRunning);
    // Waits up to about a second (200 x 5 ms) for the wait thread to ask twice.
    for (int i = 0; i < 200 && host.polls < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(host.polls.load(), 2);

    // Back while waiting returns to the start page and stops the wait.
    form->btEventBackClick();
    EXPECT_EQ(host.startPage, 1);
    EXPECT_FALSE(form->laneWaitThreadIsRunning);
    // Leaving is the lane's main button.
    form->btEventOpenClick();
    EXPECT_EQ(host.left, 1);
}

// Up to ten lanes the panel keeps its height of 615; above ten it depends on the background
// height. The grid fills the panel down to a bottom margin of 8, or 15 above ten lanes. There are
// lanes + 2 rows: row 0 and Organizer.
TEST_F(EventForm, ElevenLanesFitThePanelToTheHeight) {
    struct Case {
        int lanes;
        float background, height;
    };
    for (const Case c : {Case{10, 800, 615}, Case{11, 800, 760}, Case{11, 1080, 820}, Case{16, 700, 660}}) {
        SCOPED_TRACE(c.lanes);
        // A fresh form for each case, so no layout from an earlier case carries over.
        form.reset();
        form = std::make_unique<TEventF>(kForm);
        form->init(&host);
        form->translation(1280, c.background);
        openSeeded(-1, c.lanes);
        EXPECT_EQ(form->rEvent->height, c.height);
        EXPECT_EQ(form->sgEvent->height, c.height - form->sgEvent->y - (c.lanes > 10 ? 15 : 8));
        EXPECT_EQ(form->sgEvent->rowCount(), c.lanes + 2);
    }
}

// Role 0 is the organizer: the host is told once and the race is prepared. The run list shows name
// (code), category and athlete count, and only runs with athletes get a choose image. In this
// state Open is RESET, which passes the event id to resetNextRaceID.
TEST_F(EventForm, OrganizerChoosesARunAndSeesItsAthletes) {
    openSeeded(0);
    ui::Grid& g = *form->sgEvent;
    EXPECT_TRUE(form->isOrganizer);
    EXPECT_EQ(host.organizer, 1);
    EXPECT_EQ(host.prepared, 1);
    EXPECT_EQ(g.tagString, "SELECTRUN");
    EXPECT_EQ(column(0), (std::vector<std::string>{"Heat 1 (k500)", "Final (k500)"}));
    // Run 31 is mixed and shows no category; run 32 shows its category name.
    EXPECT_EQ(column(2), (std::vector<std::string>{"", "Men"}));
    EXPECT_EQ(column(3), (std::vector<std::string>{"3", "0"}));
    EXPECT_EQ(g.cell(4, 1).bitmap, host.choose);
    EXPECT_EQ(g.cell(4, 2).bitmap, nullptr);  // no athletes: no choose image
    EXPECT_EQ(form->btEventOpen->tagString, "RESET");
    EXPECT_TRUE(form->btEventReload->visible);

    form->btEventOpenClick();
    EXPECT_EQ(host.resets, (std::vector<std::int64_t>{12}));

    // The race code is "RACE-" plus the chosen run's id.
    form->sgEventCellClick(4, 1);
    EXPECT_EQ(g.tagString, "ATHLETES");
    EXPECT_EQ(form->eventRaceCode, "RACE-31");
    // Names read "Last, First (number)", leaving out whatever parts are empty. Column 3 holds each
    // athlete's category and column 5 their lane.
    EXPECT_EQ(column(0), (std::vector<std::string>{"Berg, Tom (7)", "Lind", "Ana (9)"}));
    EXPECT_EQ(column(3), (std::vector<std::string>{"Men", "Women", "Women"}));
    EXPECT_EQ(column(5), (std::vector<std::string>{"1", "2", "4"}));
    // The category column fills the grid's width.
    float widths = 0;
    for (int c = 0; c < 6; ++c) widths += g.columnWidth(c);
    // The widths add up to the larger of 740 and the grid width; column 3 takes the rest but never
    // less than 80.
    EXPECT_FLOAT_EQ(widths, std::max(740.0f, g.width));
    EXPECT_GE(g.columnWidth(3), 80);
    EXPECT_EQ(form->btEventOpen->tagString, "RACE");
    EXPECT_EQ(form->btEventOpen->text, "Prepare Race");
    // True only for lanes that an athlete of the chosen run is on: lanes 1, 2 and 4.
    EXPECT_TRUE(form->myRunHasLane(4));
    EXPECT_FALSE(form->myRunHasLane(3));

    // Prepare Race asks the host for a session under the race code and disables Open until an
    // error or success comes back.
    form->btEventOpenClick();
    EXPECT_EQ(host.sessions, (std::vector<std::string>{"RACE-31"}));
    EXPECT_FALSE(form->btEventOpen->enabled);
    form->displayCreateSessionError("code taken");
    EXPECT_EQ(info(), "Can´t prepare race: code taken");
    EXPECT_TRUE(form->btEventOpen->enabled);

    // prepareRace(false) is the failure path. prepareRace(true) passes the loaded workout code to
    // openRaceRun and shows the race view.
    form->prepareRace(false);
    EXPECT_EQ(info(), "Can´t prepare race.³");
    host.loaded = "k500";
    form->prepareRace(true);
    EXPECT_TRUE(form->closedYet);
    EXPECT_EQ(host.runs, (std::vector<std::string>{"k500"}));
    EXPECT_EQ(host.raceViews, 1);
    EXPECT_TRUE(host.backgroundHidden);

    // Back on the athletes returns to the run list.
    form->btEventBackClick();
    EXPECT_EQ(g.tagString, "SELECTRUN");
}

// Role 2 waits on lane 2 for answers shaped "id|refresh time". An id of 0 or a negative id without
// a time, text without a number, and an answer without a pipe all leave the info unchanged. A
// negative id with a time shows its error code, and an id that is not one of the event's runs is
// shown as unknown. None of these stops the wait.
TEST_F(EventForm, NextRunAnswersOfTheWaitingLane) {
    openSeeded(2);
    ASSERT_TRUE(form->laneWaitThreadIsRunning);
    const std::string waiting = info();
    struct Case {
        const char* answer;
        std::string info;  // empty: unchanged
    };
    const Case cases[] = {
        {"0|", ""},
        {"-99|", ""},
        {"abc", ""},
        {"7", ""},
        {"-3|2026-06-01 07:00:00", "Can´t request next run.(-3)"},
        {"77|", "Can´t request next run.(ID: 77)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        form->lEventInfo->setText(waiting);
        form->processNextRunIDResponse(c.answer);
        ui::App::instance().runPending();
        EXPECT_EQ(info(), c.info.empty() ? waiting : c.info);
        EXPECT_TRUE(form->laneWaitThreadIsRunning);
        EXPECT_TRUE(host.runs.empty());
    }
    // The run arrives: the lane takes it up and stops waiting.
    host.loaded = "k500";
    // Run 31 sits at index 0 of the run list, so myRun is 0. The host's loaded code matches the
    // run's k500, so openRaceRun gets it.
    form->processNextRunIDResponse("31|2026-06-01 07:00:00");
    ui::App::instance().runPending();
    EXPECT_TRUE(form->closedYet);
    EXPECT_FALSE(form->laneWaitThreadIsRunning);
    EXPECT_EQ(form->myRunID, 31);
    EXPECT_EQ(form->myRun, 0);
    EXPECT_EQ(form->eventRaceCode, "RACE-31");
    EXPECT_EQ(host.runs, (std::vector<std::string>{"k500"}));
    EXPECT_EQ(host.raceViews, 0);  // the lane's view follows joining the session

    // A workout still downloading waits for the view; a missing one is reported.
    host.downloading = true;
    // closedYet is cleared so the form takes up a run again after having taken one.
    form->closedYet = false;
    form->laneWaitTimer();
    form->processNextRunIDResponse("32|");
    ui::App::instance().runPending();
    EXPECT_TRUE(host.doDisplay);
    EXPECT_EQ(info(), "Wait for the download of the race.");
    host.downloading = false;
    host.loaded = "other";
    form->laneWaitTimer();
    form->processNextRunIDResponse("31|");
    ui::App::instance().runPending();
    // The host's loaded code differs from the run's k500, so the workout is reported as not found.
    EXPECT_EQ(info(), "Can´t find workout (k500)");
    host.runAnswer = "no profile";
    form->laneWaitTimer();
    form->processNextRunIDResponse("31|");
    ui::App::instance().runPending();
    // A non-empty answer from openRaceRun is shown as the info text.
    EXPECT_EQ(info(), "no profile");
}

// Id 0 with a new refresh time reopens the event in the lane's role 2, stops the wait and keeps
// the time in nextRunStr; a repeat of the same time is ignored.
TEST_F(EventForm, ALaterRefreshOfTheOrganizerReadsTheEventAgainInTheSameRole) {
    openSeeded(2);
    host.opened.clear();
    form->processNextRunIDResponse("0|2026-06-01 08:30:00");
    ui::App::instance().runPending();
    EXPECT_EQ(host.opened, (std::vector<std::string>{"12/2"}));
    EXPECT_FALSE(form->laneWaitThreadIsRunning);
    EXPECT_EQ(form->nextRunStr, "2026-06-01 08:30:00");
    // Read again, the lane shows the refresh time and waits again.
    form->raceEvent = seededEvent();
    form->raceEvent->lastRefresh = "2026-06-01 08:30:00";
    form->openEventStep2();
    EXPECT_EQ(info(), "Lane 2: Lake Sprint(2026-06-01), refreshed: 08:30:00");
    EXPECT_TRUE(form->laneWaitThreadIsRunning);
    // The same refresh time again changes nothing.
    host.opened.clear();
    form->processNextRunIDResponse("0|2026-06-01 08:30:00");
    ui::App::instance().runPending();
    EXPECT_TRUE(host.opened.empty());
}

// errorOpenEventStep2 names the part that failed and enables Open again; step 2 without an event
// shows the general message.
TEST_F(EventForm, ReadErrorsNameTheirPart) {
    form->openEvent("12", -1, false);
    EXPECT_FALSE(form->btEventOpen->enabled);
    form->errorOpenEventStep2("categories");
    EXPECT_EQ(info(), "Can't read event details: categories");
    EXPECT_TRUE(form->btEventOpen->enabled);
    form->raceEvent.reset();
    form->openEventStep2();
    EXPECT_EQ(info(), "Can't read event details");
}

}  // namespace
