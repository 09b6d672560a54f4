/*
 * Checks the dark style's looks on the main window: hover handlers swapping a control's style
 * lookup between a family name and its _Hover variant, pill radii taken from button height, the
 * active tab's frame, grid cell colours and stretching, and the editor list font size. Each test
 * makes Dark.style the current style book before the fixture sets up the form, and clears it after
 * teardown. As a result, every lookup resolves against that book. Most tests run a table of cases
 * in a loop under SCOPED_TRACE, so a failure names its case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mainform/shell/Resources.h"
#include "tests/mainform/shell/PagesFixture.h"
#include "ui/Style.h"

namespace {

class LooksTest : public PagesFixture {
protected:
    // The book is made current before PagesFixture::SetUp, so the form the fixture sets up and
    // lays out already finds the dark styles.
    void SetUp() override {
        ui::StyleBook::setCurrent(ui::StyleBook::loadFile(mainform::resourcesDir() + "/styles/Dark.style"));
        PagesFixture::SetUp();
    }
    // Teardown runs in reverse order: the form goes first while its style book is still current,
    // and only then is the book cleared.
    void TearDown() override {
        PagesFixture::TearDown();
        ui::StyleBook::setCurrent(nullptr);
    }
};

TEST_F(LooksTest, HoverStylesOfTheButtonFamilies) {
    using Handler = void (TPedalzonF::*)(ui::Control*);
    // These are local controls, not looked up in the form. Each case sets its own start lookup, so
    // one control can serve several cases.
    ui::CornerButton corner("corner");
    ui::PackButton pack("pack");
    ui::Label label("label");
    // Each case sets a lookup, runs the handlers in order with the control as sender, and expects
    // the final lookup. Entering twice must not stack a second _Hover. Leaving without hover
    // changes nothing. The label must keep its lookup through two enter handlers.
    const struct {
        const char* what;
        ui::Control* button;
        const char* start;
        std::vector<Handler> steps;
        const char* expected;
    } cases[] = {
        {"own style, entered twice",
         &corner,
         "ButtonCStyle_Black",
         {&TPedalzonF::btCornerMouseEnter, &TPedalzonF::btCornerMouseEnter},
         "ButtonCStyle_Black_Hover"},
        {"own style, entered and left",
         &corner,
         "ButtonCStyle_Black",
         {&TPedalzonF::btCornerMouseEnter, &TPedalzonF::btCornerMouseLeave},
         "ButtonCStyle_Black"},
        {"own style, left without hover",
         &corner,
         "ButtonCStyle_Black",
         {&TPedalzonF::btCornerMouseLeave},
         "ButtonCStyle_Black"},
        {"pack button of the outline pink family",
         &pack,
         "ButtonCStyle_OutlinePink",
         {&TPedalzonF::btOutlinePinkMouseEnter},
         "ButtonCStyle_OutlinePink_Hover"},
        {"pack button of the outline pink family left",
         &pack,
         "ButtonCStyle_OutlinePink_Hover",
         {&TPedalzonF::btOutlinePinkMouseLeave},
         "ButtonCStyle_OutlinePink"},
        {"yellow",
         &corner,
         "ButtonCStyle_Yellow",
         {&TPedalzonF::btYellowMouseEnter},
         "ButtonCStyle_Yellow_Hover"},
        {"lila", &corner, "ButtonCStyle_Lila_Hover", {&TPedalzonF::btLilaMouseLeave}, "ButtonCStyle_Lila"},
        {"grey", &pack, "ButtonCStyle_Grey", {&TPedalzonF::btGreyMouseEnter}, "ButtonCStyle_Grey_Hover"},
        {"pink", &corner, "ButtonCStyle_Pink_Hover", {&TPedalzonF::btPinkMouseLeave}, "ButtonCStyle_Pink"},
        {"a label is left alone",
         &label,
         "labelstyle",
         {&TPedalzonF::btPinkMouseEnter, &TPedalzonF::btCornerMouseEnter},
         "labelstyle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.button->setStyleLookup(c.start);
        // Handlers are member pointers on the form, so they are called through form.get() with the
        // control passed as sender.
        for (Handler h : c.steps) (form.get()->*h)(c.button);
        EXPECT_EQ(c.button->styleLookup(), c.expected);
    }
}

TEST_F(LooksTest, WindowButtonsGetTheirFamilysHoverOnMouseOver) {
    const struct {
        const char* button;
        const char* hover;
        const char* normal;
    } cases[] = {
        {"btExercisesAll", "ButtonCStyle_Pink_Hover", "ButtonCStyle_Pink"},
        {"btExercises45min", "ButtonCStyle_Lila_Hover", "ButtonCStyle_Lila"},
        {"btWizardOpenMy", "ButtonCStyle_OutlinePink_Hover", "ButtonCStyle_OutlinePink"},
        {"btQuestionYes", "ButtonCStyle_Pink_Hover", "ButtonCStyle_Pink"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Here no handler is called directly: each named window button's own onMouseEnter and
        // onMouseLeave must switch it to its family's hover lookup and back.
        auto& b = control<ui::Control>(c.button);
        b.onMouseEnter(&b);
        EXPECT_EQ(b.styleLookup(), c.hover);
        b.onMouseLeave(&b);
        EXPECT_EQ(b.styleLookup(), c.normal);
    }
}

TEST_F(LooksTest, RoundButtonsArePills) {
    const struct {
        const char* button;
        float height;
        float radius;
    } cases[] = {{"btQuestionYes", 40, 20}, {"btQuestionNo", 33, 16.5f}, {"btQuestionOK", 50, 25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        auto& b = control<ui::Control>(c.button);
        // Only the height changes. applyStyleLookup must then set both corner radii to half the
        // height, for example 33 gives 16.5.
        b.setSize(b.width, c.height);
        b.applyStyleLookup();
        const ui::StyleElement* background = b.findStyleResource("background");
        ASSERT_NE(background, nullptr);
        EXPECT_FLOAT_EQ(background->xRadius, c.radius);
        EXPECT_FLOAT_EQ(background->yRadius, c.radius);
    }
    // A control that is no button keeps its style.
    ui::Rectangle shape("shape");
    shape.setStyleLookup("ButtonCStyle_Pink");
    // The expected radius is read from the style book's own ButtonCStyle_Pink background, so the
    // check holds whatever radius that style defines.
    form->roundButtonApplyLookup(&shape);
    EXPECT_FLOAT_EQ(shape.findStyleResource("background")->xRadius,
                    ui::StyleBook::current()->find("ButtonCStyle_Pink")->find("background")->xRadius);
}

TEST_F(LooksTest, ActiveTabHasThePinkFrameAfterATabChange) {
    form->showTabControl("player;trainings;gpx;browser", "player", false);
    for (const char* next : {"tiTrainings", "tiGPX", "tiPlayer"}) {
        SCOPED_TRACE(next);
        // After each switch all four tabs are checked. Only the active one has stroke colour
        // 0xFFDF2D8E at thickness 2, and the rest have 0xFFC0C0C0 at 1. Ending on tiPlayer shows
        // the first tab regains the frame after losing it.
        form->TabControl->setActiveTab(&tab(next));
        for (const char* name : {"tiPlayer", "tiTrainings", "tiGPX", "tiBrowser"}) {
            const ui::StyleElement* background = tab(name).findStyleResource("background");
            ASSERT_NE(background, nullptr) << name;
            const bool active = std::string(name) == next;
            EXPECT_EQ(background->stroke.color, active ? 0xFFDF2D8Eu : 0xFFC0C0C0u) << name;
            EXPECT_FLOAT_EQ(background->stroke.thickness, active ? 2 : 1) << name;
        }
    }
}

TEST_F(LooksTest, StandardGridCells) {
    auto& grid = control<ui::Grid>("sgDevices");
    grid.setColCount(2);
    grid.setRowCount(5);
    // Row 0 is the header, a gradient from gridHeaderColor1 to gridHeaderColor. Data rows then
    // alternate starting at row 1, so odd rows use the standard colour and even rows the alternate
    // one.
    const struct {
        int row;
        ui::BrushKind kind;
        ui::Color color;
        ui::Color color2;
        ui::Color font;
    } cases[] = {
        {0, ui::BrushKind::Gradient, form->gridHeaderColor1, form->gridHeaderColor,
         form->gridHeaderFontColor},
        {1, ui::BrushKind::Solid, form->gridStandardColor, form->gridStandardColor, form->gridFontColor},
        {2, ui::BrushKind::Solid, form->gridAlternateColor, form->gridAlternateColor, form->gridFontColor},
        {3, ui::BrushKind::Solid, form->gridStandardColor, form->gridStandardColor, form->gridFontColor},
        {4, ui::BrushKind::Solid, form->gridAlternateColor, form->gridAlternateColor, form->gridFontColor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const ui::CellLayout l = grid.cellLayout(1, c.row);
        EXPECT_EQ(l.fill.kind, c.kind);
        EXPECT_EQ(l.fill.color, c.color);
        // color2 is compared only for the gradient header row.
        if (c.kind == ui::BrushKind::Gradient) {
            EXPECT_EQ(l.fill.color2, c.color2);
        }
        EXPECT_EQ(l.fontColor, c.font);
        // No cell, header or data, may draw a stroke.
        EXPECT_FLOAT_EQ(l.stroke.thickness, 0);
    }
    // The light scheme's colours come through the same handler.
    form->applyColorScheme(false);
    EXPECT_EQ(grid.cellLayout(0, 1).fill.color, 0xFFFFFFFFu);
    EXPECT_EQ(grid.cellLayout(0, 2).fill.color, 0xFFF0FFF0u);
    EXPECT_EQ(grid.cellLayout(0, 0).fontColor, 0xFFEBEBEBu);
}

TEST_F(LooksTest, PictureCellsAreStretched) {
    auto& grid = control<ui::Grid>("sgProfiles");
    ui::GridCell picture;
    picture.bitmap = std::make_shared<ui::Bitmap>(4, 4);
    ui::GridCell text;
    text.text = "Rider";
    // The form must have installed the handler. Two cells in neighbouring columns of row 1 go
    // through it, and only the one carrying a bitmap may be marked stretched.
    ASSERT_TRUE(grid.onGetCellProperties);
    grid.onGetCellProperties(&grid, 0, 1, picture);
    grid.onGetCellProperties(&grid, 1, 1, text);
    EXPECT_TRUE(picture.controlStretched);
    EXPECT_FALSE(text.controlStretched);
}

TEST_F(LooksTest, EditorListsTakeFontSize16) {
    auto& level = control<ui::ComboBox>("cbEditorLevel");
    level.addItem("Level 1");
    level.addItem("Level 2");
    // The first item is set to 11 beforehand, so the check proves applyStyleLookup overwrites item
    // sizes rather than finding 16 already there.
    level.items[0].fontSize = 11;
    level.applyStyleLookup();
    for (const ui::ListItem& item : level.items) EXPECT_FLOAT_EQ(item.fontSize, 16) << item.text;
}

}  // namespace
