#include "shell/AppPaths.h"

#include "commands/OptionListsRebuild.h"
#include "shell/CodePage.h"
#include "shell/IniFile.h"
#include "shell/Settings.h"
#include "support/TempFolder.h"
#include "workspace/Workspace.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The current folder, the executable's and the stand-in system folder for one test.
class Folders {
public:
    Folders() {
        QDir(system.path()).mkpath(u"."_s);
        AppPaths::setExecutableDir(exe.path());
        AppPaths::setSystemDir(system.path());
    }
    ~Folders() {
        QDir::setCurrent(m_start);
        AppPaths::setSystemDir({});
        AppPaths::setExecutableDir({});
    }
    TempFolder exe, system, other;

private:
    QString m_start = QDir::currentPath();
};

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

// A scheduled task without a start folder runs in the system folder: the settings' paths
// follow the executable there, and only there.
TEST(AppPaths, RelativeSettingsPathsFollowTheExecutableOnlyInTheSystemFolder) {
    Folders f;
    const IniFile ini = IniFile::fromBytes(CodePage::encode(
        u"[settings]\r\nFilePath=data/staff.csv\r\nFotoDir=фото/\r\nFileDir=/abs/lists\\\r\n"_s));
    struct Case {
        const char* where;
        QString current;
        bool inSystem;
    } cases[] = {{"system folder", f.system.path(), true}, {"other folder", f.other.path(), false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(QDir::setCurrent(c.current));
        EXPECT_EQ(AppPaths::workingDirIsSystemDir(), c.inSystem) << c.where;
        const QString base = c.inSystem ? f.exe.path() : c.current;
        EXPECT_EQ(AppPaths::defaultFolder(), native(base)) << c.where;

        Workspace ws;
        Settings::loadset(ini, ws.options, ws.state, ws.keptSecrets);
        if (c.inSystem) {
            EXPECT_EQ(ws.state.FilePath, native(f.exe.path() + u"/data/staff.csv"_s)) << c.where;
            EXPECT_EQ(ws.state.FotoDir, native(f.exe.path() + u"/фото/"_s)) << c.where;
        } else {
            EXPECT_EQ(ws.state.FilePath, u"data/staff.csv"_s) << c.where;
            EXPECT_EQ(ws.state.FotoDir, u"фото/"_s) << c.where;
        }
        EXPECT_EQ(ws.state.FileDir, u"/abs/lists\\"_s) << c.where << ": absolute, unchanged";

        Settings::loadset(IniFile{}, ws.options, ws.state, ws.keptSecrets);
        EXPECT_EQ(ws.state.FileDir, native(base)) << c.where << ": default";
        EXPECT_EQ(ws.state.FotoDir, native(base)) << c.where << ": default";
    }
}

TEST(AppPaths, GuideIsTheHtmlFormElseTheMarkdownOne) {
    Folders f;
    EXPECT_TRUE(AppPaths::guideFile().isEmpty());
    f.exe.write(u"operator-guide.ru.md"_s, "# md");
    EXPECT_EQ(AppPaths::guideFile(), f.exe.file(u"operator-guide.ru.md"_s));
    f.exe.write(u"operator-guide.ru.html"_s, "<html>");
    EXPECT_EQ(AppPaths::guideFile(), f.exe.file(u"operator-guide.ru.html"_s));
}
