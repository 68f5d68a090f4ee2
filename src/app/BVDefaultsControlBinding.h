#pragma once
// Binds a spin box directly to one user-defaults key, the way the window
// layout binds its two tracking controls: the control shows the stored value
// (the registered fallback when the stored one is not usable; see BVSettings)
// and every value the user commits is written to the store at once. Changes
// made to the key elsewhere are shown when they happen.
//
// Main thread: create, destroy and use the control there. Store changes made
// on other threads reach the control through the main loop.

#include "platform/UserDefaults.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>

class QAbstractSpinBox;
class QDoubleSpinBox;
class QSpinBox;

class BVDefaultsControlBinding : public QObject {
    Q_OBJECT
public:
    using Reader = std::function<double(const platform::UserDefaults&)>;

    // `read` answers the value to show; `asInteger` decides how the control's
    // value is written (setInteger or setFloat). Owned by the control.
    static BVDefaultsControlBinding* bindDoubleSpinBox(QDoubleSpinBox* control, platform::UserDefaults& defaults,
                                                       std::string key, Reader read);
    static BVDefaultsControlBinding* bindSpinBox(QSpinBox* control, platform::UserDefaults& defaults, std::string key,
                                                 Reader read);
    ~BVDefaultsControlBinding() override;

    // Shows the store's current value in the control (without writing it back).
    void refresh();
    // Called after each value the store could not write to its file (the
    // value is in effect for this run): the window shows it.
    void setWriteFailedHandler(std::function<void()> handler) { _writeFailed = std::move(handler); }

private:
    BVDefaultsControlBinding(QAbstractSpinBox* control, platform::UserDefaults& defaults, std::string key, Reader read,
                             bool asInteger);
    void write(double value);

    QPointer<QAbstractSpinBox> _control;
    platform::UserDefaults& _defaults;
    std::string _key;
    Reader _read;
    bool _asInteger;
    platform::ObservationRef _observation;
    std::function<void()> _writeFailed;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
