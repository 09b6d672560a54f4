/*
 * Sets up platform clients and handles failed platform requests: a failure either becomes an
 * exception or is recorded in a state, depending on whether the queued uploads are running.
 */
#include "online/PlatformHttp.h"

#include <charconv>

#include "core/MyLog.h"

namespace online {

// Clears progress and sets the time-outs before parsing the proxy, so those stay set when the port
// throws.
std::string setupPlatformHttpClient(HttpOptions& options, const std::string& proxyText) {
    options.progress = nullptr;
    options.connectTimeoutMs = kPlatformConnectTimeoutMs;
    options.timeoutMs = kPlatformResponseTimeoutMs;
    options.proxy.clear();
    if (proxyText.empty()) return {};
    const std::size_t colon = proxyText.find(':');
    // With no colon, substr takes the whole text, so "8080" alone gives host "8080", port 8080,
    // and the proxy "8080:8080".
    const std::string host = proxyText.substr(0, colon);
    const std::string portText = colon == std::string::npos ? proxyText : proxyText.substr(colon + 1);
    int port = 0;
    const char* end = portText.data() + portText.size();
    const auto [at, ec] = std::from_chars(portText.data(), end, port);
    // from_chars must use up the whole text. An empty text, "80x", a leading "+" or a leading
    // blank all throw.
    if (portText.empty() || ec != std::errc() || at != end)
        throw std::invalid_argument("'" + portText + "' is not a valid integer value");
    options.proxy = host + ":" + std::to_string(port);
    return "Update Application via Proxy " + proxyText;
}

void uploadRequestError(const std::string& message, bool startUploadTraining, RequestErrorState& state) {
    mlog::info("Error during upload: " + message);
    if (startUploadTraining) throw UploadRequestError(message);
    state.httpRequestHasErrorText = "Error during upload: " + message;
    state.httpRequestHasError = true;
}

HttpResponse sendPlatformRequest(const Http& http, const HttpRequest& request, bool startUploadTraining,
                                 RequestErrorState& state) {
    try {
        return http.send(request);
    } catch (const HttpError& e) {
        uploadRequestError(e.what(), startUploadTraining, state);
    }
    // Reached only when uploadRequestError recorded the error instead of throwing; the default
    // response has status 0.
    return {};
}

}  // namespace online
