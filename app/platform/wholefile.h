#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// Writes a file whole or not at all: the bytes go into a new file beside it, are synced and the
// new file is renamed over the old one, so that a reader sees the old file or the new one. A
// link at the path is replaced, never followed. False when that cannot be done; the file is
// then as it was, and reason (when given) says why.
bool WriteWholeFile(const QString &path, const QByteArray &bytes, mode_t mode, QString *reason = nullptr);
