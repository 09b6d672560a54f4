/*
 * Builds HttpOptions for three kinds of client that differ only in their connect and total
 * time-outs, and writes the proxy setting into each.
 */
#include "online/HttpClients.h"

#include "core/Numbers.h"

namespace online {

// The proxy is cleared first, so reused options lose any earlier proxy. Example:
// "proxy.local:8080" gives the proxy "proxy.local:8080". A text without a colon gives an empty
// host and uses the whole text as the port.
std::string applyProxySetting(HttpOptions& options, const std::string& proxySetting) {
    options.proxy.clear();
    if (proxySetting.empty()) return {};
    const std::size_t colon = proxySetting.find(':');
    const std::string host = colon == std::string::npos ? std::string() : proxySetting.substr(0, colon);
    const std::int32_t port =
        core::strToInt(colon == std::string::npos ? proxySetting : proxySetting.substr(colon + 1));
    options.proxy = host + ":" + std::to_string(port);
    return "Update Application via Proxy " + proxySetting;
}

namespace {

PreparedClient prepared(std::int64_t connectMs, std::int64_t answerMs, const std::string& proxySetting) {
    PreparedClient c;
    c.options.connectTimeoutMs = connectMs;
    c.options.timeoutMs = answerMs;
    c.proxyNote = applyProxySetting(c.options, proxySetting);
    return c;
}

}  // namespace

PreparedClient setupDownloadHttpClient(const std::string& proxySetting) {
    // This allows 180000 ms (three minutes) to connect and 18000000 ms (five hours) for the whole
    // transfer.
    return prepared(180000, 18000000, proxySetting);
}

PreparedClient setupShortHttpClient(const std::string& proxySetting) { return prepared(30000, 30000, proxySetting); }

PreparedClient setupQuickHttpClient(const std::string& proxySetting) { return prepared(2000, 5000, proxySetting); }

}  // namespace online
