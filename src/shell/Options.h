#pragma once

#include "shell/Selector.h"

#include <QDateTime>
#include <QString>

// Current values of the main window's option controls. The window binds each control
// two-way to its field; commands read these when they start.
struct Options {
    // "Параметры подключения"
    QString ConectionStringKX; // database connection string (secret)

    // "Параметры импорта"
    Selector key1Format;           // "Формат кода ключа 1"
    Selector key2Format;           // "Формат кода ключа 2"
    Selector DateFormat;           // "Формат даты"
    Selector ConditionalFotoRules; // photo mode "Доп. условия" / "переноса фото"
    Selector ParentGr;             // "Корневая группа"
    QString MaskFileFoto = QStringLiteral("_small.jpg"); // "Маска файла" / "с фото"
    QString TelName = QStringLiteral("Телефон");         // "Описание тел. номера"
    int HeadrLine = 0; // "Исключить строк заголовка таблицы", 0..4
    bool ReasignKey = false;    // "Переназначать существующий ключ"
    bool ReasignFoto = false;   // "Заменять существующее фото"
    bool DeleteEmpAuto = false; // never shown; kept as read
    bool AddAuto = false; // "Разрешить добавлять авто в справочник"
    bool DotCreateEmpErrTab = false; // "Не созд. сотр. при пустом или ошибочном табельном"
    bool SyncEmpPos = false; // "Синхронизировать должность по табельному"
    bool SyncEmpCom = false; // "Синхронизировать коментарий по табельному"
    bool SyncEmpGenData = false; // "Синхронизировать ФИО по табельному"
    bool SyncEmpGroup = false; // "Синхронизировать группу по табельному"
    bool NotShowBlockForm = false; // "Не выводить окно Блокировки\Удаления"
    bool KeyFromApi = false; // "Добавлять ключ по API"
    bool BlockEmp = false;   // radio "блок./разблок." (true) / "удалять" (false)

    // "Анализ базы"
    bool DateFind = true;      // radio "Анализ по граничной дате"
    bool LastFind = false;     // radio "Поиск последней отметки"
    bool PeriodFind = false;   // radio "Анализ по сроку"
    int Period = 30;           // "Нет отметок более чем дней", 1..1000
    QDateTime AnalysisDate;    // "Граничная дата анализа"
    Selector FieldTermination; // "Доп. поле с датой увольнения"

    // "Подключение к серверу KX"
    QString ServerURL = QStringLiteral("127.0.0.1"); // "Адреc сервера KX"
    QString Login = QStringLiteral("admin");         // "Логин"
    QString Pass;                                    // "Пароль" (secret)

    // "Доп. функции"
    Selector SaveFotoFormat; // "Формат сохранения фото"
    int PhotoNumber = 1;     // "Номер фото", 1..5

    // Read-only fields the commands write.
    QString DatabaseVersionText; // Edit1, next to "Подключить БД KX"
    QString ServiceStatusText;   // status field right of "Проверить"
};
