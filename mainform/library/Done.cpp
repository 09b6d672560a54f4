// Done marks in the riders' plans and favourite codes of the riders.
#include "mainform/library/Done.h"

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsText.h"
#include "mainform/library/WorkoutLibrary.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "model/Rider.h"
#include "model/RiderPlan.h"

namespace workoutlibrary {

namespace {

// Mark appended to a done workout's name cell as " (" + mark + ")".
const char* const kCheck = "\u2714";

// The rider is assigned and its check box on the connections page is on.
bool takesPart(WorkoutLibrary& library, const TRider* rider, const char* box) {
    if (!rider) return false;
    const ui::Control* check = library.form.findChild(box);
    return library.form.enableCheckBoxList ? library.form.enableCheckBoxList->getCurrentState(check)
                                           : mainform::isCheckedBox(check);
}

// Pairs a rider slot, which may be null, with whether that rider takes part.
struct Taking {
    TRider* rider;
    bool part;
};

// Always returns two entries, rider 1 first, even when a slot is empty. This order gives rider 1
// precedence in the loops that stop at the first hit.
std::vector<Taking> riders(WorkoutLibrary& library) {
    TRider* one = library.form.workoutRun.rider1;
    TRider* two = library.form.workoutRun.rider2;
    return {{one, takesPart(library, one, "cbConnectionsRider1")}, {two, takesPart(library, two, "cbConnectionsRider2")}};
}

// Sets the tag that the click handlers parse later, the translated caption, and, for a ui::Button
// only, the bitmap together with its name.
void look(WorkoutLibrary& library, ui::Control* button, const std::string& tag, const char* image, int textId,
          const char* text) {
    if (!button) return;
    button->tagString = tag;
    mainform::setTextOf(button, translation::get(textId, text));
    if (auto* b = dynamic_cast<ui::Button*>(button)) {
        b->bitmap = library.form.getFNCBitmap(image);
        b->bitmapName = image;
    }
    button->repaint();
}

// The code of a workout on disk without one: drawn, written into its file and the own code list.
std::string codeForKey(WorkoutLibrary& library, const std::string& key) {
    // A missing or non-local entry gives an empty code, which every caller treats as failure.
    const TDisplayExercisePtr entry = library.getDisplayExerciseByCode(key, 0);
    auto* local = dynamic_cast<TExercise*>(entry.get());
    if (!local) return {};
    // An existing code is returned as it is; only a workout without one goes to checkForCode.
    if (!local->code.empty()) return local->code;
    const TPedalzonF& form = library.form;
    return local->checkForCode(form.appPathRef + "myExerciseCodes.txt", form.appPath, form.appPathRef,
                               form.externalDevice1, form.externalDevice2);
}

}  // namespace

// Walks each comma-separated item and needs equal characters and equal length. So "12" is not
// found in "123,4" but is found in "4,12". An empty code never matches.
bool hasCodeItem(const std::string& codes, const std::string& code) {
    if (code.empty()) return false;
    std::size_t start = 0;
    while (start <= codes.size()) {
        const std::size_t comma = codes.find(',', start);
        const std::size_t end = comma == std::string::npos ? codes.size() : comma;
        if (codes.compare(start, end - start, code) == 0 && end - start == code.size()) return true;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return false;
}

void setDoneAndFavoriteButtons(WorkoutLibrary& library, const TDisplayExerciseBase& described, const std::string& key) {
    ui::Control* done = library.form.findChild("sgExercisesDone");
    ui::Control* favorits = library.form.findChild("sgExercisesFavorits");
    const std::string& code = described.code;
    const std::vector<Taking> all = riders(library);
    // The Done button starts hidden. It becomes visible only for an entry with a plan that a
    // taking-part rider with a riderPlan currently follows.
    if (done) done->visible = false;
    if (!described.plan.empty()) {
        bool shown = false;
        bool isDone = false;
        for (const Taking& t : all) {
            // The first qualifying rider makes the button visible, and only that rider's done list
            // is read in this loop.
            if (shown || !t.rider || !t.part || !t.rider->riderPlan || t.rider->currentPlan != described.plan) continue;
            shown = true;
            for (const TRiderPlanDoneEntry* e : t.rider->riderPlan->doneList)
                if (!code.empty() && e->exerciseCode == code) isDone = true;
        }
        // Rider 2's marks count when rider 1 gave no hit.
        for (const Taking& t : all)
            if (!isDone && t.rider && t.part && t.rider->riderPlan && t.rider->currentPlan == described.plan)
                for (const TRiderPlanDoneEntry* e : t.rider->riderPlan->doneList)
                    if (!code.empty() && e->exerciseCode == code) isDone = true;
        // Without a code, the tag carries "index:" plus the key, so the click can draw a code
        // later.
        const std::string what = code.empty() ? "index:" + key : code;
        // "INACT|" does not start with "ACT", so the click's prefix test can tell the two tags
        // apart.
        if (isDone)
            look(library, done, "INACT|" + what, "Undone", 1720, "Tick off");
        else
            look(library, done, "ACT|" + what, "Done", 1719, "Tick on");
        if (done) done->visible = shown;
    }
    if (!favorits) return;
    // The favourite button shows exactly when the Done button is absent or hidden.
    favorits->visible = !(done && done->visible);
    if (!favorits->visible) return;
    bool favourite = false;
    // A workout counts as a favourite when any taking-part rider lists its code. An empty code
    // never matches, so the tag falls back to ADD_INDEX with the key.
    for (const Taking& t : all)
        if (t.rider && t.part && hasCodeItem(t.rider->favorits, code)) favourite = true;
    if (favourite)
        look(library, favorits, "REMOVE_CODE:" + code, "HeartF", 1889, "Remove Favorit");
    else
        look(library, favorits, code.empty() ? "ADD_INDEX:" + key : "ADD_CODE:" + code, "HeartO", 1888,
             "Add Favorit");
}

void sgExercisesDoneClick(WorkoutLibrary& library, ui::Control* sender) {
    if (!sender) return;
    TPedalzonF& form = library.form;
    const std::string& tag = sender->tagString;
    const std::size_t bar = tag.find('|');
    // For a tag like "ACT|index:7", the code is drawn for key "7". For "INACT|abc", the code is
    // "abc".
    std::string code = bar == std::string::npos ? std::string() : tag.substr(bar + 1);
    if (const std::size_t at = code.find("index:"); at != std::string::npos) code = codeForKey(library, code.substr(at + 6));
    if (code.empty()) {
        form.showInfo(translation::get(2755, "Can´t mark workout as done."), mtError);
        return;
    }
    mlog::info("sgExercisesDoneClick for " + code);
    // The prefix test: "ACT|x" marks the workout done, while "INACT|x" removes the mark.
    const bool on = tag.rfind("ACT", 0) == 0;
    for (const Taking& t : riders(library)) {
        // Each taking-part rider with a plan gets the change, whether or not its current plan is
        // the one that showed the button.
        if (!t.rider || !t.part || !t.rider->riderPlan) continue;
        TRiderPlan& plan = *t.rider->riderPlan;
        if (on)
            plan.addDoneExercise(code, "", 0, 0, 0);
        else
            plan.removeDoneExercise(code);
        // The timestamp and sendRiderXML are set even when no plan file name is found.
        plan.lastUpdate = core::Clock::now();
        const std::string file = TRiderPlan::riderPlanFilename(form.appPathRef, t.rider->riderID);
        if (file.empty()) {
            mlog::info("sgExercisesDoneClick: no plan file for rider " + t.rider->riderID);
            form.showInfo(translation::get(2755, "Can´t mark workout as done."), mtError);
        } else {
            plan.writeXML(file, form.myFormatSettings);
        }
        t.rider->sendRiderXML = true;
    }
    auto* grid = form.findChildAs<ui::Grid>("sgExercises");
    // The row is one less than the value removeExerciseInfoRows returns. Row 0 and anything below
    // it leave the grid untouched.
    const int row = library.removeExerciseInfoRows(true) - 1;
    if (!grid || row < 1) return;
    grid->beginUpdate();
    std::string name = grid->cellText(0, row);
    if (on) {
        // The mark is added only once. Turning it off cuts the name at " (" followed by the mark.
        if (name.find(kCheck) == std::string::npos) grid->setCellText(0, row, name + " (" + kCheck + ")");
    } else if (const std::size_t at = name.find(std::string(" (") + kCheck); at != std::string::npos) {
        grid->setCellText(0, row, name.substr(0, at));
    }
    grid->endUpdate();
}

void sgExercisesFavoritsClick(WorkoutLibrary& library, ui::Control* sender) {
    if (!sender) return;
    TPedalzonF& form = library.form;
    const std::string tag = sender->tagString;
    const std::size_t colon = tag.find(':');
    // The code is everything after the first ':'. For example, "ADD_CODE:12" gives "12", and
    // "ADD_INDEX:7" gives key "7" until the next step replaces it.
    std::string code = colon == std::string::npos ? std::string() : tag.substr(colon + 1);
    if (tag.rfind("ADD_INDEX:", 0) == 0) {
        const TDisplayExercisePtr entry = library.getDisplayExerciseByCode(code, 0);
        const bool hadCode = entry && !entry->code.empty();
        code = codeForKey(library, code);
        auto* grid = form.findChildAs<ui::Grid>("sgExercises");
        // Only a code drawn just now is written into the grid's code column, in the row above
        // sgExercicesLastRow.
        if (!hadCode && !code.empty() && grid && library.sgExercicesLastRow > 1)
            grid->setCellText(grid->colCount() - 2, library.sgExercicesLastRow - 1, code);
    }
    // Without a code, for example for a non-local entry, nothing changes and the button keeps its
    // old look.
    if (code.empty()) return;
    const std::vector<Taking> all = riders(library);
    if (tag.rfind("REMOVE_CODE:", 0) == 0) {
        // The button flips first, then each taking-part rider that holds the code loses it.
        look(library, sender, "ADD_CODE:" + code, "HeartO", 1888, "Add Favorit");
        for (const Taking& t : all)
            if (t.rider && t.part && hasCodeItem(t.rider->favorits, code))
                t.rider->favorits = TStringUtils::removePart(t.rider->favorits, code);
    } else {
        look(library, sender, "REMOVE_CODE:" + code, "HeartF", 1889, "Remove Favorit");
        for (const Taking& t : all)
            if (t.rider && t.part && !hasCodeItem(t.rider->favorits, code))
                t.rider->favorits = t.rider->favorits.empty() ? code : t.rider->favorits + "," + code;
    }
    // The favourites are rider settings, so the connections save becomes available.
    form.sensorIntake.enableConnectionsSave();
}

void bindDoneControls(WorkoutLibrary& library) {
    if (ui::Control* done = library.form.findChild("sgExercisesDone"))
        done->onClick = [&library](ui::Control* sender) { sgExercisesDoneClick(library, sender); };
    if (ui::Control* fav = library.form.findChild("sgExercisesFavorits"))
        fav->onClick = [&library](ui::Control* sender) { sgExercisesFavoritsClick(library, sender); };
}

}  // namespace workoutlibrary
