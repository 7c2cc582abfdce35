#include "support/FrameAnimationDriver.h"

#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

// One widget application for the whole run, on the offscreen platform unless
// the run asks for another (screenshots use a real X server); standard paths
// point at test folders, never the user's. Animations step by frames, not by
// the wall clock, so a loaded machine slows them without skipping steps.
int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    wendril::test::FrameAnimationDriver animations;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
