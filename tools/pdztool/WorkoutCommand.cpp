// pdztool workout FILE.pdzx [--ftp N]: prints, per workout of a workout file,
// its duration, ride order, structure text, normalized power, training stress
// and library group (the file's folder taken as the library folder).

#include <strings.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "core/FileUtils.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StringUtils.h"
#include "model/Exercises.h"
#include "tools/pdztool/Command.h"

namespace {

// FTP in watts used for normalized power and training stress when --ftp is absent.
constexpr std::int32_t kDefaultFtp = 200;

// Information lines go to the memo list while it lives.
class ReaderNotes {
public:
    // Saves both logging settings, raises infoLevel to 2 only when it was 0, turns capture on, and
    // drains old memo lines so only lines logged from now on are collected.
    ReaderNotes() : level_(mlog::infoLevel.load()), capture_(mlog::memoCapture.load()) {
        if (level_ == 0) mlog::infoLevel = 2;
        mlog::memoCapture = true;
        mlog::drainMemoLines();
    }
    // Drains the memo again and restores both saved settings, so every way out of the scope,
    // including the early return when reading fails, leaves logging as it was.
    ~ReaderNotes() {
        mlog::drainMemoLines();
        mlog::infoLevel = level_;
        mlog::memoCapture = capture_;
    }
    ReaderNotes(const ReaderNotes&) = delete;
    ReaderNotes& operator=(const ReaderNotes&) = delete;

private:
    std::int32_t level_;
    bool capture_;
};

// The workout elements below the root; -1 when the file is no XML document
// (the reader then says why).
int workoutElements(const std::string& file) {
    pugi::xml_document doc;
    // A load failure returns -1 rather than 0, so runWorkout does not reject the file here and
    // lets the reader report the problem.
    if (!doc.load_file(file.c_str())) return -1;
    int count = 0;
    for (pugi::xml_node child : doc.document_element().children())
        if (child.type() == pugi::node_element && strcasecmp(child.name(), "PedalzonExercise") == 0) ++count;
    return count;
}

// "s.l" (1-based sequence and leg number) of each leg in ride order.
std::string rideOrderText(const TExercise& ex) {
    // Maps each leg pointer to its "s.l" text. A leg from getAllLegs that is in no sequence's
    // legList gets an empty text, which shows up as a double space.
    std::map<const TLeg*, std::string> position;
    for (int s = 0; s < ex.sequenceList.count(); ++s) {
        const TSequence* seq = ex.sequenceList[s];
        for (int l = 0; l < seq->legList.count(); ++l)
            position[seq->legList[l]] = std::to_string(s + 1) + "." + std::to_string(l + 1);
    }
    const TLegList legs = ex.getAllLegs();
    std::string text = std::to_string(legs.count()) + " legs";
    // For example, sequences of 2 and 1 legs ridden in list order give "3 legs 1.1 1.2 2.1".
    for (const TLeg* leg : legs) text += " " + position[leg];
    return text;
}

int runWorkout(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string file;
    std::int32_t ftp = kDefaultFtp;
    // --ftp consumes the next argument. The first other argument, even one starting with "--",
    // becomes the file, and any later one is a usage error.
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
    // The error_code overload turns an unreadable path into the "no such file" message instead of
    // an exception.
    if (!std::filesystem::is_regular_file(file, ec)) {
        err << "pdztool workout: no such file " << file << "\n";
        return pdztool::kNotFound;
    }

    // Only exactly zero workout elements is rejected here; -1 (not XML) goes on to the reader.
    if (const int elements = workoutElements(file); elements == 0) {
        err << "pdztool workout: " << file << " is not a workout file (no PedalzonExercise element)\n";
        return pdztool::kFailed;
    }

    TExerciseList list(true);
    {
        // What the reader logs about workouts it leaves out is shown here.
        const ReaderNotes notes;
        // The read runs while notes is alive, so what the reader logs ends up in the memo list
        // drained just below.
        const bool valid = list.read(file, "en", "", "", "", "", "All");
        // Forwards only memo lines that mention "Exercise " together with " dropped, " or " not
        // read, ", cut to start at "Exercise ". All other captured lines are discarded.
        for (const std::string& line : mlog::drainMemoLines()) {
            if (line.find("Exercise ") != std::string::npos &&
                (line.find(" dropped, ") != std::string::npos ||
                 line.find(" not read, ") != std::string::npos))
                err << "pdztool workout: " << line.substr(line.find("Exercise ")) << "\n";
        }
        // Checked after the forwarding, so the reasons are printed even when the file as a whole
        // is rejected.
        if (!valid) {
            err << "pdztool workout: " << file << " is not a workout file\n";
            return pdztool::kFailed;
        }
    }
    // The library group of each workout is worked out with the workout file's own folder as the
    // library folder.
    list.workGroup(TFileUtils::getPath(file));

    out << "file: " << file << "\n";
    out << "ftp: " << ftp << " W\n";
    out << "workouts: " << list.count() << "\n";
    for (int i = 0; i < list.count(); ++i) {
        TExercise& ex = *list[i];
        // Builds workoutStruct, which is printed below as the structure line.
        ex.setWorkoutStruct();
        const std::int32_t np = ex.calcNP(ftp);
        const std::int32_t tss = ex.calcTSS(ftp);
        const std::int32_t duration = ex.getDuration();
        out << "\nworkout " << i + 1 << ": " << ex.name << "\n";
        out << "  duration: " << duration << " s (" << TStringUtils::getInHourMinSecs(duration) << ")\n";
        out << "  ride order: " << rideOrderText(ex) << "\n";
        out << "  structure: " << ex.workoutStruct << "\n";
        // A negative normalized power is printed as "-" rather than as a number of watts.
        out << "  normalized power: " << (np < 0 ? std::string("-") : std::to_string(np) + " W") << "\n";
        out << "  training stress: " << tss << "\n";
        out << "  group: " << ex.group << "\n";
    }
    return pdztool::kOk;
}

const bool registered = pdztool::registerCommand({"workout", "workout FILE.pdzx [--ftp N]", &runWorkout});

}  // namespace
