#include "commands/MappingHeaders.h"

#include "shell/OperationLog.h"
#include "source/ColumnHeaders.h"
#include "source/ColumnMapping.h"
#include "workspace/Workspace.h"

using namespace Qt::Literals::StringLiterals;

namespace MappingHeaders {

namespace {

void suggest(Workspace& ws) {
    const QMap<int, int> s = ColumnHeaders::suggest(ws.table, ws.options.HeadrLine, ws.catalogue);
    // With nothing recognised mappingSuggested stays false, so apply logs no suggestion and
    // confirmSuggestion has no effect.
    if (s.isEmpty())
        return;
    const QStringList headers = ColumnHeaders::headerRow(ws.table, ws.options.HeadrLine);
    for (auto it = s.cbegin(); it != s.cend(); ++it) {
        ws.table.setCell(it.key(), 0, ws.catalogue.text(it.value()));
        ws.mappingMarks.insert(
            it.key(), {true, u"Предложено по заголовку «"_s + headers.value(it.key()) + u"»"_s});
    }
    ws.mappingSuggested = true;
}

// Fields that say who a row is: without them every row would be a new employee.
bool identifies(int entry, bool baseStation) {
    switch (entry) {
    case FieldCatalogue::TabNumber:
    case FieldCatalogue::LastName:
    case FieldCatalogue::FirstName:
    case FieldCatalogue::FullName:
        return true;
    case FieldCatalogue::Phone:
        return baseStation;
    default:
        return false;
    }
}

// Fields stored for columns the file does not have. Such a field is left "Не задано"; an
// unattended run refuses the file when it identifies the employee. False when it did.
bool checkMissingColumns(Workspace& ws, const NameValueList& mapping, int columns,
                         const QString& dt) {
    if (columns == 0)
        return true; // nothing read: the import's own rules for an empty table apply
    const QList<ColumnMapping::MissingColumn> missing =
        ColumnMapping::beyondColumns(mapping, columns, ws.catalogue);
    bool refused = false;
    for (const ColumnMapping::MissingColumn& m : missing) {
        const QString head = u"Поле «"_s + ws.catalogue.text(m.entry) +
                             u"» сопоставлено колонке "_s + QString::number(m.column + 1) +
                             u", а в файле колонок "_s + QString::number(columns);
        const bool refuse = ws.state.AutoMode && identifies(m.entry, ws.state.LvkMode);
        ws.log.add(head + (refuse ? u": автоматический импорт не выполнен"_s
                                  : u": поле не задано и не переносится"_s));
        refused = refused || refuse;
    }
    if (!refused)
        return true;
    ws.log.add(OperationLog::RunSeparator);
    ws.state.CriticalEnd = true;
    ws.saveLog(dt);
    ws.closeMainWindow();
    return false;
}

} // namespace

bool apply(Workspace& ws, const QString& dt) {
    AppState& st = ws.state;
    ws.mappingMarks.clear();
    ws.mappingSuggested = false;
    const ColumnHeaders::Followed f =
        ColumnHeaders::follow(ws.table, ws.options.HeadrLine, st.ComboInd, st.ComboHeaders);
    // The table may be wider than the file (a CSV keeps the wider count): the file's own
    // columns are those holding a cell, the mapping row still empty.
    const int fileColumns = ws.table.usedColumnCount();
    if (!checkMissingColumns(ws, f.changed ? f.ComboInd : st.ComboInd, fileColumns, dt))
        return false;
    if (!f.changed) {
        ColumnMapping::restore(ws.table, ws.catalogue, st.ComboInd,
                               ColumnMapping::BeyondCatalogue::NotSet);
        // A suggestion is the operator's to confirm: never one in an unattended run.
        if (!st.AutoMode && !ColumnHeaders::mapsAnyColumn(st.ComboInd, ws.table.columnCount())) {
            suggest(ws);
            if (ws.mappingSuggested)
                ws.log.add(u"Сопоставление колонок предложено по заголовкам файла: оно "
                           u"сохранится после выбора в строке сопоставления или запуска "
                           u"импорта"_s);
        }
        return true;
    }

    const QStringList lines = ColumnHeaders::logLines(f, ws.catalogue);
    for (const QString& line : lines)
        ws.log.add(line);
    if (st.AutoMode && !f.missing.isEmpty()) {
        ws.log.add(ColumnHeaders::refusalLine(f));
        ws.log.add(OperationLog::RunSeparator);
        st.CriticalEnd = true;
        ws.saveLog(dt);
        ws.closeMainWindow();
        return false;
    }
    ColumnMapping::restore(ws.table, ws.catalogue, f.ComboInd,
                           ColumnMapping::BeyondCatalogue::NotSet);
    if (!f.missing.isEmpty()) {
        // The file's columns that no stored header matched: where a renamed header stands.
        const QString notFound = lines.mid(1 + f.moved.size()).join(u'\n');
        const QStringList headers = ColumnHeaders::headerRow(ws.table, ws.options.HeadrLine);
        for (int c = 0; c < headers.size(); ++c)
            if (!headers[c].isEmpty() && !f.ComboInd.hasName(QString::number(c)))
                ws.mappingMarks.insert(c, {false, notFound});
    }
    if (!st.AutoMode) {
        // The new places are the operator's mapping now: a rebuild restores them, and
        // closing stores them.
        st.ComboInd = f.ComboInd;
        st.ComboHeaders = f.ComboHeaders;
        st.MappingChanged = true;
    }
    return true;
}

void confirmSuggestion(Workspace& ws) {
    if (!ws.mappingSuggested)
        return;
    ws.mappingSuggested = false;
    // erase returns the next iterator, so the loop advances once either way; marks with the flag
    // false stay.
    for (auto it = ws.mappingMarks.begin(); it != ws.mappingMarks.end();)
        it = it->suggested ? ws.mappingMarks.erase(it) : std::next(it);
    ws.state.MappingChanged = true;
    ColumnMapping::keep(ws.table, ws.catalogue, ws.state.ComboInd);
}

void afterCatalogueRebuild(Workspace& ws) {
    if (!ws.mappingSuggested)
        return;
    ws.mappingMarks.clear();
    // Reset first, because suggest leaves the flag untouched when it finds nothing.
    ws.mappingSuggested = false;
    suggest(ws);
}

void learn(Workspace& ws) {
    AppState& st = ws.state;
    if (!st.ComboHeaders.isEmpty())
        return;
    NameValueList headers = ColumnHeaders::headersOf(ws.table, ws.options.HeadrLine, st.ComboInd);
    if (headers.isEmpty())
        return;
    st.ComboHeaders = std::move(headers);
    st.ComboHeadersLearned = true;
}

} // namespace MappingHeaders
