#include "i18n/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace velmora::i18n {

namespace {

// The translator is a child of the application, found again by name on the next switch, so it
// lives exactly as long as the application it is installed in.
constexpr char kTranslatorName[] = "velmora-qt-translations";

}  // namespace

QString QtLanguageCode(const QString& language) {
    if (language == QLatin1String("Russian")) return QStringLiteral("ru");
    if (language == QLatin1String("French")) return QStringLiteral("fr");
    return {};
}

bool UseQtTranslations(const QString& language) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) return false;
    // Deleting a translator takes it out of the application.
    delete application->findChild<QTranslator*>(kTranslatorName, Qt::FindDirectChildrenOnly);

    const QString code = QtLanguageCode(language);
    if (code.isEmpty()) return false;
    auto* translator = new QTranslator(application);
    translator->setObjectName(kTranslatorName);
    if (!translator->load("qtbase_" + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;  // without the file Qt's texts stay English
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

}  // namespace velmora::i18n
