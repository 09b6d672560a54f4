// The answers of the questions the ride storing asks or continues: the missing rides
// folder, the new threshold between the two riders' prompts, and closing during a ride.

#include <filesystem>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/history/RideStorage.h"
#include "mainform/questions/DialogueInternal.h"
#include "mainform/shell/PedalzonF.h"

void RideStorage::registerAnswers() {
    using mainform::Answer;
    form.registerAnswer({13}, Answer::Yes, [this](ui::Control*, int) {
        const std::string folder = myTrainingsFolder();
        TFileUtils::checkDirSequence(TFileUtils::adjustFilenameToOS(folder));
        form.tabClickCheck(true, true, true);
        ShowSaveOpen(TSaveOpenMode::OPENFILE, translation::get(4001, "Open Training"), folder, "", "*.pdzt", 11, 0);
    });
    form.registerAnswer({27, 34}, Answer::Yes, [this](ui::Control*, int) { thresholdAnswer(1, true); });
    form.registerAnswer({27, 34}, Answer::No, [this](ui::Control*, int) { thresholdAnswer(1, false); });
    form.registerAnswer({28, 35}, Answer::Yes, [this](ui::Control*, int) { thresholdAnswer(2, true); });
    form.registerAnswer({28, 35}, Answer::No, [this](ui::Control*, int) { thresholdAnswer(2, false); });
    // Closing during a ride or with a ride a store could not write: store and stop, or stop
    // alone; then the window closes, unless a ride to store could still not be written.
    auto closeAfter = [this](bool store) {
        history.storeTrainingsOnExit(store, true, false);
        if (store && !storeUnsavedRides()) {
            mlog::info("Not closed: a ride is not stored");
            return;
        }
        incompleteRides.clear();
        form.workoutRun.trainingRider1Set = false;
        form.workoutRun.trainingRider2Set = false;
        mainform::dialogue::closeMainForm(form, "Can´t close Pedalzon automatically");
    };
    form.registerAnswer({53}, Answer::Yes, [closeAfter](ui::Control*, int) { closeAfter(true); });
    form.registerAnswer({53}, Answer::OK, [closeAfter](ui::Control*, int) { closeAfter(false); });
    form.registerAnswer({54}, Answer::Yes, [closeAfter](ui::Control*, int) { closeAfter(false); });
}
