#pragma once
// The Flash XML output's group in the Preferences window, "TUIO over the
// Flash XML socket (TCP)": the server port, applied at once by its button or
// Return. Only 1-65535 is a port; the stored port again does nothing; a port
// the server cannot have is the server's own error sheet and the field goes
// back to the stored port; a success is stored and acknowledged by an "OK"
// for one second. A Flash output that could not listen at launch starts
// serving once its server listens on the new port.
//
// Main thread: the port change waits until the server has moved. The window
// owns the widgets; this object owns the "OK" timer.

#include "src/outputs/BVOutput.h"

#include "framework/flashxml/OVFlashXMLTUIOTrackingDataDistributor.h"
#include "platform/Timer.h"

#include <cstdint>
#include <memory>

class QGroupBox;
class QLineEdit;
class QObject;
class QPushButton;
namespace Ui { class BVFlashXMLPreferencesGroup; }

class BVFlashXMLPreferencesGroup : public BVPreferencesGroup {
public:
    // `context.output`, when it is the Flash XML output, gives the distributor.
    explicit BVFlashXMLPreferencesGroup(const BVPreferencesGroupContext& context);
    ~BVFlashXMLPreferencesGroup() override;

    QWidget* widget() override;
    // Shows the stored port and no "OK".
    void windowWillShow() override;
    std::vector<QLabel*> columnLabels() override;
    bool hasUnappliedEdits() const override;

    // Applies the port in the field: the action of the button and of Return.
    void changeFlashXMLServerPort(const void* sender = nullptr);

    const OVFlashXMLTUIOTrackingDataDistributorRef& flashXMLDistributor() const { return _flashXMLDistributor; }
    void setFlashXMLDistributor(OVFlashXMLTUIOTrackingDataDistributorRef distributor);

    QLineEdit* flashXMLServerPortField() const;
    QPushButton* flashXMLServerPortButton() const;
    QLabel* flashXMLChangeCompleteLabel() const;

private:
    bool startStoppedFlashOutput(std::uint16_t port, OVError* error);
    void _changeFlashXMLCompleteHideLabelTimerFired(platform::OneShotTimer& timer);

    platform::UserDefaults& _defaults;
    BVAlertPresenterRef _presenter;
    QWidget* _window;
    std::unique_ptr<Ui::BVFlashXMLPreferencesGroup> _ui;
    QLabel* _offLabel = nullptr;  // "Off. Enter a port to turn it on." while the port is 0 (owned by the box)
    void showOffState();
    bool turnOff(OVError* error);
    QGroupBox* _box;  // owned by the window once placed
    // The context of every connection: they end with this object, not with the widgets.
    std::unique_ptr<QObject> _receiver;
    OVFlashXMLTUIOTrackingDataDistributorRef _flashXMLDistributor;
    platform::OneShotTimerRef _changeXMLCompleteLabelHideTimer;
    // The "OK" timer's callback runs only while this is alive.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
