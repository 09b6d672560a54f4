/*
 * Stores the main browser's cookies in a file and reads them back. Each cookie becomes nine
 * TAB-joined fields, which Crypt scrambles into one line; parseCookieFields undoes the split after
 * Crypt unscrambles a line. writeCookieFile builds the whole content in memory, writes it to an
 * owner-only temporary file and renames that over the target. readCookieFile skips the header
 * line, drops lines that fail to parse and expired cookies, and passes the rest to the caller's
 * add function.
 */
#include "mainform/settings/BrowserCookieFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "core/Crypt.h"
#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"

namespace mainform::browser {

namespace {

const char* boolText(bool value) { return value ? "true" : "false"; }

// Lowers ASCII letters only; other bytes, such as UTF-8 sequences, stay as they are.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Any case of "true" is true, for example "TRUE"; anything else, such as "1" or "", is false.
bool readBool(const std::string& text) { return lower(text) == "true"; }

// Strict is written as "sstsamesite". None, and any value the switch does not list, is written as
// "sstnone".
const char* sameSiteText(ui::SameSite value) {
    switch (value) {
        case ui::SameSite::Lax: return "sstlax";
        case ui::SameSite::Strict: return "sstsamesite";
        case ui::SameSite::None: break;
    }
    return "sstnone";
}

// Text that is not recognised reads as None, so a damaged field never rejects the cookie.
ui::SameSite readSameSite(const std::string& text) {
    const std::string t = lower(text);
    if (t == "sstlax") return ui::SameSite::Lax;
    if (t == "sstsamesite") return ui::SameSite::Strict;
    return ui::SameSite::None;
}

std::string dateTimeText(TDateTime value, const TFormatSettings& fs) {
    int hour = 0, minute = 0, second = 0, msec = 0;
    core::decodeTime(value, hour, minute, second, msec);
    // At exactly midnight only the date is written; tryStrToDateTime reads that form back as
    // midnight.
    if (hour == 0 && minute == 0 && second == 0 && msec == 0) return core::formatDateTime(fs.shortDateFormat, value, fs);
    return core::formatDateTime(fs.shortDateFormat + " " + fs.longTimeFormat, value, fs);
}

// n TABs give n+1 fields: "" gives one empty field, and "a\t" gives "a" and "".
std::vector<std::string> splitTabs(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = text.find('\t', start);
        fields.push_back(text.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

void writeAll(int fd, const std::string& bytes, const std::string& filename) {
    std::size_t done = 0;
    // write may store only part of the bytes, so the loop resumes after the last byte stored.
    // EINTR is retried, and any other error throws.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("Cannot write " + filename + ": " + std::strerror(errno));
        }
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

// A value that contains a TAB gives ten fields on reading, and parseCookieFields rejects such a
// line.
std::string cookieFields(const ui::BrowserCookie& c, const TFormatSettings& fs) {
    // Fields are not escaped: a TAB inside one gives a line the reader skips.
    return c.domain + '\t' + c.path + '\t' + c.name + '\t' + c.value + '\t' + dateTimeText(c.expires, fs) + '\t' +
           boolText(c.secure) + '\t' + boolText(c.httpOnly) + '\t' + boolText(c.session) + '\t' +
           sameSiteText(c.sameSite);
}

std::string cookieLine(const ui::BrowserCookie& cookie, const TFormatSettings& fs) {
    return Crypt::encrypt(cookieFields(cookie, fs), Crypt::kCookieFileKey);
}

ParsedCookie parseCookieFields(const std::string& text, const TFormatSettings& fs) {
    ParsedCookie parsed;
    const std::vector<std::string> f = splitTabs(text);
    // Only exactly nine fields are accepted. The expiry is checked before any field is copied, so
    // a rejected cookie stays default.
    if (f.size() != 9) {
        parsed.problem = "Cookie with wrong length " + std::to_string(f.size());
        return parsed;
    }
    ui::BrowserCookie& c = parsed.cookie;
    if (!core::tryStrToDateTime(f[4], fs, c.expires)) {
        parsed.problem = "Cookie with wrong expiry " + f[4];
        return parsed;
    }
    c.domain = f[0];
    c.path = f[1];
    c.name = f[2];
    c.value = f[3];
    c.secure = readBool(f[5]);
    c.httpOnly = readBool(f[6]);
    c.session = readBool(f[7]);
    c.sameSite = readSameSite(f[8]);
    parsed.ok = true;
    return parsed;
}

void writeCookieFile(const std::string& filename, const std::vector<ui::BrowserCookie>& cookies,
                     const TFormatSettings& fs) {
    // The UTF-8 byte-order mark, the header and each line end in CR LF, as the file format
    // requires.
    std::string bytes = "\xEF\xBB\xBF";
    bytes += kCookieFileHeader;
    bytes += "\r\n";
    for (const ui::BrowserCookie& cookie : cookies) bytes += cookieLine(cookie, fs) + "\r\n";
    // The size check can fail before any file is touched; its nonzero result is an errno value.
    if (const int fault = TFileUtils::writeFaultFor(filename, bytes.size()))
        throw std::runtime_error("Cannot write " + filename + ": " + std::strerror(fault));
    // Created for the owner alone, so the cookies are never readable by others, not even
    // while they are written.
    const std::string temp = filename + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("Cannot write " + temp + ": " + std::strerror(errno));
    try {
        ::fchmod(fd, 0600);
        writeAll(fd, bytes, filename);
    } catch (...) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    const bool closed = ::close(fd) == 0;
    // rename replaces the target in one step, so readers see either the old file or the complete
    // new one; on any failure the old file stays.
    if (!closed || ::rename(temp.c_str(), filename.c_str()) != 0) {
        // errno is saved before unlink, which may change it.
        const int err = errno;
        ::unlink(temp.c_str());
        throw std::runtime_error("Cannot write " + filename + ": " + std::strerror(err));
    }
}

int readCookieFile(const std::string& filename, const TFormatSettings& fs, TDateTime now,
                   const std::function<void(const ui::BrowserCookie&)>& add) {
    mlog::info("ReadCookies from " + filename);
    const std::vector<std::string> lines = TFileUtils::readFileUTF8Safe(filename);
    int added = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const ParsedCookie parsed = parseCookieFields(Crypt::decrypt(lines[i], Crypt::kCookieFileKey), fs);
        if (!parsed.ok) {
            mlog::info(parsed.problem);
            continue;
        }
        const ui::BrowserCookie& cookie = parsed.cookie;
        // A cookie that expires exactly at now is still added; only one that expired strictly
        // before now is dropped.
        if (now > cookie.expires) {
            mlog::info("Skip expired cookie " + cookie.domain + " " + dateTimeText(cookie.expires, fs));
            continue;
        }
        // A cookie the browser rejects is logged and not counted, and the loop goes on with the
        // next line.
        try {
            add(cookie);
            ++added;
        } catch (const std::exception& e) {
            mlog::info(std::string("addCookie-Error: ") + e.what());
        }
    }
    mlog::info("Added " + std::to_string(added) + " cookies");
    return added;
}

}  // namespace mainform::browser
