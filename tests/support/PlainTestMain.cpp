#include <QApplication>
#include <gtest/gtest.h>

// Tests of decisions and parsers: one plain application object, offscreen
// unless QT_QPA_PLATFORM says otherwise; no web engine is prepared.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
