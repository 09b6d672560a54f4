#pragma once
// The side menu of the main window: a top row with the logo (or the way back to the riding
// screen or the editor), an optional clock, and one row per item (pages, actions, toggles,
// a separator) with an icon and a caption. It folds to icons only and shrinks to the Split
// or Fullscreen row in split mode and full screen. A click runs the item's command in the
// main window. UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "ui/Bitmap.h"
#include "ui/Control.h"

namespace ui {
class ImageBook;
}

class TPedalzonF;

class TMyMenuItem {
public:
    // Kinds of `selectable`.
    static constexpr int kSeparator = -1;
    static constexpr int kAction = 0;
    static constexpr int kPage = 1;
    static constexpr int kToggle = 2;

    TMyMenuItem(int transId, int selectable, std::string defaultCaption, std::string bitmapPrefix,
                bool visible, bool hide, bool enabled, bool selected);

    int transId;  // also the translation id of the caption; 0 for the separator
    int selectable;
    std::string defaultCaption;
    std::string bitmapPrefix;
    bool visible;   // the item has a row in the menu
    bool hide;      // the row stays, its icon and caption are not shown
    bool enabled;   // clicks are ignored while false
    bool selected;  // page: the current page; toggle: on

    // The row and its parts, made by paintMenu (owned by the menu panel).
    ui::Rectangle* rect = nullptr;
    ui::Label* labelT = nullptr;
    ui::Image* image = nullptr;

    std::string getText(bool phoneMode) const;
    // Text id + 100 (+ 101 for a toggle that is on); empty outside 8100 to 8121. The zoom
    // items end with the zoom in per cent.
    std::string getHint(int zoomPercent) const;
    // Name of the icon: prefix + state + "Dark" or "Light"; empty for the separator.
    std::string getBitmapName(bool darkMode, bool onHover, bool fullscreenOverlay) const;
    // The icon from the book; none when the book does not hold the name.
    ui::BitmapPtr getBitmap(const ui::ImageBook* book, bool darkMode, bool onHover, bool fullscreenOverlay) const;
    ui::Color getFontColor(bool darkMode) const;
    static ui::Color getHoverFontColor(bool darkMode);
};

class TMyMenuItemList {
public:
    // Width to height of the big logo.
    static constexpr float kLogoRatio = 3.8333f;

    TMyMenuItemList(TPedalzonF& mainForm, ui::Panel* parentElement, int selectedItem, bool folded,
                    bool splitted, bool isPhoneMode);
    ~TMyMenuItemList();
    TMyMenuItemList(const TMyMenuItemList&) = delete;
    TMyMenuItemList& operator=(const TMyMenuItemList&) = delete;

    void add(TMyMenuItem item);
    int count() const { return static_cast<int>(items_.size()); }
    TMyMenuItem& item(int index) { return *items_.at(static_cast<std::size_t>(index)); }
    // The first item with that id, or none.
    TMyMenuItem* findItem(int transId);
    int indexOf(int transId) const;

    // ---- Fields the window reads and writes
    TPedalzonF& mainForm;
    ui::Panel* parentElement;
    // The page last shown through the menu or the window's showPanel (may be none).
    ui::Control* activePanel = nullptr;
    int selectedItem;
    bool folded;
    bool splitted;
    bool fullscreen = false;
    // The menu lies over the full-screen video: icons take their overlay names.
    bool fullscreenOverlay = false;
    bool phoneMode;
    // Fill of the logo rows and item rows (the start page's fill in the style in use).
    ui::Color menuColor = 0;
    // The layout zoom in per cent, shown in the zoom items' hints.
    int zoomPercent = 100;
    float panelHeight = 0;
    // Height of the panel in split mode and full screen.
    float panelHeightSmall = 0;
    float panelWidth = 100;  // unfolded width
    float fontSize = 14;
    float startY = 0;
    // Edge of the square icons and the folded width, from the last layout pass.
    float bitmapWidth = 0;
    float foldWidth = 0;
    bool showTime = false;
    int timeMinutes = -1;

    // ---- Controls made by paintMenu (owned by the menu panel)
    ui::Rectangle* logoRectSmall = nullptr;
    ui::Rectangle* logoRectBig = nullptr;
    ui::Image* logoImageSmall = nullptr;
    ui::Image* logoImageBig = nullptr;
    ui::Label* labelTime = nullptr;

    // The window's container of menu icons and logos.
    const ui::ImageBook* menuBitmapContainer() const;

    // ---- Building and layout
    // Makes the logo rows, the clock and the rows of all items on the menu panel (once).
    void paintMenu(float startY);
    // Lays the rows out for the panel size, the fold, split and full-screen states and the
    // items' visibility; the caption font shrinks until the widest caption fits.
    void resizeMenu();
    void foldMenu();
    void unfoldMenu();
    // The unfolded width and the height the window gives the menu, with the icon edge and
    // the folded width that follow from them (the controls wait for resizeMenu).
    void setPanelSize(float width, float height);
    // index < 0 toggles the fold; otherwise the item at index is toggled and the fold follows it.
    void workFold(int index);
    // Toggles the Split item at index and with it split mode (which folds the menu).
    void workSplit(int index);
    // Stretches the row of the item so that its bottom reaches `height`.
    void sizeMenuItem(int transId, float height);
    float getFoldWidth() const { return foldWidth; }
    float getUnfoldWidth() const { return panelWidth; }
    float getCurrentWidth() const { return folded ? foldWidth : panelWidth; }
    // The top row plus every item from position 2 on that has a row (hidden ones included).
    int getVisibleItemCount() const;
    // The row of the Split item, or none.
    ui::Control* getSwitchItem();
    bool isFullScreen();
    bool isMicroVisible();

    // ---- Selection and item states
    void unselectAll();
    void selectHome();
    void selectWorkouts();
    void selectProfile();
    void selectSetup();
    // Shows "to editor" (showEdit) or "to training" and removes the other.
    void showAction(bool showEdit);
    void hideAction();
    // Offers the way back to the riding screen when the window has one.
    void checkForShowAction(bool showEditor);
    void showExit(bool doResize);
    void hideExit();
    void showFullscreen();
    void hideFullscreen();
    void showSplit();
    void hideSplit();
    void showSwitch();
    void hideSwitch();
    void showAlarm();
    void hideAlarm();
    void showMicro();
    void hideMicro();
    void showDebug();
    void hideDebug();
    // Captions and hints in the language loaded now.
    void changeLanguage();
    // The clock shows the current hour and minute.
    void updateTime();
    void setDarkMode(bool isDarkMode);
    void setMenuItemColor(ui::Color color);
    void setFullscreenOverlay(bool value);
    // Mouse enter and leave of icons and captions.
    void hoverFontColor(ui::Control* sender);
    void unHoverFontColor(ui::Control* sender);
    // Video full screen on and off, with the Fullscreen item.
    void switchToFullscreen();
    void resetFullScreen();

    // ---- Clicks
    void menuItemClick(ui::Control* sender);
    // As a click on the item with that id; with doAction false only the menu's own state
    // changes (selection, toggle, fold, split, activePanel).
    void menuItemClickForTransId(int transId, bool doAction);
    void menuItemClickForIndex(int index, bool doAction);

private:
    // The icon in its normal or mouse-over look.
    void setIcon(TMyMenuItem& item, bool onHover);
    // Icon and caption colour.
    void restyle(TMyMenuItem& item);
    // Caption text and the hints of caption and icon.
    void refresh(TMyMenuItem& item);
    void selectPage(int transId);
    // Which flags a show or hide operation changes.
    enum class Scope {
        Row,        // visible and hide
        IconShown,  // hide; acts also on a row that is not visible
        Icon,       // hide only
    };
    bool showItem(int transId, Scope scope, bool doRefresh);
    bool hideItem(int transId, Scope scope, bool doRefresh);
    // The item position in the sender's tag string; -1 when there is none.
    int indexOfSender(const ui::Control* sender) const;
    // Shows the named picture of the menu's container (empty when it holds none).
    void setImage(ui::Image& image, const std::string& name);
    // Row top and height, icon edge and folded width for the current sizes and states.
    void computeSizes(float& y0, float& h);
    // Rule of the big logo's size in a row of height h; the clock below the top row.
    void placeBigLogo(float h);
    void placeClock();
    void runCommand(TMyMenuItem& item);
    void backToAction(bool editor);

    std::vector<std::unique_ptr<TMyMenuItem>> items_;
    bool painted_ = false;
};
