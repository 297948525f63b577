/*
 * Swaps the workspace's photo commands for recorders, clicks the matching buttons found by object
 * name, and compares the order in which the recorders ran. A button wired to the wrong entry would
 * put its name out of place in that list.
 */
#include "support/MainWindowHarness.h"
#include "windows/TForm1.h"

#include <QPushButton>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// The four photo buttons of "Доп. функции" reach their entries of the command set.
TEST(PhotoButtons, EachButtonRunsItsCommand) {
    MainWindowHarness h;
    Workspace& ws = h.form().workspace();
    const std::pair<QString, std::function<void()> MainCommandSet::*> buttons[] = {
        {u"BtnPhotoExport"_s, &MainCommandSet::exportPhotos},
        {u"BtnPhotoExportListed"_s, &MainCommandSet::exportListedPhotos},
        {u"BtnPhotoImportListed"_s, &MainCommandSet::importListedPhotos},
        {u"BtnPhotoImportById"_s, &MainCommandSet::importPhotosById},
    };
    QStringList ran;
    for (const auto& [name, entry] : buttons) {
        // Checked before it is replaced: the entry must already hold a callable. The recorder
        // copies name, since the loop binding ends with its iteration.
        ASSERT_TRUE(ws.commands.*entry) << name.toStdString();
        ws.commands.*entry = [&ran, name] { ran.append(name); };
    }
    for (const auto& [name, entry] : buttons) {
        auto* button = h.find<QPushButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        EXPECT_TRUE(button->isEnabled()) << name.toStdString();
        button->click();
    }
    EXPECT_EQ(ran, (QStringList{u"BtnPhotoExport"_s, u"BtnPhotoExportListed"_s,
                                u"BtnPhotoImportListed"_s, u"BtnPhotoImportById"_s}));
}
