#pragma once
// The main window's live view: the main screen's outline (its aspect ratio)
// with every touch the outputs sent as a circle labelled with its session id,
// a short trail, and ended touches fading out; "No touches" when there are
// none. It takes the latest frame at most at the display's refresh rate and
// only while it is shown and its window is not minimised; otherwise the slot
// is disabled and nothing is drawn or kept. A frame that arrives wakes a
// sleeping view (one wake-up at most outstanding); while frames keep coming
// or touches fade, a timer at the display's rate paces the takes and frames
// wake no one. After a tick with neither it sleeps (no timer runs). A frame
// that changes nothing drawn is not painted.
//
// Drawing is kept cheap, as it runs up to the display's rate beside the
// chain: the screen outline (and "No touches") is drawn once per size and
// palette into a pixmap that covers the whole widget (the view paints every
// pixel itself, so nothing is drawn beneath it), the touch circle once into
// a sprite, each session id's label laid out once; per frame only the trails
// (one antialiased polyline each) are rasterised, and only where touches
// are or were is repainted.
//
// Main thread only.

#include "src/chain/BVTouchFrameSlot.h"
#include "src/ui/BVTouchViewModel.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QRegion>
#include <QStaticText>
#include <QTimer>
#include <QWidget>

#include <optional>

#include <utility>
#include <vector>

class BVTouchView : public QWidget {
    Q_OBJECT
public:
    explicit BVTouchView(QWidget* parent = nullptr);
    ~BVTouchView() override;

    // The slot the outputs' observers feed (see BVTouchFrameSlot::observerFor).
    const BVTouchFrameSlotRef& frameSlot() const { return _slot; }
    const BVTouchViewModel& model() const { return _model; }
    // Whether the view is taking frames now (shown, window not minimised).
    bool isWatching() const { return _watching; }
    // The stage whose output screen the outline follows (not owned; null:
    // the main screen). Main thread.
    void setMappingStage(const class BVTouchMappingStage* stage) { _mappingStage = stage; update(); }

    // The shape of the touch surface (its width over its height); none: the
    // main screen's.
    void setSurfaceAspect(std::optional<double> aspect);
    std::optional<double> surfaceAspect() const { return _surfaceAspect; }

    QSize minimumSizeHint() const override { return {160, 90}; }
    QSize sizeHint() const override { return {320, 180}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::optional<double> _surfaceAspect;
    void tick();
    void wake();
    void updateWatching();
    QRectF screenOutline() const;
    const BVTouchMappingStage* _mappingStage = nullptr;
    const QPixmap& background(bool empty);
    const QPixmap& touchSprite();
    const QStaticText& label(std::int32_t sessionID);
    void dropUnusedLabels();
    void paintTouch(class QPainter& painter, const QRectF& outline, const BVTouchViewItem& item);
    void repaintChanges();
    QRegion touchesRegion();

    // What the cached background was drawn for; drawn again when it differs.
    struct BackgroundKey {
        QSize size;
        QRectF outline;  // follows the output screen's aspect ratio
        qreal pixelRatio = 0;
        qint64 palette = 0;
        QString text;  // "No touches" when drawn with it, else empty
        bool operator==(const BackgroundKey&) const = default;
    };

    BVTouchFrameSlotRef _slot = std::make_shared<BVTouchFrameSlot>();
    BVTouchViewModel _model;
    std::uint64_t _generation = 0;
    BVTouchSnapshot _frame;
    QTimer _timer;  // single shot: the next take, one display interval after the last
    QElapsedTimer _clock;
    qint64 _lastTickMs = -1000;
    int _intervalMs = 16;
    bool _watching = false;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);  // wake-ups queued to a gone view do nothing
    QWidget* _watchedWindow = nullptr;
    QPixmap _background;
    BackgroundKey _backgroundKey;
    QPixmap _sprite;
    std::pair<qreal, qint64> _spriteKey{0, 0};  // pixel ratio, palette
    std::vector<std::pair<std::int32_t, QStaticText>> _labels;  // by session id, for the font in use
    std::vector<QPointF> _polyline;  // reused for every trail
    QRegion _modelRegion;            // where the model's touches are drawn (set by repaintChanges)
    QRegion _paintedRegion;          // where the last paint drew touches
    bool _paintedEmpty = true;       // whether it showed "No touches"
    bool _backgroundRedrawn = true;  // since the last paint: the geometry may differ from _modelRegion's
};
