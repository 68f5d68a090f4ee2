#pragma once
// The main window, loaded from the layout "MainWindow": the device table, a
// line saying where TUIO goes, and the menu with Preferences… and Quit.
// Closing the window quits the application (through the same path as Quit).
//
// Main thread only.

#include "platform/UserDefaults.h"
#include "src/BVOutput.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QTableView;
namespace Ui { class MainWindow; }

class BVMainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `defaults` must outlive the window (it is read for the summary line,
    // which has one part per output in `outputs`).
    explicit BVMainWindow(platform::UserDefaults& defaults = platform::UserDefaults::standard(),
                          QWidget* parent = nullptr, std::vector<BVOutputRegistration> outputs = BVBuiltInOutputs());
    ~BVMainWindow() override;

    QTableView* deviceInfoTableView() const;
    QAction* preferencesAction() const;
    QAction* quitAction() const;
    // Reads the settings again into the summary line.
    void updateOutputSummary();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void styleDeviceTable();

    platform::UserDefaults& _defaults;
    std::unique_ptr<Ui::MainWindow> _ui;
    std::vector<BVOutputRegistration> _outputs;
    std::vector<platform::ObservationRef> _observations;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
