// Levels of imported legs, the display maximum and the readers' shared context.

#include <string>
#include <vector>

#include "core/FileUtils.h"
#include "core/MyLog.h"
#include "model/Exercises.h"
#include "model/WorkoutImport.h"

// Maps per cent to a level using inclusive upper bounds: 55 is XS, 56 is S, 90 is M, 105 is L, 150
// is XXL, and 151 or more is XXXL; zero and negative values are XS.
void setLegLevelFromPercent(TLeg& leg, std::int32_t percent) {
    if (percent <= 55)
        leg.legLevel = TLegLevel::XS;
    else if (percent <= 75)
        leg.legLevel = TLegLevel::S;
    else if (percent <= 90)
        leg.legLevel = TLegLevel::M;
    else if (percent <= 105)
        leg.legLevel = TLegLevel::L;
    else if (percent <= 120)
        leg.legLevel = TLegLevel::XL;
    else if (percent <= 150)
        leg.legLevel = TLegLevel::XXL;
    else
        leg.legLevel = TLegLevel::XXXL;
}

// Maps slope to a level: any negative slope is XS, 0 and 1 are S, 2 is M, 3 to 4 are L, 5 to 6 are
// XL, 7 to 8 are XXL, and anything higher is XXXL.
void setLegLevelFromSlope(TLeg& leg, std::int32_t slope) {
    if (slope < 0)
        leg.legLevel = TLegLevel::XS;
    else if (slope <= 1)
        leg.legLevel = TLegLevel::S;
    else if (slope <= 2)
        leg.legLevel = TLegLevel::M;
    else if (slope <= 4)
        leg.legLevel = TLegLevel::L;
    else if (slope <= 6)
        leg.legLevel = TLegLevel::XL;
    else if (slope <= 8)
        leg.legLevel = TLegLevel::XXL;
    else
        leg.legLevel = TLegLevel::XXXL;
}

// The display maxima are in ascending order, which the search below relies on.
const std::vector<std::int32_t>& editorMaxRatioEntries() {
    static const std::vector<std::int32_t> entries{100, 120, 150, 200, 250, 300, 350,
                                                   400, 500, 750, 1000, 1500, 2000};
    return entries;
}

// Picks the first entry strictly above highest and returns its index, so 100 gives 120 at index 1
// and 0 gives 100 at index 0. At 2000 or more it returns -1 and leaves maxLevelRatioDisplay
// unchanged.
int selectEditorMaxRatio(TExercise& workout, std::int32_t highest) {
    const auto& entries = editorMaxRatioEntries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i] > highest) {
            workout.maxLevelRatioDisplay = entries[i];
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Errors go to the showError callback when one is set, otherwise only to the log.
void TWorkoutImportContext::error(const std::string& text) const {
    if (showError)
        showError(text);
    else
        mlog::error(text);
}

std::string TWorkoutImportContext::fileNameFor(const std::string& namePart) const {
    // adjustDir is applied to the directory before the name part is appended.
    return TFileUtils::adjustDir(myExerciseDirectory) + namePart;
}
