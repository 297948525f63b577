/*
 * Runs safeFileName over pairs of raw and expected names. Path separators, characters Windows
 * forbids and control characters each become one "_", so the length stays the same. Empty,
 * dot-only and reserved device names get a "_" in front.
 */
#include "shell/SafeFileName.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(SafeFileName, NamesStayInsideTheFolder) {
    struct Case {
        QString in, out;
    };
    // A device name is recognised before the extension, in either case and with trailing spaces:
    // "nul   .jpg" is changed, "Console.jpg" is not.
    const Case cases[] = {
        {u"Петров Иван .jpg"_s, u"Петров Иван .jpg"_s},
        {u"../../etc/passwd.jpg"_s, u".._.._etc_passwd.jpg"_s},
        {u"..\\..\\Windows\\x.jpg"_s, u".._.._Windows_x.jpg"_s},
        {u"C:\\x.jpg"_s, u"C__x.jpg"_s},
        {u"a<b>c:d\"e|f?g*h.jpg"_s, u"a_b_c_d_e_f_g_h.jpg"_s},
        {u"tab\there\nnew.jpg"_s, u"tab_here_new.jpg"_s},
        {u".."_s, u"_.."_s},
        {u"."_s, u"_."_s},
        {QString(), u"_"_s},
        {u"CON.jpg"_s, u"_CON.jpg"_s},
        {u"nul   .jpg"_s, u"_nul   .jpg"_s},
        {u"COM1.html"_s, u"_COM1.html"_s},
        {u"COM0.html"_s, u"COM0.html"_s},
        {u"Console.jpg"_s, u"Console.jpg"_s},
        {u"05.03.2024.html"_s, u"05.03.2024.html"_s},
        {u"3/5/24.html"_s, u"3_5_24.html"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(safeFileName(c.in), c.out) << c.in.toStdString();
}
