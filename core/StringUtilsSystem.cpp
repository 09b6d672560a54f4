/*
 * Answers system questions for TStringUtils on a POSIX system: host name, first IPv4 address,
 * processor count, architecture, release text and the country of the user's locale. The
 * TStringUtils functions gather the raw readings (uname, os-release files, locale variables) and
 * hand them to the core helpers, which only parse text and can be called with plain strings.
 * Country codes come from a packed table of five-character entries that is scanned in order, and
 * the processor count is read once and then cached. Most failures give empty text or -1, but
 * getComputerName throws and getNumberOfThreads falls back to 1.
 */
#include "core/StringUtilsSystem.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace {

// ISO 3166-1: two-letter code followed by three-letter code, sorted by the former.
constexpr const char* kCountries =
    "ADANDAEAREAFAFGAGATGAIAIAALALBAMARMAOAGOAQATAARARGASASMATAUTAUAUSAWABWAXALAAZAZEBABIHBBBRBBDBGDBEBEL"
    "BFBFABGBGRBHBHRBIBDIBJBENBLBLMBMBMUBNBRNBOBOLBQBESBRBRABSBHSBTBTNBVBVTBWBWABYBLRBZBLZCACANCCCCKCDCOD"
    "CFCAFCGCOGCHCHECICIVCKCOKCLCHLCMCMRCNCHNCOCOLCRCRICUCUBCVCPVCWCUWCXCXRCYCYPCZCZEDEDEUDJDJIDKDNKDMDMA"
    "DODOMDZDZAECECUEEESTEGEGYEHESHERERIESESPETETHFIFINFJFJIFKFLKFMFSMFOFROFRFRAGAGABGBGBRGDGRDGEGEOGFGUF"
    "GGGGYGHGHAGIGIBGLGRLGMGMBGNGINGPGLPGQGNQGRGRCGSSGSGTGTMGUGUMGWGNBGYGUYHKHKGHMHMDHNHNDHRHRVHTHTIHUHUN"
    "IDIDNIEIRLILISRIMIMNININDIOIOTIQIRQIRIRNISISLITITAJEJEYJMJAMJOJORJPJPNKEKENKGKGZKHKHMKIKIRKMCOMKNKNA"
    "KPPRKKRKORKWKWTKYCYMKZKAZLALAOLBLBNLCLCALILIELKLKALRLBRLSLSOLTLTULULUXLVLVALYLBYMAMARMCMCOMDMDAMEMNE"
    "MFMAFMGMDGMHMHLMKMKDMLMLIMMMMRMNMNGMOMACMPMNPMQMTQMRMRTMSMSRMTMLTMUMUSMVMDVMWMWIMXMEXMYMYSMZMOZNANAM"
    "NCNCLNENERNFNFKNGNGANINICNLNLDNONORNPNPLNRNRUNUNIUNZNZLOMOMNPAPANPEPERPFPYFPGPNGPHPHLPKPAKPLPOLPMSPM"
    "PNPCNPRPRIPSPSEPTPRTPWPLWPYPRYQAQATREREUROROURSSRBRURUSRWRWASASAUSBSLBSCSYCSDSDNSESWESGSGPSHSHNSISVN"
    "SJSJMSKSVKSLSLESMSMRSNSENSOSOMSRSURSSSSDSTSTPSVSLVSXSXMSYSYRSZSWZTCTCATDTCDTFATFTGTGOTHTHATJTJKTKTKL"
    "TLTLSTMTKMTNTUNTOTONTRTURTTTTOTVTUVTWTWNTZTZAUAUKRUGUGAUMUMIUSUSAUYURYUZUZBVAVATVCVCTVEVENVGVGBVIVIR"
    "VNVNMVUVUTWFWLFWSWSMYEYEMYTMYTZAZAFZMZMBZWZWE";

std::string upper(std::string s) {
    // The unsigned char cast keeps bytes above 0x7F from being passed to std::toupper as negative
    // values.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string readWholeFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened and an empty file both give the empty text, so callers cannot
    // tell them apart.
    if (!in) return {};
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// One os-release value: unquoted, or in single or double quotes (backslash escapes in the latter).
std::string unquoteOsReleaseValue(const std::string& raw) {
    if (raw.empty()) return raw;
    const char q = raw[0];
    // A value without a leading quote is returned exactly as written, including any blanks.
    if (q != '"' && q != '\'') return raw;
    std::string out;
    // Reads up to the matching quote and ignores whatever follows it; an unterminated quote takes
    // the rest of the line. In a double-quoted value a backslash makes the next character literal,
    // so an escaped quote comes out as a plain quote; in a single-quoted value the backslash is
    // kept.
    for (size_t i = 1; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == q) break;
        // A backslash that is the last character has nothing to escape, so it is copied as an
        // ordinary character.
        if (q == '"' && c == '\\' && i + 1 < raw.size()) {
            out += raw[++i];
            continue;
        }
        out += c;
    }
    return out;
}

}  // namespace

namespace core {

std::string countryAlpha3(const std::string& alpha2) {
    if (alpha2.size() != 2) return {};
    const std::string key = upper(alpha2);
    const size_t n = std::strlen(kCountries);
    // Each entry is five characters, the two-letter code followed by the three-letter code, so the
    // scan steps by five and compares the first two; i + 5 <= n ignores a short tail. The key is
    // upper-cased first, so "at" and "AT" match the same entry.
    for (size_t i = 0; i + 5 <= n; i += 5) {
        if (kCountries[i] == key[0] && kCountries[i + 1] == key[1]) return std::string(kCountries + i + 2, 3);
    }
    return {};
}

std::string countryCodeFromLocale(const std::string& localeName) {
    // language[_territory][.codeset][@modifier]
    const size_t us = localeName.find('_');
    if (us == std::string::npos) return {};
    // Example: "de_AT.UTF-8" gives the territory "AT", the text after "_" and before ".";
    // "en_GB@euro" stops at "@". With neither "." nor "@", npos as the length takes the rest.
    // Without "_", as in "C", the result is empty.
    const size_t end = localeName.find_first_of(".@", us + 1);
    const std::string territory = localeName.substr(us + 1, end == std::string::npos ? end : end - us - 1);
    const std::string a3 = countryAlpha3(territory);
    // Returns the first two letters of the three-letter code, not the territory as it was given.
    return a3.empty() ? std::string() : a3.substr(0, 2);
}

std::string releaseTextFromOsRelease(const std::string& osReleaseContent, const std::string& kernelRelease) {
    std::map<std::string, std::string> values;
    std::istringstream in(osReleaseContent);
    std::string line;
    while (std::getline(in, line)) {
        // Stripping CR makes files with CR LF line ends parse the same way.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const size_t eq = line.find('=');
        // Lines without "=" or with an empty key are skipped, and a later duplicate key overwrites
        // an earlier one.
        if (eq == std::string::npos || eq == 0) continue;
        values[line.substr(0, eq)] = unquoteOsReleaseValue(line.substr(eq + 1));
    }
    // Example: no PRETTY_NAME, NAME=Foo, VERSION_ID="1.2" and kernel 6.1 give "Foo 1.2 (6.1)".
    // When every field is empty, the kernel stands alone without brackets.
    std::string text = values["PRETTY_NAME"];
    if (text.empty()) {
        text = values["NAME"];
        const std::string& version = values["VERSION_ID"];
        if (!version.empty()) text += text.empty() ? version : " " + version;
    }
    if (!kernelRelease.empty()) text += text.empty() ? kernelRelease : " (" + kernelRelease + ")";
    return text;
}

int architectureFromMachine(const std::string& machine) {
    const std::string m = lower(machine);
    if (m == "x86_64" || m == "amd64") return TStringUtils::arIntelX64;
    if (m == "i386" || m == "i486" || m == "i586" || m == "i686" || m == "x86")
        return TStringUtils::arIntelX86;
    // The armv8 test must run before the plain "arm" prefix test, or "armv8l" would be reported as
    // arARM32. rfind(x, 0) == 0 is a prefix test.
    if (m == "aarch64" || m == "arm64" || m.rfind("armv8", 0) == 0) return TStringUtils::arARM64;
    if (m.rfind("arm", 0) == 0) return TStringUtils::arARM32;
    return -1;
}

}  // namespace core

namespace TStringUtils {

std::string getLocalIPAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    std::string result;
    // Takes the first entry in the system's list that is up, is not loopback and has an IPv4
    // address; an entry whose address cannot be formatted is skipped.
    for (ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
        if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET) continue;
        if ((it->ifa_flags & IFF_UP) == 0 || (it->ifa_flags & IFF_LOOPBACK) != 0) continue;
        char buf[INET_ADDRSTRLEN] = {};
        const auto* sin = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
        if (inet_ntop(AF_INET, &sin->sin_addr, buf, sizeof buf) == nullptr) continue;
        result = buf;
        break;
    }
    // Every path after a successful getifaddrs reaches this line, so the list is freed whether or
    // not an address was found.
    freeifaddrs(list);
    return result == "127.0.0.1" ? std::string() : result;
}

std::string getComputerName() {
    char buf[HOST_NAME_MAX + 1] = {};
    // The buffer is zeroed and gethostname gets one byte less than its size, so the last byte
    // stays NUL even if a cut name has no terminator. An empty name throws as well.
    if (gethostname(buf, sizeof buf - 1) != 0 || buf[0] == '\0')
        throw std::runtime_error("Computer name not detected");
    return buf;
}

int getNumberOfThreads() {
    // Computed on the first call only, because a function-local static is initialized once and
    // thread-safely. A failing or non-positive sysconf result gives 1.
    static const int count = [] {
        const long n = sysconf(_SC_NPROCESSORS_ONLN);
        return n > 0 ? static_cast<int>(n) : 1;
    }();
    return count;
}

std::string OSArchitectureToStr(int a) {
    // Any value outside the enum gives the default text.
    switch (a) {
        case arIntelX86:
            return "Intel X86";
        case arIntelX64:
            return "Intel X64";
        case arARM32:
            return "ARM32";
        case arARM64:
            return "ARM64";
        default:
            return "Unkown OS Architecture";
    }
}

std::string OSPlatformToStr(int p) {
    switch (p) {
        case pfWindows:
            return "Windows";
        case pfMacOS:
            return "MacOS";
        case pfiOS:
            return "iOS";
        case pfAndroid:
            return "Android";
        case pfWinRT:
            return "Windows RT";
        case pfLinux:
            return "Linux";
        default:
            return "Unknown OS Platform";
    }
}

int getOSArchitecture() {
    utsname u{};
    // A uname failure gives -1, the same result as an unknown machine.
    if (uname(&u) != 0) return -1;
    return core::architectureFromMachine(u.machine);
}

int getOSPlatform() { return pfLinux; }

std::string getWindowsBuild() {
    try {
        std::string content = readWholeFile("/etc/os-release");
        // /usr/lib/os-release is read only when /etc/os-release is missing or empty.
        if (content.empty()) content = readWholeFile("/usr/lib/os-release");
        utsname u{};
        // The kernel part is left out when uname fails.
        const std::string kernel = uname(&u) == 0 ? std::string(u.release) : std::string();
        return core::releaseTextFromOsRelease(content, kernel);
    } catch (...) {
        // A missing or unreadable release gives the empty text.
        return {};
    }
}

std::string getCountryCode() {
    // The first variable that is set and non-empty decides, even if it names no country: LC_ALL=C
    // gives the empty text without LANG being looked at.
    for (const char* var : {"LC_ALL", "LC_ADDRESS", "LANG"}) {
        const char* value = std::getenv(var);
        if (value != nullptr && *value != '\0') return core::countryCodeFromLocale(value);
    }
    return {};
}

bool isDarkmodeOn(const std::string& usedStyle) {
    if (usedStyle.empty()) return false;
    return lower(usedStyle) != "light";
}

// Fixed results on this platform: no device details, and this check and the OS checks below all
// report false.
std::string getDeviceDetails() { return {}; }

bool getSlowHardware() { return false; }

bool isChromeOS() { return false; }

bool isHarmonyOS() { return false; }

bool isFireOS() { return false; }

std::string getLineFeed() { return "\r\n"; }

}  // namespace TStringUtils
