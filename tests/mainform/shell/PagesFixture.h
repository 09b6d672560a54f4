#pragma once
// The main window after its first activation, laid out at 1280 x 800, with the riding
// panel's hide button standing in for the ride display (it toggles the panel) and helpers
// to record the calls the pages make into other parts.

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "model/Exercises.h"
#include "tests/mainform/shell/ShellFormFixture.h"

class PagesFixture : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        form->finishedFormActivated = true;
        form->rideDisplay.btHideExerciseClick = [this](ui::Control*) {
            calls.push_back("btHideExerciseClick");
            form->pExercise->visible = !form->pExercise->visible;
        };
        form->handleFormResize(form.get(), true);
        calls.clear();
    }

    // The hook records its name when it runs.
    template <class R, class... Args>
    void record(mainform::Hook<R(Args...)>& hook, const std::string& name) {
        hook = [this, name](Args...) {
            calls.push_back(name);
            if constexpr (!std::is_void_v<R>) return R{};
        };
    }

    ui::TabItem& tab(const char* name) { return control<ui::TabItem>(name); }

    std::string activeTabName() const {
        const ui::TabItem* t = form->TabControl->activeTab();
        return t ? t->name : "";
    }

    // A loaded workout, with a course part when asked.
    void loadWorkout(bool withCourse) {
        auto exercise = std::make_shared<TExercise>();
        auto* sequence = new TSequence();
        if (withCourse) sequence->gpxFilename = "climb.gpx";
        exercise->sequenceList.add(sequence);
        form->workoutLibrary.exercise = exercise;
    }

    bool called(const std::string& name) const {
        return std::find(calls.begin(), calls.end(), name) != calls.end();
    }
    int countOf(const std::string& name) const {
        return static_cast<int>(std::count(calls.begin(), calls.end(), name));
    }

    std::vector<std::string> calls;
};
