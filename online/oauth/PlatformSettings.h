#pragma once
// The platform logins' settings: hosts, client registrations and the redirect site. Each
// value comes from the settings when they hold the key, else from our defaults in
// resources/defaults/platforms.json. A snapshot: safe to read from any thread.
//
// Keys: "<P>Host" (or "<P>ApiHost", "<P>LoginHost", "<P>WebHost" where a platform has two),
// "<P>ClientId", "<P>ClientSecret", Tredict's "TredictCredential", "TredictRefreshCredential"
// (scrambled), "TredictAppId" and "TredictTokenPath", Intervals' "IntervalsClientSecret"
// (scrambled), "RedirectSite" and "RedirectSiteStrava2". A host is scheme, host and an
// optional port, without a trailing "/".

#include <map>
#include <string>

class TConfigList;

namespace online::oauth {

class PlatformSettings {
public:
    PlatformSettings() = default;
    explicit PlatformSettings(std::map<std::string, std::string> values) : values_(std::move(values)) {}

    // The defaults of the file, each replaced by the settings' value when they hold its key.
    static PlatformSettings load(const std::string& defaultsFile, const TConfigList* settings);
    // The key/value texts of a defaults file; empty (logged) when it cannot be read.
    static std::map<std::string, std::string> readDefaults(const std::string& file);

    // The value; empty for an unknown key.
    std::string value(const std::string& key) const;
    void set(const std::string& key, const std::string& value);
    // A host value without its trailing "/".
    std::string host(const std::string& key) const;
    // The redirect site of every platform login; "RedirectSite not set" is logged when empty.
    std::string redirectSite() const;
    // Strava's second redirect address.
    std::string stravaRedirectSite() const;
    const std::map<std::string, std::string>& values() const { return values_; }

private:
    std::map<std::string, std::string> values_;
};

}  // namespace online::oauth
