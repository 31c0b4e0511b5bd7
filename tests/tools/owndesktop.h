#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

// The desktop of the test's own: only the folders under its private HOME list applications,
// so that no handler of the machine's takes what the program hands on. Set before the first
// hand-over: the desktop's lists are read once a process.
inline void UseOwnDesktop()
{
    const QString home = QDir::homePath();
    QDir().mkpath(home + QStringLiteral("/system-data"));
    QDir().mkpath(home + QStringLiteral("/system-config"));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(home + QStringLiteral("/system-data")));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(home + QStringLiteral("/system-config")));
}

inline void WriteDesktopFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(contents);
}

// Registers a program as the desktop's application for a MIME type (a URL scheme's is
// "x-scheme-handler/<scheme>"), as a desktop file and the user's choice of default application.
inline void RegisterHandler(const QString &program, const QByteArray &mimeType)
{
    const QString applications = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
    WriteDesktopFile(applications + QStringLiteral("/ringwell-test-handler.desktop"),
                     "[Desktop Entry]\nType=Application\nName=Test Handler\nExec=\"" + QFile::encodeName(program)
                         + "\" %u\nMimeType=" + mimeType + ";\nNoDisplay=true\n");
    WriteDesktopFile(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mimeapps.list"),
                     "[Default Applications]\n" + mimeType + "=ringwell-test-handler.desktop\n");
}

// What the recording handler was started with: one list of arguments a start.
class HandlerRecord
{
public:
    HandlerRecord()
        : m_file(QDir::homePath() + QStringLiteral("/handler-starts"))
    {
        qputenv("RINGWELL_TEL_RECORD", QFile::encodeName(m_file));
    }

    std::vector<QStringList> starts() const
    {
        QFile file(m_file);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        std::vector<QStringList> starts(1);
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line == "--")
                starts.emplace_back();
            else if (!line.isEmpty())
                starts.back() << QString::fromUtf8(line);
        }
        starts.pop_back();
        return starts;
    }

    // The handler runs on its own: wait until it was started that many times.
    bool waitForStarts(size_t count) const
    {
        return QTest::qWaitFor([&] { return starts().size() >= count; }, 10000);
    }

private:
    QString m_file;
};
