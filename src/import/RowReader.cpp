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
    QStringList words;
    QString word;
    QChar quote;
    for (QChar c : text) {
        if (c == u'"' || c == u'\'') {
            if (quote.isNull())
                quote = c;
            else if (quote == c)
                quote = QChar();
        }
        if (quote.isNull() && (c == u' ' || c == u'\r' || c == u'\n')) {
            if (!word.isEmpty())
                words.append(word);
            word.clear();
            continue;
        }
        word.append(c);
    }
    if (!word.isEmpty())
        words.append(word);
    return words;
}

bool CheckLockDate(const QString& date, const QString& dateFormat) {
    if (date.isEmpty())
        return false;
    QDate d;
    if (!KordonixDB::TryParseDateByFormat(date, dateFormat, d))
        return false;
    return Clock::now() >= QDateTime(d, QTime(0, 0));
}

namespace {

class Cells {
public:
    Cells(const WorkingTable& t, int row) : m_table(t), m_row(row) {}
    QString raw(int column) const { return column < 0 ? QString() : m_table.cell(column, m_row); }
    QString trimmed(int column) const { return trim(raw(column)); }

private:
    const WorkingTable& m_table;
    int m_row;
};

QString convertKey(const Cells& cells, int keyColumn, int siteColumn, const QString& format) {
    const QString code = cells.raw(keyColumn);
    if (code.isEmpty())
        return {};
    const QString site = cells.raw(siteColumn);
    return KordonixDB::ConvertKeyCode(code, format, site.isEmpty() ? QString() : site);
}

void setWhenNotEmpty(QString& field, const Cells& cells, int column) {
    if (!cells.raw(column).isEmpty())
        field = cells.trimmed(column);
}

} // namespace

RowFlags readRow(const WorkingTable& table, int row, TUserData& u, const RowFormats& formats) {
    KordonixDB::ClearUserData(u);
    RowFlags flags;
    const Cells cells(table, row);
    u.DateFormat = formats.dateFormat;

    if (u.FulNameind >= 0) {
        const QStringList words = SplitFullName(cells.raw(u.FulNameind));
        u.LASTNAME = trim(words.value(0));
        u.FIRSTNAME = trim(words.value(1));
        u.MIDDLENAME = trim(words.value(2));
    }
    // Separate name columns win over the full name, even when empty.
    if (u.LASTNAMEind >= 0)
        u.LASTNAME = cells.trimmed(u.LASTNAMEind);
    if (u.MIDDLENAMEind >= 0)
        u.MIDDLENAME = cells.trimmed(u.MIDDLENAMEind);
    if (u.FIRSTNAMEind >= 0)
        u.FIRSTNAME = cells.trimmed(u.FIRSTNAMEind);

    u.EmpComment = cells.trimmed(u.EmpCommentind);
    u.TabNumber = cells.trimmed(u.TabNumberind);
    u.Adress = cells.trimmed(u.Adressind);

    u.key = convertKey(cells, u.KeyInd, u.SiteCodInd, formats.key1Format);
    setWhenNotEmpty(u.KeyStart, cells, u.KeyStartInd);
    setWhenNotEmpty(u.KeyEnd, cells, u.KeyEndInd);
    u.key2 = convertKey(cells, u.Key2Ind, u.SiteCod2Ind, formats.key2Format);
    setWhenNotEmpty(u.Key2Start, cells, u.Key2StartInd);
    setWhenNotEmpty(u.Key2End, cells, u.Key2EndInd);
    u.KeyComment = cells.trimmed(u.KeyCommentind);
    u.Key2Comment = cells.trimmed(u.Key2Commentind);

    if (u.LockInd >= 0) {
        const QString lock = cells.trimmed(u.LockInd);
        flags.lockRequested = lock == u"1"_s;
        flags.unlockRequested = lock == u"0"_s;
    }
    if (u.LockValueInd >= 0) {
        const QString date = cells.trimmed(u.LockValueInd);
        if (!cells.raw(u.LockValueInd).isEmpty() && CheckLockDate(date, formats.dateFormat)) {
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
