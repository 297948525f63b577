#pragma once

class Workspace;

// "Открыть файл" and the sheet choice: a data file into the working table, the mapping
// row on top, the stored mapping restored.
namespace FileLoading {

inline constexpr const char16_t* kFilter = u"Файлы Xls,Xlsx,Csv,Xml|*.xls;*.xlsx;*.csv;*.xml";

// "Открыть файл" (RzBitBtn1).
void openFile(Workspace& ws);
// The sheet selector's choice (0-based position): reloads that sheet with a fresh mapping row.
void chooseSheet(Workspace& ws, int position);

} // namespace FileLoading
