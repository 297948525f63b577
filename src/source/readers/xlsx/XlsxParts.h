#pragma once

#include "source/readers/SaxParser.h"
#include "source/readers/xlsx/XlsxValues.h"

#include <QString>
#include <charconv>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The small parts of an XLSX package and its shared strings, each parsed by a SaxParser,
// and the helpers the sheet shares with them. Bad data raises ReaderError("Incorrect Excel
// file").
namespace xlsx {

constexpr int kMaxColumns = 16384;
constexpr int kMaxRows = 1048576;

[[noreturn]] void incorrect();
QString utf8(std::string_view s);
bool isTrue(std::string_view s);
template <typename T> std::optional<T> number(std::string_view s) {
    T v{};
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return v;
}
// A relationship target resolved against the folder of the part that names it.
QString resolvePart(const QString& fromPart, std::string_view target);
// The relationships part of a part.
QString relsOf(const QString& part);

class Relationships : public SaxParser {
public:
    struct Entry {
        std::string type;
        std::string target;
    };
    std::map<std::string, Entry, std::less<>> byId;
    std::vector<Entry> all;

    std::optional<std::string> targetOfType(std::string_view suffix) const {
        for (const Entry& e : all)
            if (e.type.ends_with(suffix))
                return e.target;
        return std::nullopt;
    }

protected:
    void startElement(std::string_view name) override {
        if (name != "Relationship" || attribute("TargetMode") == "External")
            return;
        Entry e{std::string(attribute("Type")), std::string(attribute("Target"))};
        byId[std::string(attribute("Id"))] = e;
        all.push_back(std::move(e));
    }
    void endElement(std::string_view) override {}
};

class WorkbookPart : public SaxParser {
public:
    bool date1904 = false;
    int activeTab = -1;
    std::vector<std::string> sheetIds; // relationship ids in workbook order

protected:
    void startElement(std::string_view name) override {
        if (name == "workbookPr") {
            date1904 = isTrue(attribute("date1904"));
        } else if (name == "workbookView" && activeTab < 0) {
            activeTab = number<int>(attribute("activeTab")).value_or(0);
        } else if (name == "sheet") {
            sheetIds.emplace_back(attribute("id", true));
        }
    }
    void endElement(std::string_view) override {}
};

// The styles part: for each cell format (xf), whether its number format shows a date.
class StylesPart : public SaxParser {
public:
    std::vector<bool> dateXf;

protected:
    void startElement(std::string_view name) override {
        if (name == "numFmt") {
            if (auto id = number<int>(attribute("numFmtId")))
                m_codes[*id] = utf8(attribute("formatCode"));
        } else if (name == "cellXfs") {
            m_inCellXfs = true;
        } else if (name == "xf" && m_inCellXfs) {
            const int id = number<int>(attribute("numFmtId")).value_or(0);
            auto it = m_codes.find(id);
            dateXf.push_back(
                XlsxValues::isDateFormat(id, it == m_codes.end() ? QString() : it->second));
        }
    }
    void endElement(std::string_view name) override {
        if (name == "cellXfs")
            m_inCellXfs = false;
    }

private:
    std::map<int, QString> m_codes;
    bool m_inCellXfs = false;
};

// Text of a string item: the <t> of the item or of its rich-text runs, joined; phonetic
// runs (<rPh>) are not part of the text.
class StringItemText {
public:
    void start(std::string_view name) {
        if (name == "rPh")
            m_inPhonetic = true;
        else if (name == "t" && !m_inPhonetic)
            m_inText = true;
    }
    void end(std::string_view name) {
        if (name == "rPh")
            m_inPhonetic = false;
        else if (name == "t")
            m_inText = false;
    }
    void characters(std::string_view s) {
        if (m_inText)
            m_bytes.append(s);
    }
    QString take() {
        QString text = XlsxValues::unescapeText(utf8(m_bytes));
        m_bytes.clear();
        return text;
    }

private:
    std::string m_bytes;
    bool m_inText = false;
    bool m_inPhonetic = false;
};

// The shared strings in one run of text, each ending where the next starts.
struct SharedStrings {
    std::vector<char16_t> text;
    std::vector<std::size_t> ends;
    std::size_t size() const { return ends.size(); }
    QStringView at(std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends[i - 1];
        return QStringView(text.data() + begin, qsizetype(ends[i] - begin));
    }
};

class SharedStringsPart : public SaxParser {
public:
    SharedStrings strings;

protected:
    void startElement(std::string_view name) override {
        if (name == "si")
            m_inItem = true;
        else if (m_inItem)
            m_text.start(name);
    }
    void endElement(std::string_view name) override {
        if (name == "si") {
            const QString item = m_text.take();
            strings.text.insert(strings.text.end(), item.utf16(), item.utf16() + item.size());
            strings.ends.push_back(strings.text.size());
            m_inItem = false;
        } else if (m_inItem) {
            m_text.end(name);
        }
    }
    void characters(std::string_view s) override { m_text.characters(s); }

private:
    StringItemText m_text;
    bool m_inItem = false;
};

// The sheet's cells, written into the table at their sheet positions as they stream by,
// one row at a time; the used range is cut out at the end.
} // namespace xlsx
