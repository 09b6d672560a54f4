#pragma once
// The side menu of the main window: its items (pages, actions, toggles, a separator), the
// selection, folding to icons, and the rows drawn on the menu panel. Each row is an icon
// and a caption; a click runs the item's command in the main window. UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "ui/Control.h"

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
    // Name of the icon: prefix + state + "Dark" or "Light"; empty for the separator.
    std::string getBitmapName(bool darkMode, bool onHover, bool fullscreenOverlay) const;
    ui::Color getFontColor(bool darkMode) const;
    static ui::Color getHoverFontColor(bool darkMode);
};

class TMyMenuItemList {
public:
    // Width of the folded menu (icons only).
    static constexpr float kFoldWidth = 60;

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
    bool fullscreenOverlay = false;
    bool phoneMode;
    float panelHeight = 0;
    float panelHeightSmall = 0;
    float panelWidth = 100;  // unfolded width
    float fontSize = 14;
    float startY = 0;

    // ---- Building and layout
    // Makes the rows of all items on the menu panel (once) and lays them out.
    void paintMenu(float startY);
    // Lays the rows out for the panel size, the fold state and the items' visibility; the
    // caption font shrinks until every caption fits.
    void resizeMenu();
    void foldMenu();
    void unfoldMenu();
    float getFoldWidth() const { return kFoldWidth; }
    float getUnfoldWidth() const { return panelWidth; }
    float getCurrentWidth() const { return folded ? kFoldWidth : panelWidth; }
    // The row of the Split item, or none.
    ui::Control* getSwitchItem();
    bool isFullScreen();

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
    void setDarkMode(bool isDarkMode);
    void setFullscreenOverlay(bool value);
    // Leaves full screen and sets the Fullscreen item off.
    void resetFullScreen();

    // ---- Clicks
    // As a click on the item with that id; with doAction false only the menu's own state
    // changes (selection, toggle, split, activePanel).
    void menuItemClickForTransId(int transId, bool doAction);
    void menuItemClickForIndex(int index, bool doAction);

private:
    void restyle(TMyMenuItem& item, bool onHover = false);
    void refresh(TMyMenuItem& item);
    void selectPage(int transId);
    bool showItem(int transId, bool setVisible);
    bool hideItem(int transId, bool clearVisible);
    void runCommand(TMyMenuItem& item);
    void backToAction(bool editor);

    std::vector<std::unique_ptr<TMyMenuItem>> items_;
    bool painted_ = false;

public:
    // ---- The side menu's clock (read by the ride display tick)
    bool showTime = false;
    int timeMinutes = -1;
};
