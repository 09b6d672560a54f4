#pragma once
// The program's default font ("Inter" 13) and the device form factor.
// Qt-free header: the implementation talks to the Qt font database and screens.

#include <string>
#include <vector>

class TDefaultFont {
public:
    static std::string getDefaultFontFamilyName();
    static float getDefaultFontSize();

    // Makes the named font resource available to this process only. Returns
    // false (and logs) when the resource is unknown or cannot be read.
    static bool loadFont(const std::string& rcname);

    // Installs "Inter" at 13 as the default of every control without a font of
    // its own. Needs the Qt application object.
    static void install();

    // Files tried for a font resource, first existing one wins (tests replace it).
    static void setResourceFiles(const std::string& rcname, std::vector<std::string> files);
    static std::vector<std::string> resourceFiles(const std::string& rcname);
};

class TMyDeviceInfo {
public:
    enum class DeviceClass {
        Unknown,
        Desktop,
        Phone,
        MediaPlayer,
        Tablet,
        Automotive,
        Industrial,
        Embedded,
        Watch,
        Glasses,
        Elf,
        Dwarf,
        Wizard
    };
    enum class Orientation { Portrait, Landscape, InvertedPortrait, InvertedLandscape };

    // True on a phone-sized device; logs "Display: " + class word + orientation word.
    static bool isPhoneMode();

    // The classification behind isPhoneMode: result and the logged words.
    static bool classify(DeviceClass device, Orientation orientation, std::string& words);
};
