#pragma once
// The main window laid out at 1280 x 800 with its side menu, the English texts (an empty
// translation table) and helpers to read the menu's rows.

#include <string>

#include "core/MyTranslate.h"
#include "mainform/shell/MyMenuItemList.h"
#include "tests/mainform/shell/PagesFixture.h"

class SideMenuFixture : public PagesFixture {
protected:
    void SetUp() override {
        translation::init(ridesFolder.dir() + "none.lang.EN");
        PagesFixture::SetUp();
        // The dark scheme, as the window's styles set it at the start.
        menu().setDarkMode(true);
        // The start page's layout centres the logo on its code field; the menu alone starts at
        // the top.
        menu().startY = 0;
    }
    void TearDown() override {
        PagesFixture::TearDown();
        translation::init(ridesFolder.dir() + "none.lang.EN");
    }

    TMyMenuItemList& menu() { return *form->sideMenu(); }
    TMyMenuItem& item(int transId) { return *menu().findItem(transId); }

    // Names of the item rows shown, in order, joined by ",".
    std::string shownRows() {
        std::string out;
        for (int i = 0; i < menu().count(); ++i) {
            const ui::Control* row = menu().item(i).rect;
            if (!row || !row->visible) continue;
            out += (out.empty() ? "" : ",") + row->name;
        }
        return out;
    }

    // Lays the menu out for that unfolded width and height.
    void layOut(float width, float height) {
        menu().panelWidth = width;
        menu().panelHeight = height;
        menu().resizeMenu();
    }
};
