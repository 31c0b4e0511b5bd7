#pragma once

#include <QTemporaryDir>

// A private HOME and XDG folders for this test process (CTest runs each test in a process of
// its own), removed when the process ends.
class PrivateHome
{
public:
    PrivateHome();
    bool isValid() const { return m_root.isValid(); }

private:
    QTemporaryDir m_root;
};

// Runs the process's tests in a QApplication of the platform QT_QPA_PLATFORM names, in English
// (United States).
int RunTests(int argc, char **argv);
