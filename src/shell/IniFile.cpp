#include "shell/IniFile.h"

#include "shell/CodePage.h"
#include "shell/WholeFile.h"

#include <QFile>
#include <QStringDecoder>

using namespace Qt::Literals::StringLiterals;

namespace {

QString decodeFile(const QByteArray& bytes) {
    // A byte-order mark decides the encoding and is dropped, else it would become part of the
    // first line. Files without one are read in the 8-bit code page.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d.decode(QByteArrayView(bytes).sliced(2));
    }
    return CodePage::decode(bytes);
}

QString unquote(QString v) {
    v = v.trimmed();
    // The size check keeps a lone quote character from counting as a pair. Blanks inside the
    // quotes survive, since trimming came first.
    if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"'))
        v = v.mid(1, v.size() - 2);
    return v;
}

} // namespace

IniFile IniFile::fromBytes(const QByteArray& bytes) {
    IniFile ini;
    ini.m_sections.append(Section{});
    const QString text = decodeFile(bytes);
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        // Text ending in a line break splits into one empty piece too many. Keeping it would add a
        // blank line at every load and save.
        if (i == lines.size() - 1 && line.isEmpty())
            break;
        const QString t = line.trimmed();
        if (t.startsWith(u'[') && t.endsWith(u']')) {
            ini.m_sections.append(Section{t.mid(1, t.size() - 2).trimmed(), {}});
            continue;
        }
        Line l;
        l.raw = line;
        const auto eq = line.indexOf(u'=');
        // A line starting with "=" has no key and stays plain text, as does a ";" comment
        // containing "=". Only the first "=" separates: "a=b=c" gives key "a" and value "b=c".
        if (eq > 0 && !t.startsWith(u';')) {
            l.isKey = true;
            l.key = line.left(eq).trimmed();
            l.value = line.mid(eq + 1);
        }
        ini.m_sections.last().lines.append(l);
    }
    return ini;
}

QByteArray IniFile::toBytes() const {
    QString out;
    for (const Section& s : m_sections) {
        // The unnamed first section gets no header. All lines end in CR LF, whatever the file had
        // before.
        if (!s.name.isEmpty() || &s != &m_sections.front())
            out += u'[' + s.name + u"]\r\n"_s;
        for (const Line& l : s.lines)
            out += (l.isKey && l.raw.isNull() ? l.key + u'=' + l.value : l.raw) + u"\r\n"_s;
    }
    return CodePage::encode(out);
}

IniFile IniFile::load(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return fromBytes(f.readAll());
}

bool IniFile::save(const QString& path, QString* error) const {
    // A folder the user may not write to (only the file is writable): write in place.
    return WholeFile::save(path, toBytes(), error, WholeFile::InPlace::WhenFolderIsReadOnly);
}

IniFile::Section* IniFile::findSection(const QString& name) {
    for (Section& s : m_sections)
        if (!s.name.isEmpty() && s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

const IniFile::Section* IniFile::findSection(const QString& name) const {
    return const_cast<IniFile*>(this)->findSection(name);
}

std::optional<QString> IniFile::read(const QString& section, const QString& key) const {
    const Section* s = findSection(section);
    if (!s)
        return std::nullopt;
    for (const Line& l : s->lines)
        if (l.isKey && l.key.compare(key, Qt::CaseInsensitive) == 0)
            return unquote(l.value);
    return std::nullopt;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    return read(section, key).value_or(def);
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    const auto v = read(section, key);
    if (!v)
        return def;
    bool ok = false;
    const QString t = v->trimmed();
    int n = t.toInt(&ok);
    // Hexadecimal is tried after decimal fails: "0x1F" and "$1F" both give 31. Trailing text, as
    // in "12abc", or a number too large for int gives def.
    if (!ok && (t.startsWith(u"0x"_s, Qt::CaseInsensitive) || t.startsWith(u'$')))
        n = t.mid(t.startsWith(u'$') ? 1 : 2).toInt(&ok, 16);
    return ok ? n : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::write(const QString& section, const QString& key, const QString& value) {
    if (m_sections.isEmpty())
        m_sections.append(Section{});
    Section* s = findSection(section);
    if (!s) {
        m_sections.append(Section{section, {}});
        // Taken after the append, which may move the sections in memory.
        s = &m_sections.last();
        m_modified = true;
    }
    for (Line& l : s->lines)
        if (l.isKey && l.key.compare(key, Qt::CaseInsensitive) == 0) {
            // Compared without quotes, so writing abc over "abc" leaves the line, its quotes and
            // the modified flag alone.
            if (unquote(l.value) != value) {
                l.value = value;
                // Null, not just empty: toBytes() would otherwise write the old text and lose the
                // new value.
                l.raw = QString();
                m_modified = true;
            }
            return;
        }
    // New keys go after the section's last key, before trailing blank lines.
    int at = int(s->lines.size());
    // Comments stop the search as keys do: after a key and two blank lines, at goes from 3 to 1.
    while (at > 0 && !s->lines[at - 1].isKey && s->lines[at - 1].raw.trimmed().isEmpty())
        --at;
    s->lines.insert(at, Line{{}, key, value, true});
    m_modified = true;
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    write(section, key, value ? u"1"_s : u"0"_s);
}

void IniFile::eraseSection(const QString& section) {
    for (int i = 0; i < m_sections.size(); ++i)
        if (!m_sections[i].name.isEmpty() &&
            m_sections[i].name.compare(section, Qt::CaseInsensitive) == 0) {
            // The section's comments and blank lines go with it.
            m_sections.removeAt(i);
            m_modified = true;
            return;
        }
}

bool IniFile::hasSection(const QString& section) const {
    return findSection(section) != nullptr;
}

QStringList IniFile::sectionLines(const QString& section) const {
    QStringList out;
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (l.isKey)
                out.append(l.key + u'=' + unquote(l.value));
    return out;
}
