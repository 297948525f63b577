#pragma once

#include "ports/Ports.h"
#include "service/ServiceConnection.h"
#include "shell/OperationLog.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

// What a pass needs from its caller: where it logs, how it lets events run, and the
// settings fields and configuration of the moment it starts.
struct CandidatePassContext {
    LogPane& log;
    EventPump& pump;
    ServiceSettings settings;
    ServiceConfig mainConfig; // used when the list has no configSource
};

// One row of the candidate list. A row without any of the three names has no mark.
struct TCandidateRow {
    bool hasMark = false;
    bool marked = false;
    QString date, lastName, firstName, patronymic, tabNumber, group, id, status;
};

// The candidate list window's state without widgets: the list, "Всего записей", the
// status field, the progress and the window's own connection. Owned by the Workspace and
// shared by every caller that collects candidates; the window is a view that follows
// the signals. Single-threaded; the passes pump events, so the list may be read (and its
// marks changed) while a pass runs.
class CandidateList : public QObject {
    Q_OBJECT
public:
    static inline const QString kBlock = QStringLiteral("Заблок.");
    static inline const QString kUnblock = QStringLiteral("Разблок.");
    static constexpr int kBatch = 1500;
    enum Column {
        MarkColumn,
        DateColumn,
        LastNameColumn,
        FirstNameColumn,
        PatronymicColumn,
        TabNumberColumn,
        GroupColumn,
        IdColumn,
        StatusColumn,
        ColumnCount
    };
    static QString headerText(int column); // empty for the mark column

    explicit CandidateList(TransportFactory factory = curlTransportFactory(),
                           QObject* parent = nullptr);

    const QList<TCandidateRow>& rows() const { return m_rows; }
    const QString& total() const { return m_total; }           // "Всего записей"
    const QString& statusText() const { return m_statusText; } // right of the delete button
    int progressValue() const { return m_progressValue; }
    int progressMaximum() const { return m_progressMaximum; }
    bool passRunning() const { return m_running; }
    // Marked rows each pass will act on: every marked row for the delete pass, marked rows
    // whose status is kBlock (or kUnblock) for the block pass.
    int markedCount() const;
    int markedWithStatus(const QString& status) const;

    // The candidate connection: opened by each pass, dropped at its end and when the
    // window closes.
    ServiceConnection connection;
    // Namespaces and CaFile for the candidate connection, read when a pass opens it;
    // when empty, the main connection's configuration is used.
    std::function<ServiceConfig()> configSource;

    void AdvStringClear();
    void AddCandidateRow(const QString& date, const QString& lastName, const QString& firstName,
                         const QString& patronymic, const QString& tabNumber, const QString& group,
                         const QString& id, const QString& status);
    void setTotal(int count); // thousands grouping of the current locale
    void selectAll();
    void clearSelection();
    // The operator's click on a mark; ignored for rows without one.
    void setMarked(int row, bool marked);
    // Stable ascending sort by "Дата" read as a date (and time): texts that are no date
    // first, in text order.
    void sortByDate();

    // The window was shown: status cleared, progress 0 of 0.
    void windowShown();
    // The window was closed: the candidate connection is dropped (at the end of the pass
    // when one is running, so that the pass keeps a valid connection).
    void windowClosed();

    // The two passes. They log into ctx.log, pump ctx.pump and, when they complete, empty
    // the list and emit closeRequested(). A failure (ServiceError) is not caught: the pass
    // stops, rows and marks stay, no totals are logged, the window stays open and the
    // connection stays until the window closes. A pass started while one runs does nothing.
    void deletePass(const CandidatePassContext& ctx);
    void blockPass(const CandidatePassContext& ctx);

Q_SIGNALS:
    void rowsReset();
    void rowsAppended(int first, int last);
    void marksChanged(int first, int last);
    void fieldsChanged(); // total or status text
    void progressChanged(int value, int maximum);
    void passRunningChanged(bool running);
    void closeRequested();

private:
    class PassScope;
    void open(const CandidatePassContext& ctx);
    void setProgress(int value, int maximum);
    void finish(const CandidatePassContext& ctx, const QStringList& totals);

    QList<TCandidateRow> m_rows;
    QString m_total;
    QString m_statusText;
    int m_progressValue = 0;
    int m_progressMaximum = 0;
    bool m_running = false;
    bool m_dropAfterPass = false;
};
