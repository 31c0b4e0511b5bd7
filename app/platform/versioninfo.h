#pragma once

#include <QString>

// What the program says about itself in its About box and splash window.
struct VersionInfo {
    int major = 0;
    int minor = 0;
    int revision = 0;
    QString productName;
    QString companyName;
    QString legalCopyright;
};

// The program's own version information.
VersionInfo ProgramVersion();

// Reads "major.minor.revision"; missing parts are 0.
VersionInfo ParseVersion(const QString &text);
