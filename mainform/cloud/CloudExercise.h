#pragma once
// Shared workouts of the cloud store: one row of "cloudExercises" with the texts of its
// "cloudExercisesContent" rows, and the content rows waiting to be written.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/FormatSettings.h"

struct TCloudExercise {
    std::string id;  // row id; empty until it is known
    std::string cloudKey;
    std::string adminKey;
    std::string pdzxFilename;
    std::string pdzpFilename;
    std::string author;
    std::string pdzxStr;
    std::string pdzpStr;
    std::string dlstStr;
    std::string gpxStr;
    std::string originalFilename;
    std::string contentIds;  // content row ids joined by ","
    TDateTime uploaded = 0;
    std::int32_t contentCount = 0;
};
using TCloudExerciseList = std::vector<TCloudExercise>;

// One content row to write; all four values as text.
struct TExerciseContent {
    std::string cloudExercisesId;
    std::string contentType;
    std::string contentString;
    std::string contentOrder;
};
using TExerciseContentList = std::deque<TExerciseContent>;
