#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <string>

#include "QtTestSupport.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"
#include "ui/Style.h"
#include "ui/qt/QtCanvas.h"

namespace {

// Saves a picture of the window when PEDALZON_STYLE_SHOTS names a folder.
void keep(const ui::Bitmap& shot, const std::string& name) {
    if (const char* dir = std::getenv("PEDALZON_STYLE_SHOTS"))
        ui::qt::wrapBitmap(shot).save(QString(dir) + "/" + name.c_str());
}

}  // namespace

TEST(StyleLook, EveryNamedImageDecodes) {
    ensureQtApp();
    ui::ImageBook book;
    const std::size_t loaded = book.loadFolder(mainform::resourcesDir() + "/images");
    ASSERT_GT(loaded, 0u);
    for (const std::string& name : book.names()) {
        const ui::BitmapPtr b = book.find(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_FALSE(b->isEmpty()) << name;
        // Something is drawn: not every pixel is transparent.
        bool drawn = false;
        for (int y = 0; y < b->height() && !drawn; ++y)
            for (int x = 0; x < b->width() && !drawn; ++x) drawn = ui::alphaOf(b->pixel(x, y)) > 0;
        EXPECT_TRUE(drawn) << name;
    }
}

TEST(StyleLook, StartPageAndSideMenuInTheDarkAndTheLightStyle) {
    ensureQtApp();
    ui::ImageBook::shared().loadFolder(mainform::resourcesDir() + "/images");
    TPedalzonF form;
    form.FormActivate();  // the first activation applies the setting's style: "Dark" by default
    ASSERT_EQ(form.getUsedStyle(), "Dark");
    ui::Bitmap dark = ui::qt::renderControl(form);
    keep(dark, "start-dark.png");
    ASSERT_EQ(dark.width(), 1280);
    // An empty spot of the start page, the side menu's empty rows between its entries.
    EXPECT_EQ(dark.pixel(700, 640), 0xFF272727u);
    EXPECT_EQ(dark.pixel(80, 500), 0xFF272727u);
    // The greeting.
    const ui::RectF hello = form.findChild("lWizardHelloActiveRider")->absoluteRect();
    EXPECT_GT(shareNear(dark, int(hello.left), int(hello.top), int(hello.right), int(hello.bottom), 0xFFFFFFFF, 50),
              0.005);  // the text spans a small part of the page-wide label
    // The caption of an entry not selected.
    const ui::RectF darkEntry = form.findChild("menuWorkoutsLabel")->absoluteRect();
    EXPECT_GT(shareNear(dark, int(darkEntry.left), int(darkEntry.top), int(darkEntry.right), int(darkEntry.bottom),
                        0xFF9B9B9B, 40),
              0.005);

    // The user picks the light style on the settings page.
    auto* styles = dynamic_cast<ui::ComboBox*>(form.findChild("cbConfigStyles"));
    ASSERT_NE(styles, nullptr);
    const int light = styles->indexOf("Light");
    ASSERT_GE(light, 0);
    styles->setItemIndex(light);
    ui::Bitmap bright = ui::qt::renderControl(form);
    keep(bright, "start-light.png");
    EXPECT_EQ(dynamic_cast<ui::Shape*>(form.findChild("pWizard"))->fill.color, 0xFFE0E0E0u);
    EXPECT_EQ(bright.pixel(700, 640), 0xFFE0E0E0u);
    EXPECT_EQ(bright.pixel(80, 500), 0xFFE0E0E0u);
    EXPECT_GT(shareNear(bright, int(hello.left), int(hello.top), int(hello.right), int(hello.bottom), 0xFFFFFFFF, 50),
              0.005);  // the text spans a small part of the page-wide label
    // The caption's label spans the row; its text covers a small part of it.
    const ui::RectF entry = form.findChild("menuWorkoutsLabel")->absoluteRect();
    EXPECT_GT(shareNear(bright, int(entry.left), int(entry.top), int(entry.right), int(entry.bottom), 0xFF000000, 40),
              0.005);
    // The start page's texts turn dark on the light page.
    EXPECT_NE(dynamic_cast<ui::TextControl*>(form.findChild("lWizardExercises"))->text.find("#000000"),
              std::string::npos);
    const ui::RectF exercises = form.findChild("lWizardExercises")->absoluteRect();
    EXPECT_GT(shareNear(bright, int(exercises.left), int(exercises.top), int(exercises.right), int(exercises.bottom),
                        0xFF000000, 60),
              0.01);
}
