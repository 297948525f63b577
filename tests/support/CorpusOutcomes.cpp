/*
 * Runs outcomeOf on each file of the folder and gathers the results by file name, then either
 * writes them out as the new manifest or compares them with the existing one in both directions.
 * The fatal assertions return from this function only, so the calling test goes on after it.
 */
#include "support/CorpusOutcomes.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <map>

void checkCorpusOutcomes(const QString& folder, const QString& manifest,
                         const std::function<std::string(const QByteArray&)>& outcomeOf) {
    const QDir dir(folder);
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    // Without this a wrong or empty folder could pass with nothing replayed.
    ASSERT_FALSE(files.isEmpty()) << folder.toStdString();
    std::map<std::string, std::string> actual;
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        actual[name.toStdString()] = outcomeOf(f.readAll());
    }
    if (qEnvironmentVariableIsSet("KX_WRITE_OUTCOMES")) {
        QFile out(manifest);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << manifest.toStdString();
        // The map is sorted by name, so rewriting an unchanged corpus keeps the order of lines.
        for (const auto& [name, outcome] : actual)
            out.write(QByteArray::fromStdString(name + '\t' + outcome + '\n'));
        return;
    }
    QFile in(manifest);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << manifest.toStdString();
    std::map<std::string, std::string> expected;
    for (const QByteArray& line : in.readAll().split('\n')) {
        // Only the first tab separates, so an outcome may contain tabs. The empty piece after the
        // last line break has no tab and is skipped.
        const qsizetype tab = line.indexOf('\t');
        if (tab > 0)
            expected[line.left(tab).toStdString()] = line.mid(tab + 1).toStdString();
    }
    for (const auto& [name, outcome] : actual) {
        const auto it = expected.find(name);
        if (it == expected.end())
            ADD_FAILURE() << name << " gives \"" << outcome << "\" and has no line in "
                          << manifest.toStdString() << " (KX_WRITE_OUTCOMES=1 records it)";
        else
            EXPECT_EQ(it->second, outcome) << name;
    }
    // Catches lines left behind by inputs that were removed or renamed.
    for (const auto& [name, outcome] : expected)
        EXPECT_TRUE(actual.count(name)) << name << " is in the manifest but not in the corpus";
}
