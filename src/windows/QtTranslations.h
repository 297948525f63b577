#pragma once

#include <QLocale>

class QCoreApplication;

// Loads Qt's own translations (standard dialogs, buttons, context menus) for `locale` from
// the system's Qt translation folder. Returns whether a catalogue was found and installed;
// without one Qt keeps its English texts.
bool installQtTranslations(QCoreApplication& app, const QLocale& locale);
