// `cpu`: the processor time of the whole process (all its threads) since the last `cpu` line
// or the process's start, with the real time that passed.

#include <sys/resource.h>

#include <chrono>
#include <iomanip>
#include <sstream>

#include "tools/pdztool/WindowRun.h"

namespace windowscenario {

namespace {

double cpuSeconds() {
    rusage use{};
    ::getrusage(RUSAGE_SELF, &use);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

struct Mark {
    double cpu = 0;
    std::chrono::steady_clock::time_point real = std::chrono::steady_clock::now();
};

Mark& lastMark() {
    static Mark mark;
    return mark;
}

void runCpu(Run& run, const Step&) {
    Mark& mark = lastMark();
    const double cpu = cpuSeconds();
    const auto now = std::chrono::steady_clock::now();
    std::ostringstream line;
    line << std::fixed << std::setprecision(3) << "cpu " << cpu - mark.cpu << " s in "
         << std::chrono::duration<double>(now - mark.real).count() << " s";
    run.say(line.str());
    mark = {cpu, now};
}

Line cpuLine() {
    Line line;
    line.pattern = {"cpu"};
    line.words = 1;
    line.usage = "cpu";
    line.run = runCpu;
    return line;
}

const bool registered[] = {(lastMark(), registerLine(cpuLine()))};

}  // namespace

}  // namespace windowscenario
