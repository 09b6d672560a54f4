// Split view: the window shrinks to the riding panel and grows back to the pages.

#include <string>

#include "core/MyLog.h"
#include "mainform/layout/LayoutSupport.h"
#include "mainform/shell/MyMenuItemList.h"
#include "mainform/shell/PedalzonF.h"
#include "ui/App.h"

using namespace mainform::layout;

namespace {

// Rounds half to even, so window coordinates become whole numbers.
int rounded(double value) { return core::roundHalfEven(value); }

}  // namespace

// Toggles the split view. When maximized, the riding panel is moved onto the layout, the tab
// control is hidden and the window shrinks by the tab control's scaled height. Otherwise the
// window grows back by that height, the saved page is shown again and the saved position or full
// screen is restored. Each resize of its own runs with skipFormResize raised and lowered right
// after.
void TPedalzonF::btDisplayViewClick(ui::Control* sender) {
    const float scale = layout->scaleX;
    const ui::Control* quick = findChild("pQuick");
    // Counted in both directions, so the quick panel's space is removed and given back together
    // with the tab control.
    const float quickPart = quick && quick->visible ? quick->height + 2 : 0;
    // When set, shrinking moves the window's top down by the removed height, and growing returns
    // to the position saved before the split.
    const bool toDown = configList.getBooleanValue("SplitToDown", false);
    ui::Control* hideButton = findChild("btHideExercise");

    if (maximized) {
        mlog::info("Hide TabControl");
        maximized = false;
        // splitHeight stays -1 while switching and takes the new client height at the end of the
        // hide path.
        splitHeight = -1;
        // Reopened by showPanel when the tab control is shown again.
        lastPanel = TabControl->activeTab();
        if (inCompressedView) {
            selectTab(findChildAs<ui::TabItem>("tiTrainings"));
            tiCompressedViewUnclick(nullptr);
        }
        float panelHeight = 0;
        // The riding panel moves to the layout only once. Its height counts only then, and it is
        // kept out of the height removed.
        if (pExerciseParent != "LAYOUT") {
            pExercise->setParent(layout);
            pExerciseParent = "LAYOUT";
            pExercise->setPosition(menuFoldWidth(), pExercise->y);
            mlog::info("pExercise.parent=layout³ (" + num(pExercise->x) + ")");
            panelHeight = pExercise->height;
        }
        const float oldHeight = clientHeight();
        // Read back when the window grows again, both in SplitToDown and in the non-full-screen
        // path.
        oldTopBfSplit = rounded(top);
        oldLeftBfSplit = rounded(left);
        showExercise(sender);

        skipFormResize = true;
        // Example: old height 1000, tab control 700, panel 200, no quick panel and scale 1 give
        // 1000 - 500 = 500.
        const float newHeight =
            oldHeight - static_cast<float>(rounded((TabControl->height - panelHeight + quickPart) * scale));
        setClientSize(clientWidth(), newHeight);
        skipFormResize = false;

        const float displayScale = ui::App::instance().display(currentDisplay).scale;
        if (toDown)
            mlog::info("Old height: " + num(oldHeight) + " vs new height: " + num(newHeight) + " and old posY " +
                       num(top) + " vs diff " + num(oldHeight - newHeight) + "/" + num(displayScale) + " " +
                       num(osMenuHeight));
        else
            mlog::info("Old height: " + num(oldHeight) + " vs new height: " + num(newHeight) + " " + num(osMenuHeight));

        hidePanel(nullptr);
        if (TMyMenuItemList* menu = sideMenu()) menu->resizeMenu();
        if (hideButton) hideButton->visible = false;

        if (toDown) {
            const float delta = oldHeight - newHeight;
            // Outside full screen the difference is scaled by the display, and the OS menu height
            // is taken off. Example: delta 500, scale 2 and menu 25 move the top by 975.
            const int shift = windowState == ui::WindowState::FullScreen ? rounded(delta) : rounded(delta * displayScale);
            skipFormResize = true;
            setWindowBounds(left, top + static_cast<float>(shift - rounded(osMenuHeight)), clientWidth(),
                            clientHeight());
            skipFormResize = false;
            mlog::info("Xheight: " + num(top));
        }
        splitHeight = rounded(clientHeight());
    } else {
        mlog::info("Show TabControl");
        maximized = true;
        splitHeight = -1;
        skipFormResize = true;
        // Growing adds the tab control's full height without subtracting the panel.
        setClientSize(clientWidth(),
                      clientHeight() + static_cast<float>(rounded((TabControl->height + quickPart) * scale)));
        skipFormResize = false;

        showPanel(lastPanel);
        if (TMyMenuItemList* menu = sideMenu()) menu->resizeMenu();
        if (hideButton) hideButton->visible = false;
        if (toDown) {
            skipFormResize = true;
            setWindowBounds(static_cast<float>(oldLeftBfSplit), static_cast<float>(oldTopBfSplit), clientWidth(),
                            clientHeight());
            skipFormResize = false;
        }
        // Full screen leaves its state first, clears osMenuHeight and maximizes with a sizeable
        // border. The flags make the tick go full screen again.
        if (configList.getBooleanValue("FullScreen", false)) {
            // The ride display tick enters full screen again and re-reads the display.
            if (windowState == ui::WindowState::FullScreen) setWindowState(ui::WindowState::Normal);
            osMenuHeight = 0;
            borderStyle = ui::BorderStyle::Sizeable;
            setWindowState(ui::WindowState::Maximized);
            doShowFullScreenInit = true;
            doShowFullScreen = true;
        } else {
            setWindowState(ui::WindowState::Maximized);
            skipFormResize = true;
            setWindowBounds(static_cast<float>(oldLeftBfSplit), static_cast<float>(oldTopBfSplit), clientWidth(),
                            clientHeight());
            skipFormResize = false;
            // Without full screen the resize handler is called directly once the bounds are
            // restored.
            handleFormResize(nullptr, false);
        }
    }
    // Reapplied on both paths, since the client height changed.
    setQuestionMemoHeight(questionDlgHasFullSize, false);
}
