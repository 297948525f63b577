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
std::optional<StepOutcome> saveFieldValue(ImportContext& ctx, const QString& fieldId,
                                          const QString& value) {
    EmployeeLookups& l = ctx.lookups;
    const QString& sid = ctx.record.Sid;
    const int kind = l.fieldKinds.value(DB::bracedId(fieldId), -1);
    if (kind != 0 && kind != 1 && kind != 3)
        return std::nullopt;
    const QString key = DB::bracedId(sid) + u'|' + DB::bracedId(fieldId);
    const auto stored = l.fieldValues.constFind(key);
    const bool isStored = stored != l.fieldValues.cend();
    if (value.isEmpty() ? (kind != 3 || !isStored) : (isStored && *stored == value))
        return std::nullopt;
    const DB::WriteResult<bool> written =
        DB::WriteAdditionalFieldValue(ctx.ws.db, kind, fieldId, sid, value, isStored);
    if (auto stop = StepOutcome::of(written))
        return stop;
    if (!*written)
        return std::nullopt;
    if (value.isEmpty())
        l.fieldValues.remove(key);
    else
        l.fieldValues.insert(key, value);
    return std::nullopt;
}

// A contact write's outcome: `keep` runs after a write that went through; one that failed
// ends the row (its e-mail is not written after its phone failed).
template <class Keep> StepOutcome contactWritten(const DB::WriteResult<QString>& w, Keep keep) {
    if (auto stop = StepOutcome::of(w))
        return *stop;
    if (w.failed())
        return StepOutcome::nothing().endingRow();
    keep();
    return w->isEmpty() ? StepOutcome::nothing() : StepOutcome::done();
}

// A phone or e-mail row through the run's lookups: added when the employee has no row
// with this value (the same as the database's `=` would find it: EmployeeLookups::match),
// the next ordinal after the employee's rows.
template <class Same, class Insert>
StepOutcome addContact(QList<DB::ContactRow>& rows, DB::ContactRow row, Same same, Insert insert) {
    for (const DB::ContactRow& r : rows)
        if (same(r))
            return StepOutcome::nothing();
    const DB::WriteResult<QString> inserted = insert(int(rows.size()) + 1);
    return contactWritten(inserted, [&] {
        row.id = *inserted;
        if (!row.id.isEmpty())
            rows.append(row);
    });
}

} // namespace

StepOutcome fields(ImportContext& ctx, RowState&) {
    if (ctx.record.Sid.isEmpty())
        return StepOutcome::nothing();
    // An empty cell is passed too: the routine leaves the stored value as it is.
    const QList<NameValueList::Item>& fields = ctx.columns.AddFieldColumns.items();
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const NameValueList::Item& item = fields[i];
        bool ok = false;
        item.value.toInt(&ok);
        if (!ok)
            continue;
        const QString value = RowReader::trim(ctx.cells.additionalField(i));
        if (ctx.lookups.extrasLoaded) {
            if (auto stop = saveFieldValue(ctx, item.name, value))
                return *stop;
        } else if (auto stop = StepOutcome::of(DB::SaveAdditionalFieldValue(
                       ctx.ws.db, item.name, ctx.record.Sid, value, false))) {
            return *stop;
        }
    }
    return StepOutcome::done();
}

StepOutcome photos(ImportContext& ctx, RowState& row) {
    if (ctx.record.Sid.isEmpty())
        return StepOutcome::nothing();
    return RowPhotos::store(ctx, row);
}

StepOutcome savePhone(ImportContext& ctx, const QString& employeeId, const QString& cell,
                      bool fresh) {
    const DB::TPhoneNumber p = DB::SplitPhone(DB::NormalizePhone(cell));
    if (p.Number.isEmpty())
        return StepOutcome::nothing();
    if (ctx.lookups.extrasLoaded) {
        DB::ContactRow row{{}, DB::bracedId(employeeId), p.CountryCode, p.CityCode, p.Number};
        QList<DB::ContactRow>& rows = ctx.lookups.phones[row.employeeId];
        const qsizetype before = rows.size();
        const EmployeeLookups& lookups = ctx.lookups;
        const StepOutcome added = addContact(
            rows, row,
            [&](const DB::ContactRow& r) {
                return lookups.phoneMatches(r, p.CountryCode, p.CityCode, p.Number);
            },
            [&](int ordinal) {
                return DB::InsertPhoneRow(ctx.ws.db, employeeId, ctx.phoneDescription,
                                          p.CountryCode, p.CityCode, p.Number, ordinal, !fresh);
            });
        if (rows.size() > before)
            ctx.lookups.notePhoneNumber(rows.last());
        return added;
    }
    // Old and new values alike: an existing row keeps its number, a missing one is added.
    return contactWritten(DB::SavePhone(ctx.ws.db, employeeId, p.CountryCode, p.CityCode, p.Number,
                                        ctx.phoneDescription, p.CountryCode, p.CityCode, p.Number),
                          [] {});
}

StepOutcome phone(ImportContext& ctx, RowState& row) {
    const DB::TUserData& u = ctx.record;
    if (u.Sid.isEmpty() || u.PhoneInd < 0)
        return StepOutcome::nothing();
    const QString phone = ctx.cells[FieldCatalogue::Phone];
    if (phone.isEmpty())
        return StepOutcome::nothing();
    return savePhone(ctx, u.Sid, phone, row.employee.fresh);
}

StepOutcome email(ImportContext& ctx, RowState&) {
    const DB::TUserData& u = ctx.record;
    if (u.Sid.isEmpty() || u.EmailInd < 0)
        return StepOutcome::nothing();
    const QString email = RowReader::trim(ctx.cells[FieldCatalogue::Email]);
    if (email.isEmpty())
        return StepOutcome::nothing();
    if (!ctx.lookups.extrasLoaded)
        return contactWritten(DB::SaveEmail(ctx.ws.db, u.Sid, email, u"Email"_s, email), [] {});
    const DB::TextMatch& match = ctx.lookups.match;
    return addContact(
        ctx.lookups.emails[DB::bracedId(u.Sid)], {{}, DB::bracedId(u.Sid), {}, {}, email},
        [&](const DB::ContactRow& r) { return match.equal(r.number, email); },
        [&](int ordinal) {
            return DB::InsertEmailRow(ctx.ws.db, u.Sid, u"Email"_s, email, ordinal);
        });
}

} // namespace RowExtras
