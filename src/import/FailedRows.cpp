#include "import/FailedRows.h"

#include "shell/AppPaths.h"
#include "shell/Clock.h"
#include "shell/CodePage.h"
#include "shell/WholeFile.h"
#include "source/WorkingTable.h"
#include "source/readers/TextDecoding.h"
#include "source/readers/csv/CsvDelimiter.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace FailedRows {

namespace {

// The first two lines of a text, quoted line ends included in their line.
std::pair<QStringView, QStringView> firstLines(QStringView text) {
    QStringView lines[2];
    qsizetype start = 0;
    bool quoted = false;
    int found = 0;
    for (qsizetype i = 0; i < text.size() && found < 2; ++i) {
        const QChar c = text[i];
        // A doubled quote inside a field toggles twice, so the state comes out unchanged.
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c == u'\n' || c == u'\r')) {
            lines[found++] = text.mid(start, i - start);
            // CR LF is one line end; otherwise the LF would yield an empty second line.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    // Takes a last line that has no line end: "a;b" alone gives "a;b" and an empty second view.
    if (found < 2 && start < text.size())
        lines[found++] = text.mid(start);
    return {lines[0], lines[1]};
}

// Doubles inner quotes: a"b becomes "a""b".
QString quoted(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (QChar c : text) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
    return out;
}

// The columns the source filled: the table may be wider than the file it holds.
int sourceWidth(const WorkingTable& table) {
    int width = 0;
    // Each row is scanned from the right and only down to the width known so far. With width 3, a
    // filled cell in column 4 makes it 5; a row filled only in columns 0 to 2 changes nothing.
    for (int r = 1; r < table.rowCount(); ++r)
        for (int c = table.columnCount() - 1; c >= width; --c)
            if (!table.cellView(c, r).isEmpty()) {
                width = c + 1;
                break;
            }
    return width;
}

QByteArray encode(const QString& text, Form::Encoding encoding) {
    switch (encoding) {
    case Form::Encoding::Utf8:
        return text.toUtf8();
    case Form::Encoding::Utf8Mark:
        return "\xEF\xBB\xBF" + text.toUtf8();
    case Form::Encoding::Utf16LEMark:
    case Form::Encoding::Utf16BEMark: {
        const bool le = encoding == Form::Encoding::Utf16LEMark;
        QByteArray out(le ? "\xFF\xFE" : "\xFE\xFF");
        out.reserve(2 + text.size() * 2);
        // Goes by UTF-16 unit, so a surrogate pair is written as two units in order. U+0416 gives
        // 16 04 in little-endian and 04 16 in big-endian.
        for (QChar c : text) {
            const char16_t u = c.unicode();
            const char lo = char(u & 0xff), hi = char(u >> 8);
            out += le ? lo : hi;
            out += le ? hi : lo;
        }
        return out;
    }
    case Form::Encoding::CodePage:
        break;
    }
    return CodePage::encode(text);
}

} // namespace

Form formOf(const QString& sourcePath) {
    Form form;
    if (QFileInfo(sourcePath).suffix().compare(u"csv"_s, Qt::CaseInsensitive) != 0)
        return form;
    QFile f(sourcePath);
    if (!f.open(QIODevice::ReadOnly))
        return form;
    // Only the start is read, so bytes further on have no say in the encoding.
    const QByteArray head = f.read(TextDecoding::kSniffBytes + 1);
    switch (TextDecoding::sniff(head)) {
    case TextDecoding::Sniffed::Utf8Mark:
        form.encoding = Form::Encoding::Utf8Mark;
        break;
    case TextDecoding::Sniffed::Utf16LE:
        form.encoding = Form::Encoding::Utf16LEMark;
        break;
    case TextDecoding::Sniffed::Utf16BE:
        form.encoding = Form::Encoding::Utf16BEMark;
        break;
    case TextDecoding::Sniffed::MaybeUtf8:
        form.encoding = TextDecoding::checkUtf8(head) == TextDecoding::Utf8Check::Utf8
                            ? Form::Encoding::Utf8
                            : Form::Encoding::CodePage;
        break;
    case TextDecoding::Sniffed::CodePage:
        break;
    }
    // firstLines returns views into this string, so it has to outlive them.
    const QString text = TextDecoding::decode(head);
    const auto [first, second] = firstLines(text);
    if (const std::optional<char16_t> d = CsvDelimiter::detect(first, second))
        form.delimiter = *d;
    return form;
}

QByteArray render(const WorkingTable& table, int headerRows, const QList<Row>& rows, Form form) {
    const int width = sourceWidth(table);
    const QString delimiter(QChar(form.delimiter));
    QString text;
    // Each line has width + 1 fields: a source three columns wide gives four, the last being the
    // reason.
    const auto line = [&](int row, const QString& last) {
        for (int c = 0; c < width; ++c) {
            text += quoted(table.cell(c, row));
            text += delimiter;
        }
        text += quoted(last);
        text += u"\r\n"_s;
    };
    // Only the first header row names the added column; further ones get an empty field to keep
    // the count equal. With no header rows the column has no title.
    for (int r = 1; r <= headerRows && r < table.rowCount(); ++r)
        line(r, r == 1 ? u"Причина ошибки"_s : QString());
    for (const Row& row : rows)
        line(row.row, row.reason);

    // A round trip through the code page shows whether it holds the whole text, reasons included.
    // One character that does not survive switches the entire file to UTF-8.
    if (form.encoding == Form::Encoding::CodePage &&
        CodePage::decode(CodePage::encode(text)) != text)
        form.encoding = Form::Encoding::Utf8Mark;
    return encode(text, form.encoding);
}

QString filePath() {
    return AppPaths::executableDirWithSeparator() +
           Clock::now().toString(u"hh_mm_ss_dd_MM_yyyy"_s) + u"_Failed.csv"_s;
}

QString save(const WorkingTable& table, int headerRows, const QList<Row>& rows,
             const QString& sourcePath, QString* error) {
    const QString path = filePath();
    if (!WholeFile::save(path, render(table, headerRows, rows, formOf(sourcePath)), error))
        return {};
    return path;
}

} // namespace FailedRows
