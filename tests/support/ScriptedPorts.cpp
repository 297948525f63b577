#include "support/ScriptedPorts.h"

namespace {
// The next scripted answer; an empty queue answers T{} (cancelled, false).
template <class T> T next(std::deque<T>& q) {
    T v{};
    if (!q.empty()) {
        v = std::move(q.front());
        q.pop_front();
    }
    return v;
}
} // namespace

void ScriptedEventPump::processEvents() {
    ++processed;
    if (onProcess)
        onProcess(processed);
}

void ScriptedEventPump::wait(int ms) {
    waitedMs += ms;
}

std::optional<QString> ScriptedDialogs::chooseFile(const QString& title, const QString& startDir,
                                                   const QString& filter) {
    titles.append(title);
    startDirs.append(startDir);
    filters.append(filter);
    return next(files);
}

std::optional<QStringList>
ScriptedDialogs::chooseFiles(const QString& title, const QString& startDir, const QString& filter) {
    titles.append(title);
    startDirs.append(startDir);
    filters.append(filter);
    return next(fileLists);
}

std::optional<QString> ScriptedDialogs::chooseFolder(const QString& title,
                                                     const QString& startDir) {
    titles.append(title);
    startDirs.append(startDir);
    return next(folders);
}

std::optional<QString> ScriptedDialogs::chooseSaveFile(const QString& title,
                                                       const QString& startPath,
                                                       const QString& filter) {
    titles.append(title);
    startDirs.append(startPath);
    filters.append(filter);
    return next(saveFiles);
}

std::optional<QString> ScriptedDialogs::editConnectionString(const QString& current) {
    connectionSeeds.append(current);
    return next(connectionStrings);
}

bool ScriptedDialogs::confirm(const QString& title, const QString& text,
                              DefaultButton defaultButton) {
    titles.append(title);
    questions.append(text);
    defaultButtons.append(defaultButton);
    return confirmations.empty() ? confirmWhenEmpty : next(confirmations);
}
