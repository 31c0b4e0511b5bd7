#pragma once

#include <QString>
#include <QTemporaryDir>

// A small file system of its own (tmpfs) mounted for one test and unmounted when it ends, so
// that a write can meet a full disk for real. Mounting needs root (as the tests run in CI);
// available() says whether it can be had here.
class SmallDisk
{
public:
    // Mounted on the folder given (made when missing), or on a temporary folder of its own.
    explicit SmallDisk(const QString &mountPoint = {}, int kilobytes = 256);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isValid() const { return m_mounted; }
    QString path() const { return m_path; }

    // Takes every free byte but the room asked for with a file of its own; false when the disk
    // did not fill up.
    bool fill(qint64 room = 0);

private:
    QTemporaryDir m_own;
    QString m_path;
    bool m_mounted = false;
};
