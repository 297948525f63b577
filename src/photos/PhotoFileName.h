#pragma once

#include <QString>

// File names of exported photos, by the "Формат сохранения фото" values "0".."5".
namespace PhotoFileName {

// What a name can be built from; texts as the database gives them.
struct Person {
    QString id; // braced or not
    QString lastName;
    QString firstName;
    QString secondName;
    QString tabNumber;
    QString key1; // only read by the "Ключ 1" format
};

// Whether the format names files by the employee's key 1 (the caller then reads it).
bool usesKey1(const QString& format);

// The file name for `format` ("ФИО" "0" .. "ФИО [Таб.]" "5"), trimmed of blanks and in
// the safe form; empty when the format is unknown or nothing stands before ".jpg".
QString build(const QString& format, const Person& person);

// `name` with every path separator, character not allowed in a file name on any
// platform (: * ? " < > |) and control character replaced by "_", so that a name built
// from database texts always stays inside the chosen folder.
QString safe(const QString& name);

// The id without one enclosing pair of braces.
QString unbracedId(const QString& id);

} // namespace PhotoFileName
