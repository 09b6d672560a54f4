#pragma once
// The start page's pictures: read once at start-up from the downloaded start-page archive of
// the chosen language ("Pedalzon.start" names the pictures and their links), one of them shown
// per start, the built-in picture when the archive gives none. Only web links are kept.

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ui/Bitmap.h"

class TStartPage {
public:
    // The built-in picture is shared with the window's image store; the others are owned.
    TStartPage(std::shared_ptr<const ui::Bitmap> bitmap, std::string link, bool defaultPage)
        : bitmap(std::move(bitmap)), link(std::move(link)), defaultPage(defaultPage) {}
    std::shared_ptr<const ui::Bitmap> bitmap;
    std::string link;
    bool defaultPage = false;
};

class TStartPageList {
public:
    // Reads the archive `filename` for `language` ("DE", "EN"); never empty afterwards.
    TStartPageList(const std::string& filename, const std::string& language,
                   std::shared_ptr<const ui::Bitmap> defaultBitmap);

    std::vector<std::unique_ptr<TStartPage>> pages;

    // One entry, each with the same chance.
    const TStartPage& getStartPage();
    // The random source of getStartPage (seeded from std::random_device).
    std::mt19937 random{std::random_device{}()};

    // A link kept for the picture: "http://" or "https://" at its start (any case); else empty
    // (logged).
    static std::string webLinkOnly(const std::string& link);

private:
    std::shared_ptr<const ui::Bitmap> defaultBitmap_;
    void addDefault();
};
