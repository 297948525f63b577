// Shared main of the test executables: an application object, the ru_RU locale the
// expected texts are written for, and a private config folder for the secrets key. Core
// tests run under QGuiApplication (pictures of workbooks are decoded, no widget exists);
// window tests are built with KX_WIDGETS_TEST_MAIN and get a QApplication.
#ifdef KX_WIDGETS_TEST_MAIN
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    return RUN_ALL_TESTS();
}
