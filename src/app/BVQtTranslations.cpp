#include "src/app/BVQtTranslations.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace {

QTranslator* installed = nullptr;  // main thread

void removeInstalled() {
    if (installed == nullptr) return;
    QCoreApplication::removeTranslator(installed);
    delete installed;
    installed = nullptr;
}

} // namespace

bool BVInstallQtTranslations(const std::string& language) {
    auto translator = std::make_unique<QTranslator>();
    const QString directory = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QLocale locale = language.empty() ? QLocale::system() : QLocale(QString::fromStdString(language));
    // Qt speaks the application's language only: where the application has
    // no table of its own (it falls back to English), Qt stays English too.
    const QString code = QLocale::languageToCode(locale.language());
    if (code == QLatin1String("en") || !QFile::exists(QStringLiteral(":/translations/BrenvoTUIO_%1.qm").arg(code))) {
        removeInstalled();
        return false;
    }
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), directory)) {
        removeInstalled();
        return false;
    }
    removeInstalled();
    installed = translator.release();
    return QCoreApplication::installTranslator(installed);
}
