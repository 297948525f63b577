#include "windows/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::Literals::StringLiterals;

bool installQtTranslations(QCoreApplication& app, const QLocale& locale) {
    // "qt_<lang>" pulls in qtbase_<lang> and the other modules' catalogues.
    auto* translator = new QTranslator(&app);
    if (!translator->load(locale, u"qt"_s, u"_"_s,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return app.installTranslator(translator);
}
