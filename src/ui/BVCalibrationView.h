#pragma once
// The calibration view: full screen on the output monitor, a cross to touch
// at each target of a BVCalibrationSession, then the result with Save (stores
// "TouchCalibration"), Try again and Cancel. Esc, Cancel, closing it or 20 s
// without a touch leave every setting as it was.
//
// The touches come from the mapping stage's raw observer (the device's own
// surface, before any mapping) on the polling thread and are carried to the
// main thread. Main thread; the view removes its observer when it goes.

#include "platform/UserDefaults.h"
#include "src/chain/BVTouchMappingStage.h"
#include "src/ui/BVCalibrationSession.h"

#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QPushButton;
class QLabel;

class BVCalibrationView : public QWidget {
public:
    BVCalibrationView(platform::UserDefaults& defaults, BVTouchMappingStage& stage, QWidget* parent = nullptr);
    ~BVCalibrationView() override;

    // Full screen on the monitor the touches land on.
    void showOnOutputScreen();
    const BVCalibrationSession& session() const { return _session; }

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

    platform::UserDefaults& _defaults;
    BVTouchMappingStage& _stage;
    BVCalibrationSession _session;
    std::string _identity;  // of the device whose touches were read
    QTimer _timer;
    QLabel* _message;
    QPushButton* _saveButton;
    QPushButton* _againButton;
    QPushButton* _cancelButton;
};
