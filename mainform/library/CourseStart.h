#pragma once
// Opening a course workout: map start, course summary, resume summary; the cadence question.

class WorkoutLibrary;

namespace workoutlibrary {

// The map position: the resume point when it lies on a course, else the first point of the
// first course (whose summary the next-info box shows when it is the first sequence).
void setCourseStartPosition(WorkoutLibrary& library);
// From a resume point: the course's values recomputed from there and the summary from there.
void setResumeSummary(WorkoutLibrary& library);
// Asks (follow-up 95) whether the metronome files should fill an empty playlist of a bike
// workout with cadence targets; false when not asked.
bool askForMetronome(WorkoutLibrary& library, bool forStoredRide);

}  // namespace workoutlibrary
