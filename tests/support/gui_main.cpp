/*
 * Runs the widget tests in a TApplication on the offscreen platform, unless QT_QPA_PLATFORM
 * already names a platform, with widget message boxes installed.
 */
#include "uVXGuard.h"
#include "uWidgetMsgSeam.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    TApplication app(argc, argv);
    InstallWidgetMsgSeam();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
