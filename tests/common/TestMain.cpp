/*
 * Test entry point: builds a QGuiApplication under QUARVEL_TEST_NO_WIDGETS, otherwise a
 * QApplication, on the offscreen platform unless QT_QPA_PLATFORM names one.
 */
#ifdef QUARVEL_TEST_NO_WIDGETS
#include <QGuiApplication>
#else
#include <QApplication>
#endif

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
#ifdef QUARVEL_TEST_NO_WIDGETS
    QGuiApplication app(argc, argv);
#else
    QApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
