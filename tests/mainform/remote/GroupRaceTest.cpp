// A group race: the plain session table switches to the race view at the next tick for a
// kayak race workout without a course video, and only then.

#include <gtest/gtest.h>

#include "tests/mainform/run/RunFixture.h"

namespace {

class GroupRace : public runtest::RunFixture {};

TEST_F(GroupRace, AKayakRaceWorkoutAsksForTheRaceView) {
    struct Case {
        const char* name;
        TExerciseType type;
        const char* sport;
        int courseVideos;
        bool raceView;
    };
    const Case cases[] = {
        {"kayak race", TExerciseType::RACE, "Kayak", 0, true},
        {"bike race", TExerciseType::RACE, "", 0, false},
        {"kayak endurance", TExerciseType::ENDURANCE, "kayak", 0, false},
        {"kayak race with a course video", TExerciseType::RACE, "kayak", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto exercise = std::make_unique<TExercise>();
        exercise->exerciseType = c.type;
        load(std::move(exercise));
        form->sportType = c.sport;
        form->media.playList2Count = [n = c.courseVideos] { return n; };
        form->groupRemote.isDisplayRaceBackground = false;
        form->rideDisplay.doDisplayRaceBackground = false;
        form->groupRemote.displayRaceLanes();
        EXPECT_EQ(form->rideDisplay.doDisplayRaceBackground.load(), c.raceView);
    }
}

}  // namespace
