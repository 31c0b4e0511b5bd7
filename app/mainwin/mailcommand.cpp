/*
 * Takes the operation from the first character alone: "1abc" gives 1, "x" gives 0.
 */
#include "mainwin/mailcommand.h"

int MailCommandOperation(const QString &command)
{
    if (command.isEmpty())
        return MailCommand::Compose;
    const QChar first = command.at(0);
    return first >= QLatin1Char('0') && first <= QLatin1Char('9') ? first.unicode() - '0' : MailCommand::Compose;
}
