#include "support/OutcomeDump.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace OutcomeDump {

namespace {

const QRegularExpression
    kId(u"^\\{?[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}?$"_s);
const QRegularExpression kStamp(u"^\\d{4}-\\d\\d-\\d\\d[ T]\\d\\d:\\d\\d:\\d\\d"_s);
// The times a run writes into names and lines: the system's date formats and file names.
const QRegularExpression
    kTimes(u"\\d\\d?[./ ]([A-Za-z]{3}|\\d\\d)[./ ]\\d{4},? \\d\\d:\\d\\d(:\\d\\d)?|"
           "\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d{4}|\\d\\d_\\d\\d_\\d{4}"_s);

QString bare(const QString& id) {
    QString t = id.toUpper();
    t.remove(u'{');
    t.remove(u'}');
    return t;
}

// Every table's rows, each a list of cells as text ("NULL" for NULL).
template <class F> void eachTable(const QString& file, F&& f) {
    const QString name = u"dump-"_s + QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(file);
        db.open();
        QSqlQuery tables(db);
        tables.exec(u"SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"_s);
        QStringList names;
        while (tables.next())
            names << tables.value(0).toString();
        for (const QString& table : names) {
            QSqlQuery q(db);
            q.exec(u"SELECT * FROM \""_s + table + u'"');
            QStringList columns;
            for (int i = 0; i < q.record().count(); ++i)
                columns << q.record().fieldName(i);
            QList<QStringList> rows;
            while (q.next()) {
                QStringList cells;
                for (int i = 0; i < columns.size(); ++i)
                    cells << (q.isNull(i) ? u"NULL"_s : q.value(i).toString());
                rows << cells;
            }
            f(table, columns, rows);
        }
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

QSet<QString> valuesBefore(const QString& sandboxFile) {
    QSet<QString> values;
    eachTable(sandboxFile, [&](const QString&, const QStringList&, const QList<QStringList>& rows) {
        for (const QStringList& row : rows)
            for (const QString& cell : row)
                if (kId.match(cell).hasMatch())
                    values.insert(bare(cell));
                else if (kStamp.match(cell).hasMatch())
                    values.insert(cell);
    });
    return values;
}

QString tables(const QString& sandboxFile, const QSet<QString>& before) {
    // A new employee is named by its personnel number and last name, any other new id
    // and any new stamp by what it is.
    QHash<QString, QString> names;
    eachTable(sandboxFile, [&](const QString& table, const QStringList& columns,
                               const QList<QStringList>& rows) {
        if (table.compare(u"EMPLOYEE"_s, Qt::CaseInsensitive) != 0)
            return;
        const auto at = [&](const QStringList& row, const QString& column) {
            const qsizetype i = columns.indexOf(column);
            return i < 0 ? QString() : row[i];
        };
        for (const QStringList& row : rows)
            names.insert(bare(at(row, u"_id"_s)), u"<employee "_s + at(row, u"TableNumber"_s) +
                                                      u' ' + at(row, u"LastName"_s) + u'>');
    });
    QStringList out;
    eachTable(sandboxFile, [&](const QString& table, const QStringList& columns,
                               const QList<QStringList>& rows) {
        QStringList lines;
        for (const QStringList& row : rows) {
            QStringList cells;
            for (const QString& cell : row) {
                if (kId.match(cell).hasMatch() && !before.contains(bare(cell)))
                    cells << names.value(bare(cell), u"<new id>"_s);
                else if (kStamp.match(cell).hasMatch() && !before.contains(cell))
                    cells << u"<stamp>"_s;
                else
                    cells << QString(cell).replace(kTimes, u"<time>"_s);
            }
            lines << cells.join(u'|');
        }
        std::sort(lines.begin(), lines.end());
        out << u"== "_s + table + u" ("_s + columns.join(u'|') + u")"_s;
        out << lines;
    });
    return out.join(u'\n') + u'\n';
}

QString log(const QStringList& lines, const QString& folder) {
    QStringList out;
    for (QString line : lines) {
        line.replace(folder, u"{DIR}"_s);
        line.replace(kTimes, u"<time>"_s);
        out << line;
    }
    return out.join(u'\n') + u'\n';
}

} // namespace OutcomeDump
