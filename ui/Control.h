#pragma once
// The headless control model: a tree of named controls with geometry, state, looks and
// std::function events. Controls are touched on the UI thread only.

#include <any>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Clock.h"
#include "ui/Bitmap.h"
#include "ui/Canvas.h"
#include "ui/Geometry.h"
#include "ui/Style.h"
#include "ui/TextMetrics.h"

namespace ui {

class Control;
class Form;

enum class Kind {
    Control,
    Layout,
    Rectangle,
    Panel,
    Ellipse,
    Label,
    RichLabel,
    Memo,
    Edit,
    TimeEdit,
    DateEdit,
    DateTimePicker,
    ComboBox,
    ComboEdit,
    CheckBox,
    RadioButton,
    Button,
    CornerButton,
    PackButton,
    Image,
    ImageControl,
    TrackBar,
    TabControl,
    TabItem,
    ProgressRing,
    ProgressBar,
    Line,
    Grid,
    PopupMenu,
    NativeView,
    Form,
};

// Name used in form files ("label", "cornerButton", ...); nothing for an unknown name.
const char* kindName(Kind kind);
std::optional<Kind> kindFromName(std::string_view name);

enum class MouseButton { Left, Right, Middle };

// Modifier and button flags of input events.
enum ShiftFlag : unsigned {
    ShiftKey = 1,
    AltKey = 2,
    CtrlKey = 4,
    LeftButton = 8,
    RightButton = 16,
    MiddleButton = 32,
    DoubleClick = 64,
    TouchInput = 128,
};
using ShiftState = unsigned;

// Key codes (the classic virtual-key numbers).
namespace Key {
constexpr std::uint16_t Back = 8, Tab = 9, Return = 13, Escape = 27, Space = 32, PageUp = 33, PageDown = 34,
                        End = 35, Home = 36, Left = 37, Up = 38, Right = 39, Down = 40, Delete = 46, F1 = 112,
                        F11 = 122, F12 = 123;
}

enum class Cursor { Default, Arrow, Hand, Wait, IBeam, SizeWE, SizeNS, Cross };

struct GestureInfo {
    enum class Id { None, Pan, Zoom, Rotate, TwoFingerTap, PressAndTap, LongTap, DoubleTap, Left, Right, Up, Down };
    Id id = Id::None;
    PointF location;  // form client coordinates
    float distance = 0;
    float angle = 0;
    bool begin = false;
    bool end = false;
    bool inertia = false;
};

using NotifyEvent = std::function<void(Control* sender)>;
using MouseEvent = std::function<void(Control* sender, MouseButton button, ShiftState shift, float x, float y)>;
using MouseMoveEvent = std::function<void(Control* sender, ShiftState shift, float x, float y)>;
using MouseWheelEvent = std::function<void(Control* sender, ShiftState shift, int wheelDelta, bool& handled)>;
using KeyEvent = std::function<void(Control* sender, std::uint16_t& key, char32_t& keyChar, ShiftState shift)>;
using PaintEvent = std::function<void(Control* sender, Canvas& canvas, const RectF& rect)>;
using GestureEvent = std::function<void(Control* sender, const GestureInfo& info, bool& handled)>;

// How a control places itself in its parent's client area (padding of the parent and
// margins of the control apply). None keeps x, y, width and height as they are.
enum class Align { None, Top, Bottom, Left, Right, Client, Contents, Center, VertCenter, HorzCenter, MostTop, MostBottom };

class Control {
public:
    explicit Control(std::string name = {}, Kind kind = Kind::Control);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    Kind kind() const { return kind_; }

    // ---- Plain properties
    std::string name;
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    bool visible = true;
    bool enabled = true;
    float opacity = 1;
    // Turn about the control's centre in degrees, clockwise; applies to its subtree.
    float rotationAngle = 0;
    bool hitTest = true;
    // Children are clipped to this control's area (painting and hit testing).
    bool clipChildren = true;
    int tag = 0;
    std::string tagString;
    float tagFloat = 0;
    std::any tagObject;
    std::string hint;
    bool showHint = false;
    Align align = Align::None;
    Margins margins;
    Margins padding;
    Cursor cursor = Cursor::Default;
    bool canFocus = false;
    // Data of the backend (its widget or view); the model never looks inside.
    std::shared_ptr<void> peer;

    // ---- Tree. A parent owns its children and deletes them with itself.
    Control* parent() const { return parent_; }
    // Moves the control (with its subtree) to the front of `newParent`'s children.
    // nullptr detaches it: the caller owns it from then on.
    void setParent(Control* newParent);
    const std::vector<Control*>& children() const { return children_; }
    std::size_t childCount() const { return children_.size(); }
    Control* child(std::size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
    int indexInParent() const;
    // Z-order: the last child is in front (painted last, hit first).
    void bringToFront();
    void sendToBack();
    // Depth-first search of the subtree below this control by exact name.
    Control* findChild(std::string_view childName) const;
    template <class T>
    T* findChildAs(std::string_view childName) const {
        return dynamic_cast<T*>(findChild(childName));
    }
    // Creates a child owned by this control.
    template <class T, class... Args>
    T* add(Args&&... args) {
        auto* c = new T(std::forward<Args>(args)...);
        c->setParent(this);
        return c;
    }
    Control* root();
    // The form at the root of the tree, if any.
    Form* form() const;
    bool isAncestorOf(const Control* other) const;

    // ---- Effective state
    bool isVisibleEffective() const;
    // Enabled and every ancestor enabled.
    bool isEnabledEffective() const;
    float absoluteOpacity() const;

    // ---- Geometry
    // Setters that raise onResize when the size changes and realign the children.
    void setBounds(float newX, float newY, float newWidth, float newHeight);
    void setSize(float newWidth, float newHeight);
    void setPosition(float newX, float newY);
    RectF boundsRect() const { return RectF::fromXYWH(x, y, width, height); }
    // The control's own area in its local coordinates (children are placed in it).
    virtual RectF localRect() const { return {0, 0, width, height}; }
    // Where local (0, 0) lies in the parent's local coordinates.
    virtual PointF localOrigin() const { return {x, y}; }
    // Scale of the control's content (a layout's zoom); applies to its whole subtree.
    virtual SizeF scale() const { return {1, 1}; }
    // Whether children are shown (an inactive tab hides its content).
    virtual bool contentShown() const { return true; }
    Matrix localToParentMatrix() const;
    // Local coordinates -> form client coordinates.
    Matrix absoluteMatrix() const;
    PointF localToAbsolute(PointF p) const { return absoluteMatrix().map(p); }
    PointF absoluteToLocal(PointF p) const { return absoluteMatrix().inverted().map(p); }
    RectF absoluteRect() const { return absoluteMatrix().mapRect(localRect()); }
    SizeF absoluteScale() const;
    // The part of the control that can be seen: its absolute rectangle clipped by every
    // ancestor that clips its children.
    RectF absoluteClipRect() const;

    // ---- Hit testing (visible, hit-testable controls; scale and clipping apply)
    virtual bool pointInObject(PointF local) const { return localRect().contains(local); }
    // The front-most, deepest control at a point given in this control's local coordinates
    // (this control itself when no child takes it); nullptr when nothing takes it.
    Control* controlAt(PointF local);
    Control* controlAtAbsolute(PointF absolute) { return controlAt(absoluteToLocal(absolute)); }

    // ---- Updates
    void beginUpdate();
    void endUpdate();
    bool isUpdating() const { return updateCount_ > 0; }
    // Asks the backend to paint the form again.
    void repaint();
    // Places the aligned children in the client area.
    void realign();

    // ---- Style
    const std::string& styleLookup() const { return styleLookup_; }
    // Sets the style name and applies it (also when the name is unchanged).
    void setStyleLookup(const std::string& styleName);
    // Copies the style from the current style book and raises onApplyStyleLookup.
    void applyStyleLookup();
    // The copy applied last (nothing without a style or before it was applied).
    Style* appliedStyle() { return appliedStyle_.get(); }
    const Style* appliedStyle() const { return appliedStyle_.get(); }
    StyleElement* findStyleResource(const std::string& elementName);
    // Style used when no style lookup is set: the kind name in lower case + "style"
    // ("buttonstyle", "labelstyle" ...).
    virtual std::string defaultStyleName() const;

    // ---- Input state (kept by the form's input routing)
    bool isMouseOver() const { return mouseOver_; }
    bool isPressed() const { return pressed_; }
    bool isFocused() const;
    // Focus moves here (onExit of the old control, then onEnter of this one).
    void setFocus();

    // Raises the click of the control when it is effectively enabled (check boxes toggle,
    // radio buttons check, tab items activate first).
    virtual void click();

    // ---- Painting: the control's default look in the canvas (local coordinates).
    virtual void paint(Canvas& canvas);

    // ---- Events (assign, detach with nullptr, re-attach by assigning again)
    NotifyEvent onClick;
    NotifyEvent onDblClick;
    MouseEvent onMouseDown;
    MouseMoveEvent onMouseMove;
    MouseEvent onMouseUp;
    NotifyEvent onMouseEnter;
    NotifyEvent onMouseLeave;
    MouseWheelEvent onMouseWheel;
    KeyEvent onKeyDown;
    KeyEvent onKeyUp;
    NotifyEvent onEnter;
    NotifyEvent onExit;
    NotifyEvent onResize;
    NotifyEvent onApplyStyleLookup;
    PaintEvent onPaint;
    GestureEvent onGesture;

protected:
    // Deletes the children now (derived destructors whose children reach back to them).
    void deleteChildren();
    // Raise an event when set; exceptions thrown by handlers are logged and stop there.
    void fire(const NotifyEvent& event);
    virtual void sizeChanged();
    // Called when the control entered or left a form (focus and hover bookkeeping).
    virtual void parentChanged() {}

private:
    // findChild without the form's remembered lookups.
    Control* searchChild(std::string_view childName) const;
    friend class Form;
    void removeChild(Control* c);

    Kind kind_;
    Control* parent_ = nullptr;
    std::vector<Control*> children_;
    int updateCount_ = 0;
    std::string styleLookup_;
    std::unique_ptr<Style> appliedStyle_;
    bool mouseOver_ = false;
    bool pressed_ = false;
};

// Paints a control and its visible subtree (local coordinates of `control` map through the
// canvas's current matrix); clipping, scale and opacity apply.
void paintTree(Control& control, Canvas& canvas);

// Follows a paintTree walk control by control (paint order; the canvas holds each control's
// matrix and clip). The default lets everything be drawn.
class PaintVisitor {
public:
    virtual ~PaintVisitor() = default;
    // Before a shown control and its subtree: false skips both.
    virtual bool enter(Control&, Canvas&) { return true; }
    // Whether the control's own drawing runs (its children are walked either way).
    virtual bool drawsOwn(Control&, Canvas&) { return true; }
    // After its own drawing, before its children.
    virtual void ownDrawn(Control&, Canvas&) {}
    // After its subtree.
    virtual void leave(Control&, Canvas&) {}
};
void paintTree(Control& control, Canvas& canvas, PaintVisitor& visitor);

// Layout container: a plain control whose scale zooms its subtree.
class Layout : public Control {
public:
    explicit Layout(std::string name = {}) : Control(std::move(name), Kind::Layout) {}
    float scaleX = 1;
    float scaleY = 1;
    SizeF scale() const override { return {scaleX, scaleY}; }
};

// Shapes with a fill and a stroke: rectangles, panels, ellipses.
class Shape : public Control {
public:
    Shape(std::string name, Kind kind) : Control(std::move(name), kind) {}
    Fill fill;
    Stroke stroke;
    // The painted shape: local bounds shrunk by half the stroke thickness when stroked.
    RectF shapeRect() const;
    void paint(Canvas& canvas) override;
};

enum Side : unsigned { SideTop = 1, SideLeft = 2, SideBottom = 4, SideRight = 8 };
constexpr unsigned kAllSides = 15;

class Rectangle : public Shape {
public:
    explicit Rectangle(std::string name = {}, Kind kind = Kind::Rectangle) : Shape(std::move(name), kind) {}
    float xRadius = 0;
    float yRadius = 0;
    unsigned corners = kAllCorners;
    unsigned sides = kAllSides;
    void paint(Canvas& canvas) override;
};

// A panel is a rectangle under the program's "p..." control names; same behaviour.
class Panel : public Rectangle {
public:
    explicit Panel(std::string name = {}) : Rectangle(std::move(name), Kind::Panel) {}
};

class Ellipse : public Shape {
public:
    explicit Ellipse(std::string name = {}) : Shape(std::move(name), Kind::Ellipse) {}
    void paint(Canvas& canvas) override;
};

// Which text settings come from the style rather than from the control.
enum StyledSetting : unsigned {
    StyledFamily = 1,
    StyledSize = 2,
    StyledStyle = 4,
    StyledFontColor = 8,
    StyledOther = 16,
};
constexpr unsigned kAllStyled = 31;

struct TextSettings {
    Font font;
    Color fontColor = kBlack;
    TextAlign hAlign = TextAlign::Leading;
    TextAlign vAlign = TextAlign::Center;
    bool wordWrap = false;
    friend bool operator==(const TextSettings&, const TextSettings&) = default;
};

// The font colour in effect for a control with its own text settings: the applied style's
// "text" colour where the styled settings leave the colour to the style, else the control's.
Color styledFontColor(const Control& control, const TextSettings& settings, unsigned styledSettings);

// Base of the controls that show a text.
class TextControl : public Control {
public:
    TextControl(std::string name, Kind kind) : Control(std::move(name), kind) {}
    std::string text;
    TextSettings textSettings;
    unsigned styledSettings = kAllStyled;
    bool autoSize = false;

    // Sets the text, fits the size when autoSize is on and repaints.
    void setText(std::string newText);
    // The font and colour in effect: the style's where the styled settings say so and the
    // applied style has a "text" element, the control's own otherwise.
    Font effectiveFont() const;
    Color effectiveFontColor() const;
    // Size of the text as it would be laid out (wrapped at the width when word wrap is on).
    SizeF textSize() const;
    // With autoSize: width and height follow the text (with word wrap only the height).
    void applyAutoSize();
    void paint(Canvas& canvas) override;

protected:
    virtual RectF textRect() const { return localRect(); }
};

class Label : public TextControl {
public:
    explicit Label(std::string name = {}) : TextControl(std::move(name), Kind::Label) { hitTest = false; }
};

// A label with a small HTML subset: <b>, <i>, <u>, <font color="#RRGGBB">, <a href="...">, <br>.
class RichLabel : public TextControl {
public:
    explicit RichLabel(std::string name = {}) : TextControl(std::move(name), Kind::RichLabel) {}
    struct Run {
        std::string text;
        Color color = kBlack;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        std::string link;  // empty: no link
        bool lineBreak = false;  // a line break follows the text
    };
    Color linkColor = 0xFF0000FF;
    // The text split into runs; characters entities &amp; &lt; &gt; &quot; &nbsp; are decoded.
    std::vector<Run> runs() const;
    // The text without markup.
    std::string plainText() const;
    std::function<void(Control* sender, const std::string& link)> onLinkClick;
    void paint(Canvas& canvas) override;
};

class Memo : public Control {
public:
    explicit Memo(std::string name = {}) : Control(std::move(name), Kind::Memo) { canFocus = true; }
    std::vector<std::string> lines;
    TextSettings textSettings;
    unsigned styledSettings = kAllStyled;
    bool readOnly = false;
    bool wordWrap = false;
    // Vertical scroll offset of the view.
    float scrollY = 0;

    // Lines joined with CR LF.
    std::string text() const;
    // Splits at CR LF, LF or CR; raises onChange.
    void setText(std::string_view newText);
    void addLine(std::string line);
    void clear();
    // Height of all lines as laid out (wrapped at the width when word wrap is on).
    float contentHeight() const;
    void scrollToEnd();
    NotifyEvent onChange;
    void paint(Canvas& canvas) override;
};

// The on-screen keyboard an edit asks for (a hint to the platform's input method).
enum class KeyboardType { Default, NumberPad };

class Edit : public TextControl {
public:
    explicit Edit(std::string name = {}, Kind kind = Kind::Edit);
    int maxLength = 0;  // 0: no limit (UTF-16 code units)
    bool readOnly = false;
    bool password = false;
    std::string textPrompt;
    KeyboardType keyboardType = KeyboardType::Default;

    // A keystroke of the user changed the text: raises onChangeTracking at once.
    void userTyped(std::string newText);
    // The user confirmed the text (Enter or leaving the field): raises onChange when the
    // text differs from the one confirmed last.
    void commit();
    NotifyEvent onChange;
    NotifyEvent onChangeTracking;

protected:
    std::string before_;
    bool typed_ = false;
};

// Time of day (TDateTime fraction), shown with `format`.
class TimeEdit : public Control {
public:
    explicit TimeEdit(std::string name = {}) : Control(std::move(name), Kind::TimeEdit) { canFocus = true; }
    std::string format = "hh:mm:ss";
    TextSettings textSettings;
    unsigned styledSettings = kAllStyled;
    TDateTime time() const { return time_; }
    // Raises onChange when the value changes.
    void setTime(TDateTime value);
    NotifyEvent onChange;
    void paint(Canvas& canvas) override;

private:
    TDateTime time_ = 0;
};

// Date (and time for the picker kind).
class DateEdit : public Control {
public:
    explicit DateEdit(std::string name = {}, Kind kind = Kind::DateEdit) : Control(std::move(name), kind) {
        canFocus = true;
    }
    std::string format = "YYYY-MM-DD";
    TextSettings textSettings;
    unsigned styledSettings = kAllStyled;
    TDateTime date() const { return date_; }
    void setDate(TDateTime value);
    NotifyEvent onChange;
    void paint(Canvas& canvas) override;

private:
    TDateTime date_ = 0;
};

class DateTimePicker : public DateEdit {
public:
    explicit DateTimePicker(std::string name = {}) : DateEdit(std::move(name), Kind::DateTimePicker) {
        format = "YYYY-MM-DD hh:mm";
    }
};

// A list entry; `object` is owned by the list (destroyed with the entry).
struct ListItem {
    std::string text;
    std::any object;
    float fontSize = 0;  // 0: from the style
    bool hasObject() const { return object.has_value(); }
};

class ComboBox : public Control {
public:
    explicit ComboBox(std::string name = {}, Kind kind = Kind::ComboBox);
    std::vector<ListItem> items;
    TextSettings textSettings;
    unsigned styledSettings = kAllStyled;
    int dropDownCount = 8;
    float itemHeight = 0;

    int itemIndex() const { return itemIndex_; }
    // -1 selects nothing; an index outside the list counts as -1. Raises onChange when the
    // index changes.
    void setItemIndex(int index);
    int count() const { return static_cast<int>(items.size()); }
    void addItem(std::string text, std::any object = {});
    // Removes all items and selects nothing (no onChange).
    void clear();
    // The text of the selected item, empty without a selection.
    std::string selectedText() const;
    int indexOf(std::string_view text) const;
    // Asks the backend to open the list.
    void dropDown();
    NotifyEvent onChange;
    NotifyEvent onPopup;
    NotifyEvent onClosePopup;
    void paint(Canvas& canvas) override;

protected:
    int itemIndex_ = -1;
};

// A combo box whose text can be typed.
class ComboEdit : public ComboBox {
public:
    explicit ComboEdit(std::string name = {}) : ComboBox(std::move(name), Kind::ComboEdit) {}
    std::string text;
    // Selecting an item also sets the text (raises onChange once).
    void selectItem(int index);
    void userTyped(std::string newText);
    void commit();
    NotifyEvent onChangeTracking;
    void paint(Canvas& canvas) override;

private:
    std::string before_;
    bool typed_ = false;
};

class CheckBox : public TextControl {
public:
    explicit CheckBox(std::string name = {}) : TextControl(std::move(name), Kind::CheckBox) { canFocus = true; }
    bool isChecked() const { return checked_; }
    // Raises onChange when the state changes.
    void setChecked(bool value);
    void click() override;  // toggles, then onClick
    NotifyEvent onChange;
    void paint(Canvas& canvas) override;

private:
    bool checked_ = false;
};

// Radio buttons with the same non-empty group name in one form exclude each other; with an
// empty group name the siblings do.
class RadioButton : public TextControl {
public:
    explicit RadioButton(std::string name = {}) : TextControl(std::move(name), Kind::RadioButton) {
        canFocus = true;
    }
    std::string groupName;
    bool isChecked() const { return checked_; }
    void setChecked(bool value);
    void click() override;  // checks, then onClick
    NotifyEvent onChange;
    void paint(Canvas& canvas) override;

private:
    bool checked_ = false;
};

// Buttons: plain, corner and pack buttons share the model.
class Button : public TextControl {
public:
    explicit Button(std::string name = {}, Kind kind = Kind::Button);
    BitmapPtr bitmap;
    std::string bitmapName;
    bool staysPressed = false;
    bool isDown = false;  // the pressed state of a button that stays pressed
    // Looks the bitmap up in the shared image book (none on a miss).
    void setBitmapName(const std::string& imageName);
    void click() override;
    void paint(Canvas& canvas) override;
};

class CornerButton : public Button {
public:
    explicit CornerButton(std::string name = {}) : Button(std::move(name), Kind::CornerButton) {}
    // Corner radii; unset: those of the style's background.
    std::optional<float> xRadius;
    std::optional<float> yRadius;
};

class PackButton : public Button {
public:
    explicit PackButton(std::string name = {}) : Button(std::move(name), Kind::PackButton) {}
};

enum class WrapMode { Original, Fit, Stretch, Center, Tile };

// State suffixes of named images.
enum class ImageState { Active, Disabled, Hover, Pressed, Greyed };
const char* imageStateSuffix(ImageState state);  // "A", "D", "H", "F", "G"

class Image : public Control {
public:
    explicit Image(std::string name = {}, Kind kind = Kind::Image) : Control(std::move(name), kind) {}
    BitmapPtr bitmap;
    std::string bitmapName;
    WrapMode wrapMode = WrapMode::Fit;
    // Base name of the state images ("Stop" gives "StopA", "StopH" ...).
    std::string stateImageBase;

    // Looks the image up in the shared image book; a miss leaves the image empty.
    void setBitmapName(const std::string& imageName);
    // Shows stateImageBase + the state's suffix.
    void setImageState(ImageState state);
    // Where the bitmap is drawn in local coordinates.
    RectF imageRect() const;
    void paint(Canvas& canvas) override;
};

// An image stretched to the control.
class ImageControl : public Image {
public:
    explicit ImageControl(std::string name = {}) : Image(std::move(name), Kind::ImageControl) {
        wrapMode = WrapMode::Stretch;
    }
};

enum class Orientation { Horizontal, Vertical };

class TrackBar : public Control {
public:
    explicit TrackBar(std::string name = {}) : Control(std::move(name), Kind::TrackBar) { canFocus = true; }
    Orientation orientation = Orientation::Horizontal;
    float min() const { return min_; }
    float max() const { return max_; }
    float frequency() const { return frequency_; }
    float value() const { return value_; }
    void setMin(float v);
    void setMax(float v);
    // Snapping step (0: none); the value is kept on min + k * frequency.
    void setFrequency(float v);
    // Clamped to [min, max] and snapped; raises onChange when the value changes.
    void setValue(float v);
    // The user dragged the thumb to a local position.
    void userMoved(float localPos);
    NotifyEvent onChange;
    NotifyEvent onTracking;
    void paint(Canvas& canvas) override;

private:
    float constrain(float v) const;
    float min_ = 0;
    float max_ = 10;
    float frequency_ = 1;
    float value_ = 0;
};

class TabControl;

// A tab: width and height are its header's size; its children live in the tab control's
// content area and are shown only while the tab is active.
class TabItem : public TextControl {
public:
    explicit TabItem(std::string name = {}) : TextControl(std::move(name), Kind::TabItem) { autoSize = true; }
    ~TabItem() override;
    TabControl* tabControl() const;
    bool isActive() const;
    RectF localRect() const override;
    PointF localOrigin() const override;
    bool contentShown() const override { return isActive(); }
    bool pointInObject(PointF local) const override { return false; }
    void click() override;  // activates, then onClick
    // Header width in effect: with autoSize the text width plus 2 x 12, else width.
    float headerWidth() const;
    void paint(Canvas& canvas) override {}
};

enum class TabPosition { Top, Bottom, None, Dots };

class TabControl : public Control {
public:
    explicit TabControl(std::string name = {}) : Control(std::move(name), Kind::TabControl) {}
    ~TabControl() override { deleteChildren(); }
    float tabHeight = 30;
    TabPosition tabPosition = TabPosition::Top;

    int tabCount() const;
    TabItem* tab(int index) const;
    int tabIndex() const;
    // Raises onChange when the active tab changes; -1 leaves no tab active.
    void setTabIndex(int index);
    TabItem* activeTab() const;
    void setActiveTab(TabItem* item);
    // Height of the header strip (0 with position None).
    float headerHeight() const;
    RectF contentRect() const;
    // Header of a tab in local coordinates (empty for a hidden tab).
    RectF headerRect(int index) const;
    Control* tabHeaderAt(PointF local) const;
    bool pointInObject(PointF local) const override { return localRect().contains(local); }
    NotifyEvent onChange;
    void paint(Canvas& canvas) override;

private:
    friend class TabItem;
    TabItem* active_ = nullptr;
};

class ProgressRing : public Control {
public:
    explicit ProgressRing(std::string name = {}) : Control(std::move(name), Kind::ProgressRing) {}
    float min = 0;
    float max = 100;
    float value = 0;
    float thickness = 10;
    float unfinishedThickness = 10;
    float margin = 0;
    Color color = 0xFFDF2D8E;
    Color unfinishedColor = 0xFF404040;
    float startAngle = -90;  // 12 o'clock
    // End of the arc the value fills; NaN: a full turn from startAngle.
    float endAngle = std::numeric_limits<float>::quiet_NaN();
    // Degrees from startAngle to endAngle, taken into (0, 360]; 360 without an end angle.
    float sweep() const;
    // Share of the ring that is done, 0 to 1.
    float fraction() const;
    void paint(Canvas& canvas) override;
};

class ProgressBar : public Control {
public:
    explicit ProgressBar(std::string name = {}) : Control(std::move(name), Kind::ProgressBar) {}
    float min = 0;
    float max = 100;
    float value = 0;
    Orientation orientation = Orientation::Horizontal;
    Color color = 0xFFDF2D8E;
    Color backgroundColor = 0xFF272727;
    float fraction() const;
    void paint(Canvas& canvas) override;
};

enum class LineType { Diagonal, Top, Left, Bottom, Right };

class Line : public Control {
public:
    explicit Line(std::string name = {}) : Control(std::move(name), Kind::Line) {}
    LineType lineType = LineType::Diagonal;
    Stroke stroke;
    void paint(Canvas& canvas) override;
};

// ---- Grid

// A cell's own look; what is unset comes from the grid.
struct CellStyle {
    std::optional<Color> fill;
    std::optional<Color> fontColor;
    std::optional<float> fontSize;
    std::optional<bool> bold;
    std::optional<TextAlign> hAlign;
    std::optional<TextAlign> vAlign;
};

struct GridCell {
    std::string text;
    BitmapPtr bitmap;
    // A control shown in the cell (owned by the grid as a child).
    Control* control = nullptr;
    // Picture stretched to the cell.
    bool controlStretched = false;
    std::any data;
    CellStyle style;
    // Cells merged into this one, to the right and below (Grid::mergeCells).
    int colSpan = 1;
    int rowSpan = 1;
    // A check box painted in the cell; a click toggles `checked` (Grid::onCellCheckBoxClick).
    bool checkBox = false;
    bool checked = false;
};

// The look of one cell, filled in before it is painted.
struct CellLayout {
    Fill fill;
    Stroke stroke;
    Color fontColor = kBlack;
    Font font;
    TextAlign hAlign = TextAlign::Leading;
    TextAlign vAlign = TextAlign::Center;
    bool wordWrap = false;
};

enum CellState : unsigned { CellNormal = 0, CellSelected = 1, CellFixed = 2, CellHover = 4, CellFocused = 8 };

struct FilterCondition {
    int column = 0;
    // "*" matches any run of characters, "?" one character; otherwise the whole text.
    std::string condition;
    bool caseSensitive = false;
    // The whole text equals the condition; "*" and "?" are plain characters.
    bool exact = false;
    // ---- library and riding screen
    // Joined by OR with the item before it on the same column (items on other columns AND).
    bool orWithPrevious = false;
};

class Grid : public Control {
public:
    explicit Grid(std::string name = {});

    int colCount() const { return cols_; }
    int rowCount() const { return rows_; }
    // Resizing keeps the cells that stay inside.
    void setColCount(int n);
    void setRowCount(int n);
    int fixedRows = 1;
    int fixedCols = 0;
    float defaultRowHeight = 24;
    float defaultColumnWidth = 64;
    bool wordWrap = false;
    Fill background;
    // Index of the first scrollable row shown.
    int topRow = 1;

    GridCell& cell(int col, int row);  // throws std::out_of_range
    const GridCell* cellIf(int col, int row) const;
    std::string cellText(int col, int row) const;  // empty outside
    void setCellText(int col, int row, std::string text);
    void setCellBitmap(int col, int row, BitmapPtr bitmap);
    // Puts a control into a cell (it becomes a child of the grid).
    void setCellControl(int col, int row, Control* control);
    void clearRows();  // keeps the fixed rows
    // Inserts `count` empty rows before `row` (0..rowCount); the rows below move down.
    void insertRows(int row, int count);
    // Deletes one row (its cell controls with it); the rows below move up.
    void deleteRow(int row);
    // Copies every cell of row `from` (texts, pictures, data, styles, merges; not controls) into row `to`.
    void copyRow(int from, int to);

    float columnWidth(int col) const;
    void setColumnWidth(int col, float w);
    float rowHeight(int row) const;
    void setRowHeight(int row, float h);

    void hideRow(int row);
    void unhideRow(int row);
    void unhideAllRows();
    bool isRowHidden(int row) const;
    // Rows shown (not hidden, not filtered).
    int visibleRowCount() const;

    std::vector<FilterCondition> filter;
    bool filterActive() const { return filterActive_; }
    // Hides the non-fixed rows that fail a condition; removeFilter shows them again.
    void applyFilter();
    void removeFilter();

    int selectedRow() const { return selectedRow_; }
    // -1 selects nothing; raises onSelectCell when it changes.
    void selectRow(int row);

    // Cell rectangle in local coordinates (empty when hidden or scrolled away).
    RectF cellRect(int col, int row) const;
    // Column and row at a local point; false when none.
    bool cellAt(PointF local, int& col, int& row) const;
    // The layout of a cell after the standard look, the cell's own style and onGetCellLayout.
    CellLayout cellLayout(int col, int row) const;

    // ---- Merged ranges: the cell at (col, row) covers colSpan columns (kToLastColumn: up to
    // the last one) and rowSpan rows; the covered cells are neither drawn nor hit. A span of
    // 1 by 1 ends the merge.
    static constexpr int kToLastColumn = -1;
    void mergeCells(int col, int row, int colSpan, int rowSpan);
    // The first cell of the range that holds (col, row): itself when it is in no merge.
    void mergeAnchor(int col, int row, int& anchorCol, int& anchorRow) const;
    // A vertical scroll bar at the right edge while the rows do not fit.
    bool showScrollBars = false;

    // The user clicked a local point: selects the row and raises onCellClick.
    void clickAt(PointF local);
    void dblClickAt(PointF local);

    std::function<void(Grid* sender, int col, int row, CellLayout& layout, unsigned state)> onGetCellLayout;
    std::function<void(Grid* sender, int col, int row, GridCell& cell)> onGetCellProperties;
    std::function<void(Grid* sender, int col, int row)> onCellClick;
    std::function<void(Grid* sender, int col, int row)> onCellDblClick;
    std::function<void(Grid* sender, int col, int row)> onSelectCell;
    // A click on a check-box cell toggled it; raised before onCellClick.
    std::function<void(Grid* sender, int col, int row)> onCellCheckBoxClick;

    // ---- Row drag: press on a row and move the mouse by a few pixels to drag it; the
    // release over another row drops it there. Without onCanDragRow no row is dragged.
    std::function<bool(Grid* sender, int row)> onCanDragRow;
    // May change the target row (fixed rows are never targets) or refuse the drop.
    std::function<void(Grid* sender, int fromRow, int& toRow, bool& allow)> onBeforeRowDrop;
    // Runs after the grid moved the row from fromRow to toRow.
    std::function<void(Grid* sender, int fromRow, int toRow)> onRowDragged;
    // Moves one row (cells, height, hidden state, selection) so that it ends at `to`.
    void moveRow(int from, int to);
    // The mouse events of a drag, in local coordinates; dragEnd is true when a row was
    // dropped (the release is then no click).
    void dragStart(PointF local);
    void dragMove(PointF local);
    bool dragEnd(PointF local);
    // The row being dragged and the row it would drop on (-1 outside a drag).
    int dragRow() const { return dragging_ ? dragFrom_ : -1; }
    int dropRow() const { return dragging_ ? dragTo_ : -1; }

    // ---- Sorting, scrolling, header drop-down zones, text inset
    // Space between a cell's side edges and its text.
    float textInset = 3;
    // Sets the first scrollable row shown (kept inside the rows) and raises onTopLeftChanged
    // when it changed.
    void setTopRow(int row);
    std::function<void(Grid* sender)> onTopLeftChanged;
    // A header click outside a drop-down zone sorts by its column once onCanSortColumn allows
    // it (without the handler nothing is sorted): ascending, or descending when the rows already
    // stand ascending, compared by sortComparer (else the automatic order). Then onSorted.
    std::function<void(Grid* sender, int col, bool& allow)> onCanSortColumn;
    std::function<int(const Grid& grid, int col, int rowA, int rowB)> sortComparer;
    std::function<void(Grid* sender, int col)> onSorted;
    bool sortByColumn(int col);
    // Header cells of columns that answer true carry a drop-down zone (their right
    // kDropDownZone px, marked by a small arrow); a click there raises onFilterDropDown
    // instead of sorting.
    static constexpr float kDropDownZone = 18;
    std::function<bool(Grid* sender, int col)> onNeedFilterDropDown;
    std::function<void(Grid* sender, int col)> onFilterDropDown;
    bool hasDropDownZone(int col) const;

    void paint(Canvas& canvas) override;

private:
    bool rowShown(int row) const;
    int spanColumns(const GridCell& anchor, int col) const;
    void paintScrollBar(Canvas& canvas, float opacity);
    // The tallest row span set so far bounds the search for a cell's anchor.
    int maxRowSpan_ = 1;
    bool merged_ = false;
    std::size_t index(int col, int row) const { return static_cast<std::size_t>(row) * cols_ + col; }
    int cols_ = 0;
    int rows_ = 0;
    std::vector<GridCell> cells_;
    std::vector<float> colWidths_;
    std::vector<float> rowHeights_;
    std::vector<char> hidden_;
    std::vector<char> filtered_;
    bool filterActive_ = false;
    int selectedRow_ = -1;
    int dragFrom_ = -1;
    int dragTo_ = -1;
    float dragStartY_ = 0;
    bool dragging_ = false;
};

// ---- Popup menu

struct MenuItem {
    std::string name;
    std::string text;
    std::string bitmapName;
    bool enabled = true;
    bool visible = true;
    bool checked = false;
    int tag = 0;
    NotifyEvent onClick;
    std::vector<MenuItem> items;
};

class PopupMenu : public Control {
public:
    explicit PopupMenu(std::string name = {}) : Control(std::move(name), Kind::PopupMenu) { visible = false; }
    std::vector<MenuItem> items;
    // Asks the backend to show the menu at a form client point.
    void popup(float formX, float formY);
    // Raises the click of the item at the index path (e.g. {2} or {1, 0}); false when the
    // item is missing, hidden or disabled.
    bool clickItem(const std::vector<int>& path);
    MenuItem* findItem(std::string_view itemName);
};

// ---- Native view slot (browser, map, video); the backend fills `peer`.

class NativeView : public Control {
public:
    enum class ViewKind { Browser, Map, Video };
    explicit NativeView(std::string name = {}, ViewKind viewKind = ViewKind::Browser)
        : Control(std::move(name), Kind::NativeView), viewKind(viewKind) {}
    ViewKind viewKind;
    std::string url;
    // Addresses the view never loads (prefixes: scheme, host and path); a page that goes to
    // one stops there and reports its load finished with that address.
    std::vector<std::string> blockedAddresses;
    // Requests to the backend view ("navigate", "reload", ...), with an argument.
    void request(const std::string& command, const std::string& argument = {});
    std::function<void(NativeView* sender, const std::string& event, const std::string& argument)> onViewEvent;
};

// ---- Form

enum class BorderStyle { None, Single, Sizeable, ToolWindow };
enum class WindowState { Normal, Minimized, Maximized, FullScreen };
enum class CloseAction { None, Hide, Free, Minimize };

class Form : public Control {
public:
    explicit Form(std::string name = {});
    ~Form() override;

    std::string caption;
    BorderStyle borderStyle = BorderStyle::Sizeable;
    WindowState windowState = WindowState::Normal;
    // Window position on the desktop.
    float left = 0;
    float top = 0;
    Fill fill{BrushKind::Solid, 0xFF272727, 0xFF272727, false};
    bool keyPreview = false;

    // Sets the window caption and tells the backend.
    void setCaption(std::string text);

    float clientWidth() const { return width; }
    float clientHeight() const { return height; }
    // Sets the client size; raises onResize when it changes.
    void setClientSize(float w, float h);
    // Sets the window state (full screen is the window system's own) and tells the backend.
    void setWindowState(WindowState state);
    // Places the window at a desktop position with a client size and tells the backend.
    void setWindowBounds(float newLeft, float newTop, float w, float h);
    // The backend reports what the window system did; nothing is sent back.
    void windowStateChanged(WindowState state) { windowState = state; }
    void windowMoved(float newLeft, float newTop) {
        left = newLeft;
        top = newTop;
    }
    // Where the form's children are placed (the form itself is the root: origin 0, 0).
    PointF localOrigin() const override { return {0, 0}; }

    bool isShown() const { return shown_; }
    void show();
    void hide();
    // Asks onCloseQuery, then onClose decides what happens (default: hide).
    void close();
    // Raised by the backend when the window gets or loses the focus.
    void activate();
    void deactivate();

    NotifyEvent onShow;
    NotifyEvent onHide;
    NotifyEvent onActivate;
    NotifyEvent onDeactivate;
    std::function<void(Control* sender, bool& canClose)> onCloseQuery;
    std::function<void(Control* sender, CloseAction& action)> onClose;
    NotifyEvent onDestroy;

    // ---- Input routing (form client coordinates); the backend and tests call these.
    // They return the control that took the event (nullptr for none).
    Control* mouseDown(MouseButton button, ShiftState shift, float cx, float cy);
    Control* mouseMove(ShiftState shift, float cx, float cy);
    Control* mouseUp(MouseButton button, ShiftState shift, float cx, float cy);
    Control* mouseDblClick(MouseButton button, ShiftState shift, float cx, float cy);
    // Wheel goes to the control under the point and up its parents until handled, then the form.
    bool mouseWheel(ShiftState shift, int delta, float cx, float cy);
    // The mouse left the window.
    void mouseLeave();
    // Key to the focused control (the form first with keyPreview), then the form.
    void keyDown(std::uint16_t& key, char32_t& keyChar, ShiftState shift);
    // Release of a key, routed as keyDown (no Enter confirmation).
    void keyUp(std::uint16_t& key, char32_t& keyChar, ShiftState shift);
    bool gesture(const GestureInfo& info);

    Control* focused() const { return focused_; }
    void setFocused(Control* control);
    Control* hovered() const { return hovered_; }
    Control* captured() const { return captured_; }
    // Forgets every pointer into the subtree (it is deleted or moves elsewhere).
    void forgetSubtree(const Control* control);
    // The first control named `name` in depth-first order; each name is looked up once until
    // the tree or the order of its children changes.
    Control* findNamed(std::string_view name) const;
    // Drops the remembered lookups (a control came, went or moved).
    void dropNames() const;

    // Moves every child of `other` onto `parent` (a control of this or any form), the first
    // child each time, until `other` has none.
    static void embedForm(Control* parent, Form* other);

    void paint(Canvas& canvas) override;

private:
    void setHovered(Control* c);
    bool shown_ = false;
    Control* focused_ = nullptr;
    Control* hovered_ = nullptr;
    Control* captured_ = nullptr;
    MouseButton capturedButton_ = MouseButton::Left;
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    mutable std::mutex namesMutex_;
    mutable std::unordered_map<std::string, Control*, NameHash, std::equal_to<>> names_;
};

}  // namespace ui
