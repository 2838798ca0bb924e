#include "platform/l10n/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace platform::l10n {

namespace {
const char* const kCatalogue = "qtbase_zh_CN";
}

bool installQtTranslations(const std::string& folder)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return false;
    const QString name = QString::fromLatin1(kCatalogue);
    if (application->findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly))
        return true;
    // Owned by the application, so it lives exactly as long as the texts it translates.
    auto* translator = new QTranslator(application);
    translator->setObjectName(name);
    const QString from
        = folder.empty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : QString::fromStdString(folder);
    if (!translator->load(name, from) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

} // namespace platform::l10n
