#pragma once
// The headless main window with recorders on the calls the question panel and its answers
// make into parts that are still hooks: each call appends one line to `calls`. The shell's
// own operations (panels, tabs, the panel's layout) run for real; tests check their effects.

#include <string>
#include <vector>

#include "core/MyTranslate.h"
#include "tests/mainform/shell/ShellFormFixture.h"

class QuestionPanelFixture : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        TPedalzonF& f = *form;
        f.media.tiPlayerClick = [this](ui::Control* s) { record("tiPlayerClick(" + nameOf(s) + ")"); };
        // With the shell's state when it runs, so that its place among the closing steps shows.
        f.rideDisplay.btHideExerciseClick = [this](ui::Control* s) {
            record("btHideExerciseClick(" + nameOf(s) + ") " + shellState());
        };
        f.rideDisplay.redisplayMap = [this] { record("redisplayMap"); };
        f.settingsHelp.configSaveEnabled = [this](int flag) { record("configSaveEnabled(" + std::to_string(flag) + ")"); };
        f.settingsHelp.btConfigSaveClick = [this](ui::Control* s) {
            record("btConfigSaveClick(" + nameOf(s) + ")");
            return true;
        };
        f.settingsHelp.tiWizardClick = [this](ui::Control*) { record("tiWizardClick"); };
        f.settingsHelp.hideImageVideo = [this](bool b, bool v) {
            record(std::string("hideImageVideo(") + (b ? "true" : "false") + "," + (v ? "true" : "false") + ")");
        };
        // The start page is the side menu's page.
        setActivePanel(f.pWizard);
        // Laid out at the window's size, as after the first activation.
        layOut();
        calls.clear();
    }

    // The main layout pass at the window's current size.
    void layOut() {
        form->finishedFormActivated = true;
        form->handleFormResize(form.get(), true);
    }

    void TearDown() override {
        translation::init("");
        ShellFormFixture::TearDown();
    }

    static std::string nameOf(const ui::Control* c) { return c ? c->name : "nil"; }
    void record(const std::string& line) { calls.push_back(line); }

    // Asks and lets the display step show it.
    void ask(const std::string& text, int yes, int no, TModalContext context = {}) {
        form->showQuestion(text, yes, no, std::move(context));
        form->rideDisplay.riderDisplayStep32();
    }

    void setActivePanel(ui::Control* panel) { form->sideMenu()->activePanel = panel; }
    ui::Control* activePanel() const { return form->sideMenu()->activePanel; }

    // Whether the pages and the side menu take input.
    bool panelsEnabled() const {
        const TPedalzonF& f = *form;
        return f.pMenu->enabled && f.pWizard->enabled && f.pExercise->enabled && f.pWorkouts->enabled &&
               f.TabControl->enabled;
    }
    bool panelsDisabled() const {
        const TPedalzonF& f = *form;
        return !f.pMenu->enabled && !f.pWizard->enabled && !f.pExercise->enabled && !f.pWorkouts->enabled &&
               !f.TabControl->enabled;
    }

    // "[enabled|disabled|mixed,pWizard|-]": whether the pages take input and whether the start
    // page shows, i.e. what the closing steps have done so far.
    std::string shellState() const {
        return std::string("[") + (panelsEnabled() ? "enabled" : panelsDisabled() ? "disabled" : "mixed") + "," +
               (form->pWizard->visible ? "pWizard" : "-") + "]";
    }

    // The start page shows in place of the tab control, and the menu keeps it as its page.
    void expectStartPageShown(const std::string& where = "") const {
        EXPECT_TRUE(form->pWizard->visible) << where;
        EXPECT_FALSE(form->TabControl->visible) << where;
        EXPECT_EQ(activePanel(), form->pWizard) << where;
    }

    ui::CornerButton& yesButton() { return *form->btQuestionYes; }
    ui::CornerButton& noButton() { return *form->btQuestionNo; }
    ui::CornerButton& okButton() { return *form->btQuestionOK; }

    std::vector<std::string> calls;
};
