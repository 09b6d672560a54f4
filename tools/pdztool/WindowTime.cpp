// The time server of a window scenario: `serve NAME time [SECONDS]` answers the Time Protocol
// on 127.0.0.1 for the whole run, with the Unix time SECONDS when given (else the clock's),
// and sets "TimeServer" to its address. ${NAME} is "127.0.0.1:PORT".

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "online/time/TimeProtocol.h"
#include "tools/pdztool/WindowRun.h"

namespace windowscenario {

namespace {

// Accepts only 1 to 12 decimal digits, so std::stoll can neither throw nor overflow and no sign is
// allowed. For example, "42" sets value to 42. For "-5", "" or "12a", it returns false and leaves
// value as it was.
bool seconds(const std::string& text, std::int64_t& value) {
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    value = std::stoll(text);
    return true;
}

class TimeServe : public Server {
public:
    // A negative fixed means each request reads the system clock instead. The callback runs once
    // per request and captures this, so it depends on the members declared before server_.
    explicit TimeServe(std::int64_t fixed)
        : fixed_(fixed), server_([this] {
              const std::int64_t now =
                  fixed_ >= 0 ? fixed_ : static_cast<std::int64_t>(core::localDateTimeToUnix(core::systemNow()));
              // Each answered time is stored as "TIME n" under mutex_, the same lock requests()
              // takes, so a reader never sees the list while it is being appended to.
              std::lock_guard lock(mutex_);
              requests_.push_back("TIME " + std::to_string(now));
              return timeproto::fromUnixSeconds(now);
          }) {}
    int port() const { return server_.port(); }
    std::string address() const override { return "127.0.0.1:" + std::to_string(server_.port()); }
    std::vector<std::string> requests() const override {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    std::int64_t fixed_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    // Declared after fixed_, mutex_ and requests_, so those are constructed before the server and
    // its callback exist.
    timeproto::TimeServer server_;
};

void checkTime(const Step& s, const Paths&) {
    std::int64_t v = 0;
    // Passes with three words, or with four when the fourth is plain digits; v only receives the
    // parsed number and is then discarded.
    need(s.words.size() == 3 || (s.words.size() == 4 && seconds(s.words[3], v)), "serve NAME time [SECONDS]");
}

void runTime(Head& head, const Step& s) {
    std::int64_t fixed = -1;
    // Relies on checkTime having validated the fourth word. With three words, fixed stays -1 and
    // the clock is used.
    if (s.words.size() == 4) seconds(s.words[3], fixed);
    auto server = std::make_shared<TimeServe>(fixed);
    // A port of zero or below is taken to mean the server did not start.
    if (server->port() <= 0) throw LineError("cannot start the time server");
    head.serve(s.words[1], server);
    // "TimeServer" is set only after the server is registered under NAME, and it holds the same
    // address that ${NAME} expands to.
    head.set("TimeServer", server->address());
}

Line timeLine() {
    Line line;
    line.pattern = {"serve", "*", "time"};
    line.place = Place::Head;
    line.usage = "serve NAME time [SECONDS]";
    line.namesValue = true;
    line.check = checkTime;
    line.runHead = runTime;
    return line;
}

// Registration happens during static initialization of this file's objects.
const bool registered = registerLine(timeLine());

}  // namespace

}  // namespace windowscenario
