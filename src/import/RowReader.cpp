#include "import/RowReader.h"

#include "KordonixDB/Conversions.h"
#include "shell/Clock.h"
#include "source/ColumnMapping.h"
#include "source/WorkingTable.h"

using namespace Qt::Literals::StringLiterals;
using KordonixDB::TUserData;

namespace RowReader {

QString trim(const QString& s) {
    return KordonixDB::TrimText(s);
}

void applyColumns(TUserData& u, const ColumnResolution& r) {
    using F = FieldCatalogue;
    // Has to come before the assignments, which it would otherwise reset. Later steps take an
    // index of 0 or more as "mapped".
    KordonixDB::InitUserDataIndexes(u);
    u.LASTNAMEind = r.column(F::LastName);
    u.FIRSTNAMEind = r.column(F::FirstName);
    u.MIDDLENAMEind = r.column(F::MiddleName);
    u.FulNameind = r.column(F::FullName);
    u.Adressind = r.column(F::Address);
    u.PositionInd = r.column(F::Position);
    u.GroupInd = r.column(F::GroupPath);
    u.EmpCommentind = r.column(F::Comment);
    u.TabNumberind = r.column(F::TabNumber);
    u.KeyInd = r.column(F::Key1);
    u.KeyStartInd = r.column(F::Key1Start);
    u.KeyEndInd = r.column(F::Key1End);
    u.SiteCodInd = r.column(F::SiteCode1);
    u.KeyCommentind = r.column(F::Key1Comment);
    u.Key2Ind = r.column(F::Key2);
    u.Key2StartInd = r.column(F::Key2Start);
    u.Key2EndInd = r.column(F::Key2End);
    u.SiteCod2Ind = r.column(F::SiteCode2);
    u.Key2Commentind = r.column(F::Key2Comment);
    u.PhoneInd = r.column(F::Phone);
    u.EmailInd = r.column(F::Email);
    u.LockInd = r.column(F::LockFlag);
    u.SchedulesInd = r.column(F::WorkSchedule);
    u.AcsLevelInd = r.column(F::AccessLevel);
    u.KxEmpIdInd = r.column(F::EmployeeId);
    u.AutoNameInd = r.column(F::VehicleName);
    u.AutoNumberInd = r.column(F::VehicleNumber);
    u.AutoBrandind = r.column(F::VehicleBrand);
    u.AutoColorInd = r.column(F::VehicleColor);
    u.AutoComentInd = r.column(F::VehicleComment);
    u.LockValueInd = r.column(F::DeleteByDate);
    u.SapGroupIdInd = r.column(F::SapGroupId);
    u.SapParentGroupIdInd = r.column(F::SapParentGroupId);
}

QStringList SplitFullName(const QString& text) {
    // A word is the text between two separators outside quotes, quotes included: a slice
    // of the text, taken whole.
    QStringList words;
    QChar quote;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'"' || c == u'\'') {
            if (quote.isNull())
                quote = c;
            else if (quote == c)
                quote = QChar();
        }
        if (quote.isNull() && (c == u' ' || c == u'\r' || c == u'\n')) {
            if (i > start)
                words.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    if (n > start)
        words.append(text.sliced(start, n - start));
    return words;
}

bool CheckLockDate(const QString& date, const QString& dateFormat) {
    if (date.isEmpty())
        return false;
    QDate d;
    if (!KordonixDB::TryParseDateByFormat(date, dateFormat, d))
        return false;
    // Compared in local time: today's date is due at any hour of the day, tomorrow's is not.
    return Clock::now() >= QDateTime(d, QTime(0, 0));
}

void RowCells::read(const WorkingTable& table, int row, const ColumnResolution& columns) {
    // Each slot from 1 up is written, unmapped ones with an empty text, so nothing of the previous
    // row survives when the object is reused. Slot 0 is not filled.
    for (int field = 1; field < FieldCatalogue::kFixedCount; ++field) {
        const int column = columns.fixedColumn[std::size_t(field)];
        m_fixed[std::size_t(field)] = column < 0 ? QString() : table.cell(column, row);
    }
    const auto readList = [&table, row](const NameValueList& list, QList<QString>& cells) {
        const QList<NameValueList::Item>& items = list.items();
        cells.resize(items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            bool ok = false;
            const int column = items[i].value.toInt(&ok);
            // A column that is not a number still takes its place as an empty cell, which keeps
            // the positions equal to those in the resolution's list.
            cells[i] = ok ? table.cell(column, row) : QString();
        }
    };
    readList(columns.AddFieldColumns, m_additionalFields);
    readList(columns.PhotoContentColumns, m_photos);
}

namespace {

QString convertKey(const QString& code, const QString& site, const QString& format) {
    // A site code without a key code makes no key.
    if (code.isEmpty())
        return {};
    return KordonixDB::ConvertKeyCode(code, format, site.isEmpty() ? QString() : site);
}

// For an empty cell the field keeps what ClearUserData left in it. A cell of blanks is not empty,
// so it sets the field to an empty text.
void setWhenNotEmpty(QString& field, const QString& cell) {
    if (!cell.isEmpty())
        field = trim(cell);
}

} // namespace

QString Names::joined() const {
    QStringList parts;
    for (const QString* p : {&last, &first, &middle})
        if (!p->isEmpty())
            parts << *p;
    return parts.join(u' ');
}

Names readNames(const RowCells& cells, const TUserData& u) {
    using F = FieldCatalogue;
    Names n;
    if (u.FulNameind >= 0) {
        const QStringList words = SplitFullName(cells[F::FullName]);
        n.last = trim(words.value(0));
        n.first = trim(words.value(1));
        n.middle = trim(words.value(2));
    }
    // Separate name columns win over the full name, even when empty.
    if (u.LASTNAMEind >= 0)
        n.last = trim(cells[F::LastName]);
    if (u.MIDDLENAMEind >= 0)
        n.middle = trim(cells[F::MiddleName]);
    if (u.FIRSTNAMEind >= 0)
        n.first = trim(cells[F::FirstName]);
    return n;
}

RowFlags readRow(const RowCells& cells, TUserData& u, const RowFormats& formats) {
    using F = FieldCatalogue;
    KordonixDB::ClearUserData(u);
    RowFlags flags;
    u.DateFormat = formats.dateFormat;

    const Names names = readNames(cells, u);
    u.LASTNAME = names.last;
    u.FIRSTNAME = names.first;
    u.MIDDLENAME = names.middle;

    u.EmpComment = trim(cells[F::Comment]);
    u.TabNumber = trim(cells[F::TabNumber]);
    u.Adress = trim(cells[F::Address]);

    u.key = convertKey(cells[F::Key1], cells[F::SiteCode1], formats.key1Format);
    setWhenNotEmpty(u.KeyStart, cells[F::Key1Start]);
    setWhenNotEmpty(u.KeyEnd, cells[F::Key1End]);
    u.key2 = convertKey(cells[F::Key2], cells[F::SiteCode2], formats.key2Format);
    setWhenNotEmpty(u.Key2Start, cells[F::Key2Start]);
    setWhenNotEmpty(u.Key2End, cells[F::Key2End]);
    u.KeyComment = trim(cells[F::Key1Comment]);
    u.Key2Comment = trim(cells[F::Key2Comment]);

    if (u.LockInd >= 0) {
        const QString lock = trim(cells[F::LockFlag]);
        flags.lockRequested = lock == u"1"_s;
        flags.unlockRequested = lock == u"0"_s;
    }
    if (u.LockValueInd >= 0) {
        const QString date = trim(cells[F::DeleteByDate]);
        if (!cells[F::DeleteByDate].isEmpty() && CheckLockDate(date, formats.dateFormat)) {
            u.LockValue = date;
            flags.deletionDue = true;
        }
    }

    if (u.LASTNAME.isEmpty() && u.MIDDLENAME.isEmpty() && u.FIRSTNAME.isEmpty()) {
        if (!u.key2.isEmpty())
            u.LASTNAME = u.key2;
        if (!u.key.isEmpty())
            u.LASTNAME = u.key;
    }
    return flags;
}

} // namespace RowReader
