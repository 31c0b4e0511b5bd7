/*
 * Records what a started program was given and what a call wrote to standard error. A Recording
 * names a file through the environment, which the started program inherits, and then polls for
 * that file. The capture functions work as a pair: the descriptor that the first returns must go
 * to the second, which puts standard error back and closes it.
 */
#include "support.h"

#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

Recording::Recording()
    : m_file(m_dir.filePath(QStringLiteral("arguments")))
{
    qputenv("RINGHOOK_RECORD", QFile::encodeName(m_file));
}

Recording::~Recording()
{
    qunsetenv("RINGHOOK_RECORD");
}

std::optional<std::vector<std::string>> Recording::arguments() const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Existence is enough to wait for, as the recorder renames its finished file into place.
    while (!QFile::exists(m_file)) {
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        QThread::msleep(5);
    }
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = file.readAll();
    std::vector<std::string> arguments;
    qsizetype start = 0;
    // Each zero byte ends one argument, so an empty argument is kept as an empty string.
    for (qsizetype end; (end = data.indexOf('\0', start)) >= 0; start = end + 1)
        arguments.emplace_back(data.constData() + start, size_t(end - start));
    return arguments;
}

bool Recording::nothingStarted() const
{
    QThread::msleep(300);
    // The partial file counts too: it shows a program that started but has not finished writing.
    return !QFile::exists(m_file) && !QFile::exists(m_file + QStringLiteral(".partial"));
}

int BeginStandardErrorCapture(const QString &path)
{
    // Flushed first so that text already buffered goes to the old target and not into the capture.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int file = open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, STDERR_FILENO);
    close(file);
    return saved;
}

std::string ReadStandardErrorCapture(int saved, const QString &path)
{
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}
