// The editor's sequence and leg fields filled from the leg shown in the editor: the share text
// of runs, bikes and slopes, the loop controls, the merge button, the duration field and the
// marks of the simple editor's buttons.

#include <gtest/gtest.h>

#include "core/StringUtilsDate.h"
#include "tests/mainform/run/RunFixture.h"

namespace {

using namespace runtest;

// Every test loads a workout through the run fixture, sets the form's options, shows a leg and
// reads the editor's controls by name.
class EditorLegFieldsTest : public RunFixture {
protected:
    RideDisplay& display() { return form->rideDisplay; }
    // The helper looks for a ComboEdit first and then any TextControl. It throws when neither
    // exists, so a misspelt control name fails the test instead of comparing an empty text.
    std::string text(const char* name) {
        if (const auto* combo = form->findChildAs<ui::ComboEdit>(name)) return combo->text;
        const auto* t = form->findChildAs<ui::TextControl>(name);
        if (!t) throw std::runtime_error(std::string("no text control ") + name);
        return t->text;
    }
    // Both helpers dereference the found control without a check, so the name must exist.
    bool shown(const char* name) { return form->findChild(name)->visible; }
    bool enabled(const char* name) { return form->findChild(name)->enabled; }
    // This needs a loaded workout. It always reads the first sequence.
    TLeg& leg(int n) { return *form->workoutLibrary.exercise->sequenceList[0]->legList[n]; }
    // Shows leg n of the first sequence in the editor.
    void edit(int n) { display().displayLegInfo(0, 0, n, false, false, false, true, true, true); }
    // A button counts as marked when its font colour is not taken from the style and its own
    // colour equals the given value.
    bool marked(const char* name) {
        const auto* b = form->findChildAs<ui::TextControl>(name);
        return (b->styledSettings & ui::StyledFontColor) == 0 && b->textSettings.fontColor == 0xFF000000;
    }
};

// The LegValues fields used here, by position, are: duration, level, ramp end, an unused slot,
// cadence, slope or incline (-99 means none), target metres, 5 s share and 1 min share.
TEST_F(EditorLegFieldsTest, ShareTextOfRunsBikesAndSlopes) {
    struct Case {
        const char* name;
        const char* sport;
        bool ratio, metric;
        LegValues values;
        std::int32_t alt;  // levelResistanceAlt1
        const char* share;  // cbLegRatio afterwards; eSEFTPWatt gets the same unless slope is set
        const char* slope;
    };
    const std::vector<Case> cases = {
        {"run pace", "Run", false, true, {600, 330}, -1, "5:30", nullptr},
        {"run pace, imperial", "Run", false, false, {600, 330}, -1, "8:51", nullptr},
        {"run pace with incline", "Run", false, true, {600, 330, -1, -1, 0, 2}, -1, "5:30+2%", nullptr},
        {"run pace ramp", "run", false, true, {600, 330, 300}, -1, "5:30-5:00", nullptr},
        {"run of shares", "Run", true, true, {600, 80, 90}, -1, "80-90", nullptr},
        {"bike share", "Road", true, true, {600, 80}, -1, "80", nullptr},
        {"bike with 5 s share", "Road", true, true, {600, 80, -1, -1, 0, -99, -1, 150}, -1, "80/150s", nullptr},
        {"bike with 1 min share", "Road", true, true, {600, 80, -1, -1, 0, -99, -1, -1, 120}, -1, "80/120m", nullptr},
        {"ramp wins over the 5 s share", "Road", true, true, {600, 80, 90, -1, 0, -99, -1, 150}, -1, "80-90", nullptr},
        {"alternative level", "Road", true, true, {600, 80}, 4, "80/4%", nullptr},
        {"slope", "Road", true, true, {600, 80, -1, -1, 0, -2}, -1, "untouched", "-2%"},
    };
    for (const Case& c : cases) {
        // Each case loads a fresh two-leg workout and inspects only leg 0.
        auto& ex = load(workout({{{c.values, {300, 50}}}}, c.ratio));
        ex.sportType = c.sport;
        form->metricSystem = c.metric;
        leg(0).levelResistanceAlt1 = c.alt;
        // The field is preset so the slope case can prove that showing the leg leaves cbLegRatio
        // alone and writes only eSEFTPWatt.
        form->findChildAs<ui::ComboEdit>("cbLegRatio")->text = "untouched";
        edit(0);
        EXPECT_EQ(text("cbLegRatio"), c.share) << c.name;
        EXPECT_EQ(text("eSEFTPWatt"), c.slope ? c.slope : c.share) << c.name;
    }
}

TEST_F(EditorLegFieldsTest, LoopsMergeDurationAndCadence) {
    struct Case {
        std::int32_t loops;
        bool lowHeight;
        bool skipBoxes, unloop;
    };
    // One loop hides the skip boxes and disables unloop. Three loops show the boxes unless the
    // editor is in low height, and they enable unloop in both cases.
    for (const Case c : {Case{1, false, false, false}, Case{3, false, true, true}, Case{3, true, false, true}}) {
        load(workout({{{{600, 80, -1, -1, 90, -99, 2500}, {300, 50}}, c.loops}}));
        form->editorLowHeight = c.lowHeight;
        edit(0);
        EXPECT_EQ(shown("cbEditorSkipFirstLeg"), c.skipBoxes) << c.loops << c.lowHeight;
        EXPECT_EQ(shown("cbEditorSkipLastLeg"), c.skipBoxes) << c.loops << c.lowHeight;
        EXPECT_EQ(enabled("btEditorSeqUnloop"), c.unloop) << c.loops << c.lowHeight;
    }
    // The last leg cannot merge with a next one.
    EXPECT_TRUE(enabled("btLegMerge"));
    edit(1);
    EXPECT_FALSE(enabled("btLegMerge"));

    edit(0);
    // Leg 0 carries cadence 90 and a 2500 m target, so both its fields show. Leg 1 has no target,
    // so the field is empty and hidden.
    EXPECT_EQ(text("eSERPM"), "90");
    EXPECT_EQ(text("eSETargetMeter"), "2500");
    EXPECT_TRUE(shown("eSETargetMeter"));
    EXPECT_TRUE(shown("lSETargetMeter"));
    // The TimeEdit holds a fraction of a day; multiplying by 86400 gives seconds.
    EXPECT_NEAR(form->findChildAs<ui::TimeEdit>("teLegDuration")->time() * 86400.0, 600, 1e-6);
    edit(1);
    EXPECT_EQ(text("eSETargetMeter"), "");
    EXPECT_FALSE(shown("eSETargetMeter"));
    EXPECT_NEAR(form->findChildAs<ui::TimeEdit>("teLegDuration")->time() * 86400.0, 300, 1e-6);
}

// A text with four colon parts is not read as a duration. The field keeps its earlier 60 s and the
// failure is logged.
TEST_F(EditorLegFieldsTest, ATimeTextThatIsNoDurationIsLoggedAndSkipped) {
    Log log;
    auto* time = form->findChildAs<ui::TimeEdit>("teLegDuration");
    time->setTime(60 / 86400.0);
    display().setTimeEditText(time, "teLegDuration in displayLegInfo", 5, "1:2:3:4");
    EXPECT_NEAR(time->time() * 86400.0, 60, 1e-6);
    EXPECT_TRUE(log.has("todo: Can´t set teLegDuration in displayLegInfo with 5 1:2:3:4: ")) << "error logged";
}

// Each case first sets every watt button's caption to its name's suffix, so marking compares leg
// values against those captions. For example, "btSEWatt75".substr(8) gives "75".
TEST_F(EditorLegFieldsTest, SimpleEditorMarks) {
    struct Case {
        const char* name;
        const char* formSport;
        const char* workoutSport;
        bool ratio, sim;
        LegValues values;
        std::vector<const char*> on, off;
    };
    const std::vector<Case> cases = {
        {"share 75", "Road", "Road", true, false, {600, 75, -1, -1, 80}, {"btSEWatt75", "btSERPM80"},
         {"btSEWatt80", "btSEWatt70", "btSERPM90"}},
        {"ramp to 90", "Road", "Road", true, false, {600, 75, 90}, {}, {"btSEWatt75", "btSEWatt90"}},
        {"slope 55 in SIM", "Road", "Road", true, true, {600, 75, -1, -1, 0, 55}, {"btSEWatt55"}, {"btSEWatt75"}},
        {"run pace 5:30", "Run", "Run", false, false, {600, 330, -1, -1, 0, 1}, {"btSEWatt60", "btSEWattPlus1"},
         {"btSEWatt75", "btSEWattMinus1"}},
        {"run of shares", "Run", "Run", true, false, {600, 75}, {"btSEWatt75"}, {"btSEWatt60"}},
    };
    for (const Case& c : cases) {
        auto& ex = load(workout({{{c.values}}}, c.ratio));
        ex.sportType = c.workoutSport;
        form->sportType = c.formSport;
        form->workoutEditor.editorSIMMode = c.sim;
        for (const char* b : {"btSEWatt55", "btSEWatt60", "btSEWatt65", "btSEWatt70", "btSEWatt75", "btSEWatt80",
                              "btSEWatt85", "btSEWatt90"})
            form->findChildAs<ui::TextControl>(b)->setText(std::string(b).substr(8));
        // Only when the form's sport is Run does btSEWatt60 get the 5:30 caption.
        if (std::string(c.formSport) == "Run") form->findChildAs<ui::TextControl>("btSEWatt60")->setText("5:30");
        display().markSimpleEditorButtons(leg(0));
        for (const char* b : c.on) EXPECT_TRUE(marked(b)) << c.name << " " << b;
        for (const char* b : c.off) EXPECT_FALSE(marked(b)) << c.name << " " << b;
    }
    // Heart rate: only equal lower and upper bounds mark a button.
    load(workout({{{{600, 75}}}}));
    leg(0).bpmMin = 60;
    leg(0).bpmMax = 70;
    display().markSimpleEditorButtons(leg(0));
    EXPECT_FALSE(marked("btSEBPM60"));
    EXPECT_FALSE(marked("btSEBPM70"));
    // Once both bounds are 60, the 60 button is marked.
    leg(0).bpmMax = 60;
    display().markSimpleEditorButtons(leg(0));
    EXPECT_TRUE(marked("btSEBPM60"));
}

}  // namespace
