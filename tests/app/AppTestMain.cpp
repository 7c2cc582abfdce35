#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

// One widget application for the whole run, on the offscreen platform unless
// the run asks for another (screenshots use a real X server); standard paths
// point at test folders, never the user's.
int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
