#pragma once
// Style book (named styles with their elements, dark or light) and the named images.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/Bitmap.h"
#include "ui/Canvas.h"
#include "ui/Geometry.h"
#include "ui/TextMetrics.h"

namespace ui {

// One element of a style, e.g. the rectangle "background" of a button style or its "text".
struct StyleElement {
    std::string name;
    Fill fill;
    Stroke stroke;
    float xRadius = 0;
    float yRadius = 0;
    unsigned corners = kAllCorners;
    Margins margins;
    float opacity = 1;
    // Text look of the styled controls (font colour, family, size, bold).
    std::optional<Color> fontColor;
    std::optional<Font> font;
    std::string bitmapName;
};

struct Style {
    std::string name;
    std::vector<StyleElement> elements;

    StyleElement* find(const std::string& elementName);
    const StyleElement* find(const std::string& elementName) const;
};

// The named styles of one style file. File format (JSON; files "<Name>.style"):
//   { "name": "Dark", "dark": true,
//     "styles": { "ButtonCStyle_Lila": { "background": { "fill": "#FF8520D3", "stroke": "#FF8520D3",
//                 "strokeThickness": 1, "xRadius": 4, "yRadius": 4, "margins": [0,0,0,0] },
//                 "text": { "fontColor": "#FFFFFFFF", "fontSize": 14, "bold": false } } } }
// Colours are "#AARRGGBB" or "#RRGGBB" (opaque); "fill"/"stroke" may also be "none" or an object
// { "kind": "gradient", "color": "#..", "color2": "#..", "horizontal": false }.
class StyleBook {
public:
    std::string name;
    bool dark = false;

    // Exact, case-sensitive lookup; nothing on a miss.
    const Style* find(const std::string& styleName) const;
    void add(Style style);
    std::size_t size() const { return styles_.size(); }

    // Throws std::runtime_error naming the file and the problem.
    static std::shared_ptr<StyleBook> loadFile(const std::string& path);
    static std::shared_ptr<StyleBook> parse(const std::string& jsonText, const std::string& origin);

    // The book every control takes its looks from; none: the built-in plain look.
    // Setting it re-applies the styles of every open form (see App::forms).
    static std::shared_ptr<const StyleBook> current();
    static void setCurrent(std::shared_ptr<const StyleBook> book);

private:
    std::map<std::string, Style> styles_;
};

// Named images, looked up by exact (case-sensitive) name; the first added of a name wins.
class ImageBook {
public:
    // Decoder for file types the layer cannot read itself (e.g. SVG); the backend sets it.
    // Returns nothing when it cannot read the file.
    using Decoder = std::function<BitmapPtr(const std::string& path)>;

    BitmapPtr find(const std::string& name) const;
    bool contains(const std::string& name) const { return find(name) != nullptr; }
    void add(const std::string& name, BitmapPtr bitmap);
    std::vector<std::string> names() const { return order_; }
    std::size_t size() const { return order_.size(); }
    void clear();

    // Adds every image of the folder (top level only), named by the file name without
    // extension, in name order. PNG and JPEG are read here, anything else through the decoder.
    // Returns the number added; unreadable files are logged and skipped.
    std::size_t loadFolder(const std::string& folder);

    static void setDecoder(Decoder decoder);

    // The program's image container.
    static ImageBook& shared();

private:
    std::map<std::string, BitmapPtr> images_;
    std::vector<std::string> order_;
};

// Colours "#AARRGGBB" / "#RRGGBB" / "$AARRGGBB" / "0xAARRGGBB"; nothing for anything else.
std::optional<Color> parseColor(const std::string& text);
// "#AARRGGBB"
std::string colorToString(Color c);

}  // namespace ui
