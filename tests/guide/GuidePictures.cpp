// Writes a picture of every window of the program, in a representative state, into the
// folder given as the only argument: the pictures of the operator's guide. The main window
// runs offscreen over a fresh sandbox database with a small staff list loaded; the cases
// below run in order on that one window, so a later case sees what an earlier one did (the
// import fills the database the structure windows show). Exits 1 when a picture could not
// be made.
#include "database/Sandbox.h"
#include "shell/AppPaths.h"
#include "support/MainWindowHarness.h"
#include "support/TempFolder.h"
#include "windows/DataSourceDialog.h"
#include "windows/JournalWindow.h"
#include "windows/QtTranslations.h"
#include "windows/TForm1.h"
#include "windows/TForm2.h"
#include "windows/TForm3.h"
#include "windows/TForm4.h"
#include "windows/TForm5.h"
#include "windows/WidgetPorts.h"
#include "workspace/Workspace.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdio>
#include <deque>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The window's own message boxes, except that "Открыть файл" gets its file from a queue.
class GuideDialogs : public WidgetDialogs {
public:
    using WidgetDialogs::WidgetDialogs;
    std::deque<QString> files;
    std::optional<QString> chooseFile(const QString& title, const QString& startDir,
                                      const QString& filter) override {
        if (files.empty())
            return WidgetDialogs::chooseFile(title, startDir, filter);
        QString f = files.front();
        files.pop_front();
        return f;
    }
};

// A staff list as an HR system exports it: headers the mapping is suggested from.
QByteArray staffList() {
    const char* const last[] = {"Иванов",   "Петрова",   "Сидоров",  "Кузнецова",  "Смирнов",
                                "Волкова",  "Морозов",   "Лебедева", "Козлов",     "Новикова",
                                "Соколов",  "Попова",    "Орлов",    "Васильева",  "Зайцев",
                                "Павлова",  "Семёнов",   "Голубева", "Виноградов", "Богданова",
                                "Фёдоров",  "Михайлова", "Беляев",   "Тарасова",   "Белов",
                                "Комарова", "Киселёв",   "Макарова", "Андреев",    "Ковалёва"};
    const char* const first[] = {"Иван", "Анна", "Пётр", "Ольга", "Сергей", "Мария"};
    const char* const patronymic[] = {"Иванович",  "Сергеевна", "Петрович",
                                      "Андреевна", "Олегович",  "Викторовна"};
    const char* const position[] = {"Бухгалтер", "Кладовщик", "Инженер", "Менеджер", "Водитель"};
    const char* const group[] = {"Головной офис&Бухгалтерия", "Филиал&Склад",
                                 "Головной офис&Отдел кадров", "Филиал&Гараж"};
    QByteArray out = "\xEF\xBB\xBF"
                     "Фамилия;Имя;Отчество;Табельный номер;Должность;Группа\\Путь\r\n";
    for (int i = 0; i < 30; ++i)
        out += QByteArray(last[i]) + ';' + first[i % 6] + ';' + patronymic[i % 6] + ';' +
               QByteArray::number(1001 + i) + ';' + position[i % 5] + ';' + group[i % 4] + "\r\n";
    return out;
}

// The guide's pictures show each window at a size of its own; with KX_GUIDE_NATURAL_SIZES
// set (scripts/screenshots --screen) every window keeps the size it opens at on the screen.
void sizeFor(QWidget* w, int width, int height) {
    static const bool natural = qEnvironmentVariableIsSet("KX_GUIDE_NATURAL_SIZES");
    if (w && !natural)
        w->resize(width, height);
}

// The main window over a sandbox, connected, with the staff list loaded.
struct Scene {
    TempFolder data;
    QString db = data.file(u"acs.db"_s);
    MainWindowHarness h;
    TForm1& form = h.form();
    Workspace& ws = form.workspace();
    QtEventPump pump;
    GuideDialogs dialogs{&form};
    ProgressBarPort progress{h.find<QProgressBar>(u"ProgressBar"_s)};
    QString startDir = QDir::currentPath();
    bool ready = false;

    Scene() {
        // The log names its file by the executable's folder: a short relative one keeps
        // the machine's temporary paths out of the pictures.
        QDir::setCurrent(h.folder().path());
        QDir().mkdir(u"kximport"_s);
        AppPaths::setExecutableDir(u"kximport"_s);
        ws.setPorts(&pump, &progress, &dialogs, &form);
        ws.journalFile = u"kximport/kximport-journal.db"_s;
        form.show();
        sizeFor(&form, 1440, 860);
        if (!KordonixDB::Sandbox::create(db, true))
            return;
        ws.options.ConectionStringKX = u"Provider=SQLite;Data Source="_s + db;
        ws.options.HeadrLine = 1;
        form.refreshFromCore();
        ws.commands.connectDatabase();
        // Named relative to the current folder, as the log then names it.
        QFile list(u"Сотрудники.csv"_s);
        if (!list.open(QIODevice::WriteOnly) || list.write(staffList()) < 0)
            return;
        list.close();
        dialogs.files.push_back(list.fileName());
        ws.commands.openFile();
        ready = ws.state.DatabaseConnected && ws.table.rowCount() > 30;
    }
    ~Scene() {
        ws.setPorts(nullptr, nullptr, nullptr, nullptr);
        QDir::setCurrent(startDir);
    }

    template <class W> W* child(const QString& name) const { return form.findChild<W*>(name); }
};

// Saves the pictures of one case and says what went wrong.
class Camera {
public:
    explicit Camera(QString folder) : m_folder(std::move(folder)) {}

    // A picture of a window that is open now.
    void window(QWidget* w) {
        if (!w || !w->isVisible()) {
            fail(u"окно не открыто"_s);
            return;
        }
        QApplication::processEvents();
        save(w->grab());
    }
    // A picture of the modal dialog that `open` shows; the dialog is then dismissed as by
    // Esc (which answers "No" or "Cancel"), so nothing it asks for is done. A dialog named
    // `passOver` before it is accepted, unpictured.
    void modal(const std::function<void()>& open, const QString& passOver = {}) {
        m_expectingModal = true;
        bool seen = false;
        QTimer poll;
        poll.setInterval(10);
        const QDeadlineTimer deadline(5000);
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            QWidget* m = QApplication::activeModalWidget();
            if (!m || !m->isVisible()) {
                if (deadline.hasExpired())
                    poll.stop();
                return;
            }
            if (!passOver.isEmpty() && m->objectName() == passOver) {
                if (auto* d = qobject_cast<QDialog*>(m))
                    d->accept();
                return;
            }
            poll.stop();
            seen = true;
            QApplication::processEvents();
            save(m->grab());
            if (auto* d = qobject_cast<QDialog*>(m))
                d->reject();
            else
                m->close();
        });
        poll.start();
        open();
        poll.stop();
        m_expectingModal = false;
        if (!seen)
            fail(u"диалог не открылся"_s);
    }
    void fail(const QString& why) { m_failure = why; }

    // A dialog no case asked for (an error box of a failing command) would wait for an
    // operator forever: it fails the case and is dismissed.
    void dismissUnexpected() {
        QWidget* m = QApplication::activeModalWidget();
        if (m_expectingModal || !m || !m->isVisible())
            return;
        QString text = m->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(m))
            text = box->text();
        fail(u"неожиданный диалог: "_s + text);
        if (auto* d = qobject_cast<QDialog*>(m))
            d->reject();
        else
            m->close();
    }

    void start(const QString& file) {
        m_file = file;
        m_failure.clear();
        m_saved = false;
    }
    // Empty when the case saved its picture.
    QString failure() const {
        return !m_failure.isEmpty() ? m_failure : m_saved ? QString() : u"нет снимка"_s;
    }

private:
    void save(const QPixmap& pixmap) {
        if (pixmap.width() < 100 || pixmap.height() < 60) {
            fail(u"снимок пуст"_s);
            return;
        }
        // Windows have few colours: an indexed picture is a fraction of the size.
        const QImage image = pixmap.toImage().convertToFormat(
            QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
        if (!image.save(QDir(m_folder).filePath(m_file), "PNG", 0))
            fail(u"файл не записан"_s);
        else
            m_saved = true;
    }
    QString m_folder;
    QString m_file;
    QString m_failure;
    bool m_saved = false;
    bool m_expectingModal = false;
};

void fillCandidates(Workspace& ws) {
    CandidateList& c = ws.candidates;
    c.AdvStringClear();
    const struct {
        const char16_t *date, *last, *first, *patronymic, *tab, *group;
    } rows[] = {
        {u"", u"Громов", u"Павел", u"Игоревич", u"977", u"Филиал\\Склад"},
        {u"12.01.2024", u"Лаптева", u"Нина", u"Олеговна", u"812", u"Головной офис\\Бухгалтерия"},
        {u"03.02.2024", u"Рыбаков", u"Степан", u"Ильич", u"845", u"Филиал\\Гараж"},
        {u"28.02.2024", u"Щукина", u"Вера", u"Андреевна", u"901", u"Головной офис\\Отдел кадров"},
    };
    int n = 0;
    for (const auto& r : rows)
        c.AddCandidateRow(QString::fromUtf16(r.date), QString::fromUtf16(r.last),
                          QString::fromUtf16(r.first), QString::fromUtf16(r.patronymic),
                          QString::fromUtf16(r.tab), QString::fromUtf16(r.group),
                          u"{B0000000-0000-0000-0000-00000000000%1}"_s.arg(++n), u"Заблок."_s);
    c.setTotal(n);
    c.selectAll();
}

void fillRights(Workspace& ws) {
    RightsList& r = ws.rights;
    const int group = r.addGroup(RightsList::kGroupHeader);
    const struct {
        const char16_t *last, *first, *patronymic, *tab;
    } people[] = {{u"Иванов", u"Иван", u"Иванович", u"1001"},
                  {u"Петрова", u"Анна", u"Сергеевна", u"1002"},
                  {u"Сидоров", u"Пётр", u"Петрович", u"1003"}};
    int n = 0;
    for (const auto& p : people) {
        RightsEntry e;
        e.group = group;
        e.lastName = QString::fromUtf16(p.last);
        e.firstName = QString::fromUtf16(p.first);
        e.patronymic = QString::fromUtf16(p.patronymic);
        e.tabNumber = QString::fromUtf16(p.tab);
        e.id = u"{A0000000-0000-0000-0000-00000000000%1}"_s.arg(++n);
        r.addEntry(e);
    }
    r.setLevels({{u"{60000000-0000-0000-0000-000000000002}"_s, u"Офис"_s},
                 {u"{60000000-0000-0000-0000-000000000001}"_s, u"Полный доступ"_s},
                 {u"{60000000-0000-0000-0000-000000000003}"_s, u"Склад"_s}});
    r.resetEndDate(QDateTime::currentDateTime());
    r.setTicked(0, true);
    r.setComment(u"Доступ по приказу № 12"_s);
}

// A second run after the import: two people renamed, one moved to another group.
void importEdits(Scene& s) {
    WorkingTable& t = s.ws.table;
    for (int r = 0; r < t.rowCount(); ++r) {
        const QString number = t.cell(3, r);
        if (number == u"1002"_s)
            t.setCell(0, r, u"Петрова-Смирнова"_s);
        else if (number == u"1006"_s)
            t.setCell(0, r, u"Волкова-Орлова"_s);
        else if (number == u"1003"_s)
            t.setCell(5, r, u"Филиал&Гараж"_s);
    }
    s.ws.options.SyncEmpGenData = true;
    s.ws.options.SyncEmpGroup = true;
    s.form.refreshFromCore();
    s.child<QToolButton>(u"RzToolButton1"_s)->click();
}

JournalWindow* journalWindow(Scene& s) {
    auto* w = s.child<JournalWindow>(u"JournalWindow"_s);
    if (w && !w->isVisible())
        s.child<QToolButton>(u"JournalButton"_s)->click();
    return w;
}

// One picture per row, in this order. To picture a new window, add a row.
const struct {
    const char16_t* file;
    void (*make)(Scene&, Camera&);
} kPictures[] = {
    {u"main-loaded.png", [](Scene& s, Camera& c) { c.window(&s.form); }},
    {u"side-panels.png",
     [](Scene& s, Camera& c) {
         // Every panel of the side bar at once, below the part the window shows.
         auto* scroll = s.child<QScrollArea>(u"SideBarScroll"_s);
         c.window(scroll ? scroll->widget() : nullptr);
     }},
    {u"preview.png",
     [](Scene& s, Camera& c) {
         // "Проверить без записи" on the loaded list: nothing is written, the window lists
         // what the run would do.
         s.child<QToolButton>(u"PreviewButton"_s)->click();
         auto* w = s.child<QWidget>(u"PreviewWindow"_s);
         sizeFor(w, 1200, 600);
         c.window(w);
         if (w)
             w->close();
     }},
    {u"preview-stopped.png",
     [](Scene& s, Camera& c) {
         // "Остановить перенос" pressed from inside the preview's event pump, a few frames
         // in: the window says before which row it stopped.
         int pumped = 0;
         bool pressed = false;
         std::function<void()> press = [&] {
             if (pressed)
                 return;
             if (s.ws.runActive() && ++pumped == 5) {
                 pressed = true;
                 s.child<QToolButton>(u"RzToolButton2"_s)->click();
                 return;
             }
             QTimer::singleShot(0, &s.form, press);
         };
         QTimer::singleShot(0, &s.form, press);
         s.child<QToolButton>(u"PreviewButton"_s)->click();
         auto* w = s.child<QWidget>(u"PreviewWindow"_s);
         if (!pressed || !s.ws.preview.stoppedBefore)
             c.fail(u"проверка закончилась раньше остановки"_s);
         else
             c.window(w);
         if (w)
             w->close();
     }},
    {u"main-import.png",
     [](Scene& s, Camera& c) {
         // Taken from inside the import's event pump, halfway through the rows.
         int pumped = 0;
         bool taken = false;
         std::function<void()> look = [&] {
             if (taken)
                 return;
             if (s.ws.runActive() && ++pumped == 15) {
                 taken = true;
                 c.window(&s.form);
                 return;
             }
             QTimer::singleShot(0, &s.form, look);
         };
         QTimer::singleShot(0, &s.form, look);
         s.child<QToolButton>(u"RzToolButton1"_s)->click();
         if (!taken)
             c.fail(u"перенос закончился раньше снимка"_s);
     }},
    {u"main-imported.png", [](Scene& s, Camera& c) { c.window(&s.form); }},
    {u"datasource.png",
     [](Scene& s, Camera& c) {
         c.modal([&] {
             editDataSource(&s.form, u"Provider=SQLOLEDB;Data Source=acs-sql;Initial "
                                     u"Catalog=KX;Integrated Security=SSPI"_s);
         });
     }},
    {u"candidates.png",
     [](Scene& s, Camera& c) {
         fillCandidates(s.ws);
         s.form.showCandidateWindow(false);
         auto* w = s.child<TForm2>(u"TForm2"_s);
         sizeFor(w, 1000, 460);
         c.window(w);
     }},
    {u"candidates-confirm.png",
     [](Scene& s, Camera& c) {
         auto* w = s.child<TForm2>(u"TForm2"_s);
         c.modal([&] { w->findChild<QPushButton*>(u"DeleteButton"_s)->click(); });
         w->hide();
     }},
    {u"rights.png",
     [](Scene& s, Camera& c) {
         fillRights(s.ws);
         auto* w = s.child<TForm5>(u"TForm5"_s);
         w->show();
         sizeFor(w, 1400, 680);
         c.window(w);
     }},
    {u"rights-confirm.png",
     [](Scene& s, Camera& c) {
         auto* w = s.child<TForm5>(u"TForm5"_s);
         c.modal([&] { w->findChild<QPushButton*>(u"BtnRemoveAllLevels"_s)->click(); });
         w->hide();
     }},
    {u"structure.png",
     [](Scene& s, Camera& c) {
         auto* w = s.child<TForm3>(u"TForm3"_s);
         w->show();
         sizeFor(w, 900, 640);
         w->findChild<QPushButton*>(u"AnalyseButton"_s)->click();
         c.window(w);
         w->hide();
     }},
    {u"departments-error.png",
     [](Scene& s, Camera& c) {
         auto* w = s.child<TForm4>(u"TForm4"_s);
         w->show();
         sizeFor(w, 1000, 640);
         // Nothing chosen yet: the window says so.
         c.modal([&] { w->findChild<QPushButton*>(u"HeadCountButton"_s)->click(); });
     }},
    {u"departments.png",
     [](Scene& s, Camera& c) {
         auto* w = s.child<TForm4>(u"TForm4"_s);
         w->findChild<QPushButton*>(u"AnalyseButton"_s)->click();
         auto* tree = w->findChild<QTreeWidget*>(u"DepartmentTree"_s);
         if (tree && tree->topLevelItemCount() > 0)
             tree->setCurrentItem(tree->topLevelItem(0));
         w->findChild<QPushButton*>(u"HeadCountButton"_s)->click();
         c.window(w);
         w->hide();
     }},
    {u"journal.png",
     [](Scene& s, Camera& c) {
         // The import and a second run that renames and moves; the second one selected.
         importEdits(s);
         JournalWindow* w = journalWindow(s);
         sizeFor(w, 1400, 720);
         if (auto* runs = w ? w->findChild<QTableView*>(u"JournalRuns"_s) : nullptr)
             runs->selectRow(0);
         c.window(w);
     }},
    {u"journal-search.png",
     [](Scene& s, Camera& c) {
         JournalWindow* w = journalWindow(s);
         if (auto* search = w ? w->findChild<QLineEdit*>(u"JournalSearch"_s) : nullptr) {
             search->setText(u"Петрова"_s);
             w->findChild<QPushButton*>(u"JournalFindButton"_s)->click();
         }
         c.window(w);
     }},
    {u"journal-undo.png",
     [](Scene& s, Camera& c) {
         // The undo's preview of the second run; closed, nothing is undone.
         JournalWindow* w = journalWindow(s);
         if (auto* runs = w ? w->findChild<QTableView*>(u"JournalRuns"_s) : nullptr)
             runs->selectRow(0);
         c.modal([&] { w->findChild<QPushButton*>(u"JournalUndoButton"_s)->click(); });
     }},
    {u"journal-undo-confirm.png",
     [](Scene& s, Camera& c) {
         // "Продолжить…" in the preview, then the question with its numbers, answered "Нет".
         JournalWindow* w = journalWindow(s);
         c.modal([&] { w->findChild<QPushButton*>(u"JournalUndoButton"_s)->click(); },
                 u"UndoPreviewDialog"_s);
         w->hide();
     }},
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The secrets key of this run stays in a folder of its own.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"kximport"_s);
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QLocale::setDefault(russian);
    installQtTranslations(app, russian);

    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: kx_guide_pictures OUTDIR\n");
        return 2;
    }
    // Absolute before the scene changes the current folder.
    const QString folder = QDir(args[1]).absolutePath();
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }
    Scene scene;
    if (!scene.ready) {
        std::fprintf(stderr, "the sandbox or the staff list could not be loaded\n");
        return 1;
    }
    Camera camera(folder);
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, &watchdog, [&] { camera.dismissUnexpected(); });
    watchdog.start(200);
    int failed = 0;
    for (const auto& p : kPictures) {
        const QString file = QString::fromUtf16(p.file);
        camera.start(file);
        p.make(scene, camera);
        if (const QString why = camera.failure(); !why.isEmpty()) {
            ++failed;
            std::fprintf(stderr, "%s: %s\n", qPrintable(file), qPrintable(why));
        }
    }
    std::printf("%d of %d pictures written to %s\n", int(std::size(kPictures)) - failed,
                int(std::size(kPictures)), qPrintable(folder));
    return failed == 0 ? 0 : 1;
}
