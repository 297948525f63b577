#include "import/RowExtras.h"

#include "KordonixDB/AdditionalFields.h"
#include "KordonixDB/Contacts.h"
#include "KordonixDB/Conversions.h"
#include "KordonixDB/Dialect.h"
#include "import/ImportContext.h"
#include "import/RowPhotos.h"
#include "workspace/Workspace.h"

using namespace Qt::Literals::StringLiterals;
namespace DB = KordonixDB;

namespace RowExtras {

namespace {

// The value through the run's lookups: written only when it differs from the stored one,
// as the single save would leave it (kinds 0 and 1 keep a value for an empty cell, kind 3
// deletes it).
void saveFieldValue(ImportContext& ctx, const QString& fieldId, const QString& value) {
    EmployeeLookups& l = ctx.lookups;
    const QString& sid = ctx.record.Sid;
    const int kind = l.fieldKinds.value(DB::bracedId(fieldId), -1);
    if (kind != 0 && kind != 1 && kind != 3)
        return;
    const QString key = DB::bracedId(sid) + u'|' + DB::bracedId(fieldId);
    const auto stored = l.fieldValues.constFind(key);
    const bool isStored = stored != l.fieldValues.cend();
    if (value.isEmpty() ? (kind != 3 || !isStored) : (isStored && *stored == value))
        return;
    if (!DB::WriteAdditionalFieldValue(ctx.ws.db, kind, fieldId, sid, value, isStored))
        return;
    if (value.isEmpty())
        l.fieldValues.remove(key);
    else
        l.fieldValues.insert(key, value);
}

// A phone or e-mail row through the run's lookups: added when the employee has no row
// with this value (the same as the database's `=` would find it: EmployeeLookups::match),
// the next ordinal after the employee's rows.
template <class Same, class Insert>
void addContact(QList<DB::ContactRow>& rows, DB::ContactRow row, Same same, Insert insert) {
    for (const DB::ContactRow& r : rows)
        if (same(r))
            return;
    row.id = insert(int(rows.size()) + 1);
    if (!row.id.isEmpty())
        rows.append(row);
}

} // namespace

void applyFieldsAndPhotos(ImportContext& ctx) {
    if (ctx.record.Sid.isEmpty())
        return;
    // An empty cell is passed too: the routine leaves the stored value as it is.
    const QList<NameValueList::Item>& fields = ctx.columns.AddFieldColumns.items();
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const NameValueList::Item& item = fields[i];
        bool ok = false;
        item.value.toInt(&ok);
        if (!ok)
            continue;
        const QString value = RowReader::trim(ctx.cells.additionalField(i));
        if (ctx.lookups.extrasLoaded)
            saveFieldValue(ctx, item.name, value);
        else
            DB::SaveAdditionalFieldValue(ctx.ws.db, item.name, ctx.record.Sid, value, false);
    }
    RowPhotos::store(ctx);
}

void savePhone(ImportContext& ctx, const QString& employeeId, const QString& cell) {
    const DB::TPhoneNumber p = DB::SplitPhone(DB::NormalizePhone(cell));
    if (p.Number.isEmpty())
        return;
    if (ctx.lookups.extrasLoaded) {
        DB::ContactRow row{{}, DB::bracedId(employeeId), p.CountryCode, p.CityCode, p.Number};
        QList<DB::ContactRow>& rows = ctx.lookups.phones[row.employeeId];
        const qsizetype before = rows.size();
        const EmployeeLookups& lookups = ctx.lookups;
        addContact(
            rows, row,
            [&](const DB::ContactRow& r) {
                return lookups.phoneMatches(r, p.CountryCode, p.CityCode, p.Number);
            },
            [&](int ordinal) {
                return DB::InsertPhoneRow(ctx.ws.db, employeeId, ctx.phoneDescription,
                                          p.CountryCode, p.CityCode, p.Number, ordinal);
            });
        if (rows.size() > before)
            ctx.lookups.notePhoneNumber(rows.last());
        return;
    }
    // Old and new values alike: an existing row keeps its number, a missing one is added.
    DB::SavePhone(ctx.ws.db, employeeId, p.CountryCode, p.CityCode, p.Number, ctx.phoneDescription,
                  p.CountryCode, p.CityCode, p.Number);
}

void applyPhoneAndEmail(ImportContext& ctx) {
    const DB::TUserData& u = ctx.record;
    if (u.Sid.isEmpty())
        return;
    if (u.PhoneInd >= 0) {
        const QString phone = ctx.cells[FieldCatalogue::Phone];
        if (!phone.isEmpty())
            savePhone(ctx, u.Sid, phone);
    }
    if (u.EmailInd >= 0) {
        const QString email = RowReader::trim(ctx.cells[FieldCatalogue::Email]);
        const DB::TextMatch& match = ctx.lookups.match;
        if (!email.isEmpty() && ctx.lookups.extrasLoaded)
            addContact(
                ctx.lookups.emails[DB::bracedId(u.Sid)], {{}, DB::bracedId(u.Sid), {}, {}, email},
                [&](const DB::ContactRow& r) { return match.equal(r.number, email); },
                [&](int ordinal) {
                    return DB::InsertEmailRow(ctx.ws.db, u.Sid, u"Email"_s, email, ordinal);
                });
        else if (!email.isEmpty())
            DB::SaveEmail(ctx.ws.db, u.Sid, email, u"Email"_s, email);
    }
}

} // namespace RowExtras
