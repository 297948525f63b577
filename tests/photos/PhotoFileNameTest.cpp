/*
 * Checks the functions that work on names alone: build() makes a file name from a person and a
 * format, safeFileName() replaces characters that could act as a path, and employeeIdFromPath()
 * takes an id back out of a picked file. They need no database or fixture, so the tests are mostly
 * tables of inputs and expected results. An empty result from build() means that there is no name
 * to save under.
 */
#include "photos/PhotoFileName.h"

#include "photos/PhotoImport.h"
#include "shell/SafeFileName.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(PhotoFileName, SixFormats) {
    const PhotoFileName::Person p{u"{ABC-1}"_s,  u"Иванов"_s, u"Иван"_s,
                                  u"Иванович"_s, u"42"_s,     u"3000001"_s};
    // Format 2 drops the braces around the id. A value outside 0 to 5, or an empty one, gives no
    // name instead of a default format.
    const std::pair<QString, QString> cases[] = {
        {u"0"_s, u"Иванов Иван Иванович.jpg"_s},
        {u"1"_s, u"42.jpg"_s},
        {u"2"_s, u"ABC-1.jpg"_s},
        {u"3"_s, u"Иванов Иван.jpg"_s},
        {u"4"_s, u"3000001.jpg"_s},
        {u"5"_s, u"Иванов Иван Иванович [42].jpg"_s},
        {u"6"_s, QString()},
        {QString(), QString()},
    };
    for (const auto& [format, name] : cases)
        EXPECT_EQ(PhotoFileName::build(format, p), name) << format.toStdString();
}

TEST(PhotoFileName, TrimmedAndEmptyBeforeTheExtensionGivesNoName) {
    const PhotoFileName::Person blank{u"ABC"_s, {}, {}, {}, {}, {}};
    for (const QString& format : {u"0"_s, u"1"_s, u"3"_s, u"4"_s})
        EXPECT_EQ(PhotoFileName::build(format, blank), QString()) << format.toStdString();
    // Only the ends are trimmed: a missing second name leaves its blank before ".jpg".
    const PhotoFileName::Person noSecond{{}, u" Петров"_s, u"Пётр"_s, {}, {}, {}};
    EXPECT_EQ(PhotoFileName::build(u"0"_s, noSecond), u"Петров Пётр .jpg"_s);
    // The brackets are text of the format itself, so the name is not empty even for a person
    // without any data.
    EXPECT_EQ(PhotoFileName::build(u"5"_s, blank), u"[].jpg"_s);
    // An id read without braces is written as it is.
    const PhotoFileName::Person unbraced{u"ABC"_s, {}, {}, {}, {}, {}};
    EXPECT_EQ(PhotoFileName::build(u"2"_s, unbraced), u"ABC.jpg"_s);
}

TEST(PhotoFileName, NamesNeverLeaveTheFolder) {
    // Each replaced character gives one underscore, so "C:\a" becomes "C__a". Points, blanks,
    // brackets and braces are kept.
    const std::pair<QString, QString> cases[] = {
        {u"../../etc/passwd"_s, u".._.._etc_passwd"_s},
        {u"..\\..\\Windows\\x"_s, u".._.._Windows_x"_s},
        {u"C:\\a"_s, u"C__a"_s},
        {u"a*b?c\"d<e>f|g"_s, u"a_b_c_d_e_f_g"_s},
        {u"tab\there\nnew"_s, u"tab_here_new"_s},
        {u"[Таб.] {id}"_s, u"[Таб.] {id}"_s},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(safeFileName(in), out) << in.toStdString();
    const PhotoFileName::Person p{{}, u"../.."_s, u"/etc"_s, u"x"_s, u"1/2"_s, {}};
    EXPECT_EQ(PhotoFileName::build(u"0"_s, p), u".._.. _etc x.jpg"_s);
    EXPECT_EQ(PhotoFileName::build(u"1"_s, p), u"1_2.jpg"_s);
}

TEST(PhotoImportId, BaseNameOfThePickedFile) {
    // The name is cut at its last point, looked for only after the last slash. A point in first
    // place does not count, so ".jpg" stays whole, while "..jpg" is cut at its second point and
    // leaves ".".
    const std::pair<QString, QString> cases[] = {
        {u"/photos/7000-1.jpg"_s, u"7000-1"_s},
        {u"/photos/7000-1"_s, u"7000-1"_s}, // no point: the whole name
        {u"/photos/a.b.jpg"_s, u"a.b"_s},
        {u"/ph.otos/name"_s, u"name"_s}, // a point of the folder is not the name's
        {u"relative.jpg"_s, u"relative"_s},
        {u"/photos/.jpg"_s, u".jpg"_s}, // the only point opens the name: no extension
        {u"/photos/..jpg"_s, u"."_s},
    };
    for (const auto& [path, id] : cases)
        EXPECT_EQ(PhotoImport::employeeIdFromPath(path), id) << path.toStdString();
}

} // namespace
