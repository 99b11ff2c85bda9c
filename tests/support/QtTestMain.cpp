#include "window/Accessibility.h"
#include "window/ErrorHandler.h"
#include "web/WebEngineSetup.h"

#include <QApplication>
#include <gtest/gtest.h>

// Every test runs inside one application object, as the program does.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    PrepareWebEngine();
    TApplication application(argc, argv);
    InstallAccessibility(); // as the program does before its window
    return RUN_ALL_TESTS();
}
