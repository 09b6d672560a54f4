/*
 * Parses style books from JSON, keeps the current book process-wide, and loads folders of images
 * into a name-keyed bitmap book. Parsing runs parse, then elementOf for each element, then fillOf,
 * colorOf and marginsOf. Each step throws runtime_error with a dotted path, and parse prefixes
 * that message with the origin. setCurrent swaps the shared book under a mutex and then asks the
 * app to reapply styles. ImageBook stores bitmaps by name in the order they were added. loadFolder
 * reads the files in sorted path order, decoding PNG and JPEG itself and handing other files to a
 * decoder that can be installed.
 */
#include "ui/Style.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "core/MyLog.h"
#include "ui/App.h"

namespace ui {

using nlohmann::json;

// A linear search; when names repeat, the first element with the name wins.
StyleElement* Style::find(const std::string& elementName) {
    for (auto& e : elements)
        if (e.name == elementName) return &e;
    return nullptr;
}

const StyleElement* Style::find(const std::string& elementName) const {
    for (const auto& e : elements)
        if (e.name == elementName) return &e;
    return nullptr;
}

const Style* StyleBook::find(const std::string& styleName) const {
    auto it = styles_.find(styleName);
    return it == styles_.end() ? nullptr : &it->second;
}

void StyleBook::add(Style style) {
    // The key is copied before the style is moved. A later style with the same name replaces the
    // earlier one.
    std::string key = style.name;
    styles_[key] = std::move(style);
}

std::optional<Color> parseColor(const std::string& text) {
    std::string hex;
    // Accepted prefixes are "#", "$" and "0x"/"0X"; a text that is only a prefix is rejected.
    if (text.size() > 1 && (text[0] == '#' || text[0] == '$')) hex = text.substr(1);
    else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) hex = text.substr(2);
    else return std::nullopt;
    if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
    Color v = 0;
    for (char c : hex) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        v = (v << 4) | static_cast<Color>(d);
    }
    // Six digits get full alpha, so "#336699" becomes 0xFF336699; eight digits are taken as they
    // stand, alpha first.
    if (hex.size() == 6) v |= 0xFF000000u;
    return v;
}

std::string colorToString(Color c) {
    char buf[16];
    // Always eight digits: 0xFF336699 becomes "#FF336699", which parseColor reads back unchanged.
    std::snprintf(buf, sizeof buf, "#%08X", static_cast<unsigned>(c));
    return buf;
}

namespace {

Color colorOf(const json& j, const std::string& where) {
    if (!j.is_string()) throw std::runtime_error(where + ": colour expected");
    auto c = parseColor(j.get<std::string>());
    if (!c) throw std::runtime_error(where + ": bad colour " + j.get<std::string>());
    return *c;
}

Fill fillOf(const json& j, const std::string& where) {
    Fill f;
    if (j.is_string()) {
        // The string "none" turns the brush off; any other string is parsed as a solid colour and
        // used for both colours.
        if (j.get<std::string>() == "none") {
            f.kind = BrushKind::None;
        } else {
            f.color = f.color2 = colorOf(j, where);
        }
    } else if (j.is_object()) {
        // The kind defaults to solid, and any kind name other than "gradient" or "none" is also
        // treated as solid.
        const std::string kind = j.value("kind", "solid");
        f.kind = kind == "gradient" ? BrushKind::Gradient : kind == "none" ? BrushKind::None : BrushKind::Solid;
        if (j.contains("color")) f.color = colorOf(j["color"], where);
        // color2 defaults to color, so a gradient that gives only color draws as a flat fill.
        f.color2 = j.contains("color2") ? colorOf(j["color2"], where) : f.color;
        f.gradientHorizontal = j.value("horizontal", false);
    } else {
        throw std::runtime_error(where + ": fill expected");
    }
    return f;
}

Margins marginsOf(const json& j, const std::string& where) {
    if (!j.is_array() || j.size() != 4) throw std::runtime_error(where + ": four margins expected");
    // The four numbers are taken in array order; get<float> throws on a non-number, and parse adds
    // the origin to that error.
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>()};
}

StyleElement elementOf(const std::string& name, const json& j, const std::string& where) {
    if (!j.is_object()) throw std::runtime_error(where + ": object expected");
    StyleElement e;
    e.name = name;
    for (const auto& [key, v] : j.items()) {
        // The path grows with each key, giving messages such as "button.background.fill: bad
        // colour".
        const std::string w = where + "." + key;
        if (key == "fill") e.fill = fillOf(v, w);
        else if (key == "stroke") {
            const Fill s = fillOf(v, w);
            // A stroke accepts any fill syntax, but only None or Solid and the first colour are
            // kept; a gradient becomes a solid stroke.
            e.stroke.kind = s.kind == BrushKind::None ? BrushKind::None : BrushKind::Solid;
            e.stroke.color = s.color;
        } else if (key == "strokeThickness") e.stroke.thickness = v.get<float>();
        else if (key == "xRadius") e.xRadius = v.get<float>();
        else if (key == "yRadius") e.yRadius = v.get<float>();
        else if (key == "margins") e.margins = marginsOf(v, w);
        else if (key == "opacity") e.opacity = v.get<float>();
        else if (key == "fontColor") e.fontColor = colorOf(v, w);
        else if (key == "fontSize" || key == "fontFamily" || key == "bold" || key == "italic") {
            // The font is created at the first font key, so an element with no font keys keeps no
            // font.
            if (!e.font) e.font = Font{};
            if (key == "fontSize") e.font->size = v.get<float>();
            else if (key == "fontFamily") e.font->family = v.get<std::string>();
            else if (key == "bold") e.font->bold = v.get<bool>();
            else e.font->italic = v.get<bool>();
        } else if (key == "bitmap") e.bitmapName = v.get<std::string>();
        else throw std::runtime_error(w + ": unknown key");
    }
    // Without an explicit stroke there is none.
    if (!j.contains("stroke")) e.stroke.kind = BrushKind::None;
    return e;
}

std::mutex& bookMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<const StyleBook>& bookSlot() {
    static std::shared_ptr<const StyleBook> slot;
    return slot;
}

}  // namespace

std::shared_ptr<StyleBook> StyleBook::parse(const std::string& jsonText, const std::string& origin) {
    try {
        // Both bad JSON and every parsing error below end in the catch, which re-throws them with
        // the origin in front.
        const json doc = json::parse(jsonText);
        auto book = std::make_shared<StyleBook>();
        book->name = doc.value("name", "");
        book->dark = doc.value("dark", false);
        if (doc.contains("styles")) {
            for (const auto& [styleName, s] : doc["styles"].items()) {
                if (!s.is_object()) throw std::runtime_error("style " + styleName + ": object expected");
                Style style;
                style.name = styleName;
                for (const auto& [elemName, e] : s.items())
                    style.elements.push_back(elementOf(elemName, e, styleName + "." + elemName));
                book->add(std::move(style));
            }
        }
        return book;
    } catch (const std::exception& e) {
        throw std::runtime_error(origin + ": " + e.what());
    }
}

std::shared_ptr<StyleBook> StyleBook::loadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error(path + ": cannot open");
    std::stringstream ss;
    ss << f.rdbuf();
    auto book = parse(ss.str(), path);
    // Without a name in the file, the file's stem is used: "dark.json" gives "dark".
    if (book->name.empty()) book->name = std::filesystem::path(path).stem().string();
    return book;
}

std::shared_ptr<const StyleBook> StyleBook::current() {
    std::lock_guard lock(bookMutex());
    // A copy of the shared pointer is returned, so the caller keeps that book alive even after it
    // is replaced.
    return bookSlot();
}

void StyleBook::setCurrent(std::shared_ptr<const StyleBook> book) {
    {
        std::lock_guard lock(bookMutex());
        bookSlot() = std::move(book);
    }
    // Called after the lock is released; current() takes the same non-recursive mutex, so calling
    // it during the reapply would otherwise block.
    App::instance().reapplyStyles();
}

// ---- Images

namespace {
std::mutex& decoderMutex() {
    static std::mutex m;
    return m;
}
ImageBook::Decoder& decoderSlot() {
    static ImageBook::Decoder d;
    return d;
}
}  // namespace

BitmapPtr ImageBook::find(const std::string& imageName) const {
    auto it = images_.find(imageName);
    return it == images_.end() ? nullptr : it->second;
}

void ImageBook::add(const std::string& imageName, BitmapPtr bitmap) {
    // A null bitmap or a name already present is ignored, so the first bitmap added under a name
    // stays.
    if (!bitmap || images_.count(imageName)) return;
    images_[imageName] = std::move(bitmap);
    order_.push_back(imageName);
}

void ImageBook::clear() {
    images_.clear();
    order_.clear();
}

void ImageBook::setDecoder(Decoder decoder) {
    std::lock_guard lock(decoderMutex());
    decoderSlot() = std::move(decoder);
}

std::size_t ImageBook::loadFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> files;
    // Listing stops at the first error.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) files.push_back(it->path());
    // Any listing error, even after some files were found, loads nothing and returns 0.
    if (ec) {
        mlog::error("Image folder " + folder + ": " + ec.message());
        return 0;
    }
    // Sorted so that files sharing a stem resolve the same way every time: "a.jpg" sorts before
    // "a.png" and takes the name.
    std::sort(files.begin(), files.end());
    Decoder decoder;
    {
        std::lock_guard lock(decoderMutex());
        // The decoder is copied under the lock and called without it.
        decoder = decoderSlot();
    }
    std::size_t added = 0;
    for (const auto& p : files) {
        std::string ext = p.extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        BitmapPtr bmp;
        // The extension is lowercased, so ".PNG" counts. PNG and JPEG files never go to the
        // decoder, even when Bitmap::load fails.
        const bool readHere = ext == ".png" || ext == ".jpg" || ext == ".jpeg";
        if (readHere) {
            if (auto b = Bitmap::load(p.string())) bmp = std::make_shared<Bitmap>(std::move(*b));
        } else if (decoder) {
            try {
                bmp = decoder(p.string());
            } catch (const std::exception& e) {
                // A decoder exception is logged, and the file is then skipped like any other
                // unreadable file.
                mlog::exception("Image " + p.string(), e);
            }
        }
        if (!bmp) {
            mlog::info("Image not readable, skipped: " + p.string());
            continue;
        }
        const std::string imageName = p.stem().string();
        // Checked here as well as in add so that added counts only names that were actually new.
        if (!contains(imageName)) {
            add(imageName, std::move(bmp));
            ++added;
        }
    }
    return added;
}

ImageBook& ImageBook::shared() {
    static ImageBook book;
    return book;
}

}  // namespace ui
