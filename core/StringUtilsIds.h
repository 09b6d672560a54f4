#pragma once
// Random identifiers, signatures, address checks and safe names of TStringUtils.
#include <string>

namespace TStringUtils {

// len characters from 0-9 and a-z (OAuth state texts). Empty for len <= 0.
std::string getRandomString(int len);
// len characters from the unreserved set A-Z a-z 0-9 - . _ ~ (PKCE code verifier).
std::string getRandomCodeVerifier(int len);
// A new random GUID in braced upper-case form, e.g. {0F8FAD5B-D9CB-469F-A165-70867728950E}.
std::string newGUIDString();

// Base64 of HMAC-SHA1(signatureBase) under key (bytes of the UTF-8 texts).
std::string generateSignature(const std::string& signatureBase, const std::string& key);

// Checks an address typed by the user; the reason of a failure goes to the log.
bool isValidEmailAddress(const std::string& mail);
// At least one A-Z, one a-z and one digit, nothing outside A-Z a-z 0-9 _ - + : ( ) and blank.
bool checkForLowercaseUppercaseNumber(const std::string& str);

// Text safe as a file name: drops / \ : - % * ? < > ( ) { } # & quotes and accents,
// turns blank , | into "_".
std::string getStringForFilenameX(const std::string& value);
// getStringForFilenameX, then "." -> "_".
std::string getStringForFilename(const std::string& value);
// The characters of value that occur in validChars, in order.
std::string removeNotValidCharacters(const std::string& value, const std::string& validChars);
// Non-overlapping occurrences of substring in value from the left; 0 for an empty substring.
int getSubstringCount(const std::string& substring, const std::string& value);
// "road", "triathlon" or "mtb" in any letter case.
bool isBike(const std::string& typeStr);

}  // namespace TStringUtils

namespace core {

// The log line isValidEmailAddress writes for mail, or the empty text when it passes.
std::string emailAddressProblem(const std::string& mail);

}  // namespace core
