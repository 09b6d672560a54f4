// Looks that change at run time: hover styles of the button families, the pill shape of
// round buttons, the frame of the active tab, the shared cell look of the grids, stretched
// cell pictures, the item font of the editor's lists; and the binding of the pages' events.

#include <set>
#include <string>

#include "mainform/shell/PedalzonF.h"

namespace {

// Suffix that the generic corner handlers add on enter and strip on leave; the family hover styles
// use the same ending.
constexpr const char* kHover = "_Hover";

// Only corner and pack buttons get style changes; null and any other kind are ignored by every
// handler here.
bool isStyledButton(const ui::Control* c) {
    return c && (c->kind() == ui::Kind::CornerButton || c->kind() == ui::Kind::PackButton);
}

void setFamilyStyle(ui::Control* sender, const std::string& style) {
    if (isStyledButton(sender)) sender->setStyleLookup(style);
}

// A style family: a base style name and the buttons, found by name, that switch between it and its
// "_Hover" variant.
struct Family {
    const char* normal;
    std::vector<const char*> buttons;
};

// The button families with their own normal and hover styles.
const Family& yellowFamily() {
    // Function-local static, built once on the first call and shared by all later calls.
    static const Family f{"ButtonCStyle_Yellow",
                          {"btExercisesWithAll", "btExercisesWithMusic", "btExercisesWithVideo",
                           "btExercisesActivatePlan", "btEditorSequenceMode", "btConfigBrowserClearCookies",
                           "btConfigBrowserClearHistory", "btSaveOpenHelp"}};
    return f;
}
const Family& pinkFamily() {
    static const Family f{
        "ButtonCStyle_Pink",
        {"btExercisesAll", "btExercisesOpenMy", "btExercisesOpenFTP", "btExercisesOpenSimple",
         "btExercisesOpenGPX", "btExercisesOpenStruct", "btExercisesOpenWeek", "btExercisesOpenRace",
         "btEditorMusicMode", "btConfigBrowserBack", "btSaveOpenOK"}};
    return f;
}
const Family& outlinePinkFamily() {
    static const Family f{"ButtonCStyle_OutlinePink",
                          {"sgExercisesGroup", "sgExercisesDelete", "sgExercisesZWO", "sgExercisesDone",
                           "sgExercisesFavorits", "btExerciseNew", "btExerciseReadGPX", "btExerciseImport",
                           "btConnectionsStartPage", "btConnectionsTutorial"}};
    return f;
}
const Family& lilaFamily() {
    static const Family f{
        "ButtonCStyle_Lila",
        {"btExercises45min", "btExercises60min", "btExercises80min", "btExercises100min", "btExercises120min",
         "btExercisesAllMin", "btEditorProMode", "btEditorProMode2", "btDownloadsTP"}};
    return f;
}
const Family& greyFamily() {
    static const Family f{
        "ButtonCStyle_Grey",
        {"btRider1SetupChangeMode", "btRider1SetupScopeMode", "btRider1ERGSIM", "btRider2SetupChangeMode",
         "btRider2SetupScopeMode", "btRider2ERGSIM", "btSaveOpenCancel"}};
    return f;
}

// Buttons whose background corners are rounded to half their height; btConnectionsStartPage and
// btConnectionsTutorial are also in the outline-pink family.
const char* const kRoundButtons[] = {
    "btQuestionYes",           "btQuestionNo",           "btQuestionOK",         "btQuestionTip",
    "rbTrainingLoaded",        "rbTrainingRider1",       "rbTrainingRider2",     "btTrainingLap",
    "cbPlayDynamicVideoSpeed", "btConnectionsStartPage", "btConnectionsTutorial"};
// Grids that get the shared cell layout; the list differs from the next one, so a grid may get
// layout, properties or both.
const char* const kCellLayoutGrids[] = {"sgTrainingLaps", "sgDevices", "sgProfiles", "sgBrowserFavorits",
                                        "sgStorageFiles"};
const char* const kCellPropertyGrids[] = {"sgExercises", "sgDevices",   "sgProfiles", "sgBrowserFavorits",
                                          "sgStorage",   "sgDownloads", "sgSaveOpen"};
const char* const kEditorLists[] = {"cbEditorLevel",    "cbLegLevel",       "cbLegSequence",
                                    "cbEditorSeqLoops", "cbEditorMaxRatio", "cbEditorType"};
// Controls whose gestures go to tabControlGesture; tiGPX is bound separately below.
const char* const kGestureControls[] = {"sgExercisesImage", "iTraining", "iTrainingBPM", "iTrainingWatt",
                                        "sgTrainingLaps",   "pVideo",    "ImageControl"};

// Depth-first pre-order walk that includes the root itself, so the form is the first entry.
void collect(ui::Control* c, std::vector<ui::Control*>& out) {
    out.push_back(c);
    for (ui::Control* ch : c->children()) collect(ch, out);
}

}  // namespace

// ---- Hover styles

void TPedalzonF::btCornerMouseEnter(ui::Control* sender) {
    if (!isStyledButton(sender)) return;
    // An empty lookup means the control uses its default style, so that name is the base. The find
    // check prevents a double suffix: entering twice gives "X_Hover", not "X_Hover_Hover".
    const std::string style =
        sender->styleLookup().empty() ? sender->defaultStyleName() : sender->styleLookup();
    if (style.find(kHover) == std::string::npos) sender->setStyleLookup(style + kHover);
}

void TPedalzonF::btCornerMouseLeave(ui::Control* sender) {
    if (!isStyledButton(sender)) return;
    std::string style = sender->styleLookup();
    // Only the first "_Hover" is removed. A button that started with an empty lookup keeps its
    // default name set explicitly after leaving.
    if (const auto at = style.find(kHover); at != std::string::npos) {
        style.erase(at, std::string(kHover).size());
        sender->setStyleLookup(style);
    }
}

void TPedalzonF::btYellowMouseEnter(ui::Control* sender) {
    // Family handlers set fixed names and ignore the current lookup, so they work no matter what
    // the button had before.
    setFamilyStyle(sender, "ButtonCStyle_Yellow_Hover");
}
void TPedalzonF::btYellowMouseLeave(ui::Control* sender) { setFamilyStyle(sender, "ButtonCStyle_Yellow"); }
void TPedalzonF::btPinkMouseEnter(ui::Control* sender) { setFamilyStyle(sender, "ButtonCStyle_Pink_Hover"); }
void TPedalzonF::btPinkMouseLeave(ui::Control* sender) { setFamilyStyle(sender, "ButtonCStyle_Pink"); }
void TPedalzonF::btOutlinePinkMouseEnter(ui::Control* sender) {
    setFamilyStyle(sender, "ButtonCStyle_OutlinePink_Hover");
}
void TPedalzonF::btOutlinePinkMouseLeave(ui::Control* sender) {
    setFamilyStyle(sender, "ButtonCStyle_OutlinePink");
}
void TPedalzonF::btLilaMouseEnter(ui::Control* sender) { setFamilyStyle(sender, "ButtonCStyle_Lila_Hover"); }
void TPedalzonF::btLilaMouseLeave(ui::Control* sender) { setFamilyStyle(sender, "ButtonCStyle_Lila"); }
void TPedalzonF::btGreyMouseEnter(ui::Control* sender) { setFamilyStyle(sender, "ButtonCStyle_Grey_Hover"); }
void TPedalzonF::btGreyMouseLeave(ui::Control* sender) { setFamilyStyle(sender, "ButtonCStyle_Grey"); }

// ---- Shapes and frames

void TPedalzonF::roundButtonApplyLookup(ui::Control* sender) {
    if (!isStyledButton(sender)) return;
    if (ui::StyleElement* background = sender->findStyleResource("background")) {
        // Half the height on both radii gives a pill: height 40 gives radius 20. Repaint happens
        // only when a "background" resource exists.
        background->xRadius = sender->height / 2;
        background->yRadius = sender->height / 2;
        sender->repaint();
    }
}

void TPedalzonF::tiExercisesApplyStyleLookup(ui::Control* sender) {
    auto* tab = dynamic_cast<ui::TabItem*>(sender);
    if (!tab) return;
    ui::StyleElement* background = tab->findStyleResource("background");
    if (!background) return;
    // The active tab gets a 2-pixel stroke in one color and inactive tabs a 1-pixel stroke in
    // another. It runs again on each style lookup, so it only reflects the active state at that
    // time.
    if (tab->isActive())
        background->stroke = ui::Stroke{ui::BrushKind::Solid, 0xFFDF2D8E, 2, ui::DashStyle::Solid};
    else
        background->stroke = ui::Stroke{ui::BrushKind::Solid, 0xFFC0C0C0, 1, ui::DashStyle::Solid};
    tab->repaint();
}

// ---- Grids and lists

void TPedalzonF::sgStandardGetCellLayout(ui::Grid*, int, int row, ui::CellLayout& layout, unsigned state) {
    // Zero stroke thickness removes cell borders in every cell.
    layout.stroke.thickness = 0;
    // Fixed (header) cells get a gradient between the two header colors. Body rows alternate: row
    // 0 uses gridAlternateColor, row 1 gridStandardColor, and so on.
    if (state & ui::CellFixed) {
        layout.fontColor = gridHeaderFontColor;
        layout.fill = ui::Fill{ui::BrushKind::Gradient, gridHeaderColor1, gridHeaderColor, false};
    } else {
        layout.fontColor = gridFontColor;
        const ui::Color color = row % 2 == 0 ? gridAlternateColor : gridStandardColor;
        layout.fill = ui::Fill{ui::BrushKind::Solid, color, color, false};
    }
}

void TPedalzonF::sgStandardGetCellProperties(ui::Grid*, int, int, ui::GridCell& cell) {
    // Only cells carrying a bitmap are stretched; text cells are left unchanged.
    if (cell.bitmap) cell.controlStretched = true;
}

void TPedalzonF::setComboItemsFontSize(ui::ComboBox& combo) {
    // Every item is set to size 16; the method runs at binding and again from each list's
    // style-lookup handler.
    for (ui::ListItem& item : combo.items) item.fontSize = 16;
    combo.repaint();
}

// ---- Binding

void TPedalzonF::bindPages() {
    // Binds every page's events; controls looked up by name that are absent are skipped without
    // error.
    if (TabControl) TabControl->onChange = [this](ui::Control* sender) { tabControlChange(sender); };

    using Click = void (TPedalzonF::*)(ui::Control*);
    // Each entry names either the form's own click method or another part's hook, and the other
    // field is null. tiBPM and tiBPM2 share one hook.
    const struct {
        const char* tab;
        Click own;
        mainform::Hook<void(ui::Control*)>* hook;
    } tabClicks[] = {
        {"tiExercises", &TPedalzonF::tiExercisesClick, nullptr},
        {"tiCompressedView", &TPedalzonF::tiCompressedViewClick, nullptr},
        {"tiTrainings", nullptr, &rideHistory.tiTrainingsClick},
        {"tiPlayer", nullptr, &media.tiPlayerClick},
        {"tiGPX", &TPedalzonF::tiGPXClick, nullptr},
        {"tiVideoChat", &TPedalzonF::tiVideoChatClick, nullptr},
        {"tiBrowser", &TPedalzonF::tiBrowserClick, nullptr},
        {"tiConnections", &TPedalzonF::tiConnectionsClick, nullptr},
        {"tiZones", nullptr, &zones.tiZonesClick},
        {"tiEditor", &TPedalzonF::tiEditorClick, nullptr},
        {"tiBPM", nullptr, &zones.tiBPMClick},
        {"tiBPM2", nullptr, &zones.tiBPMClick},
        {"tiConnections2", &TPedalzonF::tiConnections2Click, nullptr},
        {"tiPreferences", &TPedalzonF::tiPreferencesClick, nullptr},
        {"tiConfig", &TPedalzonF::tiConfigClick, nullptr},
        {"tiAudio", nullptr, &media.tiAudioClick},
        {"tiStorage", nullptr, &rideHistory.tiStorageClick},
        {"tiDebug", &TPedalzonF::tiDebugClick, nullptr},
        {"tiBeat", nullptr, &media.tiBeatClick},
        {"tiWizard", nullptr, &settingsHelp.tiWizardClick},
    };
    for (const auto& c : tabClicks) {
        ui::Control* tab = findChild(c.tab);
        if (!tab) continue;
        if (c.own) {
            tab->onClick = [this, own = c.own](ui::Control* sender) { (this->*own)(sender); };
        } else {
            // Until the page's part handles the click, the tab shows its page as showPanel does.
            tab->onClick = [this, hook = c.hook, tab](ui::Control* sender) {
                // When the hook returns false, the click falls back to showPanel.
                if (!(*hook)(sender)) showPanel(tab);
            };
        }
        // All tabs but tiExercises, tiDebug and tiWizard get the frame handler. It is also applied
        // at once, so the frame is right before any style lookup happens.
        if (tab->name != "tiExercises" && tab->name != "tiDebug" && tab->name != "tiWizard") {
            tab->onApplyStyleLookup = [this](ui::Control* sender) { tiExercisesApplyStyleLookup(sender); };
            tiExercisesApplyStyleLookup(tab);
        }
    }
    // tiBrowserConfig is not in the click table but gets the same frame.
    if (ui::Control* tab = findChild("tiBrowserConfig")) {
        tab->onApplyStyleLookup = [this](ui::Control* sender) { tiExercisesApplyStyleLookup(sender); };
        tiExercisesApplyStyleLookup(tab);
    }
    if (ui::Control* gpx = findChild("tiGPX")) {
        gpx->onGesture = [this](ui::Control* sender, const ui::GestureInfo& info, bool& handled) {
            tiGPXGesture(sender, info, handled);
        };
        gpx->onDblClick = [this](ui::Control* sender) { tiGPXDblClick(sender); };
    }
    for (const char* name : kGestureControls) {
        if (ui::Control* c = findChild(name))
            c->onGesture = [this](ui::Control* sender, const ui::GestureInfo& info, bool& handled) {
                tabControlGesture(sender, info, handled);
            };
    }

    // Hover styles: the families by their buttons and the start page's buttons, the own
    // style of every other corner and pack button.
    std::vector<ui::Control*> all;
    // The control tree is walked once here and reused for the wizard search and the generic hover
    // pass.
    collect(this, all);
    std::set<std::string> inFamily;
    // The extra buttons are taken by value and moved. Every bound name goes into inFamily so the
    // generic pass below skips it. Because matching is by name, any control sharing a name with a
    // family button is skipped too.
    auto bindFamily = [&](const Family& family, Click enter, Click leave, std::vector<ui::Control*> extra) {
        std::vector<ui::Control*> buttons = std::move(extra);
        for (const char* name : family.buttons)
            if (ui::Control* b = findChild(name)) buttons.push_back(b);
        for (ui::Control* b : buttons) {
            inFamily.insert(b->name);
            b->onMouseEnter = [this, enter](ui::Control* sender) { (this->*enter)(sender); };
            b->onMouseLeave = [this, leave](ui::Control* sender) { (this->*leave)(sender); };
        }
    };
    std::vector<ui::Control*> wizardButtons;
    for (ui::Control* c : all)
        if (isStyledButton(c) && pWizard && pWizard->isAncestorOf(c)) wizardButtons.push_back(c);
    // A button in two families keeps the handlers of the later call, since each call overwrites
    // onMouseEnter and onMouseLeave.
    bindFamily(yellowFamily(), &TPedalzonF::btYellowMouseEnter, &TPedalzonF::btYellowMouseLeave, {});
    bindFamily(pinkFamily(), &TPedalzonF::btPinkMouseEnter, &TPedalzonF::btPinkMouseLeave, {});
    bindFamily(outlinePinkFamily(), &TPedalzonF::btOutlinePinkMouseEnter,
               &TPedalzonF::btOutlinePinkMouseLeave, wizardButtons);
    bindFamily(lilaFamily(), &TPedalzonF::btLilaMouseEnter, &TPedalzonF::btLilaMouseLeave, {});
    bindFamily(greyFamily(), &TPedalzonF::btGreyMouseEnter, &TPedalzonF::btGreyMouseLeave, {});
    // Every styled button not bound to a family gets the generic handlers, which add or strip
    // "_Hover" on its own style.
    for (ui::Control* c : all) {
        if (!isStyledButton(c) || inFamily.count(c->name)) continue;
        c->onMouseEnter = [this](ui::Control* sender) { btCornerMouseEnter(sender); };
        c->onMouseLeave = [this](ui::Control* sender) { btCornerMouseLeave(sender); };
    }

    for (const char* name : kRoundButtons) {
        if (ui::Control* c = findChild(name)) {
            c->onApplyStyleLookup = [this](ui::Control* sender) { roundButtonApplyLookup(sender); };
            // The shape is applied now and again on each style lookup, so a restyle keeps the
            // rounded corners.
            roundButtonApplyLookup(c);
        }
    }
    for (const char* name : kCellLayoutGrids) {
        if (auto* grid = findChildAs<ui::Grid>(name))
            grid->onGetCellLayout = [this](ui::Grid* g, int col, int row, ui::CellLayout& l, unsigned state) {
                sgStandardGetCellLayout(g, col, row, l, state);
            };
    }
    for (const char* name : kCellPropertyGrids) {
        if (auto* grid = findChildAs<ui::Grid>(name))
            grid->onGetCellProperties = [this](ui::Grid* g, int col, int row, ui::GridCell& cell) {
                sgStandardGetCellProperties(g, col, row, cell);
            };
    }
    for (const char* name : kEditorLists) {
        if (auto* combo = findChildAs<ui::ComboBox>(name)) {
            // The sender is checked as a combo box again because the handler receives a plain
            // control.
            combo->onApplyStyleLookup = [this](ui::Control* sender) {
                if (auto* box = dynamic_cast<ui::ComboBox*>(sender)) setComboItemsFontSize(*box);
            };
            setComboItemsFontSize(*combo);
        }
    }

    // Operations of other parts that are built here.
    media.arrangePlayFileGrids = [this] { arrangePlayFileGrids(); };
    workoutLibrary.getScrollBarWidth = [this] { return getScrollBarWidth(); };
}
