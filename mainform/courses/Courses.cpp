// The window's courses: the registry behind Courses::of and the hooks it fills.

#include "mainform/courses/Courses.h"

#include <map>
#include <mutex>
#include <stdexcept>

#include "mainform/courses/CourseMap.h"
#include "mainform/courses/CourseVideo.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"

namespace {

std::mutex registryMutex;
std::map<const TPedalzonF*, Courses*>& registry() {
    static std::map<const TPedalzonF*, Courses*> all;
    return all;
}

}  // namespace

Courses::Courses(TPedalzonF& owner) : FormPart(owner) {
    std::lock_guard<std::mutex> guard(registryMutex);
    registry()[&owner] = this;
}

Courses::~Courses() {
    std::lock_guard<std::mutex> guard(registryMutex);
    auto it = registry().find(&form);
    if (it != registry().end() && it->second == this) registry().erase(it);
}

Courses& Courses::of(const TPedalzonF& form) {
    std::lock_guard<std::mutex> guard(registryMutex);
    auto it = registry().find(&form);
    if (it == registry().end()) throw std::logic_error("no courses for this window");
    return *it->second;
}

void Courses::attach(TPedalzonF& form) {
    // Every hook keeps the courses alive; they go with the last of them.
    auto courses = std::make_shared<Courses>(form);
    courses->bindControls();
    RideDisplay& rd = form.rideDisplay;
    rd.addWarmUpCoolDown = [courses](bool warmUp, bool coolDown) { courses->addWarmUpCoolDown(warmUp, coolDown); };
    rd.btWizardGPXReadClick = [courses](ui::Control* sender) { courses->btWizardGPXReadClick(sender); };
    rd.displayCourseMarkers = [courses] { courses->updateCourseMarkers(); };
    rd.checkCourseVideoSpeed = [courses] { courses->checkVideoSpeed(); };
    rd.processCourseStep = [courses] { courses->serveCourseStep(); };
    form.sensorIntake.setCurrentGPXStep = [courses](TDateTime) { courses->setCurrentGPXStep(); };
    // The course map lives as long as the window's ride display.
    CourseMap& map = CourseMap::of(form);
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
    for (const char* name : {"btWizardGPXRead", "btExerciseReadGPX"})
        if (ui::Control* button = form.findChild(name))
            button->onClick = [&form = form](ui::Control* sender) { form.rideDisplay.btWizardGPXReadClick(sender); };
    if (ui::Control* button = form.findChild("btRecalcElevation"))
        button->onClick = [&form = form](ui::Control* sender) { Courses::of(form).btRecalcElevationClick(sender); };
    registerAnswers();
}
