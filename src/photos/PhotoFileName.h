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
// the safe form of safeFileName; empty when the format is unknown or nothing stands before ".jpg".
QString build(const QString& format, const Person& person);

} // namespace PhotoFileName
