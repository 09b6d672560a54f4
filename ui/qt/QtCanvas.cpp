#include "ui/qt/QtCanvas.h"

#include <QHash>
#include <QPainterPath>
#include <QStaticText>
#include <QTextOption>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "ui/qt/DefaultFont.h"

namespace ui::qt {

QColor toQColor(Color c) { return QColor(redOf(c), greenOf(c), blueOf(c), alphaOf(c)); }

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QFont toQFont(const Font& font) {
    QFont f(font.family.empty() ? QString::fromStdString(TDefaultFont::getDefaultFontFamilyName())
                                : QString::fromStdString(font.family));
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(font.size))));
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikeOut);
    return f;
}

QImage wrapBitmap(const Bitmap& bitmap) {
    if (bitmap.isEmpty()) return {};
    return QImage(reinterpret_cast<const uchar*>(bitmap.pixels().data()), bitmap.width(), bitmap.height(),
                  bitmap.width() * 4, QImage::Format_ARGB32);
}

Bitmap toBitmap(const QImage& image) {
    if (image.isNull()) return {};
    const QImage img =
        image.format() == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_ARGB32);
    Bitmap out(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        std::copy(row, row + img.width(),
                  out.pixels().begin() + static_cast<std::ptrdiff_t>(y) * img.width());
    }
    return out;
}

// ---- text metrics

namespace {

// Font metrics must go before Qt's own font statics do at exit: the cached metrics are
// dropped by an exit handler registered after Qt loaded its first font.
std::vector<std::function<void()>>& exitClears() {
    static std::vector<std::function<void()>> clears;
    return clears;
}

void runExitClears() {
    for (auto& clear : exitClears()) clear();
}

}  // namespace

const QFontMetricsF& QtTextMetrics::metricsFor(const Font& font) const {
    auto key = std::make_tuple(font.family, font.size, font.bold, font.italic);
    auto it = cache_.find(key);
    if (it == cache_.end()) {
        const bool first = cache_.empty();
        it = cache_.emplace(key, std::make_unique<QFontMetricsF>(toQFont(font))).first;
        if (first) {
            it->second->height();  // loads the font engine now
            // The list first: it must outlive the handler that walks it.
            exitClears().push_back([this] {
                std::lock_guard lock(mutex_);
                cache_.clear();
            });
            static const bool registered = (std::atexit(runExitClears), true);
            (void)registered;
        }
    }
    return *it->second;
}

float QtTextMetrics::textWidth(std::string_view text, const Font& font) const {
    std::lock_guard lock(mutex_);
    return static_cast<float>(metricsFor(font).horizontalAdvance(toQString(text)));
}

float QtTextMetrics::lineHeight(const Font& font) const {
    std::lock_guard lock(mutex_);
    return static_cast<float>(metricsFor(font).height());
}

void installTextMetrics() {
    static std::once_flag once;
    std::call_once(once, [] { TextMetrics::setCurrent(std::make_shared<QtTextMetrics>()); });
}

// ---- canvas

namespace {

Qt::PenStyle penStyle(DashStyle d) {
    switch (d) {
        case DashStyle::Dash:
            return Qt::DashLine;
        case DashStyle::Dot:
            return Qt::DotLine;
        case DashStyle::DashDot:
            return Qt::DashDotLine;
        case DashStyle::DashDotDot:
            return Qt::DashDotDotLine;
        default:
            return Qt::SolidLine;
    }
}

QRectF toQRect(const RectF& r) { return QRectF(r.left, r.top, r.width(), r.height()); }

// Laid-out single lines by text and font; emptied when it grows large.
const QStaticText& staticText(const QString& text, const QFont& font) {
    thread_local QHash<QString, QStaticText> cache;
    const QString key = font.key() + QChar(0x1F) + text;
    auto it = cache.find(key);
    if (it == cache.end()) {
        if (cache.size() > 4000) cache.clear();
        QStaticText st(text);
        st.setTextFormat(Qt::PlainText);
        st.setPerformanceHint(QStaticText::AggressiveCaching);
        st.prepare(QTransform(), font);
        it = cache.insert(key, st);
    }
    return it.value();
}

}  // namespace

QtCanvas::QtCanvas(QPainter& painter, const QTransform& base) : painter_(painter), base_(base) {
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
    if (painter_.hasClipping()) {
        outerClip_ = painter_.clipRegion();
        outerTransform_ = painter_.transform();
        hasOuterClip_ = true;
    }
}

void QtCanvas::stateChanged() { clipDirty_ = true; }

void QtCanvas::applyClip() {
    clipDirty_ = false;
    const RectF& c = clip();
    if (c == appliedClip_) return;
    appliedClip_ = c;
    const bool unbounded = c.left <= -1e29f && c.right >= 1e29f;
    if (hasOuterClip_) {
        // The clip the painter had before stays in force under the canvas's own.
        painter_.setTransform(outerTransform_);
        painter_.setClipRegion(outerClip_);
        matrixApplied_ = false;
        if (unbounded) return;
        painter_.setTransform(base_);
        painter_.setClipRect(toQRect(c), Qt::IntersectClip);
    } else if (unbounded) {
        painter_.setClipping(false);
    } else {
        painter_.setTransform(base_);
        painter_.setClipRect(toQRect(c));
        matrixApplied_ = false;
    }
}

void QtCanvas::applyMatrix() {
    if (clipDirty_) applyClip();
    if (matrixApplied_ && appliedMatrix_ == matrix) return;
    const QTransform m(matrix.m11, matrix.m12, matrix.m21, matrix.m22, matrix.dx, matrix.dy);
    painter_.setTransform(m * base_);
    appliedMatrix_ = matrix;
    matrixApplied_ = true;
}

void QtCanvas::usePen() {
    QPen pen(toQColor(stroke.color));
    pen.setWidthF(stroke.thickness);
    pen.setStyle(penStyle(stroke.dash));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter_.setPen(pen);
}

void QtCanvas::useBrush(const QRectF& bounds) {
    if (fill.kind == BrushKind::Gradient) {
        // Spanned over the shape in its own coordinates: an object-mode gradient leaves the
        // paint engine's transform behind, so that texts drawn next land in the wrong place.
        const QPointF end = fill.gradientHorizontal ? bounds.topRight() : bounds.bottomLeft();
        QLinearGradient g(bounds.topLeft(), end);
        g.setColorAt(0, toQColor(fill.color));
        g.setColorAt(1, toQColor(fill.color2));
        painter_.setBrush(QBrush(g));
    } else {
        painter_.setBrush(QBrush(toQColor(fill.color)));
    }
}

void QtCanvas::noPen() { painter_.setPen(Qt::NoPen); }
void QtCanvas::noBrush() { painter_.setBrush(Qt::NoBrush); }

QPainterPath QtCanvas::roundedPath(const RectF& r, float xr, float yr, unsigned corners, float inset) const {
    QPainterPath path;
    const QRectF q = toQRect(r).adjusted(inset, inset, -inset, -inset);
    if (xr <= 0 || yr <= 0) {
        path.addRect(q);
        return path;
    }
    const qreal rx = std::min<qreal>(xr, q.width() / 2), ry = std::min<qreal>(yr, q.height() / 2);
    if (corners == kAllCorners) {
        path.addRoundedRect(q, rx, ry);
        return path;
    }
    const auto tl = (corners & CornerTopLeft) != 0, tr = (corners & CornerTopRight) != 0,
               bl = (corners & CornerBottomLeft) != 0, br = (corners & CornerBottomRight) != 0;
    path.moveTo(q.left() + (tl ? rx : 0), q.top());
    path.lineTo(q.right() - (tr ? rx : 0), q.top());
    if (tr) path.arcTo(q.right() - 2 * rx, q.top(), 2 * rx, 2 * ry, 90, -90);
    path.lineTo(q.right(), q.bottom() - (br ? ry : 0));
    if (br) path.arcTo(q.right() - 2 * rx, q.bottom() - 2 * ry, 2 * rx, 2 * ry, 0, -90);
    path.lineTo(q.left() + (bl ? rx : 0), q.bottom());
    if (bl) path.arcTo(q.left(), q.bottom() - 2 * ry, 2 * rx, 2 * ry, 270, -90);
    path.lineTo(q.left(), q.top() + (tl ? ry : 0));
    if (tl) path.arcTo(q.left(), q.top(), 2 * rx, 2 * ry, 180, -90);
    path.closeSubpath();
    return path;
}

void QtCanvas::drawLine(PointF from, PointF to, float opacity) {
    if (!stroke.visible() || opacity <= 0) return;
    applyMatrix();
    painter_.setOpacity(opacity);
    usePen();
    painter_.drawLine(QPointF(from.x, from.y), QPointF(to.x, to.y));
}

void QtCanvas::drawLines(const std::vector<PointF>& ends, float opacity) {
    if (!stroke.visible() || opacity <= 0 || ends.size() < 2) return;
    applyMatrix();
    painter_.setOpacity(opacity);
    usePen();
    // A solid pen of at most one device pixel draws each line of a batch on its own, as one
    // call per line does; other pens stroke a batch as one path, so they go line by line.
    const QTransform& t = painter_.deviceTransform();
    const bool thin = stroke.dash == DashStyle::Solid && stroke.thickness <= 1 &&
                      t.type() <= QTransform::TxTranslate;
    const std::size_t n = ends.size() / 2;
    if (!thin) {
        for (std::size_t i = 0; i < n; ++i)
            painter_.drawLine(QPointF(ends[2 * i].x, ends[2 * i].y), QPointF(ends[2 * i + 1].x, ends[2 * i + 1].y));
        return;
    }
    // Under a rectangular clip the raster engine blends a pen of exactly one device pixel
    // straight into a premultiplied image; without one it queues every line's pixels for the
    // general span filler, which costs several times as much (and hands long lines to its
    // thread pool). Both give the same pixels, so an unclipped painter gets a clip far beyond
    // its device for the batch, which the engine narrows to the device (and a window's own clip).
    const bool clipToDevice = stroke.thickness == 1 && !painter_.hasClipping();
    if (clipToDevice) {
        painter_.save();
        constexpr int kFar = 1 << 22;
        const QPointF origin = t.inverted().map(QPointF(0, 0));
        painter_.setClipRect(QRect(static_cast<int>(origin.x()) - kFar, static_cast<int>(origin.y()) - kFar, 2 * kFar, 2 * kFar));
    }
    // Lines that continue one another go as one open polyline: the stroker draws each of its
    // segments as it draws that line alone but blends once per polyline instead of once per
    // line. A line of no length (a dot when alone) and one that would close the polyline on
    // its start are left out of polylines. The order of the lines is kept.
    auto same = [](PointF a, PointF b) { return a.x == b.x && a.y == b.y; };
    lineBuffer_.clear();
    auto flushLines = [&] {
        if (!lineBuffer_.empty()) painter_.drawLines(lineBuffer_.data(), static_cast<int>(lineBuffer_.size()));
        lineBuffer_.clear();
    };
    for (std::size_t i = 0; i < n;) {
        const PointF start = ends[2 * i];
        std::size_t j = i + 1;  // the chain is lines i .. j - 1
        if (!same(start, ends[2 * i + 1]))
            while (j < n && same(ends[2 * j], ends[2 * j - 1]) && !same(ends[2 * j], ends[2 * j + 1]) &&
                   !same(ends[2 * j + 1], start))
                ++j;
        if (j == i + 1) {
            lineBuffer_.emplace_back(start.x, start.y, ends[2 * i + 1].x, ends[2 * i + 1].y);
            ++i;
            continue;
        }
        flushLines();
        pointBuffer_.clear();
        pointBuffer_.emplace_back(start.x, start.y);
        for (std::size_t k = i; k < j; ++k) pointBuffer_.emplace_back(ends[2 * k + 1].x, ends[2 * k + 1].y);
        painter_.drawPolyline(pointBuffer_.data(), static_cast<int>(pointBuffer_.size()));
        i = j;
    }
    flushLines();
    if (clipToDevice) painter_.restore();
}

void QtCanvas::fillRect(const RectF& r, float xRadius, float yRadius, unsigned corners, float opacity) {
    if (fill.kind == BrushKind::None || opacity <= 0 || r.isEmpty()) return;
    applyMatrix();
    painter_.setOpacity(opacity);
    if ((xRadius <= 0 || yRadius <= 0) && fill.kind == BrushKind::Solid) {
        const bool aa = painter_.testRenderHint(QPainter::Antialiasing);
        painter_.setRenderHint(QPainter::Antialiasing, false);
        painter_.fillRect(toQRect(r), toQColor(fill.color));
        painter_.setRenderHint(QPainter::Antialiasing, aa);
        return;
    }
    noPen();
    useBrush(toQRect(r));
    painter_.drawPath(roundedPath(r, xRadius, yRadius, corners, 0));
}

void QtCanvas::drawRect(const RectF& r, float xRadius, float yRadius, unsigned corners, float opacity) {
    if (!stroke.visible() || opacity <= 0) return;
    applyMatrix();
    painter_.setOpacity(opacity);
    usePen();
    noBrush();
    painter_.drawPath(roundedPath(r, xRadius, yRadius, corners, 0));
}

void QtCanvas::fillEllipse(const RectF& r, float opacity) {
    if (fill.kind == BrushKind::None || opacity <= 0) return;
    applyMatrix();
    painter_.setOpacity(opacity);
    noPen();
    useBrush(toQRect(r));
    painter_.drawEllipse(toQRect(r));
}

void QtCanvas::drawEllipse(const RectF& r, float opacity) {
    if (!stroke.visible() || opacity <= 0) return;
    applyMatrix();
    painter_.setOpacity(opacity);
    usePen();
    noBrush();
    painter_.drawEllipse(toQRect(r));
}

void QtCanvas::drawArc(PointF center, SizeF radius, float startAngle, float sweepAngle, float opacity) {
    if (!stroke.visible() || opacity <= 0) return;
    applyMatrix();
    painter_.setOpacity(opacity);
    usePen();
    noBrush();
    const QRectF box(center.x - radius.width, center.y - radius.height, 2 * radius.width, 2 * radius.height);
    // Qt counts angles counter-clockwise in 1/16 degree.
    painter_.drawArc(box, static_cast<int>(std::lround(-startAngle * 16)),
                     static_cast<int>(std::lround(-sweepAngle * 16)));
}

void QtCanvas::fillPolygon(const std::vector<PointF>& points, float opacity) {
    if (fill.kind == BrushKind::None || opacity <= 0 || points.size() < 3) return;
    applyMatrix();
    painter_.setOpacity(opacity);
    QPolygonF poly;
    poly.reserve(static_cast<qsizetype>(points.size()));
    for (const auto& p : points) poly << QPointF(p.x, p.y);
    noPen();
    useBrush(poly.boundingRect());
    painter_.drawPolygon(poly);
}

void QtCanvas::drawPolygon(const std::vector<PointF>& points, float opacity) {
    if (!stroke.visible() || opacity <= 0 || points.size() < 2) return;
    applyMatrix();
    painter_.setOpacity(opacity);
    QPolygonF poly;
    for (const auto& p : points) poly << QPointF(p.x, p.y);
    usePen();
    noBrush();
    painter_.drawPolyline(poly);
}

void QtCanvas::fillText(const RectF& r, std::string_view text, const TextDrawOptions& options,
                        float opacity) {
    if (text.empty() || opacity <= 0 || fill.kind == BrushKind::None) return;
    applyMatrix();
    painter_.setOpacity(opacity);
    if (!fontApplied_ || !(appliedFont_ == font)) {
        qfont_ = toQFont(font);
        painter_.setFont(qfont_);
        appliedFont_ = font;
        fontApplied_ = true;
    }
    painter_.setPen(toQColor(fill.color));
    int flags = 0;
    switch (options.hAlign) {
        case TextAlign::Center:
            flags |= Qt::AlignHCenter;
            break;
        case TextAlign::Leading:
            flags |= Qt::AlignLeft;
            break;
        case TextAlign::Trailing:
            flags |= Qt::AlignRight;
            break;
    }
    switch (options.vAlign) {
        case TextAlign::Center:
            flags |= Qt::AlignVCenter;
            break;
        case TextAlign::Leading:
            flags |= Qt::AlignTop;
            break;
        case TextAlign::Trailing:
            flags |= Qt::AlignBottom;
            break;
    }
    flags |= options.wordWrap ? Qt::TextWordWrap : Qt::TextSingleLine;
    QString s = toQString(text);
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Static texts draw their underline and strike-out lines at a wrong place: such text
    // takes the plain path.
    if (!options.wordWrap && !s.contains('\n') && !s.contains('\r') && !font.underline && !font.strikeOut) {
        // One line: laid out once and kept, placed by its measured size.
        const QStaticText& st = staticText(s, qfont_);
        const QSizeF size = st.size();
        qreal x = r.left, y = r.top;
        if (options.hAlign == TextAlign::Center) x = r.left + (r.width() - size.width()) / 2;
        if (options.hAlign == TextAlign::Trailing) x = r.right - size.width();
        if (options.vAlign == TextAlign::Center) y = r.top + (r.height() - size.height()) / 2;
        if (options.vAlign == TextAlign::Trailing) y = r.bottom - size.height();
        const bool clipped = size.width() > r.width() + 0.5f;
        if (clipped) {
            painter_.save();
            painter_.setClipRect(toQRect(r), Qt::IntersectClip);
        }
        painter_.drawStaticText(QPointF(x, y), st);
        if (clipped) painter_.restore();
        return;
    }
    if (!options.wordWrap && s.contains('\n')) {
        flags &= ~Qt::TextSingleLine;
    }
    painter_.drawText(toQRect(r), flags, s);
}

namespace {

// Pictures of more pixels than this are drawn at the size they are shown.
constexpr qint64 kSmallPicture = 256 * 256;

// Pictures drawn at the size they are shown, kept by content and size; the least recently
// used go when the whole passes its budget.
class ShownPictures {
public:
    static ShownPictures& instance() {
        static ShownPictures cache;
        return cache;
    }

    // The picture at w x h pixels: a lazy picture drawn at that size, another one scaled as
    // the painter scales; null when it cannot be drawn.
    QImage get(const Bitmap& bitmap, int w, int h) {
        const Key key{bitmap.stamp(), w, h};
        {
            std::lock_guard lock(mutex_);
            auto it = entries_.find(key);
            if (it != entries_.end()) {
                it->second.used = ++clock_;
                return it->second.image;
            }
        }
        QImage image;
        if (const PictureSource* source = bitmap.source()) {
            const Bitmap drawn = source->draw(w, h);
            if (drawn.width() == w && drawn.height() == h)
                image = wrapBitmap(drawn).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        } else {
            image = scaledAsPainted(wrapBitmap(bitmap), w, h);
        }
        if (image.isNull()) return image;
        std::lock_guard lock(mutex_);
        bytes_ += image.sizeInBytes();
        entries_[key] = Entry{image, ++clock_};
        while (bytes_ > kBudget && entries_.size() > 1) {
            auto oldest = entries_.begin();
            for (auto it = entries_.begin(); it != entries_.end(); ++it)
                if (it->second.used < oldest->second.used) oldest = it;
            bytes_ -= oldest->second.image.sizeInBytes();
            entries_.erase(oldest);
        }
        return image;
    }

private:
    static constexpr qsizetype kBudget = 32 * 1024 * 1024;

    static QImage scaledAsPainted(const QImage& picture, int w, int h) {
        if (picture.isNull()) return {};
        QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(0, 0, w, h), picture);
        return out;
    }

    struct Key {
        std::uint64_t stamp;
        int w, h;
        bool operator<(const Key& o) const { return std::tie(stamp, w, h) < std::tie(o.stamp, o.w, o.h); }
    };
    struct Entry {
        QImage image;
        std::uint64_t used = 0;
    };
    std::mutex mutex_;
    std::map<Key, Entry> entries_;
    qsizetype bytes_ = 0;
    std::uint64_t clock_ = 0;
};

}  // namespace

void QtCanvas::drawBitmap(const Bitmap& bitmap, const RectF& source, const RectF& dest, float opacity,
                          bool highSpeed) {
    if (bitmap.isEmpty() || opacity <= 0) return;
    applyMatrix();
    painter_.setOpacity(opacity);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, !highSpeed);
    const PictureSource* picture = bitmap.source();
    const bool large = static_cast<qint64>(bitmap.width()) * bitmap.height() > kSmallPicture;
    // A large picture shown whole without rotation is drawn (or scaled) once at the device
    // size it takes and kept at that size.
    const QTransform& t = painter_.deviceTransform();
    const bool whole = source.left == 0 && source.top == 0 && source.width() == bitmap.width() &&
                       source.height() == bitmap.height();
    if (large && whole && t.type() <= QTransform::TxScale) {
        const QRectF device = t.mapRect(toQRect(dest));
        const int w = static_cast<int>(std::lround(device.width()));
        const int h = static_cast<int>(std::lround(device.height()));
        const bool scaled = w != bitmap.width() || h != bitmap.height();
        if (w > 0 && h > 0 && (picture || (scaled && !highSpeed))) {
            const QImage image = ShownPictures::instance().get(bitmap, w, h);
            if (!image.isNull()) {
                painter_.drawImage(toQRect(dest), image);
                return;
            }
        }
    }
    // Small pictures keep their look: drawn once at their full size (twice the designed one)
    // and scaled by the painter where they are shown.
    if (picture) {
        const QImage image = ShownPictures::instance().get(bitmap, bitmap.width(), bitmap.height());
        if (!image.isNull()) painter_.drawImage(toQRect(dest), image, toQRect(source));
        return;
    }
    painter_.drawImage(toQRect(dest), wrapBitmap(bitmap), toQRect(source));
}

}  // namespace ui::qt
