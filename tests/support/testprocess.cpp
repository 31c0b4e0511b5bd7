/*
 * Sets the locale before the application is made; Google Test then parses the arguments that Qt
 * has not taken for itself.
 */
#include "testprocess.h"

#include <QApplication>
#include <QLocale>

#include "platform/focusstyle.h"

#include <gtest/gtest.h>

int RunTests(int argc, char **argv)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ringwell"));
    // The program's own look.
    ShowKeyboardFocus();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
