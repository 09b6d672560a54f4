#pragma once
// Importing a file whose platform JSON result takes a given name, as a download names it.

#include <string>

#include "model/WorkoutImport.h"

// As importWorkoutFileInto; a JSON result is named the own-workouts folder plus
// `resultName` (a download's file name) unless it is empty. A name that leaves the folder
// makes the reader fail (-1) without writing anything.
TWorkoutImportOutcome importWorkoutFileAs(const std::string& fileName, const std::string& resultName,
                                          const TWorkoutImportHost& host, const TWorkoutImportContext& context);
