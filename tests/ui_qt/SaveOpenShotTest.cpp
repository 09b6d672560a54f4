// The save/open panel painted offscreen at 1280 x 800: the Save Result prompt after a ride
// and the Open Training list.

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <string>

#include "QtTestSupport.h"
#include "mainform/history/RideStorage.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"
#include "tests/support/TestSupport.h"
#include "ui/Style.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtCanvas.h"

namespace {

// Comparisons are strict: rectangles that only share an edge, such as a.right == b.left, do not
// overlap.
bool overlaps(const ui::RectF& a, const ui::RectF& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The controls of the panel stand inside it and apart from each other.
void expectTidyPanel(TPedalzonF& form) {
    // Only visible controls are checked, each against every earlier one, so each pair is compared
    // once; the panel's top edge is not checked.
    const ui::RectF panel = form.findChild("pSaveOpen")->absoluteRect();
    std::vector<std::pair<std::string, ui::RectF>> shown;
    for (const char* name : {"cbSaveOpenDrives", "lSaveOpenDir", "lSaveOpenInfo", "eSaveOpenFilename", "btSaveOpenOK",
                             "btSaveOpenCancel", "sgSaveOpen"}) {
        const ui::Control* c = form.findChild(name);
        // A missing control ends the helper at once, skipping the remaining controls.
        ASSERT_NE(c, nullptr) << name;
        if (!c->visible) continue;
        const ui::RectF r = c->absoluteRect();
        EXPECT_GE(r.left, panel.left) << name;
        EXPECT_LE(r.right, panel.right) << name;
        EXPECT_LE(r.bottom, panel.bottom) << name;
        for (const auto& [other, o] : shown) EXPECT_FALSE(overlaps(r, o)) << name << " over " << other;
        shown.emplace_back(name, r);
    }
    // The texts fit their controls.
    for (const char* name : {"lSaveOpenInfo", "lSaveOpenDir", "btSaveOpenOK", "btSaveOpenCancel"}) {
        const auto* t = form.findChildAs<ui::TextControl>(name);
        EXPECT_LE(t->textSize().width, t->width) << name << ": " << t->text;
    }
}

// Two ride files and a subfolder are written to a temporary Rides folder, and the
// trainings-directory edit is pointed at it before the panel is shown.
TEST(SaveOpenShot, SaveResultPromptAndOpenTrainingList) {
    ensureQtApp();
    ui::ImageBook::shared().loadFolder(mainform::resourcesDir() + "/images");
    testsupport::TempDir tmp("pedalzon-saveopen");
    const std::string rides = tmp.dir() + "Rides/";
    std::filesystem::create_directories(rides + "Winter");
    for (const char* f : {"Anna_20250301_0730_Threshold_Training.pdzt", "Anna_20250305_1800_Sweet_Spot_Training.pdzt"})
        std::ofstream(rides + f) << "x";
    TPedalzonF form;
    form.FormActivate();
    form.appPathRef = tmp.dir();
    form.findChildAs<ui::Edit>("eConfigMyTrainingsDirectory")->text = rides;
    RideStorage& storage = *form.rideHistory.storage;
    // Only one drive, "/", is offered to the drive list.
    storage.listDrives = [] { return std::vector<std::string>{"/"}; };
    // The grid is filled only when a fill request is pending; exchange clears the flag, so a
    // second call without a new request does nothing.
    auto list = [&form] {
        if (form.rideDisplay.processDisplaySaveOpenGrid.exchange(false))
            form.rideHistory.doDisplaySaveOpenGrid(form.rideDisplay.saveOpenGridSelection);
    };

    form.rideHistory.ShowSaveOpen(TSaveOpenMode::SAVEFILE, "Save Training for Anna", rides,
                                  "Anna_20250312_1804_Sweet_Spot_Training.pdzt", "*.pdzt", 7, 7);
    // Opening the panel only raises the fill request; list() performs it before the picture is
    // taken.
    list();
    const ui::Bitmap save = ui::qt::renderControl(form);
    keepShot(save, "save-result.png");
    ASSERT_TRUE(form.findChild("pSaveOpen")->visible);
    expectTidyPanel(form);
    const ui::RectF grid = form.findChild("sgSaveOpen")->absoluteRect();
    // The link column in its colour, the rows below the header painted.
    EXPECT_GT(shareNear(save, static_cast<int>(grid.right) - 130, static_cast<int>(grid.top),
                        static_cast<int>(grid.right), static_cast<int>(grid.top) + 100, 0xFFDF2D8E, 40),
              0.005);
    EXPECT_GT(shareNear(save, static_cast<int>(grid.left), static_cast<int>(grid.top) + 30,
                        static_cast<int>(grid.left) + 400, static_cast<int>(grid.top) + 100, 0xFFFFFFFF, 80),
              0.005);

    // OK closes the panel; the Open Training button then reopens it, and the layout must again be
    // tidy.
    form.rideHistory.btSaveOpenOKClick(nullptr);
    ASSERT_FALSE(form.findChild("pSaveOpen")->visible);
    storage.btTrainingsOpenClick(nullptr);
    list();
    const ui::Bitmap open = ui::qt::renderControl(form);
    keepShot(open, "open-training.png");
    expectTidyPanel(form);
    EXPECT_EQ(form.findChildAs<ui::Grid>("sgSaveOpen")->cellText(1, 0), "Duration (2)");
}

}  // namespace
