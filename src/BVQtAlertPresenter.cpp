/*
 * Shows alerts as Qt message boxes in two ways: an application alert blocks its caller until it is
 * dismissed, while an error sheet opens on a window and returns at once.
 */
#include "src/BVQtAlertPresenter.h"

#include <QMessageBox>
#include <QPushButton>
#include <QString>

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

} // namespace

void BVQtAlertPresenter::runModalAlert(const BVAlert& alert) {
    QMessageBox box(QMessageBox::Warning, QString(), qs(alert.messageText));
    box.setInformativeText(qs(alert.informativeText));
    QPushButton* first = nullptr;
    for (const std::string& title : alert.buttonTitles) {
        QPushButton* button = box.addButton(qs(title), QMessageBox::AcceptRole);
        if (first == nullptr) first = button;
    }
    // An alert without button titles still gets an OK button, so there is always a default.
    if (first == nullptr) first = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(first);
    box.exec();
}

void BVQtAlertPresenter::presentErrorSheet(QWidget* window, const OVError& error) {
    auto* box = new QMessageBox(QMessageBox::Warning, window != nullptr ? window->windowTitle() : QString(),
                                qs(error.localizedDescription()), QMessageBox::Ok, window);
    // The box outlives this call, so it deletes itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}
