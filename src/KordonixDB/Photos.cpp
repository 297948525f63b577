#include "KordonixDB/Photos.h"

#include "KordonixDB/Dialect.h"
#include "KordonixDB/Statement.h"
#include "KordonixDB/Utilities.h"
#include "KordonixDB/WriteResult.h"
#include "shell/Clock.h"
#include "shell/CodePage.h"

#include <QFile>
#include <QFileInfo>
#include <functional>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace KordonixDB {

namespace {

// Update or insert of one slot; `image` is asked for the bytes only after the slot was
// found writable, and may refuse (nullopt) to end with false.
WriteResult<bool> writeImage(Connection& c, const QString& employeeId, int photoNumber,
                             bool replace, const std::function<std::optional<QByteArray>()>& image,
                             QStringList* slotRows) {
    return attempt(c, "writeImage", false, [&]() -> bool {
        const QString id = newUnbracedId();
        const QString now = Clock::stampText();
        Statement st(c);
        bool occupied = false;
        if (slotRows) {
            occupied = !slotRows->isEmpty();
        } else {
            st.sql(u"SELECT EmployeeID, PhotoNumber FROM EmployeePhoto WHERE EmployeeID = "
                   ":EmployeeID AND PhotoNumber = :PhotoNumber"_s)
                .guid(u"EmployeeID"_s, employeeId)
                .integer(u"PhotoNumber"_s, photoNumber);
            occupied = st.open() > 0;
        }
        if (occupied && !replace)
            return false;
        const std::optional<QByteArray> bytes = image();
        if (!bytes)
            return false;
        if (occupied && slotRows) {
            // By primary key: the run knows the slot's rows.
            for (const QString& row : std::as_const(*slotRows))
                st.sql(u"UPDATE EmployeePhoto SET Photo = :Photo WHERE _id = :Id"_s)
                    .guid(u"Id"_s, row)
                    .bytes(u"Photo"_s, *bytes)
                    .execute();
            return true;
        }
        if (occupied) {
            st.sql(u"UPDATE EmployeePhoto SET Photo = :Photo WHERE EmployeeID = :EmployeeID "
                   "AND PhotoNumber = :PhotoNumber"_s);
        } else {
            st.sql(
                  u"INSERT INTO EmployeePhoto VALUES (:Id, :EmployeeID, :PhotoNumber, :Photo, :Created, 0)"_s)
                .guid(u"Id"_s, id)
                .text(u"Created"_s, now);
        }
        st.guid(u"EmployeeID"_s, employeeId)
            .integer(u"PhotoNumber"_s, photoNumber)
            .bytes(u"Photo"_s, *bytes);
        st.execute();
        if (!occupied && slotRows)
            slotRows->append(bracedId(id));
        return true;
    });
}

// Only regular files (no devices, pipes or folders), and never more than one byte past
// the limit is read.
std::optional<QByteArray> readPhotoFile(const QString& path) {
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.isSequential())
        return std::nullopt;
    // The extra byte tells a file of exactly 3000000 bytes, which is accepted, from a larger one,
    // which yields 3000001 bytes here and is refused, without relying on the size reported
    // earlier.
    QByteArray bytes = f.read(kMaxPhotoBytes + 1);
    if (bytes.size() > kMaxPhotoBytes || f.error() != QFileDevice::NoError)
        return std::nullopt;
    if (bytes.isNull())
        bytes = QByteArray(""); // an empty file is an empty image, not NULL
    return bytes;
}

} // namespace

WriteResult<bool> SavePhotoFromFile(Connection& c, const QString& employeeId, int photoNumber,
                                    const QString& path, const QString& suffix, bool replace,
                                    QStringList* slotRows) {
    if (!c.isOpen() || employeeId.isEmpty())
        return false;
    QString file = path.trimmed();
    const QString tail = suffix.trimmed();
    if (!QFileInfo(file).isFile()) {
        if (tail.isEmpty() || !QFileInfo(file + tail).isFile())
            return false;
        file += tail;
    }
    return writeImage(
        c, employeeId, photoNumber, replace, [&file] { return readPhotoFile(file); }, slotRows);
}

WriteResult<bool> SavePhotoFromStream(Connection& c, const QString& employeeId, int photoNumber,
                                      bool replace, const QByteArray& image,
                                      QStringList* slotRows) {
    if (!c.isOpen() || employeeId.isEmpty())
        return false;
    if (image.size() < kMinPhotoStreamBytes || image.size() > kMaxPhotoBytes)
        return false;
    return writeImage(
        c, employeeId, photoNumber, replace, [&image] { return std::optional<QByteArray>(image); },
        slotRows);
}

WriteResult<bool> SavePhotoBase64(Connection& c, const QString& employeeId, int photoNumber,
                                  bool replace, const QString& text, QStringList* slotRows) {
    return SavePhotoFromStream(c, employeeId, photoNumber, replace,
                               Base64ToBytes(CodePage::encode(text)), slotRows);
}

QByteArray LoadPhotoStream(Connection& c, const QString& employeeId, int photoNumber) {
    if (!c.isOpen() || employeeId.isEmpty())
        return {};
    Statement st(c);
    st.sql(u"SELECT EmployeeID, PhotoNumber, Photo FROM EmployeePhoto WHERE Photo IS NOT NULL "
           "AND EmployeeID = :EmployeeID AND PhotoNumber = :PhotoNumber"_s)
        .guid(u"EmployeeID"_s, employeeId)
        .integer(u"PhotoNumber"_s, photoNumber);
    if (st.open() == 0)
        return {};
    return st.bytesAt(0, u"Photo"_s);
}

} // namespace KordonixDB
