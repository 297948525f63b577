// What an import does with the mapping's headers: an interactive start confirms a
// suggested mapping, and a run without a critical error gives a mapping stored without
// headers those of its file.
#include "ImportFixture.h"
#include "import/ImportRun.h"

using namespace Qt::Literals::StringLiterals;

namespace {

struct ImportHeaders : ImportFixture {
    // A header row and two employees under the mapping row.
    void headed(const QStringList& mapping) {
        // Table row 1 is the header and not an employee, so two records remain to import.
        ws.options.HeadrLine = 1;
        ws.table.resize(3, 4);
        // Entry r goes to table row r + 1, below the mapping. The spaces around the second title
        // are deliberate: the tests expect it stored without them.
        const QStringList rows[] = {{u"Фамилия"_s, u" Таб. № "_s, u"Стаж"_s},
                                    {u"Иванов"_s, u"101"_s, u"3"_s},
                                    {u"Петров"_s, u"102"_s, u"5"_s}};
        for (int c = 0; c < 3; ++c) {
            ws.table.setCell(c, 0, mapping[c]);
            for (int r = 0; r < 3; ++r)
                ws.table.setCell(c, r + 1, rows[r][c]);
        }
    }
};

} // namespace

TEST_F(ImportHeaders, InteractiveStartConfirmsTheSuggestionAndItsHeadersAreKept) {
    headed({u"Фамилия"_s, u"Табельный номер"_s, u"Не задано"_s});
    ws.mappingSuggested = true;
    // A mark on column 0, as a suggestion leaves it; the run has to clear it together with the
    // flag.
    ws.mappingMarks.insert(0, {true, u"Предложено по заголовку «Фамилия»"_s});
    ImportRun::run(ws);
    EXPECT_TRUE(logged(u"Перенесенно новых записей: 2"_s));
    EXPECT_FALSE(ws.mappingSuggested);
    EXPECT_TRUE(ws.mappingMarks.isEmpty());
    EXPECT_TRUE(ws.state.MappingChanged);
    // The names in ComboInd and ComboHeaders are column numbers as text, so this reads column 1,
    // whose mapping is stored as 9.
    EXPECT_EQ(ws.state.ComboInd.valueOr(u"1"_s), u"9"_s);
    EXPECT_EQ(ws.state.ComboHeaders.valueOr(u"1"_s), u"Таб. №"_s);
    // Column 2 has a title in the file, but a column that maps to nothing must not get a stored
    // header.
    EXPECT_FALSE(ws.state.ComboHeaders.hasName(u"2"_s)) << "unmapped";
}

TEST_F(ImportHeaders, HeadersAreLearnedOnlyAfterARunWithoutCriticalErrors) {
    const struct {
        const char* name;
        bool autoMode;
        bool failingRow;
        QString stored; // ComboHeaders of column 0 before the run
        // Empty means that the run must learn nothing.
        QString learned;
    } cases[] = {
        {"unattended", true, false, {}, u"Фамилия"_s},
        {"interactive", false, false, {}, u"Фамилия"_s},
        {"a failed row", true, true, {}, {}},
        {"headers already stored", true, false, u"Фамилия"_s, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Employees of the previous case would already be known. Without them both rows are
        // inserted again, and the trigger of the failing case has inserts to refuse.
        sandbox.exec(u"DELETE FROM EMPLOYEE"_s);
        // Also drops what the previous case learned and its ComboHeadersLearned flag.
        ws.state = {};
        ws.state.AutoMode = c.autoMode;
        // The same mapping that headed() puts in row 0, stored without headers.
        ws.state.ComboInd.add(u"1"_s, u"9"_s);
        ws.state.ComboInd.add(u"0"_s, u"1"_s);
        if (!c.stored.isEmpty())
            ws.state.ComboHeaders.add(u"0"_s, c.stored);
        headed({u"Фамилия"_s, u"Табельный номер"_s, u"Не задано"_s});
        if (c.failingRow)
            sandbox.exec(u"CREATE TRIGGER refuse BEFORE INSERT ON EMPLOYEE BEGIN SELECT "
                         u"RAISE(ABORT, 'refused'); END"_s);
        ImportRun::run(ws);
        // Dropped right after the run, because the next case has to insert without errors.
        if (c.failingRow)
            sandbox.exec(u"DROP TRIGGER refuse"_s);
        EXPECT_EQ(ws.state.ComboHeadersLearned, !c.learned.isEmpty());
        if (!c.learned.isEmpty()) {
            EXPECT_EQ(ws.state.ComboHeaders.valueOr(u"0"_s), c.learned);
            EXPECT_EQ(ws.state.ComboHeaders.valueOr(u"1"_s), u"Таб. №"_s);
        }
        // Learning headers sets only ComboHeadersLearned, unlike confirming a suggestion, which
        // sets MappingChanged.
        EXPECT_FALSE(ws.state.MappingChanged) << "the stored mapping itself stays";
    }
}
