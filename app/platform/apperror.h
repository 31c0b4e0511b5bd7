#pragma once

#include <QString>

#include <cstdint>
#include <exception>

// The error a layer raises to its caller: a number, the system's description of it, and the
// source that raised it. Each layer throws its own subclass; message boxes show description().
class AppError : public std::exception
{
public:
    AppError(std::int64_t number, QString description, QString source = {});

    std::int64_t number() const { return m_number; }
    QString description() const { return m_description; }
    QString source() const { return m_source; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    std::int64_t m_number;
    QString m_description;
    QString m_source;
    QByteArray m_what;
};

// The usual message for a run-time error number (5, 6, 13, ...), as the system gives it when
// an error carries no description of its own.
QString StandardErrorText(std::int64_t number);

namespace ErrorNumber {
constexpr int InvalidProcedureCall = 5;
constexpr int Overflow = 6;
constexpr int TypeMismatch = 13;
constexpr int PathFileAccess = 75;
}
