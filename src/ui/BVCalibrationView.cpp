/*
 * Shows the calibration session full screen and stores its result. Contacts start on the polling
 * thread, where the stage's raw touch observer turns them into fractions and queues them in a
 * shared inbox; deliver() empties it on the main thread and receive() feeds the session. After a
 * change of step or state, showState() sets the message, buttons and cursor, and paintEvent()
 * draws the current target. A timer drives the session's timeout. The stage must outlive the view,
 * whose destructor takes the observer off it.
 */
#include "src/ui/BVCalibrationView.h"

#include "platform/Clock.h"
#include "platform/MainLoop.h"
#include "src/app/BVLocalized.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/chain/BVTouchScreenSettings.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QString text(const char* key) { return QString::fromStdString(BVLocalized(key)); }

QString percent(double fraction) { return QString::number(fraction * 100, 'f', 1); }

// The rotation, mirror and area the touches are placed with, from the
// settings of the device chosen, else of the device in use (the common ones
// before any touch came).
BVTouchMapping geometryInUse(const platform::UserDefaults& defaults, const std::string& chosen,
                             const BVTouchPlacement& placement) {
    const BVTouchScreenConfig config =
        BVTouchScreenSettings(defaults).configFor(chosen.empty() ? placement.identity : chosen);
    return BVTouchScreenSettings::mappingFor(config, BVTouchSurface::fractions());
}

// Identities are compared by the settings key they lead to, so two that share a key count as one
// device.
bool sameDevice(const std::string& a, const std::string& b) {
    return BVTouchScreenSettings::keyFor(a, std::string()) == BVTouchScreenSettings::keyFor(b, std::string());
}

} // namespace

// The session reads identity before it is moved into _chosen, and _identity copies _chosen;
// members are initialised in the order of their declaration, so these three must be declared in
// that order.
BVCalibrationView::BVCalibrationView(platform::UserDefaults& defaults, BVTouchMappingStage& stage,
                                     std::string identity, QWidget* parent)
    : QWidget(parent, Qt::Window), _defaults(defaults), _stage(stage),
      _session(geometryInUse(defaults, identity, stage.placement()), platform::monotonicSeconds()),
      _chosen(std::move(identity)), _identity(_chosen) {
    // close() also deletes the view, so it has to be created with new and nobody may keep using
    // its pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(text("CalibrationTitle"));
    setObjectName("CalibrationView");
    setCursor(Qt::BlankCursor);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(3);
    _message = new QLabel(this);
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    _message->setStyleSheet("color: white; font-size: 16pt;");
    layout->addWidget(_message);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    _saveButton = new QPushButton(text("CalibrationSave"), this);
    _againButton = new QPushButton(text("CalibrationTryAgain"), this);
    _cancelButton = new QPushButton(text("CalibrationCancel"), this);
    for (QPushButton* button : {_saveButton, _againButton, _cancelButton}) buttons->addWidget(button);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch(1);
    connect(_saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(_againButton, &QPushButton::clicked, this, [this] {
        _session.restart(platform::monotonicSeconds());
        showState();
    });
    connect(_cancelButton, &QPushButton::clicked, this, [this] { close(); });
    connect(&_timer, &QTimer::timeout, this, [this] { tick(); });
    // The session notices its timeout only in tick(), so the view closes up to about 0.2 s after
    // it is due.
    _timer.start(200);

    // Polling thread: each frame's contacts in the device's fractions, carried
    // to the main thread through the inbox (a view that has gone takes none).
    _inbox->view = this;
    // The lambda holds the inbox, not the view, so a delivery still queued when the view goes has
    // something valid to look at.
    _stage.setRawTouchObserver([inbox = _inbox, &stage = _stage](const OVBlobArray& blobs, const BVTouchSurface& surface) {
        const platform::Rect screen = stage.placement().screen;
        // A surface without a size falls back to the output screen's: x 960 on a width of 1920
        // gives 0.5.
        const double width = surface.width > 0 ? surface.width : screen.width;
        const double height = surface.height > 0 ? surface.height : screen.height;
        std::vector<BVTouchPosition> fractions;
        for (const OVBlobRef& blob : blobs) fractions.push_back({blob->center()->x() / width, blob->center()->y() / height});
        {
            std::scoped_lock guard(inbox->mutex);
            inbox->frames.emplace_back(std::move(fractions), surface.identity);
        }
        platform::runOnMainThread([inbox] { deliver(inbox); });
    });
    showState();
}

BVCalibrationView::~BVCalibrationView() {
    // The observer goes first so that no new frames are asked for; clearing the pointer then makes
    // deliveries already queued do nothing.
    _stage.setRawTouchObserver(nullptr);
    std::scoped_lock guard(_inbox->mutex);
    _inbox->view = nullptr;
}

// Main thread, where the view is destroyed too: a view still set is alive for
// the whole call.
void BVCalibrationView::deliver(const std::shared_ptr<Inbox>& inbox) {
    std::vector<std::pair<std::vector<BVTouchPosition>, std::string>> frames;
    BVCalibrationView* view = nullptr;
    {
        std::scoped_lock guard(inbox->mutex);
        // Takes the whole queue in order and frees the lock before the session works, so the
        // polling thread hardly waits. A later delivery may find the queue already empty and does
        // nothing.
        frames.swap(inbox->frames);
        view = inbox->view;
    }
    if (view == nullptr) return;
    for (const auto& [fractions, identity] : frames) view->receive(fractions, identity);
}

void BVCalibrationView::showOnOutputScreen() {
    // The monitor the touches land on; before any touch, the one the settings name.
    const BVTouchPlacement placement = _stage.placement();
    // The stage's placement counts only if it has a width and, when a device was chosen, belongs
    // to that device.
    const bool placed = placement.screen.width > 0 && (_chosen.empty() || sameDevice(_chosen, placement.identity));
    const std::string name =
        placed ? placement.screenName
               : BVTouchScreenSettings(_defaults).configFor(_chosen.empty() ? placement.identity : _chosen).outputScreen;
    QScreen* chosen = QGuiApplication::primaryScreen();
    for (QScreen* screen : QGuiApplication::screens())
        if (!name.empty() && screen->name().toStdString() == name) chosen = screen;
    if (chosen != nullptr) {
        setScreen(chosen);
        setGeometry(chosen->geometry());
    }
    showFullScreen();
    raise();
    activateWindow();
}

void BVCalibrationView::receive(const std::vector<BVTouchPosition>& fractions, const std::string& identity) {
    // Another device's touches: the one chosen, else the first that touched,
    // is the one calibrated (several may be touched at once).
    if (!_identity.empty() && !sameDevice(_identity, identity)) return;
    // Once this is not empty, the check above holds the session to one device, so touches of two
    // screens do not mix in one fit.
    _identity = identity;
    const int before = _session.step();
    const BVCalibrationSession::State state = _session.state();
    _session.contacts(fractions, platform::monotonicSeconds());
    // A finger that moves or rests sends frames that change neither, so the texts are set anew
    // only when a touch is taken.
    if (_session.step() != before || _session.state() != state) showState();
}

void BVCalibrationView::tick() {
    _session.tick(platform::monotonicSeconds());
    // Ready and refused have no timeout, so a result waits for a button or Escape.
    if (_session.state() == BVCalibrationSession::State::cancelled) close();
}

void BVCalibrationView::showState() {
    using State = BVCalibrationSession::State;
    const State state = _session.state();
    _saveButton->setVisible(state == State::ready);
    _againButton->setVisible(state == State::refused);
    // No button shows while targets are collected, so a touch on a target can't press one; Escape
    // still leaves.
    _cancelButton->setVisible(state != State::collecting);
    if (state == State::ready) {
        _message->setText(text("CalibrationReady").arg(percent(_session.checkError())));
    } else if (state == State::refused) {
        _message->setText(text("CalibrationRefused").arg(percent(_session.checkError())));
    } else if (_session.step() < BVCalibrationSession::kTargets - 1) {
        _message->setText(text("CalibrationTouchTarget").arg(_session.step() + 1).arg(BVCalibrationSession::kTargets));
    } else {
        _message->setText(text("CalibrationTouchCheck"));
    }
    setCursor(state == State::collecting ? Qt::BlankCursor : Qt::ArrowCursor);
    update();
}

void BVCalibrationView::save() {
    if (auto matrix = _session.result()) {
        // A device picked beforehand gets its own value even if it had none; otherwise
        // storeCalibration() picks the key.
        if (!_chosen.empty()) {
            _defaults.setString(BVTouchScreenSettings::keyFor(_chosen, PrefKeyTouchCalibration),
                                BVTouchMapping::calibrationText(*matrix));
        } else {
            storeCalibration(_defaults, _identity, *matrix);
        }
        // The stage observes the common key; a device's own is announced.
        _stage.settingsChanged();
    }
    close();
}

bool BVCalibrationView::storeCalibration(platform::UserDefaults& defaults, const std::string& identity,
                                         const BVCalibrationMatrix& matrix) {
    const std::string own = BVTouchScreenSettings::keyFor(identity, PrefKeyTouchCalibration);
    // A device's own key is written only if it already holds a value; an empty identity, or a
    // device without one, writes the common key.
    const std::string key = !identity.empty() && defaults.hasStoredValue(own) ? own : PrefKeyTouchCalibration;
    return defaults.setString(key, BVTouchMapping::calibrationText(matrix));
}

void BVCalibrationView::resetCalibration(platform::UserDefaults& defaults, const std::string& identity) {
    if (!identity.empty()) defaults.removeObject(BVTouchScreenSettings::keyFor(identity, PrefKeyTouchCalibration));
    // The common value goes too, so devices that rely on it lose their calibration as well.
    defaults.removeObject(PrefKeyTouchCalibration);
}

void BVCalibrationView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        _session.cancel();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BVCalibrationView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    update();
}

// A dark screen and, while touches are collected, the cross of the target.
void BVCalibrationView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(24, 26, 30));
    if (_session.state() != BVCalibrationSession::State::collecting) return;
    const BVTouchPosition target = BVCalibrationSession::target(_session.step());
    const QPointF centre(target.x * width(), target.y * height());
    // 3 % of the shorter side, at least 18: a 1920 by 1080 window gives 32.4, and its first target
    // lies at (192, 108).
    const double arm = std::max(18.0, std::min(width(), height()) * 0.03);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 200, 40), 3));
    painter.drawLine(centre - QPointF(arm, 0), centre + QPointF(arm, 0));
    painter.drawLine(centre - QPointF(0, arm), centre + QPointF(0, arm));
    painter.drawEllipse(centre, arm * 0.55, arm * 0.55);
    painter.setPen(QPen(QColor(255, 255, 255, 120), 1));
    for (int i = 0; i < _session.step(); ++i) {
        const BVTouchPosition done = BVCalibrationSession::target(i);
        painter.drawEllipse(QPointF(done.x * width(), done.y * height()), 6, 6);
    }
}
