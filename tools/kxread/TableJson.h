#pragma once

#include <cstdio>

class WorkingTable;

// Writes a table as one JSON object: rows, cols, cells (row by row) and pictures.
void writeTableJson(const WorkingTable& table, std::FILE* out);
