#pragma once
// The main window, loaded from the layout "MainWindow": the device table,
// below it the live view of the touches that went out, then one line per
// output with its real state, and the menu with Preferences… and Quit.
// Closing the window quits the application (through the same path as Quit).
//
// Main thread only.

#include "platform/UserDefaults.h"
#include "src/outputs/BVOutput.h"

#include <QMainWindow>

#include <memory>
#include <vector>

class BVBridgeChain;
class BVOutputStatePanel;
class BVTouchView;
class QAction;
class QTableView;
namespace Ui { class MainWindow; }

class BVMainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `defaults` and `outputs` are kept for the outputs' registered names.
    explicit BVMainWindow(platform::UserDefaults& defaults = platform::UserDefaults::standard(),
                          QWidget* parent = nullptr, std::vector<BVOutputRegistration> outputs = BVBuiltInOutputs());
    ~BVMainWindow() override;

    QTableView* deviceInfoTableView() const;
    QAction* preferencesAction() const;
    // "Calibrate…": opens the calibration view on the output monitor.
    QAction* calibrateAction() const;
    QAction* quitAction() const;
    BVTouchView* touchView() const { return _touchView; }
    BVOutputStatePanel* outputStatePanel() const { return _statePanel; }

    // Once the chain's outputs are launched: the live view watches every
    // output's frames and the state panel shows each output. The chain must
    // outlive the window or be detached first (detachChain()).
    void attachChain(BVBridgeChain& chain);
    // Before the chain goes: the observers are removed, the panel emptied.
    void detachChain();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void styleDeviceTable();

    std::unique_ptr<Ui::MainWindow> _ui;
    std::vector<BVOutputRegistration> _outputs;
    BVTouchView* _touchView = nullptr;          // owned by the layout
    BVOutputStatePanel* _statePanel = nullptr;  // owned by the layout
    BVBridgeChain* _chain = nullptr;
};
