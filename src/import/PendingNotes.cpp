#include "import/PendingNotes.h"

#include "shell/AppPaths.h"
#include "shell/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace PendingNotes {

namespace {

const QString kSuffix = u".note"_s;

// "name=value" lines, UTF-8; a value keeps no line break.
QByteArray text(const Note& n) {
    QByteArray out;
    const auto line = [&out](const char* name, const QString& value) {
        QString v = value;
        v.replace(u'\n', u' ').replace(u'\r', u' ');
        out += QByteArray(name) + '=' + v.toUtf8() + '\n';
    };
    line("kind", n.kind == Note::Kind::Creation ? u"creation"_s : u"key"_s);
    line("pin", n.pin);
    line("phone", n.phone);
    line("employee", n.employeeId);
    line("key", n.keyNumber);
    line("start", n.start);
    line("end", n.end);
    line("name", n.fullName);
    line("file", n.dataFile);
    line("row", QString::number(n.row));
    return out;
}

std::optional<Note> parse(const QByteArray& bytes) {
    Note n;
    bool kind = false;
    for (const QByteArray& raw : bytes.split('\n')) {
        const qsizetype eq = raw.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray name = raw.left(eq);
        const QString value = QString::fromUtf8(raw.mid(eq + 1));
        if (name == "kind") {
            kind = value == u"creation"_s || value == u"key"_s;
            n.kind = value == u"key"_s ? Note::Kind::Key : Note::Kind::Creation;
        } else if (name == "pin") {
            n.pin = value;
        } else if (name == "phone") {
            n.phone = value;
        } else if (name == "employee") {
            n.employeeId = value;
        } else if (name == "key") {
            n.keyNumber = value;
        } else if (name == "start") {
            n.start = value;
        } else if (name == "end") {
            n.end = value;
        } else if (name == "name") {
            n.fullName = value;
        } else if (name == "file") {
            n.dataFile = value;
        } else if (name == "row") {
            n.row = value.toInt();
        }
    }
    const bool complete = n.kind == Note::Kind::Creation
                              ? !n.pin.isEmpty()
                              : !n.employeeId.isEmpty() && !n.keyNumber.isEmpty();
    if (!kind || !complete)
        return std::nullopt;
    return n;
}

} // namespace

QString folder() {
    return AppPaths::executableDir() + u"/kximport-pending"_s;
}

bool write(Note& note, QString* error) {
    if (!QDir().mkpath(folder())) {
        if (error)
            *error = u"папка "_s + QDir::toNativeSeparators(folder()) + u" не создана"_s;
        return false;
    }
    const QString path =
        note.path.isEmpty()
            ? folder() + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces) + kSuffix
            : note.path;
    if (!WholeFile::save(path, text(note), error))
        return false;
    note.path = path;
    return true;
}

void remove(Note& note) {
    if (!note.path.isEmpty())
        QFile::remove(note.path);
    note.path.clear();
}

QList<Note> readAll() {
    QList<Note> notes;
    const QFileInfoList files =
        QDir(folder()).entryInfoList({u"*"_s + kSuffix}, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo& info : files) {
        QFile f(info.filePath());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        if (std::optional<Note> n = parse(f.readAll())) {
            n->path = info.filePath();
            notes.append(*n);
        }
    }
    return notes;
}

} // namespace PendingNotes
