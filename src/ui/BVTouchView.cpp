#include "src/ui/BVTouchView.h"

#include "src/app/BVLocalized.h"
#include "src/chain/BVTouchMappingStage.h"

#include "platform/MainLoop.h"
#include "platform/Screen.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTouchRadius = 11.0;
constexpr double kLabelBand = 18.0;       // above the circle: the session id, centred in 16 px
constexpr double kLabelHalfWidth = 30.0;

} // namespace

BVTouchView::BVTouchView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_OpaquePaintEvent, true);  // the background pixmap covers every pixel
    _timer.setTimerType(Qt::PreciseTimer);
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, [this] { tick(); });
    _clock.start();
    std::weak_ptr<int> alive = _alive;
    _slot->setWakeUp([this, alive] {
        platform::runOnMainThread([this, alive] {
            if (alive.lock()) wake();
        });
    });
}

BVTouchView::~BVTouchView() {
    _slot->setEnabled(false);
    _alive.reset();
}

void BVTouchView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (QWidget* top = window(); top != _watchedWindow) {
        if (_watchedWindow != nullptr) _watchedWindow->removeEventFilter(this);
        _watchedWindow = top;
        _watchedWindow->installEventFilter(this);
    }
    updateWatching();
}

void BVTouchView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateWatching();
}

bool BVTouchView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _watchedWindow && event->type() == QEvent::WindowStateChange) updateWatching();
    return QWidget::eventFilter(watched, event);
}

// Watching means: shown, window not minimised. Takes are spaced by the
// display's refresh interval (60 Hz when the screen does not say).
void BVTouchView::updateWatching() {
    _watching = isVisible() && !window()->isMinimized();
    _slot->setEnabled(_watching);
    if (!_watching) {
        _timer.stop();
        return;
    }
    const QScreen* display = screen();
    const double rate = display != nullptr && display->refreshRate() > 1 ? display->refreshRate() : 60.0;
    _intervalMs = std::max(1, static_cast<int>(std::lround(1000.0 / rate)));
    wake();  // what arrived while not watching, and a fade under way
}

// A frame arrived: taken now if the last take is a display interval ago,
// else when it is.
void BVTouchView::wake() {
    if (!_watching || _timer.isActive()) return;
    const qint64 since = _clock.elapsed() - _lastTickMs;
    if (since >= _intervalMs) tick();
    else _timer.start(static_cast<int>(_intervalMs - since));
}

void BVTouchView::tick() {
    _lastTickMs = _clock.elapsed();
    const double now = static_cast<double>(_clock.nsecsElapsed()) / 1e9;
    bool changed = false;
    const bool taken = _slot->take(&_generation, &_frame);
    if (taken) {
        changed = _model.applyFrame(_frame, now);
    } else if (_model.isFading()) {
        changed = _model.advance(now);
    }
    if (changed) repaintChanges();
    if (!_watching) return;
    // While frames come or touches fade, the timer paces the takes (frames
    // wake no one meanwhile); after a tick with neither, the next frame wakes.
    if (taken || _model.isFading() || !_slot->armWakeUp(_generation)) _timer.start(_intervalMs);
}

void BVTouchView::setSurfaceAspect(std::optional<double> aspect) {
    if (aspect && !(*aspect > 0.05 && *aspect < 20)) aspect.reset();
    if (aspect == _surfaceAspect) return;
    _surfaceAspect = aspect;
    update();
}

// The largest rectangle of the output screen's aspect ratio that fits (the
// screen the TUIO positions are fractions of); before any touch was placed,
// the touch surface's shape, else the main screen's.
QRectF BVTouchView::screenOutline() const {
    platform::Rect screenFrame = _mappingStage ? _mappingStage->placement().frame : platform::Rect{};
    const bool placed = screenFrame.width > 0 && screenFrame.height > 0;
    if (!placed) screenFrame = platform::mainScreenFrame();
    const double aspect = !placed && _surfaceAspect    ? *_surfaceAspect
                          : screenFrame.height > 0 ? screenFrame.width / screenFrame.height
                                                   : 16.0 / 9.0;
    const QRectF area = QRectF(rect()).adjusted(4, 4, -4, -4);
    double w = area.width(), h = w / aspect;
    if (h > area.height()) {
        h = area.height();
        w = h * aspect;
    }
    return QRectF(area.center().x() - w / 2, area.center().y() - h / 2, w, h);
}

// Where the touches are now and where the last paint drew them: the rest
// of the view stays as painted. Going to or from "No touches" repaints it
// all. (Updates asked for before a paint add up in Qt's dirty region.)
//
// Painted at once, in the tick: the tick is paced at the display's rate
// already, and a posted update would cost the main loop one more round
// (one more poll of every socket it watches) per frame.
void BVTouchView::repaintChanges() {
    _modelRegion = touchesRegion();
    if (_model.isEmpty() != _paintedEmpty) repaint();
    else repaint(_paintedRegion.united(_modelRegion));
}

// Each touch's trail, circle and label band, with a pixel to spare for
// antialiasing.
QRegion BVTouchView::touchesRegion() {
    const QRectF outline = screenOutline();
    auto at = [&outline](float x, float y) {
        return QPointF(outline.left() + x * outline.width(), outline.top() + y * outline.height());
    };
    const double side = kTouchRadius + 3;
    QRegion region;
    for (const BVTouchViewItem& item : _model.items()) {
        // By hand: QRectF::united() skips empty rectangles, and a point is one.
        const QPointF center = at(item.x, item.y);
        double left = center.x(), right = left, top = center.y(), bottom = top;
        for (const BVTouchPoint& point : item.trail) {
            const QPointF p = at(point.x, point.y);
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
        QRectF bounds(QPointF(left, top), QPointF(right, bottom));
        const double halfWidth = std::max({side, kLabelHalfWidth, label(item.sessionID).size().width() / 2 + 2});
        bounds.adjust(-halfWidth, -(kTouchRadius + kLabelBand + 3), halfWidth, side);
        region += bounds.toAlignedRect();
    }
    return region.intersected(rect());
}

const QPixmap& BVTouchView::background(bool empty) {
    BackgroundKey key{size(), screenOutline(), devicePixelRatioF(), palette().cacheKey(),
                      empty ? QString::fromStdString(BVLocalized("TouchViewNoTouches")) : QString()};
    if (key == _backgroundKey && !_background.isNull()) return _background;
    _backgroundKey = key;
    _backgroundRedrawn = true;
    _background = QPixmap(size() * key.pixelRatio);
    _background.setDevicePixelRatio(key.pixelRatio);
    _background.fill(palette().color(QPalette::Window));  // what the window would draw beneath
    QPainter painter(&_background);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1.5));
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRoundedRect(key.outline, 4, 4);
    if (empty) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.setFont(font());
        painter.drawText(key.outline, Qt::AlignCenter, key.text);
    }
    return _background;
}

// The circle of a touch, centred in a square sprite.
const QPixmap& BVTouchView::touchSprite() {
    const std::pair<qreal, qint64> key{devicePixelRatioF(), palette().cacheKey()};
    if (key == _spriteKey && !_sprite.isNull()) return _sprite;
    _spriteKey = key;
    const int side = static_cast<int>(std::ceil(2 * (kTouchRadius + 2)));
    _sprite = QPixmap(QSize(side, side) * key.first);
    _sprite.setDevicePixelRatio(key.first);
    _sprite.fill(Qt::transparent);
    QPainter painter(&_sprite);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Highlight);
    QColor fill = accent;
    fill.setAlphaF(0.25f);
    painter.setPen(QPen(accent, 2));
    painter.setBrush(fill);
    painter.drawEllipse(QPointF(side / 2.0, side / 2.0), kTouchRadius, kTouchRadius);
    return _sprite;
}

const QStaticText& BVTouchView::label(std::int32_t sessionID) {
    for (const auto& [id, text] : _labels)
        if (id == sessionID) return text;
    QStaticText text(QString::number(sessionID));
    text.setTextFormat(Qt::PlainText);
    text.prepare(QTransform(), font());
    _labels.emplace_back(sessionID, std::move(text));
    return _labels.back().second;
}

// Labels of touches that are gone; a returning id is laid out again.
void BVTouchView::dropUnusedLabels() {
    if (_labels.size() <= _model.items().size()) return;
    std::erase_if(_labels, [this](const auto& entry) {
        return std::none_of(_model.items().begin(), _model.items().end(),
                            [&entry](const BVTouchViewItem& item) { return item.sessionID == entry.first; });
    });
}

void BVTouchView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        _labels.clear();
        _backgroundKey = {};
    }
    QWidget::changeEvent(event);
}

void BVTouchView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const bool empty = _model.isEmpty();
    const QPixmap& backdrop = background(empty);
    const qreal ratio = backdrop.devicePixelRatio();
    for (const QRect& part : event->region())
        painter.drawPixmap(part, backdrop, QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio));
    _paintedEmpty = empty;
    // After a new size, outline or palette the region the model's touches
    // were measured in may be stale: the next change repaints everything.
    _paintedRegion = _backgroundRedrawn ? QRegion(rect()) : _modelRegion;
    _backgroundRedrawn = false;
    if (empty) return;
    const QRectF outline = screenOutline();
    painter.setClipRect(outline);
    painter.setRenderHint(QPainter::Antialiasing);  // the trails; sprites and labels are drawn at whole pixels
    for (const BVTouchViewItem& item : _model.items()) paintTouch(painter, outline, item);
    dropUnusedLabels();
}

void BVTouchView::paintTouch(QPainter& painter, const QRectF& outline, const BVTouchViewItem& item) {
    auto at = [&outline](float x, float y) {
        return QPointF(outline.left() + x * outline.width(), outline.top() + y * outline.height());
    };
    painter.setOpacity(item.opacity);
    if (!item.trail.empty()) {
        _polyline.clear();
        for (const BVTouchPoint& point : item.trail) _polyline.push_back(at(point.x, point.y));
        _polyline.push_back(at(item.x, item.y));
        QColor trail = palette().color(QPalette::Highlight);
        trail.setAlphaF(0.45f);
        painter.setPen(QPen(trail, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(_polyline.data(), static_cast<int>(_polyline.size()));
    }
    const QPointF center = at(item.x, item.y);
    const QPixmap& sprite = touchSprite();
    const QSizeF half = sprite.deviceIndependentSize() / 2;
    painter.drawPixmap(QPoint(qRound(center.x() - half.width()), qRound(center.y() - half.height())), sprite);
    const QStaticText& text = label(item.sessionID);
    const QSizeF textSize = text.size();
    // Centred in the 16 px band above the circle.
    const QPointF textAt(center.x() - textSize.width() / 2,
                         center.y() - kTouchRadius - kLabelBand + (16 - textSize.height()) / 2);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawStaticText(QPoint(qRound(textAt.x()), qRound(textAt.y())), text);
}
