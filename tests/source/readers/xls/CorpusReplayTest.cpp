// Replays the workbook and metafile fuzz corpora (the findings of fuzzing included) through
// the fuzz targets' own entries and checks each input's outcome class.
#include "XlsTargets.h"
#include "support/CorpusOutcomes.h"

#include <QFile>
#include <gtest/gtest.h>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every input against the manifest fuzz/xls/outcomes/MANIFEST.txt; the inputs made by hand
// or by a spreadsheet program also against what they were made to show.
void replay(const QString& folder, const QString& manifest,
            std::string (*target)(const QByteArray&),
            const std::map<std::string, std::string>& madeToShow) {
    checkCorpusOutcomes(folder, QStringLiteral(KX_XLS_FUZZ_DIR "/outcomes/") + manifest + u".txt"_s,
                        target);
    for (const auto& [name, expected] : madeToShow) {
        QFile f(folder + u'/' + QString::fromStdString(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(target(f.readAll()), expected) << name;
    }
}

TEST(CorpusReplay, Workbooks) {
    // Rows x columns as xlrd reads them; a picture's cell widens lo_pictures.xls.
    replay(QStringLiteral(KX_XLS_FUZZ_DIR "/corpus"), u"workbooks"_s, readWorkbook,
           {{"dates1904.xls", "1 sheets, 1x2"},
            {"formats.xls", "1 sheets, 84x2"},
            {"lo_metafiles.xls", "1 sheets, 7x3"},
            {"lo_pictures.xls", "1 sheets, 4x4"},
            {"staff.xls", "3 sheets, 6x5, 4x3"},
            {"xlwt_bitmaps.xls", "1 sheets, 6x3"}, // pictures as records of the sheet
            // Damaged compound files, found by fuzzing: each refused with the reader's error.
            {"found-1599e9fa41ec68c80230491902786bee889f5bcb", "error"},
            {"found-4fb8cfeaaac80a1c829b22a43089ef470bcfe5b8", "error"},
            {"found-5b2a54a6dfbf269b23ff3f61eb4dafcd14180b3e", "error"},
            {"found-65e5764cabe321df58213d80c10033827dd3759e", "error"},
            {"found-83e961fc2a4f1fef531d8b5e3b12fde17eae457b", "error"},
            {"found-85e53271e14006f0265921d02d4d736cdc580b0b", "error"},
            {"found-8a5a01962097526eb3e682c7618b4f265c24001c", "error"},
            {"found-9184d811b17884f92fb5b0936abd02040ea84d78", "error"},
            {"found-b8971faa4bd264642deb0a64580dd602c2fd64bc", "error"},
            {"found-b8df96b4c24581357d182e8e99824fd85c660dd9", "error"},
            {"found-e12d00d2461d61307cc1d420becd20412fa5875c", "error"},
            {"found-f0faae913f02ed0e0519b8d3c7a3e386c26f9233", "error"},
            {"partial-last-sector", "error"}});
}

TEST(CorpusReplay, Metafiles) {
    replay(QStringLiteral(KX_XLS_FUZZ_DIR "/metafile-corpus"), u"metafiles"_s, readMetafile,
           {{"emf", "95x63"},
            {"wmf", "1441x1041"},
            {"wmf-placeable", "80x60"},
            {"wmf-max-record-2g", "refused"},
            {"store-emf", "store, 95x63"},
            {"store-emf-stored", "store, 95x63"},
            {"store-emf-description-unterminated", "store, refused"},
            {"store-wmf", "store, 1441x1041"}});
}

} // namespace
