#include "TableJson.h"

#include "shell/ConsoleText.h"
#include "source/WorkingTable.h"

#include <QByteArray>
#include <QStringView>
#include <string>

namespace {

// JSON text with the escapes the format requires; output stays UTF-8.
void appendString(std::string& out, QStringView text) {
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (char ch : utf8) {
        // Bytes above 0x7F would be negative where char is signed and would then fall under the
        // control character test below.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
    out += '"';
}

} // namespace

void writeStringArrayJson(const QStringList& texts, std::FILE* out) {
    std::string buf = "[";
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i)
            buf += ", ";
        appendString(buf, texts[i]);
    }
    buf += "]\n";
    ConsoleText::write(out, buf);
}

void writeTableJson(const WorkingTable& table, std::FILE* out) {
    std::string buf;
    buf.reserve(1 << 20);
    auto flush = [&](bool force) {
        if (force || buf.size() > (1u << 20)) {
            ConsoleText::write(out, buf);
            buf.clear();
        }
    };
    buf += "{\"rows\": " + std::to_string(table.rowCount()) +
           ", \"cols\": " + std::to_string(table.columnCount()) + ", \"cells\": [";
    for (int r = 0; r < table.rowCount(); ++r) {
        buf += r ? ",\n[" : "\n[";
        for (int c = 0; c < table.columnCount(); ++c) {
            if (c)
                buf += ", ";
            appendString(buf, table.cellView(c, r));
        }
        buf += ']';
        flush(false);
    }
    buf += "], \"pictures\": [";
    bool first = true;
    for (int r = 0; r < table.rowCount() && table.hasPictures(); ++r)
        for (int c = 0; c < table.columnCount(); ++c)
            if (const CellPicture* p = table.picture(c, r)) {
                buf += first ? "\n" : ",\n";
                first = false;
                buf += "{\"col\": " + std::to_string(c) + ", \"row\": " + std::to_string(r) +
                       ", \"format\": ";
                appendString(buf, p->format);
                buf += ", \"width\": " + std::to_string(p->size.width()) +
                       ", \"height\": " + std::to_string(p->size.height()) + "}";
            }
    buf += "]}\n";
    flush(true);
}
