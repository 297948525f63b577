/*
 * Builds a new SQLite database from two built-in lists of SQL statements and can point the
 * program's settings at it. The create function runs the schema list, a version row and, on
 * request, the sample list in one transaction on a connection of its own, and deletes the file if
 * a step fails. The settings side works from the file path alone: connectionString turns it into
 * provider text, which writeSettings protects and stores, without checking that the database
 * exists.
 */
#include "database/Sandbox.h"

#include "shell/AppPaths.h"
#include "shell/IniFile.h"
#include "shell/Secrets.h"
#include "shell/Settings.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace KordonixDB::Sandbox {

namespace {

// Numbers the connection names that create makes. Qt keeps SQL connections in a process-wide
// registry by name, and adding a name again replaces the earlier connection.
QAtomicInt g_serial;

// Column order is the ACS's; names of columns filled only by position are this
// sandbox's own.
const char16_t* const kSchema[] = {
    uR"(CREATE TABLE EMPLOYEE (
        _id TEXT PRIMARY KEY, LastName TEXT, FirstName TEXT, SecondName TEXT, Comment TEXT,
        PinCode TEXT, ResidentialAddress TEXT, RegistrationAddress TEXT, EmployeeGroupID TEXT,
        TableNumber TEXT, EmployeePositionID TEXT, IsRemoved INTEGER NOT NULL DEFAULT 0,
        IsLocked INTEGER NOT NULL DEFAULT 0, IsAccessLevelsInherited INTEGER NOT NULL DEFAULT 0,
        IsWorkSchedulesInherited INTEGER NOT NULL DEFAULT 0))",
    uR"(CREATE INDEX EMPLOYEE_TableNumber ON EMPLOYEE (TableNumber))",
    uR"(CREATE INDEX EMPLOYEE_Group ON EMPLOYEE (EmployeeGroupID))",
    uR"(CREATE TABLE EmployeeGroup (
        _id TEXT PRIMARY KEY, ParentID TEXT, Name TEXT, Description TEXT, CreationDateTime TEXT,
        ModificationDateTime TEXT, IsRemoved INTEGER NOT NULL DEFAULT 0,
        IsAccessLevelsInherited INTEGER, IsWorkSchedulesInherited INTEGER,
        IsWorkZonesInherited INTEGER, IsVehiclesInherited INTEGER, IntId INTEGER,
        ParentIntID INTEGER, ExternalCode TEXT))",
    uR"(CREATE TABLE EmployeePosition (
        _id TEXT PRIMARY KEY, Name TEXT, Comment TEXT, IsRemoved INTEGER NOT NULL DEFAULT 0,
        PositionCode TEXT))",
    uR"(CREATE TABLE WorkSchedules (_Id TEXT PRIMARY KEY, name TEXT, Comment TEXT))",
    uR"(CREATE TABLE AcsAccessLevel (
        _id TEXT PRIMARY KEY, Name TEXT, Description TEXT, IsRemoved INTEGER NOT NULL DEFAULT 0))",
    uR"(CREATE TABLE EmployeeWorkSchedule (_id TEXT PRIMARY KEY, EmployeeId TEXT, WorkScheduleId TEXT))",
    uR"(CREATE TABLE EmployeeAcsAccessLevel (
        _id TEXT PRIMARY KEY, EmployeeId TEXT, AcsAccessLevelId TEXT, ExpirationDateTime TEXT))",
    uR"(CREATE TABLE EmployeeGroupAcsAccessLevel (
        _id TEXT PRIMARY KEY, EmployeeGroupID TEXT, AcsAccessLevelId TEXT))",
    uR"(CREATE TABLE EmployeeGroupWorkSchedule (
        _id TEXT PRIMARY KEY, EmployeeGroupID TEXT, WorkScheduleId TEXT))",
    uR"(CREATE TABLE EmployeeGroupWorkZone (_id TEXT PRIMARY KEY, EmployeeGroupID TEXT, WorkZoneId TEXT))",
    uR"(CREATE TABLE AcsKeys (
        KeyNumber TEXT PRIMARY KEY, Comment TEXT, StartDate TEXT, EndDate TEXT, KeyCode TEXT,
        KeyFormat INTEGER, KeyPin TEXT, IsLost INTEGER, LostDateTime TEXT, IssueDateTime TEXT,
        ReturnDateTime TEXT, ExternalCode TEXT, VisitorId TEXT, Attributes TEXT, Name TEXT,
        Description TEXT))",
    uR"(CREATE TABLE AcsKey2EmployeeAssignment (
        _id TEXT PRIMARY KEY, EmployeeId TEXT, AcsKeyId TEXT, AssignmentModificationDateTime TEXT,
        AssignmentModificationType INTEGER NOT NULL DEFAULT 0, IndexNumberOfAssignedKey INTEGER))",
    uR"(CREATE INDEX AcsKey2EmployeeAssignment_Key ON AcsKey2EmployeeAssignment (AcsKeyId))",
    uR"(CREATE INDEX AcsKey2EmployeeAssignment_Employee ON AcsKey2EmployeeAssignment (EmployeeId))",
    uR"(CREATE TABLE EmployeePhoto (
        _id TEXT PRIMARY KEY, EmployeeID TEXT, PhotoNumber INTEGER, Photo BLOB,
        CreationDateTime TEXT, PhotoState INTEGER))",
    uR"(CREATE INDEX EmployeePhoto_Employee ON EmployeePhoto (EmployeeID, PhotoNumber))",
    uR"(CREATE TABLE PhotoContent (_id TEXT PRIMARY KEY, PhotoNumber INTEGER, Name TEXT, PhotoOrder INTEGER))",
    uR"(CREATE TABLE PhoneNumbers (
        _id TEXT PRIMARY KEY, EmployeeId TEXT, NumberType INTEGER, Description TEXT,
        CountryCode TEXT, Ordinal TEXT, Number TEXT, CityCode TEXT))",
    uR"(CREATE INDEX PhoneNumbers_Employee ON PhoneNumbers (EmployeeId, Number))",
    uR"(CREATE TABLE EmailAddresses (
        _id TEXT PRIMARY KEY, EmployeeId TEXT, AddressType INTEGER, Description TEXT, Email TEXT,
        Ordinal TEXT))",
    uR"(CREATE INDEX EmailAddresses_Employee ON EmailAddresses (EmployeeId, Email))",
    uR"(CREATE TABLE Vehicle (
        _id TEXT PRIMARY KEY, Name TEXT, Brand TEXT, Color TEXT, RegistrationNumber TEXT,
        Comment TEXT, GroupID TEXT, IsRemoved INTEGER NOT NULL DEFAULT 0,
        Islocked INTEGER NOT NULL DEFAULT 0, VehicleTypeID TEXT))",
    uR"(CREATE INDEX Vehicle_RegistrationNumber ON Vehicle (RegistrationNumber))",
    uR"(CREATE INDEX Vehicle_Name ON Vehicle (Name))",
    uR"(CREATE TABLE Employee2Vehicles (
        EmployeeID TEXT, VehicleID TEXT, StartDateTime TEXT, EndDateTime TEXT))",
    uR"(CREATE INDEX Employee2Vehicles_Employee ON Employee2Vehicles (EmployeeID, VehicleID))",
    uR"(CREATE TABLE AdditionalFields (_id TEXT PRIMARY KEY, Name TEXT, FieldType INTEGER))",
    uR"(CREATE TABLE AdditionalFieldStringValues (
        _id TEXT PRIMARY KEY, FieldId TEXT, EmployeeId TEXT, Value TEXT))",
    uR"(CREATE INDEX AdditionalFieldStringValues_Employee ON AdditionalFieldStringValues (EmployeeId, FieldId))",
    uR"(CREATE TABLE AdditionalFieldIntegerValues (
        _id TEXT PRIMARY KEY, FieldId TEXT, EmployeeId TEXT, Value INTEGER))",
    uR"(CREATE INDEX AdditionalFieldIntegerValues_Employee ON AdditionalFieldIntegerValues (EmployeeId, FieldId))",
    uR"(CREATE TABLE AdditionalFieldDateTimeValues (
        _id TEXT PRIMARY KEY, FieldId TEXT, EmployeeId TEXT, Value TEXT))",
    uR"(CREATE INDEX AdditionalFieldDateTimeValues_Employee ON AdditionalFieldDateTimeValues (EmployeeId, FieldId))",
    uR"(CREATE TABLE variables (name TEXT, value TEXT))",
    uR"(CREATE TABLE log (DateTime TEXT, EmployeeID TEXT))",
};

// Fixed ids make the sample data easy to refer to in tests and by hand.
const char16_t* const kSample[] = {
    uR"(INSERT INTO EmployeeGroup VALUES
        ('10000000-0000-0000-0000-000000000001', NULL, 'Головной офис', NULL, '2024-01-01 00:00:00',
         '2024-01-01 00:00:00', 0, 0, 0, 0, 0, NULL, NULL, NULL),
        ('10000000-0000-0000-0000-000000000002', NULL, 'Филиал', NULL, '2024-01-01 00:00:00',
         '2024-01-01 00:00:00', 0, 0, 0, 0, 0, NULL, NULL, NULL),
        ('10000000-0000-0000-0000-000000000011', '10000000-0000-0000-0000-000000000001',
         'Бухгалтерия', NULL, '2024-01-01 00:00:00', '2024-01-01 00:00:00', 0, 1, 1, 1, 0, NULL, NULL, NULL),
        ('10000000-0000-0000-0000-000000000012', '10000000-0000-0000-0000-000000000001',
         'Отдел кадров', NULL, '2024-01-01 00:00:00', '2024-01-01 00:00:00', 0, 1, 1, 1, 0, NULL, NULL, NULL),
        ('10000000-0000-0000-0000-000000000111', '10000000-0000-0000-0000-000000000011',
         'Расчётная группа', NULL, '2024-01-01 00:00:00', '2024-01-01 00:00:00', 0, 1, 1, 1, 0, NULL, NULL, NULL),
        ('10000000-0000-0000-0000-000000000021', '10000000-0000-0000-0000-000000000002',
         'Склад', NULL, '2024-01-01 00:00:00', '2024-01-01 00:00:00', 0, 1, 1, 1, 0, NULL, NULL, NULL))",
    uR"(INSERT INTO PhotoContent VALUES
        ('20000000-0000-0000-0000-000000000001', 1, 'Фото сотрудника', 1),
        ('20000000-0000-0000-0000-000000000002', 2, 'Фото документа', 2))",
    uR"(INSERT INTO AdditionalFields VALUES
        ('30000000-0000-0000-0000-000000000001', 'Дата увольнения', 0),
        ('30000000-0000-0000-0000-000000000002', 'Примечание', 0),
        ('30000000-0000-0000-0000-000000000003', 'Разряд', 1),
        ('30000000-0000-0000-0000-000000000004', 'Дата приёма', 3))",
    uR"(INSERT INTO EmployeePosition VALUES
        ('40000000-0000-0000-0000-000000000001', 'Бухгалтер', '', 0, NULL),
        ('40000000-0000-0000-0000-000000000002', 'Кладовщик', '', 0, NULL))",
    uR"(INSERT INTO WorkSchedules VALUES
        ('50000000-0000-0000-0000-000000000001', 'Пятидневка', ''),
        ('50000000-0000-0000-0000-000000000002', 'Сменный', ''))",
    uR"(INSERT INTO AcsAccessLevel VALUES
        ('60000000-0000-0000-0000-000000000001', 'Полный доступ', NULL, 0),
        ('60000000-0000-0000-0000-000000000002', 'Офис', NULL, 0),
        ('60000000-0000-0000-0000-000000000003', 'Склад', NULL, 0))",
};

// Runs the statements in order, without the one at end, and stops at the first failure. It opens
// no transaction, so undoing what already ran is up to the caller. An array element holds a single
// statement because Qt's SQLite driver refuses several in one exec.
bool runAll(QSqlDatabase& db, const char16_t* const* begin, const char16_t* const* end,
            QString* error) {
    QSqlQuery q(db);
    for (auto it = begin; it != end; ++it) {
        if (!q.exec(QString::fromUtf16(*it))) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

} // namespace

// The order is fixed: WAL mode, begin, schema, version row, sample rows, commit. Once ok turns
// false the later steps are skipped, so the first error text is kept.
bool create(const QString& file, bool sample, QString* error) {
    // SQLite would open an existing file without complaint, and the cleanup at the end deletes the
    // file on failure, so an existing database has to be turned away before anything touches it.
    if (QFileInfo::exists(file)) {
        if (error)
            *error = u"файл уже существует: "_s + file;
        return false;
    }
    // The value before the addition is returned, so the first call gets kx-sandbox-create-0 and
    // the next kx-sandbox-create-1.
    const QString name = u"kx-sandbox-create-%1"_s.arg(g_serial.fetchAndAddRelaxed(1));
    bool ok = false;
    {
        // The inner block ends the life of the database handle and its queries before
        // removeDatabase, which needs the connection to be out of use.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(file);
        if (!db.open()) {
            if (error)
                *error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            ok = q.exec(u"PRAGMA journal_mode=WAL"_s) && q.next() &&
                 q.value(0).toString().compare(u"wal"_s, Qt::CaseInsensitive) == 0;
            q.finish();
            if (!ok && error)
                *error = u"не удалось включить WAL"_s;
            // The assignment inside the condition makes the result of transaction the new ok. The
            // error pointer is tested last, so a null one changes the reporting but not the
            // outcome. The commit below has the same form.
            if (ok && !(ok = db.transaction()) && error)
                *error = db.lastError().text();
            ok = ok && runAll(db, std::begin(kSchema), std::end(kSchema), error);
            if (ok) {
                QSqlQuery v(db);
                // Needs the variables table, so it follows the schema. It shares the transaction,
                // so the tables are not committed without their version row.
                v.prepare(u"INSERT INTO variables (name, value) VALUES ('version', :v)"_s);
                v.bindValue(u":v"_s, QString::fromUtf16(kVersion));
                ok = v.exec();
                if (!ok && error)
                    *error = v.lastError().text();
            }
            // The sample inserts name no columns, so their values must match the column count and
            // order in kSchema. EmployeeGroup, for example, has 14 columns and its sample rows
            // give 14 values, the last three NULL; a column added there needs a value in those
            // rows too, or SQLite rejects the insert.
            if (ok && sample)
                ok = runAll(db, std::begin(kSample), std::end(kSample), error);
            if (ok && !(ok = db.commit()) && error)
                *error = db.lastError().text();
            // This is also reached when WAL or the transaction could not be started; there is then
            // nothing to undo, and the result is ignored.
            if (!ok)
                db.rollback();
            // Closing the last connection lets SQLite copy the write-ahead log back into the main
            // file.
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    // A leftover file would make the next attempt stop at the exists check. That check found no
    // file at the start, so an older database is not what gets removed.
    if (!ok)
        QFile::remove(file);
    return ok;
}

// The path is made absolute because a relative one would depend on the working directory of the
// process that reads the setting.
QString connectionString(const QString& file) {
    QString path = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    // A semicolon would end the Data Source value early, so a path with one, or with a quote, is
    // wrapped in double quotes and its own double quotes are doubled. For example, /tmp/a;b.db
    // becomes "/tmp/a;b.db" and /tmp/a"b.db becomes "/tmp/a""b.db".
    if (path.contains(u';') || path.contains(u'"') || path.contains(u'\''))
        path = u"\""_s + path.replace(u"\""_s, u"\"\""_s) + u"\""_s;
    return u"Provider=SQLite;Data Source="_s + path;
}

// Loads the present settings, sets one value in memory and saves the result. A failure to protect
// the string returns before the save, so the file on disk stays as it was.
bool writeSettings(const QString& dir, const QString& file, QString* error) {
    const QString path = AppPaths::settingsFileIn(dir);
    IniFile ini = IniFile::load(path);
    QString protectError;
    const QString stored = Secrets::protect(connectionString(file), &protectError);
    // The connection string starts with fixed text and is not empty itself, so an empty result can
    // stand for failure.
    if (stored.isEmpty()) {
        if (error)
            *error = protectError;
        return false;
    }
    ini.write(Settings::kSection, u"ConectionStringKX"_s, stored);
    return ini.save(path, error);
}

} // namespace KordonixDB::Sandbox
