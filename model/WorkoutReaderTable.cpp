// The registration point of the readers reached through the workout reader table:
// the ZWO reader and the platform JSON readers are set here as they are built.
// An entry left empty makes the dispatch log "no reader: " and the reader's name.

#include "model/WorkoutImport.h"

void registerWorkoutReaders(TWorkoutReaderTable& table) {
    // ---- ZWO
    (void)table.importZwo;
    // ---- Platform JSON
    (void)table.importGarminJson;
    (void)table.importHumangoJson;
    (void)table.importFinalSurgeJson;
    (void)table.importTrainerDayJson;
    (void)table.importXertJson;
}
