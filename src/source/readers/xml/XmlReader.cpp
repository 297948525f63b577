#include "source/readers/xml/XmlReader.h"

#include "shell/ErrorReport.h"
#include "source/WorkingTable.h"
#include "source/readers/ColumnLimit.h"
#include "source/readers/FileBytes.h"
#include "source/readers/ReaderError.h"
#include "source/readers/xml/XmlTagScan.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// Far above any personnel list's fields, far below the count where the parser's
// per-attribute check of all earlier attributes takes noticeable time.
constexpr int kMaxAttributesPerElement = 10000;

[[noreturn]] void parsingError(int code, int line) {
    throw ReaderError(u"XMLDOM Parsing error "_s + QString::number(code) + u" on line "_s +
                      QString::number(line));
}

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct CtxtFree {
    void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};

// External parsed entities and the external DTD subset are never fetched.
xmlParserInputPtr refuseEntity(void*, const xmlChar*, const xmlChar*) {
    return nullptr;
}
void refuseExternalSubset(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}

QString fromXml(const xmlChar* s) {
    return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString();
}

bool isBlankText(const xmlNode* n) {
    if (n->type != XML_TEXT_NODE || !n->content)
        return false;
    for (const xmlChar* p = n->content; *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')
            return false;
    return true;
}

// The nodes the reader sees: whitespace-only text between elements is dropped, as the
// layout of the file is not data.
// An entity reference is a leaf: its children are the entity's own nodes, shared by every
// reference, and walking them would expand the entity.
std::vector<const xmlNode*> childNodes(const xmlNode* n) {
    std::vector<const xmlNode*> kids;
    if (n->type != XML_ELEMENT_NODE)
        return kids;
    for (const xmlNode* c = n->children; c; c = c->next)
        if (!isBlankText(c))
            kids.push_back(c);
    return kids;
}

// Text content of a subtree. An entity reference stays as written ("&name;"): entities
// are never expanded, which also keeps a file from multiplying itself in memory.
void appendText(const xmlNode* n, QString& out) {
    switch (n->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
        out += fromXml(n->content);
        break;
    case XML_ENTITY_REF_NODE:
        out += u'&' + fromXml(n->name) + u';';
        break;
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
        for (const xmlNode* c = n->children; c; c = c->next)
            appendText(c, out);
        break;
    default: // comments and processing instructions carry no text
        break;
    }
}

// References the material's exporters wrote escaped twice come out as their characters.
QString unescape(QString s) {
    if (!s.contains(u'&'))
        return s;
    s.replace(u"&amp;"_s, u"&"_s);
    s.replace(u"&gt;"_s, u">"_s);
    s.replace(u"&lt;"_s, u"<"_s);
    s.replace(u"&quot;"_s, u"\""_s);
    return s;
}

class RecordWalker {
public:
    explicit RecordWalker(WorkingTable& table) : m_table(table) {}

    void record(const xmlNode* node, int row) {
        m_column = 0;
        walk(node, row);
    }
    int rows() const { return m_maxRow + 1; }
    int columns() const { return m_maxColumn + 1; }

private:
    void walk(const xmlNode* node, int row) {
        if (node->type == XML_ELEMENT_NODE)
            for (const xmlAttr* a = node->properties; a; a = a->next) {
                QString value;
                appendText(reinterpret_cast<const xmlNode*>(a), value);
                write(row, unescape(std::move(value)));
            }
        const std::vector<const xmlNode*> kids = childNodes(node);
        if (kids.size() > 1) {
            for (const xmlNode* k : kids)
                walk(k, row);
        } else if (kids.size() == 1) {
            QString value;
            appendText(node, value);
            if (value == u"\"\""_s)
                value.clear();
            write(row, unescape(std::move(value)));
        } else {
            ++m_column; // an empty node still takes its column
        }
    }

    void write(int row, QString value) {
        if (row >= m_table.rowCount())
            m_table.setRowCount(row + 1);
        if (m_column >= m_table.columnCount()) {
            ColumnLimit::check(m_column + 1);
            m_table.setColumnCount(m_column + 1);
        }
        m_table.setCell(m_column, row, std::move(value));
        m_maxRow = std::max(m_maxRow, row);
        m_maxColumn = std::max(m_maxColumn, m_column);
        ++m_column;
    }

    WorkingTable& m_table;
    int m_column = 0;
    int m_maxRow = -1;
    int m_maxColumn = -1;
};

const QString kChangedWhileRead = QStringLiteral("Файл с данными изменился во время чтения");

// Refused as the parser refuses input past its own limits (XML_ERR_INTERNAL_ERROR).
void refuseCrowded(const QByteArray& bytes) {
    if (const auto crowded = XmlTagScan::findCrowdedTag(bytes, kMaxAttributesPerElement)) {
        ErrorReport::toStderr(
            u"XML"_s, u"an element on line %1 has more than %2 attributes"_s.arg(crowded->line)
                          .arg(kMaxAttributesPerElement));
        parsingError(XML_ERR_INTERNAL_ERROR, crowded->line);
    }
}

// The document of `size` bytes, read in order through `next` (n bytes each call).
void parse(WorkingTable& table, qsizetype size,
           const std::function<QByteArrayView(qsizetype n)>& next) {
    if (size > INT_MAX)
        parsingError(XML_ERR_DOCUMENT_EMPTY, 0);
    // The document is parsed in chunks and each record (a child of the root) is taken off
    // the tree once the next one has begun: memory holds one record, not the whole tree.
    const int first = int(std::min<qsizetype>(size, 4)); // for the encoding sniff
    const QByteArray head = next(first).toByteArray();
    std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt(
        xmlCreatePushParserCtxt(nullptr, nullptr, head.constData(), first, nullptr));
    if (!ctxt)
        throw ReaderError(u"XMLDOM server component not found"_s);
    ctxt->sax->resolveEntity = refuseEntity;
    ctxt->sax->externalSubset = refuseExternalSubset;
    // No XML_PARSE_NOENT (no substitution), no DTD loading, no XML_PARSE_HUGE (the
    // parser's size and amplification limits stay on).
    xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    const auto fail = [&ctxt] {
        const xmlError* e = xmlCtxtGetLastError(ctxt.get());
        const int code = e && e->code ? e->code : XML_ERR_DOCUMENT_EMPTY;
        parsingError(code, e ? e->line : 0);
    };

    RecordWalker walker(table);
    int row = 0;
    // Records of the root that are complete: all but the last child, or every child once
    // the document has ended.
    const auto takeRecords = [&](bool ended) {
        xmlNode* root = ctxt->myDoc ? xmlDocGetRootElement(ctxt->myDoc) : nullptr;
        if (!root)
            return;
        while (xmlNode* child = root->children) {
            if (!child->next && !ended)
                break;
            if (!isBlankText(child))
                walker.record(child, row++);
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        }
    };
    constexpr qsizetype kChunk = qsizetype(1) << 20;
    qsizetype at = first;
    do {
        const qsizetype n = std::min(kChunk, size - at);
        const bool last = at + n == size;
        const QByteArrayView chunk = next(n);
        const int rc = xmlParseChunk(ctxt.get(), chunk.data(), int(n), last ? 1 : 0);
        at += n;
        if (rc != 0 || !ctxt->wellFormed) {
            std::unique_ptr<xmlDoc, DocFree> doc(std::exchange(ctxt->myDoc, nullptr));
            fail();
        }
        takeRecords(last);
    } while (at < size);
    std::unique_ptr<xmlDoc, DocFree> doc(std::exchange(ctxt->myDoc, nullptr));
    if (!doc)
        fail();
    table.resize(walker.columns(), walker.rows());
}

} // namespace

namespace XmlReader {

void load(const QString& path, WorkingTable& table) {
    if (!QFileInfo(path).isFile())
        throw ReaderError(u"XML file not found"_s);
#ifndef Q_OS_WIN
    // POSIX files carry no share modes. The scan reads the bytes, released before the parse
    // reads the file again in chunks, so they are never held beside the tree. Read, not
    // mapped: a file cut short meanwhile would fault a mapping and end the process.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.size() > 0 && file.size() <= INT_MAX) {
        const qsizetype size = file.size();
        {
            std::optional<QByteArray> bytes = FileBytes::read(path);
            if (!bytes)
                throw ReaderError(u"XML file not found"_s);
            if (bytes->size() != size)
                throw ReaderError(kChangedWhileRead);
            refuseCrowded(*bytes);
        }
        QByteArray chunk;
        parse(table, size, [&file, &chunk](qsizetype n) {
            chunk = file.read(n);
            if (chunk.size() != n)
                throw ReaderError(kChangedWhileRead);
            return QByteArrayView(chunk);
        });
        return;
    }
#endif
    std::optional<QByteArray> bytes = FileBytes::read(path);
    if (!bytes)
        throw ReaderError(u"XML file not found"_s);
    loadBytes(*bytes, table);
}

void loadBytes(const QByteArray& bytes, WorkingTable& table) {
    refuseCrowded(bytes);
    qsizetype at = 0;
    parse(table, bytes.size(), [&bytes, &at](qsizetype n) {
        const QByteArrayView chunk = QByteArrayView(bytes).sliced(at, n);
        at += n;
        return chunk;
    });
}

} // namespace XmlReader
