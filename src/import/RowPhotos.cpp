#include "import/RowPhotos.h"

#include "KordonixDB/Photos.h"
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

bool storeOne(ImportContext& ctx, const QString& mode, int photoNumber, int column) {
    Workspace& ws = ctx.ws;
    const QString& sid = ctx.record.Sid;
    const bool replace = ws.options.ReasignFoto;
    if (mode == u"0"_s) {
        // A cell without a picture, or any failure, stores nothing and is not reported.
        try {
            ctx.photoBuffer.clear();
            const CellPicture* picture = ws.table.picture(column, ctx.row);
            if (!picture)
                return false;
            ctx.photoBuffer = picture->bytes;
            return DB::SavePhotoFromStream(ws.db, sid, photoNumber, replace, ctx.photoBuffer);
        } catch (const std::exception&) {
            return false;
        }
    }
    if (mode == u"5"_s) {
        const QString text = RowReader::trim(ws.table.cell(column, ctx.row));
        return !text.isEmpty() && DB::SavePhotoBase64(ws.db, sid, photoNumber, replace, text);
    }
    if (mode == u"6"_s) {
        try {
            const QString url = RowReader::trim(ws.table.cell(column, ctx.row));
            PhotoDownload::Limits limits;
            limits.maxBytes = DB::kMaxPhotoBytes;
            return PhotoDownload::fetch(url, ctx.photoBuffer, limits) &&
                   DB::SavePhotoFromStream(ws.db, sid, photoNumber, replace, ctx.photoBuffer);
        } catch (const std::exception&) {
            return false;
        }
    }
    const QString path = photoPath(ctx, mode, column);
    return !path.isEmpty() &&
           DB::SavePhotoFromFile(ws.db, sid, photoNumber, path, ws.options.MaskFileFoto, replace);
}

} // namespace

QString photoPath(const ImportContext& ctx, const QString& mode, int column) {
    const Workspace& ws = ctx.ws;
    const QString cell = cellPath(ws.table.cell(column, ctx.row));
    if (mode == u"1"_s)
        return cell;
    if (mode == u"2"_s)
        return ws.state.FileDir + cell;
    if (mode == u"3"_s)
        return ws.state.FotoDir + (ctx.record.TabNumberind >= 0
                                       ? cellPath(ws.table.cell(ctx.record.TabNumberind, ctx.row))
                                       : QString());
    if (mode == u"4"_s)
        return ws.state.FotoDir + cell;
    return {};
}

void store(ImportContext& ctx) {
    const QString mode = ctx.ws.options.ConditionalFotoRules.value();
    for (const NameValueList::Item& item : ctx.columns.PhotoContentColumns.items()) {
        bool numberOk = false, columnOk = false;
        const int photoNumber = item.name.toInt(&numberOk);
        const int column = item.value.toInt(&columnOk);
        if (!numberOk || !columnOk)
            continue;
        if (storeOne(ctx, mode, photoNumber, column))
            ++ctx.counters.photos;
    }
}

} // namespace RowPhotos
