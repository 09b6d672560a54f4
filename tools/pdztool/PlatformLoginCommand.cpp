// pdztool platform login P [--set K=V]... [--code C] [--refresh TOKEN [--email E]] [--ca FILE]
//   [--verifier V]: a training platform's login as the program runs it. Without a code it prints
// the address of the platform's login page (Athletica: with a fresh PKCE verifier to pass back
// with --verifier); with a code it runs the code exchange, with --refresh the bearer refresh, and
// prints what the answer gave, tokens masked. Settings are our defaults changed by --set.

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "core/Crypt.h"
#include "mainform/shell/Resources.h"
#include "online/Http.h"
#include "online/LogMask.h"
#include "online/oauth/OAuthPlatforms.h"
#include "tools/pdztool/Command.h"

namespace {

using namespace online::oauth;

// Prints the method and the masked address, sends the request and prints the status. Each token
// field present in the answer follows; tokens are masked and a missing token prints "none".
void printTokens(std::ostream& out, const LoginPlatform& p, const online::HttpRequest& request,
                 const online::Http& http) {
    out << request.method << " " << online::maskSecrets(request.url) << "\n";
    const TokenResult got = requestTokens(http, p.platform, request);
    out << "status " << got.response.status << " " << got.response.statusText << "\n";
    const TokenAnswer& t = got.tokens;
    out << "access token " << (t.hasAccessToken() ? core::maskSecret(t.accessToken) : std::string("none"))
        << "\n";
    if (t.expiresIn) out << "expires in " << *t.expiresIn << "\n";
    if (t.expiresAt) out << "expires at " << *t.expiresAt << "\n";
    out << "refresh token " << (t.refreshToken ? core::maskSecret(*t.refreshToken) : std::string("none"))
        << "\n";
    if (t.athleteId) out << "athlete id " << *t.athleteId << "\n";
}

int runPlatformLogin(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << "usage: pdztool platform login P [--set K=V]... [--code C] [--refresh TOKEN [--email E]]"
               " [--ca FILE] [--verifier V]\n";
        return pdztool::kUsage;
    }
    // An unknown name or a platform without a login entry is a usage error.
    const auto platform = platformByName(args[0]);
    const LoginPlatform* info = platform ? loginPlatform(*platform) : nullptr;
    if (!info) {
        err << "pdztool platform login: unknown platform " << args[0] << "\n";
        return pdztool::kUsage;
    }
    // The defaults file gives the settings, and each --set then changes one key.
    PlatformSettings settings =
        PlatformSettings::load(mainform::resourcesDir() + "/defaults/platforms.json", nullptr);
    std::optional<std::string> code, refresh;
    std::string email, verifier;
    online::HttpOptions options;
    // Options without a following value fall through to "unknown argument".
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--set" && hasValue) {
            const std::string& pair = args[++i];
            const auto eq = pair.find('=');
            if (eq == std::string::npos) {
                err << "pdztool platform login: --set wants KEY=VALUE\n";
                return pdztool::kUsage;
            }
            settings.set(pair.substr(0, eq), pair.substr(eq + 1));
        } else if (a == "--code" && hasValue) {
            code = args[++i];
        } else if (a == "--refresh" && hasValue) {
            refresh = args[++i];
        } else if (a == "--email" && hasValue) {
            email = args[++i];
        } else if (a == "--ca" && hasValue) {
            options.caFile = args[++i];
        } else if (a == "--verifier" && hasValue) {
            verifier = args[++i];
        } else {
            err << "pdztool platform login: unknown argument " << a << "\n";
            return pdztool::kUsage;
        }
    }
    out << "platform " << info->name << "\n";
    // A platform whose login is not specified prints its name and then returns kNotFound.
    if (!info->specified) {
        out << "login not known\n";
        return pdztool::kNotFound;
    }
    // With neither a code nor a refresh token, only the authorise address is printed, built with a
    // fresh PKCE pair. For Athletica the verifier is printed too, to be passed back with
    // --verifier.
    if (!code && !refresh) {
        Pkce pkce = Pkce::create();
        out << "authorise " << authoriseUrl(info->platform, settings, &pkce) << "\n";
        if (info->platform == ETokenPlatform::Athletica) out << "verifier " << pkce.verifier << "\n";
        return pdztool::kOk;
    }
    const online::Http http(options);
    try {
        // A code and a refresh token can both be given; the code exchange runs first, then the
        // refresh.
        if (code) {
            Pkce pkce;
            // The verifier from --verifier, empty if not given, goes into the code exchange.
            pkce.verifier = verifier;
            out << info->exchangeLog << "\n";
            printTokens(out, *info, *codeExchangeRequest(info->platform, settings, *code, &pkce), http);
        }
        if (refresh) {
            const auto request = refreshRequest(info->platform, settings, *refresh, email);
            // refreshRequest gives nothing when the platform has no refresh, which returns
            // kNotFound.
            if (!request) {
                out << "no refresh\n";
                return pdztool::kNotFound;
            }
            out << info->refreshLog << "\n";
            printTokens(out, *info, *request, http);
        }
    } catch (const online::HttpError& e) {
        out << "failed " << e.what() << "\n";
        return pdztool::kFailed;
    }
    return pdztool::kOk;
}

const bool registered = pdztool::registerCommand(
    {"platform login",
     "platform login P [--set K=V]... [--code C] [--refresh TOKEN [--email E]] [--ca FILE] [--verifier V]",
     &runPlatformLogin});

}  // namespace
