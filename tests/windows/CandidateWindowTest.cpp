// The candidate window on the offscreen platform over a scripted service.
#include "commands/CandidateProcessing.h"
#include "service/Transport.h"
#include "support/ScriptedPorts.h"
#include "windows/QtTranslations.h"
#include "windows/TForm2.h"
#include "windows/WidgetPorts.h"
#include "workspace/CandidateList.h"
#include "workspace/Workspace.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <deque>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray kNs = "http://kordonix.local/LNetworkServer";

QByteArray envelope(const QByteArray& body) {
    return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>" + body +
           "</s:Body></s:Envelope>";
}

// Answers every post from one shared script: the version to the probe, empty responses to
// the rest, and a fault at the chosen call.
struct Service {
    // Held by shared pointer between the test and the transports the factory makes, so the
    // numbering runs on across channels: a connection that is closed and opened again continues
    // from the last index and does not restart at 0.
    struct State {
        int calls = 0;
        // The count starts at 0, so -1 matches no call and a fresh service does not fail.
        int faultAt = -1; // index of the failing call, the probe being 0
        QList<QByteArray> actions;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    class Transport : public HttpTransport {
    public:
        explicit Transport(std::shared_ptr<State> s) : m_s(std::move(s)) {}
        // The operation is the text after the last slash of the action; without a slash,
        // lastIndexOf gives -1 and mid(0) keeps the whole text. The call is counted and its name
        // noted before the fault is decided, so a failing call also takes an index and appears in
        // the actions.
        HttpResponse post(const QString&, const QByteArray& action, const QByteArray&) override {
            const int n = m_s->calls++;
            const QByteArray op = action.mid(action.lastIndexOf('/') + 1);
            m_s->actions.append(op);
            if (n == m_s->faultAt)
                return {
                    // SOAP 1.1 over HTTP carries a fault with status 500. The fault string is the
                    // text the tests later expect in the error dialog.
                    500,
                    envelope(
                        "<s:Fault><faultcode>s:Client</faultcode><faultstring>Сотрудник не найден"
                        "</faultstring></s:Fault>")};
            if (op == "GetVariable")
                return {200,
                        envelope("<GetVariableResponse xmlns=\"" + kNs +
                                 "\"><GetVariableResult><Value>3.2.15</Value></GetVariableResult>"
                                 "</GetVariableResponse>")};
            // The response element is built from the operation name: LockAcsEmployee is answered
            // by an empty LockAcsEmployeeResponse in the service namespace.
            return {200, envelope("<" + op + "Response xmlns=\"" + kNs + "\"/>")};
        }
        void setTimeouts(int, int) override {}
        void setCaFile(const QString&) override {}

    private:
        std::shared_ptr<State> m_s;
    };
    // The lambda copies the shared pointer, so a transport still held by a connection keeps the
    // state alive even after the Service itself is gone.
    TransportFactory factory() const {
        return [s = state] { return std::make_unique<Transport>(s); };
    }
};

// The main window's side of the port, as far as the candidate window goes.
class CandidateWindowHost : public ScriptedWindowControl {
public:
    TForm2* form = nullptr;
    // The base class records the request first, so candidateShows is filled even when the real
    // window then blocks as a modal one.
    void showCandidateWindow(bool modal) override {
        ScriptedWindowControl::showCandidateWindow(modal);
        form->showCandidates(modal);
    }
};

// The order of the members matters: the form is built on ws, and destruction runs backwards, so
// the form goes first, then the workspace, and the ports, host and service it points to go last.
struct Window {
    ScriptedPorts ports;
    CandidateWindowHost host;
    Service service;
    Workspace ws;
    TForm2 form{ws};

    Window() {
        // The host can pass a show request on once it knows the form, so this is set before the
        // workspace is given the host as its window port.
        host.form = &form;
        ws.setPorts(&ports.pump, &ports.progress, &ports.dialogs, &host);
        ws.candidates.connection.resetChannels(service.factory());
    }
    template <class W> W* find(const QString& name) {
        W* w = form.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QTableView* grid() { return find<QTableView>(u"CandidateGrid"_s); }
    QAbstractItemModel* model() { return grid()->model(); }
    QString cell(int row, int column) { return model()->index(row, column).data().toString(); }
    // An invalid variant means that the row has no check box at all, which differs from an
    // unchecked one.
    QVariant mark(int row) { return model()->index(row, 0).data(Qt::CheckStateRole); }
    void click(const QString& button) {
        QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton);
    }
    // Row i gets a day from 01 to 09, personnel number 1000 + i and an ID ending in i padded to
    // twelve digits; when i divides by 3 the patronymic is left null. For i = 4 that gives
    // 05.05.2024, Фамилия4, Отчество, 1004 and an ID ending in 000000000004. Numbering restarts at
    // 0 on a second call, so the rows repeat.
    void fill(int n, const QString& status = CandidateList::kBlock) {
        for (int i = 0; i < n; ++i)
            ws.candidates.AddCandidateRow(
                u"0%1.05.2024"_s.arg(i % 9 + 1), u"Фамилия%1"_s.arg(i), u"Имя"_s,
                i % 3 ? u"Отчество"_s : QString(), u"%1"_s.arg(1000 + i),
                u"Головной офис&Бухгалтерия"_s,
                u"{90000000-0000-0000-0000-%1}"_s.arg(i, 12, 10, QChar(u'0')), status);
        // The total is set separately from the rows, so a row added by hand afterwards does not
        // change it.
        ws.candidates.setTotal(n);
    }
};

TEST(CandidateWindow, ShowsTheListItsFieldsAndMarks) {
    Window w;
    // There are 3001 named rows with indexes 0 to 3000, and the nameless one that follows has
    // index 3001. The model must therefore report 3002 rows, while the total field shows the 3001
    // set by fill.
    w.fill(3001);
    w.ws.candidates.AddCandidateRow({}, {}, {}, {}, u"55"_s, {}, u"{NONAME}"_s,
                                    CandidateList::kBlock);
    w.form.showCandidates(false);
    ASSERT_TRUE(w.form.isVisible());
    EXPECT_EQ(w.form.windowTitle(), u"Анализ на удаление сотрудников"_s);

    QStringList headers;
    for (int c = 0; c < w.model()->columnCount(); ++c)
        headers.append(w.model()->headerData(c, Qt::Horizontal).toString());
    EXPECT_EQ(headers, (QStringList{{},
                                    u"Дата"_s,
                                    u"Фамилия"_s,
                                    u"Имя"_s,
                                    u"Отчество"_s,
                                    u"Таб. номер"_s,
                                    u"Группа"_s,
                                    u"ID"_s,
                                    u"Статус"_s}));
    EXPECT_EQ(w.model()->rowCount(), 3002);
    EXPECT_EQ(w.cell(1, 2), u"Фамилия1"_s);
    EXPECT_EQ(w.cell(1, 8), u"Заблок."_s);
    // The thousands separator is a no-break space, so comparing with an ordinary space would fail.
    EXPECT_EQ(w.find<QLineEdit>(u"TotalEdit"_s)->text(), u"3\u00A0001"_s);
    EXPECT_EQ(w.find<QLineEdit>(u"StatusEdit"_s)->text(), QString());
    EXPECT_EQ(w.find<QProgressBar>(u"CandidateProgress"_s)->value(), 0);

    // Marks: unset when added, none on the nameless row whatever the buttons do.
    EXPECT_EQ(w.mark(0), QVariant(Qt::Unchecked));
    EXPECT_FALSE(w.mark(3001).isValid());
    EXPECT_FALSE(w.model()->flags(w.model()->index(3001, 0)) & Qt::ItemIsUserCheckable);
    w.click(u"SelectAllButton"_s);
    EXPECT_EQ(w.mark(3000), QVariant(Qt::Checked));
    EXPECT_FALSE(w.mark(3001).isValid());
    // Besides the model showing no mark, the stored row must stay unmarked too, because a pass
    // works from the list and not from the view.
    EXPECT_FALSE(w.ws.candidates.rows().back().marked);
    w.click(u"ClearSelectionButton"_s);
    EXPECT_EQ(w.mark(3000), QVariant(Qt::Unchecked));

    // The operator's space bar on a row's mark.
    w.grid()->setFocus();
    // The space bar acts on the current cell, so the mark column must be made current first. On
    // row 2 the key sets the mark; on the nameless row 3001 it must change nothing.
    w.grid()->setCurrentIndex(w.model()->index(2, 0));
    QTest::keyClick(w.grid(), Qt::Key_Space);
    EXPECT_TRUE(w.ws.candidates.rows()[2].marked);
    w.grid()->setCurrentIndex(w.model()->index(3001, 0));
    QTest::keyClick(w.grid(), Qt::Key_Space);
    EXPECT_FALSE(w.ws.candidates.rows()[3001].marked);

    // Return in the window starts nothing.
    QTest::keyClick(&w.form, Qt::Key_Return);
    // In a Qt dialog Return normally presses the default button. Zero calls, not even the probe,
    // shows that no pass was started that way.
    EXPECT_EQ(w.service.state->calls, 0);
    EXPECT_TRUE(w.form.isVisible());

    // Runs only when the variable names a file; it is an aid for looking at the window. One mark
    // is cleared so that the picture shows both states.
    if (const QString shot = qEnvironmentVariable("KX_CANDIDATE_SCREENSHOT"); !shot.isEmpty()) {
        w.ws.candidates.selectAll();
        w.ws.candidates.setMarked(1, false);
        w.form.resize(1100, 520);
        w.grid()->scrollToTop();
        QApplication::processEvents();
        EXPECT_TRUE(w.form.grab().save(shot));
    }
}

// The four rows carry the unblock status, so the block button unblocks them. They travel in one
// LockAcsEmployee call after the version probe, which is why two actions are expected and not
// five.
TEST(CandidateWindow, CompletedPassLogsEmptiesAndCloses) {
    Window w;
    w.fill(4, CandidateList::kUnblock);
    w.form.showCandidates(false);
    w.click(u"SelectAllButton"_s);
    bool buttonsDisabledDuringPass = true;
    const QString shot = qEnvironmentVariable("KX_CANDIDATE_SCREENSHOT");
    // The pump hook runs while the pass is processing events, the one moment at which the test can
    // look at the buttons. The flag starts true and is and-ed, so a single enabled button at one
    // pump is enough to turn it false for good.
    w.ports.pump.onProcess = [&](int) {
        for (const char16_t* b :
             {u"SelectAllButton", u"ClearSelectionButton", u"DeleteButton", u"BlockButton"})
            buttonsDisabledDuringPass = buttonsDisabledDuringPass &&
                                        !w.find<QPushButton>(QString::fromUtf16(b))->isEnabled();
        if (!shot.isEmpty() && w.ws.candidates.progressValue() > 0)
            w.form.grab().save(QString(shot).replace(u".png"_s, u"-pass.png"_s));
    };
    // The answer must be queued before the click, since the button asks its question inside the
    // click.
    w.ports.dialogs.confirmations.push_back(true);
    w.click(u"BlockButton"_s);
    EXPECT_TRUE(buttonsDisabledDuringPass);
    EXPECT_EQ(w.service.state->actions, (QList<QByteArray>{"GetVariable", "LockAcsEmployee"}));
    EXPECT_FALSE(w.form.isVisible());
    EXPECT_EQ(w.model()->rowCount(), 0);
    EXPECT_TRUE(w.ws.log.contains(u"Разблокирован Фамилия1 Имя Отчество"_s));
    EXPECT_TRUE(w.ws.log.contains(u"Всего разблокировано сотрудников: 4"_s));
    EXPECT_TRUE(w.find<QPushButton>(u"DeleteButton"_s)->isEnabled());
    EXPECT_TRUE(w.ports.dialogs.errors.isEmpty());
    // The version text stays until the window is shown again.
    EXPECT_EQ(w.find<QLineEdit>(u"StatusEdit"_s)->text(), u"Версия БД3.2.15"_s);
    w.form.showCandidates(false);
    EXPECT_EQ(w.find<QLineEdit>(u"StatusEdit"_s)->text(), QString());
    // Shown again while still open after a failed pass (a second analysis): cleared as well.
    w.fill(2);
    w.click(u"SelectAllButton"_s);
    // The first pass used calls 0 and 1, so the counter stands at 2. The new pass sends its probe
    // as call 2, and the fault falls on call 3, the block request itself.
    w.service.state->faultAt = w.service.state->calls + 1; // after the probe
    w.ports.dialogs.confirmations.push_back(true);
    w.click(u"BlockButton"_s);
    // The fault leaves the window open, which is the state wanted here: the next show has to clear
    // the version text without a close in between.
    ASSERT_TRUE(w.form.isVisible());
    EXPECT_EQ(w.find<QLineEdit>(u"StatusEdit"_s)->text(), u"Версия БД3.2.15"_s);
    w.form.showCandidates(false);
    EXPECT_EQ(w.find<QLineEdit>(u"StatusEdit"_s)->text(), QString());
}

TEST(CandidateWindow, FaultMidPassShowsTheErrorAndKeepsListAndWindow) {
    Window w;
    w.fill(3);
    // Call 0 is the probe, call 1 deletes Фамилия0 and call 2 fails on Фамилия1. One employee is
    // then deleted and logged, yet the list keeps its three rows and their marks, and the summary
    // line is not written.
    w.service.state->faultAt = 2; // the second RemoveAcsEmployee
    w.form.showCandidates(false);
    w.click(u"SelectAllButton"_s);
    w.ports.dialogs.confirmations.push_back(true);
    w.click(u"DeleteButton"_s);
    EXPECT_EQ(w.ports.dialogs.errors.join(u'|').toStdString(), "Сотрудник не найден");
    EXPECT_TRUE(w.form.isVisible());
    EXPECT_EQ(w.model()->rowCount(), 3);
    EXPECT_EQ(w.mark(2), QVariant(Qt::Checked));
    // The trailing space is expected: row 0 has no patronymic, and the name is logged with the
    // separator before the empty part.
    EXPECT_TRUE(w.ws.log.contains(u"Удален Фамилия0 Имя "_s));
    EXPECT_FALSE(w.ws.log.lines().join(u'\n').contains(u"Всего удаленно"_s));
    EXPECT_TRUE(w.find<QPushButton>(u"DeleteButton"_s)->isEnabled());
    EXPECT_EQ(w.find<QLineEdit>(u"StatusEdit"_s)->text(), u"Версия БД3.2.15"_s);
    // A failed pass leaves the connection open together with the window; closing the window is
    // what closes it.
    EXPECT_TRUE(w.ws.candidates.connection.isOpen());
    w.form.close();
    EXPECT_FALSE(w.ws.candidates.connection.isOpen());
}

TEST(CandidateWindow, ModalShowReturnsWhenTheWindowCloses) {
    Window w;
    w.fill(2);
    w.form.showCandidates(false); // already open: shown again modally
    bool modalWhileShown = false;
    // Queued before the modal show because that call blocks. The timer fires inside its event
    // loop, looks at the window and closes it, which lets showCandidates return.
    QTimer::singleShot(0, &w.form, [&] {
        modalWhileShown = w.form.isVisible() && w.form.isModal();
        w.form.close();
    });
    w.form.showCandidates(true);
    EXPECT_TRUE(modalWhileShown);
    EXPECT_FALSE(w.form.isVisible());
    // Modality must be reset on a plain show; a flag left over from the modal one would lock the
    // main window.
    w.form.showCandidates(false);
    EXPECT_FALSE(w.form.isModal()) << "a later plain show is not modal";
}

TEST(CandidateWindow, UnattendedProcessingShowsRunsAndCloses) {
    Window w;
    w.ws.state.AutoMode = true;
    // With blocking off the pass deletes, whatever status the rows carry: the block status that
    // fill gives by default is ignored, and three RemoveAcsEmployee calls follow.
    w.ws.options.BlockEmp = false;
    w.fill(3);
    bool shownDuringPass = false;
    w.ports.pump.onProcess = [&](int) { shownDuringPass = shownDuringPass || w.form.isVisible(); };
    EXPECT_EQ(CandidateProcessing::processAutomatically(w.ws, CandidateProcessing::Caller::Import),
              CandidateProcessing::Outcome::Processed);
    // The window is requested once and not modally. A modal show would hold the processing until
    // someone closed the window.
    EXPECT_EQ(w.host.candidateShows, QList<bool>{false});
    EXPECT_TRUE(shownDuringPass);
    EXPECT_FALSE(w.form.isVisible());
    EXPECT_EQ(w.service.state->actions.count("RemoveAcsEmployee"), 3);
    EXPECT_TRUE(w.ws.log.contains(u"Всего удаленно сотрудников: 3"_s));
    EXPECT_TRUE(w.ports.dialogs.questions.isEmpty()) << "the automatic processing never asks";
}

TEST(CandidateWindow, ButtonPassesAskFirstWithTheNumberOfMarkedEmployees) {
    struct Case {
        const char16_t* button;
        const char16_t* question;
    } cases[] = {
        {u"DeleteButton", u"Удалить выбранных сотрудников: 3?"},
        {u"BlockButton", u"Заблокировать/разблокировать выбранных сотрудников: 3?"},
    };
    for (const Case& c : cases) {
        Window w;
        w.fill(4);
        w.ws.candidates.AddCandidateRow({}, {}, {}, {}, u"55"_s, {}, u"{NONAME}"_s,
                                        CandidateList::kBlock);
        w.form.showCandidates(false);
        w.click(u"SelectAllButton"_s);
        w.ws.candidates.setMarked(0, false);

        // "No": nothing is sent, the list and its marks stay, the window stays open.
        w.ports.dialogs.confirmations.push_back(false);
        w.click(QString::fromUtf16(c.button));
        ASSERT_EQ(w.ports.dialogs.questions, QStringList{QString::fromUtf16(c.question)});
        EXPECT_EQ(w.ports.dialogs.titles.last(), u"Анализ на удаление сотрудников"_s);
        EXPECT_EQ(w.service.state->calls, 0);
        EXPECT_EQ(w.model()->rowCount(), 5);
        EXPECT_EQ(w.mark(1), QVariant(Qt::Checked));
        EXPECT_TRUE(w.form.isVisible());
        EXPECT_EQ(w.ws.log.lines(),
                  QStringList{u"Отменено оператором: "_s + QString::fromUtf16(c.question)});

        // "Yes": the pass runs on the three marked rows.
        w.ports.dialogs.confirmations.push_back(true);
        w.click(QString::fromUtf16(c.button));
        EXPECT_EQ(w.ports.dialogs.questions.size(), 2);
        EXPECT_EQ(w.model()->rowCount(), 0);
        EXPECT_FALSE(w.form.isVisible());
    }
}

// Interactively, "Не выводить окно Блокировки\Удаления" still skips the window, and the
// pass asks once, naming only the employees it will change; no leaves every candidate.
TEST(CandidateWindow, ProcessingWithoutTheWindowAsksOnceFirst) {
    // With blocking on, rows without a status are left out of the count, and blocking and
    // unblocking go as separate batches, so "both" needs two calls for two employees. With
    // blocking off the status plays no part: "delete" takes all three rows and makes three calls.
    const struct {
        const char* name;
        bool blockEmp;
        QStringList statuses;
        QString question; // empty: none asked
        bool answer;
        int calls; // one per deleted employee, one per batch of blocked or unblocked ones
    } cases[] = {
        {"block",
         true,
         {CandidateList::kBlock, CandidateList::kBlock, {}},
         u"Заблокировать сотрудников: 2?"_s,
         true,
         1},
        {"unblock",
         true,
         {CandidateList::kUnblock, {}},
         u"Разблокировать сотрудников: 1?"_s,
         true,
         1},
        {"both",
         true,
         {CandidateList::kUnblock, CandidateList::kBlock},
         u"Заблокировать/разблокировать выбранных сотрудников: 2?"_s,
         true,
         2},
        {"delete", false, {{}, CandidateList::kBlock, {}}, u"Удалить сотрудников: 3?"_s, true, 3},
        {"no", false, {{}, {}}, u"Удалить сотрудников: 2?"_s, false, 0},
        {"nothing to change", true, {{}, {}}, {}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        w.ws.options.NotShowBlockForm = true;
        w.ws.options.BlockEmp = c.blockEmp;
        // Each call adds a row numbered 0, so the rows of a case share their name, number and ID
        // and differ in status alone.
        for (const QString& status : c.statuses)
            w.fill(1, status);
        w.ports.dialogs.confirmations = {c.answer};
        const auto outcome =
            CandidateProcessing::processAutomatically(w.ws, CandidateProcessing::Caller::Import);
        EXPECT_TRUE(w.host.candidateShows.isEmpty());
        EXPECT_EQ(w.ports.dialogs.questions,
                  c.question.isEmpty() ? QStringList() : QStringList{c.question});
        if (!c.question.isEmpty()) {
            EXPECT_EQ(w.ports.dialogs.defaultButtons, QList<DefaultButton>{DefaultButton::No});
            EXPECT_EQ(w.ports.dialogs.titles.last(), u"Анализ на удаление сотрудников"_s);
        }
        // The version probe is left out of this sum, so it can be compared directly with the
        // expected number of change requests.
        const int calls = w.service.state->actions.count("RemoveAcsEmployee") +
                          w.service.state->actions.count("LockAcsEmployee");
        // With nothing to change, no question is asked and the outcome is still Processed.
        // Declined is kept for an operator who said no.
        if (c.answer || c.question.isEmpty()) {
            EXPECT_EQ(outcome, CandidateProcessing::Outcome::Processed);
            EXPECT_EQ(calls, c.calls);
        } else {
            EXPECT_EQ(outcome, CandidateProcessing::Outcome::Declined);
            EXPECT_EQ(w.service.state->calls, 0);
            EXPECT_EQ(w.ws.candidates.rows().size(), c.statuses.size());
        }
    }
}

TEST(CandidateWindow, ConfirmationScreenshot) {
    Window w;
    // Without the variable the test has nothing to do and passes.
    if (const QString shot = qEnvironmentVariable("KX_CONFIRM_SCREENSHOT"); !shot.isEmpty()) {
        // The question as the operator sees it, over the window, with Qt's Russian buttons.
        installQtTranslations(*qApp, QLocale(QLocale::Russian, QLocale::Russia));
        // The real dialogs take the place of the scripted ones so that a true message box opens
        // over the window; the other ports stay scripted.
        WidgetDialogs real(&w.form);
        w.ws.setPorts(&w.ports.pump, &w.ports.progress, &real, &w.host);
        w.fill(3);
        w.form.showCandidates(false);
        w.ws.candidates.selectAll();
        // Started before the click, which blocks while the question is open. The delay gives the
        // box time to be drawn before it is captured, and closing it lets the click return.
        QTimer::singleShot(300, [shot] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            // The command is a template whose %1 is replaced by the picture's path. It can capture
            // the screen with the window frames, while grab() draws just the box's own contents.
            if (const QString cmd = qEnvironmentVariable("KX_SCREENSHOT_CMD"); !cmd.isEmpty())
                std::system(cmd.arg(shot).toLocal8Bit().constData());
            else
                box->grab().save(shot);
            box->close();
        });
        w.click(u"DeleteButton"_s);
    }
}

} // namespace
