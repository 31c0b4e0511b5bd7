#pragma once

#include <QTemporaryDir>

#include <optional>
#include <string>
#include <vector>

// The stand-in program's record of one start: it writes its arguments to a fresh file that
// RINGHOOK_RECORD names. The library does not wait for the program, so the test does.
class Recording
{
public:
    Recording();
    ~Recording();

    QString folder() const { return m_dir.path(); }

    // The started program's arguments, its own name first; nothing when no program wrote them
    // within a few seconds.
    std::optional<std::vector<std::string>> arguments() const;
    // True when still nothing was recorded after a short while.
    bool nothingStarted() const;

private:
    QTemporaryDir m_dir;
    QString m_file;
};

int BeginStandardErrorCapture(const QString &path);
std::string ReadStandardErrorCapture(int saved, const QString &path);

// Runs the call with standard error going to a file, and gives what was written there.
template <typename F>
std::string CaptureStandardError(F &&call)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stderr"));
    const int saved = BeginStandardErrorCapture(path);
    call();
    return ReadStandardErrorCapture(saved, path);
}
