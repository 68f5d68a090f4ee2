#pragma once
// The main window's live view: the main screen's outline (its aspect ratio)
// with every touch the outputs sent as a circle labelled with its session id,
// a short trail, and ended touches fading out; "No touches" when there are
// none. A frame that arrives wakes it (one wake-up at most outstanding); it
// takes the latest frame at most at the display's refresh rate and only
// while it is shown and its window is not minimised; otherwise the slot is
// disabled and nothing is drawn or kept. With nothing arriving and nothing
// fading it sleeps (no timer runs).
//
// Main thread only.

#include "src/BVTouchFrameSlot.h"
#include "src/BVTouchViewModel.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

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

    QSize minimumSizeHint() const override { return {160, 90}; }
    QSize sizeHint() const override { return {320, 180}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tick();
    void wake();
    void updateWatching();
    QRectF screenOutline() const;
    void paintTouch(class QPainter& painter, const QRectF& outline, const BVTouchViewItem& item) const;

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
};
