#pragma once
// System and environment information of TStringUtils.
#include <string>

namespace TStringUtils {

// Processor architectures and operating-system platforms, in the order of the
// platform's version record.
enum TOSArchitecture { arIntelX86 = 0, arIntelX64 = 1, arARM32 = 2, arARM64 = 3 };
enum TOSPlatform { pfWindows = 0, pfMacOS = 1, pfiOS = 2, pfAndroid = 3, pfWinRT = 4, pfLinux = 5 };

// The first local (non-loopback) IPv4 address as dotted text; empty when there
// is none or it is 127.0.0.1.
std::string getLocalIPAddress();
// The machine's host name; throws std::runtime_error("Computer name not detected").
std::string getComputerName();
// Logical processors, counted once.
int getNumberOfThreads();
std::string OSArchitectureToStr(int a);
std::string OSPlatformToStr(int p);
// Architecture and platform of the running system (values of the enums above;
// an architecture outside them gives -1).
int getOSArchitecture();
int getOSPlatform();
// The system's release text (distribution name and version, kernel release);
// empty when it cannot be read. Never throws.
std::string getWindowsBuild();
// First two letters of the three-letter country name of the user's locale, in
// upper case (de_AT gives AU); empty when the locale names no known country.
std::string getCountryCode();
// False for the empty name; true unless the name is "light" in any letter case.
bool isDarkmodeOn(const std::string& usedStyle);
std::string getDeviceDetails();
bool getSlowHardware();
bool isChromeOS();
bool isHarmonyOS();
bool isFireOS();
// CR LF.
std::string getLineFeed();

}  // namespace TStringUtils

namespace core {

// Three-letter ISO country code for a two-letter one ("AT" gives "AUT"); empty when unknown.
std::string countryAlpha3(const std::string& alpha2);
// Country code as getCountryCode gives it for a POSIX locale name such as
// "de_AT.UTF-8" or "en_GB@euro"; empty without a known territory.
std::string countryCodeFromLocale(const std::string& localeName);
// Release text from the contents of an os-release file and a kernel release:
// PRETTY_NAME (else NAME and VERSION_ID), then the kernel in brackets.
std::string releaseTextFromOsRelease(const std::string& osReleaseContent, const std::string& kernelRelease);
// Architecture value for a uname machine text ("x86_64" gives arIntelX64); -1 when unknown.
int architectureFromMachine(const std::string& machine);

}  // namespace core
