// Font sizes by layout width, the quick buttons' unit, the leg-info measuring and the
// riding labels derived from it.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "model/Exercises.h"
#include "tests/mainform/layout/LayoutFixture.h"

namespace {

// Fixture helpers read a control's font size or text and lay the fonts out again at a chosen
// width, with the height held at 800 so that only the width decides the sizes.
class Fonts : public LayoutFixture {
protected:
    // Uses the effective font of a TextControl with this name; when there is none, it reads the
    // size from the text settings of the Memo with that name.
    float size(const char* name) {
        auto* t = form->findChildAs<ui::TextControl>(name);
        if (t) return t->effectiveFont().size;
        return control<ui::Memo>(name).textSettings.font.size;
    }
    std::string text(const char* name) { return control<ui::TextControl>(name).text; }
    // Runs sizeTo before resizeFonts so the display values already hold the new width when the
    // font pass reads them.
    void fontsAt(float width) {
        sizeTo(width, 800);
        form->resizeFonts();
    }
};

// The widths sit at band edges: 899 gives base 10 and 900 gives base 11. The "-file" caption first
// appears at 1299. The BPM window's size is set only up to 1299, so at 1599 and 1600 its setter is
// never called.
TEST_F(Fonts, BaseAndTitleSizesAndTheImportCaptionByLayoutWidth) {
    struct Case {
        float width;
        float base;
        float title;
        const char* caption;
        float bpmWindow;  // 0: not set
    };
    // Each case lists the width, the base size, the title size (always base + 2), both import
    // captions and the BPM window size.
    const Case cases[] = {{899, 10, 12, "Import ERG/MRC/ZWO", 12},      {900, 11, 13, "Import ERG/MRC/ZWO", 12},
                          {1099, 12, 14, "Import ERG/MRC/ZWO", 13},     {1199, 13, 15, "Import ERG/MRC/ZWO", 14},
                          {1299, 14, 16, "Import ERG/MRC/ZWO-file", 16}, {1599, 17, 19, "Import ERG/MRC/ZWO-file", 0},
                          {1600, 18, 20, "Import ERG/MRC/ZWO-file", 0}};
    for (const Case& k : cases) {
        float menuFont = 0, bpmFont = 0;
        // The hooks are set again in each iteration, so menuFont and bpmFont record only this
        // pass's calls and stay at 0 when no call is made.
        form->settingsHelp.setMenuFontSize = [&](float s) { menuFont = s; };
        form->zones.setBPMFontSize = [&](float s) { bpmFont = s; };
        fontsAt(k.width);
        EXPECT_FLOAT_EQ(size("btWizardOpenFTPTest"), k.base) << k.width;
        EXPECT_FLOAT_EQ(size("eExerciseSearch"), k.base) << k.width;
        EXPECT_FLOAT_EQ(size("lWizardHelloActiveRider"), k.title) << k.width;
        EXPECT_FLOAT_EQ(size("lWizardInfo"), k.base);
        // The exercises info label is two above the base size, for example 13 at width 900.
        EXPECT_FLOAT_EQ(size("lExercisesInfo"), k.base + 2);
        EXPECT_EQ(text("btExerciseImport"), k.caption);
        EXPECT_EQ(text("btWizardImportERG"), k.caption);
        EXPECT_FLOAT_EQ(bpmFont, k.bpmWindow) << k.width;
        // The menu's title size changes with the base size only.
        EXPECT_TRUE(menuFont == k.title || menuFont == 0) << k.width;
        // The plus-1 watt button ignores the base bands and only switches from 14 to 16 at width
        // 1600.
        EXPECT_FLOAT_EQ(size("btWattPlus1"), k.width < 1600 ? 14 : 16);
    }
}

// A second pass at the same width must leave a hand-set size alone and must not call the menu
// hook. Moving to 1200 gives base 14, so the label becomes 14 and the menu title becomes 16.
TEST_F(Fonts, APassAtAnUnchangedWidthChangesNoBaseFont) {
    fontsAt(1000);
    // 33 is a size no pass would pick, so it shows whether the second pass rewrote the label.
    control<ui::TextControl>("lWizardCode").textSettings.font.size = 33;
    float menuFont = 0;
    form->settingsHelp.setMenuFontSize = [&](float s) { menuFont = s; };
    fontsAt(1000);
    EXPECT_FLOAT_EQ(size("lWizardCode"), 33);
    EXPECT_FLOAT_EQ(menuFont, 0);
    fontsAt(1200);
    EXPECT_FLOAT_EQ(size("lWizardCode"), 14);
    EXPECT_FLOAT_EQ(menuFont, 16);
}

// With fewer start-page buttons, a pass at 850 keeps the start page's own caption. The exercise
// page still gets the short caption.
TEST_F(Fonts, FewerStartPageButtonsKeepTheStartPagesImportCaption) {
    control<ui::CheckBox>("cbConfigLessButtonOnStartPage").setChecked(true);
    control<ui::TextControl>("btWizardImportERG").setText("Import");
    fontsAt(850);
    EXPECT_EQ(text("btWizardImportERG"), "Import");
    EXPECT_EQ(text("btExerciseImport"), "Import ERG/MRC/ZWO");
}

// Each setting is paired with a different width so the base size changes between the iterations,
// and the button's visibility is applied again each time.
TEST_F(Fonts, TheEditorButtonFollowsItsSettingWhenTheBaseSizeChanges) {
    for (const bool editor : {true, false}) {
        control<ui::CheckBox>("cbConfigShowEditor").setChecked(editor);
        fontsAt(editor ? 950 : 1450);
        EXPECT_EQ(c("btWizardOpenNew").visible, editor);
    }
}

// Repeated widths check that a second pass at the same size keeps the state. The quick buttons
// drop their " W" at 1300 and get it back at 1700. The rider page label stays at 10 once it has
// shrunk, while "+1 W" never changes.
TEST_F(Fonts, QuickButtonsLoseAndRegainTheirUnitWithTheirSize) {
    struct Step {
        float width;
        float quick;
        float riding;
        float riderPage;
        const char* plus10;
        const char* minus50;
    };
    // Read before any pass, because the rider page label keeps this starting size only until the
    // first narrow pass.
    const float riderPageStart = size("lConnectionsBPM1");
    const Step steps[] = {{1700, 16, 16, riderPageStart, "+ 10 W", "-50 W"},
                          {1300, 12, 14, 10, "+ 10", "-50"},
                          {1300, 12, 14, 10, "+ 10", "-50"},
                          {1700, 16, 16, 10, "+ 10 W", "-50 W"},
                          {1700, 16, 16, 10, "+ 10 W", "-50 W"}};
    for (const Step& s : steps) {
        fontsAt(s.width);
        EXPECT_FLOAT_EQ(size("btQuickPlus10"), s.quick) << s.width;
        EXPECT_FLOAT_EQ(size("btQuickMinus1"), s.quick) << s.width;
        EXPECT_FLOAT_EQ(size("btLap2"), s.riding) << s.width;
        EXPECT_FLOAT_EQ(size("lConnectionsBPM1"), s.riderPage) << s.width;
        // The second trainer status is checked only once the rider page has switched to 10.
        if (s.riderPage == 10) {
            EXPECT_FLOAT_EQ(size("lConnectionsTrainer2Status"), 10);
        }
        EXPECT_EQ(text("btQuickPlus10"), s.plus10) << s.width;
        EXPECT_EQ(text("btQuickMinus50"), s.minus50) << s.width;
        EXPECT_EQ(text("btQuickPlus1"), "+1 W");
    }
}

// The room is the label width less both ring thicknesses. For 112 and 19 the room is 74, so the
// chosen size lies in (13.19, 13.45]: it fits, and one step larger (size / 0.98) would not. The
// cap of width / 6 is not reached in these cases.
TEST_F(Fonts, TheLegInfoIsTheLargestStepThatFitsInsideTheRing) {
    struct Case {
        float labelWidth;
        float thickness;
    };
    for (const Case k : {Case{112, 19}, Case{150, 10}, Case{200, 30}}) {
        sizeTo(1280, 800);
        c("lLegInfo").setSize(k.labelWidth, 20);
        control<ui::ProgressRing>("pOut").thickness = k.thickness;
        form->resizeFonts();
        // "200%-1000W" in bold is 10 x 0.55 x size wide with the test measurer.
        const float room = k.labelWidth - 2 * k.thickness;
        const float legSize = size("lLegInfo");
        EXPECT_LE(5.5f * legSize, room) << k.labelWidth;
        EXPECT_GT(5.5f * legSize / 0.98f, room) << k.labelWidth;
        EXPECT_LE(legSize, k.labelWidth / 6);
        // The label's height is tied to the font it got: 1.25 times its size.
        EXPECT_FLOAT_EQ(c("lLegInfo").height, 1.25f * legSize);
        EXPECT_TRUE(control<ui::TextControl>("lLegInfo").effectiveFont().bold);
        EXPECT_FALSE(c("testWidth").visible);
        // No break line is logged when a listed size fits.
        EXPECT_EQ(linesWith(log->lines(), "Break Auto-Size-Font: "), 0);
    }
}

TEST_F(Fonts, WhenEvenSize5DoesNotFitTheSizeComesFromTheRoomLeft) {
    sizeTo(1280, 800);
    c("lLegInfo").setSize(40, 20);
    control<ui::ProgressRing>("pOut").thickness = 15;
    form->resizeFonts();
    EXPECT_NEAR(size("lLegInfo"), (40 - 30) / 7.5f, 1e-4);
    EXPECT_EQ(linesWith(log->lines(), "Break Auto-Size-Font: "), 1);
}

// The table expects a non-empty sport to decide running: "Run" counts as running and "bike" does
// not, whatever runDisplay says. With no workout, or an empty sport, runDisplay decides.
TEST_F(Fonts, RidingLabelsDeriveFromTheLegInfo) {
    struct Case {
        const char* sport;  // nullptr: no workout
        bool runDisplay;
        bool gpx;
        bool compressed;
        bool run;
    };
    const Case cases[] = {{"Run", false, false, false, true},  {"bike", true, true, false, false},
                          {nullptr, true, false, true, true},   {nullptr, false, false, false, false},
                          {"", true, false, false, true}};
    for (const Case& k : cases) {
        sizeTo(1280, 800);
        if (k.sport) {
            form->workoutLibrary.exercise = std::make_shared<TExercise>();
            form->workoutLibrary.exercise->sportType = k.sport;
        } else {
            form->workoutLibrary.exercise.reset();
        }
        form->runDisplay = k.runDisplay;
        form->containsGPXParts = k.gpx;
        form->inCompressedView = k.compressed;
        // Preset text that the pass clears when the ride is not a run and keeps when it is.
        control<ui::TextControl>("lRider1Value3Lap").setText("12");
        form->resizeFonts();
        const float l = size("lLegInfo");
        const std::string label = k.sport ? k.sport : "none";
        EXPECT_FLOAT_EQ(size("lWattLeg"), l) << label;
        // The upcoming segment's texts keep 10 px on screen.
        const auto ringFloored = [this](float v) { return std::max(v, 10 / form->layout->scaleX); };
        // A run shrinks the next segment's watt text to 0.8 of the leg size, for example 20 → 16.
        const float nextWatt = l * (k.run ? 0.8f : 1.0f);
        EXPECT_FLOAT_EQ(size("lNextWattLeg"), ringFloored(nextWatt)) << label;
        EXPECT_FLOAT_EQ(size("lNextLegInfo"), size("lNextWattLeg"));
        // The next info text is scaled by another 0.8 unless GPX parts are present.
        EXPECT_FLOAT_EQ(size("lNextInfo"), ringFloored(nextWatt * (k.gpx ? 1.0f : 0.8f))) << label;
        EXPECT_FLOAT_EQ(size("lResTimeLeg"), l);
        EXPECT_FLOAT_EQ(size("lRider1Value1"), l * (k.run ? 1.2f : 1.5f)) << label;
        EXPECT_FLOAT_EQ(size("lRider2Value1"), size("lRider1Value1"));
        EXPECT_EQ(control<ui::TextControl>("lRider1Value1").effectiveFont().bold, !k.run) << label;
        // The tile's rows keep 10 px (names, units) and 14 px (values) on screen.
        const float unitFloor = 10 / form->layout->scaleX, valueFloor = 14 / form->layout->scaleX;
        // The compressed view scales the second type row to 0.75 of the leg size.
        const float type2 = l * (k.compressed ? 0.75f : 1.0f);
        EXPECT_FLOAT_EQ(size("lRider1Info1"), std::max(l * 1.5f * 0.6f, unitFloor));
        EXPECT_FLOAT_EQ(size("lRider1Name"), std::max(size("lNextInfo"), unitFloor));
        EXPECT_FLOAT_EQ(size("lRider1Type2"), std::max(type2, unitFloor)) << label;
        EXPECT_FLOAT_EQ(size("lNextWattType"), ringFloored(k.compressed ? type2 : nextWatt));
        EXPECT_FLOAT_EQ(size("lNextLegType"), size("lNextWattType"));
        // Both branches give l, because type2 equals l outside the compressed view.
        EXPECT_FLOAT_EQ(size("lRider1Value2Lap"), std::max(k.compressed ? l : type2, unitFloor));
        EXPECT_FLOAT_EQ(size("lRider2Value4Lap"), size("lRider1Value2Lap"));
        EXPECT_FLOAT_EQ(size("lRider2Gear"), std::max(l * 1.5f, unitFloor));
        EXPECT_FLOAT_EQ(size("lRider1Value2"), std::max(l * 1.5f, valueFloor));
        EXPECT_EQ(text("lRider1Value3Lap").empty(), !k.run) << label;
        // Rows are 1.2 times the leg label's height, which is 1.5 times the leg font size.
        const float rowHeight = c("lLegInfo").height * 1.2f;
        for (const char* name : {"lRider1Value1", "lTimeLeg", "lNextInfo"})
            EXPECT_FLOAT_EQ(c(name).height, rowHeight) << name;
        for (const char* name : {"lRider1Type4", "lRider2Value3Lap"}) EXPECT_GE(c(name).height, rowHeight) << name;
    }
}

// With one display the switch item is hidden and the current display index falls back to 0. With
// two, index 1 is kept.
TEST_F(Fonts, TheDisplaySwitchItemShowsWithMoreThanOneDisplay) {
    for (const int displays : {1, 2}) {
        std::vector<std::string> calls;
        form->settingsHelp.showSwitch = [&] { calls.push_back("show"); };
        form->settingsHelp.hideSwitch = [&] { calls.push_back("hide"); };
        // The displays are laid side by side, each 1920 wide starting at x = 1920 × i, and the
        // first one is primary.
        ui::App::instance().hooks.displays = [displays] {
            std::vector<ui::Display> all;
            for (int i = 0; i < displays; ++i) all.push_back(display(1920.0f * i, 0, 1920, 1080, 1, i == 0));
            return all;
        };
        form->currentDisplay = 1;
        fontsAt(1280);
        EXPECT_EQ(calls, std::vector<std::string>{displays > 1 ? "show" : "hide"});
        EXPECT_EQ(form->currentDisplay, displays > 1 ? 1 : 0);
    }
}

}  // namespace

// Each case runs a full pass and then a font pass. After that, each slope label must be as wide as
// its inner ring, and the widest slope texts, including ones with the Arabic percent sign, must
// fit that width.
TEST_F(Fonts, SlopeTextsFitTheTilesRingLabel) {
    struct Case {
        float width;
        bool compressed;
    };
    const ui::TextMetrics& metrics = ui::TextMetrics::current();
    for (const Case k : {Case{1280, false}, Case{1280, true}, Case{1024, false}, Case{800, true}}) {
        form->inCompressedView = k.compressed;
        sizeTo(k.width, 800);
        fullPass();
        form->resizeFonts();
        for (const char* name : {"lRider1Value1Lap", "lRider2Value1Lap"}) {
            auto& label = control<ui::TextControl>(name);
            // Picks the inner ring of the same rider as the label.
            const ui::Control& in = c(std::string(name) == "lRider1Value1Lap" ? "pRider1In" : "pRider2In");
            EXPECT_FLOAT_EQ(label.width, in.width) << name << " at " << k.width;
            for (const char* slope : {"-10.5%", "-10.5\u066A", "12.5\u066A"}) {
                label.setText(slope);
                EXPECT_LE(metrics.textWidth(label.text, label.effectiveFont()), label.width)
                    << name << " " << slope << " at " << k.width << (k.compressed ? " compressed" : "");
            }
        }
    }
}

// On a small window the rider tile's values, names and units keep a readable size on
// screen and their rows do not run into each other; a large window keeps the derived sizes.
TEST_F(Fonts, RiderTileRowsKeepAReadableSizeOnSmallWindows) {
    struct Case {
        float width, height;
        bool floored;
    };
    // Only the 1024 × 600 window needs the floors. The 1920 × 1080 window keeps the sizes derived
    // from the leg info.
    for (const Case& k : {Case{1024, 600, true}, Case{1920, 1080, false}}) {
        SCOPED_TRACE(k.width);
        sizeTo(k.width, k.height);
        fullPass();
        // Multiplying by scaleX turns a logical size into on-screen pixels.
        const float scale = form->layout->scaleX;
        const float l = size("lLegInfo");
        for (const char* rider : {"lRider1", "lRider2"}) {
            const std::string r = rider;
            for (const char* n : {"2", "3", "4"}) {
                // The 0.01 margin allows for float rounding in the floored sizes.
                EXPECT_GE(size((r + "Value" + n).c_str()) * scale, 14 - 0.01f) << r << n;
                EXPECT_GE(size((r + "Type" + n).c_str()) * scale, 10 - 0.01f) << r << n;
                EXPECT_GE(size((r + "Value" + n + "Lap").c_str()) * scale, 10 - 0.01f) << r << n;
            }
            EXPECT_GE(size((r + "Name").c_str()) * scale, 10 - 0.01f);
            // Rows from the name down do not overlap.
            float bottom = c((r + "Name").c_str()).y + c((r + "Name").c_str()).height;
            for (const char* n : {"2", "3", "4"}) {
                const ui::Control& value = c((r + "Value" + n).c_str());
                // Overlap is checked only on the small window, where the floors enlarge the rows.
                if (k.floored) {
                    EXPECT_GE(value.y + 0.01f, bottom) << r << n;
                }
                EXPECT_FLOAT_EQ(c((r + "Type" + n).c_str()).y, value.y);
                bottom = value.y + value.height;
            }
        }
        // Without floors the value size is exactly 1.5 times the leg size.
        if (!k.floored) {
            EXPECT_FLOAT_EQ(size("lRider1Value2"), l * 1.5f);
        }
    }
}

// The texts inside the leg ring and of the upcoming segment keep 10 px on screen: on a small,
// zoomed-out window the tiles grow until the ring holds "200%-1000W" at that size; a large
// window keeps the tile height of the window's height alone.
TEST_F(Fonts, RingTextsKeepAReadableSizeOnSmallWindows) {
    struct Case {
        float width, height, zoom;
        bool grown;
    };
    const ui::TextMetrics& metrics = ui::TextMetrics::current();
    // Only the 1024 × 600 window at 70 % zoom must grow its tiles. The other two keep the tile
    // height that comes from the window height alone.
    for (const Case& k : {Case{1024, 600, 70, true}, Case{1280, 800, 90, false}, Case{1920, 1080, 100, false}}) {
        SCOPED_TRACE(k.width);
        control<ui::TrackBar>("tbConfigScale").setValue(k.zoom);
        // The zoom is applied before sizing, so the pass sees the new scale.
        form->SetScaleValue();
        sizeTo(k.width, k.height);
        // Clearing the old height forces the pass to work out the tile height again.
        form->rExerciseHeightOld = 0;
        fullPass();
        const float scale = form->layout->scaleX;
        // The zoom maps straight to the scale, for example 70 → 0.7.
        ASSERT_FLOAT_EQ(scale, k.zoom / 100);
        // One fifth of the client height, rounded, but never under 143: a client height of 800
        // gives 160, and 600 gives 120, which is raised to 143.
        const float byHeight = std::max(std::round(form->clientHeight() / 5), 143.f);
        if (k.grown) {
            EXPECT_GT(form->rExerciseHeight, byHeight);
        } else {
            EXPECT_FLOAT_EQ(form->rExerciseHeight, byHeight);
        }
        for (const char* name : {"lLegInfo", "lWattLeg", "lTimeLeg", "lNextInfo", "lNextLegInfo", "lNextWattLeg",
                                 "lNextTimeLeg", "lNextLegType", "lNextWattType", "lNextTimeType"})
            EXPECT_GE(size(name) * scale, 10 - 0.01f) << name;
        // The widest leg text still fits inside the ring's band.
        const auto& ring = control<ui::ProgressRing>("pOut");
        ui::Font font = control<ui::TextControl>("lLegInfo").effectiveFont();
        // The band inside the ring is the ring width less twice its thickness.
        EXPECT_LE(metrics.textWidth("200%-1000W", font), ring.width - 2 * ring.thickness);
        EXPECT_FLOAT_EQ(ring.width, c("pRider1Out").width);
        // The ring takes the tile ring's width, which is 0.7 times the rider tile's height.
        EXPECT_FLOAT_EQ(c("pRider1Out").width, 0.7f * c("rRider1").height);
    }
}
