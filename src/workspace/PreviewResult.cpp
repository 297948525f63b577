#include "workspace/PreviewResult.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

QString PreviewResult::stopLine(std::optional<int> stoppedBefore) {
    return stoppedBefore ? u"Проверка без записи остановлена перед строкой "_s +
                               QString::number(*stoppedBefore)
                         : QString();
}

QList<PreviewResult::Count> PreviewResult::counts() const {
    QList<Count> out;
    for (const PreviewRow& r : rows) {
        // Outcomes A, B, A give A 2, B 1.
        auto it = std::find_if(out.begin(), out.end(),
                               [&r](const Count& c) { return c.outcome == r.outcome; });
        if (it == out.end())
            out.append(Count{r.outcome, 1});
        else
            ++it->rows;
    }
    return out;
}

QList<int> PreviewResult::rowsWith(const QString& outcome) const {
    QList<int> out;
    for (int i = 0; i < rows.size(); ++i)
        if (outcome.isEmpty() || rows[i].outcome == outcome)
            out.append(i);
    return out;
}
