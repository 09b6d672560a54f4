#pragma once
// The client set-up of the ride uploads and the video-chat rooms, and what a failed request
// of them does: while the queued uploads run the failure is raised for the running upload to
// report; otherwise it is recorded for the caller to test after the request.

#include <stdexcept>
#include <string>

#include "online/Http.h"

namespace online {

// Connection and answer time-outs of the platform clients.
inline constexpr std::int64_t kPlatformConnectTimeoutMs = 180000;
inline constexpr std::int64_t kPlatformResponseTimeoutMs = 180000;

// Sets the time-outs and the proxy ("host:port", empty: none) of a platform client. The
// result is empty without a proxy, else "Update Application via Proxy " + the proxy text.
// A port that is no whole number throws std::invalid_argument after the time-outs are set.
std::string setupPlatformHttpClient(HttpOptions& options, const std::string& proxyText);

// The failure of a request as the caller tests it afterwards.
struct RequestErrorState {
    bool httpRequestHasError = false;
    std::string httpRequestHasErrorText;
};

// Raised while the queued uploads run; the message is the request's error.
class UploadRequestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Logs "Error during upload: " + message; raises UploadRequestError while startUploadTraining
// is set, else records the text in the state.
void uploadRequestError(const std::string& message, bool startUploadTraining, RequestErrorState& state);

// Sends the request; a request without an answer goes through uploadRequestError and gives
// an answer of status 0 when it does not raise.
HttpResponse sendPlatformRequest(const Http& http, const HttpRequest& request, bool startUploadTraining,
                                 RequestErrorState& state);

}  // namespace online
