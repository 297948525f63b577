#include "photos/PhotoExport.h"

#include "KordonixDB/Conversions.h"
#include "KordonixDB/Employees.h"
#include "KordonixDB/Keys.h"
#include "KordonixDB/Photos.h"
#include "KordonixDB/Statement.h"
#include "KordonixDB/Utilities.h"
#include "photos/PhotoFileName.h"
#include "photos/PhotoRunSteps.h"
#include "shell/ErrorReport.h"
#include "shell/KxError.h"
#include "source/ColumnMapping.h"
#include "workspace/LongLoop.h"
#include "workspace/Workspace.h"

#include <QFile>

using namespace Qt::Literals::StringLiterals;
using KordonixDB::TUserData;

namespace PhotoExport {

namespace {

// The stored photo; one that cannot be read is skipped like a missing one.
QByteArray storedPhoto(Workspace& ws, const QString& employeeId, int number) {
    try {
        return KordonixDB::LoadPhotoStream(ws.db, employeeId, number);
    } catch (const KordonixDB::DatabaseError&) {
        return {};
    }
}

// The full export leaves out images of this size and below (placeholders).
constexpr qsizetype kFullExportMinBytes = 100;

// The whole image under `path`, replacing a file of that name. A file left incomplete by
// a failed write is removed (the photo stays in the database). Empty on success, else the
// reason.
QString writeFile(const QString& path, const QByteArray& image) {
    // Truncate drops the old content on opening, so a file of that name is lost even when the
    // write then fails.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return path + u": "_s + f.errorString();
    // Flushing here makes a late error, such as a full disk, count as a failure; the destructor
    // would close the file without reporting it.
    if (f.write(image) == image.size() && f.flush())
        return {};
    // Read before remove(), which resets the file's error state.
    const QString reason = path + u": "_s + f.errorString();
    f.remove();
    return reason;
}

struct Employee {
    QString id, lastName, firstName, secondName, tabNumber;
};

QList<Employee> liveEmployees(KordonixDB::Connection& db) {
    KordonixDB::Statement st(db);
    st.sql(u"SELECT _id, LastName, FirstName, SecondName, TableNumber FROM EMPLOYEE "
           "WHERE IsRemoved = 0"_s);
    const int n = st.open();
    QList<Employee> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out.append({st.guidAt(i, u"_id"_s), st.textAt(i, u"LastName"_s),
                    st.textAt(i, u"FirstName"_s), st.textAt(i, u"SecondName"_s),
                    st.textAt(i, u"TableNumber"_s)});
    return out;
}

// Only what the full export asks for is read: the key for the "Ключ 1" format only.
QString fileNameOf(KordonixDB::Connection& db, const QString& format, const Employee& e) {
    PhotoFileName::Person p{e.id, e.lastName, e.firstName, e.secondName, e.tabNumber, {}};
    if (PhotoFileName::usesKey1(format))
        p.key1 = KordonixDB::GetEmployeeKey(db, e.id, u"1"_s);
    return PhotoFileName::build(format, p);
}

void exportEmployees(Workspace& ws, const QString& folder) {
    const QString format = ws.options.SaveFotoFormat.value();
    const int number = ws.options.PhotoNumber;
    const QList<Employee> employees = liveEmployees(ws.db);
    LongLoop loop(ws, LongLoop::Order::StopThenProgress);
    loop.setMaximum(int(employees.size()));
    const LongLoop::Stopped stopped = loop.forEachItem(int(employees.size()), [&](int i) {
        PhotoRunSteps::guardedStep(ws, i + 1, [&] {
            const Employee& e = employees[i];
            const QByteArray image = storedPhoto(ws, e.id, number);
            if (image.size() <= kFullExportMinBytes)
                return;
            const QString name = fileNameOf(ws.db, format, e);
            if (name.isEmpty())
                return;
            if (const QString failure = writeFile(folder + name, image); !failure.isEmpty()) {
                ws.log.add(u"Ошибка сохранения фото: "_s + name);
                ErrorReport::toStderr(u"photo export"_s, failure);
            }
        });
    });
    if (stopped)
        ws.log.add(u"Процесс прерван"_s);
}

// The listed row's employee: by personnel number when that cell is filled, else by id.
// Empty Sid when there is none.
void findListed(Workspace& ws, int row, TUserData& u) {
    // A negative index means the column is not mapped. A filled number decides alone: if it finds
    // nobody, the id column is not tried.
    const QString tab = u.TabNumberind >= 0 ? ws.table.cell(u.TabNumberind, row) : QString();
    if (!tab.isEmpty()) {
        KordonixDB::FindEmployeeByTableNumber(ws.db, tab, true, &u);
        return;
    }
    const QString id =
        u.KxEmpIdInd >= 0 ? KordonixDB::TrimText(ws.table.cell(u.KxEmpIdInd, row)) : QString();
    if (id.isEmpty())
        return;
    // A result below 1 counts as not found; the cleared Sid then makes exportRows skip the row.
    if (KordonixDB::LoadEmployeeById(ws.db, id, &u) < 1)
        u.Sid.clear();
}

QString listedFileName(Workspace& ws, const QString& format, int row, const TUserData& u) {
    PhotoFileName::Person p{u.Sid, u.LASTNAME, u.FIRSTNAME, u.MIDDLENAME, u.TabNumber, {}};
    // The row number keeps such files apart: with format "1", row 7 gets the stem "Без
    // табельного_7", where an empty one would make build return nothing.
    if (p.tabNumber.isEmpty())
        p.tabNumber = u"Без табельного_"_s + QString::number(row);
    if (PhotoFileName::usesKey1(format))
        p.key1 = KordonixDB::GetEmployeeKey(ws.db, u.Sid, u"1"_s);
    return PhotoFileName::build(format, p);
}

// Every listed row's photo into `folder`, then the run's end lines.
void exportRows(Workspace& ws, const QString& folder, TUserData& u) {
    const QString format = ws.options.SaveFotoFormat.value();
    const int number = ws.options.PhotoNumber;
    LongLoop loop(ws, LongLoop::Order::StopThenProgress);
    loop.setMaximum(ws.table.rowCount() - 1);
    int saved = 0;
    // A stop ends the rows without a line of its own.
    loop.forEachRow([&](int r) {
        PhotoRunSteps::guardedStep(ws, r, [&] {
            KordonixDB::ClearUserData(u);
            findListed(ws, r, u);
            if (u.Sid.isEmpty())
                return;
            const QByteArray image = storedPhoto(ws, u.Sid, number);
            const QString name = listedFileName(ws, format, r, u);
            if (name.isEmpty() || image.isEmpty())
                return;
            if (const QString failure = writeFile(folder + name, image); !failure.isEmpty())
                throw KxError(failure);
            ++saved;
        });
    });
    PhotoRunSteps::finishListedRun(ws, u"Сохранено фото: "_s + QString::number(saved),
                                   u"Экспорт завершен"_s);
}

} // namespace

void exportAll(Workspace& ws) {
    const RunScope scope(ws);
    if (!scope.entered())
        return;
    // connectDatabase may be unset or may fail, hence the second isOpen test before the folder is
    // asked for.
    if (!ws.db.isOpen() && ws.commands.connectDatabase)
        ws.commands.connectDatabase();
    if (!ws.db.isOpen())
        return;
    const QString folder = PhotoRunSteps::askFolder(ws, u"Директория для экспорта"_s);
    if (folder.isEmpty())
        return; // cancelled: nothing is exported
    ws.log.clear();
    ws.log.add(u"Директория для экспорта: "_s + folder);
    ws.candidates.AdvStringClear();
    ws.state.StopRequested = false;
    ws.log.add(u"Экспорт фотографий. Ждите ...."_s);
    // Catches what fails outside the per-employee guard, such as the employee query, so the
    // closing line and the progress reset still follow.
    try {
        exportEmployees(ws, folder);
    } catch (const std::exception& e) {
        ws.log.add(KxError::textOf(e));
        ErrorReport::toStderr(u"photo export"_s, e);
    }
    ws.log.add(u"Процесс завершен"_s);
    ws.progress().setValue(0);
    if (!ws.state.AutoMode)
        KordonixDB::TrimWorkingSet();
}

void exportListed(Workspace& ws) {
    TUserData u;
    PhotoRunSteps::listedRun(
        ws, u"Директория для экспорта фото"_s, u, true,
        [&](const QString& folder, const ColumnResolution&) { exportRows(ws, folder, u); });
}

} // namespace PhotoExport
