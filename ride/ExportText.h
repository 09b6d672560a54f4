#pragma once
// Text pieces shared by the TCX and GPX writers of a ride.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Clock.h"
#include "core/FormatSettings.h"

namespace ride {

// Whole milliseconds of a date-time, and back.
inline std::int64_t dateTimeToMs(TDateTime value) { return std::llround(value * core::kMSecsPerDay); }
inline TDateTime msToDateTime(std::int64_t ms) { return static_cast<double>(ms) / core::kMSecsPerDay; }

// True when the text is not empty and holds only digits, signs, "." and "e"/"E".
bool isPlainNumberText(const std::string& text);

// A coordinate or altitude text taken from a course file, safe to place in XML:
// a plain number text unchanged; another text that reads as a number written
// anew; anything else without control characters and with its special
// characters replaced by character references.
std::string courseNumberText(const std::string& text);

// A file written under a temporary name beside its target and renamed into
// place by commit(), so that the target never holds half a file. Without a
// commit the temporary file is removed. Failures throw std::runtime_error.
class TAtomicFileWriter {
public:
    explicit TAtomicFileWriter(std::string target);
    ~TAtomicFileWriter();
    TAtomicFileWriter(const TAtomicFileWriter&) = delete;
    TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

    void write(std::string_view bytes);
    // Closes the file and puts it in place of the target (keeping the mode of
    // a file it replaces).
    void commit();

private:
    std::string target_;
    std::string tempName_;
    int fd_ = -1;
};

}  // namespace ride
