#include "ride/ExportText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "core/StringUtilsText.h"

namespace ride {

bool isPlainNumberText(const std::string& text) {
    if (text.empty()) return false;
    for (const char c : text) {
        const bool ok = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
        if (!ok) return false;
    }
    return true;
}

std::string courseNumberText(const std::string& text) {
    if (isPlainNumberText(text)) return text;
    static const TFormatSettings fs = core::fileFormatSettings();
    double value = 0;
    if (core::tryStrToFloat(text, value, fs) && std::isfinite(value))
        return TStringUtils::formatShortDoubleLatLon(value, fs);
    // Control characters have no place in XML 1.0, not even as references.
    std::string printable;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') printable += c;
    }
    return TStringUtils::replaceSpecialCharactersForXML(printable);
}

namespace {

std::runtime_error fileError(const std::string& what, const std::string& path, int err) {
    return std::runtime_error(what + " " + path + ": " + std::strerror(err));
}

}  // namespace

TAtomicFileWriter::TAtomicFileWriter(std::string target) : target_(std::move(target)) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName_ = target_ + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        fd_ = ::open(tempName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) return;
        if (errno != EEXIST) throw fileError("Cannot create file", tempName_, errno);
    }
    throw fileError("Cannot create file", target_, EEXIST);
}

TAtomicFileWriter::~TAtomicFileWriter() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(tempName_.c_str());
}

void TAtomicFileWriter::write(std::string_view bytes) {
    if (fd_ < 0) throw fileError("Cannot write file", target_, EBADF);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw fileError("Cannot write file", target_, errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

void TAtomicFileWriter::commit() {
    if (fd_ < 0) throw fileError("Cannot write file", target_, EBADF);
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0) ::fchmod(fd_, st.st_mode & 07777);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 || ::rename(tempName_.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        ::unlink(tempName_.c_str());
        throw fileError("Cannot write file", target_, err);
    }
}

}  // namespace ride
