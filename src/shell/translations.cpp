#include "shell/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace lumisnap {

namespace {

bool install(QCoreApplication &app, const QLocale &locale, const QString &name, const QString &folder)
{
    auto *translator = new QTranslator(&app);
    if (translator->load(locale, name, QStringLiteral("_"), folder))
        return QCoreApplication::installTranslator(translator);
    delete translator;
    return false;
}

} // namespace

void installTranslations(QCoreApplication &app)
{
    // The user's languages in order of preference: the first that Lumisnap speaks wins, English
    // (its own) included, so that "en:de" stays English. QTranslator::load(QLocale) alone would
    // pass over English, which has no translation, and pick German.
    for (const QString &name : QLocale::system().uiLanguages()) {
        const QLocale language(name);
        if (language.language() == QLocale::English)
            return;
        if (install(app, language, QStringLiteral("lumisnap"), QStringLiteral(":/lumisnap/translations"))) {
            // Qt's own, for the standard buttons of dialogs.
            install(app, language, QStringLiteral("qtbase"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath));
            return;
        }
    }
}

} // namespace lumisnap
