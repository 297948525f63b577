#pragma once

#include <QByteArray>
#include <QString>

class WorkingTable;

// Reads an XML file into the working table (LoadFromXML): every child node of the root
// element is one row; attributes and leaf elements fill its columns in document order.
// The parse honours the encoding declaration and byte-order mark, loads nothing from
// outside (no network, no external entities or DTD), expands no entities and refuses an
// element with more than 10,000 attributes before parsing (reason on standard error). The
// parse is incremental and frees each record once read, so memory holds the table and one
// record rather than the whole document tree (load() on POSIX systems also reads the file
// in chunks rather than whole). Failure
// raises ReaderError with "XML file not found" or "XMLDOM Parsing error N on line L".
namespace XmlReader {

void load(const QString& path, WorkingTable& table);
void loadBytes(const QByteArray& bytes, WorkingTable& table);

} // namespace XmlReader
