/*
 * Draws live touches inside a scaled outline of the main screen, paced by the display. A wake-up
 * from the slot is queued to the main thread, where wake() either runs tick() at once or starts
 * the single-shot timer for it. tick() moves the latest frame from the slot into the model and
 * requests a repaint, and paintEvent() draws only from the model. Show, hide and window state
 * changes all go through updateWatching(), which switches the slot and the timer together.
 */
#include "src/BVTouchView.h"

#include "src/BVLocalized.h"

#include "platform/MainLoop.h"
#include "platform/Screen.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTouchRadius = 11.0;

} // namespace

BVTouchView::BVTouchView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    _timer.setTimerType(Qt::PreciseTimer);
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, [this] { tick(); });
    _clock.start();
    // The slot is shared and a queued call may run after the view is gone, so the lambdas carry a
    // weak reference and test it on the main thread before touching the view.
    std::weak_ptr<int> alive = _alive;
    _slot->setWakeUp([this, alive] {
        platform::runOnMainThread([this, alive] {
            if (alive.lock()) wake();
        });
    });
}

BVTouchView::~BVTouchView() {
    // Others may still hold the slot; once disabled, feed() returns before it stores a frame or
    // calls the wake-up.
    _slot->setEnabled(false);
    _alive.reset();
}

void BVTouchView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Minimising is reported to the top-level window, not to this child, hence the filter there.
    // The window is looked up at each show because the view may have been reparented.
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
    // A minimised window still counts as visible in Qt, so both conditions are needed.
    _watching = isVisible() && !window()->isMinimized();
    _slot->setEnabled(_watching);
    if (!_watching) {
        _timer.stop();
        return;
    }
    const QScreen* display = screen();
    const double rate = display != nullptr && display->refreshRate() > 1 ? display->refreshRate() : 60.0;
    // 60 Hz gives 16.67, rounded to 17 ms; 144 Hz gives 7 ms. The floor of 1 keeps the interval
    // positive at very high rates.
    _intervalMs = std::max(1, static_cast<int>(std::lround(1000.0 / rate)));
    // A wake-up dropped while not watching leaves the slot's pending flag set, and feed() sends no
    // other until a take() clears it.
    wake();  // what arrived while not watching, and a fade under way
}

// A frame arrived: taken now if the last take is a display interval ago,
// else when it is.
void BVTouchView::wake() {
    if (!_watching || _timer.isActive()) return;
    // With a 17 ms interval, a frame 5 ms after the last tick starts the timer for 12 ms. The
    // initial -1000 lets the first wake tick immediately.
    const qint64 since = _clock.elapsed() - _lastTickMs;
    if (since >= _intervalMs) tick();
    else _timer.start(static_cast<int>(_intervalMs - since));
}

void BVTouchView::tick() {
    _lastTickMs = _clock.elapsed();
    const double now = static_cast<double>(_clock.nsecsElapsed()) / 1e9;
    bool changed = false;
    if (_slot->take(&_generation, &_frame)) {
        _model.applyFrame(_frame, now);
        changed = true;
    } else if (_model.isFading()) {
        changed = _model.advance(now);
    }
    if (changed) update();
    // Fading goes on at the display's rate; otherwise the next frame wakes.
    if (_watching && _model.isFading()) _timer.start(_intervalMs);
}

// The largest rectangle of the main screen's aspect ratio that fits.
QRectF BVTouchView::screenOutline() const {
    const platform::Rect screenFrame = platform::mainScreenFrame();
    const double aspect = screenFrame.height > 0 ? screenFrame.width / screenFrame.height : 16.0 / 9.0;
    const QRectF area = QRectF(rect()).adjusted(4, 4, -4, -4);
    // Fits the width first, then the height if that overflows: a 320x180 view leaves 312x172,
    // where 16:9 would need a height of 175.5, so the result is about 305.8x172.
    double w = area.width(), h = w / aspect;
    if (h > area.height()) {
        h = area.height();
        w = h * aspect;
    }
    return QRectF(area.center().x() - w / 2, area.center().y() - h / 2, w, h);
}

void BVTouchView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outline = screenOutline();
    painter.setPen(QPen(palette().color(QPalette::Mid), 1.5));
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRoundedRect(outline, 4, 4);
    if (_model.isEmpty()) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(outline, Qt::AlignCenter, QString::fromStdString(BVLocalized("TouchViewNoTouches")));
        return;
    }
    painter.setClipRect(outline);
    for (const BVTouchViewItem& item : _model.items()) paintTouch(painter, outline, item);
}

void BVTouchView::paintTouch(QPainter& painter, const QRectF& outline, const BVTouchViewItem& item) const {
    auto at = [&outline](float x, float y) {
        return QPointF(outline.left() + x * outline.width(), outline.top() + y * outline.height());
    };
    QColor accent = palette().color(QPalette::Highlight);
    painter.setOpacity(item.opacity);
    if (!item.trail.empty()) {
        QPainterPath path(at(item.trail.front().x, item.trail.front().y));
        for (const BVTouchPoint& point : item.trail) path.lineTo(at(point.x, point.y));
        path.lineTo(at(item.x, item.y));
        QColor trail = accent;
        trail.setAlphaF(0.45f);
        painter.setPen(QPen(trail, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Without this the path would be filled with the brush left over from the outline or the
        // previous touch.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    const QPointF center = at(item.x, item.y);
    QColor fill = accent;
    fill.setAlphaF(0.25f);
    painter.setPen(QPen(accent, 2));
    painter.setBrush(fill);
    painter.drawEllipse(center, kTouchRadius, kTouchRadius);
    painter.setPen(palette().color(QPalette::Text));
    // The label box ends 2 units above the circle's top edge.
    const QRectF label(center.x() - 30, center.y() - kTouchRadius - 18, 60, 16);
    painter.drawText(label, Qt::AlignCenter, QString::number(item.sessionID));
    painter.setOpacity(1.0);
}
