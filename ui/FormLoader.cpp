/*
 * Reads a JSON form description and builds a tree of controls inside a Form. The header sets the
 * name, caption and client size. Each entry of "controls" is then made by a kind factory, attached
 * to a parent listed earlier, and given its rect, caption, properties and style. Properties go
 * through applyProperty, which tries the keys common to all controls and then casts the control to
 * each known class in turn; unknown keys and bad values become a FormLoadError naming the origin
 * and the control. Tab indexes are applied only after every control exists, and finish then
 * styles, auto-sizes and realigns the whole tree, while one mutex guards the process-wide
 * kind-to-factory map that registerKind can change.
 */
#include "ui/FormLoader.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "ui/Timer.h"

namespace ui {

using nlohmann::json;

namespace {

// A function-local static, so the mutex exists before its first lock whatever the order of static
// initialisation.
std::mutex& factoryMutex() {
    static std::mutex m;
    return m;
}

// Built once, on the first call, by the immediately invoked lambda, and C++ makes that
// initialisation thread-safe. Later reads and writes must still hold factoryMutex, because
// registerKind changes the map. Each factory gets the control name and returns a new raw pointer
// that the caller takes over.
std::map<std::string, FormLoader::Factory>& factories() {
    static std::map<std::string, FormLoader::Factory> f = [] {
        std::map<std::string, FormLoader::Factory> m;
        m["control"] = [](const std::string& n) { return new Control(n); };
        m["layout"] = [](const std::string& n) { return new Layout(n); };
        m["rectangle"] = [](const std::string& n) { return new Rectangle(n); };
        m["panel"] = [](const std::string& n) { return new Panel(n); };
        m["ellipse"] = [](const std::string& n) { return new Ellipse(n); };
        m["label"] = [](const std::string& n) { return new Label(n); };
        m["richLabel"] = [](const std::string& n) { return new RichLabel(n); };
        m["memo"] = [](const std::string& n) { return new Memo(n); };
        m["edit"] = [](const std::string& n) { return new Edit(n); };
        m["timeEdit"] = [](const std::string& n) { return new TimeEdit(n); };
        m["dateEdit"] = [](const std::string& n) { return new DateEdit(n); };
        m["dateTimePicker"] = [](const std::string& n) { return new DateTimePicker(n); };
        m["comboBox"] = [](const std::string& n) { return new ComboBox(n); };
        m["comboEdit"] = [](const std::string& n) { return new ComboEdit(n); };
        m["checkBox"] = [](const std::string& n) { return new CheckBox(n); };
        m["radioButton"] = [](const std::string& n) { return new RadioButton(n); };
        m["button"] = [](const std::string& n) { return new Button(n); };
        m["cornerButton"] = [](const std::string& n) { return new CornerButton(n); };
        m["packButton"] = [](const std::string& n) { return new PackButton(n); };
        m["image"] = [](const std::string& n) { return new Image(n); };
        m["imageControl"] = [](const std::string& n) { return new ImageControl(n); };
        m["trackBar"] = [](const std::string& n) { return new TrackBar(n); };
        m["tabControl"] = [](const std::string& n) { return new TabControl(n); };
        m["tabItem"] = [](const std::string& n) { return new TabItem(n); };
        m["progressRing"] = [](const std::string& n) { return new ProgressRing(n); };
        m["progressBar"] = [](const std::string& n) { return new ProgressBar(n); };
        m["line"] = [](const std::string& n) { return new Line(n); };
        m["grid"] = [](const std::string& n) { return new Grid(n); };
        m["popupMenu"] = [](const std::string& n) { return new PopupMenu(n); };
        m["nativeView"] = [](const std::string& n) { return new NativeView(n); };
        return m;
    }();
    return f;
}

// Thrown inside property handling; turned into a FormLoadError with the context.
struct PropertyError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Accepts only a JSON string that parseColor understands. Anything else raises PropertyError,
// which applyProperties wraps with the file and control names.
Color color(const json& v) {
    if (!v.is_string()) throw PropertyError("colour text expected");
    auto c = parseColor(v.get<std::string>());
    if (!c) throw PropertyError("bad colour " + v.get<std::string>());
    return *c;
}

// Reads a fill either from a string ("none" or a colour) or from an object with kind, color,
// color2 and horizontal.
Fill fillValue(const json& v) {
    Fill f;
    if (v.is_string() && v.get<std::string>() == "none") {
        f.kind = BrushKind::None;
    } else if (v.is_string()) {
        // A plain colour string sets both colours, and kind keeps the default that Fill gives it.
        f.color = f.color2 = color(v);
    } else if (v.is_object()) {
        const std::string k = v.value("kind", "solid");
        // Any kind other than gradient or none, a misspelling included, falls back to Solid.
        f.kind = k == "gradient" ? BrushKind::Gradient : k == "none" ? BrushKind::None : BrushKind::Solid;
        if (v.contains("color")) f.color = color(v["color"]);
        // color2 defaults to color, so a gradient object with only color is drawn in that one
        // colour.
        f.color2 = v.contains("color2") ? color(v["color2"]) : f.color;
        f.gradientHorizontal = v.value("horizontal", false);
    } else {
        throw PropertyError("fill expected");
    }
    return f;
}

Margins marginsValue(const json& v) {
    // Needs exactly four elements. get<float> throws a json type error for any non-number, and
    // applyProperties reports it. The values fill Margins in array order.
    if (!v.is_array() || v.size() != 4) throw PropertyError("four numbers expected");
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
}

// A linear search of the name table, where the first exact, case-sensitive match wins. A
// non-string value makes get throw; a string missing from the table raises PropertyError naming
// it.
template <class E>
E enumValue(const json& v, std::initializer_list<std::pair<const char*, E>> table) {
    const std::string s = v.get<std::string>();
    for (const auto& [n, e] : table)
        if (s == n) return e;
    throw PropertyError("unknown value " + s);
}

TextAlign alignValue(const json& v) {
    return enumValue<TextAlign>(v, {{"center", TextAlign::Center}, {"leading", TextAlign::Leading},
                                    {"trailing", TextAlign::Trailing}});
}

Orientation orientationValue(const json& v) {
    return enumValue<Orientation>(v, {{"horizontal", Orientation::Horizontal}, {"vertical", Orientation::Vertical}});
}

// Text look shared by the text controls; setting a look takes it out of the styled settings.
bool textProperty(const std::string& key, const json& v, TextSettings& ts, unsigned& styled) {
    // Returns true when the key is a text-look key, so callers can move on to their own keys
    // otherwise.
    if (key == "fontSize") {
        ts.font.size = v.get<float>();
        styled &= ~StyledSize;
    } else if (key == "fontFamily") {
        ts.font.family = v.get<std::string>();
        styled &= ~StyledFamily;
    } else if (key == "bold" || key == "italic" || key == "underline") {
        (key == "bold" ? ts.font.bold : key == "italic" ? ts.font.italic : ts.font.underline) = v.get<bool>();
        // All three style flags share StyledStyle, so setting any one of them clears that bit.
        styled &= ~StyledStyle;
    } else if (key == "fontColor") {
        ts.fontColor = color(v);
        styled &= ~StyledFontColor;
    } else if (key == "hAlign") {
        ts.hAlign = alignValue(v);
        styled &= ~StyledOther;
    } else if (key == "vAlign") {
        ts.vAlign = alignValue(v);
        styled &= ~StyledOther;
    } else if (key == "wordWrap") {
        // wordWrap changes only the settings and leaves the styled mask alone.
        ts.wordWrap = v.get<bool>();
    } else if (key == "styledSettings") {
        // Replaces the whole mask rather than adding to it; for example, ["size","fontColor"]
        // gives StyledSize|StyledFontColor. Keys arrive in sorted order, so this runs after
        // fontSize or bold in the same object but before vAlign, whose clearing of StyledOther
        // still takes effect.
        styled = 0;
        for (const auto& s : v) {
            styled |= enumValue<unsigned>(s, {{"family", StyledFamily}, {"size", StyledSize}, {"style", StyledStyle},
                                              {"fontColor", StyledFontColor}, {"other", StyledOther}});
        }
    } else {
        return false;
    }
    return true;
}

// Turns a JSON array into menu items and recurses into "items" for submenus. Every field is
// optional: enabled and visible default to true, checked to false.
std::vector<MenuItem> menuItems(const json& v) {
    std::vector<MenuItem> out;
    for (const auto& j : v) {
        MenuItem m;
        m.name = j.value("name", "");
        m.text = j.value("text", "");
        m.bitmapName = j.value("bitmap", "");
        m.enabled = j.value("enabled", true);
        m.visible = j.value("visible", true);
        m.checked = j.value("checked", false);
        m.tag = j.value("tag", 0);
        if (j.contains("items")) m.items = menuItems(j["items"]);
        out.push_back(std::move(m));
    }
    return out;
}

// Applies one property; false for a property the control does not have.
bool applyProperty(Control& c, const std::string& key, const json& v) {
    // Common to every control.
    if (key == "visible") c.visible = v.get<bool>();
    else if (key == "enabled") c.enabled = v.get<bool>();
    else if (key == "opacity") c.opacity = v.get<float>();
    else if (key == "hitTest") c.hitTest = v.get<bool>();
    else if (key == "clipChildren") c.clipChildren = v.get<bool>();
    else if (key == "tag") c.tag = v.get<int>();
    else if (key == "tagString") c.tagString = v.get<std::string>();
    else if (key == "tagFloat") c.tagFloat = v.get<float>();
    else if (key == "hint") c.hint = v.get<std::string>();
    else if (key == "showHint") c.showHint = v.get<bool>();
    else if (key == "canFocus") c.canFocus = v.get<bool>();
    else if (key == "margins") c.margins = marginsValue(v);
    else if (key == "padding") c.padding = marginsValue(v);
    else if (key == "align")
        c.align = enumValue<Align>(v, {{"none", Align::None}, {"top", Align::Top}, {"bottom", Align::Bottom},
                                        {"left", Align::Left}, {"right", Align::Right}, {"client", Align::Client},
                                        {"contents", Align::Contents}, {"center", Align::Center},
                                        {"vertCenter", Align::VertCenter}, {"horzCenter", Align::HorzCenter},
                                        {"mostTop", Align::MostTop}, {"mostBottom", Align::MostBottom}});
    else if (key == "cursor")
        c.cursor = enumValue<Cursor>(v, {{"default", Cursor::Default}, {"arrow", Cursor::Arrow}, {"hand", Cursor::Hand},
                                          {"wait", Cursor::Wait}, {"iBeam", Cursor::IBeam}});
    else goto specific;
    // Reached only when one of the common keys above matched; every other key jumps past this to
    // the class-specific blocks.
    return true;

// Each block below casts to one class and returns on every path. A control caught by an earlier
// cast never reaches the later ones, and a key its block does not handle yields false instead of
// trying the next class.
specific:
    // The r declared in the xRadius condition stays in scope for the following else branch, so
    // yRadius reuses that same cast.
    if (auto* s = dynamic_cast<Shape*>(&c)) {
        if (key == "fill") s->fill = fillValue(v);
        else if (key == "stroke") {
            const Fill f = fillValue(v);
            // A stroke keeps only the kind and the first colour of the parsed fill, so a gradient
            // becomes Solid and color2 is dropped.
            s->stroke.kind = f.kind == BrushKind::None ? BrushKind::None : BrushKind::Solid;
            s->stroke.color = f.color;
        } else if (key == "strokeThickness") s->stroke.thickness = v.get<float>();
        else if (auto* r = dynamic_cast<Rectangle*>(&c); r && key == "xRadius") r->xRadius = v.get<float>();
        else if (r && key == "yRadius") r->yRadius = v.get<float>();
        else return false;
        return true;
    }
    if (auto* l = dynamic_cast<Layout*>(&c)) {
        // scale sets both axes. Because keys apply in sorted order and scale sorts first, a scaleX
        // or scaleY in the same object then overrides one axis.
        if (key == "scale") l->scaleX = l->scaleY = v.get<float>();
        else if (key == "scaleX") l->scaleX = v.get<float>();
        else if (key == "scaleY") l->scaleY = v.get<float>();
        else return false;
        return true;
    }
    if (auto* t = dynamic_cast<TextControl*>(&c)) {
        // Text-look keys are tried before anything class-specific, so no subclass branch below can
        // redefine them.
        if (textProperty(key, v, t->textSettings, t->styledSettings)) return true;
        if (key == "text") { t->text = v.get<std::string>(); return true; }
        if (key == "autoSize") { t->autoSize = v.get<bool>(); return true; }
        if (auto* e = dynamic_cast<Edit*>(&c)) {
            if (key == "maxLength") e->maxLength = v.get<int>();
            else if (key == "readOnly") e->readOnly = v.get<bool>();
            else if (key == "password") e->password = v.get<bool>();
            else if (key == "textPrompt") e->textPrompt = v.get<std::string>();
            else return false;
            return true;
        }
        if (auto* cb = dynamic_cast<CheckBox*>(&c)) {
            // CheckBox accepts only checked. Because checked is a late key, setChecked runs after
            // every other property of the control.
            if (key != "checked") return false;
            cb->setChecked(v.get<bool>());
            return true;
        }
        if (auto* rb = dynamic_cast<RadioButton*>(&c)) {
            if (key == "checked") rb->setChecked(v.get<bool>());
            else if (key == "groupName") rb->groupName = v.get<std::string>();
            else return false;
            return true;
        }
        // The CornerButton radii go through the cb declared in the xRadius condition, which stays
        // in scope for the yRadius branch.
        if (auto* b = dynamic_cast<Button*>(&c)) {
            if (key == "bitmap") b->setBitmapName(v.get<std::string>());
            else if (key == "staysPressed") b->staysPressed = v.get<bool>();
            else if (auto* cb = dynamic_cast<CornerButton*>(b); cb && key == "xRadius") cb->xRadius = v.get<float>();
            else if (cb && key == "yRadius") cb->yRadius = v.get<float>();
            else return false;
            return true;
        }
        if (auto* rl = dynamic_cast<RichLabel*>(&c)) {
            if (key != "linkColor") return false;
            rl->linkColor = color(v);
            return true;
        }
        // A TextControl of any other class accepts nothing beyond the shared text keys.
        return false;
    }
    if (auto* m = dynamic_cast<Memo*>(&c)) {
        if (textProperty(key, v, m->textSettings, m->styledSettings)) {
            // wordWrap is written both to the memo's text settings and to its own wordWrap field.
            if (key == "wordWrap") m->wordWrap = v.get<bool>();
            return true;
        }
        // lines takes the array as it is. text gives no lines for an empty string and otherwise
        // the result of splitTextLines.
        if (key == "lines") m->lines = v.get<std::vector<std::string>>();
        else if (key == "text") m->lines = v.get<std::string>().empty() ? std::vector<std::string>{}
                                                                          : splitTextLines(v.get<std::string>());
        else if (key == "readOnly") m->readOnly = v.get<bool>();
        else return false;
        return true;
    }
    if (auto* te = dynamic_cast<TimeEdit*>(&c)) {
        if (textProperty(key, v, te->textSettings, te->styledSettings)) return true;
        if (key == "format") te->format = v.get<std::string>();
        else if (key == "time") te->setTime(v.get<double>());
        else return false;
        return true;
    }
    if (auto* de = dynamic_cast<DateEdit*>(&c)) {
        if (textProperty(key, v, de->textSettings, de->styledSettings)) return true;
        if (key == "format") de->format = v.get<std::string>();
        else if (key == "date") de->setDate(v.get<double>());
        else return false;
        return true;
    }
    if (auto* cb = dynamic_cast<ComboBox*>(&c)) {
        if (textProperty(key, v, cb->textSettings, cb->styledSettings)) return true;
        // items replaces the list: it is cleared, then each entry, which must be a string, is
        // added. itemIndex is a late key, so it is set only once the items exist.
        if (key == "items") {
            cb->clear();
            for (const auto& i : v) cb->addItem(i.get<std::string>());
        } else if (key == "itemIndex") cb->setItemIndex(v.get<int>());
        else if (key == "dropDownCount") cb->dropDownCount = v.get<int>();
        else if (auto* ce = dynamic_cast<ComboEdit*>(&c); ce && key == "text") ce->text = v.get<std::string>();
        else return false;
        return true;
    }
    if (auto* im = dynamic_cast<Image*>(&c)) {
        if (key == "bitmap") im->setBitmapName(v.get<std::string>());
        else if (key == "stateImageBase") im->stateImageBase = v.get<std::string>();
        else if (key == "wrapMode")
            im->wrapMode = enumValue<WrapMode>(v, {{"original", WrapMode::Original}, {"fit", WrapMode::Fit},
                                                    {"stretch", WrapMode::Stretch}, {"center", WrapMode::Center},
                                                    {"tile", WrapMode::Tile}});
        else return false;
        return true;
    }
    if (auto* tb = dynamic_cast<TrackBar*>(&c)) {
        // The range and frequency go through setters before value, which is a late key, so the
        // value meets the file's range rather than the defaults. min and max apply in sorted
        // order, max first.
        if (key == "min") tb->setMin(v.get<float>());
        else if (key == "max") tb->setMax(v.get<float>());
        else if (key == "frequency") tb->setFrequency(v.get<float>());
        else if (key == "value") tb->setValue(v.get<float>());
        else if (key == "orientation") tb->orientation = orientationValue(v);
        else return false;
        return true;
    }
    if (auto* tc = dynamic_cast<TabControl*>(&c)) {
        // tabIndex is accepted here but does nothing. loadIntoFromText reads it from the JSON and
        // sets it once the tabs have been created.
        if (key == "tabHeight") tc->tabHeight = v.get<float>();
        else if (key == "tabPosition")
            tc->tabPosition = enumValue<TabPosition>(v, {{"top", TabPosition::Top}, {"bottom", TabPosition::Bottom},
                                                          {"none", TabPosition::None}, {"dots", TabPosition::Dots}});
        else if (key == "tabIndex") { /* applied once the tabs exist */ }
        else return false;
        return true;
    }
    if (auto* pr = dynamic_cast<ProgressRing*>(&c)) {
        // Ring fields are written directly, with no setter involved.
        if (key == "min") pr->min = v.get<float>();
        else if (key == "max") pr->max = v.get<float>();
        else if (key == "value") pr->value = v.get<float>();
        else if (key == "thickness") pr->thickness = v.get<float>();
        else if (key == "unfinishedThickness") pr->unfinishedThickness = v.get<float>();
        else if (key == "margin") pr->margin = v.get<float>();
        else if (key == "color") pr->color = color(v);
        else if (key == "unfinishedColor") pr->unfinishedColor = color(v);
        else if (key == "startAngle") pr->startAngle = v.get<float>();
        else return false;
        return true;
    }
    if (auto* pb = dynamic_cast<ProgressBar*>(&c)) {
        if (key == "min") pb->min = v.get<float>();
        else if (key == "max") pb->max = v.get<float>();
        else if (key == "value") pb->value = v.get<float>();
        else if (key == "color") pb->color = color(v);
        else if (key == "backgroundColor") pb->backgroundColor = color(v);
        else if (key == "orientation") pb->orientation = orientationValue(v);
        else return false;
        return true;
    }
    if (auto* ln = dynamic_cast<Line*>(&c)) {
        if (key == "lineType")
            ln->lineType = enumValue<LineType>(v, {{"diagonal", LineType::Diagonal}, {"top", LineType::Top},
                                                    {"left", LineType::Left}, {"bottom", LineType::Bottom},
                                                    {"right", LineType::Right}});
        else if (key == "stroke") {
            const Fill f = fillValue(v);
            ln->stroke.kind = f.kind == BrushKind::None ? BrushKind::None : BrushKind::Solid;
            ln->stroke.color = f.color;
        } else if (key == "strokeThickness") ln->stroke.thickness = v.get<float>();
        else return false;
        return true;
    }
    if (auto* g = dynamic_cast<Grid*>(&c)) {
        // colCount and rowCount go through setters. columnWidths and headers grow the grid when
        // needed.
        if (key == "colCount") g->setColCount(v.get<int>());
        else if (key == "rowCount") g->setRowCount(v.get<int>());
        else if (key == "fixedRows") g->fixedRows = v.get<int>();
        else if (key == "fixedCols") g->fixedCols = v.get<int>();
        else if (key == "defaultRowHeight") g->defaultRowHeight = v.get<float>();
        else if (key == "defaultColumnWidth") g->defaultColumnWidth = v.get<float>();
        else if (key == "wordWrap") g->wordWrap = v.get<bool>();
        else if (key == "showScrollBars") g->showScrollBars = v.get<bool>();
        else if (key == "background") g->background = fillValue(v);
        else if (key == "columnWidths") {
            // The column count only ever grows here. For example, three widths on a two-column
            // grid make three columns, then set the widths of columns 0 to 2.
            if (g->colCount() < static_cast<int>(v.size())) g->setColCount(static_cast<int>(v.size()));
            for (std::size_t i = 0; i < v.size(); ++i) g->setColumnWidth(static_cast<int>(i), v[i].get<float>());
        } else if (key == "headers") {
            if (g->colCount() < static_cast<int>(v.size())) g->setColCount(static_cast<int>(v.size()));
            // Headers are written into row 0, so at least one row is made first.
            if (g->rowCount() < 1) g->setRowCount(1);
            for (std::size_t i = 0; i < v.size(); ++i) g->setCellText(static_cast<int>(i), 0, v[i].get<std::string>());
        } else return false;
        return true;
    }
    if (auto* pm = dynamic_cast<PopupMenu*>(&c)) {
        if (key != "items") return false;
        // The whole menu is replaced, with submenus built recursively.
        pm->items = menuItems(v);
        return true;
    }
    if (auto* nv = dynamic_cast<NativeView*>(&c)) {
        if (key == "view")
            nv->viewKind = enumValue<NativeView::ViewKind>(v, {{"browser", NativeView::ViewKind::Browser},
                                                                {"map", NativeView::ViewKind::Map},
                                                                {"video", NativeView::ViewKind::Video}});
        else if (key == "url") nv->url = v.get<std::string>();
        else return false;
        return true;
    }
    if (auto* f = dynamic_cast<Form*>(&c)) {
        if (key == "caption") f->caption = v.get<std::string>();
        else if (key == "fill") f->fill = fillValue(v);
        else if (key == "keyPreview") f->keyPreview = v.get<bool>();
        else if (key == "left") f->left = v.get<float>();
        else if (key == "top") f->top = v.get<float>();
        else if (key == "borderStyle")
            f->borderStyle = enumValue<BorderStyle>(v, {{"none", BorderStyle::None}, {"single", BorderStyle::Single},
                                                         {"sizeable", BorderStyle::Sizeable},
                                                         {"toolWindow", BorderStyle::ToolWindow}});
        else if (key == "windowState")
            f->windowState = enumValue<WindowState>(v, {{"normal", WindowState::Normal},
                                                         {"minimized", WindowState::Minimized},
                                                         {"maximized", WindowState::Maximized},
                                                         {"fullScreen", WindowState::FullScreen}});
        else return false;
        return true;
    }
    // No cast matched, or the class has no block here, so the caller reports the key as unknown.
    return false;
}

// Applies every key of a properties object to one control, turning any failure into a
// FormLoadError naming origin, control and key.
void applyProperties(Control& c, const json& props, const std::string& origin) {
    if (!props.is_object()) throw FormLoadError(origin + ": control " + c.name + ": properties must be an object");
    // Values that depend on other properties (ranges, item lists) come last.
    static const std::set<std::string> kLate = {"itemIndex", "value", "checked", "time", "date", "tabIndex"};
    // Two passes keep each group in the json object's own order, which for nlohmann::json is
    // sorted by key. For example, {"value":5,"min":0,"max":10} applies max, then min, then value.
    std::vector<std::pair<std::string, const json*>> ordered;
    for (const auto& [key, v] : props.items())
        if (!kLate.count(key)) ordered.emplace_back(key, &v);
    for (const auto& [key, v] : props.items())
        if (kLate.count(key)) ordered.emplace_back(key, &v);
    for (const auto& [key, vp] : ordered) {
        const json& v = *vp;
        try {
            // false becomes an unknown-property error that also names the control's kind.
            if (!applyProperty(c, key, v))
                throw FormLoadError(origin + ": control " + c.name + " (" + kindName(c.kind()) +
                                    "): unknown property " + key);
        } catch (const FormLoadError&) {
            // FormLoadError derives from std::runtime_error, so it has to be rethrown here;
            // otherwise the generic handler would wrap its already complete message a second time.
            throw;
        } catch (const std::exception& e) {
            // Json type errors, PropertyError and exceptions from setters gain the origin, the
            // control and the key.
            throw FormLoadError(origin + ": control " + c.name + ": property " + key + ": " + e.what());
        }
    }
}

// Runs once the whole tree is built. A control's style is applied before its children are
// finished, while its auto sizing and realignment wait until all its descendants are done.
void finish(Control& c) {
    c.applyStyleLookup();
    for (Control* ch : c.children()) finish(*ch);
    if (auto* t = dynamic_cast<TextControl*>(&c)) t->applyAutoSize();
    c.realign();
}

}  // namespace

// The text is parsed in full before anything is touched, so a syntax error leaves the form as it
// was. Later errors can leave a partly built tree, because each control joins the form as soon as
// it is made.
void FormLoader::loadIntoFromText(Form& form, std::string_view jsonText, const std::string& origin) {
    json doc;
    try {
        doc = json::parse(jsonText);
    } catch (const std::exception& e) {
        throw FormLoadError(origin + ": not a form file: " + e.what());
    }
    if (!doc.is_object()) throw FormLoadError(origin + ": not a form file");
    try {
        if (doc.contains("name")) form.name = doc["name"].get<std::string>();
        if (doc.contains("caption")) form.caption = doc["caption"].get<std::string>();
        // A missing clientWidth or clientHeight keeps the form's current size. Both are read
        // before either is written, so a type error in one changes neither.
        const float cw = doc.value("clientWidth", form.width);
        const float ch = doc.value("clientHeight", form.height);
        form.width = cw;
        form.height = ch;
    } catch (const std::exception& e) {
        throw FormLoadError(origin + ": form header: " + e.what());
    }
    // Form properties apply before any control is created.
    if (doc.contains("properties")) applyProperties(form, doc["properties"], origin);

    // A parent lookup seeded with the form, so the default parent and explicit references to the
    // form resolve. It also makes a control named like the form a duplicate.
    std::map<std::string, Control*> byName{{form.name, &form}};
    std::vector<std::pair<TabControl*, int>> tabIndexes;
    if (doc.contains("controls")) {
        if (!doc["controls"].is_array()) throw FormLoadError(origin + ": controls must be a list");
        for (const auto& j : doc["controls"]) {
            if (!j.is_object()) throw FormLoadError(origin + ": a control entry is not an object");
            const std::string name = j.value("name", "");
            if (name.empty()) throw FormLoadError(origin + ": a control has no name");
            if (byName.count(name)) throw FormLoadError(origin + ": control " + name + " is listed twice");
            const std::string kind = j.value("kind", "");
            Factory factory;
            {
                // The factory is copied out under the lock and called only after the lock is
                // released. A concurrent registerKind cannot alter the copy, and a factory may
                // itself call registerKind without deadlock.
                std::lock_guard lock(factoryMutex());
                auto it = factories().find(kind);
                if (it != factories().end()) factory = it->second;
            }
            if (!factory) throw FormLoadError(origin + ": control " + name + ": unknown kind '" + kind + "'");
            // A missing parent means the form. Because the parent must already be in byName, a
            // parent listed later is rejected, which makes file order the creation order.
            const std::string parentName = j.value("parent", form.name);
            auto pit = byName.find(parentName);
            if (pit == byName.end())
                throw FormLoadError(origin + ": control " + name + ": parent " + parentName +
                                    " is not listed before it");
            // The unique_ptr frees the control if rect or caption handling throws before it is
            // attached.
            std::unique_ptr<Control> c(factory(name));
            if (!c) throw FormLoadError(origin + ": control " + name + ": kind '" + kind + "' made nothing");
            // The entry's name is stored whatever the factory did with it.
            c->name = name;
            try {
                if (j.contains("rect")) {
                    const auto& r = j["rect"];
                    // The order is x, y, width, height, and anything but four numbers is rejected.
                    if (!r.is_array() || r.size() != 4) throw PropertyError("rect needs x, y, width, height");
                    c->x = r[0].get<float>();
                    c->y = r[1].get<float>();
                    c->width = r[2].get<float>();
                    c->height = r[3].get<float>();
                }
                if (j.contains("caption")) {
                    // Only text controls take a caption; any other kind with one fails the load.
                    if (auto* t = dynamic_cast<TextControl*>(c.get())) t->text = j["caption"].get<std::string>();
                    else throw PropertyError("a " + kind + " has no caption");
                }
            } catch (const std::exception& e) {
                throw FormLoadError(origin + ": control " + name + ": " + e.what());
            }
            Control* raw = c.release();
            // From here on the parent owns the control, so a later failure leaves it in the tree.
            raw->setParent(pit->second);  // owned by the tree from here on
            // Registered so that later entries can name it as their parent.
            byName[name] = raw;
            if (j.contains("properties")) applyProperties(*raw, j["properties"], origin);
            // The tab index is only recorded here. The tab items are later entries parented to
            // this control, so they do not exist yet.
            if (auto* tc = dynamic_cast<TabControl*>(raw); tc && j.contains("properties") &&
                                                           j["properties"].contains("tabIndex"))
                tabIndexes.emplace_back(tc, j["properties"]["tabIndex"].get<int>());
            if (j.contains("style")) {
                try {
                    // The style name is only stored; finish applies it once the tree is complete.
                    raw->setStyleLookup(j["style"].get<std::string>());
                } catch (const std::exception& e) {
                    throw FormLoadError(origin + ": control " + name + ": style: " + e.what());
                }
            }
        }
    }
    // Tab controls show their first visible tab unless the file names one.
    std::function<void(Control*)> firstTabs = [&](Control* c) {
        // Only tab controls still without an active tab are touched, so an index from the file
        // wins. The search recurses through the whole tree.
        if (auto* tc = dynamic_cast<TabControl*>(c); tc && !tc->activeTab()) {
            for (int i = 0; i < tc->tabCount(); ++i)
                if (tc->tab(i)->visible) {
                    tc->setTabIndex(i);
                    break;
                }
        }
        for (Control* ch : c->children()) firstTabs(ch);
    };
    // Indexes from the file go first, so firstTabs finds those controls already set.
    for (auto& [tc, idx] : tabIndexes) tc->setTabIndex(idx);
    firstTabs(&form);
    finish(form);
}

void FormLoader::loadInto(Form& form, const std::string& path) {
    // Binary mode reads the bytes unchanged; the whole file is loaded into memory before parsing.
    std::ifstream f(path, std::ios::binary);
    if (!f) throw FormLoadError(path + ": cannot open form file");
    std::stringstream ss;
    ss << f.rdbuf();
    loadIntoFromText(form, ss.str(), path);
}

std::unique_ptr<Form> FormLoader::load(const std::string& path) {
    auto form = std::make_unique<Form>();
    // Any FormLoadError from loadInto propagates, and the unique_ptr frees the half-built form.
    loadInto(*form, path);
    return form;
}

void FormLoader::registerKind(const std::string& kindName, Factory factory) {
    std::lock_guard lock(factoryMutex());
    // Replaces any existing factory of that name, built-in kinds included.
    factories()[kindName] = std::move(factory);
}

std::string FormLoader::formPath(const std::string& resourcesDir, const std::string& formName) {
    std::string dir = resourcesDir;
    // A slash is added only when the folder is non-empty and lacks one. For example, "res" and
    // "main" give "res/forms/main.json", and an empty folder gives "forms/main.json".
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + "forms/" + formName + ".json";
}

}  // namespace ui
