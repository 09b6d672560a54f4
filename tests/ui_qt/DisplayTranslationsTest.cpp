/*
 * Checks applyDisplayTranslations, which writes translated texts, hints, list items, grid cells
 * and menu items into named controls of a form from a table ordered by step, through a
 * DisplayTranslationContext whose callbacks supply texts and units. idContext echoes each numeric
 * id, so a result shows which entry landed where and what fixed text surrounds it; englishContext
 * returns the English default. Window builds a form holding the controls the assertions read, some
 * pre-filled so that kept counts, selections and untouched items can be checked.
 * eventButtonCaption and the sensor-location callback are tested on their own.
 */
#include <gtest/gtest.h>

#include <any>
#include <set>

#include "mainform/display/DisplayTranslations.h"

using mainform::DisplayTranslationContext;

namespace {

// A small main window with a few controls of each kind the sequence touches.
struct Window {
    ui::Form form{"TPedalzonF"};
    template <class T>
    T* add(const std::string& name) {
        return form.add<T>(name);
    }
    // Lists are pre-filled where the effect on existing items matters: 21 width entries selected
    // at 7, four help entries selected at 2, two download-detail entries, a 5x2 grid so cell (4,0)
    // exists, five filter entries and one popup item so items[0] can be read.
    Window() {
        add<ui::CheckBox>("cbConfigStoreTokens");
        add<ui::Button>("btPlay");
        add<ui::Label>("lWizardHelloActiveRider");
        add<ui::TabItem>("tiExercises");
        add<ui::Label>("lWizardCode");
        add<ui::Button>("btWizardImportERG");
        add<ui::Button>("btWizardStructuredExercises");
        add<ui::CheckBox>("cbConfigLessButtonOnStartPage");
        for (const char* b : {"btExercisesAll", "btExercisesOpenMy", "btExercisesOpenFTP",
                              "btExercisesOpenStruct", "btExercisesOpenGPX", "btExercisesOpenRace"})
            add<ui::Button>(b);
        add<ui::ComboBox>("cbExercisesType");
        add<ui::ComboBox>("cbExercisesMedia");
        auto* width = add<ui::ComboBox>("cbConfigWidthFix");
        for (int i = 0; i < 21; ++i) width->addItem("w" + std::to_string(i));
        width->setItemIndex(7);
        auto* help = add<ui::ComboBox>("btHelpChoose");
        for (int i = 0; i < 4; ++i) help->addItem("h");
        help->setItemIndex(2);
        add<ui::Button>("btHelp");
        auto* details = add<ui::ComboBox>("cbConfigShowDownloadDetails");
        details->addItem("old*");
        details->addItem("5 s");
        auto* grid = add<ui::Grid>("sgGroupSession");
        grid->setColCount(5);
        grid->setRowCount(2);
        auto* filter = add<ui::ComboBox>("btDownloadsUpdateFilter");
        for (int i = 0; i < 5; ++i) filter->addItem("f");
        add<ui::Button>("btDownloadCheckForUpdates");
        auto* popup = add<ui::PopupMenu>("exportTrainingCSVPopup");
        popup->items.push_back(ui::MenuItem{});
        add<ui::Label>("lConnectionsInfo");
        add<ui::Label>("lConnectionsHeight1");
        add<ui::Button>("btWizardEvent");
    }
    template <class T>
    T* get(const std::string& name) {
        // Yields null when no child has the name or the child is of another type.
        return dynamic_cast<T*>(form.findChild(name));
    }
};

DisplayTranslationContext idContext() {
    DisplayTranslationContext ctx;
    // For example, id 1259 with metric set gives "1259m", which grid cell (4,0) shows in id mode.
    ctx.get = [](std::int32_t id, const std::string&) { return std::to_string(id); };
    ctx.getUnit = [](std::int32_t id, bool metric) { return std::to_string(id) + (metric ? "m" : "i"); };
    return ctx;
}

DisplayTranslationContext englishContext() {
    DisplayTranslationContext ctx;
    ctx.get = [](std::int32_t, const std::string& english) { return english; };
    ctx.getUnit = [](std::int32_t, bool metric) { return metric ? std::string("km/h") : std::string("mph"); };
    return ctx;
}

}  // namespace

TEST(DisplayTranslationsTable, EntriesAreOrderedAndComplete) {
    const auto& t = mainform::displayTranslationTable();
    ASSERT_FALSE(t.empty());
    int hints = 0;
    // A set of pairs, so a repeated index for that control counts once; the test needs 52 distinct
    // indexes.
    std::set<std::pair<std::string, int>> itemsOf52;
    // Only adjacent entries are compared, so steps must never decrease along the table; equal
    // steps are allowed.
    for (std::size_t i = 1; i < t.size(); ++i) EXPECT_LE(t[i - 1].step, t[i].step);
    for (const auto& e : t) {
        EXPECT_GT(e.id, 0) << e.control;
        if (e.prop == mainform::TranslationProp::Hint) ++hints;
        if (e.prop == mainform::TranslationProp::Item &&
            std::string(e.control) == "btDownloadExerciseTypeList")
            itemsOf52.insert({e.control, e.index});
        // Texts other than hints always carry an English default.
        if (e.prop != mainform::TranslationProp::Hint &&
            std::string(e.control).rfind("lConnectionsSetup", 0) != 0 && e.id != 1070 && e.id != 1071 &&
            e.id != 1181 && e.id != 1182 && e.id != 1585 && e.id != 2225) {
            EXPECT_STRNE(e.english, "") << e.control << " " << e.id;
        }
    }
    EXPECT_GE(hints, 400);
    EXPECT_EQ(itemsOf52.size(), 52u);
}

// The ids come back with their fixed parts: a leading space, a ", " join, \r\n line breaks, a
// blank line in lConnectionsInfo, a percent suffix on list items and the metric unit mark. The
// width list keeps 21 items and its selection at 7.
TEST(DisplayTranslations, IdModeShowsIdsWithFixedParts) {
    Window w;
    mainform::applyDisplayTranslations(w.form, idContext());
    EXPECT_EQ(w.get<ui::CheckBox>("cbConfigStoreTokens")->text, " 1710");
    EXPECT_EQ(w.get<ui::Button>("btPlay")->hint, "7021");
    EXPECT_EQ(w.get<ui::TabItem>("tiExercises")->text, "1542");
    EXPECT_EQ(w.get<ui::Label>("lWizardHelloActiveRider")->text, "1217, 1218");
    EXPECT_EQ(w.get<ui::Label>("lWizardCode")->text, "1623\r\n1624");
    auto* width = w.get<ui::ComboBox>("cbConfigWidthFix");
    ASSERT_EQ(width->count(), 21);
    EXPECT_EQ(width->items[0].text, "1891 100%");
    EXPECT_EQ(width->items[20].text, "1891 80%");
    EXPECT_EQ(width->itemIndex(), 7);
    EXPECT_EQ(w.get<ui::Grid>("sgGroupSession")->cellText(0, 0), "1019");
    EXPECT_EQ(w.get<ui::Grid>("sgGroupSession")->cellText(4, 0), "1259m");
    EXPECT_EQ(w.get<ui::Label>("lConnectionsHeight1")->text, "1155m");
    EXPECT_EQ(w.get<ui::Label>("lConnectionsInfo")->text, "2113\r\n2114\r\n\r\n2129");
    EXPECT_EQ(w.get<ui::PopupMenu>("exportTrainingCSVPopup")->items[0].text, "1466");
}

TEST(DisplayTranslations, EnglishDefaultsAndSelections) {
    Window w;
    int helpChanges = 0;
    auto ctx = englishContext();
    ctx.btHelpChooseChange = [&] { ++helpChanges; };
    ctx.downloadFilter = 2;
    int widthChanges = 0;
    w.get<ui::ComboBox>("cbConfigWidthFix")->onChange = [&](ui::Control*) { ++widthChanges; };
    mainform::applyDisplayTranslations(w.form, ctx);
    // Id mode gives "1217, 1218" for this label, so the two English defaults are joined by ", ".
    EXPECT_EQ(w.get<ui::Label>("lWizardHelloActiveRider")->text, "Hello, what is your next step?");
    EXPECT_EQ(w.get<ui::Button>("btWizardImportERG")->text, "Import ERG/MRC/ZWO-file");
    auto* help = w.get<ui::ComboBox>("btHelpChoose");
    // After its items are rewritten the help list has no selection and btHelpChooseChange runs
    // once; the filter list also ends with no selection although downloadFilter is 2.
    EXPECT_EQ(help->itemIndex(), -1);
    EXPECT_EQ(help->items[1].text, "Release Notes (en)");
    EXPECT_EQ(helpChanges, 1);
    EXPECT_EQ(w.get<ui::ComboBox>("btDownloadsUpdateFilter")->itemIndex(), -1);
    EXPECT_EQ(w.get<ui::Button>("btDownloadCheckForUpdates")->text, "Check for Updates (A)");
    EXPECT_EQ(w.get<ui::ComboBox>("cbConfigShowDownloadDetails")->items[0].text,
              "Don´t show download progress for the current downloaded file*");
    // Only item 0 of the download-detail list is replaced; item 1 keeps its pre-filled text.
    EXPECT_EQ(w.get<ui::ComboBox>("cbConfigShowDownloadDetails")->items[1].text, "5 s");
    // The width list's onChange does not fire even though its item texts are rewritten.
    EXPECT_EQ(widthChanges, 0);
    EXPECT_EQ(w.get<ui::Grid>("sgGroupSession")->cellText(4, 0), "km/h");

    // The short start-page captions follow the check box at the next call.
    w.get<ui::CheckBox>("cbConfigLessButtonOnStartPage")->setChecked(true);
    mainform::applyDisplayTranslations(w.form, ctx);
    EXPECT_EQ(w.get<ui::Button>("btWizardImportERG")->text, "Import");
    EXPECT_EQ(w.get<ui::Button>("btWizardStructuredExercises")->text, "Workout");
    EXPECT_EQ(w.get<ui::ComboBox>("cbConfigShowDownloadDetails")->items[0].text.back(), '*');
}

TEST(DisplayTranslations, FilterListsKeepTheirObjectsAcrossCalls) {
    Window w;
    int changes = 0;
    auto* type = w.get<ui::ComboBox>("cbExercisesType");
    type->onChange = [&](ui::Control*) { ++changes; };
    mainform::applyDisplayTranslations(w.form, englishContext());
    // The type list gets six items with index 0 selected, without firing onChange. Each item's
    // object holds the Control* of the button it stands for, item 4 being btExercisesOpenGPX;
    // any_cast throws if the stored type differs.
    ASSERT_EQ(type->count(), 6);
    EXPECT_EQ(type->itemIndex(), 0);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(type->items[4].text, "Real Course (GPX)");
    EXPECT_EQ(std::any_cast<ui::Control*>(type->items[4].object), w.form.findChild("btExercisesOpenGPX"));
    auto* media = w.get<ui::ComboBox>("cbExercisesMedia");
    ASSERT_EQ(media->count(), 4);
    // The media list's last item points at the list itself instead of at a button.
    EXPECT_EQ(std::any_cast<ui::Control*>(media->items[3].object), media);
    // The library changed item 5; a second call re-translates 0..4 only.
    type->items[5].text = "Race (library)";
    mainform::applyDisplayTranslations(w.form, idContext());
    ASSERT_EQ(type->count(), 6);
    // Item 4 now shows its id and still holds the same button pointer.
    EXPECT_EQ(type->items[4].text, "1519");
    EXPECT_EQ(type->items[5].text, "Race (library)");
    EXPECT_EQ(std::any_cast<ui::Control*>(type->items[4].object), w.form.findChild("btExercisesOpenGPX"));
}

// A form translated once and one translated twice must match, and the width list must not grow on
// the second pass, so repeated calls replace items rather than append them.
TEST(DisplayTranslations, TwiceGivesSameTexts) {
    Window a, b;
    mainform::applyDisplayTranslations(a.form, englishContext());
    mainform::applyDisplayTranslations(b.form, englishContext());
    mainform::applyDisplayTranslations(b.form, englishContext());
    for (const char* name : {"cbConfigStoreTokens", "lWizardHelloActiveRider", "tiExercises", "btHelp",
                             "btDownloadCheckForUpdates", "lConnectionsInfo"}) {
        EXPECT_EQ(a.get<ui::TextControl>(name)->text, b.get<ui::TextControl>(name)->text) << name;
    }
    EXPECT_EQ(a.get<ui::ComboBox>("cbConfigWidthFix")->items.size(),
              b.get<ui::ComboBox>("cbConfigWidthFix")->items.size());
}

// With none of the named controls present, the call must not throw and must add no children.
TEST(DisplayTranslations, MissingControlsAreSkipped) {
    ui::Form empty("TPedalzonF");
    EXPECT_NO_THROW(mainform::applyDisplayTranslations(empty, idContext()));
    EXPECT_EQ(empty.childCount(), 0u);
}

TEST(DisplayTranslations, EventButtonCaption) {
    const auto get = [](std::int32_t, const std::string& e) { return e; };
    struct Case {
        const char* info;
        bool visible;
        const char* caption;
    };
    // A number after "Ride-", or a bare number, becomes the lane and 0 becomes the organizer. An
    // empty or non-numeric suffix, a hidden button or "A-B-4" leaves the plain caption. get
    // returns the English default, so captions read in English.
    const Case cases[] = {
        {"Ride-3", true, "Enter Event\r\n(Lane 3)"},
        {"Ride-0", true, "Enter Event\r\n(Organizer)"},
        {"Ride-", true, "Enter Event"},
        {"Ride-3a", true, "Enter Event"},
        {"12", true, "Enter Event\r\n(Lane 12)"},
        {"Ride-3", false, "Enter Event"},
        {"A-B-4", true, "Enter Event"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mainform::eventButtonCaption(c.info, c.visible, get), c.caption) << c.info;
}

TEST(DisplayTranslations, SensorLocationTables) {
    std::vector<std::string> locations, hr;
    auto ctx = englishContext();
    // Even on an empty form the callback receives both lists: 17 location names from Other to
    // Chain Ring, and 7 in the second, ending with Foot.
    ctx.setSensorLocations = [&](const std::vector<std::string>& a, const std::vector<std::string>& b) {
        locations = a;
        hr = b;
    };
    ui::Form form("TPedalzonF");
    mainform::applyDisplayTranslations(form, ctx);
    ASSERT_EQ(locations.size(), 17u);
    EXPECT_EQ(locations[0], "Other");
    EXPECT_EQ(locations[16], "Chain Ring");
    ASSERT_EQ(hr.size(), 7u);
    EXPECT_EQ(hr[6], "Foot");
}
