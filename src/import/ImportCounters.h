#pragma once

// The six counters of a run, in the order of the summary.
struct ImportCounters {
    int created = 0; // "Перенесенно новых записей: "
    int synchronised = 0; // "Синхронизированно существующих записей: "
    int photos = 0;     // "Перенесенно фото: "
    int candidates = 0; // "Сотрудников для удаления\блокировки\разблокировки: "
    int vehiclesCreated = 0; // "Создано машин: "
    int vehiclesLinked = 0;  // "Назначено машин сотрудникам: "
};
