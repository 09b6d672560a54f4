#pragma once
// Log lines of web requests without their secrets: the values of token, code, client secret
// and password keys are shown masked (first four characters and the length).

#include <string>

namespace online {

// The text with the value of each of access_token, refresh_token, id_token, accessToken,
// refreshToken, code, client_secret and password masked, in JSON ("key":"value", blanks
// allowed around the colon) and in query or form text (key=value up to "&").
std::string maskSecrets(const std::string& text);

}  // namespace online
