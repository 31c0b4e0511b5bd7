/*
 * Builds the error object that is thrown to callers and supplies texts for run-time error numbers.
 * An error raised without a description takes the one StandardErrorText gives for its number, so
 * AppError(53, QString()) says "File not found".
 */
#include "platform/apperror.h"

// m_what is built from m_description, so it must stay declared after it. It keeps the UTF-8 bytes
// alive for the pointer that what() returns.
AppError::AppError(std::int64_t number, QString description, QString source)
    : m_number(number)
    , m_description(description.isEmpty() ? StandardErrorText(number) : std::move(description))
    , m_source(std::move(source))
    , m_what(m_description.toUtf8())
{
}

QString StandardErrorText(std::int64_t number)
{
    switch (number) {
    case ErrorNumber::InvalidProcedureCall:
        return QStringLiteral("Invalid procedure call or argument");
    case ErrorNumber::Overflow:
        return QStringLiteral("Overflow");
    case 7:
        return QStringLiteral("Out of memory");
    case 9:
        return QStringLiteral("Subscript out of range");
    case ErrorNumber::TypeMismatch:
        return QStringLiteral("Type mismatch");
    case 53:
        return QStringLiteral("File not found");
    case 70:
        return QStringLiteral("Permission denied");
    case ErrorNumber::PathFileAccess:
        return QStringLiteral("Path/File access error");
    case 76:
        return QStringLiteral("Path not found");
    default:
        return QStringLiteral("Application-defined or object-defined error");
    }
}
