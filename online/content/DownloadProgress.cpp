/*
 * Holds the shared parts of the download clients: the request time-outs, basic credentials given
 * only to the account's own server, and a throttled receive-progress reporter. The client calls
 * the function returned by option() for each chunk. downloadReceiveData then builds a percent,
 * megabyte and speed suffix and sends it to the TDownloadInfo record or to the two sinks. reset()
 * before each request makes the first callback show at once.
 */
#include "online/content/DownloadProgress.h"

#include <algorithm>
#include <cmath>

#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "online/content/DownloadInfo.h"

namespace online {

namespace {

constexpr std::int64_t kMiB = 1048576;

}  // namespace

void setupHttpRequest(HttpOptions& options) {
    options.connectTimeoutMs = 180000;
    options.timeoutMs = 18000000;
}

void downloadAuthEvent(HttpRequest& request, const DownloadAccount& account) {
    // Credentials left from an earlier use of the request are cleared first, so each early return
    // below leaves the request without any.
    request.basicAuth.reset();
    request.basicAuthFirstHopOnly = true;
    if (account.server.empty() || account.user.empty()) return;
    const std::optional<UrlParts> server = parseUrl(account.server);
    const std::optional<UrlParts> target = parseUrl(request.url);
    if (!server || !target) return;
    // Scheme, host and port must all match, so an https account server's password is not sent to
    // an http address on the same host.
    if (server->scheme != target->scheme || server->host != target->host || server->port != target->port) return;
    request.basicAuth = std::make_pair(account.user, account.password);
}

void DownloadProgress::reset() {
    lastDownloadPos = -1;
    lastDownloadTime = -1;
}

std::string DownloadProgress::withSuffix(const std::string& text, const std::string& suffix) {
    std::string base = text;
    const std::size_t open = base.rfind('(');
    if (open != std::string::npos) {
        // Everything from the last '(' on is dropped, together with one blank before it. For
        // example, "ride.mp4 (12%)" with suffix "15%" becomes "ride.mp4 (15%)".
        const std::size_t blank = open > 0 && base[open - 1] == ' ' ? open - 1 : open;
        base.erase(blank);
    }
    return base + " (" + suffix + ")";
}

void DownloadProgress::downloadReceiveData(std::int64_t contentLength, std::int64_t readCount) {
    const TDateTime current = now();
    const std::int64_t elapsed =
        lastDownloadTime == -1 ? 0 : static_cast<std::int64_t>(std::floor((current - lastDownloadTime) * 86400000.0 + 0.5));
    const bool due = lastDownloadTime == -1 || elapsed > std::max<std::int64_t>(showDownloadDetails, 1000);
    // Updates are at least one second apart even when showDownloadDetails is set lower. The first
    // and last chunk (readCount 0 or equal to contentLength) are shown anyway. A skipped call
    // leaves lastDownloadTime alone, so the interval counts from the last shown update.
    if (!due && readCount != 0 && readCount != contentLength) return;
    if (contentLength > 0) {
        ++lastDownloadLog;
        const std::int32_t percent = static_cast<std::int32_t>(readCount * 100 / contentLength);
        if (downloadInfo)
            downloadInfo->setStepValue(static_cast<float>(percent));
        else if (setStepValue)
            setStepValue(percent);
        std::string size;
        if (contentLength > kMiB)
            size = TStringUtils::getFileSizeString(readCount, 1) + "-" + TStringUtils::getFileSizeString(contentLength, 1) +
                   " MB ";
        std::string speed;
        if (contentLength > kMiB && lastDownloadPos >= 0 && elapsed > 0 && readCount > lastDownloadPos) {
            // The speed is the bytes received since the last shown update divided by the elapsed
            // seconds. For example, 3 MiB more after 1500 ms gives 2 MB/s.
            const double mbPerSecond = (static_cast<double>(readCount - lastDownloadPos) / kMiB) / (elapsed / 1000.0);
            const double rounded = std::round(mbPerSecond * 10000.0) / 10000.0;
            speed = " -> " + core::floatToStrNumber(rounded, 15, 1, myFormatSettings) + "MB/s";
        }
        const std::string suffix = size + std::to_string(percent) + "%" + speed;
        std::string text;
        if (downloadInfo) {
            downloadInfo->update([&](auto& v) {
                v.downloadStepText = withSuffix(v.downloadStepText, suffix);
                text = v.downloadStepText;
            });
        } else {
            stepText = withSuffix(stepText, suffix);
            text = stepText;
            if (setStepText) setStepText(text);
        }
        lastDownloadPos = readCount;
        if (lastDownloadLog >= 10) {
            lastDownloadLog = 0;
            mlog::info(text);
        }
    }
    lastDownloadTime = current;
}

std::function<bool(std::int64_t, std::int64_t)> DownloadProgress::option() {
    if (showDownloadDetails <= 0) return {};
    // The client passes (received, total), while downloadReceiveData takes the total first. The
    // lambda holds this, so the object must outlive the transfer. It always returns true.
    return [this](std::int64_t received, std::int64_t total) {
        downloadReceiveData(total, received);
        return true;
    };
}

}  // namespace online
