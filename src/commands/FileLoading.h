#pragma once

class Workspace;

// "Открыть файл" and the sheet choice: a data file into the working table, the mapping
// row on top, the stored mapping restored.
namespace FileLoading {

inline constexpr const char16_t* kFilter = u"Файлы Xls,Xlsx,Csv,Xml|*.xls;*.xlsx;*.csv;*.xml";

// "Открыть файл" (RzBitBtn1). Cancel in the dialog does nothing. A file that fails to read
// leaves the table, its mapping and the open workbook as they were and shows the reader's
// message (an unattended run logs it and ends).
void openFile(Workspace& ws);
// The sheet selector's choice (0-based position): reloads that sheet with a fresh mapping row;
// a sheet that fails to read leaves the table as it was ("Ошибка иморта таблицы").
void chooseSheet(Workspace& ws, int position);

} // namespace FileLoading
