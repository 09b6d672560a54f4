#pragma once
// The download clients' shared parts: the time-outs of a request, the download account's
// credentials (sent only to the chosen download server), and the receive progress that shows
// per cent, megabytes and speed at most once per interval.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "online/Http.h"

class TDownloadInfo;

namespace online {

// A request of the update check and the file downloads: connection 180 s, answer five hours,
// whatever the client holds.
void setupHttpRequest(HttpOptions& options);

// The download account: user and password (settings "DownloadServerUser",
// "DownloadServerPassword") and the one server they belong to (item 2 of "Download-Server").
struct DownloadAccount {
    std::string user;
    std::string password;
    std::string server;
};
// Basic credentials on the request when its address has the scheme, host and port of the
// account's server; none for any other address, and none after a redirect.
void downloadAuthEvent(HttpRequest& request, const DownloadAccount& account);

// The receive progress of one download at a time.
class DownloadProgress {
public:
    // Minimum milliseconds between two updates; -1: no progress at all.
    std::int32_t showDownloadDetails = 5000;
    std::int64_t lastDownloadPos = -1;
    TDateTime lastDownloadTime = -1;
    std::int32_t lastDownloadLog = 0;
    // The running thread's record: the values go there. Without one the step value and text go
    // to the two sinks (they hand them to the UI thread).
    std::shared_ptr<TDownloadInfo> downloadInfo;
    std::function<void(std::int32_t percent)> setStepValue;
    std::function<void(const std::string& text)> setStepText;
    // The step text as last shown (without a record).
    std::string stepText;
    TFormatSettings myFormatSettings = core::fileFormatSettings();
    std::function<TDateTime()> now = [] { return core::Clock::now(); };

    // Before a request: the first callback shows at once, without speed.
    void reset();
    void downloadReceiveData(std::int64_t contentLength, std::int64_t readCount);
    // The client's progress option; none when showDownloadDetails is not above 0.
    std::function<bool(std::int64_t received, std::int64_t total)> option();

    // The text with its bracketed progress suffix replaced.
    static std::string withSuffix(const std::string& text, const std::string& suffix);
};

}  // namespace online
