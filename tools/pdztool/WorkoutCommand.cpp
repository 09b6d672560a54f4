// pdztool workout FILE.pdzx [--ftp N]: prints, per workout of a workout file,
// its duration, ride order, structure text, normalized power, training stress
// and library group (the file's folder taken as the library folder).

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/FileUtils.h"
#include "core/Numbers.h"
#include "core/StringUtils.h"
#include "model/Exercises.h"
#include "tools/pdztool/Command.h"

namespace {

constexpr std::int32_t kDefaultFtp = 200;

// "s.l" (1-based sequence and leg number) of each leg in ride order.
std::string rideOrderText(const TExercise& ex) {
    std::map<const TLeg*, std::string> position;
    for (int s = 0; s < ex.sequenceList.count(); ++s) {
        const TSequence* seq = ex.sequenceList[s];
        for (int l = 0; l < seq->legList.count(); ++l)
            position[seq->legList[l]] = std::to_string(s + 1) + "." + std::to_string(l + 1);
    }
    const TLegList legs = ex.getAllLegs();
    std::string text = std::to_string(legs.count()) + " legs";
    for (const TLeg* leg : legs) text += " " + position[leg];
    return text;
}

int runWorkout(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string file;
    std::int32_t ftp = kDefaultFtp;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--ftp") {
            if (i + 1 >= args.size() || !core::tryStrToInt(args[i + 1], ftp) || ftp <= 0) {
                err << "pdztool workout: --ftp needs a number above 0\n";
                return pdztool::kUsage;
            }
            ++i;
        } else if (file.empty()) {
            file = args[i];
        } else {
            err << "usage: pdztool workout FILE.pdzx [--ftp N]\n";
            return pdztool::kUsage;
        }
    }
    if (file.empty()) {
        err << "usage: pdztool workout FILE.pdzx [--ftp N]\n";
        return pdztool::kUsage;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        err << "pdztool workout: no such file " << file << "\n";
        return pdztool::kNotFound;
    }

    TExerciseList list(true);
    if (!list.read(file, "en", "", "", "", "", "All")) {
        err << "pdztool workout: " << file << " is not a workout file\n";
        return pdztool::kFailed;
    }
    list.workGroup(TFileUtils::getPath(file));

    out << "file: " << file << "\n";
    out << "ftp: " << ftp << " W\n";
    out << "workouts: " << list.count() << "\n";
    for (int i = 0; i < list.count(); ++i) {
        TExercise& ex = *list[i];
        ex.setWorkoutStruct();
        const std::int32_t np = ex.calcNP(ftp);
        const std::int32_t tss = ex.calcTSS(ftp);
        const std::int32_t duration = ex.getDuration();
        out << "\nworkout " << i + 1 << ": " << ex.name << "\n";
        out << "  duration: " << duration << " s (" << TStringUtils::getInHourMinSecs(duration) << ")\n";
        out << "  ride order: " << rideOrderText(ex) << "\n";
        out << "  structure: " << ex.workoutStruct << "\n";
        out << "  normalized power: " << (np < 0 ? std::string("-") : std::to_string(np) + " W") << "\n";
        out << "  training stress: " << tss << "\n";
        out << "  group: " << ex.group << "\n";
    }
    return pdztool::kOk;
}

const bool registered = pdztool::registerCommand({"workout", "workout FILE.pdzx [--ftp N]", &runWorkout});

}  // namespace
