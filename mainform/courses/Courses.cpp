// The window's courses and the hooks they fill.

#include "mainform/courses/Courses.h"

#include <memory>

#include "mainform/courses/CourseMap.h"
#include "mainform/courses/CourseVideo.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"

Courses::Courses(TPedalzonF& owner) : FormPart(owner) {}

Courses::~Courses() = default;

// Each hook captures a copy of the shared pointer, so these courses live as long as any hook does.
// rd.courseMap must already be set, since it is dereferenced here.
void Courses::attach(TPedalzonF& form) {
    // Every hook keeps the courses alive; the ride display holds the current ones.
    auto courses = std::make_shared<Courses>(form);
    RideDisplay& rd = form.rideDisplay;
    rd.courses = courses;
    courses->bindControls();
    rd.addWarmUpCoolDown = [courses](bool warmUp, bool coolDown) { courses->addWarmUpCoolDown(warmUp, coolDown); };
    rd.btWizardGPXReadClick = [courses](ui::Control* sender) { courses->btWizardGPXReadClick(sender); };
    rd.displayCourseMarkers = [courses] { courses->updateCourseMarkers(); };
    rd.checkCourseVideoSpeed = [courses] { courses->checkVideoSpeed(); };
    rd.processCourseStep = [courses] { courses->serveCourseStep(); };
    form.sensorIntake.setCurrentGPXStep = [courses](TDateTime) { courses->setCurrentGPXStep(); };
    // The course map lives as long as the window's ride display.
    CourseMap& map = *rd.courseMap;
    courses->updateMapMarker = [&map](bool recorded, const std::string& icon, const std::string& suffix, double lat,
                                      double lon) { map.updateMapMarker(recorded, icon, suffix, lat, lon); };
    courses->centerMapOnBike = [&map] { map.centerOnBikeMarker(); };
    courses->calcGPXRawHeading = [&map](const TGPXRawList& raw, std::int32_t index) {
        map.calcGPXRawHeading(raw, index);
    };
}

void Courses::bindControls() {
    lWattLeg = form.findChild("lWattLeg");
    lPlayerDur = form.findChild("lPlayerDur");
    // Both buttons go through the ride display's hook, which attach points at these courses. The
    // elevation button uses whichever courses the ride display holds when clicked.
    for (const char* name : {"btWizardGPXRead", "btExerciseReadGPX"})
        if (ui::Control* button = form.findChild(name))
            button->onClick = [&form = form](ui::Control* sender) { form.rideDisplay.btWizardGPXReadClick(sender); };
    if (ui::Control* button = form.findChild("btRecalcElevation"))
        button->onClick = [&form = form](ui::Control* sender) { form.rideDisplay.courses->btRecalcElevationClick(sender); };
    // Answers are registered last, after the labels and buttons are bound.
    registerAnswers();
}
