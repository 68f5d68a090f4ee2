/*
 * Builds the main window around the generated layout and links it to a running bridge chain.
 * Construction adds the live touch view, the state panel, the menus and the hidden hint;
 * showDevice() later sets the hint and the view's shape. attachChain() hands the view's frame slot
 * to the outputs' distributors and gives the panel its outputs, and detachChain() undoes both. The
 * window holds the chain by plain pointer, so detaching has to happen while the chain still
 * exists.
 */
#include "src/ui/BVMainWindow.h"

#include "src/chain/BVBridgeChain.h"
#include "src/ui/BVOutputStatePanel.h"
#include "src/ui/BVTouchView.h"
#include "ui_MainWindow.h"

#include "platform/AppInfo.h"
#include "platform/MainLoop.h"
#include "platform/QtImage.h"

#include "src/app/BVLocalized.h"

#include <QCloseEvent>
#include <QLabel>
#include <QCoreApplication>
#include <QHeaderView>
#include <QTableView>

namespace {

constexpr int kDeviceTableRows = 5;

} // namespace

// The settings are not read here any more: the state panel shows what runs,
// not what is stored. The parameter stays for the callers' sake.
BVMainWindow::BVMainWindow(platform::UserDefaults&, QWidget* parent, std::vector<BVOutputRegistration> outputs)
    : QMainWindow(parent), _ui(std::make_unique<Ui::MainWindow>()), _outputs(std::move(outputs)) {
    _ui->setupUi(this);
    std::string title = platform::infoValue("CFBundleDisplayName");
    // With no display name the title and label from the layout stay as they are.
    if (!title.empty()) {
        setWindowTitle(QString::fromStdString(title));
        _ui->titleLabel->setText(QString::fromStdString(title));
    }
    if (auto icon = platform::Image::named("brenvo-tuio")) {
        setWindowIcon(platform::qIcon(*icon));
        _ui->applicationIconLabel->setPixmap(QPixmap::fromImage(platform::qImage(*icon)));
    }
    styleDeviceTable();
    _touchView = new BVTouchView(_ui->centralWidget);
    _touchView->setObjectName(QStringLiteral("touchView"));
    // The stretch of 1 lets the touch view take the spare height, while the state panel is added
    // without any.
    _ui->mainLayout->addWidget(_touchView, 1);
    _statePanel = new BVOutputStatePanel(_ui->centralWidget);
    _statePanel->setObjectName(QStringLiteral("outputStatePanel"));
    _ui->mainLayout->addWidget(_statePanel);
    connect(_ui->actionQuit, &QAction::triggered, this, [] { QCoreApplication::quit(); });
    addRecordingMenu();
    addViewAndHelpMenus();
    _noDeviceHint = new QLabel(QString::fromStdString(BVLocalized("NoDeviceHint")), _ui->centralWidget);
    _noDeviceHint->setObjectName(QStringLiteral("noDeviceHint"));
    _noDeviceHint->setWordWrap(true);
    _noDeviceHint->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _noDeviceHint->hide();
    // Placed by the table's index plus one, so the hint stays directly under the table wherever
    // the layout puts that.
    _ui->mainLayout->insertWidget(_ui->mainLayout->indexOf(_ui->deviceInfoTableView) + 1, _noDeviceHint);
}

// The window's minimum grows by the hint's lines at the minimum width, so
// that nothing overlaps at the smallest size either.
void BVMainWindow::showNoDeviceHint(bool noDevice) {
    // isHidden() tells the widget's own setting, whereas isVisible() would be false for as long as
    // the window itself is not shown. No change means nothing to do.
    if (!_noDeviceHint->isHidden() == noDevice) return;
    // Taken once, before the hint first counts. Each later minimum starts from this size, so
    // switching back and forth does not add the hint's height again and again.
    if (_baseMinimumSize.isEmpty()) _baseMinimumSize = minimumSize();
    _noDeviceHint->setVisible(noDevice);
    QSize minimum = _baseMinimumSize;
    if (noDevice) {
        const QMargins margins = _ui->mainLayout->contentsMargins();
        const int width = minimum.width() - margins.left() - margins.right();
        // The hint wraps, so its height depends on the width: a minimum of 600 with margins of 10
        // on each side asks for the height at 580.
        minimum.rheight() += _noDeviceHint->heightForWidth(width) + _ui->mainLayout->spacing();
    }
    setMinimumSize(minimum);
}

void BVMainWindow::showDevice(const BVSenderInfoRef& device) {
    showNoDeviceHint(device == nullptr);
    std::optional<double> aspect;
    if (device) {
        if (auto size = device->find(kBVSenderSurfaceSize); size != device->end()) {
            const QStringList sides = QString::fromStdString(size->second).split(QLatin1Char('x'));
            // A missing or unreadable side becomes 0 and so fails the check below. "640x360" gives
            // about 1.78; "640", "0x360" and "1x2x3" leave the aspect unset.
            const double width = sides.value(0).toDouble(), height = sides.value(1).toDouble();
            if (sides.size() == 2 && width > 0 && height > 0) aspect = width / height;
        }
    }
    // Also called without an aspect, so the shape of an earlier device does not linger.
    _touchView->setSurfaceAspect(aspect);
}

void BVMainWindow::showSimulatedScenario(const std::string& scenarioName) {
    _ui->subtitleLabel->setText(QString::fromStdString(BVLocalizedFormat("MainWindowSimulated", {scenarioName})));
}

// Runs before the members and child widgets go, so the outputs no longer hold an observer made for
// the touch view.
BVMainWindow::~BVMainWindow() { detachChain(); }

void BVMainWindow::attachChain(BVBridgeChain& chain) {
    // Attaching a second chain first takes the observers off the previous one.
    detachChain();
    _chain = &chain;
    _touchView->setMappingStage(&chain.pollingLoop().mappingStage());
    std::vector<BVOutputStatePanel::Entry> entries;
    for (const BVOutputRegistration& registration : _outputs) {
        BVOutput* output = chain.output(registration.name);
        // A registered name the chain has no output for is skipped and gets no line in the panel.
        if (output == nullptr) continue;
        if (const BVOutputDistributorRef& distributor = output->distributor())
            distributor->setFrameObserver(BVTouchFrameSlot::observerFor(_touchView->frameSlot()));
        entries.push_back({registration.name, output});
    }
    _statePanel->setOutputs(std::move(entries));
}

void BVMainWindow::detachChain() {
    // Makes repeated calls harmless: after an explicit detach the destructor does not touch the
    // chain again.
    if (_chain == nullptr) return;
    // Goes through the chain's own outputs instead of the registered names, so the observer is
    // cleared on each distributor it has.
    for (const auto& output : _chain->outputs())
        if (const BVOutputDistributorRef& distributor = output->distributor()) distributor->setFrameObserver(nullptr);
    // The panel's entries were built from plain output pointers, so they must go before the
    // outputs do.
    _statePanel->setOutputs({});
    _touchView->setMappingStage(nullptr);
    _chain = nullptr;
}

QTableView* BVMainWindow::deviceInfoTableView() const { return _ui->deviceInfoTableView; }
QAction* BVMainWindow::preferencesAction() const { return _ui->actionPreferences; }
QAction* BVMainWindow::quitAction() const { return _ui->actionQuit; }
QAction* BVMainWindow::calibrateAction() const { return _ui->actionCalibrate; }

void BVMainWindow::styleDeviceTable() {
    QTableView* table = _ui->deviceInfoTableView;
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 12);
    table->horizontalHeader()->setMinimumSectionSize(150);
    table->horizontalHeader()->setDefaultSectionSize(170);
    table->setStyleSheet(QStringLiteral("QTableView { border: 1px solid palette(mid); border-radius: 4px; }"
                                        "QTableView::item { padding-left: 10px; padding-right: 10px; }"));
    // Exactly the device's rows, no empty band below them.
    const int rowHeight = table->verticalHeader()->defaultSectionSize();
    // Minimum, maximum and default height are all the same, which keeps the rows at the height the
    // sum below counts on.
    table->verticalHeader()->setMinimumSectionSize(rowHeight);
    table->verticalHeader()->setMaximumSectionSize(rowHeight);
    // With a font height of 16 a row is 28, so a frame of 1 gives 5 * 28 + 2 + 4 = 146. The height
    // is fixed: more than five lines do not make the table grow.
    table->setFixedHeight(kDeviceTableRows * rowHeight + 2 * table->frameWidth() + 4);
}

void BVMainWindow::closeEvent(QCloseEvent* event) {
    // Closing the main window ends the program, whatever other windows are open.
    event->accept();
    // Queued, so the quit runs from the event loop after this close event has been dealt with.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}
