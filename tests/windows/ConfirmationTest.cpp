// The confirmations as the operator sees them: Russian buttons, and a mass change answers no
// on Enter.
#include "windows/QtTranslations.h"
#include "windows/WidgetPorts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Button texts are kept as the box reports them, including the & that marks a keyboard shortcut.
struct Seen {
    QString text, defaultText;
    QStringList buttons;
};

// Answers the box that `ask` opens by pressing Enter, after noting what it shows; with
// KX_CONFIRM_SHOTS set, grabs it into that folder as `shot`.
template <class Ask> Seen pressEnter(Ask ask, bool& answer, const QString& shot = {}) {
    Seen seen;
    // Queued before ask() because the box blocks inside it. Capturing by reference is sound as
    // long as ask() runs an event loop, since the timer then fires while this frame is still
    // alive.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen.text = box->text();
        // A box without a default button leaves defaultText empty, which the callers' comparisons
        // then report.
        if (QPushButton* d = box->defaultButton())
            seen.defaultText = d->text();
        for (QAbstractButton* b : box->buttons())
            seen.buttons.append(b->text());
        if (const QString dir = qEnvironmentVariable("KX_CONFIRM_SHOTS");
            !dir.isEmpty() && !shot.isEmpty())
            box->grab().save(QDir(dir).filePath(shot));
        // The key goes straight to the box and not to the focused button, so it is QDialog's own
        // handling that presses the default button. sendEvent delivers it at once, and the box is
        // closed by the time the callback ends.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
    });
    answer = ask();
    return seen;
}

TEST(Confirmations, AMassChangeAnswersNoOnEnter) {
    // Standard button texts come from Qt's translations, so these must be installed before a box
    // is created; otherwise the buttons would be in English.
    installQtTranslations(*qApp, QLocale(QLocale::Russian, QLocale::Russia));
    QWidget parent;
    parent.resize(640, 480);
    parent.show();
    WidgetDialogs dialogs(&parent);
    const QString questions[] = {
        u"Заблокировать сотрудников: 14775?"_s,
        u"Разблокировать сотрудников: 12?"_s,
        u"Удалить сотрудников: 14775?"_s,
        u"Присвоить уровни доступа сотрудникам: 3?"_s,
        u"Удалить уровни доступа у сотрудников: 3?"_s,
        u"Изменить доп. поле у сотрудников: 3?"_s,
        u"Пометить удаленными пустые группы: 7?"_s,
        u"Удалить выбранных сотрудников: 14775?"_s,
        u"Остановить выполнение?"_s,
    };
    // Numbers the pictures in the order of the questions, from confirm-1.png to confirm-9.png.
    int n = 0;
    for (const QString& q : questions) {
        SCOPED_TRACE(q.toStdString());
        // Starts as true, the opposite of what is expected, so a false afterwards must have come
        // from the dialog.
        bool answer = true;
        const Seen seen =
            pressEnter([&] { return dialogs.confirm(u"kximport"_s, q, DefaultButton::No); }, answer,
                       u"confirm-%1.png"_s.arg(++n));
        EXPECT_EQ(seen.text, q);
        EXPECT_EQ(seen.buttons.size(), 2);
        EXPECT_TRUE(seen.buttons.contains(u"&Да"_s) || seen.buttons.contains(u"Да"_s))
            << seen.buttons.join(u',').toStdString();
        // The shortcut mark is removed first, as its presence and place depend on the translation.
        EXPECT_EQ(QString(seen.defaultText).remove(u'&'), u"Нет"_s);
        EXPECT_FALSE(answer);
    }

    // The rights window's warnings answer Cancel on Enter.
    bool answer = true;
    const Seen warning = pressEnter(
        [&] { return dialogs.confirmWarning(u"Администрирование прав"_s, questions[0]); }, answer,
        u"confirm-warning.png"_s);
    EXPECT_EQ(QString(warning.defaultText).remove(u'&'), u"Отмена"_s);
    EXPECT_FALSE(answer);
}

} // namespace
