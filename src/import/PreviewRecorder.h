#pragma once

#include "KordonixDB/WriteRecorder.h"
#include "workspace/PreviewResult.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

struct ImportContext;
struct ImportCounters;

// What a preview run records instead of writing: per source row, the changes the import
// would make (database statements and service operations), the lines it would log and
// its outcome. Row 0 holds what the run's preparation would do.
class PreviewRecorder : public KordonixDB::WriteRecorder {
public:
    // Outcomes, as the preview window and its report name them.
    static inline const QString kCreated = QStringLiteral("Создание");
    static inline const QString kSynchronised = QStringLiteral("Синхронизация");
    static inline const QString kRecognised = QStringLiteral("Распознан");
    static inline const QString kVehicle = QStringLiteral("Машина");
    static inline const QString kGroupMove = QStringLiteral("Перенос группы");
    static inline const QString kFailed = QStringLiteral("Ошибка");
    static inline const QString kNothing = QStringLiteral("Без изменений");

    using Row = PreviewRow;

    // The row the following records belong to.
    void beginRow(int row);
    // The row's outcome from the run's own account of it (the counters before the row),
    // and its personnel number and name from its mapped cells.
    void endRow(const ImportContext& ctx, const ImportCounters& before);
    void recorded(const KordonixDB::RecordedWrite& write) override;
    // A service operation that changes something; returns what stands for its result.
    QString serviceCall(const QString& operation);
    void note(const QString& action);
    void message(const QString& line);
    void inexact(const QString& why);
    // A stop request ended the rows before `nextRow`.
    void stopped(int nextRow) { m_stoppedBefore = nextRow; }
    std::optional<int> stoppedBefore() const { return m_stoppedBefore; }

    const Row& preparation() const { return m_preparation; }
    const QList<Row>& rows() const { return m_rows; }
    QMap<QString, int> counts() const;

    // The outcome the run gives a row; the same words for a preview and a real run.
    static QString outcomeOf(const ImportContext& ctx, const ImportCounters& before);
    // The action a recorded statement stands for; empty when it would change nothing.
    static QString actionOf(const KordonixDB::RecordedWrite& write);

private:
    Row& current() { return m_inRow ? m_rows.last() : m_preparation; }
    Row m_preparation;
    QList<Row> m_rows;
    bool m_inRow = false;
    std::optional<int> m_stoppedBefore;
    bool m_baseStationCreate = false;
};
