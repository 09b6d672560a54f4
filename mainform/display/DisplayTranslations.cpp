/*
 * Writes the current language's texts onto the main window's controls. applyDisplayTranslations
 * walks steps 1 to 25 in order. For each step it first applies the rows of displayTranslationTable
 * with that step through applyEntry, then runs that step's composed code: check box hints, filter
 * lists, wizard captions, menus, sensor location lists and so on. The table is read with one
 * forward-only cursor, so its rows must be sorted by ascending step; a row out of order stops the
 * cursor, and it and every later row are not applied. Controls are looked up by name under root
 * and skipped when absent or of another type.
 */
#include "mainform/display/DisplayTranslations.h"

#include <any>

#include "core/MyLog.h"
#include "core/MyTranslate.h"

namespace mainform {

namespace {

// Line break placed between the parts of multi-line captions and info texts.
const char* const kLineFeed = "\r\n";

// Matches root itself before searching its children, and returns the control only if it is a T; a
// missing control or one of another type gives null.
template <class T>
T* find(ui::Control& root, const char* name) {
    ui::Control* c = root.name == name ? &root : root.findChild(name);
    return dynamic_cast<T*>(c);
}

// Silently does nothing when the control is missing or is not a text control.
void setText(ui::Control& root, const char* name, const std::string& text) {
    if (auto* t = find<ui::TextControl>(root, name)) t->setText(text);
}

// Works on combo boxes and popup menus only; an index outside the list, including -1, is ignored.
// Only the combo box is repainted here.
void setItemText(ui::Control* c, int index, const std::string& text) {
    if (auto* box = dynamic_cast<ui::ComboBox*>(c)) {
        if (index >= 0 && index < box->count()) {
            box->items[static_cast<std::size_t>(index)].text = text;
            box->repaint();
        }
    } else if (auto* menu = dynamic_cast<ui::PopupMenu*>(c)) {
        if (index >= 0 && index < static_cast<int>(menu->items.size())) {
            menu->items[static_cast<std::size_t>(index)].text = text;
        }
    }
}

// The final text is the row's prefix followed by the translation of id, with english as default.
// Text reaches only text controls, Item only combo boxes and popup menus, and HeaderCell only
// grids. Hint goes to any control found.
void applyEntry(ui::Control& root, const DisplayTranslationEntry& e, const DisplayTranslationContext& ctx) {
    ui::Control* c = root.name == e.control ? &root : root.findChild(e.control);
    if (!c) return;
    const std::string text = std::string(e.prefix) + ctx.get(e.id, e.english);
    switch (e.prop) {
        case TranslationProp::Text:
            if (auto* t = dynamic_cast<ui::TextControl*>(c)) t->setText(text);
            break;
        case TranslationProp::Hint:
            c->hint = text;
            break;
        case TranslationProp::Item:
            setItemText(c, e.index, text);
            break;
        case TranslationProp::HeaderCell:
            // The header sits at (column index, row 0), so the grid needs that column and at least
            // one row.
            if (auto* g = dynamic_cast<ui::Grid*>(c); g && e.index < g->colCount() && g->rowCount() > 0) {
                g->setCellText(e.index, 0, text);
            }
            break;
    }
}

// Runs fn with the box's change handler detached.
template <class Fn>
void withoutChange(ui::ComboBox& box, Fn fn) {
    // Saving and restoring the handler keeps programmatic index changes from running the handler
    // meant for user choices.
    ui::NotifyEvent saved = box.onChange;
    box.onChange = nullptr;
    fn();
    box.onChange = saved;
}

// One entry of a filter combo box: its text and the control stored as that item's data.
struct FilterItem {
    std::int32_t id;  // 0: untranslated text
    const char* english;
    const char* object;  // control carried by the item
};

// Fills the box on the first pass and only retranslates on later ones. When the box already has
// items, the first translatedCount items get new texts and nothing else changes, so the selection
// and the stored controls stay. When it is empty, every item is added with its control (null if
// not found) as data, and index 0 is selected without firing the change handler.
void filterList(ui::Control& root, const char* listName, const std::vector<FilterItem>& items,
                int translatedCount, const DisplayTranslationContext& ctx) {
    auto* box = find<ui::ComboBox>(root, listName);
    if (!box) return;
    auto textOf = [&](const FilterItem& i) {
        // Id 0 keeps the text as written, as for the minute counts of the durations list.
        return i.id ? ctx.get(i.id, i.english) : std::string(i.english);
    };
    if (box->count() > 0) {
        for (int i = 0; i < translatedCount && i < box->count(); ++i) {
            box->items[static_cast<std::size_t>(i)].text = textOf(items[static_cast<std::size_t>(i)]);
        }
        box->repaint();
        return;
    }
    for (const auto& i : items) {
        ui::Control* object = root.name == i.object ? &root : root.findChild(i.object);
        box->addItem(textOf(i), std::any(object));
    }
    withoutChange(*box, [&] { box->setItemIndex(0); });
}

// The caption keeps a leading blank. The hint is chosen from the check state at the time of this
// pass, so it only follows later state changes when the sequence runs again.
void step1(ui::Control& root, const DisplayTranslationContext& ctx) {
    auto* cb = find<ui::CheckBox>(root, "cbWizardActiveAllFunctionalities");
    if (!cb) return;
    cb->setText(" " + ctx.get(1216, "Active special functionalities"));
    cb->hint =
        cb->isChecked()
            ? ctx.get(7154,
                      "Deactivate some functionalities again to have a more simple user interface - you can "
                      "switch to the pro mode at any time again")
            : ctx.get(7153,
                      "As a beginner keep the simple mode - more buttons make the user interface more "
                      "complex");
}

void step3(ui::Control& root, const DisplayTranslationContext& ctx) {
    // On later passes only the first translatedCount items get new texts: 5 of the six type
    // entries, so "Race" keeps its first text; 1 of the durations, which is "all"; and all 4 media
    // entries.
    filterList(root, "cbExercisesType",
               {{1512, "all", "btExercisesAll"},
                {1515, "My", "btExercisesOpenMy"},
                {1516, "FTP-Tests", "btExercisesOpenFTP"},
                {1518, "Structured", "btExercisesOpenStruct"},
                {1519, "Real Course (GPX)", "btExercisesOpenGPX"},
                {9016, "Race", "btExercisesOpenRace"}},
               5, ctx);
    filterList(root, "cbExercisesDurations",
               {{1512, "all", "btExercisesAllMin"},
                {0, "45min", "btExercises45min"},
                {0, "60min", "btExercises60min"},
                {0, "80min", "btExercises80min"},
                {0, "100min", "btExercises100min"},
                {0, "120min", "btExercises120min"}},
               1, ctx);
    filterList(root, "cbExercisesMedia",
               {{1512, "all", "btExercisesWithAll"},
                {1513, "with music", "btExercisesWithMusic"},
                {1514, "with video", "btExercisesWithVideo"},
                {1611, "with video and music", "cbExercisesMedia"}},
               4, ctx);
    // Font size 18 is applied to the three lists only when a sizing hook is set.
    for (const char* name : {"cbExercisesType", "cbExercisesDurations", "cbExercisesMedia"}) {
        if (auto* box = find<ui::ComboBox>(root, name); box && ctx.doSizeComboBoxItems) {
            ctx.doSizeComboBoxItems(*box, 18);
        }
    }
}

// Rebuilds the width list with 21 entries, from 100% down to 80% in steps of 1, so index 0 is 100%
// and index 20 is 80%. The selection is read before clearing and set again afterwards, with the
// change handler detached, so the rebuild does not count as a user choice.
void step8(ui::Control& root, const DisplayTranslationContext& ctx) {
    auto* box = find<ui::ComboBox>(root, "cbConfigWidthFix");
    if (!box) return;
    const int remembered = box->itemIndex();
    withoutChange(*box, [&] {
        box->clear();
        for (int w = 100; w >= 80; --w) box->addItem(ctx.get(1891, "Width") + " " + std::to_string(w) + "%");
        box->setItemIndex(remembered);
    });
}

void step11(ui::Control& root, const DisplayTranslationContext& ctx) {
    // The workout-code label uses a different pair of ids on fireOS; in both cases its two parts
    // are joined by a line break.
    if (ctx.fireOS) {
        setText(root, "lWizardCode", ctx.get(1674, "Input Workout-Code") + kLineFeed + ctx.get(1675, ""));
    } else {
        setText(root, "lWizardCode", ctx.get(1623, "Input Workout-Code/") + kLineFeed + ctx.get(1624, ""));
    }
    const std::string choose = "Choose from <u>workout list</u> or download a new workout:";
    // The label text carries font colour markup, white in the dark style and black otherwise, and
    // each style has its own id.
    setText(root, "lWizardExercises",
            ctx.darkStyle ? ctx.get(1621, "<font color=\"#FFFFFF\">" + choose + "</font>")
                          : ctx.get(1622, "<font color=\"#000000\">" + choose + "</font>"));
    setText(root, "lWizardHelloActiveRider",
            ctx.get(1217, "Hello") + ", " + ctx.get(1218, "what is your next step?"));
    if (auto* ev = find<ui::TextControl>(root, "btWizardEvent")) {
        // The caption also depends on whether the event button is currently visible.
        ev->setText(eventButtonCaption(ctx.eventInfo, ev->visible, ctx.get));
    }
    // With the "less buttons" option checked, the two start buttons get short captions. Without
    // it, or when the check box is missing, they get the long ones.
    const auto* less = find<ui::CheckBox>(root, "cbConfigLessButtonOnStartPage");
    if (less && less->isChecked()) {
        setText(root, "btWizardImportERG", ctx.get(1769, "Import"));
        setText(root, "btWizardStructuredExercises", ctx.get(1772, "Workout"));
    } else {
        setText(root, "btWizardImportERG", ctx.get(1266, "Import ERG/MRC/ZWO-file"));
        setText(root, "btWizardStructuredExercises", ctx.get(1478, "Structured workout (ERG)"));
    }
    const std::string info =
        "<b>Info:</b> The wizard is the start dialog of Pedalzon - here you reach the most "
        "important functionalities (";
    setText(root, "lWizardInfo",
            ctx.darkStyle
                ? ctx.get(2269, "<font color=\"#FFFFFF\">" + info +
                                    "</font><u><font color=\"#B3B3B3\">more info...</font></u><font "
                                    "color=\"#FFFFFF\">)</font>")
                : ctx.get(2268, "<font color=\"#000000\">" + info +
                                    "</font><u><font color=\"#0000FF\">more info...</font></u><font "
                                    "color=\"#000000\">)</font>"));
}

// Lets other forms translate themselves; each hook runs only if set. The help form receives
// programFolder + exercises\webMedia\, which relies on programFolder ending in a separator.
void step12(const DisplayTranslationContext& ctx) {
    if (ctx.translateInviteForm) ctx.translateInviteForm();
    if (ctx.translateBPMForm) ctx.translateBPMForm();
    if (ctx.translateHelpForm) ctx.translateHelpForm(ctx.programFolder + "exercises" + "\\" + "webMedia" + "\\");
}

// Removes the combo box's selection without firing its change handler, then runs after so the
// dependent caption is refreshed for the empty selection. after also runs when the box is missing.
void clearSelection(ui::Control& root, const char* name, const std::function<void()>& after) {
    if (auto* box = find<ui::ComboBox>(root, name)) withoutChange(*box, [&] { box->setItemIndex(-1); });
    if (after) after();
}

void step15(ui::Control& root, const DisplayTranslationContext& ctx) {
    // Column 4's header gets the speed unit, and only when the grid has at least 5 columns and one
    // row.
    if (auto* g = find<ui::Grid>(root, "sgGroupSession"); g && g->colCount() > 4 && g->rowCount() > 0) {
        g->setCellText(4, 0, ctx.getUnit(1259, ctx.metricUnits));
    }
}

void step19(ui::Control& root, const DisplayTranslationContext& ctx) {
    auto* box = find<ui::ComboBox>(root, "cbConfigShowDownloadDetails");
    if (!box || box->count() == 0) return;
    std::string& first = box->items[0].text;
    // A trailing '*' on the first item survives retranslation: if the old text ended in '*', the
    // new text gets one too.
    const bool marked = !first.empty() && first.back() == '*';
    first =
        ctx.get(1470, "Don´t show download progress for the current downloaded file") + (marked ? "*" : "");
    box->repaint();
}

void step20(ui::Control& root, const DisplayTranslationContext& ctx) {
    setText(root, "lConnectionsHeight1", ctx.getUnit(1155, ctx.metricUnits));
    setText(root, "lConnectionsHeight2", ctx.getUnit(1155, ctx.metricUnits));
}

void step22(ui::Control& root, const DisplayTranslationContext& ctx) {
    setText(
        root, "lConnectionsInfo",
        ctx.get(2113,
                "We need some info from you. If you don´t know your FTP or MaxBPM, we will do this later.") +
            kLineFeed +
            ctx.get(
                2114,
                "Please activate your trainer, start pedalling and press \"Search New\" (or \"more sensor\" "
                "for another sensor).") +
            kLineFeed + kLineFeed + ctx.get(2129, "We recommend the tutorial on the help page."));
}

void step23(ui::Control& root, const DisplayTranslationContext& ctx) {
    // The play menu is translated only when it has at least four items, and the export menu only
    // when it has one.
    if (auto* menu = find<ui::PopupMenu>(root, "playfilesPopup"); menu && menu->items.size() > 3) {
        menu->items[0].text = ctx.get(1411, "Play");
        menu->items[1].text = ctx.get(1412, "Add to Audio/Video-Playlist");
        menu->items[2].text = ctx.get(1413, "Add to Video/Image-Playlist");
        menu->items[3].text = ctx.get(1414, "Stop Play");
    }
    if (auto* menu = find<ui::PopupMenu>(root, "exportTrainingCSVPopup"); menu && !menu->items.empty()) {
        menu->items[0].text = ctx.get(1466, "Export CSV");
    }
}

void step25(const DisplayTranslationContext& ctx) {
    // Nothing is built when the hook is unset. The ids are consecutive: the 17 locations use 6002
    // to 6018 and the 7 heart-rate places use 6019 to 6025, each with the English name at the same
    // index as default.
    if (!ctx.setSensorLocations) return;
    static const char* const locations[] = {
        "Other",       "Top of shoe", "in shoe",     "hip",       "Front Wheel",  "Left Crank",
        "Right Crank", "Left Pedal",  "Right Pedal", "Front Hub", "Rear Dropout", "Chainstay",
        "Rear Wheel",  "Rear Hub",    "Chest",       "Spider",    "Chain Ring"};
    static const char* const hr[] = {"Other", "Chest", "Wrist", "Finger", "Hand", "Ear Lobe", "Foot"};
    std::vector<std::string> a, b;
    for (int i = 0; i < 17; ++i) a.push_back(ctx.get(6002 + i, locations[i]));
    for (int i = 0; i < 7; ++i) b.push_back(ctx.get(6019 + i, hr[i]));
    ctx.setSensorLocations(a, b);
}

}  // namespace

// The lane is the text after the first '-', or the whole text when there is none. A hidden button,
// or a lane that is empty or not all digits, gives only "Enter Event". Lane "0" adds an organizer
// line. Any other lane adds its number, e.g. "race-3" gives the caption, a line break and "(Lane
// 3)".
std::string eventButtonCaption(const std::string& eventInfo, bool buttonVisible,
                               const std::function<std::string(std::int32_t, const std::string&)>& get) {
    const std::string enter = get(1856, "Enter Event");
    if (!buttonVisible) return enter;
    const auto dash = eventInfo.find('-');
    const std::string lane = dash == std::string::npos ? eventInfo : eventInfo.substr(dash + 1);
    if (lane.empty() || lane.find_first_not_of("0123456789") != std::string::npos) return enter;
    if (lane == "0") return enter + kLineFeed + "(" + get(1846, "Organizer") + ")";
    return enter + kLineFeed + "(" + get(1847, "Lane") + " " + lane + ")";
}

// Fills the hooks that need no other part: texts from the translation module, combo box sizing
// that sets every item's font size, and the help chooser handler. That handler holds root by
// pointer, so root must outlive the returned context.
DisplayTranslationContext defaultDisplayTranslationContext(ui::Control& root) {
    DisplayTranslationContext ctx;
    ctx.get = [](std::int32_t id, const std::string& english) { return translation::get(id, english); };
    ctx.getUnit = [](std::int32_t id, bool metric) { return translation::getUnit(id, metric); };
    ctx.doSizeComboBoxItems = [](ui::ComboBox& box, float size) {
        for (auto& item : box.items) item.fontSize = size;
        box.repaint();
    };
    ui::Control* r = &root;
    ctx.btHelpChooseChange = [r] {
        auto* chooser = find<ui::ComboBox>(*r, "btHelpChoose");
        auto* help = find<ui::TextControl>(*r, "btHelp");
        if (!chooser || !help || chooser->count() == 0) return;
        // With no selection (-1), as right after step 14 clears it, the help button shows the
        // first item's text.
        const int i = chooser->itemIndex() < 0 ? 0 : chooser->itemIndex();
        help->setText(chooser->items[static_cast<std::size_t>(i)].text);
    };
    return ctx;
}

void applyDisplayTranslations(ui::Control& root, const DisplayTranslationContext& ctx) {
    mlog::info("setDisplayTranslations");
    const auto& table = displayTranslationTable();
    std::size_t next = 0;
    // Steps with no composed code (2, 4 to 7, 9, 10, 13, 21, 24) still consume their table rows in
    // this loop.
    for (int step = 1; step <= 25; ++step) {
        while (next < table.size() && table[next].step == step) applyEntry(root, table[next++], ctx);
        switch (step) {
            case 1:
                step1(root, ctx);
                break;
            case 3:
                step3(root, ctx);
                break;
            case 8:
                step8(root, ctx);
                break;
            case 11:
                step11(root, ctx);
                break;
            case 12:
                step12(ctx);
                break;
            case 14:
                clearSelection(root, "btHelpChoose", ctx.btHelpChooseChange);
                break;
            case 15:
                step15(root, ctx);
                break;
            case 16:
                if (ctx.setAppRaterText) {
                    ctx.setAppRaterText(
                        ctx.get(3064,
                                "If you enjoy using this app, would you mind taking a moment to rate "
                                "it. If you choose ´No´, we won't bug you again."));
                }
                break;
            case 17: {
                // When no filter hook is set, the update button gets a mark for the filter. The
                // mark comes from the box's selection or, with none (as right after clearing),
                // from the stored downloadFilter. Values outside 0..4 fall back to 0; e.g. a
                // stored 2 gives " (A)".
                auto defaultChange = [&] {
                    if (ctx.btDownloadsUpdateFilterChange) {
                        ctx.btDownloadsUpdateFilterChange();
                        return;
                    }
                    static const char* const marks[] = {" (All)", " (A+V)", " (A)", " (V)", " (E)"};
                    auto* box = find<ui::ComboBox>(root, "btDownloadsUpdateFilter");
                    int f = box && box->itemIndex() >= 0 ? box->itemIndex() : ctx.downloadFilter;
                    if (f < 0 || f > 4) f = 0;
                    setText(root, "btDownloadCheckForUpdates", ctx.get(1113, "Check for Updates") + marks[f]);
                };
                clearSelection(root, "btDownloadsUpdateFilter", defaultChange);
                break;
            }
            case 18:
                // No follow-up handler here: the type list's selection is only cleared.
                clearSelection(root, "btDownloadExerciseTypeList", nullptr);
                break;
            case 19:
                step19(root, ctx);
                break;
            case 20:
                step20(root, ctx);
                break;
            case 22:
                step22(root, ctx);
                break;
            case 23:
                step23(root, ctx);
                break;
            case 25:
                step25(ctx);
                break;
            default:
                break;
        }
    }
}

}  // namespace mainform
