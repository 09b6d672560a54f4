#pragma once
// Single-instance guard of the program. Run once before anything else; the
// lock it takes is held until the process ends (or release()).

#include <string>

namespace core {

class AvoidDoubleStart {
public:
    enum class Outcome {
        First,           // this process holds the instance lock
        AlreadyRunning,  // another instance holds it: end silently with code 0
        Unprotected,     // the lock could not be taken for another reason; go on
    };

    // Takes the lock at lockPath (default: the platform's instance lock file).
    static Outcome check();
    static Outcome check(const std::string& lockPath);
    // Drops the lock (module finalisation).
    static void release();
    static bool held();
};

}  // namespace core
