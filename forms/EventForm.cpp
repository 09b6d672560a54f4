/*
 * Runs the event screen: the user types a passcode, the host looks up cloud events, and the form
 * then walks through choosing an event, a role and a run. Two tag strings hold the screen's state.
 * btEventOpen's tag picks what the button does (OPEN, RESET, LEAVE, RACE), and sgEvent's tag picks
 * what the grid shows and how clicks on it act (EVENT, ROLE, SELECTRUN, SHOWRUNS, ATHLETES).
 * Opening is split in two: openEvent asks the host, then openEventStep2 or errorOpenEventStep2
 * finishes the work. For a lane role, a background thread polls the host for the next run, and
 * processNextRunIDResponse handles each answer on the UI thread. Shared state such as raceEvent,
 * myRole, myRunID and eventRaceCode is only changed on the UI thread, while the polling flag is
 * guarded by waitMutex_.
 */
#include "forms/EventForm.h"

#include <algorithm>
#include <charconv>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "ui/App.h"
#include "ui/FormLoader.h"

namespace {

// Key code that eEventPassCodeKeyDown treats as Enter; it triggers the same action as clicking the
// open button.
constexpr std::uint16_t kEnter = 13;
// Colours for the grid: white text, and header and body fills that alternate between the dark and
// light shades.
constexpr ui::Color kWhite = 0xFFFFFFFF;
constexpr ui::Color kDark = 0xFF272727;
constexpr ui::Color kLight = 0xFF343638;

// Strips blanks, tabs, CR and LF from both ends; a text that is all whitespace gives an empty
// string, e.g. "  ab \n" gives "ab".
std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Succeeds only when the whole text is a decimal integer that fits in 64 bits. Empty text, "12x",
// " 12" and out-of-range values all fail, and v must not be trusted after a failure.
bool parseInt(const std::string& s, std::int64_t& v) {
    const char* b = s.data();
    const char* e = b + s.size();
    const auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e && b != e;
}

// Trims first, and any unreadable text becomes 0: " 42 " gives 42, "abc" gives 0.
std::int64_t toInt(const std::string& s) {
    std::int64_t v = 0;
    return parseInt(trimmed(s), v) ? v : 0;
}

// Keeps empty fields and always returns at least one element: "a||b" gives {"a","","b"} and ""
// gives {""}, so front() is always valid.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const auto p = s.find(sep, start);
        out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) return out;
        start = p + 1;
    }
}

// Characters from the 12th on (the time of a "YYYY-MM-DD hh:mm:ss" text).
std::string fromTwelfth(const std::string& s) { return s.size() > 11 ? s.substr(11) : std::string(); }

// Controls looked up from the form file may be null; these helpers simply skip a missing control.
void setShown(ui::Control* c, bool on) {
    if (c) c->visible = on;
}
void enable(ui::Control* c, bool on) {
    if (c) c->enabled = on;
}

}  // namespace

// Binds the named children from the loaded layout and hooks up handlers only for those that were
// found. FormCreate runs last so the initial state is set after everything is bound.
TEventF::TEventF(const std::string& formFile) : ui::Form("TEventF") {
    ui::FormLoader::loadInto(*this, formFile);
    rEvent = findChildAs<ui::Rectangle>("rEvent");
    lEventPassCode = findChildAs<ui::TextControl>("lEventPassCode");
    eEventPassCode = findChildAs<ui::Edit>("eEventPassCode");
    btEventOpen = findChildAs<ui::Button>("btEventOpen");
    btEventBack = findChildAs<ui::Button>("btEventBack");
    btEventReload = findChildAs<ui::Button>("btEventReload");
    lEventInfo = findChildAs<ui::TextControl>("lEventInfo");
    sgEvent = findChildAs<ui::Grid>("sgEvent");
    if (eEventPassCode)
        eEventPassCode->onKeyDown = [this](ui::Control*, std::uint16_t& key, char32_t& ch, ui::ShiftState) {
            eEventPassCodeKeyDown(key, ch);
        };
    if (btEventOpen) btEventOpen->onClick = [this](ui::Control*) { btEventOpenClick(); };
    if (btEventBack) btEventBack->onClick = [this](ui::Control*) { btEventBackClick(); };
    if (btEventReload) btEventReload->onClick = [this](ui::Control*) { btEventReloadClick(); };
    if (sgEvent) {
        sgEvent->onCellClick = [this](ui::Grid*, int col, int row) { sgEventCellClick(col, row); };
        styleGrid();
    }
    FormCreate();
}

// Stops and joins the polling thread so it never calls mainForm after the form is gone. Answers
// already queued by processNextRunIDResponse test their weak pointer, which expires when alive_ is
// destroyed along with the form.
TEventF::~TEventF() {
    *alive_ = false;
    stopLaneWait();
    if (laneWaitThread_.joinable()) laneWaitThread_.join();
}

// Most handlers dereference mainForm without checking it, so init must be called before the user
// can interact with the form.
void TEventF::init(TEventFHost* host) { mainForm = host; }

// myRole starts at -99, which is neither 0 (organizer) nor a lane number.
void TEventF::FormCreate() {
    closedYet = false;
    setShown(rEvent, false);
    if (lEventInfo) lEventInfo->setText("");
    setShown(sgEvent, false);
    laneWaitThreadIsRunning = false;
    setShown(btEventReload, false);
    myRole = -99;
}

// Each cell gets font size 16 unless it has its own size (the athlete grid's lane column uses 20).
// Header rows get a gradient; body rows alternate by parity, so row 1 is dark and row 2 is light.
void TEventF::styleGrid() {
    sgEvent->fixedCols = 0;
    sgEvent->fixedRows = 1;
    sgEvent->defaultRowHeight = 40;
    sgEvent->background = ui::Fill{ui::BrushKind::Solid, kDark, kDark, false};
    sgEvent->onGetCellLayout = [](ui::Grid* g, int col, int row, ui::CellLayout& l, unsigned) {
        if (const ui::GridCell* c = g->cellIf(col, row); !c || !c->style.fontSize) l.font.size = 16;
        l.stroke.kind = ui::BrushKind::None;
        l.stroke.thickness = 0;
        l.fontColor = kWhite;
        if (row < g->fixedRows)
            l.fill = ui::Fill{ui::BrushKind::Gradient, kLight, kDark, false};
        else
            l.fill = ui::Fill{ui::BrushKind::Solid, row % 2 ? kDark : kLight, kWhite, false};
    };
    sgEvent->textInset = 8;
}

// Centres the event panel in the given area and keeps the height for myResize.
void TEventF::translation(float xwidth, float xheight) {
    if (rEvent) {
        rEvent->setPosition((xwidth - rEvent->width) / 2, (xheight - rEvent->height) / 2);
        rEvent->visible = true;
        rEvent->bringToFront();
    }
    if (btEventBack) btEventBack->setText(::translation::get(2718, "Back"));
    maxHeight = xheight;
}

// Only events with more than 10 lanes are resized, since their role list is long. Height is the
// area minus 40, capped at 820: an area of 700 gives 660 with y = 20. The grid fills the rest,
// less a 15 margin.
void TEventF::myResize() {
    if (!raceEvent || raceEvent->maxLanes <= 10 || !rEvent) return;
    rEvent->height = std::min(maxHeight - 40, 820.0f);
    rEvent->y = (maxHeight - rEvent->height) / 2;
    if (sgEvent) sgEvent->height = rEvent->height - sgEvent->y - 15;
}

void TEventF::setInfo(const std::string& text) {
    if (lEventInfo) lEventInfo->setText(text);
}

void TEventF::enableButtons(bool on) {
    enable(btEventOpen, on);
    enable(btEventBack, on);
    enable(btEventReload, on);
}

// Returns to passcode entry: the button goes back to OPEN, the grid mode is cleared, the event is
// dropped, and the host is told the state changed.
void TEventF::reset() {
    if (btEventOpen) {
        btEventOpen->tagString = "OPEN";
        btEventOpen->setStyleLookup("ButtonCStyle_Pink");
        btEventOpen->setText(::translation::get(1027, "Öffnen"));
        btEventOpen->visible = true;
    }
    setShown(lEventPassCode, true);
    setShown(eEventPassCode, true);
    if (eEventPassCode) eEventPassCode->setText("");
    setShown(sgEvent, false);
    setShown(btEventReload, false);
    if (sgEvent) sgEvent->tagString.clear();
    setInfo("");
    raceEvent.reset();
    if (mainForm) mainForm->eventStateChanged();
}

// Characters accepted in a passcode; anything outside this set is rejected.
bool TEventF::passCodeChar(char32_t c) {
    static const std::u32string allowed =
        U" ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!§$%&+-;:.,#*()[]";
    return allowed.find(c) != std::u32string::npos;
}

// A rejected character is replaced with 0. Enter runs the open-button action for whatever tag the
// button currently has.
void TEventF::eEventPassCodeKeyDown(std::uint16_t& key, char32_t& keyChar) {
    if (keyChar != 0 && !passCodeChar(keyChar)) keyChar = 0;
    if (key == kEnter) btEventOpenClick();
}

// The button's tag picks the action. Buttons are disabled first. RESET, LEAVE and an empty
// passcode re-enable them here. RACE leaves them disabled until prepareRace or
// displayCreateSessionError runs, and a passcode query leaves them disabled until
// displayEventQueryResult runs.
void TEventF::btEventOpenClick() {
    const std::string tag = btEventOpen ? btEventOpen->tagString : std::string();
    mlog::info("btEventOpenClick: " + tag);
    enableButtons(false);
    if (tag == "RESET") {
        mlog::info("Reset NextRaceID");
        mainForm->resetNextRaceID(eventID);
        mlog::info("Reset NextRaceID finished");
        enableButtons(true);
    } else if (tag == "LEAVE") {
        mlog::info("Leave Event");
        // Polling stops before leaving so the thread no longer asks the host for the next run.
        stopLaneWait();
        mainForm->leaveEvent();
        mlog::info("Leave Event finished");
        enableButtons(true);
    } else if (tag == "RACE") {
        mlog::info("create Event-GroupSession");
        mainForm->createRaceSession(eventRaceCode);
    } else {
        const std::string passcode = trimmed(eEventPassCode ? eEventPassCode->text : std::string());
        if (passcode.empty()) {
            setInfo(::translation::get(2735, "Please input a Passcode."));
            enableButtons(true);
            return;
        }
        mainForm->showHourglass();
        mainForm->getCloudRaceEvents(passcode);
    }
}

// A null list means the query failed and an empty list means nothing matched. A single line is
// opened at once using its first field. Several lines fill an EVENT grid, where each line reads
// "id|name|date|lanes" and missing fields show as blank.
void TEventF::displayEventQueryResult(const std::vector<std::string>* list) {
    if (!list) {
        const std::string t = ::translation::get(2733, "Can´t open event-list.");
        setInfo(t);
        mlog::info(t);
    } else if (list->empty()) {
        const std::string t = ::translation::get(2734, "Can´t find an event for this pass-code.");
        setInfo(t);
        mlog::info(t);
    } else if (list->size() == 1) {
        mlog::info("OpenEvent");
        openEvent(split(list->front(), '|').front(), -1, false);
        mlog::info("OpenEvent: Finished");
    } else {
        mlog::info("ListEvents");
        setInfo(::translation::get(2736, "More Event found for this passcode, please select your event."));
        sgEvent->beginUpdate();
        sgEvent->clearRows();
        sgEvent->tagString = "EVENT";
        sgEvent->setColCount(5);
        sgEvent->setRowCount(1 + static_cast<int>(list->size()));
        const std::string head[] = {"Event-Name", ::translation::get(1118, "Date"), ::translation::get(1845, "lanes"),
                                    "ID", ""};
        // The ID column has width 0, so it is hidden, yet its text is what sgEventCellClick passes
        // to openEvent.
        const float w[] = {400, 140, 120, 0, 50};
        for (int c = 0; c < 5; ++c) {
            sgEvent->setCellText(c, 0, head[c]);
            sgEvent->setColumnWidth(c, w[c]);
        }
        int r = 1;
        for (const std::string& line : *list) {
            const auto f = split(line, '|');
            sgEvent->setRowHeight(r, 40);
            sgEvent->setCellText(0, r, f.size() > 1 ? f[1] : "");
            sgEvent->setCellText(1, r, f.size() > 2 ? f[2] : "");
            sgEvent->setCellText(2, r, f.size() > 3 ? f[3] : "");
            sgEvent->setCellText(3, r, f[0]);
            sgEvent->setCellBitmap(4, r, mainForm->chooseBitmap());
            ++r;
        }
        sgEvent->endUpdate();
        sgEvent->visible = true;
        mlog::info("ListEvents: finished");
    }
    // Runs on all four branches, ending the hourglass and the disabled state that btEventOpenClick
    // started.
    mainForm->hideHourglass();
    enableButtons(true);
}

// Unreadable id text becomes event 0. The role (-1 means let the user choose) and fromRefresh are
// stored with the host and read back by openEventStep2. Controls stay disabled until
// openEventStep2 or errorOpenEventStep2 runs.
void TEventF::openEvent(const std::string& id, int pRole, bool fromRefresh) {
    mlog::info("begin openEvent");
    eventID = toInt(id);
    mainForm->refreshStartPage();
    mainForm->setEventTmp(pRole, fromRefresh, core::Clock::now());
    mainForm->eventRidingScreen();
    enable(eEventPassCode, false);
    enableButtons(false);
    enable(lEventPassCode, false);
    setInfo(::translation::get(1874, "thEvent-Information will be read - please wait."));
    raceEvent.reset();
    raceEvent = mainForm->openCloudRaceEvent(std::to_string(eventID));
}

// Reload is shown only for the organizer (role 0). Role -1 builds the role list; any other role is
// applied again directly through selectRole.
void TEventF::openEventStep2() {
    mlog::info("openEventStep2");
    enableButtons(true);
    enable(eEventPassCode, true);
    enable(lEventPassCode, true);
    setShown(btEventReload, mainForm->eventTmpRole() == 0);
    if (!raceEvent) {
        setInfo(::translation::get(2742, "Can't read event details"));
        mlog::info("exit openEvent nil");
        return;
    }
    setShown(btEventOpen, false);
    setShown(lEventPassCode, false);
    setShown(eEventPassCode, false);
    const TRaceEvent& ev = *raceEvent;
    const std::string lane = ::translation::get(1847, "Lane");
    if (mainForm->eventTmpRole() == -1) {
        mlog::info("begin list roles " + std::to_string(ev.maxLanes));
        setInfo(ev.eventName + "(" + ev.eventDate + ") " + ::translation::get(1844, "with") + " " +
                std::to_string(ev.maxLanes) + " " + ::translation::get(1845, "lanes") + ".");
        myResize();
        if (lEventInfo) lEventInfo->height = 65;
        sgEvent->beginUpdate();
        sgEvent->clearRows();
        sgEvent->tagString = "ROLE";
        sgEvent->setColCount(2);
        sgEvent->setColumnWidth(0, 500);
        sgEvent->setColumnWidth(1, 50);
        // Row 0 is the header, row 1 is Organizer and row k+1 is lane k. For 8 lanes this gives 10
        // rows, and sgEventCellClick's row - 1 maps row 1 to role 0 and row 3 to lane 2. A
        // negative lane count still leaves 2 rows.
        sgEvent->setRowCount(std::max(0, ev.maxLanes) + 2);
        sgEvent->setCellText(0, 0, ::translation::get(2737, "Please select your role please:"));
        sgEvent->setCellText(1, 0, "");
        sgEvent->setCellText(0, 1, ::translation::get(1846, "Organizer"));
        for (int k = 1; k <= ev.maxLanes; ++k) sgEvent->setCellText(0, k + 1, lane + " " + std::to_string(k));
        for (int r = 1; r < sgEvent->rowCount(); ++r) sgEvent->setCellBitmap(1, r, mainForm->chooseBitmap());
        sgEvent->endUpdate();
        sgEvent->visible = true;
        mlog::info("finish list roles");
    } else {
        mlog::info("request selectRole");
        // The info text is captured before selectRole overwrites it, so a refresh can append to
        // the earlier text.
        const std::string before = lEventInfo ? lEventInfo->text : std::string();
        selectRole(mainForm->eventTmpRole(), false);
        // fromTwelfth keeps the text from index 11 on, which is the time part. A nextRunStr
        // shorter than 13 characters is treated as having no refresh time to show.
        if (mainForm->eventTmpFromRefresh())
            setInfo(before + ", refreshed: " + fromTwelfth(ev.lastRefresh));
        else if (nextRunStr.size() < 13)
            setInfo(lane + " " + std::to_string(myRole) + ": " + ev.eventName + "(" + ev.eventDate + ")");
        else
            setInfo(lane + " " + std::to_string(myRole) + ": " + ev.eventName + "(" + ev.eventDate +
                    "), refreshed: " + fromTwelfth(nextRunStr));
        mlog::info("request selectRole finished");
        // laneWaitTimer returns at once if polling is already running, so this does not start a
        // second thread.
        if (sgEvent->tagString == "SHOWRUNS" && !closedYet) laneWaitTimer();
    }
    mlog::info("finish openEvent");
}

void TEventF::errorOpenEventStep2(const std::string& detail) {
    mlog::info("errorOpenEventStep2");
    enableButtons(true);
    enable(eEventPassCode, true);
    enable(lEventPassCode, true);
    setInfo(::translation::get(2742, "Can't read event details") + ": " + detail);
}

void TEventF::sgEventCellClick(int col, int row) {
    // The whole row is the choice, not only its image.
    if (!sgEvent || row <= 0 || col < 0) return;
    const std::string tag = sgEvent->tagString;
    // Run and athlete lists are for display only; clicking them does nothing.
    if (tag == "SHOWRUNS" || tag == "ATHLETES") return;
    mainForm->showHourglass();
    // The grid is re-enabled and the hourglass hidden even when the chosen action throws a
    // std::exception, since that is caught and logged.
    sgEvent->enabled = false;
    try {
        if (tag == "EVENT")
            openEvent(sgEvent->cellText(3, row), -1, false);
        else if (tag == "ROLE")
            selectRole(row - 1, true);
        else if (tag == "SELECTRUN")
            selectRun(row - 1);
    } catch (const std::exception& e) {
        mlog::info(std::string("sgEventCellClick: ") + e.what());
    }
    mainForm->hideHourglass();
    sgEvent->enabled = true;
}

// Any role above 0 is a lane; 0 and below take the organizer path. A lane gets a SHOWRUNS list and
// starts polling. The organizer gets a SELECTRUN list, and only runs with athletes get the choose
// image. saveIt stores "eventId-role", e.g. event 17, lane 2 gives "17-2". The open button then
// becomes RESET or LEAVE.
void TEventF::selectRole(int pRole, bool saveIt) {
    mlog::info("begin selectRole");
    myRole = pRole;
    setShown(btEventReload, pRole == 0);
    const std::string lane = ::translation::get(1847, "Lane");
    const std::string organizer = ::translation::get(1846, "Organizer");
    const std::string enter = ::translation::get(1856, "Enter Event");
    const std::string name = raceEvent ? raceEvent->eventName : std::string();
    const std::string date = raceEvent ? raceEvent->eventDate : std::string();
    if (pRole > 0) {
        setInfo(lane + " " + std::to_string(pRole) + ": " + name + "(" + date + ")");
        isOrganizer = false;
        mainForm->setWizardEventCaption(enter + "\r\n(" + lane + " " + std::to_string(pRole) + ")");
    } else {
        setInfo(organizer + ": " + name + "(" + date + ")");
        isOrganizer = true;
        mainForm->setWizardEventCaption(enter + "\r\n(" + organizer + ")");
        mainForm->organizerChosen();
    }
    sgEvent->beginUpdate();
    sgEvent->clearRows();
    sgEvent->setColCount(5);
    const float w[] = {330, 150, 100, 100, 50};
    for (int c = 0; c < 5; ++c) sgEvent->setColumnWidth(c, w[c]);
    const int runs = raceEvent ? static_cast<int>(raceEvent->raceRunList.size()) : 0;
    // One header row plus one row per run; without an event there are no runs, only the header.
    sgEvent->setRowCount(runs + 1);
    if (pRole > 0) {
        sgEvent->tagString = "SHOWRUNS";
        sgEvent->setCellText(0, 0, ::translation::get(2738, "Wait for next race!"));
        mainForm->hidePlayPanel();
    } else {
        sgEvent->tagString = "SELECTRUN";
        sgEvent->setCellText(0, 0, ::translation::get(2739, "Select next race:"));
    }
    sgEvent->setCellText(1, 0, ::translation::get(1850, "Start-Time"));
    sgEvent->setCellText(2, 0, ::translation::get(1849, "Category"));
    sgEvent->setCellText(3, 0, ::translation::get(1845, "Lanes"));
    sgEvent->setCellText(4, 0, "");
    for (int i = 0; i < runs; ++i) {
        const TRaceRun& run = raceEvent->raceRunList[static_cast<std::size_t>(i)];
        sgEvent->setRowHeight(i + 1, 40);
        sgEvent->setCellText(0, i + 1, run.raceID + " (" + run.raceCode + ")");
        sgEvent->setCellText(1, i + 1, run.startTime);
        sgEvent->setCellText(2, i + 1, raceEvent->raceCategoryList.getCategoryName(run.categoryID));
        sgEvent->setCellText(3, i + 1, std::to_string(run.athleteCount));
        sgEvent->setCellBitmap(4, i + 1, pRole == 0 && run.athleteCount > 0 ? mainForm->chooseBitmap() : nullptr);
    }
    sgEvent->endUpdate();
    if (pRole > 0)
        laneWaitTimer();
    else
        mainForm->preparePrepareRace();
    if (saveIt && raceEvent) mainForm->saveActiveEventInfo(std::to_string(raceEvent->id) + "-" + std::to_string(pRole));
    sgEvent->visible = true;
    setShown(lEventPassCode, false);
    setShown(eEventPassCode, false);
    if (btEventOpen) {
        btEventOpen->tagString = pRole == 0 ? "RESET" : "LEAVE";
        btEventOpen->setStyleLookup("ButtonCStyle_Pink");
        btEventOpen->setText(pRole == 0 ? ::translation::get(1858, "Reset race") : ::translation::get(1848, "Leave Event"));
        btEventOpen->visible = true;
    }
    mainForm->showWizardEventButtons();
    mainForm->eventStateChanged();
    mlog::info("finished SelectRole");
}

// An index outside the run list is ignored. Otherwise the grid becomes an ATHLETES list holding
// only the athletes of this run's id, added one row at a time. eventRaceCode "RACE-<id>" is what
// the RACE button later sends to createRaceSession.
void TEventF::selectRun(int run) {
    mlog::info("begin SelectRun");
    if (!raceEvent || run < 0 || run >= static_cast<int>(raceEvent->raceRunList.size())) return;
    myRun = run;
    myRunID = raceEvent->raceRunList[static_cast<std::size_t>(run)].id;
    eventRaceCode = "RACE-" + std::to_string(myRunID);
    sgEvent->beginUpdate();
    sgEvent->clearRows();
    sgEvent->setColCount(6);
    // The category column takes the grid's spare width: "not found" for an unknown category
    // stays whole.
    const float w[] = {280, 60, 160, std::max(80.0f, sgEvent->width - 660), 80, 80};
    for (int c = 0; c < 6; ++c) sgEvent->setColumnWidth(c, w[c]);
    sgEvent->setRowCount(1);
    const std::string head[] = {::translation::get(1852, "Name"), "", ::translation::get(1851, "Club"),
                                ::translation::get(1853, "Cat"), ::translation::get(1854, "Wgt"),
                                ::translation::get(1847, "Lane")};
    for (int c = 0; c < 6; ++c) sgEvent->setCellText(c, 0, head[c]);
    sgEvent->cell(5, 0).style.fontSize = 20;
    sgEvent->tagString = "ATHLETES";
    for (const TRaceAthlete& a : raceEvent->raceAthleteList) {
        if (a.runID != myRunID) continue;
        // The name is "Last, First" when both parts exist, otherwise whichever part is present,
        // and a bib is appended as " (7)".
        std::string name;
        if (!a.lastName.empty() && !a.firstName.empty())
            name = a.lastName + ", " + a.firstName;
        else if (a.firstName.empty())
            name = a.lastName;
        else
            name = a.firstName;
        if (!a.bib.empty()) name += " (" + a.bib + ")";
        const int r = sgEvent->rowCount();
        sgEvent->setRowCount(r + 1);
        sgEvent->setRowHeight(r, 40);
        sgEvent->setCellText(0, r, name);
        sgEvent->setCellText(1, r, a.gender);
        sgEvent->setCellText(2, r, a.club);
        sgEvent->setCellText(3, r, raceEvent->raceCategoryList.getCategoryName(a.categoryID));
        sgEvent->setCellText(4, r, a.weight);
        sgEvent->setCellText(5, r, std::to_string(a.lane));
        sgEvent->cell(5, r).style.fontSize = 20;
    }
    sgEvent->endUpdate();
    if (btEventOpen) {
        btEventOpen->setText(::translation::get(1855, "Prepare Race"));
        btEventOpen->tagString = "RACE";
        btEventOpen->setStyleLookup("ButtonCStyle_Yellow");
        btEventOpen->visible = true;
    }
    mainForm->eventStateChanged();
    mlog::info("finished SelectRun");
}

// True when an athlete of the current run (myRunID) is on the given lane.
bool TEventF::myRunHasLane(int lane) const {
    if (!raceEvent) return false;
    return std::any_of(raceEvent->raceAthleteList.begin(), raceEvent->raceAthleteList.end(),
                       [&](const TRaceAthlete& a) { return a.runID == myRunID && a.lane == lane; });
}

// The flag is cleared under the mutex before notifying, so a thread waiting on the condition wakes
// at once instead of after the interval. This does not join: a thread inside getNextRunID finishes
// that call first.
void TEventF::stopLaneWait() {
    {
        std::lock_guard lock(waitMutex_);
        laneWaitThreadIsRunning = false;
    }
    waitCv_.notify_all();
}

// The thread asks the host right away, then every laneWaitIntervalMs until stopped. The mutex is
// released during the request so stopLaneWait is never blocked by it. Joining a stopped thread
// blocks until its current request returns.
void TEventF::laneWaitTimer() {
    if (laneWaitThreadIsRunning) return;
    // A thread that was told to stop ends before the next one starts.
    if (laneWaitThread_.joinable()) laneWaitThread_.join();
    laneWaitThreadIsRunning = true;
    laneWaitThread_ = std::thread([this] {
        std::unique_lock lock(waitMutex_);
        while (laneWaitThreadIsRunning) {
            lock.unlock();
            mainForm->getNextRunID();
            lock.lock();
            waitCv_.wait_for(lock, std::chrono::milliseconds(laneWaitIntervalMs),
                             [this] { return !laneWaitThreadIsRunning; });
        }
    });
}

// Expects "<id>|<refresh>" with an integer id; anything else is only logged. The handling runs on
// the UI thread. A refresh stamp that sorts after the event's lastRefresh (plain text comparison)
// stops polling and reopens the event with the same role. Otherwise it acts only while polling: a
// negative id other than -99 shows an error, and a positive id that matches a run starts the lane
// race. An id of 0 or -99 leaves polling running.
void TEventF::processNextRunIDResponse(const std::string& myNextRunStr) {
    const auto bar = myNextRunStr.find('|');
    std::int64_t id = 0;
    if (bar == std::string::npos || !parseInt(myNextRunStr.substr(0, bar), id)) {
        mlog::info("getNextRunID: unreadable answer");
        return;
    }
    const std::string refresh = myNextRunStr.substr(bar + 1);
    // The answer is worked in one later UI-thread step, in this order.
    std::weak_ptr<bool> alive = alive_;
    // The weak pointer lets an answer that arrives after the form is destroyed do nothing.
    ui::App::instance().queue([this, alive, id, refresh] {
        if (alive.expired()) return;
        nextRunStr = refresh;
        if (!nextRunStr.empty() && raceEvent && raceEvent->lastRefresh < nextRunStr) {
            stopLaneWait();
            mlog::info("Refresh Event from Organizer");
            openEvent(std::to_string(eventID), myRole, false);
            return;
        }
        if (!laneWaitThreadIsRunning) return;
        const std::string cant = ::translation::get(2741, "Can´t request next run.");
        if (id < 0 && id != -99) {
            setInfo(cant + "(" + std::to_string(id) + ")");
        } else if (id > 0) {
            myRunID = id;
            mlog::info("Search for race: " + std::to_string(id));
            const int index = raceEvent ? raceEvent->runIndex(id) : -1;
            if (index >= 0) {
                closedYet = true;
                stopLaneWait();
                myRun = index;
                eventRaceCode = "RACE-" + std::to_string(id);
                mainForm->eventStateChanged();
                laneRaceStart(index);
            } else {
                setInfo(cant + "(ID: " + std::to_string(id) + ")");
            }
        }
    });
}

// openRaceRun returns an error text, and empty means success. While files are still downloading,
// the race display is deferred to the host. When the loaded exercise is this run's, the organizer
// shows the race and hides the event panel, while a lane does nothing more here. Any other
// exercise is reported as not found.
void TEventF::startOrFinishRun(int index, bool organizer) {
    const TRaceRun& run = raceEvent->raceRunList[static_cast<std::size_t>(index)];
    const std::string text = mainForm->openRaceRun(run.raceCode);
    if (!text.empty()) {
        setInfo(text);
        return;
    }
    if (mainForm->inEventDownloadFiles()) {
        setInfo(::translation::get(1873, "Wait for the download of the race."));
        mainForm->setDoDisplayRaceBackground();
        mlog::info("Wait with displayRaceBackground until workout-download is finished");
    } else if (mainForm->loadedExerciseCode() == run.raceCode) {
        if (organizer) {
            mainForm->displayRaceBackground();
            setShown(rEvent, false);
            mainForm->hideBackground();
        }
    } else {
        setInfo(::translation::get(2751, "Can´t find workout") + " (" + run.raceCode + ")");
    }
}

void TEventF::laneRaceStart(int index) { startOrFinishRun(index, false); }

// Both outcomes re-enable the buttons that were disabled when RACE was clicked. Success starts the
// organizer's chosen run only when myRun is a valid index.
void TEventF::prepareRace(bool success) {
    if (success) {
        closedYet = true;
        if (raceEvent && myRun >= 0 && myRun < static_cast<int>(raceEvent->raceRunList.size()))
            startOrFinishRun(myRun, true);
    } else {
        const std::string t = ::translation::get(2740, "Can´t prepare race.") + "³";
        setInfo(t);
        mlog::info(t);
    }
    enableButtons(true);
}

// Polling stops first. SHOWRUNS goes back to the start page. ATHLETES goes back to the run list
// for the same role without saving it again. Any other mode hides the background and, for an
// organizer who has chosen a run, calls organizerPlayOff.
void TEventF::btEventBackClick() {
    stopLaneWait();
    enableButtons(false);
    const std::string tag = sgEvent ? sgEvent->tagString : std::string();
    try {
        if (tag == "SHOWRUNS") {
            mainForm->backToStartPage();
        } else if (tag == "ATHLETES") {
            selectRole(myRole, false);
        } else {
            mainForm->hideBackground();
            if (!eventRaceCode.empty() && myRole == 0) mainForm->organizerPlayOff();
        }
    } catch (const std::exception& e) {
        mlog::info(std::string("btEventBackClick: ") + e.what());
    }
    enableButtons(true);
}

// Clears the grid and reopens with the same role and fromRefresh set, so openEventStep2 appends
// the refresh time to the existing info text.
void TEventF::btEventReloadClick() {
    sgEvent->beginUpdate();
    sgEvent->clearRows();
    sgEvent->endUpdate();
    openEvent(std::to_string(eventID), myRole, true);
}

// Re-enables the buttons that the RACE click left disabled; an empty detail adds no ": " suffix.
void TEventF::displayCreateSessionError(const std::string& str) {
    setInfo(::translation::get(2740, "Can´t prepare race") + (str.empty() ? "" : ": " + str));
    mlog::info("Can´t prepare race: " + str);
    mlog::info("create Event-GroupSession: finished");
    enableButtons(true);
}
