// "Администрирование по списку таб.", showing the window, "Получить список УД" and the
// wiring of the rights commands.
#include "KordonixDB/Employees.h"
#include "KordonixDB/References.h"
#include "rights/RightsAdministration.h"
#include "shell/AppPaths.h"
#include "shell/Clock.h"
#include "shell/IniFile.h"
#include "source/ColumnMapping.h"
#include "workspace/LongLoop.h"
#include "workspace/Workspace.h"

using namespace Qt::Literals::StringLiterals;

namespace RightsAdministration {

namespace {

// A filling that ends before its rows: one line, the log saved, unattended runs close.
void endEarly(Workspace& ws, const QString& line, const QString& dt) {
    ws.log.add(line);
    ws.saveLog(dt);
    if (ws.state.AutoMode)
        ws.closeMainWindow();
}

struct Listing {
    int added = 0;
    int stoppedAt = -1; // the row a stop left unread; -1 when every row was read
};

// The employees of the personnel-number column, each at most once, into `group`.
Listing listRows(Workspace& ws, int column, int group) {
    RightsList& rights = ws.rights;
    int added = 0;
    LongLoop loop(ws, LongLoop::Order::StopThenProgress);
    loop.setMaximum(ws.table.rowCount() - 1);
    const LongLoop::Stopped stopped = loop.forEachRow([&](int r) {
        try {
            KordonixDB::TUserData found;
            const QString id = KordonixDB::FindEmployeeByTableNumber(
                ws.db, ws.table.cell(column, r).trimmed(), true, &found);
            if (id.isEmpty() || rights.isListed(id))
                return;
            rights.addListed(id);
            RightsEntry e;
            e.group = group;
            e.lastName = found.LASTNAME;
            e.firstName = found.FIRSTNAME;
            e.patronymic = found.MIDDLENAME;
            e.tabNumber = found.TabNumber;
            e.id = id;
            rights.addEntry(std::move(e));
            ++added;
        } catch (const std::exception&) {
            ws.log.add(u"!! Критическая ошибка на шаге: "_s + QString::number(r));
        }
    });
    return {added, stopped.value_or(-1)};
}

} // namespace

void fillByTabList(Workspace& ws) {
    // Rows pump events: a second long command meanwhile is ignored.
    const RunScope scope(ws);
    if (!scope.entered())
        return;
    if (!ws.state.AutoMode)
        ws.log.add(OperationLog::StartLine());
    const QString dt = OperationLog::DateTag();
    if (!ws.db.isOpen())
        return endEarly(ws, u"БД не подключена"_s, dt);
    if (ws.table.rowCount() < 2 || ws.table.columnCount() < 1)
        return endEarly(ws, u"Таблица для импорта не загруженна"_s, dt);

    ws.candidates.AdvStringClear();
    ws.state.StopRequested = false;
    ws.rights.clearListed();
    const ColumnResolution columns = ColumnMapping::resolve(
        ws.table, ws.catalogue, ws.state.AddFieldIndex, ws.state.PhotoContentIndex);
    const int column = columns.column(FieldCatalogue::TabNumber);
    if (column < 0) {
        ws.log.add(u"Не выбрано поле с табельным"_s);
        return;
    }

    const int group = ws.rights.addGroup(RightsList::kGroupHeader);
    const Listing listing = listRows(ws, column, group);
    ws.progress().setValue(0);
    if (listing.added > 0) {
        windowShown(ws);
        // A stopped filling lists only the rows before the stop: the window says so.
        if (listing.stoppedAt >= 0)
            ws.rights.log(u"Список неполный: загрузка остановлена на строке %1 из %2"_s.arg(
                QString::number(listing.stoppedAt), QString::number(ws.table.rowCount() - 1)));
        ws.window().showRightsWindow();
        saveWindowLog(ws);
    }

    ws.saveLog(dt);
    ws.log.add(u"Лог сохранен в файл "_s + OperationLog::LogFilePath(dt));
    ws.log.add(u"Импорт завершен"_s);
}

void windowShown(Workspace& ws) {
    ws.rights.clearLog();
    loadAccessLevels(ws);
    ws.rights.resetEndDate(Clock::now());
}

void loadAccessLevels(Workspace& ws) {
    ws.rights.clearLevels();
    KordonixDB::TListAccessLevelData levels;
    try {
        if (KordonixDB::LoadAccessLevelList(ws.db, levels) > 0 && !levels.isEmpty())
            ws.rights.setLevels(levels);
    } catch (const KordonixDB::DatabaseError&) {
        // No list to choose from: the window opens without levels.
    }
}

void stop(Workspace& ws) {
    ws.state.StopRequested = true;
}

void install(Workspace& ws) {
    ws.commands.rightsByList = [&ws] { fillByTabList(ws); };
    // Read again at every command, so that namespaces and CaFile need no restart.
    ws.rights.configSource = [] {
        return ServiceConfig::load(IniFile::load(AppPaths::settingsFile()));
    };
}

} // namespace RightsAdministration
