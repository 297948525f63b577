/*
 * Checks the language of Qt's own texts with Russian translations installed, after their removal,
 * and for a locale without a catalogue. Translators belong to the shared application object, so
 * they must be removed before the English texts are checked.
 */
#include "windows/QtTranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

void removeTranslators() {
    for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}

// Builds a new box on each call, because a button takes its text from the translators installed at
// that moment.
QString cancelText() {
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
}

} // namespace

TEST(QtTranslations, StandardButtonsSpeakTheSystemLanguage) {
    ASSERT_TRUE(installQtTranslations(*qApp, QLocale(QLocale::Russian, QLocale::Russia)))
        << "Qt's translations are installed by scripts/setup";
    EXPECT_EQ(cancelText(), u"Отмена"_s);
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Open"), u"Открыть"_s);
    removeTranslators();

    EXPECT_EQ(cancelText(), u"Cancel"_s);
    EXPECT_FALSE(installQtTranslations(*qApp, QLocale(QLocale::Yoruba)))
        << "no catalogue: Qt keeps its own texts";
    EXPECT_EQ(cancelText(), u"Cancel"_s);
}
