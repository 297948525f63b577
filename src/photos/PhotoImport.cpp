#include "photos/PhotoImport.h"

#include "KordonixDB/Conversions.h"
#include "KordonixDB/Employees.h"
#include "KordonixDB/Keys.h"
#include "KordonixDB/Photos.h"
#include "KordonixDB/Utilities.h"
#include "photos/PhotoRunSteps.h"
#include "source/ColumnMapping.h"
#include "workspace/JournalRun.h"
#include "workspace/LongLoop.h"
#include "workspace/Workspace.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;
using KordonixDB::TUserData;

namespace PhotoImport {

namespace {

const QString kExtension = u".jpg"_s;

struct ListedRun {
    explicit ListedRun(Workspace& w) : ws(w) {}
    Workspace& ws;
    QString folder;
    QString keyFormat;
    QString mask;
    int photoNumber = 1;
    TUserData u;
    int imported = 0;

    // A negative column means the field is not mapped; it reads like an empty cell, so row() skips
    // that path.
    QString cell(int column, int row) const {
        return column >= 0 ? ws.table.cell(column, row) : QString();
    }

    void store(const QString& employeeId, const QString& name) {
        if (employeeId.isEmpty())
            return;
        if (*KordonixDB::SavePhotoFromFile(ws.db, employeeId, photoNumber,
                                           folder + name + kExtension, mask, true))
            ++imported;
    }

    // Both paths run for a row that fills both columns.
    void row(int r) {
        const QString code = cell(u.KeyInd, r);
        if (!code.isEmpty()) {
            const QString site = cell(u.SiteCodInd, r);
            // The converted key, not the cell text, both finds the employee and names the file. A
            // code that converts to nothing is skipped.
            const QString key =
                KordonixDB::ConvertKeyCode(code, keyFormat, site.isEmpty() ? QString() : site);
            if (!key.isEmpty())
                store(KordonixDB::FindEmployeeByKey(ws.db, key), key);
        }
        // Independent of the key path above, so one row can raise the count by two when both files
        // are stored.
        const QString tab = cell(u.TabNumberind, r);
        if (!tab.isEmpty())
            store(KordonixDB::FindEmployeeByTableNumber(ws.db, tab, false), tab);
    }

    // Every row below the mapping row and the header rows, then the run's end lines.
    void all(const ColumnResolution& columns) {
        u.SiteCodInd = columns.column(FieldCatalogue::SiteCode1);
        keyFormat = ws.options.key1Format.value();
        mask = ws.options.MaskFileFoto;
        photoNumber = ws.options.PhotoNumber;
        const JournalRun journal(ws, u"Импорт фото"_s, folder);
        LongLoop loop(ws, LongLoop::Order::StopThenProgress);
        loop.setMaximum(ws.table.rowCount() - 1);
        // A stop ends the rows without a line of its own.
        loop.forEachRow([&](int r) {
            PhotoRunSteps::guardedStep(ws, r, [&] {
                KordonixDB::ClearUserData(u);
                row(r);
            });
        });
        PhotoRunSteps::finishListedRun(ws, u"Импортировано фото: "_s + QString::number(imported),
                                       u"Импорт завершен"_s);
    }
};

} // namespace

// For "/in/15.2.jpg" QFileInfo gives "15.2.jpg", and cutting at the last point leaves "15.2".
QString employeeIdFromPath(const QString& path) {
    // The platform's rules give the name; it holds no "/", so all of it is the name.
    return KordonixDB::FileNameFromPath(QFileInfo(path).fileName(), false, u'/');
}

void importListed(Workspace& ws) {
    ListedRun run(ws);
    // Passing false leaves the employee id column unresolved, as row() has no use for it. The
    // lambda may capture `run` by reference because listedRun calls it before returning.
    PhotoRunSteps::listedRun(ws, u"Директория импорта фото"_s, run.u, false,
                             [&run](const QString& folder, const ColumnResolution& columns) {
                                 run.folder = folder;
                                 run.all(columns);
                             });
}

void importById(Workspace& ws) {
    PhotoRunSteps::connectedRun(ws, [&ws] {
        const std::optional<QStringList> files = ws.dialogs().chooseFiles(
            u"Импорт фотографий по Id"_s, ws.state.FotoDir, u"jpg|*.jpg"_s);
        if (!files || files->isEmpty())
            return;
        ws.log.add(u"Считанно фото: "_s + QString::number(files->size()));
        ws.state.StopRequested = false;
        const JournalRun journal(ws, u"Импорт фото по Id"_s);
        LongLoop loop(ws, LongLoop::Order::StopThenProgress);
        loop.setMaximum(int(files->size()));
        int imported = 0;
        // A stop ends the files without a line of its own.
        loop.forEachItem(int(files->size()), [&](int i) {
            // Positions of the files count from 0 in the log.
            PhotoRunSteps::guardedStep(ws, i, [&] {
                const QString& path = files->at(i);
                if (*KordonixDB::SavePhotoFromFile(ws.db, employeeIdFromPath(path), 1, path,
                                                   QString(), true))
                    ++imported;
            });
        });
        PhotoRunSteps::finishListedRun(ws, u"Импортировано фото: "_s + QString::number(imported),
                                       u"Импорт завершен"_s);
    });
}

} // namespace PhotoImport
