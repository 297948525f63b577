/*
 * Joins an employee's names and position into a file name; with all four empty, three blanks and
 * ".jpg" trim to ".jpg", which becomes an empty result.
 */
#include "analyses/DepartmentPhotos.h"

using namespace Qt::Literals::StringLiterals;

namespace DepartmentPhotos {

QString photoName(const KordonixDB::GroupEmployee& e) {
    const QString name =
        (e.lastName + u' ' + e.firstName + u' ' + e.secondName + u' ' + e.positionName + u".jpg"_s)
            .trimmed();
    return name == u".jpg"_s ? QString() : name;
}

} // namespace DepartmentPhotos
