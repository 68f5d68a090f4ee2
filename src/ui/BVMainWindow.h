#pragma once
// The main window, loaded from the layout "MainWindow": the device table,
// below it the live view of the touches that went out, then one line per
// output with its real state, and the menus: File (Preferences…, Quit), View
// (Log) and Help (Open the live page, Keyboard shortcuts, About).
// Closing the window quits the application (through the same path as Quit).
//
// Main thread only.

#include "platform/UserDefaults.h"
#include "src/chain/BVTouchInputSource.h"
#include "src/outputs/BVOutput.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class BVBridgeChain;
class BVLogView;
class BVOutputStatePanel;
class BVTouchView;
class QAction;
class QLabel;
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
    BVLogView* logView() const { return _logView; }
    QAction* logAction() const { return _logAction; }
    QAction* livePageAction() const { return _livePageAction; }
    // Help → About, Help → Keyboard shortcuts (window-modal boxes, not waited for).
    void showAbout();
    void showShortcuts();
    QString aboutText() const;
    // Below the device table: what to do when no device is in use.
    void showNoDeviceHint(bool noDevice);
    // The device in use (null: none): the hint, and the live view takes the
    // shape of its touch surface when the source knows it.
    void showDevice(const BVSenderInfoRef& device);
    // The header names a simulated touch screen and its scenario.
    void showSimulatedScenario(const std::string& scenarioName);

    // Once the chain's outputs are launched: the live view watches every
    // output's frames and the state panel shows each output. The chain must
    // outlive the window or be detached first (detachChain()).
    void attachChain(BVBridgeChain& chain);
    // Before the chain goes: the observers are removed, the panel emptied.
    void detachChain();

    // ---- Recording touches (BVMainWindowRecording.cpp) ---------------------
    // File → "Record touches…" asks for a file and hands it to `start`;
    // "Stop recording" calls `stop`. Only the entry that applies is enabled.
    void setRecordingHandlers(std::function<bool(const std::string& path)> start, std::function<void()> stop);
    // Tests: answers the file instead of the dialog (empty: cancelled).
    void setRecordingFileChooser(std::function<std::string()> chooser) { _chooseRecordingFile = std::move(chooser); }
    // Shows whether touches are being recorded, and to which file.
    void showRecordingState(bool recording, const std::string& path);
    QAction* recordAction() const { return _recordAction; }
    QAction* stopRecordingAction() const { return _stopRecordingAction; }
    QLabel* recordingLabel() const { return _recordingLabel; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void styleDeviceTable();
    void addRecordingMenu();
    std::string chooseRecordingFile();
    void addViewAndHelpMenus();  // BVMainWindowMenus.cpp
    std::uint16_t livePagePort() const;

    std::unique_ptr<Ui::MainWindow> _ui;
    std::vector<BVOutputRegistration> _outputs;
    BVTouchView* _touchView = nullptr;          // owned by the layout
    BVOutputStatePanel* _statePanel = nullptr;  // owned by the layout
    BVBridgeChain* _chain = nullptr;
    QAction* _recordAction = nullptr;          // owned by the window
    QAction* _stopRecordingAction = nullptr;   // owned by the window
    QLabel* _recordingLabel = nullptr;         // owned by the layout
    std::function<bool(const std::string&)> _startRecording;
    std::function<void()> _stopRecording;
    std::function<std::string()> _chooseRecordingFile;
    BVLogView* _logView = nullptr;  // a window of its own, owned by this one
    QAction* _logAction = nullptr;
    QAction* _livePageAction = nullptr;
    class QLabel* _noDeviceHint = nullptr;  // owned by the layout
    QSize _baseMinimumSize;                 // the layout's, without the hint
};
