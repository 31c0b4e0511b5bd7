#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// What `ringhook <command number> [identifier list]` does with its arguments and the mail
// client's phone-message entry: refuse the arguments, start nothing and say why, or call the
// library's COMMAND with this parameter block.
struct HookCall {
    enum Exit { Called = 0, NotHandled = 1, Usage = 2, NoLibrary = 3 };
    Exit exit = Called;
    QString message;  // why nothing is called
    // The parameter block, when exit is Called.
    uint16_t version = 0;
    uint16_t command = 0;
    QByteArray commandLine;  // null when the entry has no command-line text
    QByteArray identifiers;
    uint16_t identifierCount = 0;
};

// `entry` is the entry's value (empty when there is none), `profile` the file it came from.
HookCall PlanHookCall(int argc, const char *const *argv, const QString &entry, const QString &profile);
