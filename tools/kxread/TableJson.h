#pragma once

#include <QStringList>
#include <cstdio>

class WorkingTable;

// Writes a table as one JSON object: rows, cols, cells (row by row) and pictures.
void writeTableJson(const WorkingTable& table, std::FILE* out);
// Writes a list of texts as one JSON array.
void writeStringArrayJson(const QStringList& texts, std::FILE* out);
