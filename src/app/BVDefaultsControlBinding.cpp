/*
 * Keeps a spin box and one defaults key in step in both directions. A committed value goes through
 * valueChanged to write(), which stores it. A change in the store comes back through the
 * observation, is passed to the main thread and ends in refresh(), which reads the store again and
 * sets the control with its signals blocked, so the round trip stops there.
 */
#include "src/app/BVDefaultsControlBinding.h"

#include "platform/MainLoop.h"

#include <QDoubleSpinBox>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cmath>

BVDefaultsControlBinding* BVDefaultsControlBinding::bindDoubleSpinBox(QDoubleSpinBox* control,
                                                                      platform::UserDefaults& defaults,
                                                                      std::string key, Reader read) {
    auto* binding = new BVDefaultsControlBinding(control, defaults, std::move(key), std::move(read), false);
    // The binding is the connection's context object, so the connection ends with it and the
    // lambda cannot run on a deleted binding.
    connect(control, &QDoubleSpinBox::valueChanged, binding, [binding](double value) { binding->write(value); });
    return binding;
}

BVDefaultsControlBinding* BVDefaultsControlBinding::bindSpinBox(QSpinBox* control, platform::UserDefaults& defaults,
                                                                std::string key, Reader read) {
    auto* binding = new BVDefaultsControlBinding(control, defaults, std::move(key), std::move(read), true);
    connect(control, &QSpinBox::valueChanged, binding, [binding](int value) { binding->write(value); });
    return binding;
}

BVDefaultsControlBinding::BVDefaultsControlBinding(QAbstractSpinBox* control, platform::UserDefaults& defaults,
                                                   std::string key, Reader read, bool asInteger)
    : QObject(control), _control(control), _defaults(defaults), _key(std::move(key)), _read(std::move(read)),
      _asInteger(asInteger) {
    // Only committed values are written: typing "120" must not pass through 1 and 12.
    control->setKeyboardTracking(false);
    refresh();
    // A queued refresh may run after the binding is gone. The inner lambda locks this pointer
    // before it touches `this`; both that and the destruction happen on the main thread, so they
    // cannot overlap.
    std::weak_ptr<int> alive = _alive;
    _observation = _defaults.observe(_key, [this, alive](const std::string&, const platform::DefaultsValue&) {
        platform::runOnMainThread([this, alive] {
            if (alive.lock()) refresh();
        });
    });
}

BVDefaultsControlBinding::~BVDefaultsControlBinding() {
    _alive.reset();
    _observation.reset();
}

void BVDefaultsControlBinding::refresh() {
    if (_control == nullptr) return;
    double value = _read(_defaults);
    QSignalBlocker block(_control.data());
    // setValue() clamps to the control's range; with signals blocked the clamped value is shown
    // but not stored.
    if (auto* box = qobject_cast<QDoubleSpinBox*>(_control.data())) box->setValue(value);
    if (auto* box = qobject_cast<QSpinBox*>(_control.data())) box->setValue(static_cast<int>(std::lround(value)));
}

// The observer only queues a refresh for the main loop, which runs after this
// write has returned; it shows the value just written, with signals blocked.
void BVDefaultsControlBinding::write(double value) {
    // The float branch keeps the nearest float: 0.1 is stored as about 0.100000001.
    const bool saved = _asInteger ? _defaults.setInteger(_key, static_cast<std::int64_t>(std::llround(value)))
                                  : _defaults.setFloat(_key, static_cast<float>(value));
    if (!saved && _writeFailed) _writeFailed();
}
