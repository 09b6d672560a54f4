/*
 * Connects the toolkit-independent ui layer to Qt by filling App's hooks with Qt calls for waking
 * the loop, screens, dialogs, menus, cursors, window state, repaints and native-view requests, and
 * by registering Qt-based text metrics and image decoding, encoding, rendering and painting. Each
 * Form's window is a FormWidget kept in the form's peer, built by formWidget() on first need and
 * detached and deleted when the form lets go of the peer. Queued App work runs through one queued
 * call per batch, and due ui::Timers run from a single-shot tick re-armed each time the event loop
 * is about to sleep. initBackend() or installBackend() must run before the other hooks are used,
 * and runEventLoop() then drives everything.
 */
#include "ui/qt/QtBackend.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QSvgRenderer>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "core/MyLog.h"
#include "ui/App.h"
#include "ui/BitmapUtils.h"
#include "ui/DrawUtils.h"
#include "ui/Style.h"
#include "ui/qt/DefaultFont.h"
#include "ui/qt/FormWidget.h"
#include "ui/qt/QtCanvas.h"
#include "ui/qt/QtWidgetsInternal.h"

namespace ui::qt {

namespace {

std::mutex factoryMutex;
// Built on first use, so a registration made during another file's static initialisation finds the
// map already constructed; read and written only under factoryMutex.
std::map<NativeView::ViewKind, NativeViewFactory>& factories() {
    static std::map<NativeView::ViewKind, NativeViewFactory> f;
    return f;
}
std::map<NativeView::ViewKind, NativeViewRequestHandler>& requestHandlers() {
    static std::map<NativeView::ViewKind, NativeViewRequestHandler> h;
    return h;
}

// What a form keeps in its peer: its window.
struct FormPeer {
    // A QPointer, so it reads null once Qt has destroyed the window, and the peer never holds a
    // dangling widget.
    QPointer<FormWidget> widget;
};

FormWidget* existingWidget(Form& form) {
    // Null when the form has never been shown through formWidget() or its window is already gone;
    // callers then skip the form.
    auto* peer = static_cast<FormPeer*>(form.peer.get());
    return peer ? peer->widget.data() : nullptr;
}

// Wakes the loop once per batch of queued work.
std::atomic<bool> wakePending{false};
// Set by setWindowPositionsIgnored(); read by the moveForm hook, possibly from another thread,
// hence atomic.
std::atomic<bool> positionsIgnored{false};
QTimer* timerTick = nullptr;

void runPendingNow() {
    // Cleared before the work runs, so a wake() made while runPending() is running queues a fresh
    // call instead of being lost.
    wakePending = false;
    try {
        // An exception is logged and swallowed so that it never unwinds into the Qt event loop.
        App::instance().runPending();
    } catch (const std::exception& e) {
        mlog::error(std::string("runPending: ") + e.what());
    }
}

// Arms the tick for the next due ui::Timer (before the loop goes to sleep).
void armTimerTick() {
    if (!timerTick) return;
    // No due time means no pending timer, so the tick stops rather than waking the loop for
    // nothing.
    const auto due = App::instance().nextTimerDueMs();
    if (!due) {
        timerTick->stop();
        return;
    }
    // Clamped to 0..60000 ms: an overdue timer fires at once, and a far one wakes after at most a
    // minute, when the next aboutToBlock re-arms it.
    const int ms = static_cast<int>(std::clamp<std::int64_t>(*due, 0, 60000));
    // Restarts only to bring the tick forward: with 1000 ms remaining and a timer due in 250 ms it
    // restarts at 250; with 100 ms remaining it is left alone.
    if (!timerTick->isActive() || timerTick->remainingTime() > ms) timerTick->start(ms);
}

QString filterText(const std::vector<std::string>& filters) {
    QStringList parts;
    for (const auto& f : filters) {
        const auto bar = f.find('|');
        // Text before the first '|' is the description and the rest the patterns;
        // "Images|*.png;*.jpg" gives "Images (*.png *.jpg)", and a filter without '|' gives "desc
        // (*)".
        const QString desc = QString::fromStdString(f.substr(0, bar));
        QString patterns =
            bar == std::string::npos ? QString("*") : QString::fromStdString(f.substr(bar + 1));
        patterns.replace(';', ' ');
        parts << desc + " (" + patterns + ")";
    }
    // Qt's file dialogs take the filters separated by ";;".
    return parts.join(";;");
}

// A vector picture read when it is first shown and drawn at each size it is shown at. Its
// nominal size (what its pixels have when read) is twice the designed size. It keeps the file's
// bytes, not a renderer: pictures can outlive the application object, and a renderer's fonts
// must not be freed after it.
class SvgPicture : public PictureSource {
public:
    explicit SvgPicture(QString file) : file_(std::move(file)) {}

    void size(int& width, int& height) const override {
        std::lock_guard lock(mutex_);
        read();
        width = size_.width();
        height = size_.height();
    }

    Bitmap draw(int width, int height) const override {
        std::lock_guard lock(mutex_);
        if (!read() || width <= 0 || height <= 0) return {};
        // A fresh renderer for each drawing from the kept bytes; it scales the picture to fill the
        // whole width × height image.
        QSvgRenderer svg(bytes_);
        if (!svg.isValid()) return {};
        QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p);
        p.end();
        return toBitmap(img);
    }

private:
    // Reads the file once; false when it is no picture.
    bool read() const {
        // tried_ makes the file read at most once, even when it failed; callers hold mutex_, so
        // concurrent size() and draw() calls do not race here.
        if (!tried_) {
            tried_ = true;
            QFile in(file_);
            // A file that cannot be opened leaves bytes_ empty, which the renderer reports as
            // invalid and the else branch logs.
            if (in.open(QIODevice::ReadOnly)) bytes_ = in.readAll();
            QSvgRenderer svg(bytes_);
            if (svg.isValid()) {
                valid_ = true;
                size_ = svg.defaultSize() * 2;
                // A picture with no default size is given 96 × 96 as its nominal size.
                if (size_.isEmpty()) size_ = QSize(96, 96);
            } else {
                // Bytes of an unreadable picture are not kept; valid_ stays false, so size() gives
                // the empty size and draw() an empty bitmap from then on.
                bytes_.clear();
                mlog::info("Image not readable: " + file_.toStdString());
            }
        }
        return valid_;
    }

    QString file_;
    mutable std::mutex mutex_;
    mutable bool tried_ = false;
    mutable bool valid_ = false;
    mutable QByteArray bytes_;
    mutable QSize size_;
};

BitmapPtr decodeImageFile(const std::string& path) {
    const QString file = QString::fromStdString(path);
    if (file.endsWith(".svg", Qt::CaseInsensitive)) {
        // Only what is shown gets drawn, at the size it is shown.
        if (!QFileInfo(file).isReadable()) return nullptr;
        return std::make_shared<Bitmap>(Bitmap::lazy(std::make_shared<SvgPicture>(file)));
    }
    QImage img(file);
    // Any format QImage cannot read gives null rather than an empty bitmap.
    if (img.isNull()) return nullptr;
    return std::make_shared<Bitmap>(toBitmap(img));
}

BitmapPtr decodeImageBytes(const std::vector<std::uint8_t>& bytes) {
    QImage img;
    // The format is found from the bytes themselves, not from a name.
    if (!img.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()))) {
        return nullptr;
    }
    return std::make_shared<Bitmap>(toBitmap(img));
}

std::vector<std::uint8_t> encodeImage(const Bitmap& bitmap, const std::string& ext) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // Copied into an image that owns its pixels before saving, so the encoder works on its own
    // data.
    const QImage img = wrapBitmap(bitmap).copy();
    // ext is passed as Qt's format name, e.g. "png"; a format Qt cannot write throws instead of
    // returning empty bytes.
    if (!img.save(&buffer, ext.c_str())) throw std::runtime_error("Can't encode picture as " + ext);
    return std::vector<std::uint8_t>(data.begin(), data.end());
}

// Converts the pixels between straight and premultiplied alpha in place. Clear and opaque
// pixels are the same in both forms but for a clear pixel's colour, which goes; a row with
// any other pixel is converted by the toolkit itself, so that the result is that of
// converting the whole picture.
void convertAlphaRows(std::vector<Color>& pixels, int width, int height, QImage::Format from, QImage::Format to) {
    for (int y = 0; y < height; ++y) {
        // Rows are contiguous, width pixels apart; the offset is widened first so that y * width
        // cannot overflow int on a large picture.
        Color* row = pixels.data() + static_cast<std::ptrdiff_t>(y) * width;
        // Branch-free, so that the compiler checks several pixels at a time.
        Color partial = 0, colouredClear = 0;
        for (int x = 0; x < width; ++x) {
            const Color p = row[x];
            // Alpha a becomes a+1 masked with 0xFE: a = 0 gives 1 → 0 and a = 255 gives 256 → 0,
            // while 1..254 give 2..255, all nonzero, so only a partial alpha sets the flag.
            partial |= ((p >> 24) + 1) & 0xFE;                       // alpha 1..254
            // Unsigned wrap: p = 0 becomes 0xFFFFFFFF and fails the test, while any p from 1 to
            // 0x00FFFFFF, alpha 0 with some colour, passes.
            colouredClear |= static_cast<Color>(p - 1 < 0x00FFFFFFu);  // alpha 0, colour not 0
        }
        if (colouredClear)
            for (int x = 0; x < width; ++x)
                if (row[x] >> 24 == 0) row[x] = 0;
        // A row of only clear and opaque pixels is already correct in both forms, so the toolkit
        // conversion is skipped.
        if (!partial) continue;
        const QImage converted =
            QImage(reinterpret_cast<const uchar*>(row), width, 1, width * 4, from).convertToFormat(to);
        const auto* out = reinterpret_cast<const QRgb*>(converted.constScanLine(0));
        std::copy(out, out + width, row);
    }
}

// Paints antialiased straight onto the bitmap's own pixels, premultiplied for the painting.
// The drawing must not change the bitmap itself.
void paintBitmap(Bitmap& bitmap, const std::function<void(Canvas&)>& draw) {
    const int w = bitmap.width(), h = bitmap.height();
    // Empty bitmaps are left untouched, and pixels() is not called for them.
    if (w <= 0 || h <= 0) return;
    std::vector<Color>& pixels = bitmap.pixels();  // marks the content changed
    convertAlphaRows(pixels, w, h, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied);
    {
        // The QImage paints straight into the vector's memory; the pixel count must stay w × h
        // while it lives.
        QImage img(reinterpret_cast<uchar*>(pixels.data()), w, h, w * 4, QImage::Format_ARGB32_Premultiplied);
        // The painter lives in this block so it finishes before the pixels go back to straight
        // alpha.
        QPainter painter(&img);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        QtCanvas canvas(painter);
        draw(canvas);
    }
    convertAlphaRows(pixels, w, h, QImage::Format_ARGB32_Premultiplied, QImage::Format_ARGB32);
}

void fillMenu(QMenu& menu, std::vector<MenuItem>& items) {
    for (auto& item : items) {
        // Hidden items are skipped entirely, including any submenu below them.
        if (!item.visible) continue;
        // An item whose text is "-" becomes a separator, whatever else it holds.
        if (item.text == "-") {
            menu.addSeparator();
            continue;
        }
        if (!item.items.empty()) {
            QMenu* sub = menu.addMenu(QString::fromStdString(item.text));
            fillMenu(*sub, item.items);
            continue;
        }
        QAction* a = menu.addAction(QString::fromStdString(item.text));
        a->setEnabled(item.enabled);
        // Only an item that is checked is made checkable, so an unchecked item shows no check box.
        a->setCheckable(item.checked);
        a->setChecked(item.checked);
        // The action keeps a pointer into items: the vector must not grow, shrink or be replaced
        // while the menu can still fire.
        MenuItem* target = &item;
        QObject::connect(a, &QAction::triggered, a, [target] {
            // onClick is called with a null sender; an item without one does nothing when chosen.
            if (target->onClick) target->onClick(nullptr);
        });
    }
}

ShiftState modifiersOf(Qt::KeyboardModifiers m) {
    ShiftState s = 0;
    // Only Shift, Alt and Ctrl map; other Qt modifiers such as Meta are dropped.
    if (m & Qt::ShiftModifier) s |= ShiftKey;
    if (m & Qt::AltModifier) s |= AltKey;
    if (m & Qt::ControlModifier) s |= CtrlKey;
    return s;
}

// Keeps App::keyboardModifiers() current: every key press and release of the program
// passes here; a window that gets the focus re-reads the keyboard (keys may have been
// released while another program had it).
class ModifierFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease: {
                const auto* ke = static_cast<const QKeyEvent*>(e);
                // When a modifier key itself goes down or up, its own bit may not yet match in the
                // event's modifiers, so it is set on press and cleared on release; pressing Ctrl
                // alone thus gives CtrlKey.
                ShiftState s = modifiersOf(ke->modifiers());
                ShiftState own = 0;
                if (ke->key() == Qt::Key_Control) own = CtrlKey;
                else if (ke->key() == Qt::Key_Alt) own = AltKey;
                else if (ke->key() == Qt::Key_Shift) own = ShiftKey;
                if (e->type() == QEvent::KeyPress) s |= own;
                else s &= ~own;
                App::instance().setKeyboardModifiers(s);
                break;
            }
            case QEvent::FocusIn:
            case QEvent::WindowActivate:
            case QEvent::ApplicationActivate:
                // Asks the system for the real keyboard state instead of trusting the last key
                // events seen.
                App::instance().setKeyboardModifiers(modifiersOf(QGuiApplication::queryKeyboardModifiers()));
                break;
            default:
                break;
        }
        // The filter only observes; the base call lets every event continue to its target.
        return QObject::eventFilter(watched, e);
    }
};

ModifierFilter* modifierFilter = nullptr;

void installHooks() {
    App& app = App::instance();
    app.attachUiThread();
    App::Hooks& h = app.hooks;
    h.wake = [] {
        // exchange() makes only the first wake of a batch queue a call; later ones see true until
        // runPendingNow() clears it.
        if (wakePending.exchange(true)) return;
        QMetaObject::invokeMethod(
            qApp, [] { runPendingNow(); }, Qt::QueuedConnection);
    };
    h.processEvents = [] { QCoreApplication::processEvents(); };
    h.displays = [] {
        std::vector<Display> out;
        const QScreen* primary = QGuiApplication::primaryScreen();
        for (QScreen* s : QGuiApplication::screens()) {
            const QRect g = s->geometry(), a = s->availableGeometry();
            Display d;
            d.bounds = RectF::fromXYWH(g.x(), g.y(), g.width(), g.height());
            d.workArea = RectF::fromXYWH(a.x(), a.y(), a.width(), a.height());
            d.scale = static_cast<float>(s->devicePixelRatio());
            d.primary = s == primary;
            out.push_back(d);
        }
        return out;
    };
    h.displayOf = [](const Form& form) {
        auto* peer = static_cast<FormPeer*>(form.peer.get());
        const QWidget* w = peer ? peer->widget.data() : nullptr;
        const QScreen* screen = w ? w->screen() : nullptr;
        // -1 when the form has no window or the window has no screen; otherwise the screen's index
        // in the same list displays() walks.
        if (!screen) return -1;
        return static_cast<int>(QGuiApplication::screens().indexOf(const_cast<QScreen*>(screen)));
    };
    h.moveForm = [](Form& form) {
        FormWidget* w = existingWidget(form);
        if (!w) return;
        // Some window systems place windows themselves and ignore positions.
        if (positionsIgnored || QGuiApplication::platformName().startsWith("wayland")) {
            static std::once_flag logged;
            std::call_once(logged, [] { mlog::info("window position not supported"); });
            return;
        }
        // Form coordinates are floats and are rounded to whole pixels, e.g. 10.6 → 11.
        w->move(static_cast<int>(std::lround(form.left)), static_cast<int>(std::lround(form.top)));
    };
    h.setCursor = [](Cursor c) {
        // Restoring first keeps at most one override on Qt's cursor stack; only Wait is applied as
        // an override, and any other cursor just clears it.
        QGuiApplication::restoreOverrideCursor();
        if (c == Cursor::Wait) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    };
    h.cursorPos = [] {
        const QPoint p = QCursor::pos();
        return PointF{static_cast<float>(p.x()), static_cast<float>(p.y())};
    };
    h.messageBox = [](const std::string& text, const std::string& caption) {
        QMessageBox box(QMessageBox::Information, QString::fromStdString(caption),
                        QString::fromStdString(text), QMessageBox::Ok);
        // Modal: the call returns only after the box is closed.
        box.exec();
    };
    h.openDialog = [](const FileDialogOptions& o) -> std::optional<std::vector<std::string>> {
        QStringList files;
        const QString dir = QString::fromStdString(o.initialDir);
        if (o.multiSelect) {
            files = QFileDialog::getOpenFileNames(nullptr, QString::fromStdString(o.title), dir,
                                                  filterText(o.filters));
        } else {
            const QString f = QFileDialog::getOpenFileName(nullptr, QString::fromStdString(o.title), dir,
                                                           filterText(o.filters));
            if (!f.isEmpty()) files << f;
        }
        // An empty result, which is what a cancelled dialog gives, comes back as nullopt rather
        // than an empty list.
        if (files.isEmpty()) return std::nullopt;
        std::vector<std::string> out;
        for (const auto& f : files) out.push_back(f.toStdString());
        return out;
    };
    h.saveDialog = [](const FileDialogOptions& o) -> std::optional<std::string> {
        QString start = QString::fromStdString(o.initialDir);
        // The suggested name is joined to the start folder with '/', e.g. "docs" and "a.txt" give
        // "docs/a.txt".
        if (!o.fileName.empty()) start += "/" + QString::fromStdString(o.fileName);
        const QString f = QFileDialog::getSaveFileName(nullptr, QString::fromStdString(o.title), start,
                                                       filterText(o.filters));
        if (f.isEmpty()) return std::nullopt;
        return f.toStdString();
    };
    h.folderDialog = [](const FileDialogOptions& o) -> std::optional<std::string> {
        const QString f = QFileDialog::getExistingDirectory(nullptr, QString::fromStdString(o.title),
                                                            QString::fromStdString(o.initialDir));
        if (f.isEmpty()) return std::nullopt;
        return f.toStdString();
    };
    h.showForm = [](Form& form) {
        // Creates the window on first show.
        QWidget* w = formWidget(form);
        // State is applied before the window is shown, so it appears with the form's caption, size
        // and border from the start.
        static_cast<FormWidget*>(w)->applyFormState();
        switch (form.windowState) {
            case WindowState::Maximized:
                w->showMaximized();
                break;
            case WindowState::FullScreen:
                w->showFullScreen();
                break;
            case WindowState::Minimized:
                w->showMinimized();
                break;
            default:
                w->show();
                break;
        }
        w->raise();
        w->activateWindow();
    };
    h.hideForm = [](Form& form) {
        if (FormWidget* w = existingWidget(form)) w->hide();
    };
    h.formChanged = [](Form& form) {
        if (FormWidget* w = existingWidget(form)) {
            w->applyFormState();
            // A hidden window only takes the plain state here; its window state is applied when
            // showForm shows it.
            if (w->isVisible()) {
                if (form.windowState == WindowState::FullScreen && !w->isFullScreen()) w->showFullScreen();
                if (form.windowState == WindowState::Maximized && !w->isMaximized()) w->showMaximized();
                // Leaving maximised or full screen goes back through showNormal(); Minimized is
                // not handled in this hook.
                if (form.windowState == WindowState::Normal && (w->isMaximized() || w->isFullScreen()))
                    w->showNormal();
            }
        }
    };
    h.invalidate = [](Form& form) {
        if (FormWidget* w = existingWidget(form)) {
            // Repaints the whole widget, and the sync lets overlay widgets follow controls that
            // may have moved.
            w->update();
            w->scheduleSync();
        }
    };
    h.invalidateControl = [](Form& form, Control& control) {
        if (FormWidget* w = existingWidget(form)) w->invalidated(control);
    };
    h.dropDown = [](ComboBox& combo) {
        Form* form = combo.form();
        FormWidget* w = form ? existingWidget(*form) : nullptr;
        QMenu menu(w);
        const float width = combo.absoluteRect().width();
        // The menu is at least as wide as the combo's absolute rectangle.
        menu.setMinimumWidth(static_cast<int>(width));
        for (int i = 0; i < combo.count(); ++i) {
            QAction* a =
                menu.addAction(QString::fromStdString(combo.items[static_cast<std::size_t>(i)].text));
            // Each action carries its item index, which is read back once the menu closes.
            a->setData(i);
            a->setCheckable(true);
            a->setChecked(i == combo.itemIndex());
        }
        // Called after the menu has been built and before it opens.
        if (combo.onPopup) combo.onPopup(&combo);
        const RectF r = combo.absoluteRect();
        const QPoint at =
            w ? w->mapToGlobal(QPoint(static_cast<int>(r.left), static_cast<int>(r.bottom))) : QCursor::pos();
        // exec() blocks until the menu closes and gives null when nothing was chosen.
        QAction* chosen = menu.exec(at);
        if (chosen) {
            const int index = chosen->data().toInt();
            if (combo.kind() == Kind::ComboEdit) {
                // A ComboEdit goes through selectItem(); any other combo gets its index set
                // directly.
                static_cast<ComboEdit&>(combo).selectItem(index);
            } else {
                combo.setItemIndex(index);
            }
        }
        // Called whether or not an item was chosen, then the combo is repainted.
        if (combo.onClosePopup) combo.onClosePopup(&combo);
        combo.repaint();
    };
    h.popupMenu = [](PopupMenu& popup, PointF at) {
        Form* form = popup.form();
        FormWidget* w = form ? existingWidget(*form) : nullptr;
        QMenu menu(w);
        fillMenu(menu, popup.items);
        const QPoint p =
            w ? w->mapToGlobal(QPoint(static_cast<int>(at.x), static_cast<int>(at.y))) : QCursor::pos();
        menu.exec(p);
    };
    h.viewRequest = [](NativeView& view, const std::string& command, const std::string& argument) {
        // The handler is copied out under the lock and called after it is released, so it can
        // register factories or handlers without deadlocking on factoryMutex.
        NativeViewRequestHandler handler;
        {
            std::lock_guard lock(factoryMutex);
            auto it = requestHandlers().find(view.viewKind);
            if (it != requestHandlers().end()) handler = it->second;
        }
        if (handler) {
            handler(view, command, argument);
            return;
        }
        // A view that already has a widget is not logged, even though no handler took the request.
        if (view.peer) return;  // the view's own widget handles requests through its factory
        mlog::debug("native view " + view.name + " has no widget for " + command + " " + argument);
    };
    h.quit = [] { QCoreApplication::quit(); };

    // Besides the hooks, text measuring and picture decoding, encoding, rendering and painting are
    // routed to Qt.
    TextMetrics::setCurrent(std::make_shared<QtTextMetrics>());
    ImageBook::setDecoder(decodeImageFile);
    TBitmapUtils::setDecoder(decodeImageBytes);
    TBitmapUtils::setEncoder(encodeImage);
    TBitmapUtils::setRenderer([](Control& c) { return renderControl(c); });
    TBitmapUtils::setPainter(paintBitmap);
    TDrawUtils::setLineBatcher([](Canvas& canvas, const std::vector<PointF>& ends, float opacity) {
        auto* qt = dynamic_cast<QtCanvas*>(&canvas);
        // Returns false for any canvas that is not a QtCanvas, so the batched line drawing applies
        // only to Qt canvases.
        if (!qt) return false;
        qt->drawLines(ends, opacity);
        return true;
    });

    // Created once and owned by qApp; a later installHooks call keeps the existing filter and
    // tick.
    if (!modifierFilter) {
        modifierFilter = new ModifierFilter(qApp);
        qApp->installEventFilter(modifierFilter);
    }

    if (!timerTick) {
        timerTick = new QTimer(qApp);
        // Single-shot, so it fires only when armTimerTick has set a time for the next due timer.
        timerTick->setSingleShot(true);
        QObject::connect(timerTick, &QTimer::timeout, qApp, [] { runPendingNow(); });
        if (auto* dispatcher = QAbstractEventDispatcher::instance(qApp->thread())) {
            // Each time the loop is about to sleep the tick is re-armed, so timers added during
            // the last pass are seen.
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, qApp,
                             [] { armTimerTick(); });
        }
    }
}

}  // namespace

QWidget* createNativeView(NativeView& view, QWidget* parent) {
    // Copied under the lock and called outside it, as in the viewRequest hook.
    NativeViewFactory factory;
    {
        std::lock_guard lock(factoryMutex);
        auto it = factories().find(view.viewKind);
        if (it != factories().end()) factory = it->second;
    }
    if (factory) {
        // A factory that returns null falls back to the placeholder, as does a kind with no
        // factory.
        if (QWidget* w = factory(view, parent)) return w;
    }
    auto* placeholder = new QLabel(parent);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setStyleSheet("background:#1A1A1A; color:#8A8A8A;");
    // The placeholder shows only the view's url, centred.
    placeholder->setText(QString::fromStdString(view.url));
    return placeholder;
}

void setNativeViewFactory(NativeView::ViewKind kind, NativeViewFactory factory) {
    std::lock_guard lock(factoryMutex);
    // A later registration for the same kind replaces the earlier one.
    factories()[kind] = std::move(factory);
}

void setNativeViewRequestHandler(NativeView::ViewKind kind, NativeViewRequestHandler handler) {
    std::lock_guard lock(factoryMutex);
    requestHandlers()[kind] = std::move(handler);
}

void installBackend() {
    // Also after App::reset() cleared the hooks.
    if (App::instance().hooks.wake) return;
    TDefaultFont::install();
    installHooks();
}

void initBackend(int& argc, char** argv) {
    // An existing application object is reused, and argc and argv are then ignored.
    if (!QCoreApplication::instance()) {
        // Qt reads this attribute only when the application object is built, so it is set first.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        // QApplication keeps a reference to argc, which the caller must keep alive; the instance
        // lives for the program and is reached through qApp.
        new QApplication(argc, argv);
    }
    installBackend();
}

int runEventLoop() {
    // Armed before exec() so that timers set up before the loop starts are counted.
    armTimerTick();
    return QApplication::exec();
}

void setWindowPositionsIgnored(bool ignored) { positionsIgnored = ignored; }

QWidget* formWidget(Form& form) {
    if (FormWidget* w = existingWidget(form)) return w;
    auto* w = new FormWidget(form);
    // The peer is the only link from the form to its window; when the form drops it, the deleter
    // runs.
    form.peer = std::shared_ptr<void>(new FormPeer{QPointer<FormWidget>(w)}, [](void* p) {
        auto* peer = static_cast<FormPeer*>(p);
        if (peer->widget) {
            // Detached first so the window stops touching the form, then deleted by the event loop
            // later, which is allowed even from inside the widget's own event handler.
            peer->widget->detach();
            peer->widget->deleteLater();
        }
        // If Qt had already destroyed the window, the QPointer is null and only the peer is freed.
        delete peer;
    });
    return w;
}

Bitmap renderControl(Control& control) {
    const SizeF s = control.absoluteScale();
    // Sizes round up so no partial pixel is cut: width 33.3 at scale 1.5 gives 49.95 → 50 pixels.
    const int w = static_cast<int>(std::ceil(control.width * s.width));
    const int h = static_cast<int>(std::ceil(control.height * s.height));
    // A control with no pixel area gives an empty bitmap.
    if (w <= 0 || h <= 0) return {};
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter painter(&img);
        QtCanvas canvas(painter);
        // The tree is painted in the control's own units, scaled to the image's pixels.
        canvas.matrix = Matrix::scaling(s.width, s.height);
        paintTree(control, canvas);
    }
    return toBitmap(img);
}

std::uint16_t virtualKeyOf(int k, bool keypad) {
    if (keypad) {
        // Keypad digits map to 96 plus the digit, so keypad 5 gives 101; keypad keys not listed
        // here fall through to the general mapping below.
        if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<std::uint16_t>(96 + (k - Qt::Key_0));
        switch (k) {
            case Qt::Key_Asterisk:
                return 106;
            case Qt::Key_Plus:
                return 107;
            case Qt::Key_Minus:
                return 109;
            case Qt::Key_Period:
            case Qt::Key_Comma:
                return 110;
            case Qt::Key_Slash:
                return 111;
            default:
                break;
        }
    }
    // Letters map to their uppercase ASCII code, e.g. Key_C gives 67, and the top-row digits to
    // '0'..'9'.
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<std::uint16_t>('A' + (k - Qt::Key_A));
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<std::uint16_t>('0' + (k - Qt::Key_0));
    // F1..F24 map to 112 upward, so F3 gives 114.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return static_cast<std::uint16_t>(112 + (k - Qt::Key_F1));
    switch (k) {
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return 9;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Shift:
            return 16;
        case Qt::Key_Control:
            return 17;
        case Qt::Key_Alt:
            return 18;
        case Qt::Key_Pause:
            return 19;
        case Qt::Key_CapsLock:
            return 20;
        case Qt::Key_Escape:
            return 27;
        case Qt::Key_Space:
            return 32;
        case Qt::Key_PageUp:
            return 33;
        case Qt::Key_PageDown:
            return 34;
        case Qt::Key_End:
            return 35;
        case Qt::Key_Home:
            return 36;
        case Qt::Key_Left:
            return 37;
        case Qt::Key_Up:
            return 38;
        case Qt::Key_Right:
            return 39;
        case Qt::Key_Down:
            return 40;
        case Qt::Key_Print:
            return 44;
        case Qt::Key_Insert:
            return 45;
        case Qt::Key_Delete:
            return 46;
        case Qt::Key_Plus:
            // Plus and Minus outside the keypad get different codes from the keypad ones above.
            return 187;
        case Qt::Key_Minus:
            return 189;
        case Qt::Key_MediaPlay:
            return 179;
        case Qt::Key_MediaNext:
            return 176;
        case Qt::Key_MediaPrevious:
            return 177;
        case Qt::Key_MediaStop:
            return 178;
        case Qt::Key_VolumeMute:
            return 173;
        case Qt::Key_VolumeDown:
            return 174;
        case Qt::Key_VolumeUp:
            return 175;
        default:
            // Any key not matched gives 0.
            return 0;
    }
}

}  // namespace ui::qt
