#include "import/RowPhotos.h"

#include "KordonixDB/Photos.h"
#include "KordonixDB/RunLookups.h"
#include "import/ImportContext.h"
#include "import/PhotoDownload.h"
#include "workspace/Workspace.h"

using namespace Qt::Literals::StringLiterals;
namespace DB = KordonixDB;

namespace RowPhotos {

namespace {

// Cells written on Windows separate folders with "\"; the platform's file API takes "/".
QString cellPath(const QString& text) {
    QString path = RowReader::trim(text);
#ifndef Q_OS_WIN
    path.replace(u'\\', u'/');
#endif
    return path;
}

DB::WriteResult<bool> storeOne(ImportContext& ctx, const QString& mode, int photoNumber, int column,
                               const QString& cell) {
    Workspace& ws = ctx.ws;
    const QString& sid = ctx.record.Sid;
    const bool replace = ws.options.ReasignFoto;
    // The slot's rows as the run read them, kept current by the writers.
    QStringList* const slot = ctx.lookups.photosLoaded
                                  ? &ctx.lookups.photoSlots[DB::PhotoSlot(sid, photoNumber)]
                                  : nullptr;
    if (mode == u"0"_s) {
        // A cell without a picture stores nothing and is not reported.
        ctx.photoBuffer.clear();
        const CellPicture* picture = ws.table.picture(column, ctx.row);
        if (!picture)
            return false;
        ctx.photoBuffer = picture->bytes;
        return DB::SavePhotoFromStream(ws.db, sid, photoNumber, replace, ctx.photoBuffer, slot);
    }
    if (mode == u"5"_s) {
        const QString text = RowReader::trim(cell);
        if (text.isEmpty())
            return false;
        return DB::SavePhotoBase64(ws.db, sid, photoNumber, replace, text, slot);
    }
    if (mode == u"6"_s) {
        // A download that fails stores nothing and is not reported.
        bool fetched = false;
        try {
            PhotoDownload::Limits limits;
            limits.maxBytes = DB::kMaxPhotoBytes;
            fetched = PhotoDownload::fetch(RowReader::trim(cell), ctx.photoBuffer, limits);
        } catch (const std::exception&) {
            fetched = false;
        }
        if (!fetched)
            return false;
        return DB::SavePhotoFromStream(ws.db, sid, photoNumber, replace, ctx.photoBuffer, slot);
    }
    const QString path = photoPath(ctx, mode, cell);
    if (path.isEmpty())
        return false;
    return DB::SavePhotoFromFile(ws.db, sid, photoNumber, path, ws.options.MaskFileFoto, replace,
                                 slot);
}

} // namespace

QString photoPath(const ImportContext& ctx, const QString& mode, const QString& text) {
    const Workspace& ws = ctx.ws;
    const QString cell = cellPath(text);
    if (mode == u"1"_s)
        return cell;
    // Folder and cell are joined without adding a separator, so FileDir and FotoDir have to end
    // with one: "/data/" and "a/7.jpg" give "/data/a/7.jpg".
    if (mode == u"2"_s)
        return ws.state.FileDir + cell;
    // The photo column's own text is not used here. With FotoDir "/photos/" and personnel number
    // 0042 the path is "/photos/0042", and the file mask can supply the extension.
    if (mode == u"3"_s)
        return ws.state.FotoDir + (ctx.record.TabNumberind >= 0
                                       ? cellPath(ctx.cells[FieldCatalogue::TabNumber])
                                       : QString());
    if (mode == u"4"_s)
        return ws.state.FotoDir + cell;
    return {};
}

StepOutcome store(ImportContext& ctx, RowState& row) {
    const QString mode = ctx.ws.options.ConditionalFotoRules.value();
    const QList<NameValueList::Item>& photos = ctx.columns.PhotoContentColumns.items();
    for (qsizetype i = 0; i < photos.size(); ++i) {
        const NameValueList::Item& item = photos[i];
        bool numberOk = false, columnOk = false;
        const int photoNumber = item.name.toInt(&numberOk);
        const int column = item.value.toInt(&columnOk);
        if (!numberOk || !columnOk)
            continue;
        const DB::WriteResult<bool> stored =
            storeOne(ctx, mode, photoNumber, column, ctx.cells.photo(i));
        if (auto stop = StepOutcome::of(stored))
            return *stop;
        if (*stored)
            ++row.report.counted.photos;
    }
    return StepOutcome::done();
}

} // namespace RowPhotos
