/*
 * Tests the Qt layer under the ui classes. They cover key numbers and key events reaching a form,
 * modifier tracking, the default font, device classes, painting through QtCanvas and on free
 * bitmaps, base64 pictures and screenshots, the edit overlay, and queued calls. Most tests build a
 * small ui::Form, render it with renderControl or send Qt events to its formWidget, and then
 * compare pixels or model fields. Tests on the fixture first make sure a QApplication exists;
 * plain TEST cases call pure functions only.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFocusEvent>
#include <QFontInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "QtTestSupport.h"
#include "ui/BitmapUtils.h"
#include "ui/DrawUtils.h"
#include "ui/qt/DefaultFont.h"
#include "ui/qt/FormWidget.h"
#include "ui/qt/QtCanvas.h"

namespace {

class QtBackendTest : public ::testing::Test {
protected:
    void SetUp() override { ensureQtApp(); }
};

// The process id in the name keeps runs at the same time from sharing files, for example
// uiqt_1234_help.png in the system temp folder.
std::string tempFile(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("uiqt_" + std::to_string(::getpid()) + "_" + name))
        .string();
}

}  // namespace

TEST(QtKeys, VirtualKeyNumbers) {
    struct Case {
        int qt;
        std::uint16_t vk;
    };
    const Case cases[] = {
        {Qt::Key_A, 65},        {Qt::Key_P, 80},        {Qt::Key_Z, 90},       {Qt::Key_0, 48},
        {Qt::Key_9, 57},        {Qt::Key_F1, 112},      {Qt::Key_F12, 123},    {Qt::Key_Escape, 27},
        {Qt::Key_Return, 13},   {Qt::Key_Enter, 13},    {Qt::Key_Space, 32},   {Qt::Key_Left, 37},
        {Qt::Key_Up, 38},       {Qt::Key_Right, 39},    {Qt::Key_Down, 40},    {Qt::Key_Delete, 46},
        {Qt::Key_Backspace, 8}, {Qt::Key_PageDown, 34}, {Qt::Key_Control, 17}, {Qt::Key_unknown, 0}};
    // Letters and top-row digits keep their character codes (A = 65, 0 = 48), Return and Enter
    // both give 13, and an unknown key gives 0.
    for (const auto& c : cases) EXPECT_EQ(ui::qt::virtualKeyOf(c.qt), c.vk) << c.qt;
    // The keypad has numbers of its own.
    const Case keypad[] = {{Qt::Key_0, 96}, {Qt::Key_6, 102}, {Qt::Key_9, 105}, {Qt::Key_Asterisk, 106},
                           {Qt::Key_Plus, 107}, {Qt::Key_Minus, 109}, {Qt::Key_Slash, 111}, {Qt::Key_Up, 38}};
    // With the keypad flag, digits and operators have their own range, from 0 = 96 to 9 = 105,
    // while Up keeps 38.
    for (const auto& c : keypad) EXPECT_EQ(ui::qt::virtualKeyOf(c.qt, true), c.vk) << c.qt;
}

// With keyPreview set, releases sent to the form's widget reach onKeyUp. Keypad 6 with Ctrl must
// come out as 102, the keypad number, and its shift state as Ctrl alone. Releases alone must run
// no onKeyDown.
TEST_F(QtBackendTest, KeyReleaseReachesTheFormWithItsKeyNumber) {
    ui::Form form("TKeyF");
    form.setClientSize(200, 100);
    form.keyPreview = true;
    std::vector<std::uint16_t> ups;
    std::vector<ui::ShiftState> shifts;
    int downs = 0;
    form.onKeyUp = [&](ui::Control*, std::uint16_t& key, char32_t&, ui::ShiftState shift) {
        ups.push_back(key);
        shifts.push_back(shift);
    };
    form.onKeyDown = [&](ui::Control*, std::uint16_t&, char32_t&, ui::ShiftState) { ++downs; };
    QWidget* w = ui::qt::formWidget(form);
    QKeyEvent keypad6(QEvent::KeyRelease, Qt::Key_6, Qt::KeypadModifier | Qt::ControlModifier, "6");
    QApplication::sendEvent(w, &keypad6);
    QKeyEvent f(QEvent::KeyRelease, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, "F");
    QApplication::sendEvent(w, &f);
    // A held key repeats its presses and releases; those releases do not count.
    QKeyEvent repeated(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(w, &repeated);
    // Two entries only: the auto-repeated release of Up is dropped.
    EXPECT_EQ(ups, (std::vector<std::uint16_t>{102, 70}));
    EXPECT_EQ(shifts, (std::vector<ui::ShiftState>{ui::CtrlKey, ui::CtrlKey | ui::ShiftKey}));
    EXPECT_EQ(downs, 0);
}

TEST_F(QtBackendTest, ModifierStateFollowsPressesAndReleases) {
    ui::Form form("TModF");
    form.setClientSize(200, 100);
    QWidget* w = ui::qt::formWidget(form);
    auto send = [&](QEvent::Type type, int key, Qt::KeyboardModifiers mods) {
        QKeyEvent e(type, key, mods);
        QApplication::sendEvent(w, &e);
        return ui::App::instance().keyboardModifiers();
    };
    // The state follows the key itself: pressing Control counts Ctrl although the event's
    // modifiers lack it yet, and releasing it drops Ctrl although the event still lists it.
    EXPECT_EQ(send(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier), ui::CtrlKey);
    EXPECT_EQ(send(QEvent::KeyPress, Qt::Key_Alt, Qt::ControlModifier), ui::CtrlKey | ui::AltKey);
    EXPECT_EQ(send(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier | Qt::AltModifier), ui::AltKey);
    EXPECT_EQ(send(QEvent::KeyPress, Qt::Key_P, Qt::AltModifier | Qt::ShiftModifier), ui::AltKey | ui::ShiftKey);
    EXPECT_EQ(send(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier), 0u);
    // Getting the focus re-reads the keyboard.
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    ui::ShiftState expected = 0;
    if (held & Qt::ShiftModifier) expected |= ui::ShiftKey;
    if (held & Qt::AltModifier) expected |= ui::AltKey;
    if (held & Qt::ControlModifier) expected |= ui::CtrlKey;
    ui::App::instance().setKeyboardModifiers(expected ^ ui::CtrlKey);
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(w, &focus);
    EXPECT_EQ(ui::App::instance().keyboardModifiers(), expected);
    // Back to no modifiers, so the tests after this one start with none held.
    ui::App::instance().setKeyboardModifiers(0);
}

TEST(DefaultFontTest, FamilyAndSize) {
    EXPECT_EQ(TDefaultFont::getDefaultFontFamilyName(), "Inter");
    EXPECT_FLOAT_EQ(TDefaultFont::getDefaultFontSize(), 13);
}

TEST_F(QtBackendTest, DefaultFontIsInter13) {
    ASSERT_TRUE(TDefaultFont::loadFont("PedalzonFont"));
    // Resource names are not case-sensitive.
    EXPECT_TRUE(TDefaultFont::loadFont("pedalzonfont"));
    const QFont app = QApplication::font();
    // QApplication::font must be Inter at pixel size 13 once the resource font is loaded.
    EXPECT_EQ(app.family(), "Inter");
    EXPECT_EQ(app.pixelSize(), 13);
    // A control without its own family draws with the default family.
    EXPECT_EQ(QFontInfo(ui::qt::toQFont(ui::Font{})).family(), "Inter");
}

// Three failures: an unknown resource name, a name whose file does not exist, and a file that
// exists but holds no font. Each must return false.
TEST_F(QtBackendTest, LoadFontFailuresReturnFalse) {
    EXPECT_FALSE(TDefaultFont::loadFont("NoSuchFont"));
    TDefaultFont::setResourceFiles("BrokenFont", {tempFile("missing.ttf")});
    EXPECT_FALSE(TDefaultFont::loadFont("BrokenFont"));
    const std::string junk = tempFile("junk.ttf");
    std::ofstream(junk) << "not a font";
    TDefaultFont::setResourceFiles("BrokenFont", {junk});
    EXPECT_FALSE(TDefaultFont::loadFont("BrokenFont"));
    std::filesystem::remove(junk);
}

TEST(DeviceInfoTest, Classification) {
    using D = TMyDeviceInfo::DeviceClass;
    using O = TMyDeviceInfo::Orientation;
    struct Case {
        D device;
        O orientation;
        bool phone;
        const char* words;
    };
    // Only Desktop and Tablet are not phones. Inverted orientations are named like the plain ones,
    // and Watch and MediaPlayer are described as Unknown.
    const Case cases[] = {
        {D::Desktop, O::Landscape, false, "Desktop (landscape) "},
        {D::Desktop, O::InvertedPortrait, false, "Desktop (portrait) "},
        {D::Phone, O::Portrait, true, "Phone (portrait) "},
        {D::Tablet, O::InvertedLandscape, false, "Tablet (landscape) "},
        {D::Watch, O::Landscape, true, "Unknown (landscape) "},
        {D::MediaPlayer, O::Portrait, true, "Unknown (portrait) "},
        {D::Unknown, O::Landscape, true, "Unknown (landscape) "},
    };
    for (const auto& c : cases) {
        std::string words;
        EXPECT_EQ(TMyDeviceInfo::classify(c.device, c.orientation, words), c.phone) << c.words;
        // words starts empty for each case, and every expected text ends with a space.
        EXPECT_EQ(words, c.words);
    }
}

TEST_F(QtBackendTest, DesktopIsNoPhone) { EXPECT_FALSE(TMyDeviceInfo::isPhoneMode()); }

TEST_F(QtBackendTest, CanvasPaintsShapesAndText) {
    ui::Form form("f");
    form.setClientSize(200, 100);
    // onPaint is cleared below so that only the fill, the rectangle and the label draw. (30,30)
    // lies inside the rectangle at x 10..60, y 10..50, and (5,5) outside it on the form's fill.
    form.fill.color = 0xFF000000;
    auto* rect = form.add<ui::Rectangle>("r");
    rect->setBounds(10, 10, 50, 40);
    rect->fill.color = 0xFF00FF00;
    rect->stroke.kind = ui::BrushKind::None;
    auto* label = form.add<ui::Label>("l");
    label->setBounds(80, 10, 120, 40);
    label->styledSettings = 0;
    label->textSettings.font.size = 24;
    label->textSettings.fontColor = 0xFFFFFFFF;
    label->setText("Hello");
    form.onPaint = nullptr;
    const ui::Bitmap shot = ui::qt::renderControl(form);
    ASSERT_EQ(shot.width(), 200);
    EXPECT_EQ(shot.pixel(30, 30) & 0x00FFFFFF, 0x00FF00u);
    EXPECT_EQ(shot.pixel(5, 5) & 0x00FFFFFF, 0x000000u);
    // The text covers only part of its label, so more than 3% of pixels within 60 of the text
    // colour is all that is asked.
    EXPECT_GT(shareNear(shot, 80, 10, 200, 50, 0xFFFFFFFF, 60), 0.03);
    // A child alone renders at its own size, at the origin.
    const ui::Bitmap part = ui::qt::renderControl(*rect);
    EXPECT_EQ(part.width(), 50);
    EXPECT_EQ(part.height(), 40);
    EXPECT_EQ(part.pixel(0, 0), 0xFF00FF00u);
}

TEST_F(QtBackendTest, DrawUtilsThroughQtCanvas) {
    QImage img(100, 60, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    {
        QPainter p(&img);
        ui::qt::QtCanvas canvas(p);
        TDrawUtils::drawRect(canvas, 10, 10, 30, 30, 0xFFFF0000, 0xFF0000FF, ui::DashStyle::Solid);
        TDrawUtils::drawLine(canvas, 50, 5, 50, 55, 2, 0xFF00FF00, ui::DashStyle::Solid, true);
    }
    const ui::Bitmap b = ui::qt::toBitmap(img);
    EXPECT_EQ(b.pixel(25, 25) & 0x00FFFFFF, 0x0000FFu);  // fill
    // The frame only has to reach 0x70 in red, which leaves room for an edge pixel that is partly
    // covered.
    EXPECT_GE(ui::redOf(b.pixel(10, 25)), 0x70);         // frame
    // A glowing line of thickness 2 is 4 wide: x 48..52.
    EXPECT_EQ(b.pixel(48, 30) & 0x00FFFFFF, 0x00FF00u);
    EXPECT_EQ(b.pixel(51, 30) & 0x00FFFFFF, 0x00FF00u);
    EXPECT_EQ(b.pixel(53, 30) & 0x00FFFFFF, 0x000000u);
}

TEST_F(QtBackendTest, PaintDrawsOntoAFreeBitmapAntialiased) {
    ui::Bitmap b(60, 40, 0xFF000000);
    TBitmapUtils::paint(b, [](ui::Canvas& c) {
        TDrawUtils::drawRect(c, 5, 5, 20, 20, 0xFFFF0000, 0xFF0000FF, ui::DashStyle::Solid);
        // A diagonal: antialiasing leaves partly covered pixels beside it.
        TDrawUtils::drawLine(c, 30, 5, 55, 35, 1, 0xFFFFFFFF, ui::DashStyle::Solid, false);
    });
    EXPECT_EQ(b.width(), 60);
    EXPECT_EQ(b.pixel(15, 15) & 0x00FFFFFF, 0x0000FFu);
    // paint draws onto the bitmap's own pixels, and pixels the drawing does not reach keep their
    // exact value.
    EXPECT_EQ(b.pixel(2, 2), 0xFF000000u);  // untouched outside
    bool partial = false;
    // Antialiasing shows as any pixel in the diagonal's box whose green lies strictly between 0x10
    // and 0xF0.
    for (int y = 5; y < 35; ++y)
        for (int x = 30; x < 56; ++x) {
            const int g = ui::greenOf(b.pixel(x, y));
            if (g > 0x10 && g < 0xF0) partial = true;
        }
    EXPECT_TRUE(partial);
}

// The drawing goes back into the bitmap's own pixels: the same pixels as painting a
// premultiplied copy and reading it back, over opaque, clear and half-clear grounds, and a
// new content stamp, so that copies scaled from the old pixels are not taken for the new.
TEST_F(QtBackendTest, PaintWritesTheDrawingBackAsAFreshPicture) {
    const auto draw = [](ui::Canvas& c) {
        // The colours have alpha below 0xFF, so the result depends on the ground and goes through
        // the premultiplied round trip.
        TDrawUtils::drawRect(c, 4, 4, 30, 20, 0x80FF0000, 0xC00000FF, ui::DashStyle::Solid);
        TDrawUtils::drawLine(c, 2, 30, 45, 3, 2, 0xA0FFFFFF, ui::DashStyle::Solid, false);
    };
    struct Case {
        const char* name;
        ui::Color ground;
        bool mixed;  // every alpha with changing colours, and clear pixels that keep a colour
    };
    for (const Case& k : {Case{"opaque", 0xFF204060u, false}, Case{"clear", 0x00000000u, false},
                          Case{"half clear", 0x80406080u, false}, Case{"every alpha", 0xFF000000u, true}}) {
        SCOPED_TRACE(k.name);
        ui::Bitmap b(48, 32, k.ground);
        // (0,0) is partly clear in every case, so even the opaque ground holds one pixel that is
        // not opaque.
        b.setPixel(0, 0, 0x40FFFF00);
        if (k.mixed) {
            // Rows 0-5 hold the 256 alpha values; the rest alternate opaque, clear with a
            // colour and plain clear rows, so that rows without half-clear pixels occur too.
            for (int i = 0; i < 256; ++i)
                b.setPixel(i % 48, i / 48, static_cast<ui::Color>(i) << 24 | static_cast<ui::Color>(i * 2654435761u & 0xFFFFFF));
            // From row 6 on, y%3 == 0 gives opaque pixels whose green grows with x, y%3 == 1 gives
            // clear pixels that keep a colour, and y%3 == 2 gives plain zero.
            for (int y = 6; y < 32; ++y)
                for (int x = 0; x < 48; ++x)
                    b.setPixel(x, y, y % 3 == 0 ? 0xFF000000u | (x * 5u << 8) : (y % 3 == 1 ? 0x00FFFFFFu : 0u));
        }
        // Copy and stamp are taken before painting, so the test can check that b changed and got a
        // new stamp while the copy kept its pixels.
        const ui::Bitmap before = b;
        const std::uint64_t stampBefore = b.stamp();

        // The reference is the same drawing through QtCanvas on a premultiplied copy with
        // antialiasing on, converted back by toBitmap. paint must match it pixel for pixel.
        QImage expected = ui::qt::wrapBitmap(b).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setRenderHint(QPainter::TextAntialiasing, true);
            ui::qt::QtCanvas canvas(painter);
            draw(canvas);
        }
        const ui::Bitmap reference = ui::qt::toBitmap(expected);

        TBitmapUtils::paint(b, draw);
        ASSERT_EQ(b.width(), 48);
        ASSERT_EQ(b.height(), 32);
        EXPECT_EQ(b, reference);
        EXPECT_NE(b.stamp(), stampBefore);
        EXPECT_NE(b, before);
        // (20,10) lies in row 10, where 10 % 3 == 1 gives the clear pixel with colour in the mixed
        // case; the other cases hold the plain ground there.
        EXPECT_EQ(before.pixel(20, 10), k.mixed ? 0x00FFFFFFu : k.ground);  // a copy taken before keeps its pixels
    }
}

TEST_F(QtBackendTest, Base64ToBitmap) {
    ui::Bitmap src(4, 3, 0xFF123456);
    // A PNG encoded by Bitmap itself must come back exactly equal.
    const std::string png = ui::base64Encode(src.encodePng());
    auto b = TBitmapUtils::base64ToBitmap(png);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(*b, src);
    // Other picture formats go through the toolkit's codecs.
    QImage jpg(8, 8, QImage::Format_RGB32);
    jpg.fill(QColor(200, 10, 10));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(jpg.save(&buf, "BMP"));
    auto bmp = TBitmapUtils::base64ToFNCBitmap(ui::base64Encode(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::size_t>(bytes.size())));
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(bmp->width(), 8);
    // Empty text, text that is not base64, and valid base64 of five bytes that form no picture
    // must all give null.
    for (const std::string& bad : std::vector<std::string>{
             "", "not base64 !", ui::base64Encode(std::vector<std::uint8_t>{1, 2, 3, 4, 5})}) {
        EXPECT_EQ(TBitmapUtils::base64ToBitmap(bad), nullptr) << bad;
    }
}

TEST(BitmapUtilsSize, ScreenshotScaling) {
    struct Case {
        int w, h;
        float maxWidth;
        int ow, oh;
    };
    // The width is capped at maxWidth with the height scaled to match: 800x200 at 400 gives
    // 400x100. Both 1000x333 and 1000x331 at 500 give height 166. A maxWidth of 0, or a narrower
    // picture (300x200 at 400), leaves the size unchanged.
    const Case cases[] = {{800, 200, 400, 400, 100},  {800, 200, 0, 800, 200},    {300, 200, 400, 300, 200},
                          {1000, 333, 500, 500, 166}, {1000, 331, 500, 500, 166}, {500, 100, 500, 500, 100}};
    for (const auto& c : cases) {
        int w = 0, h = 0;
        TBitmapUtils::screenshotSize(c.w, c.h, c.maxWidth, w, h);
        EXPECT_EQ(w, c.ow);
        EXPECT_EQ(h, c.oh) << c.w << "x" << c.h << " " << c.maxWidth;
    }
}

TEST_F(QtBackendTest, ScreenshotToBase64WritesSameTextAndDeletesPicture) {
    ui::Form form("f");
    form.setClientSize(80, 40);
    form.fill.color = 0xFF336699;
    const std::string file = tempFile("help.png");
    // In this call the picture file ends up gone, and the base64 text is written to file + ".txt"
    // and returned. The width 40 scales the 80x40 form to 40x20, and the fill must read back at
    // (20,10).
    const std::string text = TBitmapUtils::takeScreenshotToBase64(file, form, true, 40);
    EXPECT_FALSE(std::filesystem::exists(file));
    std::ifstream in(file + ".txt", std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(written, text);
    auto b = TBitmapUtils::base64ToBitmap(text);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width(), 40);
    EXPECT_EQ(b->height(), 20);
    EXPECT_EQ(b->pixel(20, 10), 0xFF336699u);
    std::filesystem::remove(file + ".txt");

    // Other formats by extension; getBase64 deletes the file it read.
    const std::string jpg = tempFile("shot.jpg");
    TBitmapUtils::takeScreenshot(jpg, form, 0);
    ASSERT_TRUE(std::filesystem::exists(jpg));
    EXPECT_NE(TBitmapUtils::base64ToBitmap(TBitmapUtils::getBase64(jpg)), nullptr);
    EXPECT_FALSE(std::filesystem::exists(jpg));
    // A folder that does not exist makes takeScreenshot throw.
    EXPECT_THROW(TBitmapUtils::takeScreenshot("/nonexistent-dir/x.png", form, 0), std::exception);
}

// Screenshots written as PNG and as JPEG by the layer's own codecs read back at their size;
// the toolkit's own reader takes the same files, as any viewer would.
TEST_F(QtBackendTest, ScreenshotAsPngAndJpegReadsBack) {
    ui::Form form("f");
    form.setClientSize(120, 80);
    form.fill.color = 0xFF336699;
    auto* rect = form.add<ui::Rectangle>("r");
    rect->setBounds(64, 16, 48, 48);
    rect->fill.color = 0xFFF0C020;
    rect->stroke.kind = ui::BrushKind::None;
    const ui::Bitmap shot = ui::qt::renderControl(form);
    ASSERT_EQ(shot.pixel(88, 40), 0xFFF0C020u);
    // PNG must come back exact, as whole bitmaps and for each sampled byte. JPEG is lossy, so each
    // byte may differ by 8. The .jpg and .jpeg names must both give data Qt's reader calls jpeg.
    const struct {
        const char* ext;
        const char* readerFormat;
        int tolerance;
    } cases[] = {{"png", "png", 0}, {"jpg", "jpeg", 8}, {"jpeg", "jpeg", 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ext);
        const std::string file = tempFile(std::string("shot.") + c.ext);
        TBitmapUtils::takeScreenshot(file, form, 0);
        auto back = ui::Bitmap::load(file);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->width(), 120);
        EXPECT_EQ(back->height(), 80);
        QImageReader reader(QString::fromStdString(file));
        EXPECT_EQ(reader.format().toStdString(), c.readerFormat);
        const QImage viewed = reader.read();
        ASSERT_FALSE(viewed.isNull()) << reader.errorString().toStdString();
        const ui::Bitmap seen = ui::qt::toBitmap(viewed);
        if (c.tolerance == 0) {
            EXPECT_EQ(*back, shot);
            EXPECT_EQ(seen, shot);
        }
        // (20,40) lies on the form fill, (88,40) inside the rectangle at x 64..112, y 16..64, and
        // (100,72) below it on the fill.
        for (const auto& [x, y] : {std::pair{20, 40}, std::pair{88, 40}, std::pair{100, 72}}) {
            for (const ui::Bitmap* b : {static_cast<const ui::Bitmap*>(&*back), &seen}) {
                // Each of the four bytes of the pixel is compared on its own, alpha included.
                for (int shift = 0; shift < 32; shift += 8)
                    EXPECT_NEAR(static_cast<int>((b->pixel(x, y) >> shift) & 0xFF),
                                static_cast<int>((shot.pixel(x, y) >> shift) & 0xFF), c.tolerance)
                        << x << "," << y;
            }
        }
        std::filesystem::remove(file);
    }
}

// syncOverlays makes a QLineEdit child at the edit's bounds. After that, text flows both ways: a
// model change shows at the next sync. A user edit, played as textEdited followed by
// editingFinished, writes the model and runs onChange. Hiding the control hides the widget at the
// next sync.
TEST_F(QtBackendTest, EditOverlayKeptInStepWithModel) {
    ui::Form form("f");
    form.setClientSize(300, 100);
    auto* edit = form.add<ui::Edit>("eName");
    edit->setBounds(20, 30, 150, 28);
    edit->text = "start";
    std::string changed;
    edit->onChange = [&](ui::Control*) { changed = edit->text; };
    auto* w = static_cast<ui::qt::FormWidget*>(ui::qt::formWidget(form));
    w->syncOverlays();
    auto* le = w->findChild<QLineEdit*>();
    ASSERT_NE(le, nullptr);
    EXPECT_EQ(le->text(), "start");
    EXPECT_EQ(le->geometry(), QRect(20, 30, 150, 28));
    // Model -> widget.
    edit->text = "from model";
    w->syncOverlays();
    EXPECT_EQ(le->text(), "from model");
    // Widget -> model.
    le->setText("typed");
    emit le->textEdited("typed");
    emit le->editingFinished();
    EXPECT_EQ(edit->text, "typed");
    EXPECT_EQ(changed, "typed");
    // Hidden control: hidden widget.
    edit->visible = false;
    w->syncOverlays();
    EXPECT_TRUE(le->isHidden());
}

TEST_F(QtBackendTest, QueuedCallsRunFromEventLoop) {
    int ran = 0;
    ui::App::instance().queue([&] { ++ran; });
    // Up to 20 rounds of the event loop may pass before the queued call runs. Exactly one run is
    // expected, so a call made twice fails too.
    for (int i = 0; i < 20 && ran == 0; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(ran, 1);
}

// A gradient fill before a text must not move the text: dark cell texts are painted inside
// their gradient and plain cells of a grid that sits off the origin.
TEST_F(QtBackendTest, TextAfterGradientFillStaysInItsCell) {
    ui::Panel outer("outer");
    outer.setBounds(0, 0, 300, 200);
    outer.fill = ui::Fill{ui::BrushKind::Solid, 0xFFFFFFFF, 0xFFFFFFFF, false};
    auto* grid = new ui::Grid("grid");
    grid->setParent(&outer);
    grid->setBounds(60, 48, 200, 100);
    grid->setColCount(2);
    grid->setRowCount(2);
    grid->topRow = 0;
    for (int i = 0; i < 2; ++i) {
        grid->setColumnWidth(i, 100);
        grid->setRowHeight(i, 50);
    }
    grid->setCellText(0, 0, "MMM");
    grid->setCellText(1, 1, "MMM");
    grid->onGetCellLayout = [](ui::Grid*, int col, int, ui::CellLayout& l, unsigned) {
        l.font.size = 16;
        l.fontColor = 0xFF000000;
        l.fill = col == 0 ? ui::Fill{ui::BrushKind::Gradient, 0xFFC0C0C0, 0xFFDCDCDC, false}
                          : ui::Fill{ui::BrushKind::Solid, 0xFFFFFFFF, 0xFFFFFFFF, false};
    };
    const ui::Bitmap shot = ui::qt::renderControl(outer);
    // Dark means red, green and blue are each under 0x60, taken by shifting the pixel value.
    auto darkIn = [&](int left, int top, int w, int h) {
        int n = 0;
        for (int y = top; y < top + h; ++y)
            for (int x = left; x < left + w; ++x) {
                const auto c = shot.pixel(x, y);
                if (((c >> 16) & 0xFF) < 0x60 && ((c >> 8) & 0xFF) < 0x60 && (c & 0xFF) < 0x60) ++n;
            }
        return n;
    };
    // With the grid at (60,48) and 100x50 cells, cell (0,0) lies at x 60..160, y 48..98, and cell
    // (1,1) at x 160..260, y 98..148. Each must hold more than 20 dark pixels.
    EXPECT_GT(darkIn(60, 48, 100, 50), 20);
    EXPECT_GT(darkIn(160, 98, 100, 50), 20);
    // Nothing where the texts would land without the grid's offset.
    EXPECT_EQ(darkIn(4, 4, 52, 40), 0);
}
