#pragma once

#include <QString>
#include <QTemporaryDir>

// A private HOME and XDG folders for this process, so that a test, benchmark or fuzz target never
// reads or writes the user's settings, profiles, data files or window registry; removed when it ends.
class PrivateHome
{
public:
    PrivateHome();
    bool isValid() const { return m_root.isValid(); }
    QString path() const { return m_root.path(); }
    // A file or folder in the private home, for whatever else the process keeps there.
    QString filePath(const QString &name) const { return m_root.filePath(name); }

private:
    QTemporaryDir m_root;
};
