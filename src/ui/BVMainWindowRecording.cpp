// The main window's part in recording touches: two entries of the File menu,
// the file dialog, and a line above the output states while a recording runs.
// Main thread.

#include "src/ui/BVMainWindow.h"

#include "src/app/BVLocalized.h"
#include "ui_MainWindow.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>

namespace {
QString text(const char* key) { return QString::fromStdString(BVLocalized(key)); }
} // namespace

// Before Preferences…, so that File reads: Record, Stop, Preferences, Quit.
void BVMainWindow::addRecordingMenu() {
    // Creates the two actions and the label that showRecordingState() uses without a null check,
    // so this has to run before the first call of that method.
    _recordAction = new QAction(text("MenuRecordTouches"), this);
    _recordAction->setObjectName(QStringLiteral("actionRecordTouches"));
    _stopRecordingAction = new QAction(text("MenuStopRecording"), this);
    _stopRecordingAction->setObjectName(QStringLiteral("actionStopRecording"));
    _stopRecordingAction->setEnabled(false);
    QMenu* file = _ui->fileMenu;
    // Each insert lands directly before Preferences, so the order of these three calls is the
    // order in the menu.
    file->insertAction(_ui->actionPreferences, _recordAction);
    file->insertAction(_ui->actionPreferences, _stopRecordingAction);
    file->insertSeparator(_ui->actionPreferences);
    _recordingLabel = new QLabel(_ui->centralWidget);
    _recordingLabel->setObjectName(QStringLiteral("recordingLabel"));
    _recordingLabel->setStyleSheet(QStringLiteral("color: #c62828; font-weight: bold;"));
    _recordingLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _recordingLabel->hide();
    _ui->mainLayout->addWidget(_recordingLabel);
    // The handlers are looked up when the action fires, not when it is connected, so
    // setRecordingHandlers() may come later. Without a start handler the user is not asked for a
    // file at all.
    connect(_recordAction, &QAction::triggered, this, [this] {
        if (!_startRecording) return;
        const std::string path = chooseRecordingFile();
        if (!path.empty()) _startRecording(path);
    });
    connect(_stopRecordingAction, &QAction::triggered, this, [this] {
        if (_stopRecording) _stopRecording();
    });
}

void BVMainWindow::setRecordingHandlers(std::function<bool(const std::string&)> start, std::function<void()> stop) {
    _startRecording = std::move(start);
    _stopRecording = std::move(stop);
}

std::string BVMainWindow::chooseRecordingFile() {
    // A chooser that has been set replaces the dialog, and its answer is taken as it is.
    if (_chooseRecordingFile) return _chooseRecordingFile();
    // Cancelling the dialog gives a null QString, which becomes an empty string; the Record action
    // takes that as "do not start".
    const QString path = QFileDialog::getSaveFileName(this, text("RecordingDialogTitle"),
                                                      QDir::home().filePath(QStringLiteral("touches.nwsim")),
                                                      text("RecordingFileFilter"));
    return path.toStdString();
}

// Exactly one of the two actions is enabled after this call. The label's text is set even when
// recording is false, but it is hidden then.
void BVMainWindow::showRecordingState(bool recording, const std::string& path) {
    _recordAction->setEnabled(!recording);
    _stopRecordingAction->setEnabled(recording);
    _recordingLabel->setText(QString::fromStdString(BVLocalizedFormat("RecordingState", {path})));
    _recordingLabel->setVisible(recording);
}
