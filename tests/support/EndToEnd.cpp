#include "support/EndToEnd.h"

#include "database/Sandbox.h"
#include "shell/IniFile.h"
#include "support/Windows1251.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {
// Program files are named with their suffix on Windows.
#ifdef Q_OS_WIN
const QString kExecutableSuffix = u".exe"_s;
#else
const QString kExecutableSuffix;
#endif
} // namespace

struct EndToEnd::Impl {
    // Owns the folder: deleting Impl removes it with all it holds.
    QTemporaryDir dir;
    QList<std::pair<QString, QString>> environment;
};

EndToEnd::EndToEnd(const QString& name) : d(new Impl) {
    static int counter = 0;
    // The process id separates test programs running at once, and the counter separates objects
    // within one of them. The name must be set before executable() is used below.
    m_name = name.isEmpty()
                 ? u"kximport-e2e-%1-%2"_s.arg(QCoreApplication::applicationPid()).arg(++counter)
                 : name;
    QFile::copy(builtExecutable(), executable());
    QFile::setPermissions(executable(), QFile::permissions(builtExecutable()));
}

EndToEnd::~EndToEnd() {
    delete d;
}

QString EndToEnd::builtExecutable(const QString& name) {
    // KX_E2E_BIN_DIR runs the programs of another build (a differential run).
    const QString other = qEnvironmentVariable("KX_E2E_BIN_DIR");
    return QDir(other.isEmpty() ? QString::fromUtf8(KX_BIN_DIR) : other)
        .filePath(name + kExecutableSuffix);
}

QString EndToEnd::folder() const {
    return d->dir.path();
}
QString EndToEnd::executable() const {
    return path(m_name + kExecutableSuffix);
}
QString EndToEnd::path(const QString& name) const {
    return QDir(folder()).filePath(name);
}

void EndToEnd::writeFile(const QString& name, const QByteArray& bytes) const {
    QFile f(path(name));
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// A file that is missing or cannot be opened gives the same empty bytes as an empty file.
QByteArray EndToEnd::readFile(const QString& name) const {
    QFile f(path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void EndToEnd::writeSettings(const QString& ini) const {
    QString text = ini;
    // Existing CRLF pairs are first reduced to LF; otherwise they would turn into CR CR LF.
    text.replace(u"\r\n"_s, u"\n"_s).replace(u"\n"_s, u"\r\n"_s);
    writeFile(u"DoziVuvaviRevav.ini"_s, Windows1251::encode(text));
}

bool EndToEnd::writeStaffImport(const QString& db, int rows, int first) const {
    QByteArray csv = "\xEF\xBB\xBF\xD0\xA4\xD0\xB0\xD0\xBC\xD0\xB8\xD0\xBB\xD0\xB8\xD1\x8F;Tab\r\n";
    for (int i = first; i < first + rows; ++i)
        csv += "Worker" + QByteArray::number(i) + ";" + QByteArray::number(100000 + i) + "\r\n";
    writeFile(u"staff.csv"_s, csv);
    if (!KordonixDB::Sandbox::writeSettings(folder(), db))
        return false;
    const QString file = path(u"DoziVuvaviRevav.ini"_s);
    IniFile ini = IniFile::load(file);
    ini.write(u"settings"_s, u"FilePath"_s, path(u"staff.csv"_s));
    ini.write(u"settings"_s, u"HeadrLine"_s, u"1"_s);
    ini.write(u"ComboInd"_s, u"0"_s, u"1"_s); // Фамилия
    ini.write(u"ComboInd"_s, u"1"_s, u"9"_s); // Табельный номер
    return ini.save(file);
}

void EndToEnd::setEnvironment(const QString& name, const QString& value) {
    d->environment.append({name, value});
}

QByteArray EndToEnd::settingsBytes() const {
    return readFile(u"DoziVuvaviRevav.ini"_s);
}

EndToEnd::Result EndToEnd::run(const QStringList& arguments, int timeoutMs) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No display: the program must pick the offscreen platform by itself. Windows always
    // has a desktop; there the test's own platform is kept (offscreen under Wine).
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
#ifndef Q_OS_WIN
    env.remove(u"QT_QPA_PLATFORM"_s);
#endif
    // Applied after the removals, so a test can bring a removed variable back; for a repeated name
    // the last value wins.
    for (const auto& [name, value] : d->environment)
        env.insert(name, value);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder());
    QElapsedTimer t;
    t.start();
    p.start(executable(), arguments);
    Result r;
    r.finished = p.waitForFinished(timeoutMs);
    r.elapsedMs = t.elapsed();
    if (!r.finished) {
        // The second wait lets the killed process end before its exit status and error output are
        // read.
        p.kill();
        p.waitForFinished(2000);
    }
    // The exit code has meaning only after a normal exit, so a crash or kill is reported as -1.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.stdErr = p.readAllStandardError();
    return r;
}

// Returns without waiting for the program to end. The process has no parent object, so the caller
// must delete it.
QProcess* EndToEnd::start(const QStringList& arguments, bool offscreen) const {
    auto* p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    if (offscreen)
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
#ifndef Q_OS_WIN
    else
        env.remove(u"QT_QPA_PLATFORM"_s);
#endif
    p->setProcessEnvironment(env);
    p->setWorkingDirectory(folder());
    p->start(executable(), arguments);
    p->waitForStarted(5000);
    return p;
}

// The date is taken at each call, so after midnight this names the next day's file.
QString EndToEnd::logFileName() const {
    return QDate::currentDate().toString(u"dd_MM_yyyy"_s) + u"_Log.txt"_s;
}

QStringList EndToEnd::logLines() const {
    QString text = Windows1251::decode(readFile(logFileName()));
    // Dropping the final line break avoids an empty last entry: "a\r\nb\r\n" gives "a" and "b".
    if (text.endsWith(u"\r\n"_s))
        text.chop(2);
    // Splitting an empty text would give one empty line, so a missing or empty log returns an
    // empty list instead.
    if (text.isEmpty())
        return {};
    return text.split(u"\r\n"_s);
}
