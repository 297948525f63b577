#include "windows/WidgetPorts.h"

#include "windows/DataSourceDialog.h"
#include "windows/FileDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProgressBar>
#include <QThread>

using namespace Qt::Literals::StringLiterals;

namespace {
// Message boxes carry the program's name, not the executable's file name (a renamed copy).
const QString kProgramName = QStringLiteral("kximport");
} // namespace

void QtEventPump::processEvents() {
    QCoreApplication::processEvents();
}

int QtEventPump::frameIntervalMs() const {
    static const int interval = [] {
        bool ok = false;
        const int ms = qEnvironmentVariableIntValue("KX_LOOP_FRAME_MS", &ok);
        return ok && ms >= 0 ? ms : 50;
    }();
    return interval;
}

// Blocks the caller for at least `ms` while the GUI stays alive: each turn handles events for up
// to 20 ms, then sleeps 5 ms to spare the processor. Handlers run inside this call, so state may
// have changed on return.
void QtEventPump::wait(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

void ProgressBarPort::setMaximum(int maximum) {
    m_bar->setMaximum(maximum);
}
void ProgressBarPort::setValue(int value) {
    m_bar->setValue(value);
}

QString WidgetDialogs::qtFilter(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out.append(parts[i] + u" ("_s + QString(parts[i + 1]).replace(u';', u' ') + u')');
    return out.isEmpty() ? filter : out.join(u";;"_s);
}

std::optional<QString> WidgetDialogs::chooseFile(const QString& title, const QString& startDir,
                                                 const QString& filter) {
    const QString f = FileDialogs::openFileName(m_parent, title, startDir, qtFilter(filter));
    if (f.isEmpty())
        return std::nullopt;
    return f;
}

std::optional<QStringList> WidgetDialogs::chooseFiles(const QString& title, const QString& startDir,
                                                      const QString& filter) {
    const QStringList f = FileDialogs::openFileNames(m_parent, title, startDir, qtFilter(filter));
    if (f.isEmpty())
        return std::nullopt;
    return f;
}

std::optional<QString> WidgetDialogs::chooseFolder(const QString& title, const QString& startDir) {
    const QString d = FileDialogs::existingDirectory(m_parent, title, startDir);
    if (d.isEmpty())
        return std::nullopt;
    return d;
}

std::optional<QString> WidgetDialogs::chooseSaveFile(const QString& title, const QString& startPath,
                                                     const QString& filter) {
    const QString f = FileDialogs::saveFileName(m_parent, title, startPath, qtFilter(filter));
    if (f.isEmpty())
        return std::nullopt;
    return f;
}

std::optional<QString> WidgetDialogs::editConnectionString(const QString& current) {
    return editDataSource(m_parent, current);
}

bool WidgetDialogs::confirm(const QString& title, const QString& text,
                            DefaultButton defaultButton) {
    // NoButton leaves the choice of default button to QMessageBox.
    const QMessageBox::StandardButton def =
        defaultButton == DefaultButton::No ? QMessageBox::No : QMessageBox::NoButton;
    return QMessageBox::question(m_parent, title, text, QMessageBox::Yes | QMessageBox::No, def) ==
           QMessageBox::Yes;
}

// Cancel is the default, so pressing Return at once does not agree.
bool WidgetDialogs::confirmWarning(const QString& title, const QString& text) {
    return QMessageBox::warning(m_parent, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                                QMessageBox::Cancel) == QMessageBox::Ok;
}

void WidgetDialogs::showError(const QString& text) {
    QMessageBox::critical(m_parent, kProgramName, text);
}

void WidgetDialogs::showInfo(const QString& text) {
    QMessageBox::information(m_parent, kProgramName, text);
}
