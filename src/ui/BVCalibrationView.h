#pragma once
// The calibration view: full screen on the output monitor, a cross to touch
// at each target of a BVCalibrationSession, then the result with Save (stores
// "TouchCalibration"), Try again and Cancel. Esc, Cancel, closing it or 20 s
// without a touch leave every setting as it was.
//
// Made for one device (`identity`), it takes that device's touches alone and
// Save stores that device's own calibration; made for none, it takes the
// touches of the first device that touches and stores where that device
// reads it.
//
// The touches come from the mapping stage's raw observer (the device's own
// surface, before any mapping) on the polling thread and are carried to the
// main thread through an inbox under its own mutex (a leaf). Main thread; the
// view removes its observer when it goes.

#include "platform/UserDefaults.h"
#include "src/chain/BVTouchMappingStage.h"
#include "src/ui/BVCalibrationSession.h"

#include <QTimer>
#include <QWidget>

#include <memory>
#include <mutex>
#include <utility>
#include <string>
#include <vector>

class QPushButton;
class QLabel;

class BVCalibrationView : public QWidget {
public:
    BVCalibrationView(platform::UserDefaults& defaults, BVTouchMappingStage& stage, std::string identity = {},
                      QWidget* parent = nullptr);
    ~BVCalibrationView() override;

    // Full screen on the monitor the touches land on.
    void showOnOutputScreen();
    const BVCalibrationSession& session() const { return _session; }
    // The device it was made for; empty: any.
    const std::string& chosenIdentity() const { return _chosen; }

    // Removes the stored calibration (the device's own and the common one).
    static void resetCalibration(platform::UserDefaults& defaults, const std::string& identity);
    // Stores `matrix` where the device reads it: its own group when it has a
    // calibration there, else the common key.
    static bool storeCalibration(platform::UserDefaults& defaults, const std::string& identity,
                                 const BVCalibrationMatrix& matrix);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void receive(const std::vector<BVTouchPosition>& fractions, const std::string& identity);
    void tick();
    void showState();
    void save();

    // The contacts the polling thread hands over, until the main thread takes
    // them; `view` is cleared (main thread) when the view goes.
    struct Inbox {
        std::mutex mutex;
        std::vector<std::pair<std::vector<BVTouchPosition>, std::string>> frames;
        BVCalibrationView* view = nullptr;
    };
    static void deliver(const std::shared_ptr<Inbox>& inbox);

    platform::UserDefaults& _defaults;
    BVTouchMappingStage& _stage;
    std::shared_ptr<Inbox> _inbox = std::make_shared<Inbox>();
    BVCalibrationSession _session;
    const std::string _chosen;  // the device to calibrate; empty: any
    std::string _identity;  // of the device whose touches are read (the chosen one, else the first)
    QTimer _timer;
    QLabel* _message;
    QPushButton* _saveButton;
    QPushButton* _againButton;
    QPushButton* _cancelButton;
};
