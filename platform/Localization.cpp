#include "platform/Localization.h"

#include "platform/Log.h"
#include "platform/MainLoop.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

#include <memory>
#include <mutex>
#include <shared_mutex>

namespace platform {
namespace {

// The installed table. Lookups from any thread take the lock shared; a new
// table replaces the pointer under the exclusive lock, and lookups already
// holding the old table keep it alive through their copy.
struct Tables {
    std::shared_mutex mutex;
    std::shared_ptr<QTranslator> current;
};

Tables& tables() {
    static Tables instance;
    return instance;
}

const QString kDirectory = QStringLiteral(":/translations");
const QString kBaseName = QStringLiteral("BrenvoTUIO");

std::shared_ptr<QTranslator> loadLanguage(const std::string& language) {
    auto translator = std::make_shared<QTranslator>();
    bool loaded = language.empty()
        ? translator->load(QLocale::system(), kBaseName, QStringLiteral("_"), kDirectory)
        : translator->load(kBaseName + QLatin1Char('_') + QString::fromStdString(language), kDirectory);
    return loaded ? translator : nullptr;
}

void install(std::shared_ptr<QTranslator> translator) {
    std::shared_ptr<QTranslator> previous;
    {
        std::unique_lock guard(tables().mutex);
        previous = std::move(tables().current);
        tables().current = translator;
    }
    // Widgets written with qtTrId() see the same table.
    if (QCoreApplication::instance() != nullptr) {
        if (previous) QCoreApplication::removeTranslator(previous.get());
        QCoreApplication::installTranslator(translator.get());
    }
}

} // namespace

bool installTranslations(const std::string& language) {
    auto translator = loadLanguage(language);
    bool found = translator != nullptr;
    if (!found) {
        translator = loadLanguage("en");
        if (!language.empty()) logf("Localization: no texts for language \"%s\"; using English\n", language.c_str());
    }
    if (!translator) {
        logMessage("Localization: the English texts are missing from the resources");
        return false;
    }
    install(std::move(translator));
    return found || language.empty();
}

std::string localizedString(const std::string& key, const std::string& fallback) {
    std::shared_ptr<QTranslator> translator;
    {
        std::shared_lock guard(tables().mutex);
        translator = tables().current;
    }
    if (translator) {
        // ID-based tables keep their texts under an empty context, by id.
        QString text = translator->translate("", key.c_str());
        if (!text.isEmpty()) return text.toStdString();
    }
    return fallback.empty() ? key : fallback;
}

} // namespace platform
