// The preview's report read back from its file: each row with its personnel number and
// name as mapped, and a preview stopped by the operator saying where it stopped, in the
// report, the log and the result the window shows.
#include "ImportFixture.h"
#include "import/PreviewRun.h"

#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace {

// The report's lines, each split into its fields ("" inside a quoted field is one quote;
// a quoted field may hold line breaks).
QList<QStringList> readReport(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(bytes.mid(3));
    QList<QStringList> lines;
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            fields << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            fields << field;
            field.clear();
            lines << fields;
            fields.clear();
            ++i;
        } else {
            field += c;
        }
    }
    EXPECT_TRUE(field.isEmpty() && fields.isEmpty()) << "the report ends with a line break";
    return lines;
}

const QStringList kHeader{
    u"Строка"_s,         u"Таб. номер"_s,          u"ФИО"_s,      u"Результат"_s, u"Действия"_s,
    u"Причина ошибки"_s, u"Неточность прогноза"_s, u"Сообщения"_s};

TEST_F(ImportFixture, APreviewReportNamesEachRowByNumberAndNameAsMapped) {
    const struct {
        const char* what;
        QList<int> mapping;
        QStringList row;
        QString number, name;
    } cases[] = {
        {"a full-name column",
         {FieldCatalogue::FullName, FieldCatalogue::TabNumber},
         {u"  Иванов   Иван Иванович "_s, u" 0012 "_s},
         u"0012"_s,
         u"Иванов Иван Иванович"_s},
        {"name columns, the middle one empty",
         {FieldCatalogue::FirstName, FieldCatalogue::LastName, FieldCatalogue::MiddleName,
          FieldCatalogue::TabNumber},
         {u"Пётр"_s, u"Петров"_s, QString(), u"7"_s},
         u"7"_s,
         u"Петров Пётр"_s},
        {"no personnel-number column",
         {FieldCatalogue::LastName, FieldCatalogue::Position},
         {u"Сидоров"_s, u"Инженер"_s},
         QString(),
         u"Сидоров"_s},
    };
    for (const auto& c : cases) {
        table(c.mapping, {c.row});
        const PreviewRun::Result preview = PreviewRun::run(ws);
        ASSERT_FALSE(preview.reportPath.isEmpty()) << c.what;
        const QList<QStringList> lines = readReport(preview.reportPath);
        ASSERT_EQ(lines.size(), 2) << c.what;
        EXPECT_EQ(lines[0], kHeader) << c.what;
        ASSERT_EQ(lines[1].size(), kHeader.size()) << c.what;
        EXPECT_EQ(lines[1][0], u"1"_s) << c.what;
        EXPECT_EQ(lines[1][1], c.number) << c.what;
        EXPECT_EQ(lines[1][2], c.name) << c.what;
        EXPECT_EQ(lines[1][3], PreviewRecorder::kCreated) << c.what;
        // The lines the run would log, one per line of the field.
        EXPECT_EQ(lines[1][7], ws.preview.rows.value(0).messages.join(u'\n')) << c.what;
        EXPECT_EQ(ws.preview.rows.value(0).number, c.number) << c.what;
        EXPECT_EQ(ws.preview.rows.value(0).name, c.name) << c.what;
        QFile::remove(preview.reportPath); // the next case's report may get the same name
    }
}

TEST_F(ImportFixture, AStoppedPreviewSaysBeforeWhichRowItStopped) {
    const struct {
        const char* what;
        int headerRows;
        int previewedRows; // rows previewed when "Остановить перенос" is seen; -1: never
        std::optional<int> stoppedBefore;
    } cases[] = {
        {"after two rows", 0, 2, 3},
        {"after two rows below a header row", 1, 2, 4},
        {"before its first row", 0, 0, 1},
        {"not stopped", 0, -1, std::nullopt},
    };
    QList<QStringList> rows;
    for (int i = 1; i <= 5; ++i)
        rows.append({u"Сотрудник%1"_s.arg(i), QString::number(i)});
    for (const auto& c : cases) {
        table({FieldCatalogue::LastName, FieldCatalogue::TabNumber}, rows);
        ws.options.HeadrLine = c.headerRows;
        ws.log.clear();
        ports.window.previewShows = 0;
        // The pump runs before every row: its (n + 1)-th call comes after n rows.
        ports.pump.processed = 0;
        ports.pump.onProcess = [&](int n) {
            if (n == c.previewedRows + 1)
                ws.state.StopRequested = true;
        };
        const PreviewRun::Result preview = PreviewRun::run(ws);
        ports.pump.onProcess = {};
        ASSERT_TRUE(preview.recorder) << c.what;
        const QString stopLine = u"Проверка без записи остановлена перед строкой "_s;
        const int previewed = c.stoppedBefore ? c.previewedRows : 5 - c.headerRows;
        EXPECT_EQ(preview.recorder->rows().size(), previewed) << c.what;
        EXPECT_EQ(ws.preview.stoppedBefore, c.stoppedBefore) << c.what;
        EXPECT_EQ(ports.window.previewShows, 1) << c.what;

        const QStringList log = ws.log.lines();
        const QString expected =
            c.stoppedBefore ? stopLine + QString::number(*c.stoppedBefore) : QString();
        EXPECT_EQ(ws.preview.stopLine(), expected) << c.what;
        if (c.stoppedBefore) {
            // After the counts of the rows previewed, before the report's name.
            const qsizetype at = log.indexOf(expected);
            ASSERT_GE(at, 0) << c.what << "\n" << log.join(u'\n').toStdString();
            EXPECT_EQ(log.filter(stopLine).size(), 1) << c.what;
            EXPECT_LT(log.indexOf(u"Проверка без записи"_s), at) << c.what;
            EXPECT_GT(log.indexOf(u"Отчет проверки сохранен в файл "_s + preview.reportPath), at)
                << c.what;
            if (previewed > 0) {
                EXPECT_EQ(
                    log.indexOf(PreviewRecorder::kCreated + u": "_s + QString::number(previewed)),
                    at - 1)
                    << c.what;
            }
        } else {
            EXPECT_TRUE(log.filter(stopLine).isEmpty()) << c.what;
        }
        // The import's own stop line is the run's, not the preview's log.
        EXPECT_TRUE(log.filter(u"Перенос остановлен"_s).isEmpty()) << c.what;

        ASSERT_FALSE(preview.reportPath.isEmpty()) << c.what;
        const QList<QStringList> lines = readReport(preview.reportPath);
        ASSERT_EQ(lines.size(), 1 + previewed + (c.stoppedBefore ? 1 : 0)) << c.what;
        EXPECT_EQ(lines.first(), kHeader) << c.what;
        for (int i = 0; i < previewed; ++i)
            EXPECT_EQ(lines[1 + i][0], QString::number(c.headerRows + 1 + i)) << c.what;
        if (c.stoppedBefore) {
            QStringList last(kHeader.size());
            last[0] = expected;
            EXPECT_EQ(lines.last(), last) << c.what;
        }
        QFile::remove(preview.reportPath);
    }
    EXPECT_EQ(sandbox.count(u"SELECT count(*) FROM EMPLOYEE"_s), 0);
}

} // namespace
