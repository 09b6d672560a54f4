// Reads the input as a platform's answer to a token request, for every platform's way of
// reading it, masks it for the log, and takes it as an address: the capture's parse and the
// percent and Base64 codecs, which must give back what they encoded.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/Codecs.h"
#include "online/Http.h"
#include "online/LogMask.h"
#include "online/oauth/OAuthPlatforms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const auto& platform : online::oauth::capturePlatforms()) {
        const auto tokens = online::oauth::scanTokenAnswer(platform.platform, text);
        if (tokens.accessToken.size() > text.size()) std::abort();
    }
    online::maskSecrets(text);
    online::parseUrl(text);
    if (core::percentDecode(core::percentEncode(text)) != text) std::abort();
    for (auto alphabet : {core::Base64Alphabet::Standard, core::Base64Alphabet::UrlSafe}) {
        const auto back = core::base64Decode(core::base64Encode(text, alphabet), alphabet);
        if (!back || std::string(back->begin(), back->end()) != text) std::abort();
        core::base64Decode(text, alphabet);
    }
    return 0;
}
