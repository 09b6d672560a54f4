#pragma once
// The cookie file "Pedalzon.bck": the main browser's cookies from one run to the next.
// UTF-8 with a byte-order mark, lines ending in CR LF; line 1 "PedalzonCookies v1", then one
// cookie a line: its nine fields (domain, path, name, value, expires, secure, httpOnly,
// session, sameSite) joined by TABs and scrambled under Crypt::kCookieFileKey as hex text.
// It holds login sessions: it is written for its owner only (0600).

#include <functional>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "ui/WebBrowserView.h"

namespace mainform::browser {

inline constexpr const char* kCookieFileHeader = "PedalzonCookies v1";
inline constexpr const char* kCookieFileName = "Pedalzon.bck";

// The nine fields of a cookie joined by TABs, unscrambled. Expires in the settings' short
// date and long time form, the time left out at midnight exactly.
std::string cookieFields(const ui::BrowserCookie& cookie, const TFormatSettings& fs);
// The scrambled line of the file.
std::string cookieLine(const ui::BrowserCookie& cookie, const TFormatSettings& fs);

// A cookie read back from its unscrambled fields; the problem (the log line) when the line
// is not one: "Cookie with wrong length N", "Cookie with wrong expiry TEXT".
struct ParsedCookie {
    bool ok = false;
    ui::BrowserCookie cookie;
    std::string problem;
};
ParsedCookie parseCookieFields(const std::string& fields, const TFormatSettings& fs);

// Writes the header and one line per cookie, replacing the file through a temporary file of
// mode 0600; throws std::runtime_error on failure.
void writeCookieFile(const std::string& filename, const std::vector<ui::BrowserCookie>& cookies,
                     const TFormatSettings& fs);

// Reads the file's cookie lines (the first line is skipped unread): each good cookie not
// expired at `now` goes to `add`; bad and expired lines are logged and skipped, as is a cookie
// `add` throws for ("addCookie-Error: "). Logs "ReadCookies from " and "Added N cookies";
// returns N.
int readCookieFile(const std::string& filename, const TFormatSettings& fs, TDateTime now,
                   const std::function<void(const ui::BrowserCookie&)>& add);

}  // namespace mainform::browser
