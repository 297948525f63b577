#include "photos/PhotoImport.h"

#include "KordonixDB/Conversions.h"
#include "KordonixDB/Employees.h"
#include "KordonixDB/Keys.h"
#include "KordonixDB/Photos.h"
#include "photos/PhotoRunSteps.h"
#include "shell/OperationLog.h"
#include "source/ColumnMapping.h"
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

    QString cell(int column, int row) const {
        return column >= 0 ? ws.table.cell(column, row) : QString();
    }

    void store(const QString& employeeId, const QString& name) {
        if (employeeId.isEmpty())
            return;
        if (KordonixDB::SavePhotoFromFile(ws.db, employeeId, photoNumber,
                                          folder + name + kExtension, mask, true))
            ++imported;
    }

    // Both paths run for a row that fills both columns.
    void row(int r) {
        const QString code = cell(u.KeyInd, r);
        if (!code.isEmpty()) {
            const QString site = cell(u.SiteCodInd, r);
            const QString key =
                KordonixDB::ConvertKeyCode(code, keyFormat, site.isEmpty() ? QString() : site);
            if (!key.isEmpty())
                store(KordonixDB::FindEmployeeByKey(ws.db, key), key);
        }
        const QString tab = cell(u.TabNumberind, r);
        if (!tab.isEmpty())
            store(KordonixDB::FindEmployeeByTableNumber(ws.db, tab, false), tab);
    }
};

} // namespace

QString employeeIdFromPath(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype point = name.lastIndexOf(u'.');
    return point <= 0 ? name : name.left(point);
}

void importListed(Workspace& ws) {
    const RunScope scope(ws);
    if (!scope.entered())
        return;
    ws.log.clear();
    ws.log.add(OperationLog::StartLine());
    if (!ws.db.isOpen())
        return PhotoRunSteps::notConnected(ws);
    if (!PhotoRunSteps::tableLoaded(ws))
        return PhotoRunSteps::noTable(ws);
    ListedRun run(ws);
    run.folder = PhotoRunSteps::askFolder(ws, u"Директория импорта фото"_s);
    if (run.folder.isEmpty())
        return; // cancelled: nothing is imported
    ws.log.add(u"Директория импорта фото: "_s + run.folder);
    AppState& st = ws.state;
    st.StopRequested = false;
    if (st.FotoDir.isEmpty())
        st.FotoDir = st.FileDir;

    TUserData& u = run.u;
    KordonixDB::InitUserDataIndexes(u);
    const ColumnResolution columns =
        ColumnMapping::resolve(ws.table, ws.catalogue, st.AddFieldIndex, st.PhotoContentIndex);
    u.TabNumberind = columns.column(FieldCatalogue::TabNumber);
    u.KeyInd = columns.column(FieldCatalogue::Key1);
    u.SiteCodInd = columns.column(FieldCatalogue::SiteCode1);
    if (u.KeyInd < 0 && u.TabNumberind < 0) {
        ws.log.add(u"Не выбрано поле с ключом или табельным"_s);
        return;
    }

    ws.log.add(u"Считанно записей: "_s + QString::number(PhotoRunSteps::dataRows(ws)));
    run.keyFormat = ws.options.key1Format.value();
    run.mask = ws.options.MaskFileFoto;
    run.photoNumber = ws.options.PhotoNumber;
    ws.progress().setMaximum(ws.table.rowCount() - 1);
    for (int r = ws.options.HeadrLine + 1; r < ws.table.rowCount(); ++r) {
        ws.pump().processEvents();
        if (st.StopRequested)
            break;
        PhotoRunSteps::guardedStep(ws, r, [&] {
            KordonixDB::ClearUserData(u);
            ws.progress().setValue(r);
            run.row(r);
        });
    }
    PhotoRunSteps::finishListedRun(ws, u"Импортировано фото: "_s + QString::number(run.imported),
                                   u"Импорт завершен"_s);
}

void importById(Workspace& ws) {
    const RunScope scope(ws);
    if (!scope.entered())
        return;
    ws.log.clear();
    ws.log.add(OperationLog::StartLine());
    if (!ws.db.isOpen())
        return PhotoRunSteps::notConnected(ws);
    const std::optional<QStringList> files =
        ws.dialogs().chooseFiles(u"Импорт фотографий по Id"_s, ws.state.FotoDir, u"jpg|*.jpg"_s);
    if (!files || files->isEmpty())
        return;
    ws.log.add(u"Считанно фото: "_s + QString::number(files->size()));
    ws.state.StopRequested = false;
    ws.progress().setMaximum(int(files->size()));
    int imported = 0;
    for (int i = 0; i < files->size(); ++i) {
        ws.pump().processEvents();
        if (ws.state.StopRequested)
            break;
        // Positions of the files count from 0 in the log.
        PhotoRunSteps::guardedStep(ws, i, [&] {
            ws.progress().setValue(i + 1);
            const QString& path = files->at(i);
            if (KordonixDB::SavePhotoFromFile(ws.db, employeeIdFromPath(path), 1, path, QString(),
                                              true))
                ++imported;
        });
    }
    PhotoRunSteps::finishListedRun(ws, u"Импортировано фото: "_s + QString::number(imported),
                                   u"Импорт завершен"_s);
}

} // namespace PhotoImport
