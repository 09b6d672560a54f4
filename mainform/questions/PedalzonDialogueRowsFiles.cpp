// Rows that delete files: the workout files no longer used (63) and the videos downloaded
// in H.265 (106).

#include <filesystem>

#include "core/FileLists.h"
#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "mainform/history/StorageFiles.h"
#include "mainform/questions/DialogueInternal.h"
#include "mainform/shell/PedalzonF.h"

namespace {

using Answer = TPedalzonF::Answer;

// Deletes a file; a missing one or a failure is only logged.
void deleteQuietly(const std::string& file) {
    std::error_code ec;
    if (!std::filesystem::remove(file, ec) && ec) mlog::info("Can´t delete " + file + ": " + ec.message());
}

// Yes to 106: every listed video that exists inside the program-data folder or an
// alternative storage folder goes; then the list itself.
void deleteH265Videos(TPedalzonF& form) {
    const std::string list = form.appPathRef + "download.h265";
    std::vector<std::string> lines;
    try {
        lines = TFileUtils::readFileUTF8(list);
    } catch (const std::exception& e) {
        mlog::error("Can´t read " + list + ": " + e.what());
    }
    for (const std::string& line : lines) {
        if (line.empty()) continue;
        const std::string file = TFileUtils::adjustFilenameToOS(line);
        const bool inside = TFileUtils::isInsideFolder(file, form.appPathRef) ||
                            TFileUtils::isInsideFolder(file, form.externalDevice1) ||
                            TFileUtils::isInsideFolder(file, form.externalDevice2);
        if (!inside) {
            mlog::info("Not deleted, outside the program folders: " + file);
            continue;
        }
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) deleteQuietly(file);
    }
    deleteQuietly(list);
}

}  // namespace

namespace mainform::dialogue {

void registerFileAnswers(TPedalzonF& form) {
    form.registerAnswer({63}, Answer::Yes, [&form](ui::Control*, int n) {
        if (!form.questions.modalResultObjectAs<TFileInfoList>(n)) return;
        std::unique_ptr<TFileInfoList> files = form.questions.takeModalResultObject<TFileInfoList>(68);
        // Only files inside the storage folders and the program folder go.
        storage::deleteInside(*files, {form.appPathRef, form.externalDevice1, form.externalDevice2, form.appPath});
    });
    form.registerAnswer({63}, Answer::No, [&form](ui::Control*, int) { form.questions.clearModalResultObject(42); });
    form.registerAnswer({106}, Answer::Yes, [&form](ui::Control*, int) { deleteH265Videos(form); });
}

}  // namespace mainform::dialogue
