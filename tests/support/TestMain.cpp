#include <QCoreApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

// One application object for the whole run: observations deliver on its
// event loop, and standard paths point at test folders, never the user's.
int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
