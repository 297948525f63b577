#include "windows/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::Literals::StringLiterals;

bool installQtTranslations(QCoreApplication& app, const QLocale& locale) {
    // "qt_<lang>" pulls in qtbase_<lang> and the other modules' catalogues.
    // The folder of a packaged program first, then Qt's own (a system installation).
    auto* translator = new QTranslator(&app);
    for (const QString& dir : {QCoreApplication::applicationDirPath() + u"/translations"_s,
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath)})
        if (translator->load(locale, u"qt"_s, u"_"_s, dir))
            return app.installTranslator(translator);
    delete translator;
    return false;
}
