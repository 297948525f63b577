// Replays the committed fuzz corpora (and the regression inputs found by fuzzing) through
// the same entries as the fuzz targets, and checks each input's outcome class: which ones
// read into a table of what size and which ones the reader refuses with its error.
#include "FuzzTargets.h"
#include "support/CorpusOutcomes.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace {

using Target = ReadOutcome (*)(const std::uint8_t*, std::size_t);

std::string outcome(Target target, const QByteArray& bytes) {
    return target(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                  std::size_t(bytes.size()))
        .text();
}

// Every input against the manifest fuzz/readers/outcomes/FOLDER.txt; the inputs written by
// hand also against what they were made to show.
void replay(const QString& folder, Target target,
            const std::map<std::string, std::string>& madeToShow) {
    const QString dir = QStringLiteral(KX_CORPUS_DIR) + u"/corpus/"_s + folder;
    checkCorpusOutcomes(dir, QStringLiteral(KX_CORPUS_DIR) + u"/outcomes/"_s + folder + u".txt"_s,
                        [target](const QByteArray& bytes) { return outcome(target, bytes); });
    for (const auto& [name, expected] : madeToShow) {
        QFile f(dir + u'/' + QString::fromStdString(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(outcome(target, f.readAll()), expected) << name;
    }
}

TEST(CorpusReplay, Csv) {
    replay(u"csv"_s, readCsv,
           {{"bom.csv", "table 1x3"}, // a quoted line break inside the row
            {"cp1251.csv", "table 1x2"},
            {"oneline.csv", "table 1x3"}, // '|' found in a single line
            {"quoted.csv", "table 2x2"},  // quoted delimiters, a vertical tab
            {"semicolon.csv", "table 2x3"},
            {"utf16.csv", "table 1x2"}});
}
TEST(CorpusReplay, Xml) {
    replay(u"xml"_s, readXml,
           {{"cp1251.xml", "table 1x2"},
            {"entities.xml", "table 1x3"},  // the external entity is not fetched
            {"records.xml", "table 3x4"}}); // the comment takes a row
}
TEST(CorpusReplay, Xlsx) {
    replay(u"xlsx"_s, readXlsx,
           {{"regression-handler-error-in-sax.xlsx", "error"},
            {"values_inline.xlsx", "table 3x4"},
            {"values_sst.xlsx", "table 4x4"}});
}
// The plain scanner against the full parser: the target itself stops on a difference.
TEST(CorpusReplay, PlainXml) {
    const QDir dir(QStringLiteral(KX_CORPUS_DIR "/corpus/plainxml"));
    const QStringList files = dir.entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_EQ(fuzzPlainXml(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                               std::size_t(bytes.size())),
                  0)
            << name.toStdString();
    }
}

} // namespace
