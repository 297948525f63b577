#include "import/RowExtras.h"

#include "KordonixDB/AdditionalFields.h"
#include "KordonixDB/Contacts.h"
#include "KordonixDB/Conversions.h"
#include "import/ImportContext.h"
#include "import/RowPhotos.h"
#include "workspace/Workspace.h"

using namespace Qt::Literals::StringLiterals;
namespace DB = KordonixDB;

namespace RowExtras {

namespace {

QString cellAt(const ImportContext& ctx, int column) {
    return ctx.ws.table.cell(column, ctx.row);
}

} // namespace

void applyFieldsAndPhotos(ImportContext& ctx) {
    if (ctx.record.Sid.isEmpty())
        return;
    // An empty cell is passed too: the routine leaves the stored value as it is.
    for (const NameValueList::Item& item : ctx.columns.AddFieldColumns.items()) {
        bool ok = false;
        const int column = item.value.toInt(&ok);
        if (ok)
            DB::SaveAdditionalFieldValue(ctx.ws.db, item.name, ctx.record.Sid,
                                         RowReader::trim(cellAt(ctx, column)), false);
    }
    RowPhotos::store(ctx);
}

void savePhone(ImportContext& ctx, const QString& employeeId, const QString& cell) {
    const DB::TPhoneNumber p = DB::SplitPhone(DB::NormalizePhone(cell));
    if (p.Number.isEmpty())
        return;
    // Old and new values alike: an existing row keeps its number, a missing one is added.
    DB::SavePhone(ctx.ws.db, employeeId, p.CountryCode, p.CityCode, p.Number, ctx.phoneDescription,
                  p.CountryCode, p.CityCode, p.Number);
}

void applyPhoneAndEmail(ImportContext& ctx) {
    const DB::TUserData& u = ctx.record;
    if (u.Sid.isEmpty())
        return;
    if (u.PhoneInd >= 0) {
        const QString phone = cellAt(ctx, u.PhoneInd);
        if (!phone.isEmpty())
            savePhone(ctx, u.Sid, phone);
    }
    if (u.EmailInd >= 0) {
        const QString email = RowReader::trim(cellAt(ctx, u.EmailInd));
        if (!email.isEmpty())
            DB::SaveEmail(ctx.ws.db, u.Sid, email, u"Email"_s, email);
    }
}

} // namespace RowExtras
