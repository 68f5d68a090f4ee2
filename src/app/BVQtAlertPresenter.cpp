#include "src/app/BVQtAlertPresenter.h"

#include "platform/AppInfo.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QIcon>
#include <QPushButton>
#include <QString>

#include <cstdio>

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Without a screen nobody could ever close a modal alert: the launch would
// stop there. Such alerts go to standard error instead.
bool hasNoUser() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

} // namespace

void BVQtAlertPresenter::runModalAlert(const BVAlert& alert) {
    if (hasNoUser() && !_evenWithoutScreen) {
        std::fprintf(stderr, "%s\n%s\n", alert.messageText.c_str(), alert.informativeText.c_str());
        return;
    }
    // The title is the application's display name (window managers show it).
    // Not modal: the main window (its state lines, the log) stays usable.
    auto* box = new QMessageBox(QMessageBox::Warning, qs(platform::infoValue("CFBundleDisplayName")),
                                qs(alert.messageText));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("launchAlert"));
    box->setInformativeText(qs(alert.informativeText));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPushButton* first = nullptr;
    for (const std::string& title : alert.buttonTitles) {
        QPushButton* button = box->addButton(qs(title), QMessageBox::AcceptRole);
        if (first == nullptr) first = button;
    }
    if (first == nullptr) first = box->addButton(QMessageBox::Ok);
    // A text button: no stock icon beside "Alright".
    first->setIcon(QIcon());
    box->setDefaultButton(first);
    box->setModal(false);
    box->show();
}

void BVQtAlertPresenter::presentErrorSheet(QWidget* window, const OVError& error) {
    auto* box = new QMessageBox(QMessageBox::Warning, window != nullptr ? window->windowTitle() : QString(),
                                qs(error.localizedDescription()), QMessageBox::Ok, window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->setIcon(QIcon());
    box->open();
}
