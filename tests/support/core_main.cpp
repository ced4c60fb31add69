#include <QCoreApplication>

#include <gtest/gtest.h>

// Rules tests need no window system: boxes go to the console seam unless a test scripts them.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
