/*
 * Builds the main window from its generated layout and keeps its summary line in step with the
 * settings. The constructor sets title and icon, sizes the device table to its rows, then observes
 * the settings that the outputs name for their summaries. A change is carried to the main thread,
 * where the whole line is built again from the store. Work queued this way holds a weak token,
 * which the destructor expires so that late work does nothing.
 */
#include "src/BVMainWindow.h"

#include "src/BVLocalized.h"
#include "ui_MainWindow.h"

#include "platform/AppInfo.h"
#include "platform/MainLoop.h"
#include "platform/QtImage.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QTableView>

namespace {

// Has to equal the length of BVDeviceInfoRows(), because the table's fixed height is computed from
// it.
constexpr int kDeviceTableRows = 5;

} // namespace

BVMainWindow::BVMainWindow(platform::UserDefaults& defaults, QWidget* parent, std::vector<BVOutputRegistration> outputs)
    : QMainWindow(parent), _defaults(defaults), _ui(std::make_unique<Ui::MainWindow>()), _outputs(std::move(outputs)) {
    _ui->setupUi(this);
    std::string title = platform::infoValue("CFBundleDisplayName");
    if (!title.empty()) {
        setWindowTitle(QString::fromStdString(title));
        _ui->titleLabel->setText(QString::fromStdString(title));
    }
    if (auto icon = platform::Image::named("brenvo-tuio")) {
        setWindowIcon(platform::qIcon(*icon));
        _ui->applicationIconLabel->setPixmap(QPixmap::fromImage(platform::qImage(*icon)));
    }
    styleDeviceTable();
    _ui->outputSummaryLabel->setStyleSheet(QStringLiteral("color: #555555; padding-top: 4px;"));
    // Comes after the table has its fixed height, since the size hint depends on it; the layout's
    // width is kept.
    resize(width(), sizeHint().height());
    connect(_ui->actionQuit, &QAction::triggered, this, [] { QCoreApplication::quit(); });
    std::weak_ptr<int> alive = _alive;
    auto refresh = [this, alive](const std::string&, const platform::DefaultsValue&) {
        // The observer can run on whichever thread changed the setting, while widgets belong to
        // the main thread. The token is tested there, before `this` is used.
        platform::runOnMainThread([this, alive] {
            if (alive.lock()) updateOutputSummary();
        });
    };
    for (const BVOutputRegistration& output : _outputs) {
        for (const std::string& key : output.summaryKeys) _observations.push_back(_defaults.observe(key, refresh));
    }
    updateOutputSummary();
}

BVMainWindow::~BVMainWindow() {
    // Expired first, so that a summary update already queued finds the token gone.
    _alive.reset();
    _observations.clear();
}

QTableView* BVMainWindow::deviceInfoTableView() const { return _ui->deviceInfoTableView; }
QAction* BVMainWindow::preferencesAction() const { return _ui->actionPreferences; }
QAction* BVMainWindow::quitAction() const { return _ui->actionQuit; }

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
    table->verticalHeader()->setMinimumSectionSize(rowHeight);
    table->verticalHeader()->setMaximumSectionSize(rowHeight);
    // With a font height of 18 a row is 30 high, and with a frame of 1 the table becomes 5 * 30 +
    // 2 + 4 = 156.
    table->setFixedHeight(kDeviceTableRows * rowHeight + 2 * table->frameWidth() + 4);
}

// One line: "TUIO goes " and every output's part, joined by " and ".
void BVMainWindow::updateOutputSummary() {
    std::string parts;
    for (const BVOutputRegistration& output : _outputs) {
        if (!output.summary) continue;
        // Tests the text so far, not the position, so a skipped output leaves no stray joining
        // word.
        if (!parts.empty()) parts += BVLocalized("MainWindowOutputSummaryJoin");
        parts += output.summary(_defaults);
    }
    std::string text = BVLocalizedFormat("MainWindowOutputSummary", {parts});
    _ui->outputSummaryLabel->setText(QString::fromStdString(text));
}

void BVMainWindow::closeEvent(QCloseEvent* event) {
    // Closing the main window ends the program, whatever other windows are open.
    event->accept();
    // Queued, so that the quit runs from the event loop after this close event has been handled.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}
