#pragma once

#include "KordonixDB/GroupOverview.h"

#include <QString>

// File names of the department photo export.
namespace DepartmentPhotos {

// LastName, FirstName, SecondName and the position joined by blanks + ".jpg", trimmed at
// both ends only (an employee without a position keeps the blank before ".jpg"); empty
// when nothing stands before ".jpg". Not yet safe as a file name.
QString photoName(const KordonixDB::GroupEmployee& e);

} // namespace DepartmentPhotos
