/*
 * Checks what connecting does to the field catalogue and the option selectors. Some entries exist
 * only in the database, so the lists are built once without it and again by the connect command. A
 * choice made on screen is carried over a rebuild by its value; where there is none, or its entry
 * is gone, the stored setting decides. The tests set stored values or selectors, rebuild or
 * connect, and read back what is selected.
 */
#include "commands/CommandWiring.h"
#include "commands/OptionListsRebuild.h"
#include "shell/AppPaths.h"
#include "support/SandboxDatabase.h"
#include "support/ScriptedPorts.h"
#include "workspace/Workspace.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A workspace with scripted ports, the main commands and lists built without a database. The
// connection string is only filled in here; each test connects when it needs to.
struct Rebuild : ::testing::TestWithParam<SandboxDriver> {
    SandboxDatabase sandbox{GetParam()};
    ScriptedPorts ports;
    Workspace ws;

    void SetUp() override {
        ws.setPorts(&ports.pump, &ports.progress, &ports.dialogs, &ports.window);
        installMainCommands(ws);
        rebuildOptionLists(ws);
        ws.options.ConectionStringKX = sandbox.connectionString();
    }
};

} // namespace

TEST_P(Rebuild, ConnectingAddsPhotoContentsTextFieldsAndRootGroups) {
    // Maps table columns 0 and 1 to catalogue positions 35 and 36. Before connecting there are 34
    // entries, positions 0 to 33, so both point past the end and the cells stay empty.
    ws.state.ComboInd.add(u"0"_s, u"35"_s); // "Фото документа", known only once connected
    ws.state.ComboInd.add(u"1"_s, u"36"_s);
    ws.state.stored.FieldTermination = u"{30000000-0000-0000-0000-000000000001}"_s;
    ws.state.stored.ParentGr = u"{10000000-0000-0000-0000-000000000002}"_s;
    rebuildOptionLists(ws);
    EXPECT_EQ(ws.catalogue.count(), 34);
    EXPECT_TRUE(ws.table.cell(0, 0).isEmpty()) << "beyond the catalogue: unmapped until a rebuild";

    ws.commands.connectDatabase();
    ASSERT_TRUE(ws.state.DatabaseConnected);
    // The database part follows the fixed entries from position 34 on: photo contents first, then
    // text fields. That makes 35 Фото документа and 36 Дата увольнения, the two positions mapped
    // above.
    EXPECT_EQ(ws.catalogue.entries().mid(34),
              (QStringList{u"Фото сотрудника"_s, u"Фото документа"_s, u"Дата увольнения"_s,
                           u"Примечание"_s}));
    EXPECT_EQ(ws.state.PhotoContentIndex.valueOr(u"35"_s), u"2"_s);
    // Braces and case are levelled out, so only the id itself is compared.
    EXPECT_EQ(ws.state.AddFieldIndex.valueOr(u"36"_s).toUpper().remove(u'{').remove(u'}'),
              u"30000000-0000-0000-0000-000000000001"_s);
    EXPECT_EQ(ws.table.columnCount(), 37);
    EXPECT_EQ(ws.table.cell(0, 0), u"Фото документа"_s);
    EXPECT_EQ(ws.table.cell(1, 0), u"Дата увольнения"_s);

    // Text additional fields only, in the dismissal-date selector; the stored one selected.
    ASSERT_EQ(ws.options.FieldTermination.entries.size(), 2);
    EXPECT_EQ(ws.options.FieldTermination.text(), u"Дата увольнения"_s);
    QStringList roots;
    for (const SelectorEntry& e : ws.options.ParentGr.entries)
        roots.append(e.text);
    // The two fixed choices come first. The order of the root groups after them is left open, so
    // they are only looked up.
    EXPECT_EQ(roots.mid(0, 2), (QStringList{u"-- Не назначенна --"_s, u"-- Создать новую --"_s}));
    EXPECT_EQ(roots.size(), 4);
    EXPECT_TRUE(roots.contains(u"Головной офис"_s) && roots.contains(u"Филиал"_s));
}

// Adding 1 to the name skips its first character in the test suffix.
INSTANTIATE_TEST_SUITE_P(Drivers, Rebuild,
                         ::testing::Values(SandboxDriver::Sqlite, SandboxDriver::Odbc),
                         [](const auto& info) { return std::string(driverName(info.param) + 1); });

TEST_P(Rebuild, CreateNewRootChoiceSurvivesTheRebuildAfterConnecting) {
    ws.state.stored.ParentGr = u"1"_s;
    rebuildOptionLists(ws); // window creation
    EXPECT_EQ(ws.options.ParentGr.text(), u"-- Создать новую --"_s);
    // The stored value is used up once it has been applied. The rebuild on connecting finds
    // nothing stored, so the choice must survive through the selector itself.
    EXPECT_TRUE(ws.state.stored.ParentGr.isEmpty());
    ws.commands.connectDatabase();
    ASSERT_TRUE(ws.state.DatabaseConnected);
    EXPECT_EQ(ws.options.ParentGr.text(), u"-- Создать новую --"_s);
    EXPECT_TRUE(ws.state.stored.ParentGr.isEmpty());
}

TEST_P(Rebuild, TheOperatorsChoicesSurviveAReconnect) {
    // Stored values that differ from the later choices on screen; if the rebuild went back to
    // them, key1Format and ParentGr would show it.
    ws.state.stored.key1Format = u"0"_s;
    ws.state.stored.ParentGr = u"0"_s;
    ws.commands.connectDatabase();
    ASSERT_TRUE(ws.state.DatabaseConnected);
    // Chosen on screen since the last rebuild; the stored values say otherwise.
    ws.options.key1Format.selectValue(u"1"_s);
    ws.options.key2Format.selectValue(u"2"_s);
    ws.options.DateFormat.selectValue(u"3"_s);
    ws.options.ConditionalFotoRules.selectValue(u"5"_s);
    ws.options.SaveFotoFormat.selectValue(u"4"_s);
    ws.options.ParentGr.selectValue(u"{10000000-0000-0000-0000-000000000002}"_s);
    ASSERT_EQ(ws.options.FieldTermination.entries.size(), 2);
    ws.options.FieldTermination.current = 1;
    // The value is remembered, not the index, since a rebuild makes the entries anew.
    const QString field = ws.options.FieldTermination.value();

    ws.commands.connectDatabase();
    ASSERT_TRUE(ws.state.DatabaseConnected);
    EXPECT_EQ(ws.options.key1Format.text(), u"Hex"_s);
    EXPECT_EQ(ws.options.key2Format.text(), u"Bolid"_s);
    EXPECT_EQ(ws.options.DateFormat.text(), u"yyyy-mm-dd"_s);
    EXPECT_EQ(ws.options.ConditionalFotoRules.value(), u"5"_s);
    EXPECT_EQ(ws.options.SaveFotoFormat.value(), u"4"_s);
    EXPECT_EQ(ws.options.ParentGr.value(), u"{10000000-0000-0000-0000-000000000002}"_s);
    EXPECT_EQ(ws.options.FieldTermination.value(), field);

    // A group that is gone after the rebuild: the stored rule applies again.
    ws.options.ParentGr.entries[2].value = u"{GONE}"_s;
    // Entries 0 and 1 are the fixed choices, so 2 is the first real group. Its value was just
    // replaced by one the rebuilt list will not contain, so the choice cannot be found again and
    // the stored group is selected.
    ws.options.ParentGr.current = 2;
    ws.state.stored.ParentGr = u"{10000000-0000-0000-0000-000000000001}"_s;
    ws.commands.connectDatabase();
    EXPECT_EQ(ws.options.ParentGr.value(), u"{10000000-0000-0000-0000-000000000001}"_s);
}

// Ids typed into the settings file by an administrator: without braces, in lower case.
TEST_P(Rebuild, StoredIdsSelectTheirEntriesInAnyForm) {
    ws.commands.connectDatabase();
    ASSERT_TRUE(ws.state.DatabaseConnected);
    const QString group = u"10000000-0000-0000-0000-000000000002"_s;
    const QString field = u"30000000-0000-0000-0000-000000000001"_s;
    // With braces, without them, and with blanks around the id: all must lead to the same entry.
    const QString forms[] = {u"{%1}"_s, u"%1"_s, u"{%1}"_s, u" %1 "_s};
    for (int i = 0; i < 4; ++i) {
        const bool lower = i >= 2;
        const auto form = [&](const QString& id) {
            return forms[i].arg(lower ? id.toLower() : id);
        };
        ws.state.stored.ParentGr = form(group);
        ws.state.stored.FieldTermination = form(field);
        // As at start: nothing chosen on screen yet, the stored values decide.
        ws.options.ParentGr.current = -1;
        ws.options.FieldTermination.current = -1;
        rebuildOptionLists(ws);
        // The selected value is the entry's own braced id, not the text as it was typed in the
        // settings.
        EXPECT_EQ(ws.options.ParentGr.value().toUpper(), u"{"_s + group + u"}"_s)
            << ws.state.stored.ParentGr.toStdString();
        EXPECT_EQ(ws.options.FieldTermination.text(), u"Дата увольнения"_s)
            << ws.state.stored.FieldTermination.toStdString();
    }
}
