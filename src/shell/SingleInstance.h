#pragma once

#include <QObject>
#include <QSharedMemory>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;

// One running instance per executable file name. The first instance holds a 127-byte
// shared block named after the file name, its window handle in the first four bytes,
// and listens for "raise" requests; a later start asks it to raise its window and ends.
// A block left behind by a crashed instance is cleared or, when that is not possible,
// recognised by its silent owner; a block that cannot be created lets the program run
// as first instance.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr int kBlockSize = 127;

    explicit SingleInstance(const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when another instance runs; it has then been asked to raise its window.
    bool anotherInstanceRuns();
    // First instance: stores the window handle; raise requests reach `raiseWindow`.
    void becomeFirst(quint32 windowHandle, std::function<void()> raiseWindow);

    static QString nameForExecutable(const QString& executablePath);

private:
    // Asks the running instance to raise its window; false when nobody answers.
    bool raiseFirst(quint32 handle);
    void listen();
    static constexpr int kOwnerStartMs = 2000;

    QString m_name;
    QSharedMemory m_block;
    std::unique_ptr<QLocalServer> m_server;
    std::function<void()> m_raise;
};
