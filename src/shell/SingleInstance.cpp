#include "shell/SingleInstance.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

// Local socket names must be short and portable.
QString serverName(const QString& name) {
    return u"kximport-"_s +
           QString::fromLatin1(
               QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

} // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent), m_name(name), m_block(name) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::nameForExecutable(const QString& executablePath) {
    return QFileInfo(executablePath).fileName();
}

bool SingleInstance::anotherInstanceRuns() {
#ifndef Q_OS_WIN
    // On Unix a segment outlives a crashed owner. Attaching and detaching removes it
    // when nobody else is attached; a live first instance stays attached.
    {
        QSharedMemory stale(m_name);
        if (stale.attach())
            stale.detach();
    }
#endif
    if (m_block.create(kBlockSize, QSharedMemory::ReadWrite)) {
        listen();
        return false;
    }
    if (m_block.error() != QSharedMemory::AlreadyExists) {
        listen();
        return false; // cannot create: run as first instance
    }

    quint32 handle = 0;
    if (m_block.attach(QSharedMemory::ReadOnly)) {
        m_block.lock();
        std::memcpy(&handle, m_block.constData(), sizeof handle);
        m_block.unlock();
        m_block.detach();
    }
    if (raiseFirst(handle))
        return true;
    listen();
    return false;
}

bool SingleInstance::raiseFirst(quint32 handle) {
#ifdef Q_OS_WIN
    // The block lives exactly as long as its owner: the handle is trustworthy.
    if (handle) {
        HWND w = reinterpret_cast<HWND>(quintptr(handle));
        ShowWindow(w, SW_RESTORE);
        SetForegroundWindow(w);
    }
    return true;
#else
    Q_UNUSED(handle);
    // A block without a listening owner was left by a crashed instance (or its owner is
    // still starting: give it a moment). Then this start runs as the first instance.
    for (int waited = 0; waited <= kOwnerStartMs; waited += 100) {
        QLocalSocket s;
        s.connectToServer(serverName(m_name));
        if (s.waitForConnected(500)) {
            s.write("raise\n");
            s.waitForBytesWritten(1000);
            s.disconnectFromServer();
            return true;
        }
        QThread::msleep(100);
    }
    return false;
#endif
}

void SingleInstance::listen() {
    // Listening starts as soon as this instance knows it is the first, so that a start in
    // the next moments finds it answering.
    const QString sn = serverName(m_name);
    QLocalServer::removeServer(sn);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(sn))
        return;
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_server->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            if (m_raise)
                m_raise();
        }
    });
}

void SingleInstance::becomeFirst(quint32 windowHandle, std::function<void()> raiseWindow) {
    m_raise = std::move(raiseWindow);
    if (m_block.isAttached() && m_block.lock()) {
        std::memset(m_block.data(), 0, kBlockSize);
        std::memcpy(m_block.data(), &windowHandle, sizeof windowHandle);
        m_block.unlock();
    }
}
