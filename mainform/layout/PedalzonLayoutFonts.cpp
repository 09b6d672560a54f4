// Font sizes of the main window by layout width, and the riding screen's label sizes
// derived from the leg-info label measured inside the leg ring.

#include <algorithm>
#include <cctype>
#include <string>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "mainform/layout/LayoutSupport.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "ui/App.h"

using namespace mainform::layout;

namespace {

// Sets the main window's font sizes in steps of the layout width xwidth, then fits the riding
// screen. A row of kWidthRows gives the base and title sizes and the import caption. Groups of
// controls are resized only when one marker control's size differs, so while the marker matches
// the rest are left as they are. The leg-info size comes from shrinking a hidden measuring label
// until kMeasureText fits inside the leg ring. The other riding labels then take sizes in a fixed
// chain from it, are raised to on-screen floors and given matching row heights, and
// rearrangeRiderValues places them last.
struct WidthRow {
    // Exclusive upper bound on xwidth for this row.
    float below;
    // Size for kBaseSizeControls and lWizardInfo; lExercisesInfo gets 2 more.
    float base;
    // Size for the settings menu and lWizardHelloActiveRider.
    float title;
    // Translation id for the import captions; it also picks importCaption's fallback text.
    int importId;
};

// Rows ascend by below, and the first whose below exceeds xwidth wins: xwidth 1050 gets base 12
// and title 14. Widths of 1600 or more fall to kWidestRow, whose below is never read.
constexpr WidthRow kWidthRows[] = {{900, 10, 12, 1677},  {1000, 11, 13, 1677}, {1100, 12, 14, 1677},
                                   {1200, 13, 15, 1677}, {1300, 14, 16, 1266}, {1400, 15, 17, 1266},
                                   {1500, 16, 18, 1266}, {1600, 17, 19, 1266}};
constexpr WidthRow kWidestRow{0, 18, 20, 1266};

// Rows narrower than 1300 carry id 1677 and so get the shorter fallback.
const char* importCaption(int id) { return id == 1677 ? "Import ERG/MRC/ZWO" : "Import ERG/MRC/ZWO-file"; }

// Set to the row's base size together, only when btWizardOpenFTPTest's size no longer matches it.
const char* const kBaseSizeControls[] = {
    "lWizardCode",          "btWizardOpenFTPTest",  "btWizardOpenFreeTraining", "btWizardOpenLast",
    "btWizardOpenMy",       "btWizardLoadTraining", "btWizardStructuredExercises", "btWizardEvent",
    "btWizardEventLeave",   "btExerciseNew",        "btExerciseReadGPX",        "btExerciseImport",
    "eExerciseSearch",      "btExercisesOpenMy",    "btExercisesOpenFTP",       "btExercisesOpenSimple",
    "btExercisesOpenStruct", "btExercisesOpenGPX",  "btExercisesOpenWeek",      "btExercisesOpenRace",
    "btWizardGPXExercises", "btWizardGPXRead",      "btWizardImportERG",        "btExercises45min",
    "btExercises60min",     "btExercises80min",     "btExercises100min",        "btExercises120min",
    "btExercisesAllMin",    "btExercisesWithMusic", "btExercisesWithVideo",     "btExercisesWithAll",
    "btWizardOpenNew",      "btWizardDownloadCloud", "lWizardRider1",           "lWizardRider2",
    "lWizardRider1Info",    "lWizardRider2Info",    "lWizardExercises",         "lWizardOther1",
    "lWizardOther2",        "lWizardOther3",        "lWizardIPInfo"};

// Set to the riding size; the quick buttons among them may then be set again from quickSize.
const char* const kRidingButtons[] = {"btWattPlus1",    "btWattPlus2",    "btWattMinus1",   "btWattMinus2",
                                      "btLap1",         "btLap2",         "btRider1Play",   "btRider2Play",
                                      "btQuickPlus1",   "btQuickPlus25",  "btQuickMinus25", "btQuickMinus1",
                                      "btQuickMinus10", "btQuickPlus10",  "btQuickPlus50",  "btQuickMinus50"};

const char* const kQuickButtons[] = {"btQuickPlus1",   "btQuickPlus25",  "btQuickMinus25", "btQuickMinus1",
                                     "btQuickMinus10", "btQuickPlus10",  "btQuickPlus50",  "btQuickMinus50"};

// Captions that gain or lose the " W" unit with the quick button size.
const char* const kQuickCaptionButtons[] = {"btQuickPlus10",  "btQuickPlus25",  "btQuickPlus50",
                                            "btQuickMinus10", "btQuickMinus25", "btQuickMinus50"};

// Set to one label size, with lConnectionsBPM1 as the marker.
const char* const kRiderPageLabels[] = {
    "lConnectionsBPM1",     "lConnectionsBPM1Status",     "lConnectionsBPM2",     "lConnectionsBPM2Status",
    "lConnectionsRPM1",     "lConnectionsRPM1Status",     "lConnectionsRPM2",     "lConnectionsRPM2Status",
    "lConnectionsPower1",   "lConnectionsPower1Status",   "lConnectionsPower2",   "lConnectionsPower2Status",
    "lConnectionsPower1II", "lConnectionsPower1IIStatus", "lConnectionsPower2II", "lConnectionsPower2IIStatus",
    "lConnectionsTrainer1", "lConnectionsTrainer1Status", "lConnectionsTrainer2", "lConnectionsTrainer2Status"};

constexpr const char* kMeasureText = "200%-1000W";

std::string lowerCase(std::string text) {
    // The cast to unsigned char comes first, since std::tolower is undefined for negative values
    // other than EOF.
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

// Two decimals for the logged percentages, in the file format settings.
std::string twoDecimals(double value) { return core::floatToStrFixed(value, 15, 2, core::fileFormatSettings()); }

}  // namespace

// Content height plus a 10 px margin.
float RideDisplay::getMemoTextHeight(const ui::Memo& memo) const { return memo.contentHeight() + 10; }

void TPedalzonF::resizeFonts() {
    ui::App& app = ui::App::instance();
    // The display switch is shown only with more than one display; with one, currentDisplay is
    // reset to 0.
    if (app.displayCount() > 1) {
        settingsHelp.showSwitch();
    } else {
        settingsHelp.hideSwitch();
        currentDisplay = 0;
    }

    // Starts from the widest row for widths that no row bound exceeds.
    WidthRow row = kWidestRow;
    for (const WidthRow& r : kWidthRows) {
        if (xwidth < r.below) {
            row = r;
            break;
        }
    }
    const std::string caption = translation::get(row.importId, importCaption(row.importId));
    if (auto* import = find<ui::TextControl>(*this, "btExerciseImport")) import->setText(caption);
    // The start page's import button takes the caption only while cbConfigLessButtonOnStartPage is
    // unchecked.
    if (!isChecked(*this, "cbConfigLessButtonOnStartPage")) {
        if (auto* import = find<ui::TextControl>(*this, "btWizardImportERG")) import->setText(caption);
    }

    // btWizardOpenFTPTest is the marker. When it already has row.base, the menu, greeting and base
    // controls and btWizardOpenNew's visibility stay as they are.
    if (fontSize(findChild("btWizardOpenFTPTest")) != row.base) {
        settingsHelp.setMenuFontSize(row.title);
        setFontSize(findChild("lWizardHelloActiveRider"), row.title);
        for (const char* name : kBaseSizeControls) setFontSize(findChild(name), row.base);
        if (ui::Control* editor = findChild("btWizardOpenNew")) editor->visible = isChecked(*this, "cbConfigShowEditor");
    }
    // These two are set on every pass.
    setFontSize(findChild("lWizardInfo"), row.base);
    setFontSize(findChild("lExercisesInfo"), row.base + 2);

    // 14 under width 1600, else 16, with btWattPlus1 as the marker.
    const float ridingSize = xwidth < 1600 ? 14 : 16;
    if (fontSize(findChild("btWattPlus1")) != ridingSize) {
        for (const char* name : kRidingButtons) setFontSize(findChild(name), ridingSize);
    }

    mlog::info("check for smaller tabs");
    zones.updateBPMFormAvailability(true);

    mlog::info("check for bpmForm");
    // Both sizes start as the current ones, so at width 1400 or more the checks below change
    // nothing. Under 1400 labels go to 10 and quick buttons to 12, and the BPM size steps with
    // width: 1150 gives 14.
    float labelSize = fontSize(findChild("lConnectionsBPM1"));
    float quickSize = fontSize(findChild("btQuickPlus1"));
    if (xwidth < 1400) {
        zones.setBPMFontSize(xwidth < 1000 ? 12.0f : xwidth < 1100 ? 13.0f : xwidth < 1200 ? 14.0f : 16.0f);
        setFontSize(findChild("eTrainingsExercise"), 12);
        labelSize = 10;
        quickSize = 12;
    }
    if (fontSize(findChild("lConnectionsBPM1")) != labelSize) {
        for (const char* name : kRiderPageLabels) setFontSize(findChild(name), labelSize);
    }
    if (fontSize(findChild("btQuickPlus1")) != quickSize) {
        for (const char* name : kQuickButtons) setFontSize(findChild(name), quickSize);
    }
    // Read back after setting. At size 12 " W" is cut from the six captions; otherwise all six get
    // it only if btQuickPlus10 lacks it, so that one button decides for the group.
    const bool small = fontSize(findChild("btQuickPlus1")) == 12;
    auto* plus10 = find<ui::TextControl>(*this, "btQuickPlus10");
    const bool hasUnit = plus10 && plus10->text.find(" W") != std::string::npos;
    for (const char* name : kQuickCaptionButtons) {
        auto* b = find<ui::TextControl>(*this, name);
        if (!b) continue;
        if (small) {
            // erase changes the text in place, and that result goes to setText.
            if (const auto at = b->text.find(" W"); at != std::string::npos) b->setText(b->text.erase(at, 2));
        } else if (!hasUnit) {
            b->setText(b->text + " W");
        }
    }

    // The leg info: as large as "200%-1000W" fits inside the leg ring.
    auto* legInfo = find<ui::TextControl>(*this, "lLegInfo");
    auto* legRing = find<ui::ProgressRing>(*this, "pOut");
    auto* measure = find<ui::TextControl>(*this, "testWidth");
    const float scale = layout->scaleX;
    mlog::info("check for leg info " + num(xwidth) + " " + num(scale) + " " + num(xwidth * scale) + " " +
               num(legInfo->width));
    // The measuring label is hidden and unwrapped, sits beside lLegInfo with its bold and italic,
    // and starts at a sixth of the leg info's width (30 for width 180). Clearing the styled size
    // and style flags lets its own font settings apply.
    measure->visible = false;
    measure->autoSize = false;
    measure->setSize(120, 17);
    measure->textSettings.wordWrap = false;
    measure->setParent(legInfo->parent());
    measure->textSettings.font.bold = legInfo->effectiveFont().bold;
    measure->textSettings.font.italic = legInfo->effectiveFont().italic;
    measure->textSettings.font.size = legInfo->width / 6;
    measure->styledSettings &= ~(ui::StyledSize | ui::StyledStyle);
    measure->text = kMeasureText;
    measure->autoSize = true;
    measure->applyAutoSize();
    // Bold is forced on these three labels, and clearing the style flag keeps it; run mode later
    // takes it off the value labels.
    for (auto* label : {legInfo, find<ui::TextControl>(*this, "lRider1Value1"), find<ui::TextControl>(*this, "lRider2Value1")}) {
        label->textSettings.font.bold = true;
        label->styledSettings &= ~ui::StyledStyle;
    }
    // The room is the label width less the ring thickness on both sides. Each step shrinks the
    // font by 2% and measures again. Below size 5 it stops and uses room / 7.5, at least 1: a room
    // of 150 gives 20.
    const float room = legInfo->width - 2 * legRing->thickness;
    while (measure->width > room) {
        measure->textSettings.font.size *= 0.98f;
        if (measure->textSettings.font.size < 5) {
            mlog::info("Break Auto-Size-Font: " + num(measure->width) + " " + num(legInfo->width) + " " +
                       num(legRing->thickness));
            measure->textSettings.font.size = std::max(room / 7.5f, 1.0f);
            measure->applyAutoSize();
            break;
        }
        measure->applyAutoSize();
    }
    setFontSize(legInfo, measure->textSettings.font.size);
    // The measured height set here later fixes the first value row's height.
    legInfo->setSize(legInfo->width, measure->height);

    auto* rider1 = findChild("pRider1");
    const float legSize = fontSize(legInfo);
    // Logged only: the rider tile's size in units, as a share of the window and in pixels.
    mlog::info("Info-Grid: " + whole(xwidth) + "x" + whole(xheight) + " " + whole(rider1->width) + "x" +
               whole(rider1->height) + " " + twoDecimals(rider1->width / xwidth * 100) + "%x" +
               twoDecimals(rider1->height / xheight * 100) + "% " + whole(rider1->width * scale) + "x" +
               whole(rider1->height * scale) + " " + whole(scale * 100) + "%");
    mlog::info("Base-Font-Size: " + num(legSize) + " " + twoDecimals(legSize / xwidth * 100) + "%");

    // Derived sizes, in this order.
    auto size = [this](const char* name) { return fontSize(findChild(name)); };
    auto set = [this](std::initializer_list<const char*> names, float value) {
        for (const char* name : names) setFontSize(findChild(name), value);
    };
    const auto& workout = workoutLibrary.exercise;
    // A loaded exercise with a sport type decides run mode by a case-insensitive match with "run";
    // otherwise runDisplay does.
    const bool run = workout && !workout->sportType.empty() ? lowerCase(workout->sportType) == "run" : runDisplay;
    set({"lTimeLeg", "lWattLeg"}, legSize);
    set({"lNextWattLeg"}, legSize * (run ? 0.8f : 1.0f));
    set({"lNextTimeLeg", "lNextLegInfo"}, size("lNextWattLeg"));
    set({"lNextInfo"}, size("lNextWattLeg") * (containsGPXParts ? 1.0f : 0.8f));
    set({"lGoneTimeLeg", "lResTimeLeg"}, size("lTimeLeg"));
    set({"lRider1Value1"}, legSize * 1.5f);
    // The first value row is 1.2 times the leg info's height. With legSize 20, lRider1Value1 gets
    // 30 and lRider1Info1 gets 18, which is 0.6 of 30.
    auto* value1 = findChild("lRider1Value1");
    value1->setSize(value1->width, legInfo->height * 1.2f);
    set({"lRider1Type1"}, legSize);
    set({"lRider1Value1Lap"}, size("lRider1Type1"));
    set({"lRider1Info1"}, size("lRider1Value1") * 0.6f);
    // The second rider copies these four sizes only after the first rider's are set.
    for (const char* name : {"Value1", "Type1", "Value1Lap", "Info1"}) {
        set({("lRider2" + std::string(name)).c_str()}, size(("lRider1" + std::string(name)).c_str()));
    }
    set({"lRider1Name"}, size("lNextInfo"));
    set({"lRider1Value2"}, size("lRider2Value1"));
    set({"lRider1Type2"}, size("lRider1Type1") * (inCompressedView ? 0.75f : 1.0f));
    set({"lNextWattType"}, inCompressedView ? size("lRider1Type2") : size("lNextWattLeg"));
    set({"lRider1Value2Lap"}, inCompressedView ? size("lRider1Value1Lap") : size("lRider1Type2"));
    set({"lRider1Value3", "lRider1Value4", "lRider1Gear"}, size("lRider1Value2"));
    set({"lRider1Type3", "lRider1Type4"}, size("lRider1Type2"));
    set({"lRider1Value3Lap", "lRider1Value4Lap"}, size("lRider1Value2Lap"));
    // Second-rider labels whose size, and later height, copy the first rider's; lRider2Gear
    // follows lRider2Value2 instead.
    const char* const secondRider[] = {"Name",   "Type2",  "Type3",  "Type4",     "Value2",
                                       "Value3", "Value4", "Value2Lap", "Value3Lap", "Value4Lap"};
    for (const char* name : secondRider) {
        set({("lRider2" + std::string(name)).c_str()}, size(("lRider1" + std::string(name)).c_str()));
    }
    set({"lRider2Gear"}, size("lRider2Value2"));
    set({"lNextTimeType", "lNextLegType"}, size("lNextWattType"));
    // The upcoming segment's texts keep the size the leg ring's texts are given room for on
    // a small window (10 px on screen; see resizeRiderArea).
    const float ringTextFloor = 10 / scale;
    // With scale 1.25 the floor is 8 layout units; only labels below it are raised.
    for (const char* name : {"lNextInfo", "lNextLegInfo", "lNextWattLeg", "lNextTimeLeg", "lNextLegType",
                             "lNextWattType", "lNextTimeType"})
        if (size(name) < ringTextFloor) set({name}, ringTextFloor);

    // Every listed label gets the first value row's height; lRider1Value1 already has it.
    const float rowHeight = value1->height;
    for (const char* name : {"lRider1Type1", "lRider1Value1Lap", "lRider1Info1", "lRider2Value1", "lRider2Type1",
                             "lRider2Value1Lap", "lRider2Info1", "lRider1Name", "lRider1Value2", "lRider1Type2",
                             "lRider1Type3", "lRider1Value2Lap", "lRider1Value3", "lRider1Value4", "lRider1Type4",
                             "lRider1Value3Lap", "lRider1Value4Lap", "lTimeLeg", "lWattLeg", "lNextWattLeg",
                             "lNextTimeLeg", "lNextLegInfo", "lNextInfo", "lNextWattType", "lNextTimeType",
                             "lNextLegType"}) {
        ui::Control* c = findChild(name);
        c->setSize(c->width, rowHeight);
    }
    // Second-rider heights copy the first rider's, so both tiles line up.
    for (const char* name : secondRider) {
        ui::Control* c = findChild("lRider2" + std::string(name));
        c->setSize(c->width, findChild("lRider1" + std::string(name))->height);
    }

    // On a small window the tile's rows keep sizes one can read on screen (values
    // 14 px, names, units and lap values 10 px); the rows then step by their own
    // height (see arrangeRiderValueLabels).
    const float valueFloor = 14 / scale;
    const float unitFloor = 10 / scale;
    for (const char* rider : {"lRider1", "lRider2"}) {
        const std::string r = rider;
        auto raise = [&](const std::string& name, float floor) {
            ui::Control* c = findChild(name);
            // Missing labels and labels already at the floor are left untouched.
            if (!c || fontSize(c) >= floor) return;
            setFontSize(c, floor);
            c->setSize(c->width, std::max(c->height, floor * 1.3f));
        };
        raise(r + "Name", unitFloor);
        for (const char* n : {"2", "3", "4"}) {
            raise(r + "Value" + n, valueFloor);
            raise(r + "Type" + n, unitFloor);
            raise(r + "Value" + n + "Lap", unitFloor);
        }
        raise(r + "Gear", unitFloor);
        raise(r + "Info1", unitFloor);
        // A row as high as its tallest label.
        for (const char* n : {"2", "3", "4"}) {
            // This runs after the raises, so one raised label lifts its whole row.
            const std::string names[] = {r + "Type" + n, r + "Value" + n, r + "Value" + n + "Lap"};
            float h = 0;
            for (const std::string& name : names) h = std::max(h, findChild(name)->height);
            for (const std::string& name : names) findChild(name)->setSize(findChild(name)->width, h);
        }
    }

    // Run mode drops bold and gives the first value labels 1.2 times legSize instead of 1.5; other
    // workouts clear the third lap value texts.
    if (run) {
        measure->textSettings.font.bold = false;
        for (const char* name : {"lRider1Value1", "lRider2Value1"}) {
            auto* label = find<ui::TextControl>(*this, name);
            label->textSettings.font.bold = false;
            label->styledSettings &= ~ui::StyledStyle;
            setFontSize(label, legSize * 1.2f);
        }
    } else {
        for (const char* name : {"lRider1Value3Lap", "lRider2Value3Lap"}) find<ui::TextControl>(*this, name)->setText("");
    }
    // Placement comes last, once every size and height is final.
    rideDisplay.rearrangeRiderValues();
}
