// The second start-up step on the first ride display tick, the debug test values and the
// start-up dialogue of phone mode and the first rider.

#include <cctype>
#include <vector>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "mainform/shell/StatusForm.h"
#include "model/DisplayExercises.h"
#include "model/Rider.h"

namespace {

// Splits at every slash and keeps empty pieces, so "a//b" gives "a", "", "b"; text without a slash
// gives one item, the whole text.
std::vector<std::string> splitAtSlashes(const std::string& text) {
    std::vector<std::string> items;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type slash = text.find('/', start);
        items.push_back(text.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) return items;
        start = slash + 1;
    }
}

// Compares without case, so "TRUE" and "True" count; any other text, empty included, is false. The
// cast to unsigned char keeps tolower defined for bytes above 127.
bool isTrueText(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text == "true";
}

const char* boolText(bool value) { return value ? "true" : "false"; }

}  // namespace

void TPedalzonF::finishInit() {
    mlog::info("Start 2n Part of Init");
    // The status display covers the pages inside the window.
    auto status = std::make_unique<TStatusF>();
    // The children are taken before embedding, so after the resize they can be raised above the
    // embedded page and later deleted once the status form is gone.
    std::vector<ui::Control*> moved(status->children().begin(), status->children().end());
    ui::Form::embedForm(layout, status.get());
    // A positive xwidth or xheight wins; zero or less falls back to the client size.
    status->MyResize(xwidth > 0 ? xwidth : clientWidth(), xheight > 0 ? xheight : clientHeight(), 0, 0);
    status->rBackground->fill.color = 0xFF000000;
    for (ui::Control* c : moved) c->bringToFront();
    // Stays disabled while the list is built and is enabled again only after the status display is
    // gone.
    layout->enabled = false;

    const std::string buildText = translation::get(2526, "Build Workout-List");
    setStartProgress(status.get(), 0, "0% " + buildText);
    try {
        if (mainform::isCheckedBox(findChild("cbConfigStoreTokens"))) {
            mlog::info("Read Platform Tokens from Cloud");
            contentCloud.readCloudPlatformTokens();
            mlog::info("Start to read Platform Tokens from Cloud");
        }
        workoutLibrary.readAllExercises(status.get());
    } catch (const std::exception& e) {
        mlog::error(std::string("finishInit error: ") + e.what());
    }
    // Set even when reading threw, so the steps after it work on what was read.
    workoutLibrary.firstReadExercisesDone = true;
    // Own per-cent workouts of an older file version are rewritten once.
    if (workoutLibrary.displayExerciseList.getVersionLower6Count(true) > 0) workoutEditor.migrateMyExercises();
    setStartProgress(status.get(), 100, "100% " + buildText);

    // The moved controls go with the status display.
    status->close();
    status.reset();
    for (ui::Control* c : moved) delete c;
    layout->enabled = true;
    repaint();
    mlog::info("Finished 2n Part of Init");
}

void TPedalzonF::initTestValues(const std::string& testValue) {
    const std::vector<std::string> items = splitAtSlashes(testValue);
    // Item zero is skipped; an absent item reads as empty, so it gives false. For
    // "x/true/FALSE/yes/7", test1 to test3 are true, false, false and test4 is 7.
    auto item = [&items](std::size_t i) { return i < items.size() ? items[i] : std::string(); };
    test1 = isTrueText(item(1));
    test2 = isTrueText(item(2));
    test3 = isTrueText(item(3));
    int value = 0;
    // test4 keeps its old value when item four is not a whole number.
    if (core::tryStrToInt(item(4), value)) test4 = value;
    mlog::info(std::string("Test-Settings: ") + boolText(test1) + " " + boolText(test2) + " " + boolText(test3) + " " +
               std::to_string(test4));
}

