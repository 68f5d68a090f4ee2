#include "src/app/BVQtAlertPresenter.h"

#include "platform/AppInfo.h"

#include <QGuiApplication>
#include <QMessageBox>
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
    if (hasNoUser()) {
        std::fprintf(stderr, "%s\n%s\n", alert.messageText.c_str(), alert.informativeText.c_str());
        return;
    }
    // The title is the application's display name (window managers show it).
    QMessageBox box(QMessageBox::Warning, qs(platform::infoValue("CFBundleDisplayName")), qs(alert.messageText));
    box.setInformativeText(qs(alert.informativeText));
    QPushButton* first = nullptr;
    for (const std::string& title : alert.buttonTitles) {
        QPushButton* button = box.addButton(qs(title), QMessageBox::AcceptRole);
        if (first == nullptr) first = button;
    }
    if (first == nullptr) first = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(first);
    box.exec();
}

void BVQtAlertPresenter::presentErrorSheet(QWidget* window, const OVError& error) {
    auto* box = new QMessageBox(QMessageBox::Warning, window != nullptr ? window->windowTitle() : QString(),
                                qs(error.localizedDescription()), QMessageBox::Ok, window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}
