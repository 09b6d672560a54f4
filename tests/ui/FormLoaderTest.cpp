/*
 * Tests loading forms from JSON into a control tree, binding named controls to typed members, and
 * the style and image books that controls look up. TSampleF loads its file in the constructor and
 * only then binds, so every bound name must already exist in the loaded tree. The style tests
 * switch the process-wide current StyleBook and check that controls re-apply their lookups. The
 * fixture attaches the UI thread before each test and clears the book after it. The error tests
 * demand that each message starts with the file name and mentions the offending item.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/App.h"
#include "ui/FormLoader.h"
#include "ui/Style.h"
#include "BuildPaths.h"

namespace {

using namespace ui;

const std::string kData = std::string(PEDALZON_TEST_DATA) + "/ui/";
const std::string kStyles = std::string(PEDALZON_TEST_DATA) + "/../../resources/styles/";

// A form class binding its members by name, as the program's forms do.
class TSampleF : public Form {
public:
    explicit TSampleF(const std::string& path) : Form("TSampleF") {
        // Loading must come first: the Binder looks names up in the tree this call builds.
        FormLoader::loadInto(*this, path);
        // Each call returns the binder, so bindings chain. A name that is absent or of the wrong
        // kind throws FormLoadError, as the next-but-one test shows.
        Binder(*this)(layout, "layout")(lTitle, "lTitle")(btOk, "btOk")(cbChoice, "cbChoice")(tcPages, "tcPages")(
            tiSecond, "tiSecond")(btOnSecond, "btOnSecond")(pbStatus, "pbStatus")(sgList, "sgList");
    }
    Layout* layout = nullptr;
    Label* lTitle = nullptr;
    Button* btOk = nullptr;
    ComboBox* cbChoice = nullptr;
    TabControl* tcPages = nullptr;
    TabItem* tiSecond = nullptr;
    Button* btOnSecond = nullptr;
    ProgressRing* pbStatus = nullptr;
    Grid* sgList = nullptr;
};

class FormFiles : public ::testing::Test {
protected:
    void SetUp() override { App::instance().attachUiThread(); }
    void TearDown() override { StyleBook::setCurrent(nullptr); }
};

TEST_F(FormFiles, LoadsTreePropertiesAndBindsMembers) {
    TSampleF f(kData + "SampleForm.json");
    EXPECT_EQ(f.caption, "Sample");
    EXPECT_EQ(f.clientWidth(), 800);
    EXPECT_EQ(f.borderStyle, BorderStyle::None);
    EXPECT_EQ(f.lTitle->parent()->name, "rBackground");
    EXPECT_EQ(f.lTitle->text, "Hello");
    EXPECT_EQ(f.lTitle->textSettings.fontColor, 0xFFFFFFFFu);
    EXPECT_EQ(f.lTitle->effectiveFontColor(), 0xFFFFFFFFu);
    EXPECT_EQ(f.lTitle->textSettings.hAlign, TextAlign::Center);
    EXPECT_FLOAT_EQ(f.layout->scaleX, 2);
    EXPECT_EQ(f.btOk->styleLookup(), "ButtonCStyle_Pink");
    EXPECT_EQ(f.cbChoice->selectedText(), "two");
    EXPECT_EQ(f.tcPages->activeTab(), f.tiSecond);
    EXPECT_FLOAT_EQ(f.pbStatus->thickness, 12);
    EXPECT_FLOAT_EQ(f.pbStatus->fraction(), 0.25f);
    EXPECT_EQ(f.sgList->cellText(1, 0), "Size");
    EXPECT_FLOAT_EQ(f.sgList->columnWidth(0), 200);
    // Geometry of the loaded tree: the layout doubles everything inside it.
    EXPECT_EQ(f.controlAt({610, 510}), f.btOk);
    EXPECT_EQ(f.controlAt({40, 260}), f.btOnSecond);
    EXPECT_EQ(f.controlAt({250, 210}), f.tiSecond);
    EXPECT_EQ(f.controlAt({650, 450}), f.pbStatus);
    EXPECT_EQ(f.controlAt({30, 30})->name, "rBackground");  // labels take no clicks
}

// Both failure paths must throw FormLoadError naming the control. For a kind mismatch the message
// must also give the actual kind, cornerButton.
TEST_F(FormFiles, MissingOrMistypedBindingNamesTheControl) {
    Form f("TSampleF");
    FormLoader::loadInto(f, kData + "SampleForm.json");
    Label* missing = nullptr;
    try {
        Binder binder(f);
        binder(missing, "lNotThere");
        // Reached only if the binder did not throw, which turns a silent success into a failure.
        FAIL() << "no error";
    } catch (const FormLoadError& e) {
        EXPECT_NE(std::string(e.what()).find("lNotThere"), std::string::npos) << e.what();
    }
    try {
        bindControl<Label>(f, "btOk");
        FAIL() << "no error";
    } catch (const FormLoadError& e) {
        EXPECT_NE(std::string(e.what()).find("btOk"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("cornerButton"), std::string::npos) << e.what();
    }
    // A corner button binds as a button.
    EXPECT_NE(bindControl<Button>(f, "btOk"), nullptr);
}

// One malformed form text and a fragment its error message must contain.
struct BadForm {
    const char* json;
    const char* mustMention;
};

TEST_F(FormFiles, BrokenFilesGiveClearErrors) {
    const std::vector<BadForm> cases = {
        {"{ not json", "not a form file"},
        {R"({"name":"F","controls":[{"kind":"label"}]})", "no name"},
        {R"({"name":"F","controls":[{"name":"a","kind":"slider"}]})", "unknown kind 'slider'"},
        {R"({"name":"F","controls":[{"name":"a","kind":"label","parent":"b"}]})", "parent b"},
        {R"({"name":"F","controls":[{"name":"a","kind":"label"},{"name":"a","kind":"edit"}]})", "listed twice"},
        {R"({"name":"F","controls":[{"name":"a","kind":"label","properties":{"colour":"#FF000000"}}]})",
         "unknown property colour"},
        {R"({"name":"F","controls":[{"name":"a","kind":"label","properties":{"fontColor":"red"}}]})", "a: property fontColor"},
        {R"({"name":"F","controls":[{"name":"a","kind":"label","rect":[1,2,3]}]})", "rect"},
        {R"({"name":"F","controls":[{"name":"r","kind":"rectangle","caption":"x"}]})", "no caption"},
    };
    for (const auto& c : cases) {
        // A fresh Form per case, so a half-loaded tree from one case cannot affect the next.
        Form f;
        try {
            // The third argument is the name reported in errors, since no file is read.
            FormLoader::loadIntoFromText(f, c.json, "test.json");
            ADD_FAILURE() << "no error for " << c.json;
        } catch (const FormLoadError& e) {
            const std::string msg = e.what();
            EXPECT_NE(msg.find(c.mustMention), std::string::npos) << msg;
            // rfind starting at position 0 can only match at the start, so this checks that the
            // message begins with the file name.
            EXPECT_EQ(msg.rfind("test.json", 0), 0u) << msg;
        }
    }
    // A missing file fails with the same exception type as malformed contents.
    EXPECT_THROW(FormLoader::load(kData + "NoSuchForm.json"), FormLoadError);
}

// Lookups are exact: changing the case or adding a trailing space finds nothing. Each button
// family must have a _Hover variant, and only the Dark book is flagged dark.
TEST_F(FormFiles, ShippedStyleBooksLookUpByExactName) {
    for (const char* name : {"Dark", "Light"}) {
        auto book = StyleBook::loadFile(kStyles + name + ".style");
        EXPECT_EQ(book->name, name);
        EXPECT_EQ(book->dark, std::string(name) == "Dark");
        for (const char* family : {"ButtonCStyle_Yellow", "ButtonCStyle_Pink", "ButtonCStyle_OutlinePink",
                                   "ButtonCStyle_Lila", "ButtonCStyle_Grey"}) {
            ASSERT_NE(book->find(family), nullptr) << family;
            ASSERT_NE(book->find(std::string(family) + "_Hover"), nullptr) << family;
            EXPECT_NE(book->find(family)->find("background"), nullptr) << family;
        }
        EXPECT_EQ(book->find("buttoncstyle_lila"), nullptr);
        EXPECT_EQ(book->find("ButtonCStyle_Lila "), nullptr);
    }
}

TEST_F(FormFiles, SwitchingTheBookReappliesStylesAndHoverNamesSwitchLooks) {
    auto dark = StyleBook::loadFile(kStyles + "Dark.style");
    auto light = StyleBook::loadFile(kStyles + "Light.style");
    TSampleF f(kData + "SampleForm.json");
    int applied = 0;
    // Runs on every style application, so applied counts how many times the button's style was
    // looked up again.
    f.btOk->onApplyStyleLookup = [&](Control* c) {
        ++applied;
        // A round button's background corners become half its height.
        if (StyleElement* bg = c->findStyleResource("background")) bg->xRadius = bg->yRadius = c->height / 2;
    };
    StyleBook::setCurrent(dark);
    EXPECT_EQ(applied, 1);
    ASSERT_NE(f.btOk->findStyleResource("background"), nullptr);
    EXPECT_FLOAT_EQ(f.btOk->findStyleResource("background")->xRadius, 15);
    // The control works on its own copy of the style: the book's element keeps radius 4.
    EXPECT_EQ(dark->find("ButtonCStyle_Pink")->find("background")->xRadius, 4);  // the book is untouched
    const Color normal = f.btOk->findStyleResource("background")->fill.color;
    // Changing the lookup re-applies at once, which is the second count. The book switch below
    // makes the third.
    f.btOk->setStyleLookup(f.btOk->styleLookup() + "_Hover");
    EXPECT_NE(f.btOk->findStyleResource("background")->fill.color, normal);
    StyleBook::setCurrent(light);
    EXPECT_EQ(applied, 3);
    EXPECT_EQ(f.lTitle->effectiveFontColor(), 0xFFFFFFFFu);  // own colour, set in the file
    Label plain("lPlain");
    // Added after the first book was set, yet it still follows each later switch.
    f.add<Label>("lOther");
    StyleBook::setCurrent(dark);
    EXPECT_EQ(f.findChildAs<Label>("lOther")->effectiveFontColor(), 0xFFFFFFFFu);  // from the dark book
    StyleBook::setCurrent(light);
    EXPECT_EQ(f.findChildAs<Label>("lOther")->effectiveFontColor(), 0xFF000000u);
    // An unknown lookup leaves the control with no applied style instead of throwing.
    f.btOk->setStyleLookup("NoSuchStyle");
    EXPECT_EQ(f.btOk->appliedStyle(), nullptr);
}

TEST_F(FormFiles, BadStyleBookNamesTheProblem) {
    try {
        // A bad colour must be reported with the source name and the dotted path to the value,
        // X.background.fill.
        StyleBook::parse(R"({"styles":{"X":{"background":{"fill":"#GG000000"}}}})", "bad.style");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        const std::string msg = e.what();
        EXPECT_NE(msg.find("bad.style"), std::string::npos) << msg;
        EXPECT_NE(msg.find("X.background.fill"), std::string::npos) << msg;
    }
}

TEST_F(FormFiles, ImageBookIsExactAndFirstWins) {
    ImageBook book;
    auto a = std::make_shared<Bitmap>(1, 1, 0xFF000001);
    auto b = std::make_shared<Bitmap>(1, 1, 0xFF000002);
    book.add("StopA", a);
    // Adding an existing name keeps the first bitmap, so find returns a, not b.
    book.add("StopA", b);
    EXPECT_EQ(book.find("StopA"), a);
    EXPECT_EQ(book.find("stopa"), nullptr);
    EXPECT_EQ(book.find("Stop"), nullptr);
    Image img("iStop");
    img.stateImageBase = "Stop";
    ImageBook::shared().add("StopH", b);
    // The state's letter is appended to stateImageBase, so Hover looks up "StopH" in the shared
    // book.
    img.setImageState(ImageState::Hover);
    EXPECT_EQ(img.bitmap, b);
    // Disabled looks up "StopD", which is absent. The bitmap becomes null, but the name looked up
    // is still recorded.
    img.setImageState(ImageState::Disabled);  // no such image: shows nothing
    EXPECT_EQ(img.bitmap, nullptr);
    EXPECT_EQ(img.bitmapName, "StopD");
}

}  // namespace

// Each of these kinds must take its font colour from the current book while its styled mask covers
// the font colour. Its own fontColor (0xFF123456) is ignored until that bit is cleared.
TEST_F(FormFiles, TextColoursOfListsMemosAndTimeFieldsFollowTheStyle) {
    auto dark = StyleBook::loadFile(kStyles + "Dark.style");
    auto light = StyleBook::loadFile(kStyles + "Light.style");
    Form f("TSampleF");
    auto* combo = f.add<ComboBox>("cbList");
    auto* comboEdit = f.add<ComboEdit>("eList");
    auto* memo = f.add<Memo>("mLines");
    auto* time = f.add<TimeEdit>("teTime");
    auto* date = f.add<DateEdit>("eDate");
    struct Entry {
        Control* control;
        TextSettings* settings;
        unsigned* styled;
    };
    const Entry entries[] = {{combo, &combo->textSettings, &combo->styledSettings},
                             {comboEdit, &comboEdit->textSettings, &comboEdit->styledSettings},
                             {memo, &memo->textSettings, &memo->styledSettings},
                             {time, &time->textSettings, &time->styledSettings},
                             {date, &date->textSettings, &date->styledSettings}};
    for (const auto& e : entries) {
        SCOPED_TRACE(e.control->name);
        e.settings->fontColor = 0xFF123456;
        StyleBook::setCurrent(dark);
        // The dark book gives 0xFFFFFFFF and the light one 0xFF000000, whatever the settings hold.
        EXPECT_EQ(styledFontColor(*e.control, *e.settings, *e.styled), 0xFFFFFFFFu);
        StyleBook::setCurrent(light);
        EXPECT_EQ(styledFontColor(*e.control, *e.settings, *e.styled), 0xFF000000u);
        // A colour set by code is kept whatever the style.
        *e.styled &= ~StyledFontColor;
        EXPECT_EQ(styledFontColor(*e.control, *e.settings, *e.styled), 0xFF123456u);
    }
}
