#pragma once
// Prepared HTTP clients of the content downloads and the Humango requests: their time-outs
// and the proxy of the "HttpProxy" setting.

#include <string>

#include "online/Http.h"

namespace online {

struct PreparedClient {
    HttpOptions options;
    // "Update Application via Proxy " + the proxy text; empty without a proxy.
    std::string proxyNote;
};

// Connection 180 s, answer five hours.
PreparedClient setupDownloadHttpClient(const std::string& proxySetting);
// Connection and answer 30 s.
PreparedClient setupShortHttpClient(const std::string& proxySetting);
// Connection 2 s, answer 5 s (preview pictures).
PreparedClient setupQuickHttpClient(const std::string& proxySetting);

// The proxy of a "host:port" text into the options: the host before the first ":", the rest
// a whole number (else EConvertError). An empty text leaves no proxy.
std::string applyProxySetting(HttpOptions& options, const std::string& proxySetting);

}  // namespace online
