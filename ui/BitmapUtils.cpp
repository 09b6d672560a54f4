/*
 * Keeps the renderer, painter, decoder and encoder hooks, each in a function-local static guarded
 * by one mutex. Every user copies its hook under the lock and calls the copy after releasing it,
 * so a hook can be replaced while another thread is running the old one. Base64 text becomes a
 * bitmap through ui::Bitmap::decode for formats it recognises, and through the decoder hook for
 * any other format. A screenshot goes through the renderer, an optional scale-down, then a writer
 * picked by the file extension. The Base64 variants write that file, read it back and delete it.
 */
#include "ui/BitmapUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>

#include "core/MyLog.h"

namespace {

std::mutex hooksMutex;
TBitmapUtils::Renderer& rendererSlot() {
    static TBitmapUtils::Renderer r;
    return r;
}
TBitmapUtils::Painter& painterSlot() {
    static TBitmapUtils::Painter p;
    return p;
}
// Read and written only under hooksMutex, so the missing-painter error is logged once per process
// rather than on every paint.
bool painterMissingLogged = false;
TBitmapUtils::Decoder& decoderSlot() {
    static TBitmapUtils::Decoder d;
    return d;
}
TBitmapUtils::Encoder& encoderSlot() {
    static TBitmapUtils::Encoder e;
    return e;
}

// Gives the extension of the last path component without its dot and in lower case: "a/shot.PNG"
// gives "png", "archive.tar.GZ" gives "gz", and a name with no dot gives an empty string.
std::string lowerExt(const std::string& filename) {
    std::string ext = std::filesystem::path(filename).extension().string();
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Throws std::runtime_error when the file cannot be opened, which is how getBase64 and
// takeScreenshotToBase64 report a missing file.
std::vector<std::uint8_t> readAll(const std::string& filename) {
    std::ifstream in(filename, std::ios::binary);
    if (!in) throw std::runtime_error("Can't open " + filename);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Writes to filename + ".tmp" and renames only after the data was written without a stream error,
// so a failed write throws before the target is touched.
void writeAll(const std::string& filename, const void* data, std::size_t size) {
    const std::string tmp = filename + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("Can't write " + filename);
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) throw std::runtime_error("Can't write " + filename);
    }
    std::filesystem::rename(tmp, filename);
}

constexpr int kScreenshotJpegQuality = 90;

// Half-to-even rounding.
int roundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

void TBitmapUtils::setRenderer(Renderer renderer) {
    std::lock_guard lock(hooksMutex);
    rendererSlot() = std::move(renderer);
}

void TBitmapUtils::setPainter(Painter painter) {
    std::lock_guard lock(hooksMutex);
    painterSlot() = std::move(painter);
}

void TBitmapUtils::paint(ui::Bitmap& bitmap, const std::function<void(ui::Canvas&)>& draw) {
    Painter painter;
    bool logMissing = false;
    {
        std::lock_guard lock(hooksMutex);
        painter = painterSlot();
        if (!painter && !painterMissingLogged) {
            painterMissingLogged = true;
            logMissing = true;
        }
    }
    // The missing-painter check comes before the empty-bitmap and empty-draw checks, so a call
    // with nothing to draw still reports a missing painter.
    if (!painter) {
        if (logMissing) mlog::error("TBitmapUtils.paint: no painter installed, nothing drawn");
        return;
    }
    if (bitmap.isEmpty() || !draw) return;
    painter(bitmap, draw);
}

void TBitmapUtils::setDecoder(Decoder decoder) {
    std::lock_guard lock(hooksMutex);
    decoderSlot() = std::move(decoder);
}

void TBitmapUtils::setEncoder(Encoder encoder) {
    std::lock_guard lock(hooksMutex);
    encoderSlot() = std::move(encoder);
}

ui::BitmapPtr TBitmapUtils::base64ToBitmap(const std::string& base64) {
    if (base64.empty()) return nullptr;
    try {
        auto bytes = ui::base64Decode(base64);
        if (!bytes || bytes->empty()) return nullptr;
        // Only bytes that ui::Bitmap does not recognise reach the decoder hook, and with no hook
        // installed they give nullptr.
        if (ui::Bitmap::formatOf(*bytes) != ui::Bitmap::Format::Unknown) {
            auto picture = ui::Bitmap::decode(*bytes);
            return picture ? std::make_shared<ui::Bitmap>(std::move(*picture)) : nullptr;
        }
        Decoder decoder;
        {
            std::lock_guard lock(hooksMutex);
            decoder = decoderSlot();
        }
        return decoder ? decoder(*bytes) : nullptr;
    } catch (const std::exception& e) {
        mlog::error(std::string("base64ToBitmap: ") + e.what());
        return nullptr;
    }
}

ui::BitmapPtr TBitmapUtils::base64ToFNCBitmap(const std::string& base64) { return base64ToBitmap(base64); }

void TBitmapUtils::screenshotSize(int width, int height, float maxWidth, int& outWidth, int& outHeight) {
    outWidth = width;
    outHeight = height;
    // Scales only when a positive maxWidth is below the width, and width > 0 keeps the division
    // defined. The height keeps the aspect ratio, and both sides round half to even: 1001x333 at
    // maxWidth 500.5 gives 500 and 500.5*333/1001 = 166.5, which rounds to 166.
    if (maxWidth > 0 && width > maxWidth && width > 0) {
        outWidth = roundEven(maxWidth);
        outHeight = roundEven(static_cast<double>(maxWidth) * height / width);
    }
}

void TBitmapUtils::takeScreenshot(const std::string& filename, ui::Control& control, float maxWidth) {
    Renderer renderer;
    Encoder encoder;
    {
        std::lock_guard lock(hooksMutex);
        renderer = rendererSlot();
        encoder = encoderSlot();
    }
    if (!renderer) throw std::runtime_error("no renderer for screenshots");
    ui::Bitmap bmp = renderer(control);
    int w = 0, h = 0;
    screenshotSize(bmp.width(), bmp.height(), maxWidth, w, h);
    // Scaled only when the size changed, so a picture that already fits is saved exactly as
    // rendered.
    if (w != bmp.width() || h != bmp.height()) bmp = bmp.scaled(w, h);
    const std::string ext = lowerExt(filename);
    // An empty extension is saved as PNG under the name as given; no extension is added.
    if (ext == "png" || ext.empty()) {
        bmp.savePng(filename);
        return;
    }
    if (ext == "jpg" || ext == "jpeg") {
        const auto bytes = bmp.encodeJpeg(kScreenshotJpegQuality);
        writeAll(filename, bytes.data(), bytes.size());
        return;
    }
    // Any other extension needs the encoder hook; without one nothing is written and the error
    // names the extension.
    if (!encoder) throw std::runtime_error("Can't save ." + ext + " files: " + filename);
    const auto bytes = encoder(bmp, ext);
    writeAll(filename, bytes.data(), bytes.size());
}

std::string TBitmapUtils::takeScreenshotToBase64(const std::string& filename, ui::Control& control,
                                                 bool writeFile, float maxWidth) {
    // An exception from takeScreenshot passes straight through, and nothing is removed here.
    // Later, the picture file is removed with errors ignored, so a failed delete still returns the
    // text.
    takeScreenshot(filename, control, maxWidth);
    const std::string text = ui::base64Encode(readAll(filename));
    if (writeFile) writeAll(filename + ".txt", text.data(), text.size());
    std::error_code ec;
    std::filesystem::remove(filename, ec);
    return text;
}

std::string TBitmapUtils::getBase64(const std::string& filename) {
    const std::string text = ui::base64Encode(readAll(filename));
    std::error_code ec;
    std::filesystem::remove(filename, ec);
    return text;
}
