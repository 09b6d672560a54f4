/*
 * Builds the text for the current workout's description: its name, its comment, and its
 * description with every '|' turned into a line feed. When a power is known and the workout
 * follows exactly one course, the text gains the estimated course time of each active rider. The
 * power comes from the question's input field when that field holds an integer. Otherwise it is
 * 60% of the first rider with an FTP, and that value is written back into the field. With times
 * the text is shown as question kRecalculate, whose Yes runs the click again, so a newly typed
 * power gives new times. Otherwise the text is shown as information.
 */
#include "mainform/library/Description.h"

#include <cmath>

#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "core/StringUtilsSystem.h"
#include "mainform/library/WorkoutLibrary.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "model/Rider.h"
#include "model/SpeedCalculator.h"
#include "model/UpdateLists.h"
#include "ui/App.h"

namespace workoutlibrary {

namespace {

// Question id shared by showQuestion and registerAnswer below; its Yes rebuilds the description.
constexpr int kRecalculate = 105;

bool riderActive(const TPedalzonF& form, const char* box) {
    const ui::Control* check = form.findChild(box);
    // When the check box list exists, its current state is used instead of the box's own checked
    // state.
    return form.enableCheckBoxList ? form.enableCheckBoxList->getCurrentState(check) : mainform::isCheckedBox(check);
}

// Seconds the rider needs for the course at the power, 80 rpm.
double courseSeconds(const TRider& rider, std::int32_t ftp, const TGPXList& course, bool mtbFolder, int power) {
    const TDateTime now = ui::App::now();
    TMySpeedCalculator model;
    // A workout in an MTB folder is modelled as MTB whatever the rider's type, and the Road and
    // Triathlon flags are then cleared.
    const bool mtb = mtbFolder || rider.typeStr == "MTB";
    model.setRider(rider.getWeight(now), rider.getHeight(now), !mtbFolder && rider.typeStr == "Road",
                   !mtbFolder && rider.typeStr == "Triathlon", mtb, ftp);
    double seconds = 0;
    for (int i = 0; i < course.count(); ++i) {
        const TGPXData& point = *course[i];
        // Point heights are relative to the course's minHeight, so adding it gives the height the
        // model needs.
        model.setGradeHeight(point.gradient, course.minHeight + point.height);
        // The model's speed is multiplied by 1/3.6, so a value in km/h becomes m/s. For example,
        // 36 gives 10 m/s, and a 100 m point then adds 10 s.
        const double metresPerSecond = model.getSpeedForWattRPM(power, 80) * 0.2777777777777778;
        // Points where the model gives no forward speed are skipped instead of dividing by zero.
        if (metresPerSecond > 0) seconds += point.dist / metresPerSecond;
    }
    return seconds;
}

}  // namespace

WorkoutDescription describeWorkout(WorkoutLibrary& library, const std::string& typedPower) {
    TPedalzonF& form = library.form;
    WorkoutDescription out;
    const TExercise* exercise = library.exercise.get();
    if (!exercise) return out;
    // Counts the sequences that have a GPX list and keeps the last one; it is used only when the
    // count is exactly one.
    int courses = 0;
    const TGPXList* course = nullptr;
    for (int i = 0; i < exercise->sequenceList.count(); ++i) {
        if (const TGPXList* list = exercise->sequenceList[i]->gpxList.get()) {
            ++courses;
            course = list;
        }
    }
    const std::string lineFeed = TStringUtils::getLineFeed();
    // A non-empty tmpDescription takes precedence over the stored description.
    std::string description = exercise->tmpDescription.empty() ? exercise->description : exercise->tmpDescription;
    // The optional hook may rewrite the text, and an empty optional keeps it as it is.
    if (library.getGpxSummaryText) description = library.getGpxSummaryText(description).value_or(description);
    // The search resumes after the inserted line feed, so "a|b" with "\r\n" becomes "a\r\nb" and
    // the new characters are not scanned again.
    for (std::size_t at = description.find('|'); at != std::string::npos; at = description.find('|', at + lineFeed.size()))
        description.replace(at, 1, lineFeed);
    out.text = exercise->comment.empty() ? exercise->name + ":" + lineFeed + description
                                         : exercise->name + ": " + exercise->comment + lineFeed + description;

    const TDateTime now = ui::App::now();
    TRider* rider1 = form.workoutRun.rider1;
    TRider* rider2 = form.workoutRun.rider2;
    int power = 0;
    // A typed integer wins even when it is 0 or negative; such a value then ends before any times
    // are computed.
    if (TStringUtils::isIntNumber(typedPower)) {
        power = TStringUtils::myStrToInt(typedPower, 0);
    } else {
        for (const TRider* rider : {rider1, rider2}) {
            if (!rider || rider->getFTP(now) < 1) continue;
            // The first rider with an FTP of at least 1 decides, rounded half to even. For
            // example, an FTP of 250 gives 150 W. Rider 2 is used only when rider 1 is missing or
            // has no FTP.
            power = core::roundHalfEvenInt(0.6 * rider->getFTP(now));
            if (form.eQuestion) form.eQuestion->setText(std::to_string(power));
            break;
        }
    }
    out.power = power;
    // With no power, or with zero or several courses, only the text is returned and it is shown as
    // information.
    if (power <= 0 || courses != 1) return out;

    const bool mtbFolder = exercise->filename.find("/MTB/") != std::string::npos ||
                           exercise->filename.find("\\MTB\\") != std::string::npos;
    const auto timeOf = [&](const TRider* rider, std::int32_t ftp, const char* box) -> std::int32_t {
        if (!rider || !riderActive(form, box)) return 0;
        // Each time is rounded to whole seconds. An unassigned or inactive rider gives 0 and is
        // left out of the text below.
        return static_cast<std::int32_t>(std::lround(courseSeconds(*rider, ftp, *course, mtbFolder, power)));
    };
    const std::int32_t time1 = timeOf(rider1, form.workoutRun.ftp1, "cbConnectionsRider1");
    const std::int32_t time2 = timeOf(rider2, form.workoutRun.ftp2, "cbConnectionsRider2");
    out.text += lineFeed + lineFeed + translation::get(2527, "With an average of") + " " + std::to_string(power) + " " +
                translation::get(2528, "watt, you need approximatly");
    // Both times are shown with names, and a single time without a name. With neither, only the
    // sentences remain, yet the text is still asked as a question.
    if (time1 > 0 && time2 > 0)
        out.text += lineFeed + TStringUtils::getInHourMinSecs(time1) + " (" + rider1->name + ") / " +
                    TStringUtils::getInHourMinSecs(time2) + " (" + rider2->name + ")";
    else if (time1 > 0 || time2 > 0)
        out.text += " " + TStringUtils::getInHourMinSecs(time1 > 0 ? time1 : time2);
    out.text += lineFeed + translation::get(2529, "for this course. You can input an alternative power value to "
                                                  "recalculate the duration.");
    out.asQuestion = true;
    return out;
}

void btExerciseDescriptionClick(WorkoutLibrary& library, ui::Control* /*sender*/) {
    WorkoutLibrary* lib = &library;
    ui::App::instance().synchronize([lib] {
        if (!lib->exercise) return;
        TPedalzonF& form = lib->form;
        // On a Yes answer, the input field holds the power the user typed, and that value drives
        // the new calculation.
        const WorkoutDescription d = describeWorkout(*lib, form.eQuestion ? form.eQuestion->text : std::string());
        if (d.asQuestion)
            form.showQuestion(d.text, kRecalculate, 0);
        else
            form.showInfo(d.text, mtInformation);
    });
}

void bindDescriptionControls(WorkoutLibrary& library) {
    WorkoutLibrary* lib = &library;
    library.btExerciseDescriptionClick = [lib](ui::Control* sender) { btExerciseDescriptionClick(*lib, sender); };
    if (auto* button = library.form.findChildAs<ui::Image>("btExerciseDescription")) {
        button->onClick = [lib](ui::Control* sender) { btExerciseDescriptionClick(*lib, sender); };
        // Hovering swaps the image to its highlighted bitmap, and leaving restores it.
        button->onMouseEnter = [lib, button](ui::Control*) { button->bitmap = lib->form.getBitmap("WorkoutInfoH"); };
        button->onMouseLeave = [lib, button](ui::Control*) { button->bitmap = lib->form.getBitmap("WorkoutInfo"); };
    }
    library.form.registerAnswer({kRecalculate}, TPedalzonF::Answer::Yes,
                                [lib](ui::Control*, int) { btExerciseDescriptionClick(*lib, nullptr); });
}

}  // namespace workoutlibrary
