#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// An INI file in the 8-bit code page: "[section]" lines, then "key=value" lines.
// Section and key names compare case-insensitively; values are trimmed and a pair of
// enclosing double quotes is dropped on reading, as the platform's INI routines do.
// Lines the program does not touch (comments, other keys) are kept in place.
class IniFile {
public:
    IniFile() = default;
    static IniFile fromBytes(const QByteArray& bytes);
    QByteArray toBytes() const;

    // Reads the file; a missing file gives an empty IniFile.
    static IniFile load(const QString& path);
    // Writes through a temporary file renamed over the target; on failure the old file
    // is untouched and `error` says why. Where the folder takes no new file but the file
    // itself is writable, it is written in place instead (not atomic).
    bool save(const QString& path, QString* error = nullptr) const;

    std::optional<QString> read(const QString& section, const QString& key) const;
    QString readString(const QString& section, const QString& key, const QString& def) const;
    // Integer rule of the platform: a missing key or a value that is not an integer gives def.
    int readInteger(const QString& section, const QString& key, int def) const;
    bool readBool(const QString& section, const QString& key, bool def) const;

    void write(const QString& section, const QString& key, const QString& value);
    void writeBool(const QString& section, const QString& key, bool value);
    void eraseSection(const QString& section);
    bool hasSection(const QString& section) const;
    // True once a write or erase changed the content read.
    bool isModified() const { return m_modified; }
    // "key=value" lines of a section, in file order.
    QStringList sectionLines(const QString& section) const;

private:
    struct Line {
        QString raw; // verbatim text: comments, blank lines, key lines not rewritten
        QString key; // set for key lines
        QString value;
        bool isKey = false;
    };
    struct Section {
        QString name; // empty for lines before the first header
        QList<Line> lines;
    };
    Section* findSection(const QString& name);
    const Section* findSection(const QString& name) const;

    QList<Section> m_sections;
    bool m_modified = false;
};
