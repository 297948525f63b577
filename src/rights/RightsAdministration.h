#pragma once

#include <QString>

class Workspace;

// The rights administration window's commands over ws.rights (TForm5). They report into
// the window's log box and, for the filling, into the main log pane; the service commands
// open the rights connection on the main connection's channels and drop it at their end.
// Every command catches what reaches it: failures are log lines or error dialogs.
namespace RightsAdministration {

// What a command with nothing to act on says instead of asking.
inline const QString kNoEmployeeMarked = QStringLiteral("Не выбрано ни одного сотрудника");
inline const QString kNoLevelTicked = QStringLiteral("Не выбран ни один уровень доступа");
inline const QString kNoFieldChosen = QStringLiteral("Не выбрано доп. поле");

// "Администрирование по списку таб." (BtnRightsByList): lists the employees of the
// working table's personnel-number column in a new group and shows the window modally.
void fillByTabList(Workspace& ws);

// The window was shown: log box emptied, access levels reloaded, end of validity reset.
void windowShown(Workspace& ws);

// "Получить список УД"
void loadAccessLevels(Workspace& ws);

// The six service commands. Each asks first (Cancel the default), naming the number of
// marked employees, and logs every employee it changed, its count and its failures; a
// Cancel is logged. With no employee marked (or, for "Присвоить УД" and "Удалить
// выбранные УД", no level ticked) a message says so and nothing is asked or cleared.
void assignLevels(Workspace& ws);         // "Присвоить УД"
void removeSelectedLevels(Workspace& ws); // "Удалить выбранные УД"
void removeAllLevels(Workspace& ws);      // "Удалить все УД"
void blockEmployees(Workspace& ws);       // "Заблокировать"
void unblockEmployees(Workspace& ws);     // "Разблокировать"
void removeEmployees(Workspace& ws);      // "Удалить выбранных"

// "Изменить доп. поле": the value box into the additional field chosen in the main
// window's "Доп. поле с датой увольнения", straight into the database; without a field
// chosen or an employee marked, a message instead.
void changeAdditionalField(Workspace& ws);

// Writes the window's log lines still waiting for the day's log file (every command of the
// window ends with this); a file that cannot be written is reported.
void saveWindowLog(Workspace& ws);

// "Остановить процесс": the running pass stops before its next entry.
void stop(Workspace& ws);

// Sets commands.rightsByList and the rights connection's configuration source.
void install(Workspace& ws);

} // namespace RightsAdministration
