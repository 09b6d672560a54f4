/*
 * Stands in for the window's calls into other parts so that question-panel tests can compare one
 * ordered list of strings. SetUp replaces the form's panel, tab, menu-list, media, ride-display
 * and settings hooks with recorders that format their arguments, for example "showPanel(pWizard)"
 * or "configSaveEnabled(1)". The two menu-list queries answer from `activePanel` and `menuFolded`.
 * A test raises a question with ask(), presses one of the button accessors, and then checks
 * `calls`.
 */
#pragma once
// The headless main window with recorders on the calls the question panel and its answers
// make into other parts: each call appends one line to `calls`.

#include <string>
#include <vector>

#include "ShellFormFixture.h"
#include "core/MyTranslate.h"

class QuestionPanelFixture : public ShellFormFixture {
protected:
    void SetUp() override {
        // The base SetUp runs before any hook is replaced, so the recorders set below are the ones
        // left in place for the test.
        ShellFormFixture::SetUp();
        TPedalzonF& f = *form;
        f.enablePanels = [this](bool on) { record(std::string("enablePanels(") + (on ? "true" : "false") + ")"); };
        f.showPanel = [this](ui::Control* p) { record("showPanel(" + nameOf(p) + ")"); };
        f.hidePanel = [this](ui::Control* p) { record("hidePanel(" + nameOf(p) + ")"); };
        f.showTabControl = [this](const std::string& keys, const std::string& active, bool click) {
            record("showTabControl(" + keys + "," + active + "," + (click ? "true" : "false") + ")");
        };
        // Both queries read the fixture fields at call time, so a test can change activePanel or
        // menuFolded after SetUp and the form sees the new value.
        f.menuItemListActivePanel = [this] { return activePanel; };
        f.menuItemListFolded = [this] { return menuFolded; };
        f.media.tiPlayerClick = [this](ui::Control* s) { record("tiPlayerClick(" + nameOf(s) + ")"); };
        f.rideDisplay.btHideExerciseClick = [this](ui::Control*) { record("btHideExerciseClick"); };
        f.rideDisplay.redisplayMap = [this] { record("redisplayMap"); };
        f.settingsHelp.configSaveEnabled = [this](int flag) { record("configSaveEnabled(" + std::to_string(flag) + ")"); };
        f.settingsHelp.btConfigSaveClick = [this](ui::Control* s) { record("btConfigSaveClick(" + nameOf(s) + ")"); };
        f.settingsHelp.tiWizardClick = [this](ui::Control*) { record("tiWizardClick"); };
        f.settingsHelp.hideImageVideo = [this](bool b, bool v) {
            record(std::string("hideImageVideo(") + (b ? "true" : "false") + "," + (v ? "true" : "false") + ")");
        };
        // The wizard panel is the default answer to the active-panel query; tests that need
        // another panel assign activePanel themselves.
        activePanel = f.pWizard;
    }

    void TearDown() override {
        // Translation is initialised again before the base teardown, so each test starts from the
        // same translation state.
        translation::init("");
        ShellFormFixture::TearDown();
    }

    // A null control is written as "nil", so a recorded line tells a null sender apart from a
    // named control.
    static std::string nameOf(const ui::Control* c) { return c ? c->name : "nil"; }
    void record(const std::string& line) { calls.push_back(line); }

    // Asks and lets the display step show it.
    void ask(const std::string& text, int yes, int no, TModalContext context = {}) {
        form->showQuestion(text, yes, no, std::move(context));
        // The display step runs straight after showQuestion, so the test sees the panel as the
        // display step leaves it, not only the state showQuestion set.
        form->rideDisplay.riderDisplayStep32();
    }

    // These dereference the form's button pointers without a check, so they need the form's
    // question buttons to exist.
    ui::CornerButton& yesButton() { return *form->btQuestionYes; }
    ui::CornerButton& noButton() { return *form->btQuestionNo; }
    ui::CornerButton& okButton() { return *form->btQuestionOK; }

    // One formatted line per recorded call, in the order the calls were made; tests compare the
    // whole sequence.
    std::vector<std::string> calls;
    ui::Control* activePanel = nullptr;
    bool menuFolded = false;
};
