#pragma once
// Base64 text <-> bitmaps, and screenshots of controls as files or Base64 text.

#include <functional>
#include <string>

#include "ui/Bitmap.h"

namespace ui {
class Canvas;
class Control;
}

class TBitmapUtils {
public:
    // Renders a control into a bitmap (set by the backend that paints the controls).
    using Renderer = std::function<ui::Bitmap(ui::Control& control)>;
    // Picture file bytes -> bitmap for formats the layer cannot read itself (it reads
    // PNG and JPEG); nothing when unreadable.
    using Decoder = std::function<ui::BitmapPtr(const std::vector<std::uint8_t>& bytes)>;
    // Bitmap -> file bytes in the format named by the extension ("bmp" ...) for formats
    // the layer cannot write itself (it writes PNG and JPEG); throws when it cannot.
    using Encoder =
        std::function<std::vector<std::uint8_t>(const ui::Bitmap& bitmap, const std::string& ext)>;

    // Paints onto a free bitmap through a canvas (set by the backend beside the renderer).
    using Painter = std::function<void(ui::Bitmap& bitmap, const std::function<void(ui::Canvas&)>& draw)>;

    static void setRenderer(Renderer renderer);
    static void setPainter(Painter painter);
    // Runs `draw` on a canvas over the bitmap's pixels. Without a painter it logs once and
    // leaves the bitmap as it is.
    static void paint(ui::Bitmap& bitmap, const std::function<void(ui::Canvas&)>& draw);
    static void setDecoder(Decoder decoder);
    static void setEncoder(Encoder encoder);

    // A new bitmap from Base64 of picture file bytes; none for an empty text or
    // unreadable bytes. Never throws.
    static ui::BitmapPtr base64ToBitmap(const std::string& base64);
    static ui::BitmapPtr base64ToFNCBitmap(const std::string& base64);

    // Renders the control, scales it down to maxWidth when wider (maxWidth > 0) and
    // saves it in the format of the file's extension. File errors are thrown.
    static void takeScreenshot(const std::string& filename, ui::Control& control, float maxWidth);
    // takeScreenshot, then the Base64 text of the file; with writeFile the text also
    // goes to filename + ".txt". The picture file is deleted afterwards.
    static std::string takeScreenshotToBase64(const std::string& filename, ui::Control& control,
                                              bool writeFile, float maxWidth);
    // Base64 text of a file's bytes; the file is deleted afterwards.
    static std::string getBase64(const std::string& filename);

    // Size a bitmap of width x height is scaled to for maxWidth (unchanged when it fits).
    static void screenshotSize(int width, int height, float maxWidth, int& outWidth, int& outHeight);
};
