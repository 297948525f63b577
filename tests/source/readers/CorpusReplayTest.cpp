// Replays the committed fuzz corpora (and the regression inputs found by fuzzing) through
// the same entries as the fuzz targets, in the normal build.
#include "FuzzTargets.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

void replay(const QString& folder, int (*target)(const std::uint8_t*, std::size_t)) {
    const QDir dir(QStringLiteral(KX_CORPUS_DIR) + u'/' + folder);
    const QStringList files = dir.entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty()) << folder.toStdString();
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(target(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                         std::size_t(bytes.size())),
                  0);
    }
}

TEST(CorpusReplay, Csv) {
    replay(u"csv"_s, fuzzCsv);
}
TEST(CorpusReplay, Xml) {
    replay(u"xml"_s, fuzzXml);
}
TEST(CorpusReplay, Xlsx) {
    replay(u"xlsx"_s, fuzzXlsx);
}
TEST(CorpusReplay, PlainXml) {
    replay(u"plainxml"_s, fuzzPlainXml);
}

} // namespace
