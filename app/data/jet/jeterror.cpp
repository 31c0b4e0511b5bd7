#include "data/jet/jeterror.h"

JetError::JetError(int number, const QString &description)
    : AppError(number, description, QStringLiteral("Database Engine"))
{
}
