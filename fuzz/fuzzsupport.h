#pragma once

// What the targets share: private folders for the run, and files and arguments made from input.
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

// Points HOME and the XDG folders at a temporary folder kept for the run, once; returns it.
const QString &FuzzHome();

// Replaces the file (and makes its folder) with these bytes.
void WriteFuzzFile(const QString &path, const QByteArray &bytes);
QByteArray ReadFuzzFile(const QString &path);

// The input cut at its NUL bytes into exactly `count` parts: the last keeps the rest, parts the
// input does not reach are empty.
QList<QByteArray> SplitInput(const uint8_t *data, size_t size, int count);

// Ends the run as a crash would, naming the rule the input broke.
[[noreturn]] void Broken(const char *rule);
