#include <gtest/gtest.h>

#include <string>

#include "QtTestSupport.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"
#include "ui/Style.h"

namespace {

// Share of the caption's text area (its left half, where short captions stand) in that colour.
double captionShare(const ui::Bitmap& shot, const ui::Control& caption, ui::Color colour) {
    const ui::RectF r = caption.absoluteRect();
    return shareNear(shot, static_cast<int>(r.left), static_cast<int>(r.top + r.height() / 4),
                     static_cast<int>(r.left + r.width() / 2), static_cast<int>(r.bottom - r.height() / 4), colour,
                     40);
}

// The side menu unfolded on the start page and folded beside the workout list, in the dark
// and the light style; the pictures stay in the build folder's "screenshots".
TEST(SideMenuShot, UnfoldedAndFoldedInBothStyles) {
    ensureQtApp();
    ui::ImageBook::shared().loadFolder(mainform::resourcesDir() + "/images");
    TPedalzonF form;
    form.FormActivate();
    TMyMenuItemList& menu = *form.sideMenu();
    const struct {
        bool dark;
        ui::Color selected;
        ui::Color other;
    } styles[] = {{true, 0xFFFFFFFF, 0xFF9B9B9B}, {false, 0xFF0094FF, 0xFF000000}};
    for (const auto& s : styles) {
        const std::string style = s.dark ? "dark" : "light";
        SCOPED_TRACE(style);
        form.applyColorScheme(s.dark);
        form.findChild("menuHome")->click();
        ASSERT_TRUE(form.pWizard->visible);
        ASSERT_FALSE(menu.folded);
        const ui::Bitmap unfolded = ui::qt::renderControl(form);
        keepShot(unfolded, "side-menu-unfolded-" + style + ".png");
        const ui::Control& home = *form.findChild("menuHomeLabel");
        const ui::Control& workouts = *form.findChild("menuWorkoutsLabel");
        // Home in the selected colour, the others in theirs (edges blend into the row).
        EXPECT_GT(captionShare(unfolded, home, s.selected), 0.01);
        EXPECT_GT(captionShare(unfolded, workouts, s.other), 0.01);
        EXPECT_EQ(captionShare(unfolded, workouts, s.selected), 0.0);
        // The big logo stands in the top row, inside the menu.
        const ui::RectF logo = form.findChild("menuLogoBigImage")->absoluteRect();
        const ui::RectF panel = form.pMenu->absoluteRect();
        EXPECT_TRUE(form.findChild("menuLogoBig")->isVisibleEffective());
        EXPECT_GE(logo.left, panel.left);
        EXPECT_LE(logo.right, panel.right);
        EXPECT_LE(logo.bottom, home.absoluteRect().top);

        form.findChild("menuWorkouts")->click();
        ASSERT_TRUE(form.pWorkouts->visible);
        const ui::Bitmap folded = ui::qt::renderControl(form);
        keepShot(folded, "side-menu-folded-" + style + ".png");
        EXPECT_TRUE(menu.folded);
        EXPECT_FALSE(home.isVisibleEffective());
        EXPECT_TRUE(form.findChild("menuHomeImage")->isVisibleEffective());
        EXPECT_TRUE(form.findChild("menuLogoSmall")->isVisibleEffective());
        // The icons stand inside the folded menu, the workout list beside it.
        const ui::RectF icon = form.findChild("menuWorkoutsImage")->absoluteRect();
        const ui::RectF narrow = form.pMenu->absoluteRect();
        EXPECT_GE(icon.left, narrow.left);
        EXPECT_LE(icon.right, narrow.right);
        EXPECT_GE(form.pWorkouts->absoluteRect().left, narrow.right - 0.5);
    }
}

}  // namespace
