// The one main of every test program. Windows and documents draw off screen
// unless the environment names a platform, and the CJK font that documents
// use is registered so that pages look the same on every machine. Test
// programs of windows get the widget application object (LUMIVEX_TEST_WIDGETS),
// the others the GUI one, which documents and pictures need. Every test
// program knows the built-in program kinds, as the programs it tests do.

#include "media/BuiltInKinds.h"

#include <QFontDatabase>
#include <QtGlobal>

#ifdef LUMIVEX_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    TestApplication app(argc, argv);
    lumivex::registerBuiltInKinds();
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
