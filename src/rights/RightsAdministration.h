#pragma once

class Workspace;

// The rights administration window's commands over ws.rights (TForm5). They report into
// the window's log box and, for the filling, into the main log pane; the service commands
// open the rights connection on the main connection's channels and drop it at their end.
// Every command catches what reaches it: failures are log lines or error dialogs.
namespace RightsAdministration {

// "Администрирование по списку таб." (BtnRightsByList): lists the employees of the
// working table's personnel-number column in a new group and shows the window modally.
void fillByTabList(Workspace& ws);

// The window was shown: log box emptied, access levels reloaded, end of validity reset.
void windowShown(Workspace& ws);

// "Получить список УД"
void loadAccessLevels(Workspace& ws);

// The six service commands. Each asks first (Cancel the default), naming the number of
// marked employees, and logs every employee it changed, its count and its failures.
void assignLevels(Workspace& ws);         // "Присвоить УД"
void removeSelectedLevels(Workspace& ws); // "Удалить выбранные УД"
void removeAllLevels(Workspace& ws);      // "Удалить все УД"
void blockEmployees(Workspace& ws);       // "Заблокировать"
void unblockEmployees(Workspace& ws);     // "Разблокировать"
void removeEmployees(Workspace& ws);      // "Удалить выбранных"

// "Изменить доп. поле": the value box into the additional field chosen in the main
// window's "Доп. поле с датой увольнения", straight into the database.
void changeAdditionalField(Workspace& ws);

// Appends the window's log lines not yet in the day's log file to it (every command of the
// window ends with this); a file that cannot be written is reported.
void saveWindowLog(Workspace& ws);

// "Остановить процесс": the running pass stops before its next entry.
void stop(Workspace& ws);

// Sets commands.rightsByList and the rights connection's configuration source.
void install(Workspace& ws);

} // namespace RightsAdministration
