#pragma once

#include <QString>

// The note text the delivery helper sends for a caller name: long enough that a reader
// catching a half-written file would see it cut short.
inline QString ConcurrencyBody(const QString &name)
{
    QString text;
    for (int line = 0; line < 60; ++line)
        text += name + QStringLiteral(" line %1 ").arg(line) + QString(60, QLatin1Char('x')) + QStringLiteral("\r\n");
    return text + QStringLiteral("end of ") + name;
}
